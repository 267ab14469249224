// The draw recorder in front of GL's draws (arrays, display lists, immediate batches), and the replay of what it
// recorded.
#include "support/RecordedFrame.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
// Captures the draws of one frame as plain data and replays them with few GL calls. The GL entry
// points defined here stand in front of the library's: each notes what it needs, then calls the
// real function, so the program still draws as usual. Array draws, display lists and immediate
// batches all end as one kind of record, with its own vertices, indices, states and texture index.
// Recording runs between StartRecordingDraws and StopRecordingDraws, while display lists are noted
// at any time because they may be compiled well before. CRecordedFrameFloor then uploads the
// recorded textures in Load and draws the records in Frame.
SRecordedFrame* g_pFrame = nullptr;
std::map<GLuint, int> g_recordedTextures; // the program's texture names, to the frame's index

// One glBegin-glEnd batch: its vertices as a draw keeps them.
struct SBatch
{
    GLenum eMode;
    // Four floats a vertex; colors has four bytes a vertex, and texCoords is either empty or has
    // two floats a vertex.
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    std::vector<float> texCoords;
};
std::map<GLuint, std::vector<SBatch>> g_lists; // the batches of each display list compiled
// 0 can stand for none because GL never uses it as a list name.
GLuint g_uCompiling = 0;                       // the list being compiled, 0 for none
SBatch g_batch;                                // the batch being taken
bool g_bInBatch = false;
uint8_t g_abColor[4] = {255, 255, 255, 255};
float g_afTexCoord[2] = {};
// Stays true once set, like GL's current coordinate, so later batches carry coordinates from their
// first vertex.
bool g_bTexCoord = false;

// Finds the GL library's function behind the wrapper of the same name. RTLD_NEXT searches only the
// objects loaded after this one; an ordinary lookup could return the wrapper itself, which would
// then call itself without end.
template <typename T> T NextDefinition(const char* pszName)
{
    return reinterpret_cast<T>(dlsym(RTLD_NEXT, pszName));
}

// Keeps the first reason only. Once it is set, Record and RecordBatch take no more draws, and Load
// later returns it in place of replaying half a frame. Needs a frame being recorded, and returns
// false so that callers can return its result directly.
bool Fail(const char* pszWhy)
{
    if (g_pFrame->strError.empty())
        g_pFrame->strError = pszWhy;
    return false;
}

// Unit 0's bound texture, read back whole the first time it is met.
int RecordTexture()
{
    // The program's active unit is put back at the end: it goes on drawing with this state after
    // the recording.
    GLint iActive = 0, iName = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &iActive);
    if (iActive != GL_TEXTURE0)
        glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &iName);
    // -1 means no texture is bound, and the replay turns texturing off for it.
    int iIndex = -1;
    if (iName != 0)
    {
        auto it = g_recordedTextures.find(GLuint(iName));
        if (it != g_recordedTextures.end())
            iIndex = it->second;
        else
        {
            SRecordedTexture texture;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &texture.iInternalFormat);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &texture.iMinFilter);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &texture.iMagFilter);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &texture.iWrapS);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &texture.iWrapT);
            GLint iMaxLevel = 1000, iPackAlignment = 4;
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &iMaxLevel);
            glGetIntegerv(GL_PACK_ALIGNMENT, &iPackAlignment);
            // RGBA rows are packed without gaps to fit the buffer sized below: a row of 3 pixels
            // is 12 bytes, which an alignment of 8 would pad to 16.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            for (GLint iLevel = 0; iLevel <= iMaxLevel; ++iLevel)
            {
                // Zeroed first, so a level that GL does not report reads as size 0 and ends the
                // loop. This matters because the maximum level is 1000 unless the program lowers
                // it; a full 256 x 256 chain stops after 9 levels.
                SRecordedTexture::SLevel level{};
                glGetTexLevelParameteriv(GL_TEXTURE_2D, iLevel, GL_TEXTURE_WIDTH, &level.iWidth);
                glGetTexLevelParameteriv(GL_TEXTURE_2D, iLevel, GL_TEXTURE_HEIGHT, &level.iHeight);
                if (level.iWidth <= 0 || level.iHeight <= 0)
                    break;
                level.rgba.resize(size_t(level.iWidth) * size_t(level.iHeight) * 4);
                glGetTexImage(GL_TEXTURE_2D, iLevel, GL_RGBA, GL_UNSIGNED_BYTE, level.rgba.data());
                texture.levels.push_back(std::move(level));
            }
            glPixelStorei(GL_PACK_ALIGNMENT, iPackAlignment);
            iIndex = int(g_pFrame->textures.size());
            g_pFrame->textures.push_back(std::move(texture));
            // Later draws with this name share the stored copy, so each texture is read back once
            // for a frame, with the contents it had at its first draw.
            g_recordedTextures[GLuint(iName)] = iIndex;
        }
    }
    if (iActive != GL_TEXTURE0)
        glActiveTexture(GLenum(iActive));
    return iIndex;
}

