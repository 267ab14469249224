// OpenUrl: a confirmed link handed to the shell, optionally followed by the quit message.
#include "frontend/OpenUrl.h"

#include "engine/core/Result.h"
#include "platform/shell/Shell.h"
#include "platform/win32/User.h"

HRESULT OpenUrl(const WCHAR* pszUrl, BYTE bQuit, CWorld*)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = u"open";
    info.lpFile = pszUrl;
    info.nShow = SW_SHOW;
    // The shell layer opens only http and https addresses; anything else is refused there.
    const HRESULT hr = pszUrl && pszUrl[0] && ShellExecuteExW(&info) ? RESULT_OK : RESULT_FAILED;
    if (bQuit)
        PostQuitMessage(0);
    return hr;
}
