// The program's menus on the demo data: a confirmed link reaches the shell and the program quits; the options
// changed are found again at the next start; the password page never shows what is typed.
#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(run.ShellLog(), "open https://brannoc.example/\n");
}

TEST(Menus, NoOnTheConfirmationOpensNothing)
{
    CGameRun run("Menus.LinkRefused");
    CScript script = StartToMainMenu();
    script.Click(WEB_SITE_LOGO.x, WEB_SITE_LOGO.y).Wait(40).Click(512, 469).Wait(40).Snap("menu-again").Close();
    ASSERT_TRUE(run.Play("refused", script));
    EXPECT_EQ(run.ShellLog(), "");
}

// The options page: its three sliders' steps (11 each, 20 pixels apart) and its buttons.
constexpr int SLIDER_FIRST_STEP_X = 487;
constexpr int MUSIC_Y = 157, SOUNDS_Y = 253, BRIGHTNESS_Y = 350;
constexpr SPoint LANGUAGES = {512, 526};
constexpr SPoint FRENCH = {606, 384};
constexpr SPoint QUIT = {512, 672}, YES = {512, 384};
constexpr int BACKSPACE_KEY = 8, RETURN_KEY = 13;
// The rows of the entry line's text on the login and password pages.
constexpr int ENTRY_TOP = 420, ENTRY_BOTTOM = 465;

int Step(int i)
{
    return SLIDER_FIRST_STEP_X + 20 * i;
}

TEST(Menus, OptionsChangedAreFoundAgainAtTheNextStart)
{
    CGameRun run("Menus.Options");
    CScript first = StartToMainMenu();
    first.Click(PAGE_ITEM_4.x, PAGE_ITEM_4.y).Wait(40);
    // The language page goes back to the options once a language is chosen.
    first.Click(LANGUAGES.x, LANGUAGES.y).Wait(40).Click(FRENCH.x, FRENCH.y).Wait(80);
    first.Click(Step(3), MUSIC_Y).Wait(10).Click(Step(7), SOUNDS_Y).Wait(10).Click(Step(1), BRIGHTNESS_Y);
    first.Wait(20);
    const int iSnapFrame = first.Frame();
    first.Snap("options-set").Click(NAV_RIGHT.x, NAV_RIGHT.y).Wait(40);
    // Quit, confirmed, saves the options; the close after it only ends a program that did not quit.
    first.Click(QUIT.x, QUIT.y).Wait(40).Click(YES.x, YES.y).Wait(200).Close();
    ASSERT_TRUE(run.Play("first", first));

    const std::string strDump = run.Dump("options dump", run.GameUserFolder() + "/Brannoc.v2.options.sav", false);
    EXPECT_EQ(DumpField(strDump, "language"), "1") << strDump;
    EXPECT_EQ(DumpField(strDump, "music_volume"), "0.300000012") << strDump;
    EXPECT_EQ(DumpField(strDump, "sound_volume"), "0.699999988") << strDump;
    EXPECT_EQ(DumpField(strDump, "brightness"), "25") << strDump;

    // The next start shows the same page: French texts, the same steps lit. The snap is taken at the same frame
    // as the first, so the title screen's animation stands where it stood.
    CScript second = StartToMainMenu();
    second.Click(PAGE_ITEM_4.x, PAGE_ITEM_4.y);
    second.Wait(iSnapFrame - second.Frame()).Snap("options-again").Close();
    ASSERT_TRUE(run.Play("second", second));
    EXPECT_TRUE(SnapsAgree(run.SnapPath("options-set"), run.SnapPath("options-again")));
}
// The web account's entry pages: what a login shows depends on its letters, what a password shows only on its
// length. Each entry is typed, snapped, erased and typed again with other letters of the same count.
TEST(Menus, ThePasswordPageShowsOnlyHowManyCharactersWereTyped)
{
    CGameRun run("Menus.Password");
    CScript script = StartToMainMenu();
    script.Click(PAGE_ITEM_2.x, PAGE_ITEM_2.y).Wait(40).Click(YES.x, YES.y).Wait(40);
    auto Retype = [&](const std::string& strFirst, const std::string& strSecond, const std::string& strName)
    {
        script.Type(strFirst).Wait(10).Snap(strName + "-1");
        for (size_t i = 0; i < strFirst.size(); ++i)
            script.Key(BACKSPACE_KEY);
        script.Type(strSecond).Wait(10).Snap(strName + "-2");
    };
    Retype("abcdef", "uvwxyz", "login");
    script.Key(RETURN_KEY).Wait(30);
    Retype("secret", "hidden", "password");
    script.Key(RETURN_KEY).Wait(30).Close();
    ASSERT_TRUE(run.Play("entries", script));

    SSnap login1, login2, password1, password2;
    ASSERT_TRUE(ReadSnap(run.SnapPath("login-1"), &login1));
    ASSERT_TRUE(ReadSnap(run.SnapPath("login-2"), &login2));
    ASSERT_TRUE(ReadSnap(run.SnapPath("password-1"), &password1));
    ASSERT_TRUE(ReadSnap(run.SnapPath("password-2"), &password2));
    const double fLogins = MeanDifference(login1, login2, ENTRY_TOP, ENTRY_BOTTOM);
    const double fPasswords = MeanDifference(password1, password2, ENTRY_TOP, ENTRY_BOTTOM);
    // Six other letters of a login change a few hundred pixels of these rows; six others of a password none.
    EXPECT_GT(fLogins, 1.0);
    EXPECT_TRUE(fPasswords >= 0.0 && fPasswords <= 0.1) << fPasswords;
    // Both went in as typed: the options keep the login and a password of six units.
    const std::string strDump = run.Dump("options dump", run.GameUserFolder() + "/Brannoc.v2.options.sav", false);
    EXPECT_EQ(DumpField(strDump, "login"), "uvwxyz") << strDump;
    EXPECT_EQ(DumpField(strDump, "password"), "(6 units, not shown)") << strDump;
}
} // namespace
} // namespace e2e
