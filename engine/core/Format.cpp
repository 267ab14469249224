// Bounded UTF-16 formatter with the meanings of the Windows wide printf family.
#include "engine/core/Format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Output cursor that never writes past its capacity (one unit is kept for the terminator).
struct SOutput
{
    WCHAR* pOut;
    size_t nCapacity;
    // Index of the next free unit. It stays at or below nCapacity - 1, so FormatStringV can store
    // its terminator at this index without a further check.
    size_t nPos;
    // Set by the first dropped unit and never cleared; FormatStringV turns it into its -1 result.
    bool bCut;

    // With nCapacity 4 three units are stored and the fourth only sets bCut. Formatting goes on
    // after a cut, so the remaining conversions still take their arguments in step.
    void Put(WCHAR c)
    {
        if (nPos + 1 < nCapacity)
            pOut[nPos++] = c;
        else
            bCut = true;
    }
    // A count of zero or less emits nothing.
    void Repeat(WCHAR c, int n)
    {
        for (int i = 0; i < n; ++i)
            Put(c);
    }
};

// One parsed conversion. FormatStringV starts a fresh one for each '%', so no flag, width or
// precision carries over to the next conversion.
struct SSpec
{
    bool bLeft = false;
    bool bPlus = false;
    bool bSpace = false;
    bool bAlt = false;
    bool bZero = false;
    int iWidth = 0;
    // -1 means no precision was given, which differs from 0: "%.0d" prints no digit for 0, while
    // "%d" prints "0".
    int iPrecision = -1;
};

// Writes body (narrow ASCII digits etc.) with sign/prefix, zero padding and field width.
void EmitNumber(SOutput& out, const SSpec& spec, const char* prefix, const char* body, size_t nBody, bool bZeroAllowed)
{
    const int nPrefix = static_cast<int>(std::strlen(prefix));
    const int nLen = nPrefix + static_cast<int>(nBody);
    // Width 6, prefix "-" and body "42" leave nPad at 3: the result is "   -42", with the zero
    // flag "-00042", and with the left flag "-42   ".
    const int nPad = spec.iWidth > nLen ? spec.iWidth - nLen : 0;
    // The left flag beats the zero flag, as trailing zeros would change the number. Callers pass
    // bZeroAllowed false when an integer has a precision and for infinity and NaN.
    const bool bZero = spec.bZero && !spec.bLeft && bZeroAllowed;
    if (!spec.bLeft && !bZero)
        out.Repeat(u' ', nPad);
    for (int i = 0; i < nPrefix; ++i)
        out.Put(static_cast<WCHAR>(prefix[i]));
    // Zeros go between prefix and digits, spaces before the prefix; that is why the padding is
    // tested on both sides of the prefix loop.
    if (bZero)
        out.Repeat(u'0', nPad);
    for (size_t i = 0; i < nBody; ++i)
        out.Put(static_cast<WCHAR>(static_cast<unsigned char>(body[i])));
    if (spec.bLeft)
        out.Repeat(u' ', nPad);
}

