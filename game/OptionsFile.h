// "options.sav" and "prefetch.params": their fields as the files hold them, with readers and writers.
#pragma once

#include "game/GameData.h"
#include "platform/win32/Types.h"

class CStream;

// "options.sav" (version OPTIONS_VERSION, format OPTIONS_FORMAT), fields 1 to 13. The readers return how
// many fields they read whole, so that a caller names the field that broke off (kOptionsFieldNames).
constexpr DWORD OPTIONS_FIELD_COUNT = 13;
extern const char* const kOptionsFieldNames[OPTIONS_FIELD_COUNT + 1]; // [0] unused
// Units of the stored account fields; the names' fields are PROFILE_NAME_UNITS long.
constexpr DWORD OPTIONS_LOGIN_UNITS = 12;
constexpr DWORD OPTIONS_PASSWORD_UNITS = 12;
constexpr DWORD OPTIONS_EMAIL_UNITS = 32;
// The byte before each profile name.
constexpr BYTE OPTIONS_NAME_FORMAT = 2;

struct SOptionsFields
{
    WORD wVersion;
    BYTE byFormat;
    BYTE bFullscreen;
    INT iLanguage; // as stored: the reader of the game clamps it
    BYTE byProfile;
    FLOAT fMusicVolume, fSoundVolume;
    BYTE byBrightness;
    BYTE byNameFormat[PROFILE_SLOT_COUNT];
    WCHAR szProfileNames[PROFILE_SLOT_COUNT][PROFILE_NAME_UNITS]; // always terminated inside the field
    BYTE bAccount;
    // Plain text: the reader undoes the scrambling, the writer does it. A field that fills all its units
    // keeps them all, with the terminator after them.
    WCHAR szLogin[LOGIN_UNITS];
    WCHAR szPassword[PASSWORD_UNITS];
    WCHAR szEmail[EMAIL_UNITS];
};

// Fields 1 to 13 in order; stops at the first field it cannot read whole. A version or a format other than
// the game's and a name format byte other than OPTIONS_NAME_FORMAT count as unread.
DWORD ReadOptionsFields(CStream* pStream, SOptionsFields* pFields);
// Writes every field; the version, format and name format bytes are the game's whatever pFields says.
bool WriteOptionsFields(CStream* pStream, const SOptionsFields& fields);

// "prefetch.params": byte PREFETCH_FORMAT, then these five bytes.
struct SPrefetchParams
{
    BYTE bDeveloperMode;
    BYTE bWebScoring;
    BYTE bWebLinks;
    BYTE byUnused;
    BYTE bForceCharsetFont;
};

// False unless the format byte is the game's and the five bytes follow.
bool ReadPrefetchParams(CStream* pStream, SPrefetchParams* pParams);
bool WritePrefetchParams(CStream* pStream, const SPrefetchParams& params);
