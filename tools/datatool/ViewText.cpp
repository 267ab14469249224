// datatool view --text: loads the font and draws the text with CQuarnelFont::DrawText.
#include "tools/datatool/ViewText.h"

#include <vector>

#include "engine/core/SharedInfos.h"
#include "engine/core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DTexture.h"
#include "engine/services/CharsetFont.h"
#include "platform/win32/Utf.h"

// Keeps the font together with the world it draws through. The engine and the shared infos are
// borrowed from the caller; the font is owned.
struct CViewText::SState
{
    CWorld world; // the font reaches its renderer through the world
    SSharedInfos* pInfos = nullptr;
    CQuarnelFont* pFont = nullptr;
    float fSize = 30.0f;

    // The font goes first, while the world and its engine pointer are still in place. The pointer
    // is then cleared before the world member is destroyed, since the engine belongs to the
    // caller.
    ~SState()
    {
        if (pFont)
        {
            pFont->Release();
            delete pFont;
        }
        world.m_p3DEngine = nullptr;
    }
};

namespace
{
bool EndsWith(const std::string& s, const std::string& tail)
{
    // The size test comes first because the subtraction would wrap round for a name shorter than
    // the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Entry names are narrow bytes, widened one unit per byte as the finder narrows them back.
std::u16string Widen(const std::string& s)
{
    std::u16string out;
    // Reading the bytes as unsigned keeps the high ones positive: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (unsigned char c : s)
        out += static_cast<char16_t>(c);
    return out;
}
} // namespace

CViewText::CViewText() : m_pState(std::make_unique<SState>()) {}

// Defaulted here and not in the header, because unique_ptr needs the complete SState to delete it.
CViewText::~CViewText() = default;

// Connects the world to the engine and the infos first, since the font finds its renderer that
// way, then loads one of the two font kinds. A failure sets pError and returns false; the font
// made so far stays in the state, whose destructor frees it.
bool CViewText::Load(SSharedInfos* pInfos, C3DEngine* pEngine, const std::string& strSource, std::string* pError)
{
    SState& s = *m_pState;
    s.pInfos = pInfos;
    s.world.m_p3DEngine = pEngine;
    pInfos->m_pWorld = &s.world;
    const bool bPack = pInfos->m_packer.pFile != nullptr;
    if (EndsWith(strSource, ".ttf") || EndsWith(strSource, ".otf"))
    {
        s.pFont = new CQuarnelFont(pInfos);
        if (s.pFont->Create(FONT_CREATE_SCREEN, 1024) < 0)
            return *pError = "cannot make the font mesh", false;
        HRESULT hr;
        if (bPack)
        {
            // The lookup works on a copy, so the shared pack handle in the infos keeps its own
            // values for later lookups.
            SPackerFile entry = pInfos->m_packer;
            hr = FindPackerEntry(Widen(strSource).c_str(), &entry) < 0 ? RESULT_FAILED
                                                                       : s.pFont->LoadFontTTFFromPacker(&entry, 30, 3);
        }
        else
            hr = s.pFont->LoadFontTTFFromFile(Utf8ToUtf16(strSource).c_str(), 30, 3);
        if (hr < 0)
            return *pError = "cannot load the TrueType font " + strSource, false;
        return true;
    }
    // The typed pointer is for the charset calls below; s.pFont holds the same object and owns it
    // from here on.
    CCharsetFont* pCharset = new CCharsetFont(pInfos);
    s.pFont = pCharset;
    if (pCharset->Create(FONT_CREATE_SCREEN, 1024) < 0)
        return *pError = "cannot make the font mesh", false;
    HRESULT hr;
    SPackerFile entry = pInfos->m_packer;
    if (bPack)
        hr = FindPackerEntry(Widen(strSource).c_str(), &entry) < 0 ? RESULT_FAILED
                                                                   : pCharset->LoadFontCharsetFromPacker(&entry);
    else
        hr = pCharset->LoadFontCharsetFromFile(Utf8ToUtf16(strSource).c_str());
    if (hr < 0)
        return *pError = "cannot load the charset " + strSource, false;
    // The 8 is the length of ".charset": "fonts/a.charset" gives the stem "fonts/a" and the
    // pictures "fonts/a.0.png", "fonts/a.1.png" and so on.
    const std::string strStem = EndsWith(strSource, ".charset") ? strSource.substr(0, strSource.size() - 8) : strSource;
    std::vector<C3DTexture*> textures;
    // Pictures are loaded in page order, so a texture's position in the vector is its page number.
    // One missing picture fails the whole load.
    for (DWORD i = 0; i < pCharset->m_nPagePictures; ++i)
    {
        const std::string strPicture = strStem + "." + std::to_string(i) + ".png";
        C3DTexture* pTexture = pEngine->CreateTexture(FONT_TEXTURE_FLAGS, FONT_FILTER_FLAGS);
        if (!pTexture)
            return *pError = "cannot make a texture", false;
        if (bPack)
            hr = FindPackerEntry(Widen(strPicture).c_str(), &entry) < 0 ? RESULT_FAILED
                                                                        : pTexture->LoadTextureFromPacker(&entry);
        else
            hr = pTexture->LoadTextureFromFile(Utf8ToUtf16(strPicture).c_str());
        if (hr < 0)
            return *pError = "cannot load the page picture " + strPicture, false;
        textures.push_back(pTexture);
    }
    if (pCharset->SetPageTextures(textures.data(), static_cast<DWORD>(textures.size())) < 0)
        return *pError = "cannot set the page pictures", false;
    // Without font information, or with a reference size of 0, the size stays at the default of
    // 30.
    if (pCharset->m_pInfo && pCharset->m_pInfo[0].byReferenceSize)
        s.fSize = pCharset->m_pInfo[0].byReferenceSize;
    return true;
}

void CViewText::Draw(const std::string& strText)
{
    SState& s = *m_pState;
    if (!s.pFont)
        return;
    const std::u16string in = Utf8ToUtf16(strText);
    std::u16string text;
    for (size_t i = 0; i < in.size(); ++i)
    {
        // Only a backslash directly followed by n is replaced, and ++i skips that n. A backslash
        // at the end of the text is drawn as it is.
        if (in[i] == u'\\' && i + 1 < in.size() && in[i + 1] == u'n')
        {
            text.push_back(u'\n');
            ++i;
        }
        else
            text.push_back(in[i]);
    }
    vec3 out, pos{0.0f, 0.0f, 0.0f};
    s.pFont->DrawText(&out, text.c_str(), &pos, FONT_SCREEN_CENTER_X | FONT_SCREEN_CENTER_Y, 0xFFFFFFFFu, s.fSize,
                      s.fSize, nullptr, nullptr, 0);
}
