// The game's files made from the level sources through the game's own writers.
#include "content/tools/GameFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/core/3DMath.h"
#include "engine/core/DataHeader.h"
#include "engine/core/FileStream.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/Material.h"
#include "engine/render/MeshData.h"
#include "engine/render/3DTextureRaw.h"
#include "frontend/Menus.h"
#include "game/ConstructFile.h"
#include "game/levels/JigsawLevel.h"
#include "game/levels/Match3Level.h"
#include "game/levels/ShootLevel.h"
#include "game/levels/SlidingLevel.h"
#include "frontend/ScreenLayeredMenu.h"
#include "game/hud/Hint.h"
#include "game/hud/Stars.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/StageAction.h"
#include "game/scene/Tooltip.h"
#include "platform/win32/Utf.h"

namespace fs = std::filesystem;

// Goes into the data header of the .raw files, either through WriteDataHeader here or through the
// game's writers that take the name as an argument. A change reaches all of those files at once.
const char* const g_pszContentAppName = "Brannoc";
// Ends in a slash because GameFileName joins it to the name without a separator. Under the staging
// folder it therefore becomes a subfolder, which WriteFile creates on demand.
const char* const g_pszContentRawPrefix = "_raw.full.Win32/";

namespace
{
// Texture words of every textured part: shareable by name; the game's filter flags.
constexpr DWORD kTextureFlags = 0x01;
constexpr DWORD kFilterFlags = 0x52;
// Object flags of the definition.
constexpr DWORD kVisible = 0x01;
// Definition gives a source object both flags and takes one away per state word. The clock face,
// the speaker labels and the screen layers are built with kVisible alone.
constexpr DWORD kClickable = 0x02;
// Toolbar pictures: a cell of 128 texels of the 1024-texel sheet, drawn 64 virtual pixels wide.
constexpr float kIconHalf = 32.0f;
// With a sheet of 1024 texels this makes 8 cells to a row, the literal 8 that ToolbarPictures
// divides by. Change the cell or the sheet size and that literal has to follow.
constexpr int kIconCell = 128;
constexpr float kSheet = 1024.0f;
// Cells skipped before the first silhouette: 32 cells are four full rows of 8, the upper half of
// the sheet. Icon numbers 0 to 31 then land in the lower half, and a larger number would point
// below the sheet.
constexpr int kSilhouetteCells = 32;

std::string Where(const SLevelSource& source, int iLine)
{
    return source.strName + ".txt line " + std::to_string(iLine);
}

// Opens the file for writing (folders made first) and hands its stream to the writer.
bool WriteFile(const std::string& strPath, const std::function<bool(CStream*)>& write, std::string* pError)
{
    // The error code keeps create_directories from throwing and is not looked at afterwards. If
    // the folder could not be made, opening the file fails just below and gives the message
    // instead.
    std::error_code ec;
    fs::create_directories(fs::path(strPath).parent_path(), ec);
    const std::u16string path = Utf8ToUtf16(strPath);
    CFileStream stream(STREAM_WRITE, path.c_str());
    // The stream calls report failure by a negative value, so success is tested with >= 0
    // throughout. The comma in the return assigns the message first and then yields false, a form
    // used in many places here.
    if (stream.Open() < 0)
        return *pError = "cannot create " + strPath, false;
    const bool bWritten = write(&stream);
    // Close runs before either result is judged, so the stream is closed after a failed write too.
    // Its own result counts as well, because buffered data may reach the disk only at this point.
    const bool bClosed = stream.Close() >= 0;
    if (!bWritten || !bClosed)
        return *pError = "cannot write " + strPath, false;
    return true;
}

// Pixel size of a PNG from its header, 0 x 0 when the file is not one.
bool PngSize(const std::string& strPath, int* pW, int* pH)
{
    // A PNG starts with 8 signature bytes, then the length and type of the header chunk, 4 bytes
    // each, so 24 bytes reach just past the width at 16 and the height at 20. Both are big-endian:
    // 00 00 04 00 is 1024. If the read or the letters fail, the outputs keep what the caller put
    // in them, which is 0 for both callers.
    std::ifstream in(strPath, std::ios::binary);
    unsigned char b[24] = {};
    if (!in.read(reinterpret_cast<char*>(b), sizeof b) || b[1] != 'P' || b[2] != 'N' || b[3] != 'G')
        return false;
    *pW = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    *pH = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
    // A size of zero fails, and so does one with its top bit set, which comes out negative. The
    // callers pass the sizes to BoxQuad, which divides by them.
    return *pW > 0 && *pH > 0;
}

// Splits at the first comma, so "12,5" gives 12 and 5 and a text without a comma fails. *pA may
// already be changed when the second number turns out bad, so the outputs count only after a true
// result.
bool ParsePair(const std::string& s, double* pA, double* pB)
{
    const size_t comma = s.find(',');
    return comma != std::string::npos && ParseDouble(s.substr(0, comma), pA) && ParseDouble(s.substr(comma + 1), pB);
}

// (x0, y0) is the corner that gets (u0, v0), and (x1, y1) the opposite one with (u1, v1). Setting
// bQuad is what separates the part from a default-made SModelPart, which the builders below use as
// an empty placeholder.
SModelPart Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                const std::string& strTexture)
{
    SModelPart part;
    part.bQuad = true;
    part.quad = {x0, y0, x1, y1, u0, v0, u1, v1, strTexture};
    return part;
}

// Shows a box with texels of the same size, one texel per pixel, taken from (iTexX, iTexY). A box
// of 50 x 40 at (100, 200), read from the same place of a 1024 sheet, gets u from 100/1024 to
// 150/1024 and v from 200/1024 to 240/1024. The float texture size keeps these divisions from
// being cut to whole numbers.
SModelPart BoxQuad(const SRect& r, const std::string& strTexture, float fTexW, float fTexH, int iTexX, int iTexY)
{
    return Quad(float(r.x), float(r.y), float(r.x + r.w), float(r.y + r.h), iTexX / fTexW, iTexY / fTexH,
                (iTexX + r.w) / fTexW, (iTexY + r.h) / fTexH, strTexture);
}
} // namespace

// The result is relative, so callers put the staging folder and a slash in front of it.
std::string GameFileName(const std::string& strName)
{
    return g_pszContentRawPrefix + strName;
}

// Makes one draw part per entry of the list, empty entries included, so a part's number in the
// file is its index in the list. The builders rely on this to match parts with scene objects. A
// first pass counts the quads to size the buffers and a second one fills them.
bool WriteModel(const std::string& strPath, const std::vector<SModelPart>& parts, std::string* pError)
{
    // TooltipScene returns an empty list after reporting a bad picture line, and WriteLabels can
    // end up with one when no label was good. Both stop here, before the loader is set up.
    if (parts.empty())
        return *pError = strPath + ": a model needs a part", false;
    // Empty parts take no room in the buffers. Three parts of which two are quads need 8 vertices
    // and 12 indices, while the part table still has three entries.
    DWORD nQuads = 0;
    for (const SModelPart& p : parts)
        nQuads += p.bQuad;
    // The loader works with pointers into these two locals, so they are declared before it and
    // outlive it. The math pointer is the one shared field set here; the rest stay zero.
    C3DMath math;
    SSharedInfos infos{};
    infos.m_pMath = &math;
    C3DMeshLoader loader(&infos);
    if (loader.Create(static_cast<DWORD>(parts.size()), 4 * nQuads, 6 * nQuads) < 0)
        return *pError = strPath + ": the model is too large", false;
    SMeshData* d = loader.m_pData;
    d->m_dwIndexType = 1;
    DWORD v = 0, i = 0;
    for (size_t k = 0; k < parts.size(); ++k)
    {
        SDrawPart& part = d->m_pParts[k];
        // Part k begins at the running vertex v and index i. An empty part leaves the loop right
        // after this with v and i unchanged, so the next quad starts at the same place and the
        // empty part keeps its zero counts.
        part = {static_cast<int32_t>(k), static_cast<int32_t>(v), 0, static_cast<int32_t>(i), 0, 0, 1, 0};
        if (!parts[k].bQuad)
            continue;
        const SQuad& q = parts[k].quad;
        // Corners run round the box from (x0, y0): with y growing downwards that is top left, top
        // right, bottom right, bottom left. The index list further down depends on this order.
        const float corners[4][4] = {
            {q.x0, q.y0, q.u0, q.v0}, {q.x1, q.y0, q.u1, q.v0}, {q.x1, q.y1, q.u1, q.v1}, {q.x0, q.y1, q.u0, q.v1}};
        for (int c = 0; c < 4; ++c)
        {
            FLOAT* pPos = d->m_pPositions + 3 * size_t(v + c);
            pPos[0] = corners[c][0];
            pPos[1] = corners[c][1];
            pPos[2] = 0.0f;
            d->m_pTexCoords[2 * size_t(v + c)] = corners[c][2];
            d->m_pTexCoords[2 * size_t(v + c) + 1] = corners[c][3];
            d->m_pDiffuse[v + c] = 0xFFFFFFFF;
            d->m_pNormals[3 * size_t(v + c) + 2] = -1.0f;
        }
        // Two triangles share the diagonal from corner 0 to corner 2. The numbers start at 0 again
        // for each quad, with no v added, because the part record holds its first vertex. Adding v
        // here would count the offset twice.
        const DWORD quad[6] = {0, 1, 2, 0, 2, 3};
        for (int n = 0; n < 6; ++n)
            d->m_pIndices[i + n] = quad[n];
        part.m_iVertexCount = 4;
        part.m_iIndexCount = 6;
        part.m_iPrimitiveCount = 2;
        // Collision boxes come with an empty texture name. They get no name and no flags, just
        // their geometry.
        if (!q.strTexture.empty())
        {
            // Each part owns a slot of MESH_NAME_SIZE characters. The test refuses a name that
            // would fill its slot completely, so at least one character stays free after the
            // longest accepted name. The loader's buffers exist by now, so they are freed before
            // this early return.
            if (q.strTexture.size() >= MESH_NAME_SIZE)
            {
                loader.Free();
                return *pError = strPath + ": the texture name " + q.strTexture + " is too long", false;
            }
            std::copy(q.strTexture.begin(), q.strTexture.end(), d->m_pTextureNames + k * MESH_NAME_SIZE);
            d->m_pTextureFlags[k] = kTextureFlags;
            d->m_pFilterFlags[k] = kFilterFlags;
        }
        v += 4;
        i += 6;
    }
    const DWORD dwComponents = MESH_POSITION | MESH_NORMAL | MESH_DIFFUSE | MESH_TEXCOORD | MESH_MATERIAL |
                               MESH_TEXTURE_NAME | MESH_TEXTURE_FLAGS | MESH_FILTER_FLAGS;
    // The lambda holds the loader by reference, and WriteFile has called it and returned before
    // Free runs on the next line. The buffers are released whether or not the write worked.
    const bool bOk = WriteFile(
        strPath, [&](CStream* pStream) { return loader.Write3dx(pStream, dwComponents) >= 0; }, pError);
    loader.Free();
    return bOk;
}

// The lookups below are const yet add to *pProblems, because the list belongs to the caller. They
// write through the pointer directly, so it has to point to a list for as long as this object is
// used.
CContentFiles::CContentFiles(const SGameSource& game, const SContentNames& names, SFileProblems* pProblems)
    : m_game(game), m_names(names), m_pProblems(pProblems)
{
}

// Gives the string index for a key, or -1. An empty key or "-" means that no text is wanted and
// adds no problem; an unknown key also gives -1 but is reported. A caller that sees -1 can
// therefore go on, and the problem list decides in the end.
int CContentFiles::Text(const std::string& strWhere, const std::string& strKey) const
{
    if (strKey.empty() || strKey == "-")
        return -1;
    auto it = m_names.strings.find(strKey);
    if (it == m_names.strings.end())
    {
        m_pProblems->Add(strWhere, "no text " + strKey);
        return -1;
    }
    return it->second;
}

// Follows the rule of Text, with SOUND_NONE in place of -1: "-" and an empty name are silent, an
// unknown name is reported. The index is cut to 16 bits, the width the file records use.
unsigned short CContentFiles::Sound(const std::string& strWhere, const std::string& strName) const
{
    if (strName.empty() || strName == "-")
        return SOUND_NONE;
    auto it = m_names.sounds.find(strName);
    if (it == m_names.sounds.end())
    {
        m_pProblems->Add(strWhere, "no sound " + strName);
        return SOUND_NONE;
    }
    return static_cast<unsigned short>(it->second);
}

// Has no word for "no level", so every name that is not found is a problem. NextLevel handles the
// optional forms before it calls this.
int CContentFiles::Level(const std::string& strWhere, const std::string& strName) const
{
    const int i = m_game.LevelIndex(strName);
    if (i < 0)
        m_pProblems->Add(strWhere, "no level " + strName);
    return i;
}

// The index found is the number in the file name "_tooltip_N" as well as the one stored in links
// and modes, so the order of the source list matters. With two tooltips of one name the first is
// taken. An empty name is reported like an unknown one.
int CContentFiles::Tooltip(const std::string& strWhere, const std::string& strName) const
{
    for (size_t i = 0; i < m_game.tooltips.size(); ++i)
        if (m_game.tooltips[i].strName == strName)
            return static_cast<int>(i);
    m_pProblems->Add(strWhere, "no tooltip " + strName);
    return -1;
}