// Takes the magnitude and the sign apart, so that the same digit code serves signed values,
// unsigned values and pointers.
void EmitInteger(SOutput& out, const SSpec& spec, WCHAR conv, uint64_t value, bool bNegative)
{
    int base = 10;
    if (conv == u'x' || conv == u'X' || conv == u'p')
        base = 16;
    else if (conv == u'o')
        base = 8;
    // The longest text is a 64-bit value in octal, 22 digits, so to_chars has room and its error
    // code needs no test.
    char digits[72];
    auto res = std::to_chars(digits, digits + sizeof(digits), value, base);
    size_t nDigits = static_cast<size_t>(res.ptr - digits);
    // to_chars writes hexadecimal letters in lower case; %X and %p want them in upper case.
    if (conv == u'X' || conv == u'p')
        for (size_t i = 0; i < nDigits; ++i)
            if (digits[i] >= 'a' && digits[i] <= 'f')
                digits[i] = static_cast<char>(digits[i] - 'a' + 'A');
    // A precision gives the minimum digit count; precision 0 with value 0 prints no digit.
    char body[160];
    size_t nBody = 0;
    if (spec.iPrecision == 0 && value == 0)
        nDigits = 0;
    // Precision 5 with value 42 gives three leading zeros, "00042". These belong to the number and
    // are apart from the width padding of EmitNumber.
    int nLead = spec.iPrecision > static_cast<int>(nDigits) ? spec.iPrecision - static_cast<int>(nDigits) : 0;
    // The cap keeps 80 zeros and up to 22 digits inside the 160 bytes of body.
    if (nLead > 80)
        nLead = 80;
    // "%#o" promises a leading 0: 8 gives "010", while a plain 0 already starts with one. With
    // "%#.0o" and value 0 the digits were dropped above, and this puts a single "0" back. The
    // nDigits test comes first because digits[0] does not count then.
    if (conv == u'o' && spec.bAlt && nLead == 0 && (nDigits == 0 || digits[0] != '0'))
        nLead = 1;
    for (int i = 0; i < nLead; ++i)
        body[nBody++] = '0';
    std::memcpy(body + nBody, digits, nDigits);
    nBody += nDigits;
    const char* prefix = "";
    // One prefix at most: a minus wins over '+', and '+' over a space. Sign flags count for %d and
    // %i alone, and "0x" or "0X" is left off a zero value.
    if (bNegative)
        prefix = "-";
    else if ((conv == u'd' || conv == u'i') && spec.bPlus)
        prefix = "+";
    else if ((conv == u'd' || conv == u'i') && spec.bSpace)
        prefix = " ";
    else if (spec.bAlt && value != 0 && conv == u'x')
        prefix = "0x";
    else if (spec.bAlt && value != 0 && conv == u'X')
        prefix = "0X";
    // A given precision turns zero padding off: "%08.3d" with 7 prints five spaces and "007".
    EmitNumber(out, spec, prefix, body, nBody, spec.iPrecision < 0);
}

void EmitReal(SOutput& out, const SSpec& spec, WCHAR conv, double value)
{
    // signbit rather than a comparison with 0, so that negative zero keeps its sign and prints
    // "-0.000000".
    const bool bNegative = std::signbit(value);
    const double magnitude = bNegative ? -value : value;
    char body[400];
    size_t nBody = 0;
    // NaN is the one value that differs from itself.
    if (magnitude != magnitude)
    {
        std::memcpy(body, "nan", 3);
        nBody = 3;
    }
    else if (magnitude > 1.7976931348623157e308)
    {
        std::memcpy(body, "inf", 3);
        nBody = 3;
    }
    else
    {
        // Without a precision six digits are used, as in printf.
        int precision = spec.iPrecision < 0 ? 6 : spec.iPrecision;
        if (precision > 100)
            precision = 100;
        std::chars_format fmt = std::chars_format::fixed;
        if (conv == u'e' || conv == u'E')
            fmt = std::chars_format::scientific;
        else if (conv == u'g' || conv == u'G')
        {
            fmt = std::chars_format::general;
            // For %g the precision counts significant digits, and 0 is taken as 1.
            if (precision == 0)
                precision = 1;
        }
        // The magnitude is passed, as the sign goes into the prefix. Eight bytes at the end of
        // body are held back so that the '.' appended below fits.
        auto res = std::to_chars(body, body + sizeof(body) - 8, magnitude, fmt, precision);
        nBody = res.ec == std::errc() ? static_cast<size_t>(res.ptr - body) : 0;
        // printf writes at least two exponent digits ("1e+05"); to_chars does too. "%#" keeps a point.
        if (spec.bAlt && precision == 0 && fmt == std::chars_format::fixed)
            body[nBody++] = '.';
        // The sole letter in a finite number is the exponent's 'e', so a plain replacement is
        // enough.
        if (conv == u'E' || conv == u'G')
            for (size_t i = 0; i < nBody; ++i)
                if (body[i] == 'e')
                    body[i] = 'E';
    }
    const char* prefix = bNegative ? "-" : spec.bPlus ? "+" : spec.bSpace ? " " : "";
    // Zero padding is for finite values alone; infinity and NaN are filled with spaces even when
    // the zero flag is set.
    EmitNumber(out, spec, prefix, body, nBody, magnitude == magnitude && magnitude <= 1.7976931348623157e308);
}

