// Little-endian field readers and writers of the data files, over a stream and over a bounded byte buffer.
#pragma once

#include <vector>

#include "platform/win32/Types.h"

class CStream;

// Every reader returns true only when it read the whole field; on false a number is left unchanged and a
// fixed text field holds an empty text (the stream's position is then unspecified).
// Fields are read byte by byte and assembled little-endian, so a stream's swap flag never applies to them.
bool ReadU8(CStream* pStream, BYTE* pOut);
bool ReadU16(CStream* pStream, WORD* pOut);
bool ReadI16(CStream* pStream, SHORT* pOut);
bool ReadU32(CStream* pStream, DWORD* pOut);
bool ReadI32(CStream* pStream, INT* pOut);
bool ReadF32(CStream* pStream, FLOAT* pOut);
// nCount consecutive fields of one width; on false the entries before the short one are written.
bool ReadU16s(CStream* pStream, WORD* pOut, DWORD nCount);
bool ReadU32s(CStream* pStream, DWORD* pOut, DWORD nCount);
// A fixed UTF-16 field of nUnits units into pOut[0..nUnits-1]; when the field holds no terminating zero the
// last unit becomes 0, so what it hands back always ends inside the field. nUnits 0 reads nothing.
bool ReadUtf16Field(CStream* pStream, WCHAR* pOut, DWORD nUnits);
// The same into a buffer of nCapacity units (at least nUnits): with room after the field, a field without a
// terminating zero keeps all its units and the zero goes right after them.
bool ReadUtf16Field(CStream* pStream, WCHAR* pOut, DWORD nUnits, DWORD nCapacity);
// A fixed narrow field of nChars bytes, terminated the same way.
bool ReadCharField(CStream* pStream, char* pOut, DWORD nChars);
// nCount UTF-16 units as they stand (no termination); on false the units before the short one are written.
bool ReadUtf16Units(CStream* pStream, WCHAR* pOut, DWORD nCount);

// Every writer returns true only when the whole field was written.
bool WriteU8(CStream* pStream, BYTE b);
bool WriteU16(CStream* pStream, WORD w);
bool WriteI16(CStream* pStream, SHORT n);
bool WriteU32(CStream* pStream, DWORD dw);
bool WriteI32(CStream* pStream, INT i);
bool WriteF32(CStream* pStream, FLOAT f);
bool WriteU16s(CStream* pStream, const WORD* p, DWORD nCount);
bool WriteU32s(CStream* pStream, const DWORD* p, DWORD nCount);
// The string's units up to its terminating zero, cut at nUnits, then zeros up to nUnits units; a string of
// nUnits units or more fills the field without a terminator. A null string writes an empty field.
bool WriteUtf16Field(CStream* pStream, const WCHAR* psz, DWORD nUnits);
bool WriteCharField(CStream* pStream, const char* psz, DWORD nChars);

// Fields of a byte buffer the caller has already bounded: p must hold 2 (or 4) bytes.
WORD LoadU16(const BYTE* p);
DWORD LoadU32(const BYTE* p);
// Appends a field to a growing buffer (the writers that build a whole file in memory).
void AppendU16(std::vector<BYTE>* pOut, WORD w);
void AppendU32(std::vector<BYTE>* pOut, DWORD dw);
void AppendF32(std::vector<BYTE>* pOut, FLOAT f);

// A read cursor over a byte buffer it does not own: a read that would pass the end fails, reads nothing,
// leaves its output unchanged and the position where it was.
class CByteCursor
{
public:
    CByteCursor(const void* pData, DWORD nSize);

    bool ReadU8(BYTE* pOut);
    bool ReadU16(WORD* pOut);
    bool ReadI16(SHORT* pOut);
    bool ReadU32(DWORD* pOut);
    bool ReadI32(INT* pOut);
    bool ReadF32(FLOAT* pOut);
    bool ReadBytes(void* pOut, DWORD nBytes);
    bool ReadUtf16Field(WCHAR* pOut, DWORD nUnits);
    bool ReadCharField(char* pOut, DWORD nChars);
    bool Skip(DWORD nBytes);

    DWORD GetPosition() const { return m_nPosition; }
    DWORD GetBytesLeft() const { return m_nSize - m_nPosition; }

private:
    const BYTE* m_pData;
    DWORD m_nSize;
    DWORD m_nPosition;
};
