// The program's icon resources: PNG pictures registered under an id, loaded by LoadIconW, shown as a window's icon.
#include <SDL.h>
#include <png.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/win32/Internal.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/User.h"

// An icon decoded from its picture: RGBA bytes, rows from the top.
struct SLayerIcon
{
    int iWidth = 0, iHeight = 0;
    std::vector<unsigned char> rgba;
};

namespace
{
struct SIconResource
{
    const unsigned char* pPng = nullptr;
    size_t nSize = 0;
    std::unique_ptr<SLayerIcon> pIcon; // decoded at the first LoadIconW
};

std::map<WORD, SIconResource>& Resources()
{
    static std::map<WORD, SIconResource> s_resources;
    return s_resources;
}

bool Decode(const unsigned char* pPng, size_t nSize, SLayerIcon* pIcon)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, pPng, nSize))
        return false;
    image.format = PNG_FORMAT_RGBA;
    // An icon is small: a picture larger than any icon size is no icon.
    if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024)
    {
        png_image_free(&image);
        return false;
    }
    pIcon->iWidth = static_cast<int>(image.width);
    pIcon->iHeight = static_cast<int>(image.height);
    pIcon->rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pIcon->rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    return true;
}
} // namespace

void LayerRegisterIcon(WORD wId, const unsigned char* pPng, size_t nSize)
{
    SIconResource& resource = Resources()[wId];
    resource.pPng = pPng;
    resource.nSize = nSize;
    resource.pIcon.reset();
}

HICON LoadIconW(HINSTANCE, LPCWSTR pszIconName)
{
    auto it = IS_INTRESOURCE(pszIconName)
                  ? Resources().find(static_cast<WORD>(reinterpret_cast<uintptr_t>(pszIconName)))
                  : Resources().end();
    if (it == Resources().end() || !it->second.pPng)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    SIconResource& resource = it->second;
    if (!resource.pIcon)
    {
        auto pIcon = std::make_unique<SLayerIcon>();
        if (!Decode(resource.pPng, resource.nSize, pIcon.get()))
        {
            SetLastError(ERROR_INVALID_DATA);
            return nullptr;
        }
        resource.pIcon = std::move(pIcon);
    }
    // Like Windows' shared icons, a loaded icon lasts as long as the program.
    return resource.pIcon.get();
}

void LayerSetWindowIcon(SDL_Window* pWindow, HICON hIcon)
{
    if (!pWindow || !hIcon)
        return;
    SDL_Surface* pSurface = SDL_CreateRGBSurfaceWithFormatFrom(hIcon->rgba.data(), hIcon->iWidth, hIcon->iHeight, 32,
                                                               hIcon->iWidth * 4, SDL_PIXELFORMAT_RGBA32);
    if (!pSurface)
        return;
    SDL_SetWindowIcon(pWindow, pSurface);
    SDL_FreeSurface(pSurface);
}
