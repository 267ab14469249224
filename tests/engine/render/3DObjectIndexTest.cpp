// Index stores: part records, fills, base behaviour and the memory kinds.
#include <gtest/gtest.h>

#include "engine/render/3DObjectIndex.h"
#include "support/MemoryEngine.h"

namespace
{
// Checks index stores at two levels: the base class, which keeps part records but has no index
// data, and the 16-bit and 32-bit stores made by the memory engine. Init sizes a store before its
// parts or indices are used, and Release makes later part calls do nothing.
TEST(ObjectIndex, BaseBehaviour)
{
    C3DObjectIndex index(nullptr);
    EXPECT_EQ(index.GetIndex(0), 0xFFFFFFFFu);
    BYTE bySize = 9;
    EXPECT_EQ(index.GetIndexData(&bySize), nullptr);
    EXPECT_EQ(bySize, 0);
    ASSERT_EQ(index.Init(4, 16), RESULT_OK);
    EXPECT_EQ(index.m_dwPartCount, 4u);
    EXPECT_EQ(index.m_dwIndexCount, 16u);
    EXPECT_EQ(index.GetPartRecord(3)->m_iCullMode, 0);

    // The last argument is the id; -1 means the part's own number, here 3, while 0 below is taken
    // as given.
    index.SetPart(3, 12, 4, 12, 4, 2, 0, 1, -1);
    EXPECT_EQ(index.GetPartRecord(3)->m_iId, 3);
    index.SetPart(3, 12, 4, 12, 4, 2, 0, 1, 0);
    EXPECT_EQ(index.GetPartRecord(3)->m_iId, 0);

    // The -7 values show which outputs GetPart really wrote.
    int32_t v[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    index.GetPart(3, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    const int32_t expected[8] = {12, 4, 12, 4, 2, 0, 1, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(v[i], expected[i]) << i;
    index.GetPart(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

    // Part numbers out of range (they come from data) read and write nothing.
    index.SetPart(4, 1, 1, 1, 1, 1, 1, 1, 1);
    // 0xFFFFFFFF would pass a signed comparison as -1.
    index.SetPart(0xFFFFFFFF, 1, 1, 1, 1, 1, 1, 1, 1);
    int32_t w[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    index.GetPart(4, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(w[i], -7) << i;
    EXPECT_EQ(index.Release(), RESULT_OK);
    index.SetPart(0, 1, 1, 1, 1, 1, 1, 1, 1);
    index.GetPart(0, &w[0], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(w[0], -7);
    EXPECT_EQ(index.m_pParts, nullptr);
}

TEST(ObjectIndex, FillsAndWidths)
{
    SMemoryRenderer r;
    C3DObjectIndex* p16 = r.m_pEngine->CreateObjectIndex(0, INDEX_WIDTH_16);
    C3DObjectIndex* p32 = r.m_pEngine->CreateObjectIndex(0, INDEX_WIDTH_32);
    for (C3DObjectIndex* p : {p16, p32})
    {
        ASSERT_EQ(p->Init(1, 12), RESULT_OK);
        p->Lock();
        EXPECT_EQ(p->FillIdentity(), 12u);
        EXPECT_EQ(p->GetIndex(7), 7u);
        // Writes 0 to 3 at positions 8 to 11 and returns the next free position, 8 + 4 = 12,
        // exactly the end of the store.
        EXPECT_EQ(p->FillRange(8, 4), 12u);
        EXPECT_EQ(p->GetIndex(8), 0u);
        EXPECT_EQ(p->GetIndex(11), 3u);
        p->SetIndex(0, 0x12345);
        p->Unlock(0);
    }
    EXPECT_EQ(p16->GetIndex(0), 0x2345u); // truncated to 16 bits
    EXPECT_EQ(p32->GetIndex(0), 0x12345u);
    BYTE bySize = 0;
    p16->GetIndexData(&bySize);
    EXPECT_EQ(bySize, 2);
    p32->GetIndexData(&bySize);
    EXPECT_EQ(bySize, 4);
    // The fills ended on the last index without the engine counting an access outside the store.
    EXPECT_EQ(r.m_pEngine->m_dwOutOfRange, 0u);
    EXPECT_EQ(r.m_pEngine->DestroyObjectIndex(p16), RESULT_OK);
    EXPECT_EQ(r.m_pEngine->DestroyObjectIndex(p32), RESULT_OK);
}
} // namespace
