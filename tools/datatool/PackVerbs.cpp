// datatool verbs on pack files: create, list, extract.
#include "tools/datatool/Verbs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/PackFormat.h"
#include "engine/core/PackWriter.h"
#include "engine/core/PackerFile.h"
#include "engine/core/PackerStream.h"
#include "engine/core/Result.h"
#include "platform/win32/Utf.h"

namespace
{
// Entry names are narrow bytes: each byte becomes one unit, as the finder narrows them back.
std::u16string WidenBytes(const std::string& s)
{
    std::u16string out;
    for (unsigned char c : s)
        out += static_cast<char16_t>(c);
    return out;
}

// Puts the number together from four bytes, lowest first: bytes 10 01 00 00 (hex) give 0x110, or
// 272. The cast through unsigned char keeps a byte of 0x80 or more from being sign-extended over
// the higher bits. Nothing here checks the length, so the caller must know that four bytes remain
// at nAt; PackList tests for a whole record header first.
uint32_t ReadLE32(const std::string& s, size_t nAt)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(s[nAt + i])) << (8 * i);
    return v;
}

// Gathers each regular file below DIR in memory, lets BuildPack turn them into one image and
// writes OUT.pak last, so a file that cannot be read or a walk that breaks off leaves an existing
// output untouched.
int PackCreate(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 2, 2, "pack create", "OUT.pak DIR"))
        return 2;
    const std::filesystem::path root = argv[1];
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec))
        return DatatoolFail(std::string("not a folder: ") + argv[1]);
    std::vector<SPackWriterEntry> entries;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    {
        if (!it->is_regular_file(ec))
            continue;
        SPackWriterEntry entry;
        entry.strName = it->path().lexically_relative(root).generic_string();
        std::string data;
        if (!DatatoolReadFile(it->path().string(), &data))
            return DatatoolFail("cannot read " + it->path().string());
        entry.data.assign(data.begin(), data.end());
        entries.push_back(std::move(entry));
    }
    // A failed step ends the loop just as the last file does. Without this test a half-walked
    // folder would be packed as if it were whole.
    if (ec)
        return DatatoolFail(std::string("cannot walk ") + argv[1] + ": " + ec.message());
    std::vector<BYTE> pack;
    std::string error;
    if (!BuildPack(entries, &pack, &error))
        return DatatoolFail(error);
    if (!DatatoolWriteFile(argv[0], pack.data(), pack.size()))
        return DatatoolFail(std::string("cannot write ") + argv[0]);
    return 0;
}

// Walks the raw records itself and collects the lines in a string, so a damaged pack gives only
// the failure and no partial list.
int PackList(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 1, 1, "pack list", "PAK"))
        return 2;
    std::string pack;
    if (!DatatoolReadFile(argv[0], &pack))
        return DatatoolFail(std::string("cannot read ") + argv[0]);
    std::string out;
    size_t nAt = 0;
    while (nAt < pack.size())
    {
        if (pack.size() - nAt < PACK_RECORD_HEADER)
            return DatatoolFail("record header cut short at offset " + std::to_string(nAt));
        const uint32_t nData = ReadLE32(pack, nAt);
        const uint32_t nName = ReadLE32(pack, nAt + 4);
        if (nName > PACK_MAX_NAME)
            return DatatoolFail("entry name over " + std::to_string(PACK_MAX_NAME) + " bytes at offset " +
                                std::to_string(nAt));
        const size_t nLeft = pack.size() - nAt - PACK_RECORD_HEADER;
        // Subtracts instead of adding, so huge sizes cannot wrap around: with 100 bytes left and a
        // name of 20, the data may take at most 80. The first half of the test must come first, as
        // it keeps nLeft - nName from going below zero.
        if (nName > nLeft || nData > nLeft - nName)
            return DatatoolFail("record cut short at offset " + std::to_string(nAt));
        std::string name = pack.substr(nAt + PACK_RECORD_HEADER, nName);
        // The stored name is XORed with a four-byte key that starts over with each name; applying
        // the same key again gives the plain bytes.
        for (size_t i = 0; i < name.size(); ++i)
            name[i] = static_cast<char>(static_cast<unsigned char>(name[i]) ^ PACK_NAME_KEY[i % 4]);
        out += std::to_string(nData) + "\t" + name + "\n";
        // The checks above guarantee that this lands at most on the end of the pack, so the loop
        // stops exactly there or meets another header.
        nAt += PACK_RECORD_HEADER + nName + nData;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int PackExtract(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 2, 2, "pack extract", "PAK NAME"))
        return 2;
    SPackerFile packer{};
    if (OpenPackerFile(&packer, Utf8ToUtf16(argv[0]).c_str(), 0) < 0)
        return DatatoolFail(std::string("cannot open ") + argv[0]);
    const std::u16string name = WidenBytes(argv[1]);
    // A successful find leaves the entry's size in packer.dwEntrySize, which sizes the buffer
    // below. From here on each way out has to close the pack.
    if (FindPackerEntry(name.c_str(), &packer) < 0)
    {
        ClosePackerFile(&packer);
        return DatatoolFail(std::string("no entry ") + argv[1] + " in " + argv[0]);
    }
    std::vector<BYTE> data(packer.dwEntrySize);
    CPackerStream stream(STREAM_READ, &packer);
    // An empty entry needs a successful Open but no Read, since there is no buffer to read into.
    const bool bRead = stream.Open() >= 0 && (data.empty() || stream.Read(data.data(), 1, packer.dwEntrySize));
    // The stream works on the packer, so it is closed first, and both are closed before a failed
    // read is reported.
    stream.Close();
    ClosePackerFile(&packer);
    if (!bRead)
        return DatatoolFail(std::string("cannot read entry ") + argv[1]);
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size())
        return DatatoolFail("cannot write to standard output");
    // fwrite may only have filled the buffer; a full disk or a closed pipe can show up as late as
    // this flush.
    return std::fflush(stdout) == 0 ? 0 : DatatoolFail("cannot write to standard output");
}
} // namespace

DATATOOL_VERB("pack", "create", "OUT.pak DIR", PackCreate);
DATATOOL_VERB("pack", "list", "PAK", PackList);
DATATOOL_VERB("pack", "extract", "PAK NAME", PackExtract);
