// The program's main(): hands the command line to the entry routine.
#include <string>

#include "app/Entry.h"
#include "platform/win32/Process.h"
#include "platform/win32/Utf.h"

int main(int argc, char** argv)
{
    LayerSetUpProcess(argv);
    // This process took the place of one that faulted: it tells the player why, and ends as a failed start.
    if (LayerStartFaulted())
    {
        ShowErrorBox();
        return -1;
    }
    // The command line as Windows gives it to the entry: the arguments after the program's name.
    std::string strLine;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            strLine += ' ';
        strLine += argv[i];
    }
    std::u16string strWide = Utf8ToUtf16(strLine);
    // SW_SHOWDEFAULT
    const int iResult = wWinMain(GetModuleHandleW(nullptr), nullptr, strWide.data(), 10);
    LayerEndFaultGuard();
    return iResult;
}
