// The device sends GL only the states that changed: what it set must still hold after layer calls that change
// GL state themselves, after a state block is applied and after a Reset.
#include "D3D8Fixture.h"

namespace
{
// Blending of half alpha with blue writes masked: a white rectangle over black becomes 0x808000.
void HalfBlendWithoutBlue(IDirect3DDevice8* pDevice)
{
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN);
}
} // namespace

TEST_F(D3D8DeviceTest, DrawStatesHoldAfterLayerCallsThatChangeGLThemselves)
{
    struct SCase
    {
        const char* pszName;
        void (*pfDisturb)(IDirect3DDevice8* pDevice);
    };
    const SCase cases[] = {
        {"a clear of another place",
         [](IDirect3DDevice8* pDevice)
         {
             const D3DRECT rect = {40, 40, 48, 48};
             pDevice->Clear(1, &rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF0000FF, 1.0f, 0);
         }},
        {"a write to the locked back buffer",
         [](IDirect3DDevice8* pDevice)
         {
             IDirect3DSurface8* pSurface = nullptr;
             pDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pSurface);
             D3DLOCKED_RECT lr;
             if (pSurface && pSurface->LockRect(&lr, nullptr, 0) == D3D_OK)
                 pSurface->UnlockRect();
             if (pSurface)
                 pSurface->Release();
         }},
        {"a present", [](IDirect3DDevice8* pDevice) { pDevice->Present(nullptr, nullptr, nullptr, nullptr); }},
    };
    for (const SCase& c : cases)
    {
        m_pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, 0x0F);
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        PlainColorStates();
        HalfBlendWithoutBlue(m_pDevice);
        DrawRect(0, 0, 8, 8, 0x80FFFFFF);
        c.pfDisturb(m_pDevice);
        // The same states again: nothing is set anew, and GL must still blend and mask as before.
        HalfBlendWithoutBlue(m_pDevice);
        DrawRect(16, 0, 24, 8, 0x80FFFFFF);
        EXPECT_TRUE(NearColor(Pixel(4, 4), 0xFF808000)) << c.pszName << std::hex << " " << Pixel(4, 4);
        EXPECT_TRUE(NearColor(Pixel(20, 4), 0xFF808000)) << c.pszName << std::hex << " " << Pixel(20, 4);
    }
}

TEST_F(D3D8DeviceTest, AppliedStateBlocksAndResetReachTheNextDraw)
{
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    PlainColorStates();
    ASSERT_EQ(m_pDevice->BeginStateBlock(), D3D_OK);
    HalfBlendWithoutBlue(m_pDevice);
    DWORD token = 0;
    ASSERT_EQ(m_pDevice->EndStateBlock(&token), D3D_OK);
    DrawRect(0, 0, 8, 8, 0x80FFFFFF); // the recording applied nothing: opaque white
    ASSERT_EQ(m_pDevice->ApplyStateBlock(token), D3D_OK);
    DrawRect(16, 0, 24, 8, 0x80FFFFFF);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, 0x0F);
    DrawRect(32, 0, 40, 8, 0x80FFFFFF);
    ASSERT_EQ(m_pDevice->ApplyStateBlock(token), D3D_OK);
    DrawRect(48, 0, 56, 8, 0x80FFFFFF);
    EXPECT_TRUE(NearColor(Pixel(4, 4), 0xFFFFFFFF)) << std::hex << Pixel(4, 4);
    EXPECT_TRUE(NearColor(Pixel(20, 4), 0xFF808000)) << std::hex << Pixel(20, 4);
    EXPECT_TRUE(NearColor(Pixel(36, 4), 0xFFFFFFFF)) << std::hex << Pixel(36, 4);
    EXPECT_TRUE(NearColor(Pixel(52, 4), 0xFF808000)) << std::hex << Pixel(52, 4);
    m_pDevice->DeleteStateBlock(token);

    // A pre-transformed draw clips to the viewport. After a Reset (a new back buffer, every state at its
    // default) a draw past a smaller viewport must still be clipped, and blending is off again.
    D3DPRESENT_PARAMETERS pp = Params();
    ASSERT_EQ(m_pDevice->Reset(&pp), D3D_OK);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    PlainColorStates();
    const D3DVIEWPORT8 viewport = {0, 0, 32, 24, 0.0f, 1.0f};
    m_pDevice->SetViewport(&viewport);
    DrawRect(0, 0, 48, 8, 0x80FFFFFF);
    EXPECT_TRUE(NearColor(Pixel(20, 4), 0xFFFFFFFF)) << std::hex << Pixel(20, 4);
    EXPECT_TRUE(NearColor(Pixel(40, 4), 0xFF000000)) << std::hex << Pixel(40, 4);
}
