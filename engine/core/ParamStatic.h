// CParamStatic: parameter reads over a text in memory that the reader does not own.
#pragma once

#include "engine/core/Param.h"

// Units of the search's line and value buffers (a line holds at most PARAM_LINE_UNITS - 1 units).
constexpr int PARAM_LINE_UNITS = 4096;

class CParamStatic : public CParam
{
public:
    // Reads pText (nSize bytes) in place; a null text or size 0 gives an empty reader.
    CParamStatic(const BYTE* pText, DWORD nSize);
    ~CParamStatic() override = default;
    CParamStatic(const CParamStatic&) = delete;
    CParamStatic& operator=(const CParamStatic&) = delete;

    BYTE ReadBool(const WCHAR* pszSection, const WCHAR* pszKey, BYTE bDefault) override;
    BYTE ReadByte(const WCHAR* pszSection, const WCHAR* pszKey, BYTE byDefault) override;
    WORD ReadWord(const WCHAR* pszSection, const WCHAR* pszKey, WORD wDefault) override;
    INT ReadInt(const WCHAR* pszSection, const WCHAR* pszKey, INT iDefault) override;
    FLOAT ReadFloat(const WCHAR* pszSection, const WCHAR* pszKey, FLOAT fDefault) override;
    double ReadDouble(const WCHAR* pszSection, const WCHAR* pszKey, double dDefault) override;
    HRESULT ReadString(const WCHAR* pszSection, const WCHAR* pszKey, const WCHAR* pszDefault, WCHAR* pszOut,
                       DWORD nSize) override;
    HRESULT ReadPath(const WCHAR* pszSection, const WCHAR* pszKey, const WCHAR* pszDefault, WCHAR* pszOut, DWORD nSize,
                     const WCHAR* pszPrefix) override;

    // Searches the text for the key in the first section of that name. On success the line is in
    // pszLine (PARAM_LINE_UNITS units) and *pnValueOffset is the index of its "=" there.
    virtual BYTE FindValue(const BYTE* pText, DWORD nSize, const WCHAR* pszSection, const WCHAR* pszKey,
                           WCHAR* pszValue, int* pnValueOffset, WCHAR* pszLine);

    const BYTE* GetText() const { return m_pText; }
    DWORD GetSize() const { return m_nSize; }

protected:
    CParamStatic() = default;

    const BYTE* m_pText = nullptr;
    DWORD m_nSize = 0;

private:
    // Finds the key and extracts its value into pszValue (PARAM_LINE_UNITS units).
    bool FindAndExtract(const WCHAR* pszSection, const WCHAR* pszKey, WCHAR* pszValue);
};
