// The system's default language identifier, taken from the POSIX locale variables.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/Kernel.h"

namespace
{
// Turns the POSIX locale variables into a Windows LANGID. The first non-empty one of LC_ALL,
// LC_MESSAGES and LANG is cut into a language and a country code, and the table is searched from
// the top for that pair. A row with a null country takes any country, so it has to stand after the
// specific rows of its language.
struct SLanguage
{
    const char* pszLanguage; // ISO 639 code
    const char* pszCountry;  // ISO 3166 code, or null for the language's default
    LANGID wId;
};

// Windows identifiers: primary language in the low 10 bits, sublanguage above.
const SLanguage kLanguages[] = {
    {"en", "US", 0x0409},    {"en", "GB", 0x0809},    {"en", "AU", 0x0C09},    {"en", "CA", 0x1009},
    {"en", nullptr, 0x0409}, {"fr", "FR", 0x040C},    {"fr", "BE", 0x080C},    {"fr", "CA", 0x0C0C},
    {"fr", "CH", 0x100C},    {"fr", "LU", 0x140C},    {"fr", nullptr, 0x040C}, {"es", "ES", 0x0C0A},
    {"es", "MX", 0x080A},    {"es", "AR", 0x2C0A},    {"es", nullptr, 0x0C0A}, {"de", "DE", 0x0407},
    {"de", "CH", 0x0807},    {"de", "AT", 0x0C07},    {"de", "LU", 0x1007},    {"de", "LI", 0x1407},
    {"de", nullptr, 0x0407}, {"it", "CH", 0x0810},    {"it", nullptr, 0x0410}, {"ja", nullptr, 0x0411},
    {"zh", "TW", 0x0404},    {"zh", "CN", 0x0804},    {"zh", "HK", 0x0C04},    {"zh", "SG", 0x1004},
    {"zh", nullptr, 0x0804}, {"ko", nullptr, 0x0412}, {"ru", nullptr, 0x0419}, {"nl", "BE", 0x0813},
    {"nl", nullptr, 0x0413}, {"pt", "BR", 0x0416},    {"pt", nullptr, 0x0816}, {"sv", "FI", 0x081D},
    {"sv", nullptr, 0x041D}, {"pl", nullptr, 0x0415}, {"da", nullptr, 0x0406}, {"fi", nullptr, 0x040B},
    {"nb", nullptr, 0x0414}, {"no", nullptr, 0x0414}, {"cs", nullptr, 0x0405}, {"el", nullptr, 0x0408},
    {"hu", nullptr, 0x040E}, {"tr", nullptr, 0x041F},
};
constexpr LANGID kDefault = 0x0409;
} // namespace

LANGID GetSystemDefaultLangID()
{
    const char* psz = nullptr;
    for (const char* pszName : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        psz = std::getenv(pszName);
        if (psz && *psz)
            break;
        // An empty variable counts as unset, so the next one is tried.
        psz = nullptr;
    }
    if (!psz)
        return kDefault;
    // "ll_CC.encoding@modifier": the language, then the country.
    std::string strLocale(psz);
    strLocale = strLocale.substr(0, strLocale.find_first_of(".@"));
    const size_t iSep = strLocale.find_first_of("_-");
    const std::string strLanguage = strLocale.substr(0, iSep);
    // Without a separator iSep + 1 would wrap to 0, and "fr" would become its own country.
    const std::string strCountry = iSep == std::string::npos ? "" : strLocale.substr(iSep + 1);
    for (const SLanguage& l : kLanguages)
    {
        if (strLanguage != l.pszLanguage)
            continue;
        // "de_AT" passes the DE and CH rows and gives 0x0C07; "de_BE" runs on to the null row and
        // gives 0x0407.
        if (!l.pszCountry || strCountry == l.pszCountry)
            return l.wId;
    }
    // Locales such as "C" and "POSIX" end here.
    return kDefault;
}
