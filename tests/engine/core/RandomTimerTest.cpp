// The MT19937 generator, the frame timer and the stopwatch on the virtual clock.
#include "engine/core/Random.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stopwatch.h"
#include "engine/core/TimerFactor.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Result.h"
#include "platform/win32/Seams.h"
#include "platform/win32/Win32.h"
#include "support/VirtualClock.h"

namespace
{
std::unique_ptr<SSharedInfos> NewBlock()
{
    return std::make_unique<SSharedInfos>(); // zeroed
}
} // namespace

TEST(Random, Mt19937ReferenceValues)
{
    auto block = NewBlock();
    InitRandom(block.get(), 5489);
    EXPECT_EQ(block->m_wMtIndex, 624);
    EXPECT_EQ(GetRandom(block.get()), 3499211612u);
    EXPECT_EQ(GetRandom(block.get()), 581869302u);
    EXPECT_EQ(GetRandom(block.get()), 3890346734u);
    for (int i = 3; i < 9999; ++i)
        GetRandom(block.get());
    EXPECT_EQ(GetRandom(block.get()), 4123659995u); // the 10000th output of the standard generator

    InitRandom(block.get(), 1);
    EXPECT_EQ(GetRandom(block.get()), 1791095845u);

    // A block that was never seeded gives zeros until its first regeneration.
    auto zero = NewBlock();
    EXPECT_EQ(GetRandom(zero.get()), 0u);
}

TEST(Random, SystemGenerator)
{
    SeedSystemRandom(1);
    EXPECT_EQ(NextSystemRandom(), 41);
    EXPECT_EQ(NextSystemRandom(), 18467);
    for (int i = 0; i < 1000; ++i)
    {
        const INT v = GetSystemRandom();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
    // Seed 0 draws a seed from the tick count: the same tick gives the same state (the virtual clock holds the tick
    // still; on the real one a millisecond may pass between the two).
    CVirtualClockScope clock;
    auto a = NewBlock();
    auto b = NewBlock();
    InitRandom(a.get(), 0);
    InitRandom(b.get(), 0);
    EXPECT_EQ(a->m_mtState[0], b->m_mtState[0]);
    EXPECT_LE(a->m_mtState[0], 32767u);
}

TEST(TimerFactor, TicksOnTheVirtualClock)
{
    CVirtualClockScope clock;
    auto block = NewBlock();
    CTimerFactor timer(block.get());
    ASSERT_EQ(timer.Init(), RESULT_OK);
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));

    LayerAdvanceVirtualClock(1000000 / 60); // 1/60 s, rounded down to whole microseconds
    EXPECT_EQ(timer.Tick(), RESULT_OK);
    EXPECT_NEAR(block->m_dTimeFactor, 0.5, 1e-4);
    EXPECT_NEAR(block->m_dFramesPerSecond, 60.0, 1e-2);

    Sleep(100); // Sleep moves the virtual clock: 3 frames of 30 per second
    timer.Tick();
    EXPECT_DOUBLE_EQ(block->m_dTimeFactor, 3.0);
    EXPECT_DOUBLE_EQ(block->m_dFramesPerSecond, 10.0);

    // No time passed: the factor is 0 and the rate keeps its last value.
    timer.Tick();
    EXPECT_EQ(block->m_dTimeFactor, 0.0);
    EXPECT_DOUBLE_EQ(block->m_dFramesPerSecond, 10.0);
}

TEST(Stopwatch, MeasuresMicroseconds)
{
    CVirtualClockScope clock;
    CStopwatch watch;
    watch.Start();
    LayerAdvanceVirtualClock(2500);
    EXPECT_EQ(watch.GetElapsedMicroseconds(), 2500);
    Sleep(3);
    EXPECT_EQ(watch.GetElapsedMicroseconds(), 5500);
}
