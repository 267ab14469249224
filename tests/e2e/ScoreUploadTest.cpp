// The web account and the score upload, played through the menus against the scoring service's stand-in over
// HTTPS (its certificate signed by the tests' authority, which the program is told to trust): the program's own
// copy of the data folder carries an external pack whose settings file is the demo one with the scoring address
// changed to the stand-in's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GameRun.h"
#include "engine/core/FileStream.h"
#include "game/ProfileFile.h"
#include "platform/win32/Utf.h"
#include "support/GameProcess.h"
#include "support/ScoreStandIn.h"
#include "support/TestCertificates.h"

namespace e2e
{
namespace
{
using namespace place;

constexpr char SAVE_NAME[] = "Brannoc.v2.profile_normal_full_0.sav";
constexpr SPoint NEW_STORY = {512, 340};
constexpr SPoint YES = {512, 384};
constexpr int RETURN_KEY = 13;

std::string Run(const std::string& strCommand)
{
    return std::system(strCommand.c_str()) == 0 ? "" : "failed: " + strCommand;
}

// The external pack: the demo settings file with the scoring address replaced, and the string tables, which the
// game reads from the external pack alone once there is one.
testing::AssertionResult WriteExternalPack(const CGameRun& run, const std::string& strBaseUrl)
{
    const std::string strDatatool = std::string(BRANNOC_BINARY_DIR) + "/tools/datatool";
    const std::string strPack = run.Path("Data_full_Win32/Brannoc_full_Win32.pak");
    const std::string strFolder = run.Path("external");
    std::string strSettings =
        ReadTextFile(std::string(BRANNOC_SOURCE_DIR) + "/content/pack/HiddenObjects.External.Desktop.ini");
    const std::string strKey = "WEB_SCORING_SERVER_URL = ";
    const size_t nAt = strSettings.find(strKey);
    if (nAt == std::string::npos)
        return testing::AssertionFailure() << "the demo settings have no scoring address";
    const size_t nEnd = strSettings.find('\r', nAt);
    strSettings.replace(nAt + strKey.size(), nEnd - nAt - strKey.size(), strBaseUrl);
    std::string strError = Run("rm -rf '" + strFolder + "' && mkdir -p '" + strFolder + "/strings'");
    if (!strError.empty() || !WriteTextFile(strFolder + "/HiddenObjects.External.Desktop.ini", strSettings))
        return testing::AssertionFailure() << "cannot write the settings " << strError;
    strError =
        Run("'" + strDatatool + "' pack list '" + strPack + "' | cut -f2 | grep '^strings/' | while read -r n; do '" +
            strDatatool + "' pack extract '" + strPack + "' \"$n\" > '" + strFolder + "/'\"$n\" || exit 1; done");
    if (strError.empty())
        strError = Run("'" + strDatatool + "' pack create '" + run.Path("Data_full_Win32/Brannoc_external_Win32.pak") +
                       "' '" + strFolder + "' > /dev/null");
    if (!strError.empty())
        return testing::AssertionFailure() << strError;
    return testing::AssertionSuccess();
}

// Marks the save's record completed (level times, a date), as a finished game leaves it, through the save's own
// readers and writers; the rest of the file stays as it is.
testing::AssertionResult CompleteRecord(const std::string& strPath)
{
    const std::u16string strWide = Utf8ToUtf16(strPath);
    CFileStream in(STREAM_READ, strWide.c_str());
    if (in.Open() < 0)
        return testing::AssertionFailure() << "no save " << strPath;
    SProfileHead head = {};
    SProgressRecord record = {};
    std::vector<SLevelTime> times;
    bool bRead = ReadProfileHead(&in, &head) == PROFILE_FIRST_RECORD_FIELD - 1 && head.dwLevelCount < 100;
    if (bRead)
    {
        times.resize(head.dwLevelCount);
        record.m_pLevelTimes = times.data();
        bRead = ReadProgressFields(&in, &record, head.dwLevelCount) ==
                PROFILE_FIRST_STATE_FIELD - PROFILE_FIRST_RECORD_FIELD;
    }
    std::vector<uint8_t> rest(bRead ? in.GetBytesLeft() : 0);
    bRead = bRead && in.Read(rest.data(), 1, DWORD(rest.size()));
    in.Close();
    if (!bRead)
        return testing::AssertionFailure() << "cannot read " << strPath;

    record.m_bUsed = record.m_bCompleted = 1;
    record.m_bSent = 0;
    record.m_bDateSet = 1;
    record.m_wYear = 2024, record.m_byMonth = 1, record.m_byDay = 1;
    record.m_byHour = 12, record.m_byMinute = 0, record.m_bySecond = 0;
    for (size_t i = 0; i < times.size(); ++i)
        times[i] = {float(30 * i), BYTE(2 + i), 0};
    record.m_fPlayFrames = 0.0f, record.m_byPlayMinutes = 40, record.m_byPlayHours = 0;

    CFileStream out(STREAM_WRITE, strWide.c_str());
    const bool bWritten = out.Open() >= 0 && WriteProfileHead(&out, head) &&
                          WriteProgressFields(&out, &record, head.dwLevelCount) &&
                          out.Write(rest.data(), 1, DWORD(rest.size()));
    if (out.Close() < 0 || !bWritten)
        return testing::AssertionFailure() << "cannot write " << strPath;
    return testing::AssertionSuccess();
}

TEST(ScoreUpload, AnAccountMadeThenACompletedGameSentAndSavedAsSent)
{
    CScoreStandIn standIn;
    ASSERT_TRUE(standIn.IsRunning());
    CGameRun run("Score.Upload");
    ASSERT_TRUE(run.CopyDataFolder());
    ASSERT_TRUE(WriteExternalPack(run, standIn.BaseUrl()));

    // A story started makes the save; the record is then made a finished game's.
    CScript start = StartToMainMenu();
    start.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Click(NEW_STORY.x, NEW_STORY.y).Wait(400).Close();
    ASSERT_TRUE(run.Play("start", start));
    const std::string strSave = run.GameUserFolder() + "/" + SAVE_NAME;
    ASSERT_TRUE(CompleteRecord(strSave));

    // The account pages: yes, the login, the password and the e-mail, each ended by Return; the account made,
    // its page closed, the menu offers to send the unsent game: yes sends it.
    CScript upload = StartToMainMenu();
    upload.Click(PAGE_ITEM_2.x, PAGE_ITEM_2.y).Wait(40).Click(YES.x, YES.y).Wait(40);
    upload.Type("tester").Key(RETURN_KEY).Wait(30).Type("pa ss 1").Key(RETURN_KEY).Wait(30);
    upload.Type("t@example.com").Key(RETURN_KEY).Wait(120).Snap("account-made");
    upload.Click(NAV_RIGHT.x, NAV_RIGHT.y).Wait(40).Snap("send-scores").Click(YES.x, YES.y).Wait(150);
    upload.Snap("scores-sent").Click(NAV_RIGHT.x, NAV_RIGHT.y).Wait(40).Snap("menu").Close();
    ASSERT_TRUE(run.Play("upload", upload, "d3d8", {"BRANNOC_CA_FILE=" + CTestCertificates::Get().CaFile()}));

    const std::vector<SStandInRequest> requests = standIn.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].strAction, "set_user");
    EXPECT_EQ(requests[0].strReply, "1");
    EXPECT_EQ(requests[0].Value("login"), "tester");
    EXPECT_EQ(requests[0].Value("password"), "pa ss 1");
    EXPECT_EQ(requests[0].Value("email"), "t@example.com");
    EXPECT_EQ(requests[1].strAction, "set_score");
    EXPECT_EQ(requests[1].strReply, "1");
    EXPECT_EQ(requests[1].Value("login"), "tester");

