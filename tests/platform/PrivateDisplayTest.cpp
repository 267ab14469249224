// The X servers the tests start keep what they hold when their last client leaves: a server that reset itself then
// would refuse or cut off the next test's window while it resets.
#include "support/PrivateDisplay.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

TEST(PrivateDisplay, KeepsItsStateWhenItsLastClientLeaves)
{
    CPrivateDisplay display;
    ASSERT_TRUE(display.Start(320, 240)) << "Xvfb did not start";
    // A server reset wipes the root window's properties; a few rounds, since a client can come in before the
    // server has seen the last one leave.
    for (long iRound = 1; iRound <= 5; ++iRound)
    {
        Display* pWriter = XOpenDisplay(display.Name().c_str());
        ASSERT_NE(pWriter, nullptr) << "round " << iRound;
        const Atom mark = XInternAtom(pWriter, "BRANNOC_TEST_MARK", False);
        XChangeProperty(pWriter, DefaultRootWindow(pWriter), mark, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&iRound), 1);
        XSync(pWriter, False);
        XCloseDisplay(pWriter);

        Display* pReader = XOpenDisplay(display.Name().c_str());
        ASSERT_NE(pReader, nullptr) << "round " << iRound << ": the server refused the next client";
        Atom type = None;
        int iFormat = 0;
        unsigned long nItems = 0, nAfter = 0;
        unsigned char* pData = nullptr;
        const Atom markAgain = XInternAtom(pReader, "BRANNOC_TEST_MARK", False);
        XGetWindowProperty(pReader, DefaultRootWindow(pReader), markAgain, 0, 1, False, XA_CARDINAL, &type, &iFormat,
                           &nItems, &nAfter, &pData);
        const long iRead = pData && nItems == 1 ? *reinterpret_cast<long*>(pData) : 0;
        if (pData)
            XFree(pData);
        XCloseDisplay(pReader);
        EXPECT_EQ(iRead, iRound) << "the server reset itself when its last client left";
    }
}
