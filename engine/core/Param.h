// CParam: the read interface over an INI-like parameter text.
#pragma once

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

// Typed reads of one key in one section, each with the default that applies when the key is missing.
// Sections, keys, defaults and string results are UTF-16; the texts are read-only, so every write fails.
class CParam : public CBaseObject
{
public:
    ~CParam() override = default;

    virtual BYTE ReadBool(const WCHAR* pszSection, const WCHAR* pszKey, BYTE bDefault) = 0;
    virtual BYTE ReadByte(const WCHAR* pszSection, const WCHAR* pszKey, BYTE byDefault) = 0;
    virtual WORD ReadWord(const WCHAR* pszSection, const WCHAR* pszKey, WORD wDefault) = 0;
    virtual INT ReadInt(const WCHAR* pszSection, const WCHAR* pszKey, INT iDefault) = 0;
    virtual FLOAT ReadFloat(const WCHAR* pszSection, const WCHAR* pszKey, FLOAT fDefault) = 0;
    virtual double ReadDouble(const WCHAR* pszSection, const WCHAR* pszKey, double dDefault) = 0;
    // Copies the value (or the default when the key is missing) into pszOut, cut to nSize units.
    // 0 when the key was found, RESULT_FAILED otherwise.
    virtual HRESULT ReadString(const WCHAR* pszSection, const WCHAR* pszKey, const WCHAR* pszDefault, WCHAR* pszOut,
                               DWORD nSize) = 0;
    // pszOut := prefix followed by the value; a missing or empty value gives prefix and default (or
    // leaves pszOut untouched when the default is null or empty) and RESULT_FAILED.
    virtual HRESULT ReadPath(const WCHAR* pszSection, const WCHAR* pszKey, const WCHAR* pszDefault, WCHAR* pszOut,
                             DWORD nSize, const WCHAR* pszPrefix) = 0;

    virtual HRESULT WriteBool(const WCHAR* pszSection, const WCHAR* pszKey, BYTE bValue);
    virtual HRESULT WriteByte(const WCHAR* pszSection, const WCHAR* pszKey, BYTE byValue);
    virtual HRESULT WriteWord(const WCHAR* pszSection, const WCHAR* pszKey, WORD wValue);
    virtual HRESULT WriteInt(const WCHAR* pszSection, const WCHAR* pszKey, INT iValue);
    virtual HRESULT WriteFloat(const WCHAR* pszSection, const WCHAR* pszKey, FLOAT fValue);
    virtual HRESULT WriteDouble(const WCHAR* pszSection, const WCHAR* pszKey, double dValue);
    virtual HRESULT WriteString(const WCHAR* pszSection, const WCHAR* pszKey, const WCHAR* pszValue);
};
