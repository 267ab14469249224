// The start-up benchmark's floor: a bare SDL2 + OpenGL program that does the work the program's start-up must do
// before its first frame, and nothing else. It opens a 1,024 x 768 window with the game's window attributes,
// reads every picture the program decodes before its first frame from the pack or the data folder (the list the
// program's resource log gave, "SOURCE NAME" a line), decodes it with libpng or libjpeg into the same channels,
// uploads it as the OpenGL renderer does (a mip chain built by GLU), presents one cleared frame and then writes
// one byte to the file named by its first argument.
// Usage: bench_first_frame_floor MARKER DATA_FOLDER PICTURE_LIST
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/PackIndex.h"

namespace
{
struct SPicture
{
    int iWidth = 0, iHeight = 0, iChannels = 0;
    std::vector<uint8_t> pixels; // rows bottom first, as the program keeps them
};

struct SPngSource
{
    const std::vector<uint8_t>* pData;
    size_t nAt;
};

void ReadPngBytes(png_structp pPng, png_bytep pOut, png_size_t nBytes)
{
    SPngSource* pSource = static_cast<SPngSource*>(png_get_io_ptr(pPng));
    if (pSource->nAt + nBytes > pSource->pData->size())
        png_error(pPng, "cut short");
    std::memcpy(pOut, pSource->pData->data() + pSource->nAt, nBytes);
    pSource->nAt += nBytes;
}

// The program's PNG transforms: palettes and low grey depths expanded, transparency as alpha, 8-bit channels.
bool DecodePng(const std::vector<uint8_t>& data, SPicture* pOut)
{
    png_structp pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = pPng ? png_create_info_struct(pPng) : nullptr;
    if (!pInfo)
    {
        png_destroy_read_struct(pPng ? &pPng : nullptr, nullptr, nullptr);
        return false;
    }
    SPngSource source = {&data, 0};
    std::vector<png_bytep> rows;
    bool bOk = false;
    if (setjmp(png_jmpbuf(pPng)) == 0)
    {
        png_set_read_fn(pPng, &source, ReadPngBytes);
        png_read_info(pPng, pInfo);
        const int iType = png_get_color_type(pPng, pInfo);
        if (iType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(pPng);
        if (iType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(pPng, pInfo) < 8)
            png_set_expand_gray_1_2_4_to_8(pPng);
        if (png_get_valid(pPng, pInfo, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(pPng);
        png_set_strip_16(pPng);
        png_set_packing(pPng);
        png_read_update_info(pPng, pInfo);
        pOut->iWidth = int(png_get_image_width(pPng, pInfo));
        pOut->iHeight = int(png_get_image_height(pPng, pInfo));
        pOut->iChannels = png_get_channels(pPng, pInfo);
        const size_t nRow = size_t(pOut->iWidth) * size_t(pOut->iChannels);
        pOut->pixels.resize(nRow * size_t(pOut->iHeight));
        rows.resize(size_t(pOut->iHeight));
        for (int y = 0; y < pOut->iHeight; ++y)
            rows[size_t(y)] = &pOut->pixels[nRow * size_t(pOut->iHeight - 1 - y)];
        png_read_image(pPng, rows.data());
        png_read_end(pPng, nullptr);
        bOk = true;
    }
    png_destroy_read_struct(&pPng, &pInfo, nullptr);
    return bOk;
}

struct SJpegError
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JpegFail(j_common_ptr pInfo)
{
    std::longjmp(reinterpret_cast<SJpegError*>(pInfo->err)->jump, 1);
}

bool DecodeJpeg(const std::vector<uint8_t>& data, SPicture* pOut)
{
    jpeg_decompress_struct info;
    SJpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    if (setjmp(error.jump) != 0)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    pOut->iWidth = int(info.output_width);
    pOut->iHeight = int(info.output_height);
    pOut->iChannels = info.output_components;
    const size_t nRow = size_t(pOut->iWidth) * size_t(pOut->iChannels);
    pOut->pixels.resize(nRow * size_t(pOut->iHeight));
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = &pOut->pixels[nRow * size_t(pOut->iHeight - 1 - int(info.output_scanline))];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool ReadFile(const std::string& strPath, std::vector<uint8_t>* pData)
{
    std::ifstream in(strPath, std::ios::binary);
    if (!in)
        return false;
    pData->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool EndsWith(const std::string& s, const char* pszTail)
{
    const size_t n = std::strlen(pszTail);
    return s.size() >= n && s.compare(s.size() - n, n, pszTail) == 0;
}

// Reads, decodes and uploads one picture; false when it cannot be had.
bool LoadPicture(const CPackIndex& pack, const std::string& strSource, std::string strName)
{
    std::vector<uint8_t> data;
    if (strSource == "file")
    {
        for (char& c : strName)
            c = c == '\\' ? '/' : c;
        if (!ReadFile(strName, &data))
            return false;
    }
    else if (!pack.Read(strName, &data))
        return false;
    SPicture picture;
    const bool bJpeg = EndsWith(strName, ".jpg") || EndsWith(strName, ".JPG");
    if (!(bJpeg ? DecodeJpeg(data, &picture) : DecodePng(data, &picture)))
        return false;
    static const GLenum s_aeFormat[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    if (picture.iChannels < 1 || picture.iChannels > 4)
        return false;
    GLuint uTexture = 0;
    glGenTextures(1, &uTexture);
    glBindTexture(GL_TEXTURE_2D, uTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return gluBuild2DMipmaps(GL_TEXTURE_2D, picture.iChannels, picture.iWidth, picture.iHeight,
                             s_aeFormat[picture.iChannels - 1], GL_UNSIGNED_BYTE, picture.pixels.data()) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* pWindow = SDL_CreateWindow("first frame floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024,
                                           768, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext hContext = pWindow ? SDL_GL_CreateContext(pWindow) : nullptr;
    if (!hContext)
        return 1;
    const std::string strFolder = argv[2];
    CPackIndex pack;
    std::ifstream list(argv[3]);
    std::string strSource, strName;
    if (!pack.Open(strFolder + "/Brannoc_full_Win32.pak") || !list)
        return 1;
    // File names in the list are relative to the data folder's parent, as the program names them.
    const std::string strParent = strFolder.substr(0, strFolder.find_last_of('/') + 1);
    while (list >> strSource && std::getline(list >> std::ws, strName))
        if (!LoadPicture(pack, strSource, strSource == "file" ? strParent + strName : strName))
        {
            std::fprintf(stderr, "cannot load %s %s\n", strSource.c_str(), strName.c_str());
            return 1;
        }
    glViewport(0, 0, 1024, 768);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    SDL_GL_SwapWindow(pWindow);
    glFinish();
    if (FILE* f = std::fopen(argv[1], "wb"))
    {
        std::fputc('!', f);
        std::fclose(f);
    }
    SDL_GL_DeleteContext(hContext);
    SDL_DestroyWindow(pWindow);
    SDL_Quit();
    return 0;
}