// The pointer, stride and component count of a client array that is on.
struct SArray
{
    const uint8_t* p = nullptr;
    GLint iSize = 0, iType = 0, iStride = 0;
};

// Fills pArray from GL's client array state. False when the array is off or its pointer is null,
// and the callers then treat the draw as having no such array.
bool ReadArray(GLenum eArray, GLenum eSize, GLenum eType, GLenum eStride, GLenum ePointer, SArray* pArray)
{
    if (!glIsEnabled(eArray))
        return false;
    void* p = nullptr;
    glGetPointerv(ePointer, &p);
    pArray->p = static_cast<const uint8_t*>(p);
    glGetIntegerv(eSize, &pArray->iSize);
    glGetIntegerv(eType, &pArray->iType);
    glGetIntegerv(eStride, &pArray->iStride);
    return pArray->p != nullptr;
}

// Bytes from one vertex to the next in an array of that many components of that type.
GLint StrideOf(const SArray& array, GLint iComponentBytes)
{
    // GL_BGRA is given in place of a component count, so it has to be turned into 4. A stride of 0
    // means tightly packed: three floats give 3 * 4 = 12 bytes.
    const GLint iComponents = array.iSize == GL_BGRA ? 4 : array.iSize;
    return array.iStride ? array.iStride : iComponents * iComponentBytes;
}

