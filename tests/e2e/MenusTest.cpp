// The program's menus on the demo data: a confirmed link reaches the shell and the program quits; the options
// changed are found again at the next start.
#include <gtest/gtest.h>

#include "GameRun.h"

namespace e2e
{
namespace
{
using namespace place;

TEST(Menus, ConfirmedLinkReachesTheShellAndTheProgramQuits)
{
    CGameRun run("Menus.Link");
    CScript script = StartToMainMenu();
    // The web site's logo asks first; "yes" opens the link and quits, so the script needs no close.
    script.Click(WEB_SITE_LOGO.x, WEB_SITE_LOGO.y).Wait(40).Snap("confirm").Click(512, 384).Wait(300);
    ASSERT_TRUE(run.Play("link", script));
    EXPECT_EQ(run.ShellLog(), "open http://127.0.0.1:8765/\n");
}

TEST(Menus, NoOnTheConfirmationOpensNothing)
{
    CGameRun run("Menus.LinkRefused");
    CScript script = StartToMainMenu();
    script.Click(WEB_SITE_LOGO.x, WEB_SITE_LOGO.y).Wait(40).Click(512, 469).Wait(40).Snap("menu-again").Close();
    ASSERT_TRUE(run.Play("refused", script));
    EXPECT_EQ(run.ShellLog(), "");
}
} // namespace
} // namespace e2e
