// Little-endian field readers and writers over CStream and the bounded byte cursor.
#include "engine/core/Fields.h"

#include <cstring>

#include "engine/core/Stream.h"

namespace
{
// Starts at the highest byte and shifts it up as lower ones join, so the host's byte order plays
// no part: bytes 34 12 give 0x12, then 0x1234. nBytes may be at most 4, the width of a DWORD.
DWORD AssembleLE(const BYTE* b, int nBytes)
{
    DWORD dw = 0;
    for (int i = nBytes - 1; i >= 0; --i)
        dw = (dw << 8) | b[i];
    return dw;
}

// The inverse of AssembleLE: 0x1234 in two bytes becomes 34 12. Bits above nBytes bytes are
// dropped.
void SplitLE(DWORD dw, BYTE* b, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        b[i] = static_cast<BYTE>(dw >> (8 * i));
}

// Reads into a local buffer first and assigns the result only after a full read, which is how the
// numeric readers leave their output alone on failure. nBytes must not exceed the four bytes of b.
bool ReadLE(CStream* pStream, DWORD* pOut, int nBytes)
{
    BYTE b[4];
    if (!pStream || !pStream->Read(b, 1, static_cast<DWORD>(nBytes)))
        return false;
    *pOut = AssembleLE(b, nBytes);
    return true;
}

bool WriteLE(CStream* pStream, DWORD dw, int nBytes)
{
    BYTE b[4];
    SplitLE(dw, b, nBytes);
    return pStream && pStream->Write(b, 1, static_cast<DWORD>(nBytes));
}

// Ends a fixed field's text inside its buffer: untouched when a zero is already there.
template <typename T> void TerminateField(T* p, DWORD nUnits, DWORD nCapacity)
{
    for (DWORD i = 0; i < nUnits; ++i)
    {
        if (p[i] == 0)
            return;
    }
    // With no zero found, spare capacity decides what is lost. Four full units in a buffer of
    // eight put the zero at index 4 and keep all the text; in a buffer of four it replaces the
    // unit at index 3. nUnits must be at least 1 here, or nUnits - 1 would wrap, so callers leave
    // out empty fields.
    p[nCapacity > nUnits ? nUnits : nUnits - 1] = 0;
}

// Fixed UTF-16 fields are read in slices of this many units.
constexpr DWORD FIELD_SLICE_UNITS = 256;
} // namespace

bool ReadU8(CStream* pStream, BYTE* pOut)
{
    return pStream && pStream->Read(pOut, 1, 1);
}

bool ReadU16(CStream* pStream, WORD* pOut)
{
    DWORD dw;
    if (!ReadLE(pStream, &dw, 2))
        return false;
    *pOut = static_cast<WORD>(dw);
    return true;
}

// The cast back to signed keeps the 16 bits: FE FF is read as 0xFFFE and becomes -2.
bool ReadI16(CStream* pStream, SHORT* pOut)
{
    WORD w;
    if (!ReadU16(pStream, &w))
        return false;
    *pOut = static_cast<SHORT>(w);
    return true;
}

bool ReadU32(CStream* pStream, DWORD* pOut)
{
    return ReadLE(pStream, pOut, 4);
}

bool ReadI32(CStream* pStream, INT* pOut)
{
    DWORD dw;
    if (!ReadLE(pStream, &dw, 4))
        return false;
    *pOut = static_cast<INT>(dw);
    return true;
}

bool ReadF32(CStream* pStream, FLOAT* pOut)
{
    DWORD dw;
    if (!ReadLE(pStream, &dw, 4))
        return false;
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0, not
    // 1065353216.0.
    std::memcpy(pOut, &dw, 4);
    return true;
}

bool ReadU16s(CStream* pStream, WORD* pOut, DWORD nCount)
{
    for (DWORD i = 0; i < nCount; ++i)
    {
        if (!ReadU16(pStream, pOut + i))
            return false;
    }
    return true;
}

bool ReadU32s(CStream* pStream, DWORD* pOut, DWORD nCount)
{
    for (DWORD i = 0; i < nCount; ++i)
    {
        if (!ReadU32(pStream, pOut + i))
            return false;
    }
    return true;
}

// Passing the field's own length as the capacity leaves no spare unit, so a field without a zero
// loses its last unit.
bool ReadUtf16Field(CStream* pStream, WCHAR* pOut, DWORD nUnits)
{
    return ReadUtf16Field(pStream, pOut, nUnits, nUnits);
}

