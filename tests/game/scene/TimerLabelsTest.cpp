// The countdown clock (its fades, count-down, time-out and texts) and the speaker labels' places and widths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/services/QuarnelFont.h"
#include "game/GameData.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"
#include "platform/win32/Utf.h"
#include "tests/game/scene/SceneFixture.h"

using namespace scenetest;

namespace
{
// Records the texts drawn with where and in which colour.
class CRecordingFont : public CQuarnelFont
{
public:
    CRecordingFont(SSharedInfos* p, Log* pLog) : CQuarnelFont(p), m_pLog(pLog) {}
    vec3* DrawText(vec3* pOut, const WCHAR* pszText, const vec3* pPosition, DWORD dwFlags, DWORD dwColor, float fWidth,
                   float fHeight, const float*, const void*, DWORD) override
    {
        char s[160];
        std::snprintf(s, sizeof(s), "text %s at %g %g flags %u color %08X size %g %g", Utf16ToUtf8(pszText).c_str(),
                      pPosition->x, pPosition->y, unsigned(dwFlags), unsigned(dwColor), fWidth, fHeight);
        m_pLog->push_back(s);
        *pOut = {0.0f, 0.0f, 0.0f};
        return pOut;
    }
    Log* m_pLog;
};

std::string TimeText(DWORD dwSeconds)
{
    WCHAR sz[32];
    CSceneTimer::FormatTime(dwSeconds, sz, 32);
    return Utf16ToUtf8(sz);
}
} // namespace

TEST(Clock, Texts)
{
    EXPECT_EQ(TimeText(90), "01:30");
    EXPECT_EQ(TimeText(105), "01:45");
    EXPECT_EQ(TimeText(99), "01:39");
    EXPECT_EQ(TimeText(0), "00:00");
    EXPECT_EQ(TimeText(5999), "99:59");
    EXPECT_EQ(TimeText(6000), "100:00"); // the minutes are padded to two digits only

    CSceneWorld w;
    CSceneTimer& c = *w.m_pClock;
    c.Start(90);
    EXPECT_EQ(c.GetSecondsLeft(), 90u);
    c.AddSeconds(15);
    EXPECT_EQ(c.GetSecondsLeft(), 105u);
    // Times from a damaged save reach the text through a checked conversion.
    for (float f : {-30.0f, NAN, INFINITY, 1e12f})
    {
        c.m_fRemaining = f;
        EXPECT_LE(c.GetSecondsLeft(), 65535u) << f;
    }
    c.m_fRemaining = -30.0f;
    EXPECT_EQ(c.GetSecondsLeft(), 0u);
}

TEST(Clock, FadesCountDownAndTimeOut)
{
    CSceneWorld w;
    CSceneTimer& c = *w.m_pClock;
    EXPECT_EQ(c.m_dwState, CLOCK_HIDDEN);
    EXPECT_EQ(c.Update(), 0);
    EXPECT_EQ(c.m_fRemaining, 0.0f); // a hidden clock does not count
    c.Start(2);
    EXPECT_EQ(c.m_dwState, CLOCK_FADING_IN);
    int nFrames = 0;
    while (c.m_dwState == CLOCK_FADING_IN && nFrames < 1000)
        c.Update(), ++nFrames;
    EXPECT_GE(nFrames, 100);
    EXPECT_LE(nFrames, 101);
    EXPECT_EQ(c.m_fAlpha, std::sin(c.m_fTransition * 3.14159265f / 2.0f));
    // 2 seconds are 60 frames: they ran out while it faded in; it reports the time-out every frame.
    EXPECT_EQ(c.m_fRemaining, 0.0f);
    EXPECT_EQ(c.Update(), CLOCK_EXPIRED);
    EXPECT_EQ(c.Update(), CLOCK_EXPIRED);
    c.FadeOut();
    EXPECT_EQ(c.Update(), 0);
    // A clock fading out keeps its time; it is hidden after 10 frame units.
    c.m_fRemaining = 300.0f;
    nFrames = 1;
    while (c.m_dwState == CLOCK_FADING_OUT && nFrames < 1000)
        c.Update(), ++nFrames;
    EXPECT_GE(nFrames, 10);
    EXPECT_LE(nFrames, 11);
    EXPECT_EQ(c.m_fRemaining, 300.0f);
    EXPECT_EQ(c.m_fAlpha, 0.0f);
    // Started again, it fades in and counts from the new time.
    c.Start(10);
    c.Update();
    EXPECT_EQ(c.m_fRemaining, 299.0f);
}

