// "options.sav" and "prefetch.params", field by field.
#include "game/OptionsFile.h"

#include "engine/core/Fields.h"
#include "engine/core/Text.h"
#include "game/HiddenObjectsWorld.h"

// Reads and writes two settings files as fixed sequences of typed fields, where the order of the
// stream calls is the file layout. Each reader and its writer must therefore list the same fields
// in the same order. The options reader reports its progress as a count that leads into this name
// table, while the other functions report plain success or failure. The three account texts pass
// through a scrambling helper on the way in and out.
const char* const kOptionsFieldNames[OPTIONS_FIELD_COUNT + 1] = {
    "",           "version",       "format",  "fullscreen", "language", "profile", "music_volume", "sound_volume",
    "brightness", "profile_names", "account", "login",      "password", "email",
};

namespace
{
// A scrambled account field of nUnits units into a buffer of nUnits + 1, unscrambled.
bool ReadScrambled(CStream* pStream, WCHAR* pszOut, DWORD nUnits)
{
    if (!ReadUtf16Field(pStream, pszOut, nUnits, nUnits + 1))
        return false;
    // The same call scrambles on writing and unscrambles here, so it has to remain its own
    // inverse.
    InvertString(pszOut);
    return true;
}

// The string scrambled in a copy (the caller's text stays plain), then its fixed field.
bool WriteScrambled(CStream* pStream, const WCHAR* psz, DWORD nUnits)
{
    // One buffer serves all three account fields, so nUnits must not exceed EMAIL_UNITS.
    WCHAR szCopy[EMAIL_UNITS + 1] = {};
    CopyString(szCopy, nUnits + 1, psz);
    InvertString(szCopy);
    return WriteUtf16Field(pStream, szCopy, nUnits);
}
} // namespace

// A result n below 13 means kOptionsFieldNames[n + 1] broke off: a failed music volume returns 5,
// and entry 6 is "music_volume". Fields read before the stop stay in f.
DWORD ReadOptionsFields(CStream* pStream, SOptionsFields* f)
{
    if (!ReadU16(pStream, &f->wVersion) || f->wVersion != OPTIONS_VERSION)
        return 0;
    if (!ReadU8(pStream, &f->byFormat) || f->byFormat != OPTIONS_FORMAT)
        return 1;
    if (!ReadU8(pStream, &f->bFullscreen))
        return 2;
    if (!ReadI32(pStream, &f->iLanguage))
        return 3;
    if (!ReadU8(pStream, &f->byProfile))
        return 4;
    if (!ReadF32(pStream, &f->fMusicVolume))
        return 5;
    if (!ReadF32(pStream, &f->fSoundVolume))
        return 6;
    if (!ReadU8(pStream, &f->byBrightness))
        return 7;
    // All slots together are field 9, so a failure in any slot returns 8.
    for (DWORD i = 0; i < PROFILE_SLOT_COUNT; ++i)
    {
        if (!ReadU8(pStream, &f->byNameFormat[i]) || f->byNameFormat[i] != OPTIONS_NAME_FORMAT ||
            !ReadUtf16Field(pStream, f->szProfileNames[i], PROFILE_NAME_UNITS))
            return 8;
    }
    if (!ReadU8(pStream, &f->bAccount))
        return 9;
    if (!ReadScrambled(pStream, f->szLogin, OPTIONS_LOGIN_UNITS))
        return 10;
    if (!ReadScrambled(pStream, f->szPassword, OPTIONS_PASSWORD_UNITS))
        return 11;
    if (!ReadScrambled(pStream, f->szEmail, OPTIONS_EMAIL_UNITS))
        return 12;
    return 13;
}

bool WriteOptionsFields(CStream* pStream, const SOptionsFields& f)
{
    // The chain stops at the first failed write, leaving the earlier fields already sent to the
    // stream.
    bool bOk = WriteU16(pStream, OPTIONS_VERSION) && WriteU8(pStream, OPTIONS_FORMAT) &&
               WriteU8(pStream, f.bFullscreen) && WriteI32(pStream, f.iLanguage) && WriteU8(pStream, f.byProfile) &&
               WriteF32(pStream, f.fMusicVolume) && WriteF32(pStream, f.fSoundVolume) &&
               WriteU8(pStream, f.byBrightness);
    for (DWORD i = 0; bOk && i < PROFILE_SLOT_COUNT; ++i)
        bOk =
            WriteU8(pStream, OPTIONS_NAME_FORMAT) && WriteUtf16Field(pStream, f.szProfileNames[i], PROFILE_NAME_UNITS);
    return bOk && WriteU8(pStream, f.bAccount) && WriteScrambled(pStream, f.szLogin, OPTIONS_LOGIN_UNITS) &&
           WriteScrambled(pStream, f.szPassword, OPTIONS_PASSWORD_UNITS) &&
           WriteScrambled(pStream, f.szEmail, OPTIONS_EMAIL_UNITS);
}

bool ReadPrefetchParams(CStream* pStream, SPrefetchParams* p)
{
    // The format byte is only checked, not handed to the caller. A short file can leave p partly
    // filled when the result is false.
    BYTE byFormat = 0;
    return ReadU8(pStream, &byFormat) && byFormat == PREFETCH_FORMAT && ReadU8(pStream, &p->bDeveloperMode) &&
           ReadU8(pStream, &p->bWebScoring) && ReadU8(pStream, &p->bWebLinks) && ReadU8(pStream, &p->byUnused) &&
           ReadU8(pStream, &p->bForceCharsetFont);
}

bool WritePrefetchParams(CStream* pStream, const SPrefetchParams& p)
{
    return WriteU8(pStream, PREFETCH_FORMAT) && WriteU8(pStream, p.bDeveloperMode) && WriteU8(pStream, p.bWebScoring) &&
           WriteU8(pStream, p.bWebLinks) && WriteU8(pStream, p.byUnused) && WriteU8(pStream, p.bForceCharsetFont);
}