    const std::string strDump = run.Dump("profile dump", strSave, false);
    EXPECT_NE(strDump.find("used_completed_sent = 1 1 1"), std::string::npos) << strDump;
}

// A scoring address on plain http (a listener anyone on the machine could have started, on any port): the account
// typed in is never sent, and the account pages end on their error page; no account is kept.
TEST(ScoreUpload, APlainHttpServiceIsSentNoPassword)
{
    CScoreStandIn listener("", {}, std::nullopt);
    ASSERT_TRUE(listener.IsRunning());
    CGameRun run("Score.PlainHttp");
    ASSERT_TRUE(run.CopyDataFolder());
    ASSERT_TRUE(WriteExternalPack(run, listener.BaseUrl()));
    run.AllowLogLines("is not an https address: nothing is sent to it");

    CScript account = StartToMainMenu();
    account.Click(PAGE_ITEM_2.x, PAGE_ITEM_2.y).Wait(40).Click(YES.x, YES.y).Wait(40);
    account.Type("tester").Key(RETURN_KEY).Wait(30).Type("pa ss 1").Key(RETURN_KEY).Wait(30);
    account.Type("t@example.com").Key(RETURN_KEY).Wait(120).Snap("refused").Close();
    ASSERT_TRUE(run.Play("account", account, "d3d8", {"BRANNOC_CA_FILE=" + CTestCertificates::Get().CaFile()}));

    EXPECT_TRUE(listener.Requests().empty());
    const std::string strOptions = run.Dump("options dump", run.GameUserFolder() + "/Brannoc.v2.options.sav", false);
    EXPECT_EQ(DumpField(strOptions, "account"), "0") << strOptions;
}
} // namespace
} // namespace e2e
