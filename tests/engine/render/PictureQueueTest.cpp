// Pictures of a load decoded by other threads reach their textures as a load without the queue gives them, at each
// texture's first use; what the queue cannot take is decoded at once, and a picture that fails to decode fails the
// end of the load.
#include <gtest/gtest.h>
#include <png.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/PackerFile.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DTexture.h"
#include "engine/render/PictureQueue.h"
#include "support/ImageFixtures.h"
#include "support/MemoryEngine.h"
#include "support/AsRoot.h"
#include "support/MustRun.h"
#include "support/ThreadLimit.h"
#include "platform/win32/Utf.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// One picture in the pack. WritePack fills in iOffset, so an entry can be passed to At only after
// that call.
struct SEntry
{
    std::u16string strName;
    Bytes data;
    int64_t iOffset = 0;
};

class PictureQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        m_dir = std::filesystem::temp_directory_path() / ("brannoc_pictures_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        const std::u16string strLog = Utf8ToUtf16((m_dir / "log.txt").string());
        // copy writes no terminator, so the path ends properly only because the buffer is zero
        // behind it. The limit leaves room for that last zero.
        strLog.copy(m_renderer.m_pSharedInfos->m_szLogPath, MAX_PATH - 1);
        // With this set, the 6 x 4 picture of a later test is refused, while the others, with
        // sides from 16 to 128, pass.
        m_renderer.m_pSharedInfos->m_bTexturePowerOfTwo = 1;
    }
    void TearDown() override
    {
        // Null when a test ended before the pack was opened. The file is closed before its
        // directory is removed.
        if (m_packer.pFile)
            std::fclose(m_packer.pFile);
        std::filesystem::remove_all(m_dir);
    }

    // A file of the entries one after another, the handle open on it.
    void WritePack(std::vector<SEntry>& entries)
    {
        // Filler before the first entry and 5 bytes after each: a load that starts or ends at the
        // wrong place meets foreign bytes. With a first entry of 100 bytes, the offsets are 11 and
        // 11 + 100 + 5 = 116.
        Bytes file(11, 0xA5);
        for (SEntry& e : entries)
        {
            e.iOffset = (int64_t)file.size();
            file.insert(file.end(), e.data.begin(), e.data.end());
            file.insert(file.end(), 5, 0x5A);
        }
        const std::string strPath = (m_dir / "pack.bin").string();
        // A failed assertion leaves only this helper, not the test, which is why callers wrap it
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(fixtures::WriteFileBytes(strPath.c_str(), file));
        m_packer.pFile = std::fopen(strPath.c_str(), "rb");
        ASSERT_NE(m_packer.pFile, nullptr);
    }

    // What the pack-entry finder leaves for a loader: the file at the entry's data, its name and size.
    SPackerFile* At(const SEntry& e)
    {
        // The one m_packer serves all entries, so the returned pointer describes this entry only
        // until the next call.
        std::fseek(m_packer.pFile, (long)e.iOffset, SEEK_SET);
        m_packer.iEntryOffset = e.iOffset;
        m_packer.dwEntrySize = (DWORD)e.data.size();
        // Cleared whole because copy adds no terminator: a shorter name would otherwise keep the
        // tail of a longer one before it.
        std::fill(std::begin(m_packer.szEntryName), std::end(m_packer.szEntryName), 0);
        e.strName.copy(m_packer.szEntryName, MAX_PATH - 1);
        return &m_packer;
    }

    // Returns the texture even when the load failed, with the result in pResult, so the caller has
    // to destroy it in both cases. The cast relies on the engine of SMemoryRenderer making memory
    // textures.
    C3DTextureMemory* Load(const SEntry& e, HRESULT* pResult)
    {
        C3DTexture* pTexture = m_renderer.m_pEngine->CreateTexture(0, 0x52);
        *pResult = pTexture->LoadTextureFromPacker(At(e));
        return static_cast<C3DTextureMemory*>(pTexture);
    }

    std::string ReadLog()
    {
        const Bytes log = fixtures::ReadFileBytes((m_dir / "log.txt").string().c_str());
        return std::string(log.begin(), log.end());
    }

    SMemoryRenderer m_renderer;
    // Zeroed so that TearDown finds a null file when no pack was written.
    SPackerFile m_packer = {};
    std::filesystem::path m_dir;
};