// Length of the string part that is printed: all of it, or at most the precision.
template <typename T> size_t BoundedLength(const T* p, int precision)
{
    size_t n = 0;
    while (p[n] && (precision < 0 || n < static_cast<size_t>(precision)))
        ++n;
    return n;
}

// One body for narrow and UTF-16 strings. The width counts units after the precision has cut the
// string: "%5.2s" with "abc" prints three spaces and "ab".
template <typename T> void EmitString(SOutput& out, const SSpec& spec, const T* p)
{
    // Spelled as single characters so that the same initialiser fits both element types.
    static const T kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    // The replacement text obeys width and precision like any other string: "%.3s" with null
    // prints "(nu".
    if (!p)
        p = kNull;
    const size_t n = BoundedLength(p, spec.iPrecision);
    const int nPad = spec.iWidth > static_cast<int>(n) ? spec.iWidth - static_cast<int>(n) : 0;
    // The zero flag fills strings with zeros too; left-aligned strings are filled with spaces
    // whatever the flag says.
    if (!spec.bLeft)
        out.Repeat(spec.bZero ? u'0' : u' ', nPad);
    for (size_t i = 0; i < n; ++i)
    {
        // Each byte becomes one unit of the same value, 0xE9 giving U+00E9; multi-byte sequences
        // are not decoded. The unsigned cast keeps bytes from 0x80 up from being sign-extended.
        if constexpr (sizeof(T) == 1)
            out.Put(static_cast<WCHAR>(static_cast<unsigned char>(p[i])));
        else
            out.Put(static_cast<WCHAR>(p[i]));
    }
    if (spec.bLeft)
        out.Repeat(u' ', nPad);
}

// What a length modifier asks for. The conversion decides its meaning: LEN_SHORT narrows an
// integer to 16 bits, but selects narrow text for %s and %c.
enum ELength
{
    LEN_DEFAULT,
    LEN_SHORT,
    LEN_LONG, // Windows long: 32 bits
    LEN_64,
    LEN_SIZE, // pointer-sized
    LEN_WIDE,
};
} // namespace

