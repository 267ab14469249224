// Text of datatool view --text: a font loaded from a TrueType file or a ".charset" with its page pictures.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DEngine;

class CViewText
{
public:
    CViewText();
    ~CViewText();
    CViewText(const CViewText&) = delete;
    CViewText& operator=(const CViewText&) = delete;

    // A ".ttf" or ".otf" SOURCE is rendered at 30 pixels; any other is a ".charset" whose pictures are its name
    // without ".charset" followed by ".N.png". With the pack handle open, SOURCE and the pictures are its entries.
    bool Load(SSharedInfos* pInfos, C3DEngine* pEngine, const std::string& strSource, std::string* pError);
    // Draws the text ("\n" is a line feed) in white, centred on the screen, at the font's reference size.
    void Draw(const std::string& strText);

private:
    struct SState;
    std::unique_ptr<SState> m_pState;
};
