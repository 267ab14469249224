// CParam: the read interface over an INI-like parameter text.
#include "engine/core/Param.h"

#include "engine/core/Result.h"

// Gives each typed write one shared answer, RESULT_FAILED, without looking at its arguments. A
// derived reader therefore has to supply just the pure virtual reads, and a caller can tell that
// nothing was stored.
HRESULT CParam::WriteBool(const WCHAR*, const WCHAR*, BYTE)
{
    return RESULT_FAILED;
}

HRESULT CParam::WriteByte(const WCHAR*, const WCHAR*, BYTE)
{
    return RESULT_FAILED;
}

HRESULT CParam::WriteWord(const WCHAR*, const WCHAR*, WORD)
{
    return RESULT_FAILED;
}

HRESULT CParam::WriteInt(const WCHAR*, const WCHAR*, INT)
{
    return RESULT_FAILED;
}

HRESULT CParam::WriteFloat(const WCHAR*, const WCHAR*, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CParam::WriteDouble(const WCHAR*, const WCHAR*, double)
{
    return RESULT_FAILED;
}

HRESULT CParam::WriteString(const WCHAR*, const WCHAR*, const WCHAR*)
{
    return RESULT_FAILED;
}
