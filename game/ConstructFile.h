// The construct file "%s_construct.raw" (level and tooltip kinds) and the tutorial file "%s_menu_tuto.raw" as
// plain records, with their readers and writers. Both files begin with the common data header; these read and
// write what follows it.
#pragma once

#include <vector>

#include "platform/win32/Types.h"

class CStream;

constexpr DWORD TUTORIAL_FILE_IDS = 50;

struct SConstructFile
{
    DWORD dwDataBuild = 0;
    std::vector<DWORD> levelTypes;   // ELEMENT_TYPE_HIDDEN_OBJECTS ... ELEMENT_TYPE_MATCH3, in level order
    std::vector<DWORD> tooltipTypes; // ELEMENT_TYPE_TOOLTIP_ZONE or ELEMENT_TYPE_TOOLTIP_USE_ZONE
    BYTE bTutorialPage6 = 1;
    BYTE bTutorialPage7 = 1;
};

// Reads the fields after the header; the counts are checked against the bytes left and every type code against
// its family. On failure *pszField names the field that was wrong.
bool ReadConstructFile(CStream* pStream, SConstructFile* pOut, const char** pszField);
bool WriteConstructFile(CStream* pStream, const SConstructFile& file);

// The 50 string ids of the tutorial texts.
bool ReadTutorialFile(CStream* pStream, DWORD* pdwIds);
bool WriteTutorialFile(CStream* pStream, const DWORD* pdwIds);
