// GetSystemDefaultLangID from the locale variables.
#include "platform/win32/Kernel.h"

#include <cstdlib>
#include <gtest/gtest.h>

// Runs GetSystemDefaultLangID over a table of locale settings, putting each row into the process's
// environment before the call, and expects US English (0x0409) where no known language is named.
TEST(Locale, LanguageIdentifierFromTheLocaleVariables)
{
    const struct
    {
        const char* pszAll;
        const char* pszMessages;
        const char* pszLang;
        // The low ten bits are the language and the bits above them the region: Portuguese is
        // 0x16, so Brazil, region 1, gives 0x0416 and Portugal, region 2, gives 0x0816.
        LANGID wId;
    } cases[] = {
        {nullptr, nullptr, nullptr, 0x0409},
        {nullptr, nullptr, "C", 0x0409},
        {nullptr, nullptr, "POSIX", 0x0409},
        {nullptr, nullptr, "fr_FR.UTF-8", 0x040C},
        {nullptr, nullptr, "fr_CA", 0x0C0C},
        {nullptr, nullptr, "fr", 0x040C},
        {nullptr, nullptr, "de_AT.UTF-8@euro", 0x0C07},
        {nullptr, nullptr, "es_ES.UTF-8", 0x0C0A},
        {nullptr, nullptr, "pt_BR.UTF-8", 0x0416},
        {nullptr, nullptr, "pt_PT.UTF-8", 0x0816},
        {nullptr, nullptr, "zh_TW.UTF-8", 0x0404},
        {nullptr, nullptr, "ja_JP.UTF-8", 0x0411},
        {nullptr, nullptr, "xx_YY", 0x0409},
        // LC_ALL wins over LC_MESSAGES, which wins over LANG; empty ones are skipped.
        {"it_IT.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", 0x0410},
        {"", "de_DE.UTF-8", "fr_FR.UTF-8", 0x0407},
        {nullptr, "", "sv_SE.UTF-8", 0x041D},
    };
    for (const auto& c : cases)
    {
        const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const char* values[3] = {c.pszAll, c.pszMessages, c.pszLang};
        for (int i = 0; i < 3; ++i)
        {
            // Null unsets the variable, so neither an earlier row nor the caller's environment
            // leaks in; an empty string is set as such.
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        EXPECT_EQ(GetSystemDefaultLangID(), c.wId) << (c.pszLang ? c.pszLang : "(unset)");
    }
}
