// An X server of the test's own (Xvfb), for tests that need a screen size or a keyboard no other test shares.
#pragma once

#include <string>
#include <sys/types.h>

class CPrivateDisplay
{
public:
    CPrivateDisplay() = default;
    CPrivateDisplay(const CPrivateDisplay&) = delete;
    CPrivateDisplay& operator=(const CPrivateDisplay&) = delete;
    ~CPrivateDisplay() { Stop(); }

    // Starts Xvfb with one screen of that size (24 bits) on a free display number; false when it cannot start.
    bool Start(int iWidth, int iHeight);
    // Ends the server (SIGTERM to its id) and reaps it.
    void Stop();
    // ":N", for DISPLAY.
    const std::string& Name() const { return m_strName; }

private:
    pid_t m_pid = -1;
    std::string m_strName;
};