// Copies vertices 0 to uVertices - 1 out of the client arrays into tight ones, since the program
// may reuse its memory after the draw. Starting at 0 lets the recorded indices stay as they are.
// Positions are required; colours and texture coordinates are optional and leave their vectors
// empty when absent.
bool RecordVertices(uint32_t uVertices, SRecordedDraw* pDraw)
{
    GLint iBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &iBuffer);
    if (iBuffer != 0)
        return Fail("a draw from a vertex buffer object");
    SArray vertex, color, uv;
    if (!ReadArray(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
                   GL_VERTEX_ARRAY_POINTER, &vertex) ||
        vertex.iType != GL_FLOAT)
        return Fail("a draw without float positions in a client array");
    const GLint iVertexStride = StrideOf(vertex, 4);
    pDraw->positions.resize(size_t(uVertices) * 4);
    for (uint32_t i = 0; i < uVertices; ++i)
    {
        // Missing components take GL's defaults: a two-float position (5, 7) is stored as (5, 7,
        // 0, 1).
        float af[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(af, vertex.p + size_t(i) * iVertexStride, size_t(vertex.iSize) * 4);
        std::copy(af, af + 4, &pDraw->positions[size_t(i) * 4]);
    }
    if (ReadArray(GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE,
                  GL_COLOR_ARRAY_POINTER, &color))
    {
        if (color.iType != GL_UNSIGNED_BYTE || (color.iSize != 4 && color.iSize != GL_BGRA))
            return Fail("a draw with colours other than four bytes");
        const GLint iStride = StrideOf(color, 1);
        pDraw->colors.resize(size_t(uVertices) * 4);
        for (uint32_t i = 0; i < uVertices; ++i)
        {
            const uint8_t* p = color.p + size_t(i) * iStride;
            uint8_t* pOut = &pDraw->colors[size_t(i) * 4];
            const bool bBgra = color.iSize == GL_BGRA;
            // Stored as RGBA whatever the source order: BGRA bytes 10, 20, 30, 255 become 30, 20,
            // 10, 255.
            pOut[0] = p[bBgra ? 2 : 0], pOut[1] = p[1], pOut[2] = p[bBgra ? 0 : 2], pOut[3] = p[3];
        }
    }
    else
    {
        // Under the Direct3D 8 layer's fragment programs a draw without colours takes the texture factor (its
        // program parameter 8), as the game's single-colour meshes do.
        float af[4];
        if (glIsEnabled(GL_FRAGMENT_PROGRAM_ARB))
            glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 8, af);
        else
            glGetFloatv(GL_CURRENT_COLOR, af);
        // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5, so 128. The clamp keeps values
        // outside 0 to 1 from overflowing the byte.
        for (int i = 0; i < 4; ++i)
            pDraw->abColor[i] = uint8_t(std::clamp(af[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    GLint iClient = 0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &iClient);
    // The texture coordinate array belongs to the active client unit, so unit 0 is selected for
    // the queries and the program's choice is put back afterwards.
    if (iClient != GL_TEXTURE0)
        glClientActiveTexture(GL_TEXTURE0);
    // Coordinates that are not floats, or have fewer than two components, are not an error: the
    // draw is kept without any. Components beyond the second are dropped.
    if (ReadArray(GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
                  GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_POINTER, &uv) &&
        uv.iType == GL_FLOAT && uv.iSize >= 2)
    {
        const GLint iStride = StrideOf(uv, 4);
        pDraw->texCoords.resize(size_t(uVertices) * 2);
        // 8 bytes are the two floats s and t.
        for (uint32_t i = 0; i < uVertices; ++i)
            std::memcpy(&pDraw->texCoords[size_t(i) * 2], uv.p + size_t(i) * iStride, 8);
    }
    if (iClient != GL_TEXTURE0)
        glClientActiveTexture(GLenum(iClient));
    return true;
}

// Reads the GL states that the replay sets again, at the moment of the draw. It only queries,
// apart from switching the active unit for a while, so the program's own draw that follows is not
// affected. It has to run outside glBegin and glEnd, where GL does not allow these queries.
void RecordStates(SRecordedDraw* pDraw)
{
    glGetFloatv(GL_PROJECTION_MATRIX, pDraw->afProjection);
    glGetFloatv(GL_MODELVIEW_MATRIX, pDraw->afModelview);
    glGetIntegerv(GL_VIEWPORT, pDraw->aiViewport);
    pDraw->bScissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, pDraw->aiScissor);
    pDraw->bBlend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC_RGB, &pDraw->iBlendSrc);
    glGetIntegerv(GL_BLEND_DST_RGB, &pDraw->iBlendDst);
    pDraw->bAlphaTest = glIsEnabled(GL_ALPHA_TEST);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &pDraw->iAlphaFunc);
    glGetFloatv(GL_ALPHA_TEST_REF, &pDraw->fAlphaRef);
    pDraw->bDepthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetIntegerv(GL_DEPTH_FUNC, &pDraw->iDepthFunc);
    GLboolean bMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &bMask);
    pDraw->bDepthMask = bMask != GL_FALSE;
    pDraw->bCull = glIsEnabled(GL_CULL_FACE);
    glGetIntegerv(GL_CULL_FACE_MODE, &pDraw->iCullFace);
    glGetIntegerv(GL_FRONT_FACE, &pDraw->iFrontFace);
    // A fragment program (the Direct3D 8 layer's texture stages) samples unit 0 and modulates by the colour, as
    // the game's stages do; fixed-function texturing says so itself.
    const bool bProgram = glIsEnabled(GL_FRAGMENT_PROGRAM_ARB);
    GLint iActive = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &iActive);
    // Both the GL_TEXTURE_2D switch and the environment mode belong to a texture unit, so they are
    // read with unit 0 active.
    if (iActive != GL_TEXTURE0)
        glActiveTexture(GL_TEXTURE0);
    const bool bTextured = bProgram || glIsEnabled(GL_TEXTURE_2D);
    if (!bProgram)
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &pDraw->iTexEnvMode);
    if (iActive != GL_TEXTURE0)
        glActiveTexture(GLenum(iActive));
    // Called after the unit has been restored, since RecordTexture selects and restores it for
    // itself.
    pDraw->iTexture = bTextured ? RecordTexture() : -1;
}

