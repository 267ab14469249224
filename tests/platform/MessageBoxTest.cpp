// MessageBoxW in the non-interactive mode: text to standard error, default answer.
#include "platform/win32/Win32.h"

#include <gtest/gtest.h>
#include <string>

TEST(MessageBox, NonInteractiveWritesCaptionAndTextAndTakesTheDefault)
{
    setenv("BRANNOC_NONINTERACTIVE", "1", 1);
    const struct
    {
        UINT uType;
        int iAnswer;
    } cases[] = {
        {MB_OK | MB_ICONERROR | MB_SETFOREGROUND, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY}, // no third button: the first
    };
    for (const auto& c : cases)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxW(nullptr, u"Line one\n\nLine two", u"Error (v2,049)", c.uType), c.iAnswer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error (v2,049)\nLine one\n\nLine two\n");
    }
}
