// State blocks: recorded between BeginStateBlock and EndStateBlock or made by type; apply and capture touch only
// the states a block holds.
#include "platform/d3d8/Internal.h"

// A block starts from the device's values; it keeps bindings only for the slots it holds, so that it never keeps
// alive an object it does not record.
static void DropUnmaskedBindings(CStateBlock8& block)
{
    // The other values of an unmasked slot, such as the stride, may stay, because CopyMasked reads
    // a slot only when its mask bit is set.
    for (int s = 0; s < D3D8_TEXTURESTAGE_COUNT; ++s)
        if (!block.m_mask.abTexture[s])
            block.m_state.aTexture[s].Set(nullptr);
    for (int i = 0; i < D3D8_STREAM_COUNT; ++i)
        if (!block.m_mask.abStream[i])
            block.m_state.aStream[i].buffer.Set(nullptr);
    if (!block.m_mask.bIndices)
        block.m_state.indices.Set(nullptr);
}

// While m_pRecording is set, setters such as SetPixelShader write into the block and set its mask
// bit, and the device keeps its own values. Recordings do not nest.
HRESULT CDevice8::BeginStateBlock()
{
    if (m_pRecording)
        return D3DERR_INVALIDCALL;
    m_pRecording = new CStateBlock8();
    m_pRecording->m_state = m_state;
    DropUnmaskedBindings(*m_pRecording);
    return D3D_OK;
}

HRESULT CDevice8::EndStateBlock(DWORD* pToken)
{
    // A null pToken fails here and leaves the recording open, so the call can be repeated.
    if (!m_pRecording || !pToken)
        return D3DERR_INVALIDCALL;
    DWORD token = m_dwNextBlock++;
    // Ownership of the block passes to m_blocks. Clearing m_pRecording sends later setter calls
    // back to the device.
    m_blocks[token] = m_pRecording;
    m_pRecording = nullptr;
    *pToken = token;
    return D3D_OK;
}

HRESULT CDevice8::ApplyStateBlock(DWORD Token)
{
    auto it = m_blocks.find(Token);
    if (m_pRecording || it == m_blocks.end())
        return D3DERR_INVALIDCALL;
    ApplyBlock(*it->second);
    return D3D_OK;
}

HRESULT CDevice8::CaptureStateBlock(DWORD Token)
{
    auto it = m_blocks.find(Token);
    if (m_pRecording || it == m_blocks.end())
        return D3DERR_INVALIDCALL;
    CaptureBlock(*it->second);
    return D3D_OK;
}

HRESULT CDevice8::DeleteStateBlock(DWORD Token)
{
    auto it = m_blocks.find(Token);
    if (m_pRecording || it == m_blocks.end())
        return D3DERR_INVALIDCALL;
    // The map holds plain pointers, so the block is deleted by hand before its entry goes.
    delete it->second;
    m_blocks.erase(it);
    return D3D_OK;
}

