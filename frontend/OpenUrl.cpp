// Not built yet: placeholders of the functions of OpenUrl.h; they report failure where they return a result.
#include "frontend/OpenUrl.h"

#include "engine/core/Result.h"

HRESULT OpenUrl(const WCHAR*, BYTE, CWorld*)
{
    return RESULT_FAILED;
}
