// Basic Windows-style types and constants of the platform layer, shared by every API family.
#pragma once

#include <cstddef>
#include <cstdint>

// Gives the layer's code the integer widths, handles, result codes and bit-packing macros that
// Windows-style source expects, built on fixed-size standard types. LONG and DWORD stay 32 bits
// even where the platform's own long has 64, while the WPARAM, LPARAM and *_PTR types follow the
// pointer size. Message parameters are packed by the MAKE macros and taken apart by the LOWORD,
// HIWORD and GET_ macros, so the two sets must agree on the halves.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t BOOL;
typedef int32_t HRESULT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t UINT64;
typedef int64_t INT64;
typedef float FLOAT;
// A 16-bit unit whatever the size of wchar_t, so literals need the u prefix, and std::u16string
// data fits LPCWSTR without a cast.
typedef char16_t WCHAR;
typedef char CHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef WORD ATOM;
typedef WORD LANGID;

// Handles are opaque pointers to records of the layer.
typedef struct SLayerHandle* HANDLE;
// Each handle points to its own struct type, so the compiler refuses an HDC where an HWND is
// wanted.
typedef struct SLayerWindow* HWND;
typedef struct SLayerInstance* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct SLayerDC* HDC;
typedef struct SLayerGLRC* HGLRC;
typedef struct SLayerMenu* HMENU;
typedef struct SLayerIcon* HICON;
typedef HICON HCURSOR;
typedef struct SLayerBrush* HBRUSH;
typedef struct SLayerPalette* HPALETTE;

#define WINAPI
#define CALLBACK
#define APIENTRY

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
// The cast makes the top bit the sign: 0x80004005 turns negative, which is what FAILED tests.
// S_FALSE is 1 and so counts as success.
#define E_FAIL ((HRESULT)0x80004005u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
// Both halves are masked first, so a negative low part cannot spill into the high one:
// MAKELONG(-1, 2) is 0x0002FFFF.
#define MAKELONG(a, b)                                                                                                 \
    ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// Going through DWORD keeps a set bit 31 from being sign-extended into the upper half of a 64-bit
// parameter.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
// SHORT restores the sign of the coordinate: 0xFFFF reads as -1, where LOWORD alone would give
// 65535.
#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))
#define GET_WHEEL_DELTA_WPARAM(wp) ((SHORT)HIWORD(wp))

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;

struct POINT
{
    LONG x;
    LONG y;
};

struct SIZE
{
    LONG cx;
    LONG cy;
};

union LARGE_INTEGER
{
    // LowPart overlays the low half of QuadPart only on a little-endian machine.
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

struct GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef const GUID& REFGUID;
typedef const GUID& REFIID;

// A palette entry (GDI palettes, D3DX8 surface loads).
struct PALETTEENTRY
{
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};


// Three floats; the vector of Direct3D and of DirectSound's 3D parameters.
struct D3DVECTOR
{
    float x;
    float y;
    float z;
};

// Base of the COM-style interfaces of the layer (DirectSound, Direct3D 8).
struct IUnknown
{
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected and not virtual: deleting through an IUnknown pointer does not compile, so holders
    // give up an object with Release.
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
