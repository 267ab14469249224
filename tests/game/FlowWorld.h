// A game world for the level-flow, screen-state and mini-game tests: its game data block, levels and
// components are the test's, and the test's doubles are given back before the world goes.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/scene/Level.h"

class CFlowWorld : public CHiddenObjectsWorld
{
public:
    CFlowWorld()
    {
        // Profiles and options go to a folder of the test run, never the user's.
        const std::string strAppData = testing::TempDir() + "flow_appdata";
        mkdir(strAppData.c_str(), 0700);
        setenv("APPDATA", strAppData.c_str(), 1);
        if (!m_pSharedInfos->m_pGameData)
        {
            m_pOwnData = static_cast<SGameData*>(std::calloc(1, sizeof(SGameData)));
            m_pSharedInfos->m_pGameData = m_pOwnData;
        }
        m_pSharedInfos->m_wVirtualWidth = 1024;
        m_pSharedInfos->m_wVirtualHeight = 768;
        m_pSharedInfos->m_dTimeFactor = 1.0;
        m_pSharedInfos->m_pMath = &m_math;
        Data()->m_fBackgroundTextureWidth = 1024.0f;
        Data()->m_fBackgroundTextureHeight = 768.0f;
        Data()->m_fMaxZoomRatio = 1.0f;
        Data()->m_iMode = GAME_MODE_NORMAL;
        m_iScreenState = 33;
    }
    ~CFlowWorld() override
    {
        DropLevels();
        for (auto& release : m_vOwned)
            release();
        std::free(m_pszCredits);
        m_pszCredits = nullptr;
        FreeLegals();
        if (m_pSharedInfos->m_pMath == &m_math)
            m_pSharedInfos->m_pMath = nullptr;
        if (m_pOwnData)
        {
            m_pSharedInfos->m_pGameData = nullptr;
            std::free(m_pOwnData);
        }
    }
    CFlowWorld(const CFlowWorld&) = delete;
    CFlowWorld& operator=(const CFlowWorld&) = delete;

    SGameData* Data() { return m_pSharedInfos->m_pGameData; }
    SSharedInfos* Infos() { return m_pSharedInfos; }

    // The world takes the levels as its level table (they stay the test's); iCurrent becomes m_iLevel.
    void UseLevels(std::vector<CLevel*> levels, INT iCurrent)
    {
        DropLevels();
        m_dwLevelCount = static_cast<DWORD>(levels.size());
        m_ppLevels = static_cast<CLevel**>(std::calloc(levels.size() + 1, sizeof(CLevel*)));
        for (size_t i = 0; i < levels.size(); ++i)
            m_ppLevels[i] = levels[i];
        m_iLevel = iCurrent;
    }

    // A component the world points at and the fixture deletes: Own(&m_pMenus, new CMenusDouble(...)).
    template <typename TSlot, typename TDouble> TDouble* Own(TSlot** ppSlot, TDouble* pDouble)
    {
        *ppSlot = pDouble;
        m_vOwned.push_back(
            [ppSlot]
            {
                delete *ppSlot;
                *ppSlot = nullptr;
            });
        return pDouble;
    }

private:
    void DropLevels()
    {
        std::free(m_ppLevels);
        m_ppLevels = nullptr;
        m_dwLevelCount = 0;
        m_iLevel = -1;
    }

    C3DMath m_math;
    SGameData* m_pOwnData = nullptr;
    std::vector<std::function<void()>> m_vOwned;
};