bool ReadUtf16Field(CStream* pStream, WCHAR* pOut, DWORD nUnits, DWORD nCapacity)
{
    if (!pStream || nCapacity < nUnits)
        return false;
    if (nUnits == 0)
        return true;
    // Slices keep the stack use at 512 bytes whatever the field's length.
    BYTE slice[2 * FIELD_SLICE_UNITS];
    for (DWORD nDone = 0; nDone < nUnits;)
    {
        // The last slice takes only the rest: 600 units are read as 256, 256 and 88.
        const DWORD n = nUnits - nDone < FIELD_SLICE_UNITS ? nUnits - nDone : FIELD_SLICE_UNITS;
        if (!pStream->Read(slice, 1, 2 * n))
        {
            // Earlier slices may already have put text into pOut; clearing the first unit turns
            // that partial text into an empty one.
            pOut[0] = 0;
            return false;
        }
        for (DWORD i = 0; i < n; ++i)
            pOut[nDone + i] = static_cast<WCHAR>(slice[2 * i] | (slice[2 * i + 1] << 8));
        nDone += n;
    }
    TerminateField(pOut, nUnits, nCapacity);
    return true;
}

bool ReadCharField(CStream* pStream, char* pOut, DWORD nChars)
{
    if (!pStream)
        return false;
    if (nChars == 0)
        return true;
    if (!pStream->Read(pOut, 1, nChars))
    {
        // A short read may have left some bytes behind, so the text is emptied before failure is
        // reported.
        pOut[0] = 0;
        return false;
    }
    TerminateField(pOut, nChars, nChars);
    return true;
}

bool ReadUtf16Units(CStream* pStream, WCHAR* pOut, DWORD nCount)
{
    for (DWORD i = 0; i < nCount; ++i)
    {
        WORD w;
        if (!ReadU16(pStream, &w))
            return false;
        pOut[i] = static_cast<WCHAR>(w);
    }
    // With nCount 0 the loop never tests the stream, so a null one is caught here.
    return pStream != nullptr;
}

bool WriteU8(CStream* pStream, BYTE b)
{
    return pStream && pStream->Write(&b, 1, 1);
}

bool WriteU16(CStream* pStream, WORD w)
{
    return WriteLE(pStream, w, 2);
}

bool WriteI16(CStream* pStream, SHORT n)
{
    return WriteLE(pStream, static_cast<WORD>(n), 2);
}

bool WriteU32(CStream* pStream, DWORD dw)
{
    return WriteLE(pStream, dw, 4);
}

bool WriteI32(CStream* pStream, INT i)
{
    return WriteLE(pStream, static_cast<DWORD>(i), 4);
}

// Sends the float's bits through the integer writer, the mirror of ReadF32: 1.0 is written as 00
// 00 80 3F.
bool WriteF32(CStream* pStream, FLOAT f)
{
    DWORD dw;
    std::memcpy(&dw, &f, 4);
    return WriteLE(pStream, dw, 4);
}

bool WriteU16s(CStream* pStream, const WORD* p, DWORD nCount)
{
    for (DWORD i = 0; i < nCount; ++i)
    {
        if (!WriteU16(pStream, p[i]))
            return false;
    }
    return true;
}

bool WriteU32s(CStream* pStream, const DWORD* p, DWORD nCount)
{
    for (DWORD i = 0; i < nCount; ++i)
    {
        if (!WriteU32(pStream, p[i]))
            return false;
    }
    return true;
}

bool WriteUtf16Field(CStream* pStream, const WCHAR* psz, DWORD nUnits)
{
    // A null string counts as ended from the start, so psz is not dereferenced.
    bool bEnded = !psz;
    for (DWORD i = 0; i < nUnits; ++i)
    {
        // Once the zero is met, psz is not read again, so a string shorter than the field is not
        // read past its end. "AB" in four units writes 41 00 42 00 and then four zero bytes.
        if (!bEnded && psz[i] == 0)
            bEnded = true;
        if (!WriteU16(pStream, bEnded ? 0 : psz[i]))
            return false;
    }
    return pStream != nullptr;
}