// Turns one array draw into a record with explicit 32-bit indices, whatever the index type was.
// The draw is added only after its vertices have been read, so a failure leaves no half-filled
// record in the frame.
void Record(GLenum eMode, GLint iFirst, GLsizei iCount, GLenum eType, const void* pIndices)
{
    // An empty draw has to stop here too: the search for the highest index below needs at least
    // one.
    if (!g_pFrame->strError.empty() || iCount <= 0)
        return;
    SRecordedDraw draw;
    draw.eMode = eMode;
    GLint iBuffer = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &iBuffer);
    if (pIndices && iBuffer != 0)
    {
        Fail("a draw from an index buffer object");
        return;
    }
    draw.indices.resize(size_t(iCount));
    for (GLsizei i = 0; i < iCount; ++i)
    {
        // glDrawArrays passes no indices, so its range is written out: first 4 and count 3 give 4,
        // 5, 6.
        if (!pIndices)
            draw.indices[size_t(i)] = uint32_t(iFirst + i);
        else if (eType == GL_UNSIGNED_SHORT)
            draw.indices[size_t(i)] = static_cast<const uint16_t*>(pIndices)[i];
        else if (eType == GL_UNSIGNED_INT)
            draw.indices[size_t(i)] = static_cast<const uint32_t*>(pIndices)[i];
        else
            draw.indices[size_t(i)] = static_cast<const uint8_t*>(pIndices)[i];
    }
    // The highest index decides how many vertices are copied: indices 0, 2, 5 need six, the unused
    // ones included.
    const uint32_t uVertices = *std::max_element(draw.indices.begin(), draw.indices.end()) + 1;
    if (!RecordVertices(uVertices, &draw))
        return;
    RecordStates(&draw);
    g_pFrame->draws.push_back(std::move(draw));
}

// Makes a draw from a batch whose vertices are already in the stored form. The batch is copied,
// not moved, because a display list may be called again. The indices simply count the vertices, so
// that the replay can draw everything through glDrawElements.
void RecordBatch(const SBatch& batch)
{
    if (!g_pFrame->strError.empty() || batch.positions.empty())
        return;
    SRecordedDraw draw;
    draw.eMode = batch.eMode;
    draw.positions = batch.positions;
    draw.colors = batch.colors;
    draw.texCoords = batch.texCoords;
    draw.indices.resize(batch.positions.size() / 4);
    for (size_t i = 0; i < draw.indices.size(); ++i)
        draw.indices[i] = uint32_t(i);
    RecordStates(&draw);
    g_pFrame->draws.push_back(std::move(draw));
}

// Sets a switch of GL's when it differs from what the previous draw had.
void Switch(GLenum eCap, bool bOn, bool bWas, bool bFirst)
{
    if (bFirst || bOn != bWas)
        bOn ? glEnable(eCap) : glDisable(eCap);
}

void SwitchArray(GLenum eArray, bool bOn, bool bWas, bool bFirst)
{
    if (bFirst || bOn != bWas)
        bOn ? glEnableClientState(eArray) : glDisableClientState(eArray);
}
} // namespace

// The program's array draws come here first (this definition comes before the GL library's).
extern "C" void glDrawElements(GLenum eMode, GLsizei iCount, GLenum eType, const void* pIndices)
{
    // Looked up at the first call and then kept, so the lookup costs nothing on later draws.
    static const auto s_pfnNext = NextDefinition<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    // Recorded before the real draw, while the client arrays and states are those the draw will
    // use.
    if (g_pFrame)
        Record(eMode, 0, iCount, eType, pIndices);
    s_pfnNext(eMode, iCount, eType, pIndices);
}