// Copies the states of a mask from one state record to another.
static void CopyMasked(const SStateMask8& mask, const SDeviceState8& from, SDeviceState8& to)
{
    for (int i = 0; i < D3D8_RENDERSTATE_COUNT; ++i)
        if (mask.abRender[i])
            to.adwRender[i] = from.adwRender[i];
    for (int s = 0; s < D3D8_TEXTURESTAGE_COUNT; ++s)
    {
        for (int i = 0; i < D3D8_STAGESTATE_COUNT; ++i)
            if (mask.abStage[s][i])
                to.adwStage[s][i] = from.adwStage[s][i];
        if (mask.abTexture[s])
            to.aTexture[s].Set(from.aTexture[s].Get());
    }
    for (int i = 0; i < TRANSFORM_SLOT_COUNT; ++i)
        if (mask.abTransform[i])
            to.aTransform[i] = from.aTransform[i];
    if (mask.bViewport)
        to.viewport = from.viewport;
    if (mask.bMaterial)
        to.material = from.material;
    // Lights are looked up by index in a map, so an entry may be missing on either side. One
    // missing in the source is skipped. One missing in the target is created from the whole source
    // entry, its enable flag included; otherwise only the light data is copied.
    for (const auto& set : mask.lightSet)
    {
        auto src = from.lights.find(set.first);
        if (src == from.lights.end())
            continue;
        auto dst = to.lights.find(set.first);
        if (dst == to.lights.end())
            dst = to.lights.emplace(set.first, src->second).first;
        dst->second.light = src->second.light;
    }
    // The enable flag follows the same scheme: if the target has the light, its light data stays
    // and only bEnabled changes.
    for (const auto& enable : mask.lightEnable)
    {
        auto src = from.lights.find(enable.first);
        if (src == from.lights.end())
            continue;
        auto dst = to.lights.find(enable.first);
        if (dst == to.lights.end())
            dst = to.lights.emplace(enable.first, src->second).first;
        dst->second.bEnabled = src->second.bEnabled;
    }
    if (mask.bVertexShader)
        to.dwVertexShader = from.dwVertexShader;
    for (int i = 0; i < D3D8_STREAM_COUNT; ++i)
        if (mask.abStream[i])
        {
            // Buffer and stride form one binding and share one mask bit, as do the index buffer
            // and uBaseVertex below.
            to.aStream[i].buffer.Set(from.aStream[i].buffer.Get());
            to.aStream[i].uStride = from.aStream[i].uStride;
        }
    if (mask.bIndices)
    {
        to.indices.Set(from.indices.Get());
        to.uBaseVertex = from.uBaseVertex;
    }
    if (mask.bPixelShader)
        to.dwPixelShader = from.dwPixelShader;
    for (int i = 0; i < D3D8_PS_CONSTANT_COUNT; ++i)
        if (mask.abPSConstant[i])
            for (int c = 0; c < 4; ++c)
                to.aafPSConstant[i][c] = from.aafPSConstant[i][c];
}

// Works on the device's state record and runs the shader check after the copy, since only then is
// the block's handle in m_state. If shader 3 was recorded and later deleted, the device ends up
// with handle 0.
void CDevice8::ApplyBlock(CStateBlock8& block)
{
    CopyMasked(block.m_mask, block.m_state, m_state);
    // A pixel shader deleted since the block was recorded is not applied.
    if (m_state.dwPixelShader && !m_shaders.count(m_state.dwPixelShader))
        m_state.dwPixelShader = 0;
}

// The same copy in the other direction: the block takes the device's present values for the states
// it already holds, and its mask does not change.
void CDevice8::CaptureBlock(CStateBlock8& block)
{
    CopyMasked(block.m_mask, m_state, block.m_state);
}

// Render states of the pixel and vertex groups of CreateStateBlock.
static const D3DRENDERSTATETYPE s_aPixelStates[] = {
    D3DRS_ZENABLE,
    D3DRS_FILLMODE,
    D3DRS_SHADEMODE,
    D3DRS_LINEPATTERN,
    D3DRS_ZWRITEENABLE,
    D3DRS_ALPHATESTENABLE,
    D3DRS_LASTPIXEL,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_ZFUNC,
    D3DRS_ALPHAREF,
    D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGDENSITY,
    D3DRS_ALPHABLENDENABLE,
    D3DRS_ZBIAS,
    D3DRS_STENCILENABLE,
    D3DRS_STENCILFAIL,
    D3DRS_STENCILZFAIL,
    D3DRS_STENCILPASS,
    D3DRS_STENCILFUNC,
    D3DRS_STENCILREF,
    D3DRS_STENCILMASK,
    D3DRS_STENCILWRITEMASK,
    D3DRS_TEXTUREFACTOR,
    D3DRS_WRAP0,
    D3DRS_WRAP1,
    D3DRS_WRAP2,
    D3DRS_WRAP3,
    D3DRS_WRAP4,
    D3DRS_WRAP5,
    D3DRS_WRAP6,
    D3DRS_WRAP7,
    D3DRS_COLORWRITEENABLE,
    D3DRS_BLENDOP,
    D3DRS_FOGTABLEMODE,
    D3DRS_EDGEANTIALIAS,
};
// Five states stand in both tables: D3DRS_SHADEMODE, D3DRS_FOGTABLEMODE, D3DRS_FOGSTART,
// D3DRS_FOGEND and D3DRS_FOGDENSITY. A pixel block and a vertex block therefore both hold them,
// and the one applied last decides.
static const D3DRENDERSTATETYPE s_aVertexStates[] = {
    D3DRS_SHADEMODE,
    D3DRS_SPECULARENABLE,
    D3DRS_CULLMODE,
    D3DRS_FOGENABLE,
    D3DRS_FOGCOLOR,
    D3DRS_FOGTABLEMODE,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGDENSITY,
    D3DRS_RANGEFOGENABLE,
    D3DRS_AMBIENT,
    D3DRS_COLORVERTEX,
    D3DRS_FOGVERTEXMODE,
    D3DRS_CLIPPING,
    D3DRS_LIGHTING,
    D3DRS_NORMALIZENORMALS,
    D3DRS_LOCALVIEWER,
    D3DRS_EMISSIVEMATERIALSOURCE,
    D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_DIFFUSEMATERIALSOURCE,
    D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_VERTEXBLEND,
    D3DRS_CLIPPLANEENABLE,
    D3DRS_SOFTWAREVERTEXPROCESSING,
    D3DRS_POINTSIZE,
    D3DRS_POINTSIZE_MIN,
    D3DRS_POINTSPRITEENABLE,
    D3DRS_POINTSCALEENABLE,
    D3DRS_POINTSCALE_A,
    D3DRS_POINTSCALE_B,
    D3DRS_POINTSCALE_C,
    D3DRS_MULTISAMPLEANTIALIAS,
    D3DRS_MULTISAMPLEMASK,
    D3DRS_PATCHEDGESTYLE,
    D3DRS_PATCHSEGMENTS,
    D3DRS_POINTSIZE_MAX,
    D3DRS_INDEXEDVERTEXBLENDENABLE,
    D3DRS_TWEENFACTOR,
    D3DRS_POSITIONORDER,
    D3DRS_NORMALORDER,
};

