// CParticuleItem and its five kinds: the emitters that the particle sheet draws.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class CParticulesBase;

// Draw groups (CParticuleItem::GetType) and the kind bits of the creation mask.
constexpr DWORD PARTICULE_FIREWORK = 0x01;
constexpr DWORD PARTICULE_STAR = 0x02;
constexpr DWORD PARTICULE_PULSE = 0x04;
constexpr DWORD PARTICULE_SPARK = 0x08;
constexpr DWORD PARTICULE_TEXT = 0x10;
// Textures of the sheet's owner.
constexpr DWORD PARTICULE_TEXTURE_FIREWORK = 0;
constexpr DWORD PARTICULE_TEXTURE_STAR = 1;
constexpr DWORD PARTICULE_TEXTURE_PULSE = 2;
constexpr DWORD PARTICULE_TEXTURE_COUNT = 3;
// Sheet parts; PARTICULE_PART_COUNT draws nothing.
constexpr DWORD PARTICULE_PART_COUNT = 20;
// Alpha curves; PARTICULE_NO_CURVE keeps the alpha.
constexpr DWORD PARTICULE_NO_CURVE = 4;

// What the emitter factories hand out: a number never given twice, so that a caller holding one after its emitter
// ended (or after a clear) finds nothing instead of a freed or reused emitter. PARTICULE_NO_HANDLE is none.
typedef DWORD PARTICULE_HANDLE;
constexpr PARTICULE_HANDLE PARTICULE_NO_HANDLE = 0;

// An alpha times 255 through a 32-bit integer, keeping its low 8 bits (a negative twinkle shows as 256 plus it).
BYTE ParticuleAlphaByte(FLOAT fAlpha);

class CParticuleItem : public CWorldComponent
{
public:
    CParticuleItem(SSharedInfos* pSharedInfos, CParticulesBase* pOwner);
    ~CParticuleItem() override;
    CParticuleItem(const CParticuleItem&) = delete;
    CParticuleItem& operator=(const CParticuleItem&) = delete;

    HRESULT Load() override;
    HRESULT Unload() override;
    void Update() override;
    void Render() override;
    // 1 when the emitter has ended.
    virtual BYTE Step(FLOAT fSeconds);
    virtual DWORD GetType();
    virtual void SetPosition(const vec3* pPosition);

    SSharedInfos* m_pSharedInfos;
    DWORD m_dwType = 0;
    CParticulesBase* m_pOwner;
    DWORD m_iTexture = PARTICULE_TEXTURE_STAR;
    DWORD m_iPart = PARTICULE_PART_COUNT;
    DWORD m_iCurve = PARTICULE_NO_CURVE;
    FLOAT m_fRemaining = 1.0f;
    FLOAT m_fLife = 1.0f;
    vec3 m_vPosition = {0.0f, 0.0f, 0.0f};
    DWORD m_dwColor = 0xFFFFFFFF;
    const FLOAT* m_pMatrix = nullptr;
    // Given by the owner when it lists the emitter.
    PARTICULE_HANDLE m_dwHandle = PARTICULE_NO_HANDLE;

protected:
    // (life - remaining) / life; 1 for a life of no length.
    FLOAT Progress() const;
    void TakeCommonParams(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve, FLOAT fLife,
                          DWORD dwColor, const FLOAT* pMatrix);
    // The common parameters of a kind that lives its life once, and its start angle (one draw).
    HRESULT TakeTimedParams(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve, FLOAT fLife,
                            DWORD dwColor, const FLOAT* pMatrix, FLOAT* pfStartAngle);
    // Takes the step off the time left; true when the emitter has ended.
    bool SpendLife(FLOAT fSeconds);
    // The step of a kind that lives its life once: false when the emitter has ended, else the progress in *pfT
    // and the alpha of the curve in *pfAlpha (left as it is for a value that is no curve).
    bool LiveStep(FLOAT fSeconds, DWORD dwCurve, FLOAT* pfT, FLOAT* pfAlpha);
    // Draws the emitter's part of the owner's sheet at its place; nothing for a part or texture beyond the sheet.
    void DrawOnSheet(FLOAT fAlpha, FLOAT fAngle, bool bRotate, FLOAT fScale, bool bScale);
};

// What the firework and the star share: their parameters (a life lived once and a start angle drawn once) and
// their alpha.
class CParticuleTimed : public CParticuleItem
{
public:
    CParticuleTimed(SSharedInfos* pSharedInfos, CParticulesBase* pOwner, DWORD dwType);
    virtual HRESULT SetParams(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve, FLOAT fLife,
                              DWORD dwColor, const FLOAT* pMatrix);

    FLOAT m_fStartAngle = 0.0f;
    FLOAT m_fAlpha = 0.0f;
};

class CParticuleFirework : public CParticuleTimed
{
public:
    CParticuleFirework(SSharedInfos* pSharedInfos, CParticulesBase* pOwner);
    void Render() override;
    BYTE Step(FLOAT fSeconds) override;

    FLOAT m_fScale = 0.0f;
};

class CParticuleStar : public CParticuleTimed
{
public:
    CParticuleStar(SSharedInfos* pSharedInfos, CParticulesBase* pOwner);
    void Render() override;
    BYTE Step(FLOAT fSeconds) override;

    FLOAT m_fAngle = 0.0f;
};

class CParticulePulse : public CParticuleItem
{
public:
    CParticulePulse(SSharedInfos* pSharedInfos, CParticulesBase* pOwner);
    ~CParticulePulse() override;
    void Render() override;
    BYTE Step(FLOAT fSeconds) override;
    virtual HRESULT SetParams(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve, FLOAT fPeriod,
                              BYTE bRandomPhase, DWORD dwColor, const FLOAT* pMatrix);

    FLOAT m_fAlpha = 0.0f;
};

class CParticuleSpark : public CParticuleItem
{
public:
    CParticuleSpark(SSharedInfos* pSharedInfos, CParticulesBase* pOwner);
    ~CParticuleSpark() override;
    void Render() override;
    BYTE Step(FLOAT fSeconds) override;
    virtual HRESULT SetParams(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                              const vec3* pVelocity, FLOAT fGravity, FLOAT fLife, DWORD dwColor, const FLOAT* pMatrix);

    FLOAT m_fStartAngle = 0.0f;
    FLOAT m_fAngle = 0.0f;
    FLOAT m_fAlpha = 0.0f;
    vec3 m_vVelocity = {0.0f, 0.0f, 0.0f};
    FLOAT m_fGravity = 0.0f;
};

class CParticuleText : public CParticuleItem
{
public:
    CParticuleText(SSharedInfos* pSharedInfos, CParticulesBase* pOwner);
    ~CParticuleText() override;
    HRESULT Unload() override;
    void Render() override;
    BYTE Step(FLOAT fSeconds) override;
    // With bCopy the emitter keeps its own copy of the text; otherwise the caller's text must outlive it.
    virtual HRESULT SetParams(const vec3* pPosition, const WCHAR* pszText, BYTE bCopy, FLOAT fCharWidth,
                              FLOAT fCharHeight, WORD wAlign, FLOAT fLife, DWORD dwColor);

    FLOAT m_fCharWidth = 0.0f, m_fCharHeight = 0.0f;
    WORD m_wAlign = 0;
    BYTE m_bOwnsText = 0;
    WCHAR* m_pszText = nullptr;
    vec3 m_vDrawPosition = {0.0f, 0.0f, 0.0f};
};