// Makes one scene object per source object in the same order. Object indices in references, model
// parts and mask settings all count on that, so an object with a bad field is reported and still
// added; leaving it out would shift those after it.
SElementDefinition CContentFiles::Definition(const SLevelSource& source) const
{
    SElementDefinition def;
    def.fBackgroundWidth = static_cast<FLOAT>(source.iBackgroundW);
    def.fBackgroundHeight = static_cast<FLOAT>(source.iBackgroundH);
    for (const SObjectSource& o : source.objects)
    {
        const std::string where = Where(source, o.iLine);
        SSceneObject s{};
        s.dwKind = static_cast<DWORD>(o.iKind);
        const int iKey = Text(where, o.strKey);
        // All bits set marks an object without a name text, the same value that the clock, the
        // labels and the screen layers store.
        s.dwKey = iKey < 0 ? 0xFFFFFFFFu : static_cast<DWORD>(iKey);
        s.dwFlags = kVisible | kClickable;
        std::vector<std::string> states;
        if (!ParseList(o.pNode->FieldOr("state", ""), &states))
            m_pProblems->Add(where, "a bad state list");
        // The words add up: "hidden,inactive" clears both flags. An unknown word is reported and
        // leaves the flags as they are.
        for (const std::string& st : states)
        {
            if (st == "hidden")
                s.dwFlags &= ~kVisible;
            else if (st == "inactive")
                s.dwFlags &= ~kClickable;
            else
                m_pProblems->Add(where, "no state " + st);
        }
        s.vCentre = {static_cast<FLOAT>(o.rect.CentreX()), static_cast<FLOAT>(o.rect.CentreY()), 0.0f};
        s.vSparkle = s.vCentre;
        // Without a hint field the value is half the longer side of the box: 30 for a box of 60 x
        // 40. The field replaces it.
        double fHint = std::max(o.rect.w, o.rect.h) / 2.0;
        if (const std::string* p = o.pNode->Field("hint"); p && !ParseDouble(*p, &fHint))
            m_pProblems->Add(where, "a bad hint value");
        s.fHintValue = static_cast<FLOAT>(fHint);
        // Stored one higher than the tooltip's index, so that 0 can mean "no tooltip", the value s
        // starts with. The first tooltip becomes 1, and the -1 of an unknown name becomes 0.
        if (const std::string* p = o.pNode->Field("tooltip"))
            s.wTooltipLink = static_cast<WORD>(Tooltip(where, *p) + 1);
        // Both factors stay 0 when the field is absent. A field that is present must be a pair
        // such as "0.1,0.2".
        double px = 0, py = 0;
        if (const std::string* p = o.pNode->Field("parallax"); p && !ParsePair(*p, &px, &py))
            m_pProblems->Add(where, "a bad parallax");
        s.fParallaxX = static_cast<FLOAT>(px);
        s.fParallaxY = static_cast<FLOAT>(py);
        def.objects.push_back(s);
    }
    return def;
}

// Builds the picture model of a level. Each case pushes exactly one part, an empty one where there
// is nothing to show, so part k belongs to object k. The scene sheets are laid out like the scene
// itself, which is why a box's own position serves as its texel position too.
std::vector<SModelPart> CContentFiles::LevelScene(const SLevelSource& level) const
{
    std::vector<SModelPart> parts;
    for (const SObjectSource& o : level.objects)
    {
        switch (o.eLayer)
        {
        case LAYER_BACK:
            // A back object that the scene's picture does not draw may show a picture of its own over its box
            // (a mini-game's board).
            if (!o.strDraw.empty())
                parts.push_back(
                    BoxQuad(o.rect, ScenePictureName(level.strName, ""), kSheet, kSheet, o.rect.x, o.rect.y));
            else if (const std::string* pPicture = o.pNode->Field("picture"))
                parts.push_back(Quad(float(o.rect.x), float(o.rect.y), float(o.rect.x + o.rect.w),
                                     float(o.rect.y + o.rect.h), 0, 0, 1, 1, *pPicture));
            else
                parts.emplace_back();
            break;
        // An object without a drawing routine has nothing on the sheet and gets an empty part.
        // Leaving the part out would move the later objects onto the wrong pictures.
        case LAYER_OBJECTS:
            parts.push_back(o.strDraw.empty() ? SModelPart()
                                              : BoxQuad(o.rect, ScenePictureName(level.strName, "_objects"), kSheet,
                                                        kSheet, o.rect.x, o.rect.y));
            break;
        // Unlike the two layers above, this one makes a textured part whether or not the object
        // names a drawing routine.
        case LAYER_FRONT:
            parts.push_back(
                BoxQuad(o.rect, ScenePictureName(level.strName, "_front"), kSheet, kSheet, o.rect.x, o.rect.y));
            break;
        case LAYER_SIGN:
            // A sign's picture holds the sign alone, stretched over the box.
            parts.push_back(Quad(float(o.rect.x), float(o.rect.y), float(o.rect.x + o.rect.w),
                                 float(o.rect.y + o.rect.h), 0, 0, 1, 1, o.pNode->FieldOr("picture", "")));
            break;
        }
    }
    return parts;
}

// One plain box per object, in object order and whatever the object's state, so box k belongs to
// object k. With no texture name the 1 x 1 texture size merely keeps the division in BoxQuad
// valid; WriteModel stores no name or flags for these parts.
std::vector<SModelPart> CContentFiles::CollisionBoxes(const SLevelSource& source) const
{
    std::vector<SModelPart> parts;
    for (const SObjectSource& o : source.objects)
        parts.push_back(BoxQuad(o.rect, "", 1, 1, 0, 0));
    return parts;
}

// The quads are centred on the origin, 32 to each side, so whoever places one gives the middle of
// the picture. An object without an icon gets an empty part, which keeps part numbers equal to
// object indices.
std::vector<SModelPart> CContentFiles::ToolbarPictures(const SLevelSource& level) const
{
    std::vector<SModelPart> parts;
    const std::string strSheet = ScenePictureName(level.strName, "_icons");
    for (const SObjectSource& o : level.objects)
    {
        if (o.iIcon < 0)
        {
            parts.emplace_back();
            continue;
        }
        // Icon 5 becomes cell 37, which is column 5 of row 4. Its corner is at texel (640, 512),
        // so u runs from 0.625 to 0.75 and v from 0.5 to 0.625.
        const int cell = o.iIcon + kSilhouetteCells;
        const float u = float((cell % 8) * kIconCell), v = float((cell / 8) * kIconCell);
        parts.push_back(Quad(-kIconHalf, -kIconHalf, kIconHalf, kIconHalf, u / kSheet, v / kSheet,
                             (u + kIconCell) / kSheet, (v + kIconCell) / kSheet, strSheet));
    }
    return parts;
}

std::vector<SModelPart> CContentFiles::TooltipScene(const SLevelSource& tooltip) const
{
    // The picture's left half holds the layer back at (box - origin), its right half the layer objects 512 texels
    // further.
    std::vector<SModelPart> parts;
    // Without a usable picture line the function reports it and returns an empty list. WriteModel
    // then refuses that list, so the tooltip fails there as well.
    const SSourceNode* pPicture = tooltip.root.Child("picture");
    double ox = 0, oy = 0;
    if (!pPicture || pPicture->args.size() != 1 || !ParsePair(pPicture->FieldOr("origin", ""), &ox, &oy))
    {
        m_pProblems->Add(tooltip.strName + ".txt", "\"picture NAME origin=X,Y\" is missing");
        return parts;
    }
    for (const SObjectSource& o : tooltip.objects)
    {
        // With origin 300,200 a box at (340, 250) is read from texel (40, 50) on the back layer
        // and from (552, 50) on the object layer. The origin is subtracted from the texel position
        // alone; the quad itself stays at its place in the scene.
        const int tx = o.rect.x - int(ox) + (o.eLayer == LAYER_OBJECTS ? 512 : 0), ty = o.rect.y - int(oy);
        parts.push_back(o.strDraw.empty() ? SModelPart() : BoxQuad(o.rect, pPicture->args[0], 1024, 512, tx, ty));
    }
    return parts;
}

// Turns a comma-separated list of names into object references. "@lid" is the tooltip's own object
// lid, and "lid" is that object in the tooltip's scene. It stops at the first bad name, and
// references found before it stay in *pRefs.
bool CContentFiles::ActionRefs(const std::string& strWhere, const SLevelSource& tooltip, int iTooltip, int iScene,
                               const std::string& strList, std::vector<unsigned short>* pRefs) const
{
    std::vector<std::string> names;
    if (!ParseList(strList, &names))
    {
        m_pProblems->Add(strWhere, "a bad list " + strList);
        return false;
    }
    for (const std::string& name : names)
    {
        const bool bOwn = name[0] == '@';
        // Without a valid scene a plain name has no owner and ends as "no object", while names
        // with @ can still be found. Each reference carries the number of its owner, the tooltip
        // or the level, next to the object's index.
        const SLevelSource* pOwner = bOwn ? &tooltip : iScene >= 0 ? &m_game.levels[size_t(iScene)] : nullptr;
        const int iObject = pOwner ? pOwner->ObjectIndex(bOwn ? name.substr(1) : name) : -1;
        if (iObject < 0 || iObject > 255)
        {
            m_pProblems->Add(strWhere, "no object " + name);
            return false;
        }
        pRefs->push_back(MakeObjectRef(bOwn, bOwn ? DWORD(iTooltip) : DWORD(iScene), DWORD(iObject)));
    }
    return true;
}

