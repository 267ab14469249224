// SGameData: the game's shared block, reached by every game and front-end object through m_pGameData.
#pragma once

#include "engine/core/3DMath.h"
#include "game/ProgressRecord.h"
#include "platform/win32/Types.h"

class CQuarnelFont;
class CParam;

// Game modes (m_iMode): the first three index the first dimension of m_records.
constexpr INT GAME_MODE_NORMAL = 0;
constexpr INT GAME_MODE_TIMED = 1;
constexpr INT GAME_MODE_BONUS = 2;
constexpr INT GAME_MODE_NONE = 3;
constexpr DWORD GAME_MODE_COUNT = 3;
constexpr DWORD PROFILE_SLOT_COUNT = 3;

// Languages 0 to 11; 12 means none (or: the strings manager's own choice).
constexpr INT LANGUAGE_COUNT = 12;
constexpr INT LANGUAGE_NONE = 12;

// Buffer lengths of the block's strings, in UTF-16 units.
constexpr DWORD GAME_PATH_UNITS = 260;
constexpr DWORD PROFILE_NAME_UNITS = 32;
constexpr DWORD QUIZ_TEXT_UNITS = 4096;
constexpr DWORD QUIZ_ANSWER_COUNT = 4;
constexpr DWORD LOGIN_UNITS = 13;
constexpr DWORD PASSWORD_UNITS = 13;
constexpr DWORD EMAIL_UNITS = 33;
constexpr DWORD LOGO_COUNT = 4;
constexpr DWORD LOGO_KEY_UNITS = 32;
constexpr DWORD TUTORIAL_TEXT_COUNT = 50;
// Object modes that carry seconds per object in the timed mode: EXTRA, HIDDEN, COLLECTION, BONUS.
constexpr DWORD TIMED_OBJECT_MODE_COUNT = 4;

struct SGameData
{
    BYTE m_bDeveloperMode;
    BYTE m_bSkipScorePrompt;
    BYTE m_bShowLevelList;
    BYTE m_bShowDebugShapes;
    BYTE m_bShowDebugText;
    BYTE m_bWebScoring;
    BYTE m_bWebLinks;
    BYTE m_bMoreGames;
    WCHAR m_szRawPrefix[GAME_PATH_UNITS];
    CParam* m_pMoreGamesParam;
    DWORD m_dwTotalObjects;
    DWORD m_dwTotalStages;
    DWORD m_dwDataBuild;
    CQuarnelFont* m_pMainFont;
    FLOAT m_fTimerFontWidth, m_fTimerFontHeight;
    FLOAT m_fToolbarFontWidth, m_fToolbarFontHeight;
    FLOAT m_fMoreGamesFontWidth, m_fMoreGamesFontHeight;
    DWORD m_dwHighlightColor;
    FLOAT m_fLegalsFontWidth, m_fLegalsFontHeight;
    DWORD m_dwLegalsTextColor;
    DWORD m_dwLegalsLinkColor;
    WORD m_wTextAlign;
    FLOAT m_matScene[16];
    FLOAT m_matHud[16];
    FLOAT m_matBackground[16];
    FLOAT m_matScreen[16];
    vec3 m_vLook;
    FLOAT m_fMaxZoomRatio;
    FLOAT m_fBackgroundObjectWidth, m_fBackgroundObjectHeight;
    FLOAT m_fBackgroundTextureWidth, m_fBackgroundTextureHeight;
    INT m_iTutorialPage;
    BYTE m_bTutorialPage6, m_bTutorialPage7;
    DWORD m_dwTutorialTextIds[TUTORIAL_TEXT_COUNT];
    FLOAT m_fAbuseSecondsShowed;
    FLOAT m_fAbuseWindowSeconds;
    BYTE m_byAbuseOverClick;
    FLOAT m_fSolveChargeFrames;
    FLOAT m_fSolveCharge;
    FLOAT m_fSkipChargeFrames;
    FLOAT m_fSkipCharge;
    BYTE m_byButtonParticleIndex;
    FLOAT m_fObjectsFadeOutSpeed;
    FLOAT m_fStarsFadeInSpeed;
    DWORD m_dwSecondsPerStar;
    WORD m_wQuizQuestionBorder, m_wQuizAnswersBorder;
    WCHAR m_szQuizQuestion[QUIZ_TEXT_UNITS];
    WCHAR m_szQuizAnswers[QUIZ_ANSWER_COUNT][QUIZ_TEXT_UNITS];
    SProgressRecord m_records[GAME_MODE_COUNT][PROFILE_SLOT_COUNT]; // [mode][profile]
    WCHAR m_szProfileNames[PROFILE_SLOT_COUNT][PROFILE_NAME_UNITS];
    BYTE m_byProfile;
    INT m_iMode;
    BYTE m_bLegals;
    BYTE m_bTimeAttack;
    INT m_iSecondsPerObject[TIMED_OBJECT_MODE_COUNT];
    WCHAR m_szWebSiteUrl[GAME_PATH_UNITS];
    WCHAR m_szScoringUrl[GAME_PATH_UNITS];
    BYTE m_bFacebook;
    WCHAR m_szFacebookUrl[GAME_PATH_UNITS];
    BYTE m_bTwitter;
    WCHAR m_szTwitterUrl[GAME_PATH_UNITS];
    BYTE m_bAccount;
    WCHAR m_szLogin[LOGIN_UNITS];
    WCHAR m_szPassword[PASSWORD_UNITS];
    WCHAR m_szEmail[EMAIL_UNITS];
    INT m_iNormalModeVersion, m_iTimedModeVersion, m_iBonusModeVersion; // by mode 0-2; nothing sets the third
    WCHAR m_szExitUrl[GAME_PATH_UNITS];
    WCHAR m_szLogoKeys[LOGO_COUNT][LOGO_KEY_UNITS];
};