extern "C" void glDrawArrays(GLenum eMode, GLint iFirst, GLsizei iCount)
{
    static const auto s_pfnNext = NextDefinition<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    if (g_pFrame)
        Record(eMode, iFirst, iCount, 0, nullptr);
    s_pfnNext(eMode, iFirst, iCount);
}

// Immediate-mode drawing: each glBegin-glEnd batch is kept, in the display list being compiled (the program
// compiles its lists long before a frame is recorded) or as a draw of the frame being recorded.
extern "C" void glNewList(GLuint uList, GLenum eMode)
{
    static const auto s_pfnNext = NextDefinition<void (*)(GLuint, GLenum)>("glNewList");
    g_uCompiling = uList;
    // Compiling a name again replaces the list, so the batches of its earlier contents go.
    g_lists[uList].clear();
    s_pfnNext(uList, eMode);
}

extern "C" void glEndList()
{
    static const auto s_pfnNext = NextDefinition<void (*)()>("glEndList");
    g_uCompiling = 0;
    s_pfnNext();
}

extern "C" void glDeleteLists(GLuint uList, GLsizei iRange)
{
    static const auto s_pfnNext = NextDefinition<void (*)(GLuint, GLsizei)>("glDeleteLists");
    // Deleted names can be handed out again, and their old batches must not be drawn under a new
    // list. Names without batches are simply passed over.
    for (GLsizei i = 0; i < iRange; ++i)
        g_lists.erase(uList + GLuint(i));
    s_pfnNext(uList, iRange);
}

extern "C" void glCallList(GLuint uList)
{
    static const auto s_pfnNext = NextDefinition<void (*)(GLuint)>("glCallList");
    if (g_pFrame)
    {
        // Each batch in the list becomes a draw of its own, with the states in force at this call
        // and not those at the time of compiling. Lists without noted batches add nothing.
        auto it = g_lists.find(uList);
        if (it != g_lists.end())
            for (const SBatch& batch : it->second)
                RecordBatch(batch);
    }
    s_pfnNext(uList);
}

extern "C" void glBegin(GLenum eMode)
{
    static const auto s_pfnNext = NextDefinition<void (*)(GLenum)>("glBegin");
    // Decided once for the whole batch: vertices are kept only while a list is being compiled or a
    // frame is being recorded, and otherwise the calls go straight through.
    g_bInBatch = g_uCompiling != 0 || g_pFrame;
    if (g_bInBatch)
        g_batch = SBatch{eMode, {}, {}, {}};
    s_pfnNext(eMode);
}

extern "C" void glEnd()
{
    static const auto s_pfnNext = NextDefinition<void (*)()>("glEnd");
    // The real glEnd comes first because RecordBatch queries GL states, which is an error while a
    // batch is open.
    s_pfnNext();
    if (!g_bInBatch)
        return;
    g_bInBatch = false;
    // Compiling takes precedence over recording: the batch goes into the list and reaches a frame
    // when the list is called. It can be moved, as glBegin starts a fresh one each time.
    if (g_uCompiling)
        g_lists[g_uCompiling].push_back(std::move(g_batch));
    else if (g_pFrame)
        RecordBatch(g_batch);
}

