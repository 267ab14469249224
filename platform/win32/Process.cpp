// LayerSetUpProcess: the C library's allocation settings of the program.
#include "platform/win32/Process.h"

#include <malloc.h>

void LayerSetUpProcess()
{
    // A fixed threshold also turns off its dynamic rise.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}
