// Sources of the picture and model verbs: a file path, or PAK:NAME for an entry of a pack file.
#pragma once

#include <string>
#include <vector>

#include "engine/core/PackerFile.h"

struct SDatatoolSource
{
    bool bPack;
    std::string strPath;  // the file, or the pack
    std::string strEntry; // the entry name inside the pack
};

// An argument naming an existing file is that file; otherwise the longest prefix before a ':' that
// names an existing file is a pack and the rest the entry name.
SDatatoolSource ParseDatatoolSource(const std::string& strArg);

// Opens the pack and positions it at the entry; on failure fills the reason and closes the pack.
bool OpenDatatoolPackEntry(const SDatatoolSource& source, SPackerFile* pPacker, std::string* pReason);
// The source's bytes: a whole file or a whole pack entry.
bool ReadDatatoolSource(const SDatatoolSource& source, std::vector<unsigned char>* pData, std::string* pReason);