TEST(Clock, DrawsTheTimeLeftOrAGivenTime)
{
    CSceneWorld w;
    CRecordingFont font(w.m_p, &w.m_log);
    w.m_pData->m_pMainFont = &font;
    w.m_pData->m_fTimerFontWidth = 24.0f;
    w.m_pData->m_fTimerFontHeight = 28.0f;
    w.m_pWorld->m_dwGameFontColor = 0xFF123456;
    w.m_pData->m_matHud[0] = w.m_pData->m_matHud[5] = 2.0f;
    w.m_pData->m_matHud[12] = 10.0f;
    CSceneTimer& c = *w.m_pClock;
    c.m_vTextPos = {100.0f, 50.0f, 0.0f};
    c.m_fTextSize = 16.0f;
    c.Start(90);
    c.RenderTime(-1, 200);
    c.RenderTime(99, 0);
    // (x + size / 8, y + size / 8) through the clock matrix; an alpha of 0 draws with 1.
    EXPECT_EQ(w.m_log, (std::vector<std::string>{"text 01:30 at 214 104 flags 3 color C8123456 size 24 28",
                                                 "text 01:39 at 214 104 flags 3 color 01123456 size 24 28"}));
    w.m_pData->m_pMainFont = nullptr;
}

TEST(Labels, PlacesAndWidths)
{
    CSceneWorld w;
    CSceneLabels* l = new CSceneLabels(w.m_p, 0);
    w.Own(l);
    ASSERT_EQ(l->Init(), RESULT_OK);
    SElementDefinition none;
    const std::vector<SSceneLabel> labels = {
        {0, 200, {}, LABEL_FROM_LEFT}, {1, 150, {}, LABEL_FROM_RIGHT}, {1, 150, {}, 2}, {7, 150, {}, 1}};
    fixtures::CBufferStream s(
        Bytes([&](CStream* p) { return WriteElementDefinition(p, none) && WriteLabelsFile(p, labels); }));
    ASSERT_EQ(l->ReadDefinition(&s), RESULT_OK);
    MakeQuadMesh(l->m_pSceneMesh, {{0, 0, 200, 40}, {0, 0, 150, 40}});
    w.m_pData->m_matBackground[12] = 30.0f;
    struct SCase
    {
        DWORD dwLabel;
        float fProgress;
        float fX; // the drawn matrix's translation
        DWORD dwPart;
    };
    const SCase cases[] = {
        {0, 0.0f, 30.0f - 200.0f, 0}, {0, 0.5f, 30.0f - 100.0f, 0}, {0, 1.0f, 30.0f, 0},
        {1, 0.0f, 30.0f + 150.0f, 1}, {1, 1.0f, 30.0f, 1},          {2, 0.0f, 30.0f, 1},
    };
    for (const SCase& c : cases)
    {
        w.m_pEngine->m_vLog.clear();
        l->ShowLabel(c.dwLabel, c.fProgress);
        EXPECT_FLOAT_EQ(l->m_pSceneMesh->GetMatrix()[12], c.fX) << c.dwLabel << " " << c.fProgress;
        EXPECT_EQ(w.m_pEngine->CountLog("DrawPart " + std::to_string(c.dwPart)), 1u) << c.dwLabel;
    }
    // No such label, or a label whose part the mesh lacks: nothing is drawn.
    for (DWORD dwLabel : {DWORD(-1), DWORD(4), DWORD(3)})
    {
        w.m_pEngine->m_vLog.clear();
        l->ShowLabel(dwLabel, 1.0f);
        EXPECT_EQ(w.m_pEngine->CountLog("DrawPart"), 0u) << dwLabel;
    }
}
