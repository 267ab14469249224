// datatool verbs on string tables: dump (index, tab, UTF-8 text) and build (one entry per line of a UTF-8 text).
#include "tools/datatool/Verbs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/MemoryStream.h"
#include "engine/services/StringsFile.h"
#include "platform/win32/Utf.h"
#include "tools/datatool/Source.h"

namespace
{
// Reads a table from a file or a pack entry; N or M of 0 is an empty table.
bool LoadTable(const std::string& strArg, SStringTableData* pTable, std::string* pReason)
{
    std::vector<unsigned char> data;
    if (!ReadDatatoolSource(ParseDatatoolSource(strArg), &data, pReason))
        return false;
    // An empty source is turned down by the data.empty() test before the stream is opened. Close
    // runs on every outcome, so the stream lets go before data leaves scope.
    CMemoryStream stream(STREAM_READ, data.data(), static_cast<DWORD>(data.size()));
    const bool bRead = !data.empty() && stream.Open() >= 0 && ReadStringTable(&stream, pTable, true);
    stream.Close();
    if (!bRead)
        *pReason = strArg + " is not a string table (bad header or cut short)";
    return bRead;
}

// A symbols table: a string table of exactly 257 units.
bool LoadSymbols(const std::string& strArg, std::vector<WCHAR>* pSymbols, std::string* pReason)
{
    // The table is only a carrier here: on success its units are copied into pSymbols, so Free can
    // follow on both outcomes and the caller has nothing to release. The exact count matters
    // because the verbs index the result with values 0 to 256 without a further bounds check.
    SStringTableData table;
    if (!LoadTable(strArg, &table, pReason))
        return false;
    const bool bOk = table.nUnits == STRING_SYMBOL_COUNT;
    if (bOk)
        pSymbols->assign(table.pszText, table.pszText + STRING_SYMBOL_COUNT);
    else
        *pReason = strArg + " is not a symbol table (it must hold 257 units)";
    table.Free();
    return bOk;
}

// Takes "--symbols PATH" out of the arguments.
bool TakeSymbolsOption(int* pArgc, char** argv, std::string* pPath)
{
    // Compacts argv in place: n is the next slot to fill and never passes i, so no unread argument
    // is overwritten. "IN.txt --symbols S OUT.raw" becomes "IN.txt OUT.raw" and the count drops
    // from 4 to 2. If the option is repeated, the last path wins.
    int n = 0;
    bool bFound = false;
    for (int i = 0; i < *pArgc; ++i)
    {
        // As the last word the option has no value, so it is kept as an ordinary argument and
        // counts in the caller's argument check.
        if (std::string(argv[i]) == "--symbols" && i + 1 < *pArgc)
        {
            *pPath = argv[++i];
            bFound = true;
            continue;
        }
        argv[n++] = argv[i];
    }
    *pArgc = n;
    return bFound;
}

// Strict UTF-8 to UTF-16 of one line: false on a bad sequence or a character beyond U+FFFF.
bool DecodeLine(const std::string& s, std::u16string* pOut, std::string* pReason)
{
    pOut->clear();
    for (size_t i = 0; i < s.size();)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        DWORD cp;
        size_t n;
        // The lead byte gives the sequence length n and the top bits of the character. For C3 A9,
        // cp starts as 3 with n = 2, and the loop below makes it (3 << 6) | 0x29 = 0xE9. A stray
        // continuation byte such as 0x80 matches none of the three cases and is refused.
        if (c < 0x80)
            cp = c, n = 1;
        else if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, n = 3;
        else
        {
            *pReason = (c & 0xF8) == 0xF0 ? "a character beyond U+FFFF cannot be stored in UCS-2" : "bad UTF-8";
            return false;
        }
        // A sequence cut off by the end of the line is refused here, before the loop below reads
        // s[i + k].
        if (i + n > s.size())
        {
            *pReason = "bad UTF-8";
            return false;
        }
        for (size_t k = 1; k < n; ++k)
        {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
            {
                *pReason = "bad UTF-8";
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms (C0 80 would give 0 in two bytes), surrogate halves and zero.
        // Zero cannot be part of an entry because it is the unit that ends one.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0)
        {
            *pReason = "bad UTF-8";
            return false;
        }
        // "\n" inside a line is a line feed.
        if (cp == '\\' && i + 1 < s.size() && s[i + 1] == 'n')
        {
            // Both characters of the escape are consumed. A backslash before anything else is kept
            // as it is.
            pOut->push_back(u'\n');
            i += 2;
            continue;
        }
        // The cast loses nothing: a sequence of at most three bytes holds 16 bits, so cp is at
        // most 0xFFFF.
        pOut->push_back(static_cast<char16_t>(cp));
        i += n;
    }
    return true;
}

// The name of a language file's ".commons" twin, or of a twin's language file; empty for other names.
std::string TwinPath(const std::string& strPath)
{
    // The folder is set aside so that only the file name is matched. "lang/_strings.en.raw" splits
    // into the head "lang/_strings.en." and the rest "raw", which gives
    // "lang/_strings.en.commons.raw". Starting from that name, the rest is "commons.raw" and the
    // first path comes back.
    const size_t iSlash = strPath.find_last_of('/');
    const size_t iName = iSlash == std::string::npos ? 0 : iSlash + 1;
    const std::string strName = strPath.substr(iName);
    const std::string strPrefix = "_strings.";
    if (strName.compare(0, strPrefix.size(), strPrefix) != 0)
        return "";
    // The search starts after the prefix, so it finds the dot that ends the language code. A name
    // without that second dot has no twin.
    const size_t iCodeEnd = strName.find('.', strPrefix.size());
    if (iCodeEnd == std::string::npos)
        return "";
    const std::string strRest = strName.substr(iCodeEnd + 1);
    const std::string strHead = strPath.substr(0, iName) + strName.substr(0, iCodeEnd + 1);
    if (strRest.compare(0, 8, "commons.") == 0)
        return strHead + strRest.substr(8);
    return strHead + "commons." + strRest;
}

// Builds the whole listing in memory and prints it at the end, so a table that is refused leaves
// standard output empty. The status is 2 for wrong arguments and 1 for a failure.
int StringsDump(int argc, char** argv)
{
    std::string strSymbols;
    // The option has to come out before the count is checked; afterwards argv[0] is SOURCE
    // wherever the option stood.
    const bool bSymbols = TakeSymbolsOption(&argc, argv, &strSymbols);
    if (!DatatoolArgs(argc, 1, 1, "strings dump", "SOURCE [--symbols SYMBOLS]"))
        return 2;
    std::string reason;
    std::vector<WCHAR> symbols;
    if (bSymbols && !LoadSymbols(strSymbols, &symbols, &reason))
        return DatatoolFail(reason);
    SStringTableData table;
    if (!LoadTable(argv[0], &table, &reason))
        return DatatoolFail(reason);
    // This check must come before the loop below, which follows the offsets, runs to a 0 and
    // indexes symbols without testing bounds. With a symbols table the limit of 257 also covers
    // the units; without one, 0 is passed and units are taken as characters.
    if (!CheckStringTable(table, bSymbols ? STRING_SYMBOL_COUNT : 0))
    {
        table.Free();
        return DatatoolFail(std::string(argv[0]) +
                            (bSymbols ? ": an offset lies outside the text, the text does not end with its 0, or a "
                                        "unit is not a symbol index"
                                      : ": an offset lies outside the text or the text does not end with its 0"));
    }
    std::string out;
    for (DWORD i = 0; i < table.nEntries; ++i)
    {
        std::u16string text;
        char escape[16];
        out += std::to_string(i) + "\t";
        // The end test looks at the stored unit, not at the character the symbols table gives for
        // it, so 0 ends an entry in both modes.
        for (const WCHAR* p = table.pszText + table.pwOffsets[i]; *p; ++p)
        {
            const WCHAR c = bSymbols ? symbols[*p] : *p;
            if (c < 32 && c != u'\n')
            {
                out += Utf16ToUtf8(text);
                text.clear();
                std::snprintf(escape, sizeof(escape), "\\u%04X", static_cast<unsigned>(c));
                out += escape;
            }
            else
                text.push_back(c);
        }
        out += Utf16ToUtf8(text) + "\n";
    }
    table.Free();
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// Turns each line into one entry, in line order, so the line number less one is the entry's index.
// Decoding, symbol lookup and both size checks come before the write, so a failure in any of them
// leaves OUT as it was.
int StringsBuild(int argc, char** argv)
{
    std::string strSymbols;
    const bool bSymbols = TakeSymbolsOption(&argc, argv, &strSymbols);
    if (!DatatoolArgs(argc, 2, 2, "strings build", "IN.txt OUT.raw [--symbols SYMBOLS]"))
        return 2;
    std::string reason;
    std::vector<WCHAR> symbols;
    if (bSymbols && !LoadSymbols(strSymbols, &symbols, &reason))
        return DatatoolFail(reason);
    std::string text;
    if (!DatatoolReadFile(argv[0], &text))
        return DatatoolFail(std::string("cannot read ") + argv[0]);
    // A byte order mark left in place would become the first character of entry 0.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::vector<std::u16string> entries;
    size_t iLine = 0;
    // A final line feed adds no entry: "a\nb\n" gives two. A blank line in between does count, as
    // an empty entry, so later entries keep their index.
    for (size_t at = 0; at < text.size(); ++iLine)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        // Drops the carriage return of a CRLF line end, which would otherwise be stored in the
        // entry.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        at = end + 1;
        std::u16string entry;
        if (!DecodeLine(line, &entry, &reason))
            return DatatoolFail(std::string(argv[0]) + " line " + std::to_string(iLine + 1) + ": " + reason);
        if (bSymbols)
            for (char16_t& c : entry)
            {
                // A character that is its own symbol keeps its index (the space stays 32); others take the
                // first symbol that is them, from index 1 (index 0 is the terminator).
                DWORD i = c > 0 && c < STRING_SYMBOL_COUNT && symbols[c] == c ? c : 1;
                while (i < STRING_SYMBOL_COUNT && symbols[i] != c)
                    ++i;
                // Reaching 257 means that the search ran off the end without a match, so the
                // character cannot be written with these symbols.
                if (i == STRING_SYMBOL_COUNT)
                {
                    char code[16];
                    std::snprintf(code, sizeof(code), "U+%04X", static_cast<unsigned>(c));
                    return DatatoolFail(std::string(argv[0]) + " line " + std::to_string(iLine + 1) + ": " + code +
                                        " is not in the symbol table " + strSymbols);
                }
                // The index is between 1 and 256 here, so it fits the unit and cannot be mistaken
                // for the terminator.
                c = static_cast<char16_t>(i);
            }
        entries.push_back(entry);
    }
    std::vector<BYTE> bytes;
    if (!BuildStringTable(entries, &bytes))
        return DatatoolFail(std::string(argv[0]) + ": the table would pass 65,535 units");
    // A language file and its twin share one table of 16-bit offsets once merged.
    const std::string strTwin = TwinPath(argv[1]);
    SStringTableData twin;
    std::string ignored;
    std::string twinData;
    // The twin is optional: if it is absent, unreadable or not a string table, the joint check is
    // skipped and the reason is dropped.
    if (!strTwin.empty() && DatatoolReadFile(strTwin, &twinData) && LoadTable(strTwin, &twin, &ignored))
    {
        // Takes the new table's unit count from bytes 1 to 4, lowest byte first: 2C 01 00 00 is
        // 300. The top byte is widened to DWORD before the shift so that it does not run into the
        // sign bit of an int.
        const DWORD nOwn = bytes[1] | (bytes[2] << 8) | (bytes[3] << 16) | (static_cast<DWORD>(bytes[4]) << 24);
        // Each file may fit alone and the pair still be too large: 40,000 and 30,000 units make
        // 70,000, which is refused. The twin's count has to be read before Free.
        const DWORD nTotal = nOwn + twin.nUnits;
        twin.Free();
        if (nTotal > STRING_TABLE_MAX_UNITS)
            return DatatoolFail(std::string(argv[1]) + " and " + strTwin + " together would pass 65,535 units");
    }
    if (!DatatoolWriteFile(argv[1], bytes.data(), bytes.size()))
        return DatatoolFail(std::string("cannot write ") + argv[1]);
    return 0;
}
} // namespace

DATATOOL_VERB("strings", "dump", "SOURCE [--symbols SYMBOLS]", StringsDump);
DATATOOL_VERB("strings", "build", "IN.txt OUT.raw [--symbols SYMBOLS]", StringsBuild);