extern "C" void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    static const auto s_pfnNext = NextDefinition<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glColor4f");
    if (g_bInBatch)
    {
        const float af[4] = {r, g, b, a};
        // Same rounding as for a draw's single colour: 1.0 gives 255, 0.5 gives 128.
        for (int i = 0; i < 4; ++i)
            g_abColor[i] = uint8_t(std::clamp(af[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    s_pfnNext(r, g, b, a);
}

extern "C" void glTexCoord2f(GLfloat s, GLfloat t)
{
    static const auto s_pfnNext = NextDefinition<void (*)(GLfloat, GLfloat)>("glTexCoord2f");
    if (g_bInBatch)
    {
        g_afTexCoord[0] = s, g_afTexCoord[1] = t;
        g_bTexCoord = true;
    }
    s_pfnNext(s, t);
}

extern "C" void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    static const auto s_pfnNext = NextDefinition<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
    if (g_bInBatch)
    {
        g_batch.positions.insert(g_batch.positions.end(), {x, y, z, 1.0f});
        // GL applies the current colour to every vertex, so the last one set is stored again with
        // each.
        g_batch.colors.insert(g_batch.colors.end(), g_abColor, g_abColor + 4);
        if (g_bTexCoord)
        {
            // Coordinates from the first vertex that has them on; the earlier ones take (0, 0).
            g_batch.texCoords.resize(g_batch.positions.size() / 2 - 2, 0.0f);
            g_batch.texCoords.insert(g_batch.texCoords.end(), g_afTexCoord, g_afTexCoord + 2);
        }
    }
    s_pfnNext(x, y, z);
}

// Empties the frame and makes it the target of the wrappers above. The frame is not owned here: it
// must stay alive and in place until StopRecordingDraws.
void StartRecordingDraws(SRecordedFrame* pFrame)
{
    *pFrame = SRecordedFrame();
    // The map holds indices into the previous frame's texture list, which would be wrong for the
    // new one.
    g_recordedTextures.clear();
    g_pFrame = pFrame;
}

void StopRecordingDraws()
{
    g_pFrame = nullptr;
    g_recordedTextures.clear();
}

CRecordedFrameFloor::~CRecordedFrameFloor()
{
    // Texture names belong to their context, so it has to exist and be made current before they
    // are deleted.
    if (m_window.hContext && !m_textures.empty())
    {
        m_window.MakeCurrent();
        glDeleteTextures(GLsizei(m_textures.size()), m_textures.data());
    }
}

// Uploads the recorded textures into the current context and returns null, or the reason for a
// failure. The frame is kept by pointer and its vertices are drawn from its own memory, so it has
// to outlive the replay unchanged; a recording error returned here also points into it.
const char* CRecordedFrameFloor::Load(const SRecordedFrame& frame)
{
    if (!frame.strError.empty())
        return frame.strError.c_str();
    if (frame.draws.empty())
        return "the recorded frame draws nothing";
    m_pFrame = &frame;
    // Matches the tight rows written by RecordTexture; the default of 4 is put back after the
    // uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const SRecordedTexture& texture : frame.textures)
    {
        GLuint uTexture = 0;
        glGenTextures(1, &uTexture);
        // Names are added in the frame's order, because Frame uses a draw's texture index directly
        // as an index into this list.
        m_textures.push_back(uTexture);
        glBindTexture(GL_TEXTURE_2D, uTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, texture.iMinFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texture.iMagFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, texture.iWrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, texture.iWrapT);
        // Limits the chain to the levels recorded: with three levels the last is 2. Otherwise a
        // mipmapping filter would find levels missing, and GL would treat the texture as
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(texture.levels.size()) - 1);
        for (size_t i = 0; i < texture.levels.size(); ++i)
        {
            const SRecordedTexture::SLevel& level = texture.levels[i];
            glTexImage2D(GL_TEXTURE_2D, GLint(i), texture.iInternalFormat, level.iWidth, level.iHeight, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, level.rgba.data());
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Turned on once for good: every recorded draw has positions, and Frame never turns the array
    // off.
    glEnableClientState(GL_VERTEX_ARRAY);
    glClearColor(0, 0, 0, 1);
    // GL keeps an error until it is asked for, so this one check covers all the calls above.
    return glGetError() == GL_NO_ERROR ? nullptr : "an OpenGL call failed";
}

// Draws the whole recorded frame and presents it. Load must have succeeded and its context must be
// current. Recording must be stopped by then: the draws below pass through the wrapper above,
// which would otherwise add them to the frame being recorded.
void CRecordedFrameFloor::Frame()
{
    // glClear obeys the scissor box and the depth mask, and the last draw of the previous frame
    // may have left either one restrictive.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // What a plain program sets between two draws: only what differs.
    const SRecordedDraw* pLast = nullptr;
    for (const SRecordedDraw& d : m_pFrame->draws)
    {
        const bool bFirst = pLast == nullptr;
        // The first draw has no predecessor, so it stands in for its own to keep the reference
        // valid; bFirst then forces the settings that the comparison would skip.
        const SRecordedDraw& last = bFirst ? d : *pLast;
        if (bFirst || std::memcmp(d.afProjection, last.afProjection, sizeof(d.afProjection)) != 0)
        {
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(d.afProjection);
        }
        if (bFirst || std::memcmp(d.afModelview, last.afModelview, sizeof(d.afModelview)) != 0)
        {
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(d.afModelview);
        }
        if (bFirst || std::memcmp(d.aiViewport, last.aiViewport, sizeof(d.aiViewport)) != 0)
            glViewport(d.aiViewport[0], d.aiViewport[1], d.aiViewport[2], d.aiViewport[3]);
        Switch(GL_SCISSOR_TEST, d.bScissor, last.bScissor, bFirst);
        if (d.bScissor && (bFirst || std::memcmp(d.aiScissor, last.aiScissor, sizeof(d.aiScissor)) != 0))
            glScissor(d.aiScissor[0], d.aiScissor[1], d.aiScissor[2], d.aiScissor[3]);
        Switch(GL_BLEND, d.bBlend, last.bBlend, bFirst);
        if (bFirst || d.iBlendSrc != last.iBlendSrc || d.iBlendDst != last.iBlendDst)
            glBlendFunc(GLenum(d.iBlendSrc), GLenum(d.iBlendDst));
        Switch(GL_ALPHA_TEST, d.bAlphaTest, last.bAlphaTest, bFirst);
        if (bFirst || d.iAlphaFunc != last.iAlphaFunc || d.fAlphaRef != last.fAlphaRef)
            glAlphaFunc(GLenum(d.iAlphaFunc), d.fAlphaRef);
        Switch(GL_DEPTH_TEST, d.bDepthTest, last.bDepthTest, bFirst);
        if (bFirst || d.iDepthFunc != last.iDepthFunc)
            glDepthFunc(GLenum(d.iDepthFunc));
        if (bFirst || d.bDepthMask != last.bDepthMask)
            glDepthMask(d.bDepthMask ? GL_TRUE : GL_FALSE);
        Switch(GL_CULL_FACE, d.bCull, last.bCull, bFirst);
        if (bFirst || d.iCullFace != last.iCullFace || d.iFrontFace != last.iFrontFace)
        {
            glCullFace(GLenum(d.iCullFace));
            glFrontFace(GLenum(d.iFrontFace));
        }
        // A negative index means the draw had no texture; it only switches texturing off and is
        // never used to look up a name.
        Switch(GL_TEXTURE_2D, d.iTexture >= 0, last.iTexture >= 0, bFirst);
        if (d.iTexture >= 0 && (bFirst || d.iTexture != last.iTexture))
            glBindTexture(GL_TEXTURE_2D, m_textures[size_t(d.iTexture)]);
        if (bFirst || d.iTexEnvMode != last.iTexEnvMode)
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, d.iTexEnvMode);
        // The vertex pointer is set for each draw, as every record has its own arrays. A stride of
        // 0 fits the tight four-float positions that the recorder stores.
        glVertexPointer(4, GL_FLOAT, 0, d.positions.data());
        SwitchArray(GL_COLOR_ARRAY, !d.colors.empty(), !last.colors.empty(), bFirst);
        // The single colour is set again for each draw without an array, because GL leaves the
        // current colour undefined after drawing with a colour array.
        if (d.colors.empty())
            glColor4ubv(d.abColor);
        else
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, d.colors.data());
        SwitchArray(GL_TEXTURE_COORD_ARRAY, !d.texCoords.empty(), !last.texCoords.empty(), bFirst);
        if (!d.texCoords.empty())
            glTexCoordPointer(2, GL_FLOAT, 0, d.texCoords.data());
        glDrawElements(d.eMode, GLsizei(d.indices.size()), GL_UNSIGNED_INT, d.indices.data());
        pLast = &d;
    }
    m_window.Present();
}
