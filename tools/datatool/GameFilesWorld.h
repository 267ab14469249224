// The game world as datatool reads a pack: the game's files read with the game's own readers, in the order of
// the world's preparation, without a renderer (so without meshes).
#pragma once

#include <string>

#include "engine/core/ParamStatic.h"
#include "game/ConstructFile.h"
#include "game/HiddenObjectsWorld.h"

class CSceneElement;
class CStream;

class CGameFilesWorld : public CHiddenObjectsWorld
{
public:
    // The elements give back what their definitions allocated before the world deletes them.
    ~CGameFilesWorld() override;

    // Opens the pack; the game's files are found under the entry prefix ("_raw.full.Win32/" in the game).
    bool OpenPack(const std::string& strPack, const std::string& strPrefix, std::string* pstrWhy);
    // The construct file: the level and tooltip kinds in m_construct, the level and tooltip tables sized (empty).
    bool ReadConstruct(std::string* pstrWhy);
    // Every element's definition, as the world's preparation reads them: the title screens, the levels and
    // tooltips of the construct file (read first), the labels and the clock.
    bool ReadElements(std::string* pstrWhy);
    // The toolbar the game state's reader needs (not loaded: it draws nothing).
    CToolbar* MakeToolbar() { return CreateToolbar(); }
    // The profile reader's own steps, so that a dump reads a save as the game does.
    using CHiddenObjectsWorld::CountStateParts;
    using CHiddenObjectsWorld::DescribeStatePart;
    using CHiddenObjectsWorld::FindInvalidWorldStateField;
    using CHiddenObjectsWorld::ReadStatePart;
    CLevel* MakeLevel(DWORD dwTypeCode, WORD wIndex) { return CreateLevel(dwTypeCode, wIndex); }
    CTooltip* MakeTooltip(DWORD dwTypeCode, WORD wIndex) { return CreateTooltip(dwTypeCode, wIndex); }

    SConstructFile m_construct;

private:
    bool ReadDefinition(CSceneElement* pElement, const WCHAR* pszPattern, INT iIndex, std::string* pstrWhy);
    CParamStatic m_empty{nullptr, 0};
};

// An element's definition as the game reads it, but a tooltip's without its meshes.
HRESULT ReadDefinitionWithoutMeshes(CSceneElement* pElement, CStream* pStream);
