// CParamStatic: parameter reads over a text in memory that the reader does not own.
#include "engine/core/ParamStatic.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/Result.h"
#include "engine/core/Text.h"

namespace
{
// Looks up one key in one section by scanning the text from its start on each read; nothing is
// cached. FindAndExtract drives the search: FindValue cuts the text into lines, first waits for
// the section header, then tries each line as a key line, and ExtractValue copies what follows the
// equals sign. The typed readers convert that text or fall back to the caller's default. Names are
// compared with case, while spaces and tabs in the file's names are skipped.
bool IsBlank(WCHAR c)
{
    return c == u' ' || c == u'\t';
}

bool IsLineEnd(WCHAR c)
{
    return c == 0 || c == u'\n' || c == u'\r';
}

size_t Length(const WCHAR* psz)
{
    return GetWideStringLength(psz);
}

// Copies the line starting at *pPos into pszLine, each byte widened on its own, including its
// terminating NUL, LF or CR unit, then a 0. Units beyond the buffer are dropped. Returns the line's
// length including the terminator, or 0 when the text ends before a terminator.
size_t NextLine(const BYTE* pText, DWORD nSize, DWORD* pPos, WCHAR* pszLine)
{
    size_t nLen = 0;
    size_t nStored = 0;
    while (*pPos < nSize)
    {
        const WCHAR c = pText[(*pPos)++];
        ++nLen;
        if (IsLineEnd(c))
        {
            pszLine[nStored++] = c;
            pszLine[nStored] = 0;
            return nLen;
        }
        // Two units are kept back for the terminator and the closing 0, so pszLine must hold
        // PARAM_LINE_UNITS units.
        if (nStored < PARAM_LINE_UNITS - 2)
            pszLine[nStored++] = c;
    }
    return 0;
}

// Length without the terminator units at the end. A cut line stores fewer units than it had, so the
// scan is bounded by what the buffer holds.
size_t CutTerminators(const WCHAR* pszLine, size_t nLen)
{
    const size_t nStored = Length(pszLine);
    if (nLen > nStored)
        nLen = nStored;
    while (nLen > 0 && IsLineEnd(pszLine[nLen - 1]))
        --nLen;
    return nLen;
}

// Blanks are skipped anywhere, so "[ Au dio ]" matches "Audio", but an asked name that itself
// contains a blank cannot match. Text after the closing bracket is ignored.
bool IsSectionHeader(const WCHAR* pszName, const WCHAR* pszLine, size_t nLineLen)
{
    const size_t n = Length(pszName);
    // nLineLen counts the terminator, so a length of 2 leaves room for one character at most. An
    // empty asked name is refused, or "[]" would match it.
    if (nLineLen < n || nLineLen <= 2 || n < 1)
        return false;
    const size_t nEnd = CutTerminators(pszLine, nLineLen);
    bool bOpen = false;
    size_t nMatched = 0;
    for (size_t i = 0; i < nEnd; ++i)
    {
        const WCHAR c = pszLine[i];
        if (IsBlank(c))
            continue;
        if (!bOpen)
        {
            if (c != u'[')
                return false;
            bOpen = true;
            continue;
        }
        if (c == u']')
            return nMatched == n;
        if (nMatched >= n || c != pszName[nMatched])
            return false;
        ++nMatched;
    }
    return false;
}

// Returns the index of the "=" of a key line for pszKey, or -1.
int MatchKeyLine(const WCHAR* pszKey, const WCHAR* pszLine, size_t nLineLen)
{
    const size_t n = Length(pszKey);
    if (nLineLen < n || nLineLen <= 1 || n < 1)
        return -1;
    const size_t nEnd = CutTerminators(pszLine, nLineLen);
    size_t nMatched = 0;
    for (size_t i = 0; i < nEnd; ++i)
    {
        const WCHAR c = pszLine[i];
        if (IsBlank(c))
            continue;
        // The whole key must have been matched by now: "Wid=5" gives -1 for "Width", while "Width
        // = 800" gives 6.
        if (c == u'=')
            return nMatched == n ? static_cast<int>(i) : -1;
        // Either character before the equals sign rules the line out, which is how commented-out
        // keys are passed over.
        if (c == u';' || c == u'/')
            return -1;
        if (nMatched >= n || c != pszKey[nMatched])
            return -1;
        ++nMatched;
    }
    return -1;
}

// The value runs to the line end, with trailing blanks and remarks kept: "=  800 ; wide" yields
// "800 ; wide". Integer conversion stops at the blank and gives 800, but a string read returns it
// all.
void ExtractValue(const WCHAR* pszLine, int nEquals, WCHAR* pszValue)
{
    const WCHAR* p = pszLine + nEquals + 1;
    while (IsBlank(*p))
        ++p;
    size_t n = 0;
    while (!IsLineEnd(*p) && n < PARAM_LINE_UNITS - 1)
        pszValue[n++] = *p++;
    pszValue[n] = 0;
}

// Decimal integer as the C library reads it: leading white space, a sign, digits up to the first other
// character; out-of-range values saturate. Only the first 19 units count (a 20-byte narrow buffer).
INT ConvertInteger(const WCHAR* pszValue)
{
    char sz[20];
    size_t n = 0;
    // Units outside ASCII become "?", which ends the number like any other non-digit.
    for (; pszValue[n] && n < sizeof(sz) - 1; ++n)
        sz[n] = pszValue[n] < 0x80 ? static_cast<char>(pszValue[n]) : '?';
    sz[n] = 0;
    const char* p = sz;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool bNegative = false;
    if (*p == '+' || *p == '-')
        bNegative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        v = v * 10 + (*p - '0');
        // Clamping at each digit keeps v far from 64-bit overflow. The limit is one above INT_MAX
        // so that "-2147483648" still reaches INT_MIN; without the minus sign the same digits end
        // as INT_MAX.
        if (v > static_cast<int64_t>(INT_MAX) + 1)
            v = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (bNegative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<INT>(v);
}

// Decimal real number in the C locale from the low bytes of the first 259 units.
double ConvertReal(const WCHAR* pszValue)
{
    char sz[260];
    size_t n = 0;
    for (; pszValue[n] && n < sizeof(sz) - 1; ++n)
        sz[n] = static_cast<char>(pszValue[n] & 0xFF);
    sz[n] = 0;
    const char* p = sz;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool bNegative = false;
    if (*p == '+' || *p == '-')
        bNegative = *p++ == '-';
    // from_chars takes a minus sign itself, so without this test "--5" would be read as 5.
    if (*p == '+' || *p == '-')
        return 0.0;
    double d = 0.0;
    // An out-of-range number leaves d at 0.0, so it reads as zero and not as infinity.
    const auto res = std::from_chars(p, sz + n, d, std::chars_format::general);
    if (res.ec == std::errc::invalid_argument)
        return 0.0;
    return bNegative ? -d : d;
}
} // namespace

// A null text forces the size to 0, which the look-ups treat as having no keys.
CParamStatic::CParamStatic(const BYTE* pText, DWORD nSize) : m_pText(pText), m_nSize(pText ? nSize : 0) {}

BYTE CParamStatic::FindValue(const BYTE* pText, DWORD nSize, const WCHAR* pszSection, const WCHAR* pszKey,
                             WCHAR* pszValue, int* pnValueOffset, WCHAR* pszLine)
{
    (void)pszValue; // the value is extracted from the line by the caller
    if (nSize == 0 || !pText || !pszSection || !pszKey)
        return 0;
    DWORD nPos = 0;
    bool bOpen = false;
    for (;;)
    {
        const size_t nLen = NextLine(pText, nSize, &nPos, pszLine);
        if (nLen == 0)
            return 0;
        // A CR LF pair ends two lines, the second holding only the LF; such empty lines are
        // skipped here.
        if (pszLine[0] == u'\n' || pszLine[0] == u'\r')
            continue;
        // The next line with a bracket in its first column ends the search, so a later section of
        // the same name is not reached and the first matching key wins.
        if (bOpen && pszLine[0] == u'[')
            return 0;
        if (!bOpen)
        {
            bOpen = IsSectionHeader(pszSection, pszLine, nLen);
            continue;
        }
        const int nEquals = MatchKeyLine(pszKey, pszLine, nLen);
        if (nEquals >= 0)
        {
            *pnValueOffset = nEquals;
            return 1;
        }
    }
}

// Returns true for a key with nothing after its equals sign, leaving pszValue empty. Callers
// decide whether that counts as missing.
bool CParamStatic::FindAndExtract(const WCHAR* pszSection, const WCHAR* pszKey, WCHAR* pszValue)
{
    pszValue[0] = 0;
    if (m_nSize == 0)
        return false;
    std::vector<WCHAR> line(PARAM_LINE_UNITS);
    int nOffset = 0;
    if (!FindValue(m_pText, m_nSize, pszSection, pszKey, pszValue, &nOffset, line.data()))
        return false;
    ExtractValue(line.data(), nOffset, pszValue);
    return true;
}

BYTE CParamStatic::ReadBool(const WCHAR* pszSection, const WCHAR* pszKey, BYTE bDefault)
{
    std::vector<WCHAR> value(PARAM_LINE_UNITS);
    if (!FindAndExtract(pszSection, pszKey, value.data()) || value[0] == 0)
        return bDefault;
    // Only numbers count: "2" gives 1, while "true" has no leading digits, converts to 0 and so
    // gives 0, not the default.
    return ConvertInteger(value.data()) != 0 ? 1 : 0;
}

BYTE CParamStatic::ReadByte(const WCHAR* pszSection, const WCHAR* pszKey, BYTE byDefault)
{
    std::vector<WCHAR> value(PARAM_LINE_UNITS);
    if (!FindAndExtract(pszSection, pszKey, value.data()) || value[0] == 0)
        return byDefault;
    // Keeps the low 8 bits instead of clamping: "300" gives 44 and "-1" gives 255.
    return static_cast<BYTE>(static_cast<uint32_t>(ConvertInteger(value.data())) & 0xFF);
}

WORD CParamStatic::ReadWord(const WCHAR* pszSection, const WCHAR* pszKey, WORD wDefault)
{
    std::vector<WCHAR> value(PARAM_LINE_UNITS);
    if (!FindAndExtract(pszSection, pszKey, value.data()) || value[0] == 0)
        return wDefault;
    // Wraps in the same way at 16 bits, so "70000" gives 4464.
    return static_cast<WORD>(static_cast<uint32_t>(ConvertInteger(value.data())) & 0xFFFF);
}

INT CParamStatic::ReadInt(const WCHAR* pszSection, const WCHAR* pszKey, INT iDefault)
{
    std::vector<WCHAR> value(PARAM_LINE_UNITS);
    if (!FindAndExtract(pszSection, pszKey, value.data()) || value[0] == 0)
        return iDefault;
    // A present value without digits gives 0; the default covers just a missing or empty one.
    return ConvertInteger(value.data());
}

FLOAT CParamStatic::ReadFloat(const WCHAR* pszSection, const WCHAR* pszKey, FLOAT fDefault)
{
    std::vector<WCHAR> value(PARAM_LINE_UNITS);
    if (!FindAndExtract(pszSection, pszKey, value.data()) || value[0] == 0)
        return fDefault;
    // Parsed as a double first, then narrowed.
    return static_cast<FLOAT>(ConvertReal(value.data()));
}

double CParamStatic::ReadDouble(const WCHAR* pszSection, const WCHAR* pszKey, double dDefault)
{
    std::vector<WCHAR> value(PARAM_LINE_UNITS);
    if (!FindAndExtract(pszSection, pszKey, value.data()) || value[0] == 0)
        return dDefault;
    return ConvertReal(value.data());
}

HRESULT CParamStatic::ReadString(const WCHAR* pszSection, const WCHAR* pszKey, const WCHAR* pszDefault, WCHAR* pszOut,
                                 DWORD nSize)
{
    std::vector<WCHAR> value(PARAM_LINE_UNITS);
    // Unlike the numeric reads, an empty value counts as found here: the caller gets an empty
    // string and RESULT_OK.
    if (FindAndExtract(pszSection, pszKey, value.data()))
    {
        CopyString(pszOut, nSize, value.data());
        return RESULT_OK;
    }
    CopyString(pszOut, nSize, pszDefault ? pszDefault : u"");
    return RESULT_FAILED;
}

HRESULT CParamStatic::ReadPath(const WCHAR* pszSection, const WCHAR* pszKey, const WCHAR* pszDefault, WCHAR* pszOut,
                               DWORD nSize, const WCHAR* pszPrefix)
{
    std::vector<WCHAR> value(PARAM_LINE_UNITS);
    if (FindAndExtract(pszSection, pszKey, value.data()) && value[0] != 0)
    {
        FormatString(pszOut, nSize, u"%s%s", pszPrefix ? pszPrefix : u"", value.data());
        return RESULT_OK;
    }
    // The default gets the prefix too, but the result is still RESULT_FAILED, so callers can tell
    // a fallback path from a configured one.
    if (pszDefault && pszDefault[0])
        FormatString(pszOut, nSize, u"%s%s", pszPrefix ? pszPrefix : u"", pszDefault);
    return RESULT_FAILED;
}
