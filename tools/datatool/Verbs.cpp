// The verb table of datatool, its dispatch and the helpers the verbs share.
#include "tools/datatool/Verbs.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
std::vector<SDatatoolVerb>& Table()
{
    // Being local to the function, the table is constructed on its first use. Registrars in other
    // source files run during static initialisation, in no fixed order between files, and a plain
    // global might not exist yet when they add to it.
    static std::vector<SDatatoolVerb> table;
    return table;
}

// One line: the usage and the verbs known.
int Usage()
{
    std::string line = "usage: datatool VERB ARGS... (verbs:";
    for (const SDatatoolVerb& v : Table())
        line += std::string(" ") + v.pszGroup + (v.pszName ? std::string(" ") + v.pszName : std::string()) + ",";
    // Each verb was added with a comma after it; the last comma becomes the closing bracket.
    line.back() = ')';
    DatatoolFail(line);
    // DatatoolFail's own 1 is ignored: wrong usage exits with 2, a verb that fails with 1.
    return 2;
}
} // namespace

CDatatoolVerbRegistrar::CDatatoolVerbRegistrar(const SDatatoolVerb& verb)
{
    Table().push_back(verb);
}

int DatatoolFail(const std::string& strMessage)
{
    std::string line = strMessage;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "datatool: %s\n", line.c_str());
    return 1;
}

bool DatatoolArgs(int argc, int nMin, int nMax, const char* pszVerb, const char* pszUsage)
{
    if (argc >= nMin && argc <= nMax)
        return true;
    std::fprintf(stderr, "datatool: usage: datatool %s %s\n", pszVerb, pszUsage);
    return false;
}

bool DatatoolReadFile(const std::string& strPath, std::string* pData)
{
    std::ifstream in(strPath, std::ios::binary);
    if (!in)
        return false;
    pData->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool DatatoolWriteFile(const std::string& strPath, const void* pData, size_t nSize)
{
    const std::string strTemp = strPath + ".tmp";
    FILE* pFile = std::fopen(strTemp.c_str(), "wb");
    if (!pFile)
        return false;
    const bool bWritten = std::fwrite(pData, 1, nSize, pFile) == nSize;
    // fclose is called even after a short write, and its result counts too, because buffered data
    // may reach the disk only then.
    if (std::fclose(pFile) != 0 || !bWritten)
    {
        std::remove(strTemp.c_str());
        return false;
    }
    std::error_code ec;
    // The target is touched only here, once the new content is complete, so the earlier failures
    // leave the old file in place.
    std::filesystem::rename(strTemp, strPath, ec);
    if (ec)
    {
        std::remove(strTemp.c_str());
        return false;
    }
    return true;
}

int RunDatatool(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    // Two-word verbs first ("pack create"), then one-word verbs.
    for (const SDatatoolVerb& v : Table())
        if (v.pszName && argc >= 3 && std::strcmp(v.pszGroup, argv[1]) == 0 && std::strcmp(v.pszName, argv[2]) == 0)
            return v.pfRun(argc - 3, argv + 3);
    // Only one word is removed here, so "view --frames 5 a" reaches its verb as three arguments.
    for (const SDatatoolVerb& v : Table())
        if (!v.pszName && std::strcmp(v.pszGroup, argv[1]) == 0)
            return v.pfRun(argc - 2, argv + 2);
    std::string words = argv[1];
    if (argc >= 3)
        words += std::string(" ") + argv[2];
    DatatoolFail("unknown verb: " + words);
    return 2;
}
