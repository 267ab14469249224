// LayerSetUpProcess: the C library's allocation settings and the signal dispositions of the program.
#include "platform/win32/Process.h"

#include <malloc.h>
#include <signal.h>

void LayerSetUpProcess()
{
    // A fixed threshold also turns off its dynamic rise.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // A write past the file size limit set for the program fails with EFBIG, as one onto a full disk fails,
    // instead of ending the program in the middle of a save.
    signal(SIGXFSZ, SIG_IGN);
}
