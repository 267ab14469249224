// The start-up benchmark's floor: a bare SDL2 + OpenGL program that does the work the program's start-up must do
// before its first frame, and nothing else. It opens a 1,024 x 768 window with the game's window attributes,
// reads every picture the program decodes before its first frame from the pack or the data folder (the list the
// program's resource log gave, "SOURCE NAME" a line), decodes it with libpng or libjpeg into the same channels,
// uploads it as the OpenGL renderer does (a mip chain built by GLU, laid out at once), draws the first frame as the
// program does (its intro picture, the one it reads from the data folder, over the whole window, modulated and
// blended, into an off-screen framebuffer that is copied to the window, as both renderers draw), presents it and
// then writes one byte to the file named by its first argument.
// Usage: bench_first_frame_floor MARKER DATA_FOLDER PICTURE_LIST
#include <GL/glew.h>
#include <SDL.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/FloorGL.h"
#include "support/FloorWindow.h"
#include "support/PackIndex.h"
#include "support/Pictures.h"

namespace
{
struct SJpegError
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JpegFail(j_common_ptr pInfo)
{
    std::longjmp(reinterpret_cast<SJpegError*>(pInfo->err)->jump, 1);
}

bool DecodeJpeg(const std::vector<uint8_t>& data, SDecodedPicture* pOut)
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
    pOut->dwWidth = info.output_width;
    pOut->dwHeight = info.output_height;
    pOut->dwChannels = uint32_t(info.output_components);
    const size_t nRow = size_t(pOut->dwWidth) * pOut->dwChannels;
    pOut->pixels.resize(nRow * pOut->dwHeight);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = &pOut->pixels[nRow * (pOut->dwHeight - 1 - info.output_scanline)];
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

// Reads, decodes and uploads one picture into a new texture (*puTexture); false when it cannot be had.
bool LoadPicture(const CPackIndex& pack, const std::string& strSource, std::string strName, GLuint* puTexture)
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
    SDecodedPicture picture;
    const bool bJpeg = EndsWith(strName, ".jpg") || EndsWith(strName, ".JPG");
    if (!(bJpeg ? DecodeJpeg(data, &picture) : DecodePng(data, &picture, PICTURE_AS_PROGRAM_KEEPS)))
        return false;
    static const GLenum s_aeFormat[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    if (picture.dwChannels < 1 || picture.dwChannels > 4)
        return false;
    *puTexture = NewFloorTexture();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return BuildFloorMipChain(GLint(picture.dwChannels), GLsizei(picture.dwWidth), GLsizei(picture.dwHeight),
                              s_aeFormat[picture.dwChannels - 1], picture.pixels.data()) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    int iExit = 1;
    {
        SFloorWindow window;
        if (const char* pszError =
                window.Open("first frame floor", 1024, 768, true, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED))
        {
            std::fprintf(stderr, "%s\n", pszError);
            return 1;
        }
        const std::string strFolder = argv[2];
        CPackIndex pack;
        std::ifstream list(argv[3]);
        std::string strSource, strName;
        if (!pack.Open(strFolder + "/Brannoc_full_Win32.pak") || !list)
            return 1;
        // File names in the list are relative to the data folder's parent, as the program names them.
        const std::string strParent = strFolder.substr(0, strFolder.find_last_of('/') + 1);
        std::vector<GLuint> textures;
        GLuint uIntro = 0;
        while (list >> strSource && std::getline(list >> std::ws, strName))
        {
            GLuint uTexture = 0;
            const bool bFile = strSource == "file";
            if (!LoadPicture(pack, strSource, bFile ? strParent + strName : strName, &uTexture))
            {
                std::fprintf(stderr, "cannot load %s %s\n", strSource.c_str(), strName.c_str());
                return 1;
            }
            textures.push_back(uTexture);
            if (bFile && !uIntro)
                uIntro = uTexture;
        }
        const std::vector<SFloorVertex> quad = {{0, 0, 0, 0xFFFFFFFF, 0, 0},
                                                {1024, 0, 0, 0xFFFFFFFF, 1, 0},
                                                {0, 768, 0, 0xFFFFFFFF, 0, 1},
                                                {1024, 768, 0, 0xFFFFFFFF, 1, 1}};
        window.SetScene(0, 1024, 768, 0, quad);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, uIntro ? uIntro : textures.empty() ? 0 : textures.back());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        window.Present();
        glFinish();
        if (FILE* f = std::fopen(argv[1], "wb"))
        {
            std::fputc('!', f);
            std::fclose(f);
            iExit = 0;
        }
        if (!textures.empty())
            glDeleteTextures(GLsizei(textures.size()), textures.data());
    }
    SDL_Quit();
    return iExit;
}