// A memory texture that notes the order in which textures are made from their pictures.
class COrderedTexture : public C3DTextureMemory
{
public:
    COrderedTexture(SMemoryRenderer& renderer, std::vector<const C3DTexture*>* pOrder)
        : C3DTextureMemory(renderer.m_pSharedInfos, renderer.m_pEngine), m_pOrder(pOrder)
    {
        // The value that Load passes to CreateTexture. These objects are made with new and not
        // through the engine, so it is set here to keep both ways of loading comparable.
        m_dwFilterFlags = 0x52;
    }
    HRESULT CreateFromPixels(WORD wWidth, WORD wHeight, BYTE byDepth, const BYTE* pPixels,
                             const WCHAR* pszName) override
    {
        // Noted before the base class runs, so an attempt that fails is counted too.
        m_pOrder->push_back(this);
        return C3DTextureMemory::CreateFromPixels(wWidth, wHeight, byDepth, pPixels, pszName);
    }
    // Owned by the test and must outlive the texture.
    std::vector<const C3DTexture*>* m_pOrder;
};

// Makes a square picture of 8 bits per channel; colour types other than RGB and RGBA count as one
// channel. The bytes climb by 7 and wrap at 256, starting from the seed, so pictures mixed up
// between textures would not compare equal.
Bytes Png(uint32_t dwSide, int iColorType, uint8_t bySeed)
{
    const int iChannels = iColorType == PNG_COLOR_TYPE_RGBA ? 4 : iColorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    Bytes rows(size_t(dwSide) * dwSide * iChannels);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i * 7 + bySeed);
    return fixtures::WritePng({dwSide, dwSide, iColorType, 8, false, rows, {}, {}});
}

// Different sizes and channel counts let the decoding times differ, and the upper-case extension
// checks that the case of the name does not matter.
std::vector<SEntry> Pictures()
{
    return {{u"textures/a.png", Png(64, PNG_COLOR_TYPE_RGBA, 1)},
            {u"textures/b.png", Png(32, PNG_COLOR_TYPE_RGB, 2)},
            {u"textures/c.PNG", Png(16, PNG_COLOR_TYPE_GRAY, 3)},
            {u"textures/d.png", Png(128, PNG_COLOR_TYPE_RGBA, 4)}};
}
} // namespace

TEST_F(PictureQueueTest, TexturesGetThePicturesOfALoadWithoutTheQueueAtTheirFirstUse)
{
    std::vector<SEntry> entries = Pictures();
    ASSERT_NO_FATAL_FAILURE(WritePack(entries));
    std::vector<Bytes> expected;
    std::vector<std::vector<int>> sizes; // width, height, depth
    // The reference pass: no queue exists yet, so each load decodes at once. Pixels and sizes are
    // copied out before the texture goes.
    for (const SEntry& e : entries)
    {
        HRESULT hr = RESULT_FAILED;
        C3DTextureMemory* pTexture = Load(e, &hr);
        ASSERT_EQ(hr, RESULT_OK);
        expected.push_back(pTexture->m_vPixels);
        sizes.push_back({pTexture->m_wWidth, pTexture->m_wHeight, pTexture->m_byDepth});
        m_renderer.m_pEngine->DestroyTexture(pTexture);
    }

    std::vector<const C3DTexture*> order;
    std::vector<COrderedTexture*> textures;
    {
        // While it lives, the queue is the one Active returns. The block destroys it before any
        // texture is used, so the Bind calls below also check that waiting pictures outlive the
        // queue object.
        CPictureQueue queue(m_renderer.m_pSharedInfos);
        ASSERT_EQ(CPictureQueue::Active(), &queue);
        for (const SEntry& e : entries)
        {
            textures.push_back(new COrderedTexture(m_renderer, &order));
            ASSERT_EQ(textures.back()->LoadTextureFromPacker(At(e)), RESULT_OK);
            // At once: the name, size and depth the decoded picture will have.
            EXPECT_EQ(std::u16string(textures.back()->m_pszName), e.strName);
            const std::vector<int> size = {textures.back()->m_wWidth, textures.back()->m_wHeight,
                                           textures.back()->m_byDepth};
            EXPECT_EQ(size, sizes[textures.size() - 1]);
        }
        // Waits for the outcome of the load, not for the textures: the order list must still be
        // empty afterwards.
        EXPECT_EQ(queue.FinishAll(), RESULT_OK);
    }
    EXPECT_EQ(CPictureQueue::Active(), nullptr);
    // Each picture goes to the device at its texture's first use, in the order of use.
    EXPECT_TRUE(order.empty());
    // Runs from the last texture to the first, the reverse of loading, so that order of use and
    // order of load cannot be confused. Testing before the decrement lets the unsigned index reach
    // 0 and stop.
    for (size_t i = textures.size(); i-- > 0;)
    {
        textures[i]->Bind(0);
        // A second use must not make the texture again; if it did, the order list would hold 8
        // entries instead of 4.
        textures[i]->Bind(0);
    }
    ASSERT_EQ(order.size(), textures.size());
    for (size_t i = 0; i < textures.size(); ++i)
    {
        // Undoes the reversal: with four textures, texture 0 was used last and stands at order[3].
        EXPECT_EQ(order[textures.size() - 1 - i], textures[i]) << i;
        EXPECT_EQ(textures[i]->m_vPixels, expected[i]) << i;
        EXPECT_EQ(std::u16string(textures[i]->m_pszName), entries[i].strName);
        // Once the picture has been handed over, the texture must hold no link to the queue or the
        // picture.
        EXPECT_EQ(textures[i]->m_pPendingQueue, nullptr);
        EXPECT_EQ(textures[i]->m_pPendingPicture, nullptr);
        // Made with new, so released and deleted here and not through DestroyTexture.
        textures[i]->Release();
        delete textures[i];
    }
}

