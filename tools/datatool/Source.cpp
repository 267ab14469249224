// Sources of the picture and model verbs: a file path, or PAK:NAME for an entry of a pack file.
#include "tools/datatool/Source.h"

#include <filesystem>

#include "engine/core/PackerStream.h"
#include "engine/core/Result.h"
#include "platform/win32/Utf.h"
#include "tools/datatool/Verbs.h"

namespace
{
// The error_code form turns a path that cannot be examined into false instead of an exception,
// which matters because the parser tries pieces of an argument as paths.
bool IsFile(const std::string& strPath)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(strPath, ec);
}
} // namespace

// Tries the colons from the right: "C:\d\main.pak:ui/a.png" is cut at the last one, and if
// "C:\d\main.pak" is a file, the entry is "ui/a.png". The n > 0 test keeps n - 1 from wrapping
// around.
SDatatoolSource ParseDatatoolSource(const std::string& strArg)
{
    if (!IsFile(strArg))
        for (size_t n = strArg.rfind(':'); n != std::string::npos && n > 0; n = strArg.rfind(':', n - 1))
            if (IsFile(strArg.substr(0, n)))
                return {true, strArg.substr(0, n), strArg.substr(n + 1)};
    // With no match the whole argument is kept as a file path, so the failure appears when it is
    // read.
    return {false, strArg, std::string()};
}

// On success the pack stays open and the caller has to close it with ClosePackerFile; after a
// failure there is nothing left to close.
bool OpenDatatoolPackEntry(const SDatatoolSource& source, SPackerFile* pPacker, std::string* pReason)
{
    *pPacker = SPackerFile{};
    if (OpenPackerFile(pPacker, Utf8ToUtf16(source.strPath).c_str(), 0) < 0)
    {
        *pReason = "cannot open pack " + source.strPath;
        return false;
    }
    // Entry names are narrow bytes: each byte becomes one unit, as the finder narrows them back.
    std::u16string name;
    for (unsigned char c : source.strEntry)
        name += static_cast<char16_t>(c);
    // An argument such as "main.pak:" gives an empty name, which is refused before the finder is
    // asked.
    if (name.empty() || FindPackerEntry(name.c_str(), pPacker) < 0)
    {
        ClosePackerFile(pPacker);
        *pReason = "no entry " + source.strEntry + " in " + source.strPath;
        return false;
    }
    return true;
}

// Replaces what pData held. The bytes count only when the result is true, since a failed entry
// read can leave a full-sized buffer behind.
bool ReadDatatoolSource(const SDatatoolSource& source, std::vector<unsigned char>* pData, std::string* pReason)
{
    if (!source.bPack)
    {
        std::string data;
        if (!DatatoolReadFile(source.strPath, &data))
        {
            *pReason = "cannot read " + source.strPath;
            return false;
        }
        pData->assign(data.begin(), data.end());
        return true;
    }
    SPackerFile packer;
    if (!OpenDatatoolPackEntry(source, &packer, pReason))
        return false;
    pData->assign(packer.dwEntrySize, 0);
    CPackerStream stream(STREAM_READ, &packer);
    // An entry of zero bytes succeeds on Open alone.
    const bool bRead = stream.Open() >= 0 && (pData->empty() || stream.Read(pData->data(), 1, packer.dwEntrySize));
    // The stream uses the packer, so it is closed before it.
    stream.Close();
    ClosePackerFile(&packer);
    // Only a failed read is explained here; OpenDatatoolPackEntry has filled in its own reason.
    if (!bRead)
        *pReason = "cannot read entry " + source.strEntry;
    return bRead;
}
