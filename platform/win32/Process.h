// Settings of the program's process, made by main() before the entry runs.
#pragma once

// Blocks of 128 KiB and more (decoded pictures, texture and buffer copies) get mappings of their own, returned to
// the system when freed, so that the pictures of a level left do not keep the heap grown. The C library would
// otherwise raise that limit to the largest block freed so far. SIGXFSZ is ignored: a write past a file size
// limit fails (ERROR_FILE_TOO_LARGE) and the save that made it is told as failed.
void LayerSetUpProcess();
