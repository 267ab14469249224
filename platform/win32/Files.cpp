// Opening files by UTF-16 paths in Windows form.
#include "platform/win32/Utf.h"
#include "platform/win32/Win32.h"

#include <dirent.h>
#include <strings.h>

#include <string>
#include <vector>

namespace
{
// "\\" becomes "/", and "folder/.." is collapsed in the text as Windows does.
std::string ToLayerPath(const WCHAR* pszPath)
{
    std::string path = Utf16ToUtf8(pszPath);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const bool bAbsolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..")
        {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!bAbsolute)
                parts.push_back(part);
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    std::string out = bAbsolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i)
            out += '/';
        out += parts[i];
    }
    return out.empty() ? std::string(".") : out;
}

// Finds name in folder ignoring ASCII case; empty when absent.
std::string FindCaseInsensitive(const std::string& folder, const std::string& name)
{
    DIR* pDir = opendir(folder.empty() ? "." : folder.c_str());
    if (!pDir)
        return std::string();
    std::string found;
    while (dirent* pEntry = readdir(pDir))
        if (strcasecmp(pEntry->d_name, name.c_str()) == 0)
        {
            found = pEntry->d_name;
            break;
        }
    closedir(pDir);
    return found;
}
} // namespace

FILE* _wfopen(const WCHAR* pszPath, const WCHAR* pszMode)
{
    if (!pszPath || !pszMode || !pszPath[0])
        return nullptr;
    const std::string path = ToLayerPath(pszPath);
    const std::string mode = Utf16ToUtf8(pszMode);
    if (FILE* pFile = std::fopen(path.c_str(), mode.c_str()))
        return pFile;
    // A loose file is found by its exact name first, then case-insensitively in its folder.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string match = FindCaseInsensitive(folder, name);
    if (match.empty())
        return nullptr;
    const std::string other = folder.empty() ? match : folder + "/" + match;
    return std::fopen(other.c_str(), mode.c_str());
}
