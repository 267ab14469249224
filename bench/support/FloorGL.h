// What the bare OpenGL floors of the benchmarks set up alike, with OpenGL 1.1 alone: the attributes every window of
// the game is made with, and texture objects sampled as the game samples its pictures.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

// The attributes SDL makes the next window with: RGBA 8-8-8-8, depth 24, stencil 8, double buffer.
inline void SetFloorWindowAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// A new texture object, bound, sampled linearly and clamped at its edges.
inline GLuint NewFloorTexture()
{
    GLuint uTexture = 0;
    glGenTextures(1, &uTexture);
    glBindTexture(GL_TEXTURE_2D, uTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return uTexture;
}

// A picture's mip chain built by GLU into the bound texture (0 on success). For a power-of-two picture, which GLU
// does not rescale, level 1 is defined first, without pixels, so that the driver lays out the whole chain at once
// instead of level 0 alone and the chain beside it.
inline GLint BuildFloorMipChain(GLint iComponents, GLsizei iWidth, GLsizei iHeight, GLenum eFormat, const void* pPixels)
{
    const bool bPowersOfTwo = (iWidth & (iWidth - 1)) == 0 && (iHeight & (iHeight - 1)) == 0;
    if (bPowersOfTwo && (iWidth > 1 || iHeight > 1))
        glTexImage2D(GL_TEXTURE_2D, 1, iComponents, iWidth > 1 ? iWidth / 2 : 1, iHeight > 1 ? iHeight / 2 : 1, 0,
                     eFormat, GL_UNSIGNED_BYTE, nullptr);
    return gluBuild2DMipmaps(GL_TEXTURE_2D, iComponents, iWidth, iHeight, eFormat, GL_UNSIGNED_BYTE, pPixels);
}