TEST_F(PictureQueueTest, WhatTheHeaderCannotTellIsDecodedAtOnceAndABrokenPictureFailsTheHandOver)
{
    Bytes broken = Png(32, PNG_COLOR_TYPE_RGB, 5);
    // A PNG ends with the 12 bytes of its IEND chunk, preceded by the 4-byte checksum of the chunk
    // before. The byte 20 from the end is thus among the last four data bytes of that chunk.
    broken[broken.size() - 20] ^= 0xFF; // inside the image data: the header still reads
    std::vector<SEntry> entries = {
        {u"textures/wide.png", fixtures::WritePng({6, 4, PNG_COLOR_TYPE_RGB, 8, false, Bytes(6 * 4 * 3, 1), {}, {}})},
        {u"textures/broken.png", broken},
        {u"textures/gone.png", Png(16, PNG_COLOR_TYPE_RGB, 6)},
        {u"textures/kept.png", Png(16, PNG_COLOR_TYPE_RGBA, 7)}};
    ASSERT_NO_FATAL_FAILURE(WritePack(entries));
    CPictureQueue queue(m_renderer.m_pSharedInfos);
    // Not a power of two: refused now, as the decoder refuses it.
    HRESULT hr = RESULT_OK;
    C3DTextureMemory* pWide = Load(entries[0], &hr);
    EXPECT_LT(hr, 0);
    EXPECT_EQ(m_renderer.m_pSharedInfos->m_dwLastError, 0x1000000Cu);
    // The header is intact, so the load succeeds and the damage shows only at FinishAll.
    C3DTextureMemory* pBroken = Load(entries[1], &hr);
    EXPECT_EQ(hr, RESULT_OK);
    // A texture let go of before its picture is handed over.
    C3DTextureMemory* pGone = Load(entries[2], &hr);
    EXPECT_EQ(hr, RESULT_OK);
    // The picture may still be in decoding here, so the texture has to part from the queue as it
    // is destroyed, or a later hand-over would reach freed memory.
    m_renderer.m_pEngine->DestroyTexture(pGone);
    C3DTextureMemory* pKept = Load(entries[3], &hr);
    EXPECT_EQ(hr, RESULT_OK);

    // One broken picture fails the whole call, yet pKept must still get its pixels below. The log
    // line names the load function and the picture, although the failure came to light later.
    EXPECT_LT(queue.FinishAll(), 0);
    EXPECT_NE(ReadLog().find("# C3DTexture::LoadTextureFromPacker failed! (\"textures/broken.png\")"),
              std::string::npos)
        << ReadLog();
    EXPECT_FALSE(pBroken->IsLoaded());
    // Apply counts as a first use just as Bind does. 16 x 16 pixels of 4 bytes make 1024 bytes.
    pKept->Apply(0, 0);
    EXPECT_EQ(pKept->m_vPixels.size(), 16u * 16u * 4u);
    for (C3DTextureMemory* pTexture : {pWide, pBroken, pKept})
        m_renderer.m_pEngine->DestroyTexture(pTexture);
}