// Walks the format once. Plain units are copied; after a '%' come flags, width, precision, length
// modifier and conversion letter, in that fixed order, and the matching Emit function writes the
// result through the shared output cursor.
int FormatStringV(WCHAR* pszOut, size_t nCapacity, const WCHAR* pszFormat, va_list args)
{
    SOutput out{pszOut, nCapacity, 0, false};
    // Without room for even a terminator nothing is written. This returns before va_copy, so no
    // va_end is owed.
    if (!pszOut || nCapacity == 0)
        return -1;
    if (!pszFormat)
    {
        pszOut[0] = 0;
        return 0;
    }
    va_list ap;
    // Arguments are taken from a copy, so the caller's va_list is not advanced and its own va_end
    // still applies.
    va_copy(ap, args);
    const WCHAR* p = pszFormat;
    while (*p)
    {
        if (*p != u'%')
        {
            out.Put(*p++);
            continue;
        }
        // Kept so that an unknown conversion can be printed back from its '%' on.
        const WCHAR* start = p++;
        SSpec spec;
        // Flags may come in any order and may repeat. A '0' met here is a flag, so a written width
        // starts with another digit.
        for (;; ++p)
        {
            if (*p == u'-')
                spec.bLeft = true;
            else if (*p == u'+')
                spec.bPlus = true;
            else if (*p == u' ')
                spec.bSpace = true;
            else if (*p == u'#')
                spec.bAlt = true;
            else if (*p == u'0')
                spec.bZero = true;
            else
                break;
        }
        if (*p == u'*')
        {
            spec.iWidth = va_arg(ap, int);
            // A negative "*" width is the left flag plus its absolute value: -8 acts like "-8" in
            // the format.
            if (spec.iWidth < 0)
            {
                spec.bLeft = true;
                spec.iWidth = -spec.iWidth;
            }
            ++p;
        }
        else
            while (*p >= u'0' && *p <= u'9')
            {
                // Digits stop counting once the width has reached 100,000, so it ends at 999,999
                // at most and cannot overflow; further digits are read and dropped.
                if (spec.iWidth < 100000)
                    spec.iWidth = spec.iWidth * 10 + (*p - u'0');
                ++p;
            }
        if (*p == u'.')
        {
            ++p;
            // A point without digits means precision 0.
            spec.iPrecision = 0;
            if (*p == u'*')
            {
                spec.iPrecision = va_arg(ap, int);
                // A negative "*" precision counts as none given.
                if (spec.iPrecision < 0)
                    spec.iPrecision = -1;
                ++p;
            }
            else
                while (*p >= u'0' && *p <= u'9')
                {
                    // Same limit as for the width.
                    if (spec.iPrecision < 100000)
                        spec.iPrecision = spec.iPrecision * 10 + (*p - u'0');
                    ++p;
                }
        }
        ELength len = LEN_DEFAULT;
        if (*p == u'h')
        {
            ++p;
            len = LEN_SHORT;
            if (*p == u'h')
                ++p;
        }
        else if (*p == u'l')
        {
            ++p;
            // A single l keeps the 32-bit size of a Windows long, whatever the size of long on the
            // platform; ll reads 64 bits.
            len = LEN_LONG;
            if (*p == u'l')
            {
                ++p;
                len = LEN_64;
            }
        }
        else if (*p == u'w')
        {
            ++p;
            len = LEN_WIDE;
        }
        else if (*p == u'z' || *p == u't')
        {
            ++p;
            len = LEN_SIZE;
        }
        else if (*p == u'I')
        {
            if (p[1] == u'6' && p[2] == u'4')
            {
                p += 3;
                len = LEN_64;
            }
            else if (p[1] == u'3' && p[2] == u'2')
            {
                p += 3;
                len = LEN_LONG;
            }
            else
            {
                ++p;
                len = LEN_SIZE;
            }
        }
        const WCHAR conv = *p;
        // A format that ends inside a conversion leaves p on the terminator, so the outer loop
        // stops; the default case then prints the unfinished part, and "100%" stays "100%".
        if (conv)
            ++p;
        switch (conv)
        {
        case u'%':
            out.Put(u'%');
            break;
        case u'd':
        case u'i':
        {
            int64_t v;
            if (len == LEN_64)
                v = va_arg(ap, long long);
            else if (len == LEN_SIZE)
                v = va_arg(ap, intptr_t);
            else
            {
                // Shorter integers arrive promoted to int, so they are read as int and narrowed
                // afterwards: 70000 under "%hd" becomes 4464.
                v = va_arg(ap, int);
                if (len == LEN_SHORT)
                    v = static_cast<short>(v);
            }
            const bool bNeg = v < 0;
            // Negated as an unsigned value because the lowest int64_t has no positive counterpart;
            // the result is then 2^63, and -5 gives 5.
            const uint64_t mag = bNeg ? (~static_cast<uint64_t>(v) + 1) : static_cast<uint64_t>(v);
            EmitInteger(out, spec, conv, mag, bNeg);
            break;
        }
        case u'u':
        case u'x':
        case u'X':
        case u'o':
        {
            uint64_t v;
            if (len == LEN_64)
                v = va_arg(ap, unsigned long long);
            else if (len == LEN_SIZE)
                v = va_arg(ap, uintptr_t);
            else
            {
                // Read as 32 bits without sign extension, so -1 under %x prints "ffffffff".
                v = va_arg(ap, unsigned int);
                if (len == LEN_SHORT)
                    v = static_cast<unsigned short>(v);
            }
            EmitInteger(out, spec, conv, v, false);
            break;
        }
        case u'p':
        {
            SSpec ptrSpec = spec;
            // Replaces any precision in the format: a pointer prints with all its digits, 16 when
            // pointers have 8 bytes. EmitInteger gives %p no "0x", even with '#'.
            ptrSpec.iPrecision = static_cast<int>(sizeof(void*) * 2);
            EmitInteger(out, ptrSpec, conv, reinterpret_cast<uintptr_t>(va_arg(ap, void*)), false);
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
            // %F is folded into %f because EmitReal tests for upper case only with E and G.
            EmitReal(out, spec, conv == u'F' ? u'f' : conv, va_arg(ap, double));
            break;
        case u'c':
        case u'C':
        {
            const int v = va_arg(ap, int);
            // %c is UTF-16 unless h is given; %C is narrow unless l or w is given. %s and %S below
            // follow the same rule, which also fixes the pointer type taken from the arguments.
            const bool bNarrow = (conv == u'C') ? len != LEN_LONG && len != LEN_WIDE : len == LEN_SHORT;
            const WCHAR unit = bNarrow ? static_cast<WCHAR>(static_cast<unsigned char>(v)) : static_cast<WCHAR>(v);
            const int nPad = spec.iWidth > 1 ? spec.iWidth - 1 : 0;
            if (!spec.bLeft)
                out.Repeat(u' ', nPad);
            out.Put(unit);
            if (spec.bLeft)
                out.Repeat(u' ', nPad);
            break;
        }
        case u's':
        case u'S':
        {
            const bool bNarrow = (conv == u'S') ? len != LEN_LONG && len != LEN_WIDE : len == LEN_SHORT;
            if (bNarrow)
                EmitString(out, spec, va_arg(ap, const char*));
            else
                EmitString(out, spec, va_arg(ap, const WCHAR*));
            break;
        }
        default:
            // Unknown conversion: printed as it stands, nothing consumed.
            for (const WCHAR* q = start; q < p; ++q)
                out.Put(*q);
            break;
        }
    }
    va_end(ap);
    pszOut[out.nPos] = 0;
    // After a cut the buffer still holds the terminated beginning of the text, so callers may use
    // it despite the -1.
    return out.bCut ? -1 : static_cast<int>(out.nPos);
}

int FormatString(WCHAR* pszOut, size_t nCapacity, const WCHAR* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const int n = FormatStringV(pszOut, nCapacity, pszFormat, args);
    va_end(args);
    return n;
}

// Accepts only conversions that each take one int argument, so a matching count means that
// nIntegers int arguments satisfy the format. "%5d/%02x" passes for 2; "%s", "%.2d" and "%ld" fail
// for any count.
bool IsIntegerFormat(const WCHAR* pszFormat, int nIntegers)
{
    // Null fails even when no integers are expected.
    if (!pszFormat)
        return false;
    int nFound = 0;
    for (const WCHAR* p = pszFormat; *p; ++p)
    {
        if (*p != u'%')
            continue;
        ++p;
        if (*p == u'%')
            continue;
        // Flags before width, the order in which FormatStringV reads them.
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
            ++p;
        while (*p >= u'0' && *p <= u'9')
            ++p;
        // A '%' at the very end leaves p on the terminator, which fails here; otherwise the loop's
        // own step would carry p past the end.
        if (*p != u'd' && *p != u'i' && *p != u'u' && *p != u'x' && *p != u'X')
            return false;
        ++nFound;
    }
    return nFound == nIntegers;
}
