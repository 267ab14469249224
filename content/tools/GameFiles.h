// The game's own files made from the level sources: element definitions, tooltip, clock, labels, title-screen,
// menu, hint and star files and every model they load, written through the game's writers.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/tools/ContentNames.h"
#include "content/tools/LevelSource.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/scene/Level.h"
#include "game/scene/SceneObjectsElement.h"

// Name of the application in the common header of the ".raw" files, and the pack-entry prefix of the game's
// files ("_raw.full.Win32/").
extern const char* const g_pszContentAppName;
extern const char* const g_pszContentRawPrefix;

// One textured or bare quad of a model; a part with no quad draws and picks nothing.
struct SQuad
{
    float x0, y0, x1, y1; // corners in the model's units
    float u0, v0, u1, v1; // texture coordinates, v growing downwards
    std::string strTexture;
};
struct SModelPart
{
    bool bQuad = false;
    SQuad quad{};
};

// A whole model file ".3dx" (one part per entry), written with the engine's mesh writer.
bool WriteModel(const std::string& strPath, const std::vector<SModelPart>& parts, std::string* pError);

// Collects the problems met while the files are made; each names its source.
struct SFileProblems
{
    std::vector<std::string> list;
    void Add(const std::string& strWhere, const std::string& strWhat) { list.push_back(strWhere + ": " + strWhat); }
};

// The context every file is made in: the whole game source and the tables of names.
class CContentFiles
{
public:
    CContentFiles(const SGameSource& game, const SContentNames& names, SFileProblems* pProblems);

    // Index of a text key ("-" or empty: -1), of a sound (0xFFFF none), of a level or a tooltip (-1 unknown).
    int Text(const std::string& strWhere, const std::string& strKey) const;
    unsigned short Sound(const std::string& strWhere, const std::string& strName) const;
    int Level(const std::string& strWhere, const std::string& strName) const;
    int Tooltip(const std::string& strWhere, const std::string& strName) const;

    // The element definition of a level or a tooltip: every object of the source in table order.
    SElementDefinition Definition(const SLevelSource& source) const;

    // Models of a level: scene parts (the pictures the art tool drew), collision boxes and, for a hidden-object
    // scene, the toolbar pictures.
    std::vector<SModelPart> LevelScene(const SLevelSource& level) const;
    std::vector<SModelPart> CollisionBoxes(const SLevelSource& source) const;
    std::vector<SModelPart> ToolbarPictures(const SLevelSource& level) const;
    std::vector<SModelPart> TooltipScene(const SLevelSource& tooltip) const;

    // The base part and the hidden-object part of a hidden-object scene's level file; the click masks are read
    // from the drawn foreground picture in the stage folder.
    bool HiddenLevel(const std::string& strStage, size_t iLevel, SLevelBaseFile* pBase,
                     SHiddenObjectsFile* pPart) const;

    // Writes every file of the stage folder that the sources give and whose writer the game has: tooltips,
    // clock, labels, title screens, menu dialog, hint and stars, and the models of every level. False when a
    // file could not be written (the problems say which).
    bool WriteAll(const std::string& strStage);

private:
    bool WriteTooltip(const std::string& strStage, size_t iTooltip);
    bool WriteClock(const std::string& strStage);
    bool WriteLabels(const std::string& strStage);
    bool WriteScreen(const std::string& strStage, const SSourceNode& screen, int iInstance);
    bool WriteMenuDialog(const std::string& strStage);
    bool WriteSoundIndexFiles(const std::string& strStage);
    bool WriteLevelModels(const std::string& strStage, size_t iLevel);
    bool WriteHiddenLevelFile(const std::string& strStage, size_t iLevel);
    bool WriteJigsawLevelFile(const std::string& strStage, size_t iLevel);
    bool WriteShootLevelFile(const std::string& strStage, size_t iLevel);
    bool WriteSlidingLevelFile(const std::string& strStage, size_t iLevel);
    bool WriteMatch3LevelFile(const std::string& strStage, size_t iLevel);
    // The header, element definition and base part of a mini-game level, then its own part.
    bool WriteMiniGameLevelFile(const std::string& strStage, size_t iLevel, const SLevelBaseFile& base,
                                const std::function<bool(CStream*)>& writePart);
    // Helpers of the mini-game lines: a "WORD OBJECT" line's object, a bounded integer field, a time field.
    DWORD PartObject(const SLevelSource& level, const char* pszWord) const;
    int Bounded(const SLevelSource& level, const SSourceNode& node, const char* pszField, const char* pszDefault,
                int iMin, int iMax) const;
    FLOAT Seconds(const SLevelSource& level, const SSourceNode& node, const char* pszField,
                  const char* pszDefault) const;
    bool WriteConstructAndTutorial(const std::string& strStage);
    // A level named by a source: its index, the level count for "end", -1 for "-".
    int NextLevel(const std::string& strWhere, const std::string& strName) const;
    // The stage record's base part of a level (texts, sounds, camera, flags, ambient sounds, entry actions).
    SStageBaseFile StageBase(const SLevelSource& level, int iLevel, const SSourceNode& stage) const;
    // An object reference of a tooltip's action: "@NAME" an object of the tooltip, else one of its scene.
    bool ActionRefs(const std::string& strWhere, const SLevelSource& tooltip, int iTooltip, int iScene,
                    const std::string& strList, std::vector<unsigned short>* pRefs) const;

    const SGameSource& m_game;
    const SContentNames& m_names;
    SFileProblems* m_pProblems;
};

// The pack path of a game file: prefix, then the name ("_tooltip_0.raw").
std::string GameFileName(const std::string& strName);
