// The start-up benchmark's floor: a bare SDL2 + OpenGL program that opens a 1,024 x 768 window with the game's
// window attributes, presents one cleared frame and then writes one byte to the file named by its argument.
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2 || SDL_Init(SDL_INIT_VIDEO) != 0)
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
