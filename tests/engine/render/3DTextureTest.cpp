// Texture and shader bases: loaded state and the names resources are found by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/3DShader.h"
#include "engine/render/3DTexture.h"
#include "support/MemoryEngine.h"

namespace
{
// Gives a null name the text "(null)": building a u16string from a null pointer is undefined, and
// a failed comparison then still has something to print.
std::u16string Str(const WCHAR* psz)
{
    return psz ? std::u16string(psz) : u"(null)";
}

TEST(Texture, NameFollowsTheResourceNameOffset)
{
    SMemoryRenderer r;
    struct
    {
        // The cases expect three readings of the offset: 0 keeps the whole path, a negative value
        // keeps what follows the last slash or backslash, and a positive value drops that many
        // characters. "textures/" has 9 characters, so 9 leaves "touch.png".
        int32_t iOffset;
        const char16_t* pszPath;
        const char16_t* pszName;
    } cases[] = {
        {0, u"textures/touch.png", u"textures/touch.png"},
        {-1, u"textures/touch.png", u"touch.png"},
        {-1, u"Data\\textures\\touch.png", u"touch.png"},
        {-1, u"touch.png", u"touch.png"},
        {9, u"textures/touch.png", u"touch.png"},
        {40, u"short.png", u""}, // an offset past the end gives the empty name
    };
    // One buffer serves every case: 4 x 4 pixels of 32 bits take 64 bytes.
    const std::vector<BYTE> pixels(4 * 4 * 4, 0xFF);
    for (const auto& c : cases)
    {
        // Has to be set before CreateFromPixels, the call that gives the texture its name.
        r.m_pSharedInfos->m_iResNameOffset = c.iOffset;
        C3DTexture* p = r.m_pEngine->CreateTexture(1, 0x52);
        ASSERT_EQ(p->CreateFromPixels(4, 4, 32, pixels.data(), c.pszPath), RESULT_OK);
        EXPECT_EQ(Str(p->m_pszName), c.pszName) << c.iOffset;
        EXPECT_EQ(r.m_pEngine->DestroyTexture(p), RESULT_OK);
    }
}

TEST(Texture, LoadedStateAndNameKeeping)
{
    SMemoryRenderer r;
    C3DTextureMemory* p = static_cast<C3DTextureMemory*>(r.m_pEngine->CreateTexture(1, 0x52));
    EXPECT_FALSE(p->IsLoaded());
    const std::vector<BYTE> pixels(2 * 2 * 3, 0x10);
    ASSERT_EQ(p->CreateFromPixels(2, 2, 24, pixels.data(), u"a.png"), RESULT_OK);
    EXPECT_TRUE(p->IsLoaded());
    EXPECT_EQ(p->m_vPixels, pixels);
    // A null name means "no new name": the pixels are replaced and "a.png" has to survive.
    ASSERT_EQ(p->CreateFromPixels(2, 2, 24, pixels.data(), nullptr), RESULT_OK);
    EXPECT_EQ(Str(p->m_pszName), u"a.png");
    // 12 bits per pixel is no accepted depth. The name passed along must not stick either, which
    // the check after Release shows by still finding "a.png".
    EXPECT_EQ(p->CreateFromPixels(2, 2, 12, pixels.data(), u"b.png"), RESULT_FAILED);
    EXPECT_EQ(p->Release(), RESULT_OK);
    EXPECT_FALSE(p->IsLoaded());
    EXPECT_EQ(Str(p->m_pszName), u"a.png"); // the name stays for the next load

    // A picture that cannot be decoded leaves the texture as it was.
    ASSERT_EQ(p->CreateFromPixels(2, 2, 24, pixels.data(), u"a.png"), RESULT_OK);
    // The 12 bytes are raw pixel values without an image header, so no decoder can take them.
    EXPECT_EQ(p->MakeTextureFromAddress(pixels.data(), 12, u"c.tga"), RESULT_FAILED);
    EXPECT_TRUE(p->IsLoaded());
    EXPECT_EQ(Str(p->m_pszName), u"a.png");
    EXPECT_EQ(p->CopyFromRenderTarget(0, 1, 0, 0), RESULT_FAILED);
    EXPECT_EQ(r.m_pEngine->DestroyTexture(p), RESULT_OK);
}

TEST(Texture, FindOrCreateFailureDestroysTheNewTexture)
{
    SMemoryRenderer r;
    const std::vector<BYTE> junk(16, 0);
    // Sixteen zero bytes lack the PNG signature, so decoding fails after the texture has been
    // created.
    EXPECT_EQ(r.m_pEngine->FindOrCreateTextureFromAddress(1, 0x52, junk.data(), 16, u"junk.png"), nullptr);
    EXPECT_EQ(r.m_pEngine->FindOrCreateTextureFromFile(1, 0x52, u"/nonexistent/none.png"), nullptr);
    // The null results alone would not show a texture left behind in the engine, so the live count
    // is checked as well.
    EXPECT_EQ(r.m_pEngine->m_iLiveTextures, 0);
}

TEST(Shader, KeepsTheNameOfItsSource)
{
    SMemoryRenderer r;
    C3DShader* p = r.m_pEngine->CreateShader(0);
    EXPECT_EQ(p->LoadFromAddress("x", 1, u"shaders\\fx/blur.psh"), RESULT_OK);
    EXPECT_EQ(Str(p->m_pszName), u"fx/blur.psh"); // the last backslash wins over a later slash
    EXPECT_EQ(p->LoadFromAddress("x", 1, u"shaders/blur.psh"), RESULT_OK);
    EXPECT_EQ(Str(p->m_pszName), u"blur.psh");
    // "shaders/" has 8 characters, so this offset leaves "glow.psh".
    r.m_pSharedInfos->m_iResNameOffset = 8;
    EXPECT_EQ(p->LoadFromFile(u"shaders/glow.psh"), RESULT_OK);
    EXPECT_EQ(Str(p->m_pszName), u"glow.psh");
    EXPECT_EQ(p->Release(), RESULT_OK);
    // Unlike a texture, which keeps its name for the next load, a shader gives its name up on
    // Release. The object itself stays valid until DestroyShader.
    EXPECT_EQ(p->m_pszName, nullptr);
    EXPECT_EQ(r.m_pEngine->DestroyShader(p), RESULT_OK);
}
} // namespace
