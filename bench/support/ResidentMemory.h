// Resident memory of a process, as the kernel reports it, for the peak-memory benchmark and its floor.
#pragma once

#include <cstdint>
#include <string>

// This process's resident bytes now (0 when they cannot be read).
int64_t ResidentBytes();

// The resident bytes of a process's mapped files, from its smaps file (/proc/PID/smaps): the GL driver's
// libraries (Mesa's and the libraries only it loads: LLVM and the GL dispatch), and every other file.
struct SMappedCode
{
    int64_t iGLDriver = 0;
    int64_t iOther = 0;
};
SMappedCode MappedCodeResidentBytes(const std::string& strSmaps);
inline int64_t GLDriverResidentBytes(const std::string& strSmaps)
{
    return MappedCodeResidentBytes(strSmaps).iGLDriver;
}
