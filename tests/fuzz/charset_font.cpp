// Fuzz target: the ".charset" reader of CCharsetFont and the ".glyph" table reader, over memory blocks.
#include <cstddef>
#include <cstdint>

#include "engine/render/3DObject.h"
#include "engine/services/CharsetFont.h"

namespace
{
// A mesh that only keeps its counts: the readers size it, nothing draws.
class CCountingObject : public C3DObject
{
public:
    CCountingObject() : C3DObject(nullptr) {}
    HRESULT Release() override { return RESULT_OK; }
    HRESULT Create(DWORD dwPartCount, DWORD dwVertexCount, DWORD) override
    {
        m_dwPartCount = dwPartCount;
        m_dwVertexCount = dwVertexCount;
        return RESULT_OK;
    }
    HRESULT Lock() override { return RESULT_OK; }
    HRESULT Unlock(BYTE) override { return RESULT_OK; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CCountingObject mesh;
    CCharsetFont font(nullptr);
    font.m_pMesh = &mesh;
    if (font.MakeFontCharsetFromAddress(pData, static_cast<DWORD>(nSize)) >= 0)
    {
        WCHAR text[] = {0x41, 0x100, 0x1FF, 0x434, 0xFFFF, u'\n', 0x20, 0};
        vec3 size;
        font.MeasureText(&size, text, 10.0f, 10.0f);
        font.RemapChars(text);
        WCHAR out[32];
        font.WrapText(10.0f, 0.0f, text, out, 32, 30, u' ', u"", u"!");
    }
    font.m_pMesh = nullptr;
    font.Release();

    CQuarnelFont glyphs(nullptr);
    glyphs.m_pGlyphs = new SGlyphRect[256]();
    glyphs.m_pInfo = new SFontInfo[1]();
    glyphs.MakeGlyphTableFromAddress(pData, static_cast<DWORD>(nSize));
    glyphs.Release();
    return 0;
}