// Reads one tooltip source and writes its data, picture and collision files. The result tells
// whether the files were written. Mistakes in single fields are added to the problem list and the
// writing goes on, so one run shows as many of them as possible; WriteAll looks at that list at
// the end.
bool CContentFiles::WriteTooltip(const std::string& strStage, size_t iTooltip)
{
    const SLevelSource& t = m_game.tooltips[iTooltip];
    const std::string where = t.strName + ".txt";
    const SSourceNode* pScene = t.root.Child("scene");
    // A scene line that is absent or has the wrong number of words gives -1 silently here, and the
    // message below covers it. A wrong level name is reported by Level first.
    const int iScene = pScene && pScene->args.size() == 1 ? Level(where, pScene->args[0]) : -1;
    const SSourceNode* pStart = t.root.Child("start");
    if (iScene < 0 || !pStart || pStart->args.size() != 1)
    {
        m_pProblems->Add(where, "\"scene LEVEL\" and \"start closed|open\" are needed");
        return false;
    }
    const SLevelSource& scene = m_game.levels[size_t(iScene)];
    const BYTE bHidden = pStart->FieldOr("hidden", "0") == "1";
    // Any word but "open" is taken as closed.
    const DWORD dwStart = pStart->args[0] == "open" ? TOOLTIP_OPEN : TOOLTIP_CLOSED;
    double fOffset = 0;
    if (!ParseDouble(pStart->FieldOr("offset", "0"), &fOffset))
        m_pProblems->Add(where, "a bad offset");
    const WORD wOpenSound = Sound(where, pStart->FieldOr("open-sound", "-"));
    const int iTooltipIndex = static_cast<int>(iTooltip);

    // Looks up an object in the tooltip or in the scene, as the caller chooses, and names that
    // owner in the message. The -1 of a failed search is passed on, and head turns it into
    // TOOLTIP_NO_OBJECT.
    auto object = [&](const SSourceNode* p, const std::string& strName, const SLevelSource& owner)
    {
        const int i = owner.ObjectIndex(strName);
        if (i < 0)
            m_pProblems->Add(Where(t, p->iLine), "no object " + strName + " in " + owner.strName);
        return i;
    };
    // Shared by the completion of a zone and the groups of a use zone. Fields that are absent add
    // nothing, so a line may carry any mix of them.
    auto actions = [&](const SSourceNode* p, STooltipActionsFile* pActions)
    {
        const std::string w = Where(t, p->iLine);
        if (const std::string* pStage = p->Field("set-stage"))
        {
            // The stage number is paired with the tooltip's own scene, so a tooltip can set a
            // stage of that level alone.
            int n = 0;
            if (!ParseInt(*pStage, &n) || n < 0 || n > 255)
                m_pProblems->Add(w, "a bad stage " + *pStage);
            else
                pActions->setStage.push_back(MakeLevelPair(DWORD(iScene), DWORD(n)));
        }
        ActionRefs(w, t, iTooltipIndex, iScene, p->FieldOr("show", ""), &pActions->show);
        ActionRefs(w, t, iTooltipIndex, iScene, p->FieldOr("hide", ""), &pActions->hide);
        ActionRefs(w, t, iTooltipIndex, iScene, p->FieldOr("deactivate", ""), &pActions->deactivate);
        ActionRefs(w, t, iTooltipIndex, iScene, p->FieldOr("activate", ""), &pActions->activate);
    };
    // Fills the start that slot and use links have in common. The line's single argument names the
    // tooltip's own object, and the caller passes the scene object it has found. A line without
    // exactly one argument gets no own object and no message.
    auto head = [&](const SSourceNode* p, int iSceneObject)
    {
        STooltipLinkHead h;
        const int iOwn = p->args.size() == 1 ? object(p, p->args[0], t) : -1;
        h.wTooltipObject = iOwn < 0 ? TOOLTIP_NO_OBJECT : WORD(iOwn);
        h.wLevel = WORD(iScene);
        h.wLevelObject = iSceneObject < 0 ? TOOLTIP_NO_OBJECT : WORD(iSceneObject);
        return h;
    };

    const SElementDefinition def = Definition(t);
    // Both records are declared out here, not inside the branches, because write refers to them by
    // reference and is called much later, inside WriteFile. Moving them into their branch would
    // leave that reference dangling.
    std::function<bool(CStream*)> write;
    STooltipZoneFile zone;
    STooltipUseZoneFile use;
    if (t.strType == "zone")
    {
        zone.bHidden = bHidden;
        zone.dwStartState = dwStart;
        zone.fOpenOffset = static_cast<FLOAT>(fOffset);
        zone.wOpenSound = wOpenSound;
        // One link per slot line. The scene object is looked up even when the field is absent, so
        // a slot without it is reported as an unknown object.
        for (const SSourceNode* p : t.root.Children("slot"))
            zone.links.push_back({head(p, object(p, p->FieldOr("scene", ""), scene)),
                                  Text(Where(t, p->iLine), p->FieldOr("text", "-"))});
        // The line is optional; without it the completion keeps the defaults of STooltipZoneFile.
        if (const SSourceNode* p = t.root.Child("complete"))
        {
            zone.iCompletionText = Text(Where(t, p->iLine), p->FieldOr("text", "-"));
            zone.wCompletionSound = Sound(Where(t, p->iLine), p->FieldOr("sound", "-"));
            actions(p, &zone.completion);
        }
        write = [&](CStream* s) { return WriteTooltipZone(s, zone); };
    }
    else
    {
        use.bHidden = bHidden;
        use.dwStartState = dwStart;
        use.fOpenOffset = static_cast<FLOAT>(fOffset);
        use.wOpenSound = wOpenSound;
        // Runs in step with use.links: each use line adds one link and one name, an empty name if
        // the line has none. A position in this list is therefore also the number of the link,
        // which the groups below store.
        std::vector<std::string> zoneNames;
        for (const SSourceNode* p : t.root.Children("use"))
        {
            const std::string w = Where(t, p->iLine);
            std::vector<std::string> accepts;
            if (!ParseList(p->FieldOr("accepts", ""), &accepts) || accepts.empty())
                m_pProblems->Add(w, "a use line accepts at least one scene object");
            STooltipUseLinkFile link;
            // Becomes the first accepted object that exists. A wrong name leaves it negative, so
            // the next good one takes its place and becomes the link's scene object.
            int iFirst = -1;
            for (const std::string& a : accepts)
            {
                const int i = object(p, a, scene);
                // A key holds the level in its upper half and the object in its lower half: object
                // 12 of level 3 is 3 * 65536 + 12 = 196620.
                if (i >= 0)
                    link.keys.push_back(DWORD(iScene) * 65536u + DWORD(i));
                if (iFirst < 0)
                    iFirst = i;
            }
            link.head = head(p, iFirst);
            int iUses = 1;
            // The upper limit is the largest value of the 16-bit field that the count is stored
            // in.
            if (!ParseInt(p->FieldOr("uses", "1"), &iUses) || iUses < 1 || iUses > 65535)
                m_pProblems->Add(w, "a bad use count");
            link.wUses = WORD(iUses);
            link.iUseText = Text(w, p->FieldOr("text", "-"));
            link.wUseSound = Sound(w, p->FieldOr("sound", "-"));
            link.iRefuseText = Text(w, p->FieldOr("refuse-text", "-"));
            link.wRefuseSound = Sound(w, p->FieldOr("refuse-sound", "-"));
            link.iLastUseText = Text(w, p->FieldOr("last-text", "-"));
            use.links.push_back(link);
            zoneNames.push_back(p->args.empty() ? "" : p->args[0]);
        }
        for (const SSourceNode* p : t.root.Children("group"))
        {
            const std::string w = Where(t, p->iLine);
            STooltipUseGroupFile group;
            std::vector<std::string> zones;
            if (!ParseList(p->FieldOr("zones", ""), &zones) || zones.empty())
                m_pProblems->Add(w, "a group names its zones");
            // Groups name zones by the argument of their use line, and the file gets the position
            // of that line. All use lines have been read by now, and if two share a name the first
            // one is meant.
            for (const std::string& z : zones)
            {
                auto it = std::find(zoneNames.begin(), zoneNames.end(), z);
                if (it == zoneNames.end())
                    m_pProblems->Add(w, "no use line for the zone " + z);
                else
                    group.zones.push_back(WORD(it - zoneNames.begin()));
            }
            group.iText = Text(w, p->FieldOr("text", "-"));
            group.wSound = Sound(w, p->FieldOr("sound", "-"));
            actions(p, &group.actions);
            use.groups.push_back(group);
        }
        write = [&](CStream* s) { return WriteTooltipUseZone(s, use); };
    }

    const std::string strBase = strStage + "/" + GameFileName("_tooltip_" + std::to_string(iTooltip));
    std::string strError;
    // The steps are joined by &&, so the first failure ends the chain and strError tells about
    // that step. The .raw file holds the data header, then the object definitions, then the part
    // of this kind of tooltip.
    const bool bOk = WriteFile(
                         strBase + ".raw",
                         [&](CStream* s) {
                             return WriteDataHeader(s, DATA_HEADER_VERSION, g_pszContentAppName) &&
                                    WriteElementDefinition(s, def) && write(s);
                         },
                         &strError) &&
                     WriteModel(strBase + ".obj.3dx", TooltipScene(t), &strError) &&
                     WriteModel(strBase + ".col.3dx", CollisionBoxes(t), &strError);
    if (!bOk)
        m_pProblems->Add(where, strError);
    return bOk;
}