HRESULT CDevice8::CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken)
{
    if (!pToken || m_pRecording || Type < D3DSBT_ALL || Type > D3DSBT_VERTEXSTATE)
        return D3DERR_INVALIDCALL;
    CStateBlock8* pBlock = new CStateBlock8();
    SStateMask8& mask = pBlock->m_mask;
    bool bAll = Type == D3DSBT_ALL, bPixel = Type == D3DSBT_PIXELSTATE, bVertex = Type == D3DSBT_VERTEXSTATE;
    if (bAll)
    {
        for (bool& b : mask.abRender)
            b = true;
        for (auto& stage : mask.abStage)
            for (bool& b : stage)
                b = true;
        for (bool& b : mask.abTexture)
            b = true;
        for (bool& b : mask.abTransform)
            b = true;
        for (bool& b : mask.abStream)
            b = true;
        mask.bViewport = mask.bMaterial = mask.bIndices = true;
    }
    if (bPixel)
        for (D3DRENDERSTATETYPE rs : s_aPixelStates)
            mask.abRender[rs] = true;
    if (bVertex)
        for (D3DRENDERSTATETYPE rs : s_aVertexStates)
            mask.abRender[rs] = true;
    // Splits the stage states between pixel and vertex blocks: the texture coordinate index and
    // the transform flags go to the vertex block, the rest to the pixel block. Index 0 is left out
    // because stage states count from 1. For D3DSBT_ALL the mask was filled above and this loop
    // sets nothing.
    for (int s = 0; s < D3D8_TEXTURESTAGE_COUNT; ++s)
        for (int i = 1; i < D3D8_STAGESTATE_COUNT; ++i)
        {
            bool bVertexStage = i == D3DTSS_TEXCOORDINDEX || i == D3DTSS_TEXTURETRANSFORMFLAGS;
            if ((bPixel && !bVertexStage) || (bVertex && bVertexStage))
                mask.abStage[s][i] = true;
        }
    if (bAll || bVertex)
    {
        // Only lights the device knows at this moment enter the mask, so a light first set later
        // is not picked up by CaptureStateBlock.
        for (const auto& light : m_state.lights)
            mask.lightSet[light.first] = mask.lightEnable[light.first] = true;
        mask.bVertexShader = true;
    }
    if (bAll || bPixel)
    {
        mask.bPixelShader = true;
        for (bool& b : mask.abPSConstant)
            b = true;
    }
    // The mask has to be complete by now, since DropUnmaskedBindings goes by it. A pixel or vertex
    // block masks no textures, streams or indices and so gives up all those bindings.
    pBlock->m_state = m_state;
    DropUnmaskedBindings(*pBlock);
    DWORD token = m_dwNextBlock++;
    m_blocks[token] = pBlock;
    *pToken = token;
    return D3D_OK;
}
