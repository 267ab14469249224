// datatool verbs on parameter texts: get.
#include "tools/datatool/Verbs.h"

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ParamFile.h"
#include "engine/core/Result.h"
#include "platform/win32/Utf.h"

namespace
{
// Looks the key up with FindValue before reading it by type. The typed readers take a default, so
// on their own they could not tell a missing key from one that holds the default. An unknown type
// is refused before the file is opened.
int ParamGet(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 3, 4, "param get", "FILE SECTION KEY [string|int|float|bool]"))
        return 2;
    const std::string type = argc == 4 ? argv[3] : "string";
    if (type != "string" && type != "int" && type != "float" && type != "bool")
        return DatatoolFail("unknown type " + type + " (string, int, float or bool)");
    CParamFile param(Utf8ToUtf16(argv[0]).c_str());
    // A size of zero counts as a failed read, so an empty file is reported the same way.
    if (param.GetSize() == 0)
        return DatatoolFail(std::string("cannot read ") + argv[0]);
    const std::u16string section = Utf8ToUtf16(argv[1]);
    const std::u16string key = Utf8ToUtf16(argv[2]);
    std::vector<WCHAR> line(PARAM_LINE_UNITS);
    std::vector<WCHAR> value(PARAM_LINE_UNITS);
    int nOffset = 0;
    // The call needs a place for the offset and the line, but only its yes or no is used here;
    // value is filled again below for a string.
    if (!param.FindValue(param.GetText(), param.GetSize(), section.c_str(), key.c_str(), value.data(), &nOffset,
                         line.data()))
        return DatatoolFail(std::string("no key ") + argv[2] + " in section [" + argv[1] + "] of " + argv[0]);
    std::string out;
    if (type == "string")
    {
        param.ReadString(section.c_str(), key.c_str(), u"", value.data(), PARAM_LINE_UNITS);
        // Each unit holds one byte of the text: print the bytes as they are.
        for (size_t i = 0; value[i]; ++i)
            out += static_cast<char>(value[i] & 0xFF);
    }
    else if (type == "int")
        out = std::to_string(param.ReadInt(section.c_str(), key.c_str(), 0));
    else if (type == "bool")
        out = std::to_string(param.ReadBool(section.c_str(), key.c_str(), 0));
    else
    {
        char sz[64];
        // to_chars picks the shortest text that reads back as the same number and writes no
        // terminator, so res.ptr marks the end.
        const auto res = std::to_chars(sz, sz + sizeof(sz), param.ReadFloat(section.c_str(), key.c_str(), 0.0f));
        out.assign(sz, res.ptr);
    }
    out += "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
} // namespace

DATATOOL_VERB("param", "get", "FILE SECTION KEY [string|int|float|bool]", ParamGet);