bool WriteCharField(CStream* pStream, const char* psz, DWORD nChars)
{
    // Works as in WriteUtf16Field, one byte per character.
    bool bEnded = !psz;
    for (DWORD i = 0; i < nChars; ++i)
    {
        if (!bEnded && psz[i] == 0)
            bEnded = true;
        if (!WriteU8(pStream, bEnded ? 0 : static_cast<BYTE>(psz[i])))
            return false;
    }
    return pStream != nullptr;
}

WORD LoadU16(const BYTE* p)
{
    return static_cast<WORD>(AssembleLE(p, 2));
}

DWORD LoadU32(const BYTE* p)
{
    return AssembleLE(p, 4);
}

void AppendU16(std::vector<BYTE>* pOut, WORD w)
{
    BYTE b[2];
    SplitLE(w, b, 2);
    pOut->insert(pOut->end(), b, b + 2);
}

void AppendU32(std::vector<BYTE>* pOut, DWORD dw)
{
    BYTE b[4];
    SplitLE(dw, b, 4);
    pOut->insert(pOut->end(), b, b + 4);
}

void AppendF32(std::vector<BYTE>* pOut, FLOAT f)
{
    DWORD dw;
    std::memcpy(&dw, &f, 4);
    AppendU32(pOut, dw);
}

// Null data gets size 0, so later reads of one byte or more fail before touching the pointer.
CByteCursor::CByteCursor(const void* pData, DWORD nSize)
    : m_pData(static_cast<const BYTE*>(pData)), m_nSize(pData ? nSize : 0), m_nPosition(0)
{
}

bool CByteCursor::ReadBytes(void* pOut, DWORD nBytes)
{
    // Compares with what is left rather than adding to the position, since that sum could wrap in
    // a DWORD. It also keeps m_nPosition from passing m_nSize, which GetBytesLeft needs for its
    // subtraction.
    if (nBytes > GetBytesLeft())
        return false;
    if (nBytes)
        std::memcpy(pOut, m_pData + m_nPosition, nBytes);
    m_nPosition += nBytes;
    return true;
}

bool CByteCursor::Skip(DWORD nBytes)
{
    if (nBytes > GetBytesLeft())
        return false;
    m_nPosition += nBytes;
    return true;
}

bool CByteCursor::ReadU8(BYTE* pOut)
{
    return ReadBytes(pOut, 1);
}

// The bytes go through a local buffer, so a failed read leaves pOut unchanged; the signed and
// float readers build on this one and ReadU32 in the same way.
bool CByteCursor::ReadU16(WORD* pOut)
{
    BYTE b[2];
    if (!ReadBytes(b, 2))
        return false;
    *pOut = static_cast<WORD>(AssembleLE(b, 2));
    return true;
}

bool CByteCursor::ReadI16(SHORT* pOut)
{
    WORD w;
    if (!ReadU16(&w))
        return false;
    *pOut = static_cast<SHORT>(w);
    return true;
}

bool CByteCursor::ReadU32(DWORD* pOut)
{
    BYTE b[4];
    if (!ReadBytes(b, 4))
        return false;
    *pOut = AssembleLE(b, 4);
    return true;
}

bool CByteCursor::ReadI32(INT* pOut)
{
    DWORD dw;
    if (!ReadU32(&dw))
        return false;
    *pOut = static_cast<INT>(dw);
    return true;
}

bool CByteCursor::ReadF32(FLOAT* pOut)
{
    DWORD dw;
    if (!ReadU32(&dw))
        return false;
    std::memcpy(pOut, &dw, 4);
    return true;
}

bool CByteCursor::ReadUtf16Field(WCHAR* pOut, DWORD nUnits)
{
    // Halving the bytes left avoids overflow in 2 * nUnits: with 5 bytes left, at most 2 units
    // pass. Afterwards the loop can index the buffer directly.
    if (nUnits > GetBytesLeft() / 2)
        return false;
    for (DWORD i = 0; i < nUnits; ++i)
        pOut[i] = static_cast<WCHAR>(m_pData[m_nPosition + 2 * i] | (m_pData[m_nPosition + 2 * i + 1] << 8));
    m_nPosition += 2 * nUnits;
    if (nUnits)
        TerminateField(pOut, nUnits, nUnits);
    return true;
}

bool CByteCursor::ReadCharField(char* pOut, DWORD nChars)
{
    if (!ReadBytes(pOut, nChars))
        return false;
    // An empty field has no unit that could hold the zero.
    if (nChars)
        TerminateField(pOut, nChars, nChars);
    return true;
}