// Takes the clock from the one "clock" line of game.txt and writes it as a scene of a single
// object with a matching one-part model. It reads the size of the clock's picture from the staging
// folder, so the pictures have to be drawn before this is called.
bool CContentFiles::WriteClock(const std::string& strStage)
{
    const SSourceNode* p = m_game.game.Child("clock");
    if (!p)
        return m_pProblems->Add("game.txt", "no clock line"), false;
    const std::string where = "game.txt line " + std::to_string(p->iLine);
    const std::string strPicture = p->FieldOr("picture", "");
    SLevelSource clock;
    clock.strName = "game";
    SObjectSource o;
    SRect r;
    int w = 0, h = 0;
    double tx = 0, ty = 0, size = 0;
    // PngSize comes last, once the text fields have been read. A field that is wrong and a picture
    // that is not there end in the same message, and no file is written.
    if (std::sscanf(p->FieldOr("rect", "").c_str(), "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) != 4 ||
        !ParsePair(p->FieldOr("time-at", ""), &tx, &ty) || !ParseDouble(p->FieldOr("size", ""), &size) ||
        !PngSize(strStage + "/" + strPicture, &w, &h))
        return m_pProblems->Add(where, "the clock needs rect, time-at, size and its drawn picture"), false;
    // One object: the clock face, at its box in the play area's top-left corner.
    SElementDefinition def;
    def.fBackgroundWidth = 1024;
    def.fBackgroundHeight = 768;
    SSceneObject face{};
    face.dwKind = 12;
    face.dwKey = 0xFFFFFFFFu;
    face.dwFlags = kVisible;
    face.vCentre = face.vSparkle = {FLOAT(r.CentreX()), FLOAT(r.CentreY()), 0.0f};
    def.objects.push_back(face);
    // time-at counts from the corner of the clock's box: with the box at x = 10 and time-at 30,
    // the text is placed at x = 40.
    STimerFile timer;
    timer.fTextX = FLOAT(r.x + tx);
    timer.fTextY = FLOAT(r.y + ty);
    timer.fTextSize = FLOAT(size);
    const std::string strBase = strStage + "/" + GameFileName("_timer_0");
    std::string strError;
    // The box serves both as the place on the screen and as the place in the picture, so the
    // picture must keep the clock at its screen position.
    const bool bOk =
        WriteFile(
            strBase + ".raw",
            [&](CStream* s)
            {
                return WriteDataHeader(s, DATA_HEADER_VERSION, g_pszContentAppName) && WriteElementDefinition(s, def) &&
                       WriteTimerFile(s, timer);
            },
            &strError) &&
        WriteModel(strBase + ".obj.3dx", {BoxQuad(r, strPicture, float(w), float(h), r.x, r.y)}, &strError);
    if (!bOk)
        m_pProblems->Add(where, strError);
    return bOk;
}

// Writes the speaker labels as one definition, one label record and one model part each. All three
// are pushed together at the end of the loop, so a label skipped for bad fields leaves no gap and
// the numbers still agree. As with the clock, the picture must already be in the staging folder.
bool CContentFiles::WriteLabels(const std::string& strStage)
{
    const SSourceNode* pBlock = m_game.game.Child("labels");
    if (!pBlock)
        return m_pProblems->Add("game.txt", "no labels block"), false;
    const std::string strPicture = pBlock->FieldOr("picture", "");
    int w = 0, h = 0;
    if (!PngSize(strStage + "/" + strPicture, &w, &h))
        return m_pProblems->Add("game.txt", "the labels' picture " + strPicture + " is not drawn"), false;
    SElementDefinition def;
    def.fBackgroundWidth = 1024;
    def.fBackgroundHeight = 768;
    std::vector<SSceneLabel> labels;
    std::vector<SModelPart> parts;
    for (const SSourceNode* p : pBlock->Children("label"))
    {
        const std::string where = "game.txt line " + std::to_string(p->iLine);
        SRect r;
        int sx = 0, sy = 0;
        double bx = 0, by = 0;
        const std::string strSide = p->FieldOr("side", "");
        // rect is where the label lies in the picture, at is where it goes on the screen, and
        // bubble is where the speech stands. The side must be spelled out, since there is no
        // default for it.
        if (std::sscanf(p->FieldOr("rect", "").c_str(), "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) != 4 ||
            std::sscanf(p->FieldOr("at", "").c_str(), "%d,%d", &sx, &sy) != 2 ||
            !ParsePair(p->FieldOr("bubble", ""), &bx, &by) || (strSide != "left" && strSide != "right"))
        {
            m_pProblems->Add(where, "a label needs rect, at, bubble and side=left|right");
            continue;
        }
        // The label's part is drawn on the screen at its place; the object's centre is where the speech bubble
        // stands, from the screen's centre.
        SSceneObject o{};
        o.dwKind = 12;
        o.dwKey = 0xFFFFFFFFu;
        o.dwFlags = kVisible;
        o.vCentre = o.vSparkle = {FLOAT(bx), FLOAT(by), 0.0f};
        def.objects.push_back(o);
        SSceneLabel label{};
        // The size before the push is the number this label is about to get, and its part gets the
        // same one.
        label.dwPart = static_cast<DWORD>(labels.size());
        label.wWidth = static_cast<WORD>(r.w);
        label.dwSide = strSide == "left" ? LABEL_FROM_LEFT : LABEL_FROM_RIGHT;
        labels.push_back(label);
        // The part has the size of rect but stands at the screen position. With rect 0,100,200,50
        // and at 20,600 it covers x 20 to 220 and y 600 to 650, and shows the picture's texels 0
        // to 200 by 100 to 150.
        parts.push_back(BoxQuad({sx, sy, r.w, r.h}, strPicture, float(w), float(h), r.x, r.y));
    }
    const std::string strBase = strStage + "/" + GameFileName("_labels_0");
    std::string strError;
    const bool bOk = WriteFile(
                         strBase + ".raw",
                         [&](CStream* s)
                         {
                             return WriteDataHeader(s, DATA_HEADER_VERSION, g_pszContentAppName) &&
                                    WriteElementDefinition(s, def) && WriteLabelsFile(s, labels);
                         },
                         &strError) &&
                     WriteModel(strBase + ".obj.3dx", parts, &strError);
    if (!bOk)
        m_pProblems->Add("game.txt", strError);
    return bOk;
}

// iInstance ends up in the file name; WriteAll passes 0 for the intro and 1 for the outro. Bad
// numbers are reported and replaced by 0, and the files are still written, so the return value
// alone does not show that the source was good.
bool CContentFiles::WriteScreen(const std::string& strStage, const SSourceNode& screen, int iInstance)
{
    const std::string where = "game.txt line " + std::to_string(screen.iLine);
    double bx = 0, by = 0;
    if (!ParsePair(screen.FieldOr("base", ""), &bx, &by))
        m_pProblems->Add(where, "a screen needs base=X,Y");
    SElementDefinition def;
    def.fBackgroundWidth = 1024;
    def.fBackgroundHeight = 768;
    std::vector<SLayer> layers;
    std::vector<SModelPart> parts;
    for (const SSourceNode* p : screen.Children("layer"))
    {
        const std::string w = "game.txt line " + std::to_string(p->iLine);
        double zoom = 0, px = 0, py = 0;
        if (!ParseDouble(p->FieldOr("zoom", ""), &zoom) || !ParsePair(p->FieldOr("parallax", ""), &px, &py))
            m_pProblems->Add(w, "a layer needs zoom and parallax");
        // The object's centre stays at zero, since the layer's place comes from its zoom and
        // parallax and the quad is centred already. Object, layer and part are pushed in one pass,
        // which keeps their numbers equal.
        SSceneObject o{};
        o.dwKind = 12;
        o.dwKey = 0xFFFFFFFFu;
        o.dwFlags = kVisible;
        def.objects.push_back(o);
        SLayer layer{};
        layer.dwPart = static_cast<DWORD>(layers.size());
        layer.bHideWhileZooming = p->FieldOr("hide-zoom", "0") == "1";
        layer.bHideOnMenuPages = p->FieldOr("hide-menu", "0") == "1";
        layer.fZoom = FLOAT(zoom);
        layer.fParallaxX = FLOAT(px);
        layer.fParallaxY = FLOAT(py);
        layers.push_back(layer);
        // Each layer is a picture of the whole screen, centred on the model's origin.
        parts.push_back(Quad(-512, -384, 512, 384, 0, 0, 1, 1, p->FieldOr("picture", "")));
    }
    const std::string strBase = strStage + "/" + GameFileName("_menu_" + std::to_string(iInstance));
    std::string strError;
    const bool bOk = WriteFile(
                         strBase + ".raw",
                         [&](CStream* s)
                         {
                             return WriteDataHeader(s, DATA_HEADER_VERSION, g_pszContentAppName) &&
                                    WriteElementDefinition(s, def) &&
                                    CScreenLayeredMenu::WriteLayers(s, layers.data(), DWORD(layers.size()), FLOAT(bx),
                                                                    FLOAT(by), 0) >= 0;
                         },
                         &strError) &&
                     WriteModel(strBase + ".obj.3dx", parts, &strError);
    if (!bOk)
        m_pProblems->Add(where, strError);
    return bOk;
}

// Collects the settings of the "menu" line and the texts of the "item" lines, which stand beside
// that line in game.txt and not inside it.
bool CContentFiles::WriteMenuDialog(const std::string& strStage)
{
    const SSourceNode* pMenu = m_game.game.Child("menu");
    if (!pMenu)
        return m_pProblems->Add("game.txt", "no menu line"), false;
    const std::string where = "game.txt line " + std::to_string(pMenu->iLine);
    SMenuDialogSource menu;
    double fBorder = 0;
    if (!ParseDouble(pMenu->FieldOr("border", ""), &fBorder) || fBorder < 0)
        m_pProblems->Add(where, "a bad border");
    menu.fBorderSize = FLOAT(fBorder);
    menu.wClickSound = Sound(where, pMenu->FieldOr("click-sound", "-"));
    // Items without a text point past the table.
    std::fill(std::begin(menu.adwItemStrings), std::end(menu.adwItemStrings), DWORD(m_names.iStringCount));
    for (const SSourceNode* p : m_game.game.Children("item"))
    {
        int id = -1;
        // The number is an index into adwItemStrings, so it is checked before use, and a bad line
        // is skipped. When two lines give the same number, the later one stays.
        if (p->args.size() != 2 || !ParseInt(p->args[0], &id) || id < 0 || id >= int(MENU_ITEM_COUNT))
        {
            m_pProblems->Add("game.txt line " + std::to_string(p->iLine), "an item line is \"item ID TEXT\"");
            continue;
        }
        const int iText = Text("game.txt line " + std::to_string(p->iLine), p->args[1]);
        // With "-" or an unknown key the entry keeps the past-the-table value it was filled with,
        // rather than a -1 turned into a large number.
        if (iText >= 0)
            menu.adwItemStrings[id] = DWORD(iText);
    }
    std::string strError;
    const bool bOk = WriteFile(
        strStage + "/" + GameFileName("_menu_dialog.raw"),
        [&](CStream* s) { return WriteMenuDialogFile(s, g_pszContentAppName, menu) >= 0; }, &strError);
    if (!bOk)
        m_pProblems->Add(where, strError);
    return bOk;
}

// Each line may be left out: "-" then stands in for it, and Sound turns that into SOUND_NONE
// without a problem. The file is written all the same, holding that value. If the hint file fails,
// the star file is not tried.
bool CContentFiles::WriteSoundIndexFiles(const std::string& strStage)
{
    const SSourceNode* pHint = m_game.game.Child("hint-sound");
    const SSourceNode* pStar = m_game.game.Child("star-sound");
    const WORD wHint = Sound("game.txt", pHint && pHint->args.size() == 1 ? pHint->args[0] : "-");
    const WORD wStar = Sound("game.txt", pStar && pStar->args.size() == 1 ? pStar->args[0] : "-");
    std::string strError;
    const bool bOk =
        WriteFile(
            strStage + "/" + GameFileName("_menu_hint.raw"),
            [&](CStream* s) { return CHint::WriteSoundIndexFile(s, g_pszContentAppName, wHint) >= 0; }, &strError) &&
        WriteFile(
            strStage + "/" + GameFileName("_menu_stars.raw"),
            [&](CStream* s) { return CStars::WriteSoundIndexFile(s, g_pszContentAppName, wStar) >= 0; }, &strError);
    if (!bOk)
        m_pProblems->Add("game.txt", strError);
    return bOk;
}

// Every level gets a picture model and a collision model; hidden levels get the silhouettes for
// the toolbar too. The level's number in the source list is part of the file names, so reordering
// the levels renames their files.
bool CContentFiles::WriteLevelModels(const std::string& strStage, size_t iLevel)
{
    const SLevelSource& level = m_game.levels[iLevel];
    const std::string strBase = strStage + "/" + GameFileName("_level_" + std::to_string(iLevel));
    std::string strError;
    bool bOk = WriteModel(strBase + ".obj.3dx", LevelScene(level), &strError) &&
               WriteModel(strBase + ".col.3dx", CollisionBoxes(level), &strError);
    if (bOk && level.strType == "hidden")
        bOk = WriteModel(strBase + ".sil.3dx", ToolbarPictures(level), &strError);
    if (!bOk)
        m_pProblems->Add(level.strName + ".txt", strError);
    return bOk;
}

// Decodes the word that says where to go next: "-" or nothing gives -1 for no change, "end" gives
// the number of levels, and a name gives its index. With 6 levels, numbered 0 to 5, "end" is 6,
// one past the last.
int CContentFiles::NextLevel(const std::string& strWhere, const std::string& strName) const
{
    if (strName.empty() || strName == "-")
        return -1;
    if (strName == "end")
        return static_cast<int>(m_game.levels.size());
    return Level(strWhere, strName);
}

namespace
{
// Refs of level objects named by the words of a line (its arguments, or a comma-separated field).
std::vector<WORD> ObjectRefs(const SLevelSource& level, int iLevel, const std::vector<std::string>& names,
                             const std::string& strWhere, SFileProblems* pProblems)
{
    // Names that cannot be used are reported and left out, and the search goes on, whereas
    // ActionRefs stops at the first. An index above 255 counts as not found in both.
    std::vector<WORD> refs;
    for (const std::string& name : names)
    {
        const int i = level.ObjectIndex(name);
        if (i < 0 || i > 255)
            pProblems->Add(strWhere, "no object " + name);
        else
            refs.push_back(MakeObjectRef(false, DWORD(iLevel), DWORD(i)));
    }
    return refs;
}

// Keeps the -1 of Text as it is, so a record with index -1 stands for no text.
STextRecord TextRecord(int iIndex)
{
    return {iIndex, 0, 0, 0};
}

// Accepts the kinds that can serve as a mode: those below MODE_BLOCK_COUNT, which have a settings
// block, and the arrow and quiz kinds. Any other code gives -1, even if it names a valid object
// kind.
int ModeOfCode(const std::string& strCode)
{
    const int k = ObjectKindFromCode(strCode);
    return k == OBJECT_KIND_ARROW || k == OBJECT_KIND_QUIZ || (k >= 0 && k < int(MODE_BLOCK_COUNT)) ? k : -1;
}
} // namespace

// Reads the part of a stage that all kinds of level share. Each line in it is optional, and what
// is absent keeps its default or becomes "-". The arrow sounds come from the level and not from
// the stage, so each stage gets the same list, in the order of the arrow lines.
SStageBaseFile CContentFiles::StageBase(const SLevelSource& level, int iLevel, const SSourceNode& stage) const
{
    SStageBaseFile b;
    // Gives the single argument of a line, or "-" if the line is absent or has another number of
    // arguments. Text and Sound take "-" for none, which is what makes these lines optional.
    auto arg = [&](const char* pszWord) -> std::string
    {
        const SSourceNode* p = stage.Child(pszWord);
        return p && p->args.size() == 1 ? p->args[0] : "-";
    };
    const std::string where = Where(level, stage.iLine);
    b.objective = TextRecord(Text(where, arg("objective")));
    b.strName = arg("intro-picture") == "-" ? "" : arg("intro-picture");
    b.entryText = TextRecord(Text(where, arg("entry-text")));
    b.leaveText = TextRecord(Text(where, arg("leave-text")));
    b.timeOutText = TextRecord(Text(where, arg("timeout-text")));
    b.wStageSound = Sound(where, arg("sound"));
    b.wTimeOutSound = Sound(where, arg("timeout-sound"));
    const std::string strCamera = arg("camera");
    // "free" and an absent line both give 0. An unknown word gives 0 too, but the next line
    // reports it.
    b.dwCameraLock = strCamera == "fit" ? 1 : strCamera == "zoom" ? 2 : 0;
    if (strCamera != "-" && strCamera != "free" && strCamera != "fit" && strCamera != "zoom")
        m_pProblems->Add(where, "no camera " + strCamera);
    // Flags may be separate words, a comma list, or both: "flags hide-hud,hide-list far-edge" sets
    // three. The outer loop goes over the words and the inner one over the list in each.
    if (const SSourceNode* p = stage.Child("flags"))
        for (const std::string& f : p->args)
        {
            std::vector<std::string> list;
            ParseList(f, &list);
            for (const std::string& flag : list)
            {
                if (flag == "ignore-misses")
                    b.bMissesIgnored = 1;
                else if (flag == "handles-drag")
                    b.bHandlesDrag = 1;
                else if (flag == "pan-inverted")
                    b.bPanInverted = 1;
                else if (flag == "hide-hud")
                    b.bHudHidden = 1;
                else if (flag == "hide-list")
                    b.bObjectListHidden = 1;
                else if (flag == "far-edge")
                    b.bFarEdge = 1;
                else if (flag == "kind8-arrows")
                    b.bGhostArrows = 1;
                else
                    m_pProblems->Add(Where(level, p->iLine), "no stage flag " + flag);
            }
        }
    const std::vector<const SSourceNode*> ambient = stage.Children("ambient");
    if (ambient.size() > AMBIENT_SOUND_COUNT)
        m_pProblems->Add(where, "at most two ambient sounds");
    // The second condition guards the fixed array, since the extra lines were reported above but
    // are still in the list.
    for (size_t a = 0; a < ambient.size() && a < AMBIENT_SOUND_COUNT; ++a)
    {
        // With min=2 and max=5 the file holds 60 and 150 frames. Equal values are accepted and
        // give a fixed delay.
        double fMin = 0, fMax = 0;
        if (!ParseDouble(ambient[a]->FieldOr("min", ""), &fMin) ||
            !ParseDouble(ambient[a]->FieldOr("max", ""), &fMax) || fMin < 0 || fMax < fMin)
            m_pProblems->Add(Where(level, ambient[a]->iLine), "an ambient sound needs 0 <= min <= max");
        // Delays are kept in frames of 1/30 second.
        b.ambient[a] = {FLOAT(fMin * 30), FLOAT(fMax * 30), Sound(where, ambient[a]->FieldOr("sound", "-")),
                        BYTE(ambient[a]->FieldOr("loop", "0") == "1"), 0};
    }
    // A word may stand on several lines of a stage, and their objects are joined in source order.
    auto objects = [&](const char* pszWord)
    {
        std::vector<WORD> refs;
        for (const SSourceNode* p : stage.Children(pszWord))
        {
            const std::vector<WORD> more = ObjectRefs(level, iLevel, p->args, Where(level, p->iLine), m_pProblems);
            refs.insert(refs.end(), more.begin(), more.end());
        }
        return refs;
    };
    // Tooltip reports a name it cannot find, and such a name is left out of the list.
    auto tooltips = [&](const char* pszWord)
    {
        std::vector<BYTE> numbers;
        for (const SSourceNode* p : stage.Children(pszWord))
            for (const std::string& t : p->args)
                if (const int i = Tooltip(Where(level, p->iLine), t); i >= 0)
                    numbers.push_back(BYTE(i));
        return numbers;
    };
    b.entryShow = objects("show");
    b.entryHide = objects("hide");
    b.entryActivate = objects("activate");
    b.entryDeactivate = objects("deactivate");
    b.entryShowTooltip = tooltips("show-tooltip");
    b.entryHideTooltip = tooltips("hide-tooltip");
    // The reset actions stay empty: the level applies them as the stage is left for another stage or level (a
    // restart after the clock ran out skips them and applies the entry actions again), where the entry actions
    // would bring back what the stage's modes put away: a tooltip done with, the key found.
    for (const SSourceNode* p : level.root.Children("arrow"))
        b.arrowSounds.push_back(Sound(Where(level, p->iLine), p->FieldOr("sound", "-")));
    return b;
}

// Builds everything a hidden-object level file holds without writing it. The result is true when
// this call added no problem, which is found by comparing the length of the list before and after,
// so problems of other levels do not count against this one.
bool CContentFiles::HiddenLevel(const std::string& strStage, size_t iLevel, SLevelBaseFile* pBase,
                                SHiddenObjectsFile* pPart) const
{
    const SLevelSource& level = m_game.levels[iLevel];
    const int L = static_cast<int>(iLevel);
    const size_t nProblems = m_pProblems->list.size();
    *pBase = SLevelBaseFile();
    *pPart = SHiddenObjectsFile();
    // The line may be absent, and the level then starts at stage 0.
    int iStart = 0;
    if (const SSourceNode* p = level.root.Child("start-stage");
        p && (p->args.size() != 1 || !ParseInt(p->args[0], &iStart)))
        m_pProblems->Add(Where(level, p->iLine), "a bad start stage");
    pBase->dwStartStage = DWORD(iStart);
    for (const SSourceNode* p : level.root.Children("arrow"))
    {
        // An arrow must lead somewhere: NextLevel gives -1 for an absent level, which is refused
        // here, while "end" gives the level count and passes.
        const int iObject = p->args.size() == 1 ? level.ObjectIndex(p->args[0]) : -1;
        const int iTarget = NextLevel(Where(level, p->iLine), p->FieldOr("level", "-"));
        if (iObject < 0 || iTarget < 0)
            m_pProblems->Add(Where(level, p->iLine), "an arrow needs its object and its level");
        else
            pBase->arrows.push_back({DWORD(iObject), DWORD(iTarget)});
    }
    const size_t n = level.objects.size();
    // The two marks belong to the objects, but the file keeps them per stage. They are worked out
    // once, indexed like level.objects, and copied into each stage below.
    std::vector<BYTE> noBurst(n), sparkle(n);
    for (size_t i = 0; i < n; ++i)
    {
        noBurst[i] = level.objects[i].pNode->FieldOr("no-burst", "0") == "1";
        sparkle[i] = level.objects[i].pNode->FieldOr("sparkle", "0") == "1";
    }
    for (const SSourceNode* pStage : level.root.Children("stage"))
    {
        const std::string where = Where(level, pStage->iLine);
        pBase->stages.push_back(StageBase(level, L, *pStage));
        // The fields keep the defaults of this type unless their line is present and its number
        // can be read.
        SHiddenObjectsStageFile h;
        int iValue = 0;
        if (const SSourceNode* p = pStage->Child("list-length");
            p && p->args.size() == 1 && ParseInt(p->args[0], &iValue))
            h.dwListLength = DWORD(iValue);
        if (const SSourceNode* p = pStage->Child("subset"); p && p->args.size() == 1 && ParseInt(p->args[0], &iValue))
            h.dwSubsetSize = DWORD(iValue);
        h.noBurst = noBurst;
        h.sparkle = sparkle;
        h.linked.resize(n);
        for (const SSourceNode* p : pStage->Children("link"))
        {
            // The first name owns the link and the others hang on it: "link box key coin" adds key
            // and coin to the entry of box. Another link line for box would add to the same list
            // but set the uncounted mark anew.
            const int iObject = p->args.empty() ? -1 : level.ObjectIndex(p->args[0]);
            if (iObject < 0)
            {
                m_pProblems->Add(Where(level, p->iLine), "a link names its object first");
                continue;
            }
            h.linked[size_t(iObject)].bNotCounted = p->FieldOr("uncounted", "0") == "1";
            for (size_t k = 1; k < p->args.size(); ++k)
            {
                const int iOther = level.ObjectIndex(p->args[k]);
                if (iOther < 0)
                    m_pProblems->Add(Where(level, p->iLine), "no object " + p->args[k]);
                else
                    h.linked[size_t(iObject)].objects.push_back(DWORD(iOther));
            }
        }
        // Several trigger lines add up their objects, while the target stage, level, mode and text
        // are single values, so those of the last line hold.
        for (const SSourceNode* p : pStage->Children("trigger"))
        {
            const std::string w = Where(level, p->iLine);
            for (const std::string& name : p->args)
                if (const int i = level.ObjectIndex(name); i >= 0 && i < 256)
                    h.triggers.push_back(MakeLevelPair(DWORD(L), DWORD(i)));
                else
                    m_pProblems->Add(w, "no object " + name);
            if (!ParseInt(p->FieldOr("next-stage", "-1"), &h.iTriggerNextStage))
                m_pProblems->Add(w, "a bad next stage");
            h.iTriggerNextLevel = NextLevel(w, p->FieldOr("next-level", "-"));
            // Without next-mode the trigger restarts the mode. ModeOfCode gives -1 for a code that
            // is no mode, and the next line turns that into the restart value as well.
            const int iMode = p->Field("next-mode") ? ModeOfCode(*p->Field("next-mode")) : int(TRIGGER_RESTART_MODE);
            h.dwTriggerNextMode = iMode < 0 ? TRIGGER_RESTART_MODE : DWORD(iMode);
            h.triggerText = TextRecord(Text(w, p->FieldOr("text", "-")));
        }
        if (const SSourceNode* p = pStage->Child("sounds"))
        {
            const std::string w = Where(level, p->iLine);
            const WORD wFound = Sound(w, p->FieldOr("found", "-")), wGroup = Sound(w, p->FieldOr("group", "-"));
            // The file has an array of sounds for each event. The source names one sound, which is
            // copied into every slot.
            std::fill(std::begin(h.wFoundSounds), std::end(h.wFoundSounds), wFound);
            std::fill(std::begin(h.wGroupSounds), std::end(h.wGroupSounds), wGroup);
            h.wGhostSound = Sound(w, p->FieldOr("ghost", "-"));
        }
        // The first good mode line decides the mode the stage starts in. A bad line is skipped
        // before the flag is cleared, so the next good one still counts as first.
        bool bFirst = true;
        for (const SSourceNode* p : pStage->Children("mode"))
        {
            const std::string w = Where(level, p->iLine);
            const int iMode = p->args.size() == 1 ? ModeOfCode(p->args[0]) : -1;
            if (iMode < 0)
            {
                m_pProblems->Add(w, "a mode line is \"mode XO|HO|CO|BO|AO|QZ ...\"");
                continue;
            }
            if (bFirst)
                h.dwInitialMode = DWORD(iMode);
            bFirst = false;
            // Modes at or past MODE_BLOCK_COUNT have no settings block, and indexing h.modes with
            // them would run past its end. Such a line can still choose the starting mode; its
            // other fields are not read.
            if (iMode >= int(MODE_BLOCK_COUNT))
                continue;
            SModeBlockFile& m = h.modes[iMode];
            if (const std::string* pNext = p->Field("next"))
            {
                const int iNext = ModeOfCode(*pNext);
                if (iNext < 0)
                    m_pProblems->Add(w, "no mode " + *pNext);
                else
                    m.dwNextMode = DWORD(iNext);
            }
            // -1 means no stage change. The upper limit comes from the source and not from the
            // stages read so far, so a mode may point to a stage further down the file.
            if (!ParseInt(p->FieldOr("next-stage", "-1"), &m.iNextStage) || m.iNextStage < -1 ||
                m.iNextStage >= int(level.root.Children("stage").size()))
                m_pProblems->Add(w, "a bad next stage");
            m.iNextLevel = NextLevel(w, p->FieldOr("next-level", "-"));
            int iSeconds = 0;
            if (!ParseInt(p->FieldOr("seconds", "0"), &iSeconds) || iSeconds < 0)
                m_pProblems->Add(w, "a bad number of seconds");
            m.dwSeconds = DWORD(iSeconds);
            m.bFlashlight = p->FieldOr("flashlight", "0") == "1";
            m.bGhostsAllowed = p->FieldOr("ghosts", "0") == "1";
            m.bRandomSubset = p->FieldOr("random", "0") == "1";
            m.entryText = TextRecord(Text(w, p->FieldOr("entry-text", "-")));
            m.endText = TextRecord(Text(w, p->FieldOr("end-text", "-")));
            int iKind = 0;
            if (ParseInt(p->FieldOr("burst", "0"), &iKind))
                m.byBurstKind = BYTE(iKind);
            if (ParseInt(p->FieldOr("sparkle", "0"), &iKind))
                m.bySparkleKind = BYTE(iKind);
            std::vector<std::string> list;
            // One loop serves both fields, and the first letter of the field's name, s or h, picks
            // the list that receives the numbers.
            for (const char* pszField : {"show-tooltips", "hide-tooltips"})
            {
                ParseList(p->FieldOr(pszField, ""), &list);
                for (const std::string& t : list)
                    if (const int i = Tooltip(w, t); i >= 0)
                        (pszField[0] == 's' ? m.showTooltips : m.hideTooltips).push_back(BYTE(i));
            }
            ParseList(p->FieldOr("objects", ""), &list);
            for (const std::string& o : list)
                if (const int i = level.ObjectIndex(o); i >= 0)
                    m.objects.push_back(DWORD(i));
                else
                    m_pProblems->Add(w, "no object " + o);
        }
        // The quiz line is optional, and a stage without it keeps the default quiz. Its answer
        // lines are nested under it, and their order gives the answer's number.
        if (const SSourceNode* q = pStage->Child("quiz"))
        {
            const std::string w = Where(level, q->iLine);
            h.quiz.iQuestion = Text(w, q->FieldOr("question", "-"));
            h.quiz.dwLayout = q->FieldOr("layout", "1") == "1" ? QUIZ_LAYOUT_ONE_COLUMN : 2;
            const std::vector<const SSourceNode*> answers = q->Children("answer");
            if (answers.size() > QUIZ_ANSWERS)
                m_pProblems->Add(w, "at most four answers");
            // The limit on a protects the fixed array; answers beyond it were reported just above.
            for (size_t a = 0; a < answers.size() && a < QUIZ_ANSWERS; ++a)
            {
                const SSourceNode* p = answers[a];
                const std::string wa = Where(level, p->iLine);
                SQuizAnswerFile& answer = h.quiz.answers[a];
                answer.iText = Text(wa, p->FieldOr("text", "-"));
                // The answer's reaction: the second one, which the file always holds.
                SQuizReactionFile& r = answer.second;
                r.iPopup = Text(wa, p->FieldOr("popup", "-"));
                if (!ParseInt(p->FieldOr("next-stage", "-1"), &r.iNextStage))
                    m_pProblems->Add(wa, "a bad next stage");
                r.iNextLevel = NextLevel(wa, p->FieldOr("next-level", "-"));
                r.wSound = Sound(wa, p->FieldOr("sound", "-"));
                std::vector<std::string> list;
                ParseList(p->FieldOr("show", ""), &list);
                r.show = ObjectRefs(level, L, list, wa, m_pProblems);
                ParseList(p->FieldOr("hide", ""), &list);
                r.hide = ObjectRefs(level, L, list, wa, m_pProblems);
            }
        }
        pPart->stages.push_back(h);
    }
    if (const SSourceNode* p = level.root.Child("wobble"))
        pPart->bWobbleEnabled = !p->args.empty() && p->args[0] == "1";
    // Toolbar pictures are the silhouette model's quads.
    pPart->toolbarRecords.assign(n, SToolbarRecord{2 * kIconHalf, 2 * kIconHalf});
    // Mask 0 blocks nothing (the back of the scene); mask 1 is the foreground picture's alpha.
    pPart->masks.emplace_back();
    // The foreground picture is loaded only if a mask object lies on the front layer. Other levels
    // get mask 0 alone and need no such picture.
    bool bFront = false;
    for (const SObjectSource& o : level.objects)
        bFront |= o.iKind == OBJECT_KIND_MASK && o.eLayer == LAYER_FRONT;
    if (bFront)
    {
        // The picture is read back from the staging folder, so drawing has to come before this
        // step.
        const std::string strPicture = strStage + "/" + ScenePictureName(level.strName, "_front");
        // The size limits are set before the image is made from this record. Being declared first,
        // the record is also destroyed after the image that uses it.
        auto pInfos = std::make_unique<SSharedInfos>();
        pInfos->m_dwMaxTextureWidth = pInfos->m_dwMaxTextureHeight = 4096;
        C3DTextureRaw image(pInfos.get());
        // The alpha is read as the fourth byte of each pixel, so the picture must have 32 bits per
        // pixel. One that has not is reported and no mask 1 is added, which does no harm because
        // the level is not written then.
        if (image.DecodeFromFile(Utf8ToUtf16(strPicture).c_str()) < 0 || image.m_byDepth != 32)
            m_pProblems->Add(level.strName + ".txt",
                             "the foreground picture " + strPicture + " is not an RGBA picture");
        else
        {
            // Rows as the picture keeps them, bottom-up: bit b is row b / width, column b mod width.
            const size_t w = image.m_wWidth, bits = w * image.m_wHeight;
            // Rounds up to whole 32-bit words: 1000 x 10 pixels are 10000 bits and take 313 words.
            // Without the 31 the last 16 bits would have no word.
            std::vector<DWORD> mask((bits + 31) / 32);
            // A pixel blocks from an alpha of 128, so the faint edge of a shape lets clicks
            // through. Pixel 70 sets bit 6 of word 2.
            for (size_t b = 0; b < bits; ++b)
                if (image.m_pPixels[4 * b + 3] >= 128)
                    mask[b / 32] |= 1u << (b % 32);
            // The empty mask pushed earlier is number 0, so this one becomes number 1, the index
            // that WriteHiddenLevelFile gives to front masks.
            pPart->masks.push_back(std::move(mask));
        }
        image.Release();
    }
    // Compares with the count taken at the start, so problems added by the helpers, such as
    // StageBase or Text, make the result false too.
    return m_pProblems->list.size() == nProblems;
}

// Writes nothing if HiddenLevel found a problem. The mask numbers are put into the definition here
// because Definition, shared with the other kinds, does not know about masks.
bool CContentFiles::WriteHiddenLevelFile(const std::string& strStage, size_t iLevel)
{
    const SLevelSource& level = m_game.levels[iLevel];
    SLevelBaseFile base;
    SHiddenObjectsFile part;
    if (!HiddenLevel(strStage, iLevel, &base, &part))
        return false;
    SElementDefinition def = Definition(level);
    // Works on the definition and the source with one index, which holds because Definition adds
    // exactly one entry per object. Objects that are not masks are left alone.
    for (size_t i = 0; i < level.objects.size(); ++i)
        if (level.objects[i].iKind == OBJECT_KIND_MASK)
            def.objects[i].byMaskIndex = level.objects[i].eLayer == LAYER_FRONT ? 1 : 0;
    std::string strError;
    const bool bOk = WriteFile(
        strStage + "/" + GameFileName("_level_" + std::to_string(iLevel) + ".raw"),
        [&](CStream* s) { return WriteHiddenObjectsLevelFile(s, g_pszContentAppName, def, base, part); }, &strError);
    if (!bOk)
        m_pProblems->Add(level.strName + ".txt", strError);
    return bOk;
}

// Collects every stage first and writes only if no problem was added on the way. A stage that is
// skipped leaves the two stage lists with different lengths, but it has also added a problem, so
// such a pair does not reach the file.
bool CContentFiles::WriteJigsawLevelFile(const std::string& strStage, size_t iLevel)
{
    const SLevelSource& level = m_game.levels[iLevel];
    const size_t nProblems = m_pProblems->list.size();
    SLevelBaseFile base;
    SJigsawLevelFile jigsaw;
    jigsaw.dwFrameTexture = PartObject(level, "frame-part");
    jigsaw.dwAreaPart = PartObject(level, "area-part");
    // Each word has a bit of its own, so tools combine: "slide,rotate" gives 0x21.
    const std::map<std::string, WORD> kTools = {
        {"slide", 0x01}, {"horizontal", 0x02}, {"vertical", 0x04}, {"rows-and-columns", 0x08},
        {"swap", 0x10},  {"rotate", 0x20},     {"flip", 0x40}};
    for (const SSourceNode* pStage : level.root.Children("stage"))
    {
        base.stages.push_back(StageBase(level, int(iLevel), *pStage));
        SJigsawStageFile j;
        const std::string w = Where(level, pStage->iLine);
        const SSourceNode* pGrid = pStage->Child("grid");
        const SSourceNode* pPieces = pStage->Child("pieces");
        const SSourceNode* pSolved = pStage->Child("solved");
        if (!pGrid || !pPieces || !pSolved)
        {
            m_pProblems->Add(w, "a JIGSAW stage needs its grid, pieces and solved lines");
            continue;
        }
        int iColumns = 0, iRows = 0, iHole = -1, iShuffle = 0, iHints = 0;
        // The hole is a piece number in the grid: 0 to 11 for 4 columns and 3 rows, or -1 for
        // none. The limit of 255 on each side is that of the byte fields that hold them.
        if (!ParseInt(pGrid->FieldOr("columns", ""), &iColumns) || !ParseInt(pGrid->FieldOr("rows", ""), &iRows) ||
            !ParseInt(pGrid->FieldOr("hole", "-1"), &iHole) || iColumns < 1 || iRows < 1 || iColumns > 255 ||
            iRows > 255 || iHole < -1 || iHole >= iColumns * iRows)
            m_pProblems->Add(Where(level, pGrid->iLine), "a bad grid");
        j.byColumns = BYTE(iColumns);
        j.byRows = BYTE(iRows);
        j.nHolePiece = SHORT(iHole);
        // Both fields go through one loop. The character at position 5 is the c of "skip-columns"
        // or the r of "skip-rows", and it selects both the mask and the upper limit.
        for (const char* pszMask : {"skip-columns", "skip-rows"})
        {
            std::vector<std::string> list;
            ParseList(pGrid->FieldOr(pszMask, ""), &list);
            std::vector<BYTE>& mask = pszMask[5] == 'c' ? j.columnMask : j.rowMask;
            for (const std::string& v : list)
            {
                int i = 0;
                if (!ParseInt(v, &i) || i < 0 || i >= (pszMask[5] == 'c' ? iColumns : iRows))
                    m_pProblems->Add(Where(level, pGrid->iLine), "a bad line number " + v);
                else
                {
                    // The mask gets its size with the first good number, so it stays empty when
                    // nothing is skipped. Further calls do not change the size and keep the marks
                    // already set. Numbers count from 0.
                    mask.resize(size_t(pszMask[5] == 'c' ? iColumns : iRows));
                    mask[size_t(i)] = 1;
                }
            }
        }
        if (const SSourceNode* pTools = pStage->Child("tools"))
            for (const std::string& a : pTools->args)
            {
                std::vector<std::string> list;
                ParseList(a, &list);
                for (const std::string& t : list)
                    if (auto it = kTools.find(t); it != kTools.end())
                        j.wFlags |= it->second;
                    else
                        m_pProblems->Add(Where(level, pTools->iLine), "no tool " + t);
            }
        j.strFrontTexture = pPieces->FieldOr("front", "");
        j.strBackTexture = pPieces->FieldOr("back", "");
        // Read as hexadecimal without a prefix; an absent field gives all bits set.
        j.dwSelectColor = DWORD(std::strtoul(pPieces->FieldOr("select-color", "FFFFFFFF").c_str(), nullptr, 16));
        if (!ParseInt(pPieces->FieldOr("shuffle", "0"), &iShuffle) || iShuffle < 0 || iShuffle > 255)
            m_pProblems->Add(Where(level, pPieces->iLine), "a bad shuffle count");
        j.byShuffleMoves = BYTE(iShuffle);
        j.bShowArea = pPieces->FieldOr("show-area", "0") == "1";
        const std::string ws = Where(level, pSolved->iLine);
        if (!ParseInt(pSolved->FieldOr("next-stage", "-1"), &j.iNextStage))
            m_pProblems->Add(ws, "a bad next stage");
        j.iNextLevel = NextLevel(ws, pSolved->FieldOr("next-level", "-"));
        j.nMoveSound = SHORT(Sound(ws, pSolved->FieldOr("move-sound", "-")));
        j.nSolvedSound = SHORT(Sound(ws, pSolved->FieldOr("solved-sound", "-")));
        if (!ParseInt(pSolved->FieldOr("hints", "0"), &iHints) || iHints < 0 || iHints > 65535)
            m_pProblems->Add(ws, "a bad hint reward");
        j.wHintReward = WORD(iHints);
        jigsaw.stages.push_back(j);
    }
    // All stages have been checked by now, so the list shows the mistakes of the whole level and
    // not just the first. Comparing with the earlier count keeps one bad level from blocking the
    // others.
    if (m_pProblems->list.size() != nProblems)
        return false;
    return WriteMiniGameLevelFile(strStage, iLevel, base, [&](CStream* s) { return WriteJigsawPart(s, jigsaw); });
}

// The common frame of the mini-game files: data header, object definitions, level base, then the
// part of the game itself. writePart is called before this returns, so the callers may pass
// lambdas that refer to their locals.
bool CContentFiles::WriteMiniGameLevelFile(const std::string& strStage, size_t iLevel, const SLevelBaseFile& base,
                                           const std::function<bool(CStream*)>& writePart)
{
    const SLevelSource& level = m_game.levels[iLevel];
    const SElementDefinition def = Definition(level);
    std::string strError;
    const bool bOk = WriteFile(
        strStage + "/" + GameFileName("_level_" + std::to_string(iLevel) + ".raw"),
        [&](CStream* s)
        {
            return WriteDataHeader(s, DATA_HEADER_VERSION, g_pszContentAppName) && WriteElementDefinition(s, def) &&
                   WriteLevelBase(s, base) && writePart(s);
        },
        &strError);
    if (!bOk)
        m_pProblems->Add(level.strName + ".txt", strError);
    return bOk;
}

// The "part OBJECT" line of a mini-game: the object's index (0 with a problem when it is missing).
DWORD CContentFiles::PartObject(const SLevelSource& level, const char* pszWord) const
{
    // A negative index is raised to 0 so that the unsigned result stays small. The problem added
    // beside it keeps the callers from writing the file, since they compare the length of the
    // list.
    const SSourceNode* p = level.root.Child(pszWord);
    const int i = p && p->args.size() == 1 ? level.ObjectIndex(p->args[0]) : -1;
    if (i < 0)
        m_pProblems->Add(level.strName + ".txt", std::string("\"") + pszWord + " OBJECT\" is needed");
    return DWORD(std::max(i, 0));
}

// A counted field of a source line, within [iMin, iMax]; a problem names the line otherwise.
int CContentFiles::Bounded(const SLevelSource& level, const SSourceNode& node, const char* pszField,
                           const char* pszDefault, int iMin, int iMax) const
{
    // Returns iMin after a problem, so the callers' casts to BYTE or WORD still fit and later
    // checks work with a sensible number. Callers pass an empty default for fields that have no
    // default value.
    int i = 0;
    if (!ParseInt(node.FieldOr(pszField, pszDefault), &i) || i < iMin || i > iMax)
    {
        m_pProblems->Add(Where(level, node.iLine), std::string("a bad ") + pszField);
        return iMin;
    }
    return i;
}

// Fractions are allowed and 0 is accepted. A negative number is reported but returned unchanged,
// so unlike Bounded the value is not brought into range.
FLOAT CContentFiles::Seconds(const SLevelSource& level, const SSourceNode& node, const char* pszField,
                             const char* pszDefault) const
{
    double f = 0;
    if (!ParseDouble(node.FieldOr(pszField, pszDefault), &f) || f < 0)
        m_pProblems->Add(Where(level, node.iLine), std::string("a bad ") + pszField);
    return FLOAT(f);
}

// Targets belong to the level and are read first, because the classes of each stage refer to them
// by number. The stages follow, and the file is written only if the whole level added no problem.
bool CContentFiles::WriteShootLevelFile(const std::string& strStage, size_t iLevel)
{
    const SLevelSource& level = m_game.levels[iLevel];
    const std::string where = level.strName + ".txt";
    const size_t nProblems = m_pProblems->list.size();
    SLevelBaseFile base;
    SShootLevelFile shoot;
    // Targets in their order; a target's centre is its object's, in background pixels like every scene position.
    std::map<std::string, BYTE> targetOf;
    for (const SSourceNode* t : level.root.Children("target"))
    {
        const int i = t->args.size() == 1 ? level.ObjectIndex(t->args[0]) : -1;
        // A target that is refused does not use up a number, so the numbers stay without gaps.
        // targetOf remembers them under the object's name for the example fields below.
        if (i < 0 || shoot.targets.size() >= SHOOT_MAX_TARGETS)
        {
            m_pProblems->Add(Where(level, t->iLine), "a bad target");
            continue;
        }
        const SObjectSource& o = level.objects[size_t(i)];
        targetOf[o.strName] = BYTE(shoot.targets.size());
        shoot.targets.push_back({DWORD(i),
                                 BYTE(Bounded(level, *t, "spawns", "1", 0, 1)),
                                 {FLOAT(o.rect.CentreX()), FLOAT(o.rect.CentreY()), 0.0f}});
    }
    double x = 0, y = 0;
    const SSourceNode* pCounter = level.root.Child("counter");
    if (!pCounter || pCounter->args.size() != 2 || !ParseDouble(pCounter->args[0], &x) ||
        !ParseDouble(pCounter->args[1], &y))
        m_pProblems->Add(where, "\"counter X Y\" is needed");
    shoot.fCounterX = FLOAT(x);
    shoot.fCounterY = FLOAT(y);
    for (const SSourceNode* pStage : level.root.Children("stage"))
    {
        base.stages.push_back(StageBase(level, int(iLevel), *pStage));
        SShootStageFile s;
        const SSourceNode* pSpawn = pStage->Child("spawn");
        const SSourceNode* pScore = pStage->Child("score");
        const SSourceNode* pSounds = pStage->Child("sounds");
        const SSourceNode* pSolved = pStage->Child("solved");
        const SSourceNode* pClasses = pStage->Child("classes");
        if (!pSpawn || !pScore || !pSounds || !pSolved || !pClasses)
        {
            m_pProblems->Add(Where(level, pStage->iLine),
                             "a SHOOT stage needs its spawn, score, sounds, classes and solved lines");
            continue;
        }
        // The grid is optional, and bGrid stays at its default without it. "4,3" means 4 columns
        // and 3 rows; the numbers are read as doubles and cut to whole bytes.
        if (const std::string* pGrid = pSpawn->Field("grid"))
        {
            double c = 0, r = 0;
            if (!ParsePair(*pGrid, &c, &r) || c < 1 || r < 1 || c > 255 || r > 255)
                m_pProblems->Add(Where(level, pSpawn->iLine), "a bad grid");
            s.bGrid = 1;
            s.byGridColumns = BYTE(c);
            s.byGridRows = BYTE(r);
        }
        double fOffset = 0;
        if (!ParseDouble(pSpawn->FieldOr("grid-offset", "0"), &fOffset))
            m_pProblems->Add(Where(level, pSpawn->iLine), "a bad grid offset");
        s.fGridOffsetY = FLOAT(fOffset);
        s.strTexture = pSpawn->FieldOr("texture", "");
        s.bySpawnMinSeconds = BYTE(Bounded(level, *pSpawn, "min", "", 0, 255));
        s.bySpawnMaxSeconds = BYTE(Bounded(level, *pSpawn, "max", "", 0, 255));
        s.bySpawnCount = BYTE(Bounded(level, *pSpawn, "count", "", 1, 255));
        s.byStayMinSeconds = BYTE(Bounded(level, *pSpawn, "stay-min", "", 0, 255));
        s.byStayMaxSeconds = BYTE(Bounded(level, *pSpawn, "stay-max", "", 0, 255));
        s.iGoal = Bounded(level, *pScore, "goal", "", 1, 1000000);
        // The upper limit uses the goal read on the line before, so the two must stay in this
        // order. With a goal of 500 the losing score may be 499 at most, which keeps one score
        // from meaning both won and lost.
        s.iLoseScore = Bounded(level, *pScore, "lose", "", -1000000, s.iGoal - 1);
        s.iSolveBonus = Bounded(level, *pScore, "solve-bonus", "0", -1000000, 1000000);
        s.fSolveBonusSeconds = Seconds(level, *pScore, "solve-bonus-seconds", "1");
        s.iLoseText = Text(Where(level, pScore->iLine), pScore->FieldOr("lose-text", "-"));
        s.wHintReward = WORD(Bounded(level, *pScore, "hints", "0", 0, 65535));
        const std::string wsd = Where(level, pSounds->iLine);
        s.nButtonSound = SHORT(Sound(wsd, pSounds->FieldOr("button", "-")));
        s.nMissSound = SHORT(Sound(wsd, pSounds->FieldOr("miss", "-")));
        s.nSolvedSound = SHORT(Sound(wsd, pSounds->FieldOr("solved", "-")));
        // Class names are local to the stage: the same name may stand for another class in the
        // next one.
        std::map<std::string, BYTE> classOf;
        for (const SSourceNode* c : pStage->Children("class"))
        {
            const std::string wc = Where(level, c->iLine);
            if (c->args.size() != 1 || s.classes.size() >= 255)
            {
                m_pProblems->Add(wc, "a bad class");
                continue;
            }
            // The number is taken before the push, when the size of the list is still the index
            // this class will get.
            classOf[c->args[0]] = BYTE(s.classes.size());
            SShootClass k;
            k.iEscapePoints = Bounded(level, *c, "escape", "0", -1000000, 1000000);
            k.iHitPoints = Bounded(level, *c, "hit", "0", -1000000, 1000000);
            k.byParticle = BYTE(Bounded(level, *c, "particle", "0", 0, 255));
            k.nHitSound = SHORT(Sound(wc, c->FieldOr("hit-sound", "-")));
            k.fAppearSeconds = Seconds(level, *c, "appear", "0.5");
            k.fVanishSeconds = Seconds(level, *c, "vanish", "0.5");
            k.iDescriptionText = Text(wc, c->FieldOr("page", "-"));
            // An example must be the name of a target, not just of any object, because the file
            // stores the target's number.
            if (const std::string* pExample = c->Field("example"))
            {
                auto it = targetOf.find(*pExample);
                if (it == targetOf.end())
                    m_pProblems->Add(wc, "the example " + *pExample + " is no target");
                else
                    k.byExampleTarget = it->second;
            }
            s.classes.push_back(k);
        }
        // Joins the words of the line and the comma lists in them into one list, in order. Entry n
        // is the class of target n, so the names follow the order of the level's target lines.
        std::vector<std::string> list;
        for (const std::string& a : pClasses->args)
        {
            std::vector<std::string> items;
            ParseList(a, &items);
            list.insert(list.end(), items.begin(), items.end());
        }
        if (list.size() != shoot.targets.size())
            m_pProblems->Add(Where(level, pClasses->iLine), "one class per target is needed");
        for (const std::string& name : list)
        {
            auto it = classOf.find(name);
            if (it == classOf.end())
                m_pProblems->Add(Where(level, pClasses->iLine), "no class " + name);
            // An unknown class is entered as 0 so that the later targets keep their positions. The
            // problem added above stops the level from being written.
            s.targetClasses.push_back(it == classOf.end() ? 0 : it->second);
        }
        const std::string ws = Where(level, pSolved->iLine);
        if (!ParseInt(pSolved->FieldOr("next-stage", "-1"), &s.iNextStage))
            m_pProblems->Add(ws, "a bad next stage");
        s.iNextLevel = NextLevel(ws, pSolved->FieldOr("next-level", "-"));
        shoot.stages.push_back(s);
    }
    if (m_pProblems->list.size() != nProblems)
        return false;
    return WriteMiniGameLevelFile(strStage, iLevel, base, [&](CStream* s) { return WriteShootPart(s, shoot); });
}

namespace
{
// Shapes of the sliding blocks: a horizontal pair seen from its left and its right cell, a vertical pair from
// its top and its bottom cell, a single cell moving both ways.
enum ESlidingShape : WORD
{
    kPairLeft,
    kPairRight,
    kPairTop,
    kPairBottom,
    kSingle,
};

// The order must follow ESlidingShape, since a cell's shape number is an index into this list. The
// positions are offsets from the cell itself: the left cell of a pair sees the other at (1, 0),
// the right cell sees it at (-1, 0). A pair moves along its own length, and a single cell both
// ways.
std::vector<SSlidingShapeFile> SlidingShapes()
{
    return {{{{0, 0}, {1, 0}}, SLIDING_MOVES_HORIZONTAL},
            {{{-1, 0}, {0, 0}}, SLIDING_MOVES_HORIZONTAL},
            {{{0, 0}, {0, 1}}, SLIDING_MOVES_VERTICAL},
            {{{0, -1}, {0, 0}}, SLIDING_MOVES_VERTICAL},
            {{{0, 0}}, SLIDING_MOVES_HORIZONTAL | SLIDING_MOVES_VERTICAL}};
}

const std::map<std::string, DWORD> kSlidingExits = {
    {"up", SLIDING_EXIT_UP}, {"down", SLIDING_EXIT_DOWN}, {"left", SLIDING_EXIT_LEFT}, {"right", SLIDING_EXIT_RIGHT}};
} // namespace

// Turns the named blocks and the two drawn boards of each stage into cell lists. Blocks and
// targets are read before the boards, because the layout step below looks up both. As with the
// other mini-games, a problem anywhere in the level means that no file is written.
bool CContentFiles::WriteSlidingLevelFile(const std::string& strStage, size_t iLevel)
{
    const SLevelSource& level = m_game.levels[iLevel];
    const size_t nProblems = m_pProblems->list.size();
    SLevelBaseFile base;
    SSlidingLevelFile sliding;
    sliding.dwFrameTexture = PartObject(level, "frame-part");
    sliding.dwAreaPart = PartObject(level, "area-part");
    for (const SSourceNode* pStage : level.root.Children("stage"))
    {
        base.stages.push_back(StageBase(level, int(iLevel), *pStage));
        SSlidingStageFile s;
        s.shapes = SlidingShapes();
        const SSourceNode* pPicture = pStage->Child("picture");
        const SSourceNode* pSolved = pStage->Child("solved");
        const SSourceNode* pStart = pStage->Child("layout", "start");
        const SSourceNode* pSolve = pStage->Child("layout", "solve");
        if (!pPicture || pPicture->args.size() != 1 || !pSolved || !pStart || !pSolve)
        {
            m_pProblems->Add(Where(level, pStage->iLine),
                             "a SLIDING stage needs its picture, start and solve layouts and solved lines");
            continue;
        }
        s.strTexture = pPicture->args[0];
        s.wPictureColumns = WORD(Bounded(level, *pPicture, "columns", "", 1, 64));
        s.wPictureRows = WORD(Bounded(level, *pPicture, "rows", "", 1, 64));
        const int nPictureCells = s.wPictureColumns * s.wPictureRows;
        // Starts with no piece used. The block lines then mark each piece they take, so pieces
        // that belong to no block stay 0.
        s.pieceMask.assign(size_t(nPictureCells), 0);
        // Blocks by name: their cells' picture pieces in reading order, and whether they are the key.
        struct SBlock
        {
            SHORT nId;
            std::vector<SHORT> pieces;
            bool bKey;
        };
        std::map<std::string, SBlock> blocks;
        for (const SSourceNode* b : pStage->Children("block"))
        {
            const std::string wb = Where(level, b->iLine);
            std::vector<std::string> pieces;
            const std::string strCells = b->FieldOr("cells", "");
            // The cells word fixes how many pieces must be listed: two for H or V, one for "1".
            // The direction itself is not kept here, as the layout shows how the block lies.
            const size_t nCells = strCells == "H" || strCells == "V" ? 2 : strCells == "1" ? 1 : 0;
            if (b->args.size() != 1 || !ParseList(b->FieldOr("pieces", ""), &pieces) || pieces.size() != nCells)
            {
                m_pProblems->Add(wb, "a bad block");
                continue;
            }
            // The id is the number of blocks stored so far, so blocks with different names get 0,
            // 1, 2 in source order. Both layouts use the same ids.
            SBlock block{SHORT(blocks.size()), {}, b->FieldOr("key", "0") == "1"};
            for (const std::string& p : pieces)
            {
                int i = 0;
                if (!ParseInt(p, &i) || i < 0 || i >= nPictureCells)
                    m_pProblems->Add(wb, "a bad piece " + p);
                else
                    s.pieceMask[size_t(i)] = 1, block.pieces.push_back(SHORT(i));
            }
            blocks[b->args[0]] = block;
        }
        std::vector<std::pair<int, int>> targets;
        if (const SSourceNode* pTargets = pStage->Child("targets"))
            for (const std::string& a : pTargets->args)
            {
                double c = 0, r = 0;
                if (!ParsePair(a, &c, &r))
                    m_pProblems->Add(Where(level, pTargets->iLine), "a bad target " + a);
                targets.emplace_back(int(c), int(r));
            }
        if (targets.empty())
            m_pProblems->Add(Where(level, pStage->iLine), "a SLIDING stage needs its targets");
        // A layout block: one row line per board row, a block name or "." per cell; a block's cells take its
        // pieces in reading order, and its shape follows from where its other cell stands.
        auto layout = [&](const SSourceNode& node, std::vector<SSlidingCell>* pCells, DWORD* pdwExit)
        {
            const std::string wl = Where(level, node.iLine);
            const auto rows = node.Children("row");
            const size_t nColumns = rows.empty() ? 0 : rows[0]->args.size();
            if (rows.empty() || nColumns == 0 || rows.size() > 64 || nColumns > 64)
                return m_pProblems->Add(wl, "a bad layout");
            // Gives "." for a square off the board, so the neighbour tests below need no checks of
            // their own at the edges.
            auto at = [&](int c, int r) -> std::string
            {
                return c >= 0 && r >= 0 && size_t(r) < rows.size() && size_t(c) < rows[size_t(r)]->args.size()
                           ? rows[size_t(r)]->args[size_t(c)]
                           : ".";
            };
            // Counts the cells met so far per block. Being local, it starts again for the second
            // layout, where each block takes its pieces from the first one again.
            std::map<std::string, size_t> used;
            for (size_t r = 0; r < rows.size(); ++r)
            {
                if (rows[r]->args.size() != nColumns)
                    m_pProblems->Add(Where(level, rows[r]->iLine), "every row needs the same cell count");
                for (size_t c = 0; c < nColumns; ++c)
                {
                    const std::string name = at(int(c), int(r));
                    auto it = blocks.find(name);
                    if (name == "." || it == blocks.end())
                    {
                        if (name != ".")
                            m_pProblems->Add(Where(level, rows[r]->iLine), "no block " + name);
                        pCells->push_back(SLIDING_EMPTY_CELL);
                        continue;
                    }
                    const int ic = int(c), ir = int(r);
                    // Looks for the same name to the right, left, below and above, in that order.
                    // In the row "A A ." the first cell finds A on its right and is kPairLeft, the
                    // second finds it on its left and is kPairRight. With no such neighbour the
                    // block is single.
                    const WORD wShape = at(ic + 1, ir) == name   ? kPairLeft
                                        : at(ic - 1, ir) == name ? kPairRight
                                        : at(ic, ir + 1) == name ? kPairTop
                                        : at(ic, ir - 1) == name ? kPairBottom
                                                                 : kSingle;
                    // The upper or left cell of a pair comes first in reading order and takes
                    // piece 0, the other takes piece 1. A third cell of the same name finds no
                    // piece left, is reported and becomes empty.
                    const size_t k = used[name]++;
                    if (k >= it->second.pieces.size())
                    {
                        m_pProblems->Add(Where(level, rows[r]->iLine), "block " + name + " has more cells than pieces");
                        pCells->push_back(SLIDING_EMPTY_CELL);
                        continue;
                    }
                    pCells->push_back({SHORT(c), SHORT(r), it->second.pieces[k], wShape, it->second.nId,
                                       WORD(it->second.bKey ? SLIDING_KEY : 0)});
                }
            }
            s.wBoardColumns = WORD(nColumns);
            s.wBoardRows = WORD(rows.size());
            auto exit = kSlidingExits.find(node.FieldOr("exit", ""));
            if (exit == kSlidingExits.end())
                m_pProblems->Add(wl, "a bad exit");
            else
                *pdwExit = exit->second;
            // Done after all squares are in the list, so that a target can be marked on an empty
            // square as well as on a block. On a board 4 wide, target 3,2 is entry 3 + 2 * 4 = 11.
            // The mark is added with |= so that it does not wipe out SLIDING_KEY.
            for (auto [c, r] : targets)
            {
                if (c < 0 || r < 0 || size_t(c) >= nColumns || size_t(r) >= rows.size())
                    m_pProblems->Add(wl, "a target outside the board");
                else
                    (*pCells)[size_t(c) + size_t(r) * nColumns].wFlags |= SLIDING_TARGET;
            }
        };
        layout(*pStart, &s.startLayout, &s.dwExitDirection);
        // The size has to be saved before the second call, which overwrites it. Without the copies
        // the comparison below would test the solved board against itself.
        const WORD wStartColumns = s.wBoardColumns, wStartRows = s.wBoardRows;
        layout(*pSolve, &s.solveLayout, &s.dwSolveExitDirection);
        if (s.wBoardColumns != wStartColumns || s.wBoardRows != wStartRows)
            m_pProblems->Add(Where(level, pSolve->iLine), "both layouts need the same board");
        const std::string ws = Where(level, pSolved->iLine);
        if (!ParseInt(pSolved->FieldOr("next-stage", "-1"), &s.iNextStage))
            m_pProblems->Add(ws, "a bad next stage");
        s.iNextLevel = NextLevel(ws, pSolved->FieldOr("next-level", "-"));
        s.nMoveSound = SHORT(Sound(ws, pSolved->FieldOr("move-sound", "-")));
        s.nSolvedSound = SHORT(Sound(ws, pSolved->FieldOr("solved-sound", "-")));
        s.wHintReward = WORD(Bounded(level, *pSolved, "hints", "0", 0, 65535));
        sliding.stages.push_back(s);
    }
    if (m_pProblems->list.size() != nProblems)
        return false;
    return WriteMiniGameLevelFile(strStage, iLevel, base, [&](CStream* s) { return WriteSlidingPart(s, sliding); });
}

// Reads the frame, area and counter of the level, then one record per stage. A stage lacking one
// of its six lines is reported and skipped; since that also changes the problem count, nothing is
// written for the level.
bool CContentFiles::WriteMatch3LevelFile(const std::string& strStage, size_t iLevel)
{
    const SLevelSource& level = m_game.levels[iLevel];
    const size_t nProblems = m_pProblems->list.size();
    SLevelBaseFile base;
    SMatch3LevelFile match3;
    match3.dwFrameTexture = PartObject(level, "frame-part");
    match3.dwAreaPart = PartObject(level, "area-part");
    double x = 0, y = 0;
    const SSourceNode* pCounter = level.root.Child("counter");
    if (!pCounter || pCounter->args.size() != 2 || !ParseDouble(pCounter->args[0], &x) ||
        !ParseDouble(pCounter->args[1], &y))
        m_pProblems->Add(level.strName + ".txt", "\"counter X Y\" is needed");
    match3.fCounterX = FLOAT(x);
    match3.fCounterY = FLOAT(y);
    const std::map<std::string, BYTE> kTools = {
        {"swap", MATCH3_SWAP}, {"shift", MATCH3_SHIFT}, {"one-cell", MATCH3_SHIFT_ONE}};
    for (const SSourceNode* pStage : level.root.Children("stage"))
    {
        base.stages.push_back(StageBase(level, int(iLevel), *pStage));
        SMatch3StageFile m;
        const SSourceNode* pGems = pStage->Child("gems");
        const SSourceNode* pBoard = pStage->Child("board");
        const SSourceNode* pScore = pStage->Child("score");
        const SSourceNode* pIdle = pStage->Child("idle");
        const SSourceNode* pSounds = pStage->Child("sounds");
        const SSourceNode* pSolved = pStage->Child("solved");
        if (!pGems || pGems->args.size() != 1 || !pBoard || !pScore || !pIdle || !pSounds || !pSolved)
        {
            m_pProblems->Add(Where(level, pStage->iLine),
                             "a MATCH3 stage needs its gems, board, score, idle, sounds and solved lines");
            continue;
        }
        m.strTexture = pGems->args[0];
        m.byAtlasColumns = BYTE(Bounded(level, *pGems, "columns", "", 1, 255));
        m.byAtlasRows = BYTE(Bounded(level, *pGems, "rows", "", 1, 255));
        m.byFirstKind = BYTE(Bounded(level, *pGems, "first", "0", 0, 255));
        m.byKindCount = BYTE(Bounded(level, *pGems, "kinds", "", 1, 255));
        // The kinds are consecutive cells of the sheet, beginning at first. A sheet of 4 x 2 has 8
        // cells: first 2 with 6 kinds just fits, first 3 with 6 kinds does not.
        if (m.byFirstKind + m.byKindCount > m.byAtlasColumns * m.byAtlasRows)
            m_pProblems->Add(Where(level, pGems->iLine), "more kinds than the gem sheet's cells");
        m.dwSelectColor = DWORD(std::strtoul(pGems->FieldOr("select-color", "FFFFFFFF").c_str(), nullptr, 16));
        m.byColumns = BYTE(Bounded(level, *pBoard, "columns", "", 3, 255));
        m.byRows = BYTE(Bounded(level, *pBoard, "rows", "", 3, 255));
        m.byFlags = 0;
        std::vector<std::string> tools;
        ParseList(pBoard->FieldOr("tools", ""), &tools);
        // Each known word adds its flag, so several tools may be allowed together. An absent field
        // leaves the flags at 0.
        for (const std::string& t : tools)
            if (auto it = kTools.find(t); it != kTools.end())
                m.byFlags |= it->second;
            else
                m_pProblems->Add(Where(level, pBoard->iLine), "no tool " + t);
        m.bShowArea = pBoard->FieldOr("show-area", "0") == "1";
        m.iGoal = Bounded(level, *pScore, "goal", "", 1, 1000000);
        m.dwPointsPerGem = DWORD(Bounded(level, *pScore, "per-gem", "", 0, 1000000));
        m.fPopupSeconds = Seconds(level, *pScore, "popup-seconds", "1");
        m.wHintReward = WORD(Bounded(level, *pScore, "hints", "0", 0, 65535));
        m.dwPage39Value = DWORD(Bounded(level, *pScore, "page39", "0", 0, 1000000));
        m.fIdleFrames = FLOAT(Bounded(level, *pIdle, "frames", "", 1, 1000000));
        m.bySparkleParticle = BYTE(Bounded(level, *pIdle, "particle", "0", 0, 255));
        const std::string wsd = Where(level, pSounds->iLine);
        m.nButtonSound = SHORT(Sound(wsd, pSounds->FieldOr("button", "-")));
        m.nSolvedSound = SHORT(Sound(wsd, pSounds->FieldOr("solved", "-")));
        m.nMatchSound = SHORT(Sound(wsd, pSounds->FieldOr("match", "-")));
        const std::string ws = Where(level, pSolved->iLine);
        if (!ParseInt(pSolved->FieldOr("next-stage", "-1"), &m.iNextStage))
            m_pProblems->Add(ws, "a bad next stage");
        m.iNextLevel = NextLevel(ws, pSolved->FieldOr("next-level", "-"));
        match3.stages.push_back(m);
    }
    if (m_pProblems->list.size() != nProblems)
        return false;
    return WriteMiniGameLevelFile(strStage, iLevel, base, [&](CStream* s) { return WriteMatch3Part(s, match3); });
}

// Writes two files about the game as a whole: the list of its levels and tooltips with their
// kinds, and the table of tutorial texts. Neither depends on the level files having been written.
bool CContentFiles::WriteConstructAndTutorial(const std::string& strStage)
{
    SConstructFile construct;
    int iBuild = 0;
    if (const SSourceNode* p = m_game.game.Child("build"); !p || p->args.size() != 1 || !ParseInt(p->args[0], &iBuild))
        m_pProblems->Add("game.txt", "\"build N\" is needed");
    construct.dwDataBuild = DWORD(iBuild);
    const std::map<std::string, DWORD> kinds = {
        {"hidden", ELEMENT_TYPE_HIDDEN_OBJECTS},   {"jigsaw", ELEMENT_TYPE_JIGSAW}, {"shoot", ELEMENT_TYPE_SHOOT},
        {"sliding", ELEMENT_TYPE_SLIDING},         {"match3", ELEMENT_TYPE_MATCH3}, {"zone", ELEMENT_TYPE_TOOLTIP_ZONE},
        {"usezone", ELEMENT_TYPE_TOOLTIP_USE_ZONE}};
    // The same loop handles both lists, and comparing the pointer tells which result list the kind
    // goes to. Kinds are added in source order, so entry n describes the level or tooltip whose
    // files carry the number n.
    for (const std::vector<SLevelSource>* pList : {&m_game.levels, &m_game.tooltips})
        for (const SLevelSource& l : *pList)
        {
            // A kind that is not in the table is reported here. WriteAll passes over a level of an
            // unknown kind without a message, so this is the check that catches it.
            auto it = kinds.find(l.strType);
            if (it == kinds.end())
                m_pProblems->Add(l.strName + ".txt", "no kind " + l.strType);
            else
                (pList == &m_game.levels ? construct.levelTypes : construct.tooltipTypes).push_back(it->second);
        }
    if (const SSourceNode* p = m_game.game.Child("tutorial-switches"); p && p->args.size() == 2)
    {
        construct.bTutorialPage6 = p->args[0] == "1";
        construct.bTutorialPage7 = p->args[1] == "1";
    }
    // All bits set means an entry without a text. The -1 that Text gives for "-" or an unknown key
    // turns into the same value when cast, so no separate case is needed.
    DWORD adwTutorial[TUTORIAL_FILE_IDS];
    std::fill(std::begin(adwTutorial), std::end(adwTutorial), 0xFFFFFFFFu);
    for (const SSourceNode* p : m_game.game.Children("tutorial"))
    {
        int iEntry = -1;
        if (p->args.size() != 2 || !ParseInt(p->args[0], &iEntry) || iEntry < 0 || iEntry >= int(TUTORIAL_FILE_IDS))
            m_pProblems->Add("game.txt line " + std::to_string(p->iLine), "a tutorial line is \"tutorial ENTRY TEXT\"");
        else
            adwTutorial[iEntry] = DWORD(Text("game.txt line " + std::to_string(p->iLine), p->args[1]));
    }
    std::string strError;
    auto header = [](CStream* s) { return WriteDataHeader(s, DATA_HEADER_VERSION, g_pszContentAppName); };
    const bool bOk = WriteFile(
                         strStage + "/" + GameFileName("_construct.raw"),
                         [&](CStream* s) { return header(s) && WriteConstructFile(s, construct); }, &strError) &&
                     WriteFile(
                         strStage + "/" + GameFileName("_menu_tuto.raw"),
                         [&](CStream* s) { return header(s) && WriteTutorialFile(s, adwTutorial); }, &strError);
    if (!bOk)
        m_pProblems->Add("game.txt", strError);
    return bOk;
}

// Writes every file of the game into the staging folder, where the pictures must already lie. The
// results are joined with &=, which unlike && runs each step whatever came before, so one run
// lists the problems of all parts.
bool CContentFiles::WriteAll(const std::string& strStage)
{
    bool bOk = true;
    for (size_t i = 0; i < m_game.tooltips.size(); ++i)
        bOk &= WriteTooltip(strStage, i);
    for (size_t i = 0; i < m_game.levels.size(); ++i)
    {
        bOk &= WriteLevelModels(strStage, i);
        // Picks the writer of the level's data file by its kind; the models were written just
        // above for every kind.
        const std::string& strType = m_game.levels[i].strType;
        if (strType == "hidden")
            bOk &= WriteHiddenLevelFile(strStage, i);
        else if (strType == "jigsaw")
            bOk &= WriteJigsawLevelFile(strStage, i);
        else if (strType == "shoot")
            bOk &= WriteShootLevelFile(strStage, i);
        else if (strType == "sliding")
            bOk &= WriteSlidingLevelFile(strStage, i);
        else if (strType == "match3")
            bOk &= WriteMatch3LevelFile(strStage, i);
    }
    bOk &= WriteConstructAndTutorial(strStage);
    bOk &= WriteClock(strStage);
    bOk &= WriteLabels(strStage);
    const SSourceNode* pIntro = m_game.game.Child("screen", "intro");
    const SSourceNode* pOutro = m_game.game.Child("screen", "outro");
    if (!pIntro || !pOutro)
        bOk = false, m_pProblems->Add("game.txt", "the intro and the outro screen are needed");
    else
    {
        // Both screens are written, so that the problems of each are listed.
        bOk &= WriteScreen(strStage, *pIntro, 0);
        bOk &= WriteScreen(strStage, *pOutro, 1);
    }
    bOk &= WriteMenuDialog(strStage);
    bOk &= WriteSoundIndexFiles(strStage);
    // Several steps return true although they reported a bad field, so the list must be empty as
    // well. Problems that were in it before this call count too.
    return bOk && m_pProblems->list.empty();
}