// Short of threads, as under a process limit: a decoding thread that cannot start is logged once, and its pictures
// are decoded by the threads that did start, or by the loading thread when none did. The workers follow the
// processors the process may run on. Each case runs in a child process held to its limit.
TEST_F(PictureQueueTest, DecodingThreadsThatCannotStartLeaveTheirPicturesToTheOthers)
{
    // Also read in the child below, which picks its three processors from this set.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    if (CPU_COUNT(&all) < 3)
        CANNOT_RUN_TEST("the process may run on fewer than 3 processors");
    // Pack and expected pixels are prepared before the forks, so each child inherits them and
    // decodes the same bytes.
    std::vector<SEntry> entries = Pictures();
    ASSERT_NO_FATAL_FAILURE(WritePack(entries));
    std::vector<Bytes> expected;
    for (const SEntry& e : entries)
    {
        HRESULT hr = RESULT_FAILED;
        C3DTextureMemory* pTexture = Load(e, &hr);
        ASSERT_EQ(hr, RESULT_OK);
        expected.push_back(pTexture->m_vPixels);
        m_renderer.m_pEngine->DestroyTexture(pTexture);
    }
    const std::string strCannot = "# CPictureQueue: ";
    const struct
    {
        const char* pszWhat;
        int iSpare;                         // -1: no limit
        // The text between start and end, inside the brackets, is not compared.
        std::string strLogStart, strLogEnd; // the line's start and end, empty for no line
    } kCases[] = {
        {"threads to spare", -1, "", ""},
        {"no thread to spare", 0, strCannot + "2 of 2 decoding threads could not start (",
         "): the pictures are decoded on the loading thread\n"},
        {"one thread to spare", 1, strCannot + "1 of 2 decoding threads could not start (",
         "): the pictures are decoded by the threads that started\n"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        if (c.iSpare > 0)
            RUN_AS_ROOT(LimitThreads(c.iSpare));
        std::string strOutput;
        const int iStatus = RunForked(
            [&]
            {
                // Three processors: two decoding threads.
                cpu_set_t three;
                CPU_ZERO(&three);
                // Takes the first three processors the process may use, whose numbers can have
                // gaps: from {2, 5, 7, 9} it takes 2, 5 and 7.
                for (int i = 0, n = 0; i < CPU_SETSIZE && n < 3; ++i)
                    if (CPU_ISSET(i, &all))
                    {
                        CPU_SET(i, &three);
                        ++n;
                    }
                if (sched_setaffinity(0, sizeof(three), &three) != 0)
                    return 2;
                if (c.iSpare >= 0)
                {
                    // Applied in the child, so the limit ends with it, and before the queue
                    // exists, so that it meets the decoding threads as they start.
                    const std::string strWhyNot = LimitThreads(c.iSpare);
                    if (!strWhyNot.empty())
                    {
                        std::printf("%s\n", strWhyNot.c_str());
                        return 3;
                    }
                }
                std::vector<C3DTextureMemory*> textures;
                {
                    CPictureQueue queue(m_renderer.m_pSharedInfos);
                    for (const SEntry& e : entries)
                    {
                        HRESULT hr = RESULT_FAILED;
                        textures.push_back(Load(e, &hr));
                        if (hr != RESULT_OK)
                            return 4;
                    }
                    // Must succeed even with no decoding thread at all, since the loading thread
                    // then does the work.
                    if (queue.FinishAll() != RESULT_OK)
                        return 5;
                }
                for (size_t i = 0; i < textures.size(); ++i)
                {
                    // The pixels arrive only with this first use, so comparing earlier would find
                    // none.
                    textures[i]->Bind(0);
                    if (textures[i]->m_vPixels != expected[i])
                    {
                        std::printf("picture %zu differs\n", i);
                        return 6;
                    }
                }
                return 0;
            },
            &strOutput);
        // Each failing step in the child has its own exit code, from 2 for the processors to 6 for
        // differing pixels. The message prints the raw wait status, where Linux keeps the code in
        // the second byte: code 4 shows as 1024.
        EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << "status " << iStatus << "\n" << strOutput;
        const size_t nAt = strOutput.find(strCannot);
        if (c.strLogStart.empty())
        {
            EXPECT_EQ(nAt, std::string::npos) << strOutput;
            continue;
        }
        if (nAt == std::string::npos)
        {
            ADD_FAILURE() << "no line on the threads:\n" << strOutput;
            continue;
        }
        // Cuts out the line with its newline: a start at 10 and a newline at 50 give 41
        // characters. Without a newline, npos + 1 wraps to 0 and the length becomes huge, so
        // substr takes the rest of the output.
        const std::string strLine = strOutput.substr(nAt, strOutput.find('\n', nAt) + 1 - nAt);
        // rfind limited to position 0 matches only at the very start of the line.
        EXPECT_EQ(strLine.rfind(c.strLogStart, 0), 0u) << strLine;
        // The size is tested first because the subtraction is unsigned: on a shorter line it would
        // wrap, and compare would throw.
        EXPECT_TRUE(strLine.size() >= c.strLogEnd.size() &&
                    strLine.compare(strLine.size() - c.strLogEnd.size(), c.strLogEnd.size(), c.strLogEnd) == 0)
            << strLine;
        // Searching from one past the first match skips that match, so a hit means a second line.
        EXPECT_EQ(strOutput.find(strCannot, nAt + 1), std::string::npos) << "logged more than once:\n" << strOutput;
    }
}
