// CParticulesBase and CParticules: the particle sheet, its emitters, the bursts and the flying trails.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/LinkedList.h"
#include "engine/core/WorldComponent.h"
#include "engine/render/3DCallbackContainer.h"
#include "game/hud/ParticuleItem.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DObject;
class C3DTexture;

// One part of the sprite sheet: a square of this size showing the texture cut (0 whole, 1-4 quarters).
struct SParticuleSize
{
    FLOAT fSize;
    DWORD dwCut;
};

// The kind mask the game gives before loading: stars, pulses and sparks.
constexpr DWORD PARTICULE_GAME_KINDS = 0x0E;

// One flying trail of CParticules.
struct STrail
{
    FLOAT fProgress;
    vec3 vLastSpark;
    FLOAT fSpacing;
    vec3 vFrom;
    vec3 vTo;
    FLOAT fSwayX;
    FLOAT fSwayY;
    DWORD dwTexture;
    DWORD dwPart;
    DWORD dwCurve;
    FLOAT fLife;
    DWORD dwColor; // given by the caller, not used
    const FLOAT* pMatrix;
};

class CParticulesBase : public CWorldComponent
{
public:
    explicit CParticulesBase(SSharedInfos* pSharedInfos);
    ~CParticulesBase() override;
    CParticulesBase(const CParticulesBase&) = delete;
    CParticulesBase& operator=(const CParticulesBase&) = delete;

    using CWorldComponent::Load;
    HRESULT Unload() override;
    void Update() override;
    void Render() override;
    virtual HRESULT Load(const SParticuleSize* pSizes);
    virtual void RenderKinds(DWORD dwMask);
    virtual void SetKinds(DWORD dwMask);
    // The text emitters' draw callback: the same as every text node's (see DrawTextCallback).
    virtual void SetTextCallback(PFCONTAINERDRAW pfCallback);
    virtual void SetTextUserData(void* pUserData);
    virtual PARTICULE_HANDLE CreateFirework(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                            FLOAT fLife, DWORD dwColor, const FLOAT* pMatrix);
    virtual PARTICULE_HANDLE CreateStar(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                        FLOAT fLife, DWORD dwColor, const FLOAT* pMatrix);
    virtual PARTICULE_HANDLE CreatePulse(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                         FLOAT fPeriod, BYTE bRandomPhase, DWORD dwColor, const FLOAT* pMatrix);
    virtual PARTICULE_HANDLE CreateSpark(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                         const vec3* pVelocity, FLOAT fGravity, FLOAT fLife, DWORD dwColor,
                                         const FLOAT* pMatrix);
    virtual PARTICULE_HANDLE CreateText(const vec3* pPosition, const WCHAR* pszText, BYTE bCopy, FLOAT fCharWidth,
                                        FLOAT fCharHeight, WORD wAlign, FLOAT fLife, DWORD dwColor);
    // RESULT_FAILED when the emitter is gone.
    virtual HRESULT MoveEmitter(PARTICULE_HANDLE hEmitter, const vec3* pPosition);
    virtual void Clear();
    // RESULT_FAILED, and nothing else, when the emitter is not in the list.
    virtual HRESULT RemoveEmitter(PARTICULE_HANDLE hEmitter);
    virtual HRESULT Reserved(DWORD dwValue);
    // Called by the levels; virtual so that tests can stand in for the particles.
    // 1 while the emitter of the handle is listed.
    virtual BYTE HasEmitter(PARTICULE_HANDLE hEmitter);

    SSharedInfos* m_pSharedInfos;
    CLinkedList m_lstEmitters; // CParticuleItem, oldest first; owned
    DWORD m_dwKinds = 0xFFFFFFFF;
    C3DObject* m_pSheet = nullptr;
    C3DTexture* m_pTextures[PARTICULE_TEXTURE_COUNT] = {};
    PFCONTAINERDRAW m_pfTextCallback = nullptr;
    void* m_pTextUserData = nullptr;

protected:
    // The frame's step in seconds.
    FLOAT FrameSeconds() const;
    // A fresh draw divided by 2^32: [0, 1).
    double Draw01();
    // Gives a made emitter its first step and lists it; deletes it (no handle) when its parameters failed or
    // it ended at once.
    PARTICULE_HANDLE Install(CParticuleItem* pItem, HRESULT hrParams);
    // An emitter of a kind that the mask allows, made with its parameters and installed.
    template <typename TKind, typename... TParams> PARTICULE_HANDLE Make(DWORD dwKind, TParams... params);
    CParticuleItem* FindEmitter(PARTICULE_HANDLE hEmitter);
    void DeleteEmitters();

private:
    PARTICULE_HANDLE m_dwLastHandle = PARTICULE_NO_HANDLE;
};

class CParticules : public CParticulesBase
{
public:
    explicit CParticules(SSharedInfos* pSharedInfos);
    ~CParticules() override;

    using CParticulesBase::Load;
    HRESULT Unload() override;
    void Update() override;
    HRESULT Load(const SParticuleSize* pSizes) override;
    void Clear() override;

    virtual HRESULT AddTrail(const vec3* pFrom, const vec3* pTo, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                             FLOAT fLife, DWORD dwColor, const FLOAT* pMatrix);
    virtual HRESULT ExplodeUp(const vec3* pPosition, DWORD dwTexture, DWORD dwFirstPart, DWORD dwCurve, FLOAT fLife,
                              DWORD dwColor, const FLOAT* pMatrix);
    virtual HRESULT ExplodeAround(const vec3* pPosition, DWORD dwTexture, DWORD dwFirstPart, DWORD dwCurve, FLOAT fLife,
                                  DWORD dwColor, const FLOAT* pMatrix);
    virtual PARTICULE_HANDLE StartPulse(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                        FLOAT fPeriod, BYTE bRandomPhase, DWORD dwColor, const FLOAT* pMatrix);
    virtual PARTICULE_HANDLE AddSparkle(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                        FLOAT fLife, DWORD dwColor, const FLOAT* pMatrix);
    virtual BYTE IsTrailListEmpty();
    virtual BYTE IsIdle();

    CLinkedList m_lstTrails; // STrail, owned
    BYTE m_byUpMinCount = 0, m_byUpMaxCount = 0;
    FLOAT m_fUpMinGravity = 0.0f, m_fUpMaxGravity = 0.0f;
    FLOAT m_fUpMinVelocity = 0.0f, m_fUpMaxVelocity = 0.0f;
    BYTE m_byAroundMinCount = 0, m_byAroundMaxCount = 0;
    FLOAT m_fAroundMinVelocity = 0.0f, m_fAroundMaxVelocity = 0.0f;

private:
    void DeleteTrails();
    // The number of sparks of a burst: from the minimum up to, but not including, the maximum.
    DWORD BurstCount(BYTE byMin, BYTE byMax);
    // One frame of a trail; true when it reached its target (and burst there).
    bool StepTrail(STrail* pTrail);
};
