// Drawing: vertex formats as GL client arrays, the fixed-function states as GL state, the texture stages as a
// generated fragment program.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d8/Internal.h"

// True when the cached GL state must be set: unknown, or holding other values (the values are then kept).
#define GL_CHANGES(slot, ...) (m_gl.slot.Changes(m_gl.uGeneration, __VA_ARGS__))

namespace
{

// Byte offsets of a flexible vertex format's fields (-1 = absent).
struct SFvfLayout8
{
    // Bytes taken by one vertex, which is also the smallest stride that DrawArrays accepts for the
    // format.
    UINT uSize = 0;
    // The position is already in screen pixels with a reciprocal w, so the matrices and lighting
    // are bypassed.
    bool bTransformed = false;
    int iNormal = -1;
    int iDiffuse = -1;
    int iSpecular = -1;
    UINT uTexCount = 0;
    // Offset and number of floats of each coordinate set. Entries from uTexCount on carry no
    // meaning.
    int aiTex[8] = {};
    int aiTexDim[8] = {};
};

// Walks the fields in the fixed order in which a flexible vertex format stores them, adding up
// offsets. Position, normal, diffuse colour and one two-float coordinate set give a normal at 12,
// a colour at 24, coordinates at 28 and a size of 36.
SFvfLayout8 LayoutOf(DWORD fvf)
{
    SFvfLayout8 l;
    UINT off = 0;
    DWORD pos = fvf & D3DFVF_POSITION_MASK;
    if (pos == D3DFVF_XYZRHW)
    {
        l.bTransformed = true;
        // Four floats: x, y, z and the reciprocal of w.
        off = 16;
    }
    else
    {
        off = 12;
        if (pos >= D3DFVF_XYZB1)
            off += 4 * ((pos - D3DFVF_XYZ) / 2); // blend weights, not applied
    }
    if (fvf & D3DFVF_NORMAL)
    {
        l.iNormal = (int)off;
        off += 12;
    }
    // A point size in the vertex moves the later fields on by four bytes, but its offset is not
    // recorded.
    if (fvf & D3DFVF_PSIZE)
        off += 4;
    if (fvf & D3DFVF_DIFFUSE)
    {
        l.iDiffuse = (int)off;
        off += 4;
    }
    if (fvf & D3DFVF_SPECULAR)
    {
        l.iSpecular = (int)off;
        off += 4;
    }
    // The count field of the format can hold more than 8, while the offset arrays have eight
    // entries, so the count is capped before the loop indexes them.
    l.uTexCount = std::min<UINT>(8, (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    for (UINT i = 0; i < l.uTexCount; ++i)
    {
        // Two bits per set, from bit 16 up, code the number of floats, and the codes are not in
        // numerical order: 0 means two, 1 three, 2 four and 3 one. Code 1 for set 1, in bits 18
        // and 19, therefore adds 12 bytes.
        static const int s_aiDim[4] = {2, 3, 4, 1};
        l.aiTex[i] = (int)off;
        l.aiTexDim[i] = s_aiDim[(fvf >> (16 + 2 * i)) & 3];
        off += 4 * (UINT)l.aiTexDim[i];
    }
    l.uSize = off;
    return l;
}

// Vertices (or indices) a draw of n primitives reads; 0 for an unknown type.
UINT64 VertexCount(D3DPRIMITIVETYPE type, UINT n)
{
    // The arithmetic is in 64 bits so that a huge count cannot wrap to a small one: 0x60000000
    // triangles need 0x120000000 vertices, which 32 bits would cut to 0x20000000.
    switch (type)
    {
    case D3DPT_POINTLIST:
        return n;
    case D3DPT_LINELIST:
        return UINT64_C(2) * n;
    case D3DPT_LINESTRIP:
        return UINT64_C(1) + n;
    case D3DPT_TRIANGLELIST:
        return UINT64_C(3) * n;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return UINT64_C(2) + n;
    // An empty list also gives 0, so callers take 0 as an unknown type only when the primitive
    // count is not zero.
    default:
        return 0;
    }
}

// The fan doubles as the default; the draw methods have already refused types outside the range
// from point list to triangle fan.
GLenum GLPrimitive(D3DPRIMITIVETYPE type)
{
    switch (type)
    {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLE_FAN;
    }
}

GLenum GLCompare(DWORD f)
{
    // Indexed by the Direct3D comparison number, which runs from 1 to 8. Slot 0 just fills the
    // gap, and numbers above 8 are taken as always passing.
    static const GLenum s_a[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                 GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f <= 8 ? s_a[f] : GL_ALWAYS;
}

GLenum GLStencilOp(DWORD op)
{
    // Direct3D's saturating increment and decrement (4 and 5) are GL_INCR and GL_DECR, which
    // clamp; its plain ones (7 and 8) wrap round and need the _WRAP forms. Swapping them would
    // change what happens at 0 and 255.
    static const GLenum s_a[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                                 GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op <= 8 ? s_a[op] : GL_KEEP;
}

GLenum GLBlend(DWORD b)
{
    switch (b)
    {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    // The two BOTH... factors also land here. ApplyGLState replaces both source and destination
    // for them afterwards.
    default:
        return GL_ONE;
    }
}

GLint GLAddress(DWORD a)
{
    switch (a)
    {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        // Mirroring once needs an extension; without it the coordinates are clamped to the edge,
        // which gives the same result between 0 and 1.
        return GLEW_ARB_texture_mirror_clamp_to_edge ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// Unpacks a colour stored as alpha, red, green, blue from the top byte down into the red, green,
// blue, alpha order GL takes. 0x80FF0000 becomes 1, 0, 0 and about 0.502. The target must have
// room for four floats.
void ColorToFloats(D3DCOLOR c, float* f)
{
    f[0] = ((c >> 16) & 255) / 255.0f;
    f[1] = ((c >> 8) & 255) / 255.0f;
    f[2] = (c & 255) / 255.0f;
    f[3] = (c >> 24) / 255.0f;
}

// Some render and stage states carry a float's bit pattern in a DWORD. Copying the bytes recovers
// it, so 0x3F800000 gives 1.0, where a cast would convert the integer's value.
float BitsFloat(DWORD d)
{
    float f;
    memcpy(&f, &d, 4);
    return f;
}

// Text of one texture argument of a stage, loaded into register dst with its modifiers.
void EmitArg(std::string& out, const char* dst, DWORD arg, int stage)
{
    std::string src;
    switch (arg & D3DTA_SELECTMASK)
    {
    case D3DTA_DIFFUSE:
        src = "fragment.color.primary";
        break;
    case D3DTA_TEXTURE:
        // The name refers to a register that FixedFunctionText declares only if UsesTexture says
        // so; the two must agree, or the program fails to compile.
        src = "tex" + std::to_string(stage);
        break;
    case D3DTA_TFACTOR:
        src = "tf";
        break;
    case D3DTA_SPECULAR:
        src = "fragment.color.secondary";
        break;
    case D3DTA_TEMP:
        src = "tmpreg";
        break;
    default:
        src = "cur";
        break;
    }
    // Alpha is replicated before the complement is taken, so an argument with both modifiers
    // yields one minus alpha in all four components.
    if (arg & D3DTA_ALPHAREPLICATE)
        src += ".wwww";
    if (arg & D3DTA_COMPLEMENT)
        out += std::string("SUB ") + dst + ", {1,1,1,1}, " + src + ";\n";
    else
        out += std::string("MOV ") + dst + ", " + src + ";\n";
}

bool UsesTexture(DWORD op, DWORD a0, DWORD a1, DWORD a2)
{
    if (op == D3DTOP_DISABLE)
        return false;
    // The three arguments are tested even if the operation ignores some of them, because EmitArg
    // is run for all three and would name the texture register regardless. The two texture alpha
    // blends read that register without any argument saying so.
    return op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM ||
           (a0 & D3DTA_SELECTMASK) == D3DTA_TEXTURE || (a1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE ||
           (a2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
}

// One stage operation into res with write mask m (".xyz" colour, ".w" alpha).
void EmitOp(std::string& out, DWORD op, const std::string& m, int stage)
{
    // Expects a0, a1 and a2 to have been loaded by EmitArg for this stage, and may overwrite a1,
    // a2 and tmp. Results are clamped to 0 to 1 with the _SAT forms, except where the stage's
    // input is merely passed on.
    std::string res = "res" + m, t = "tex" + std::to_string(stage);
    switch (op)
    {
    case D3DTOP_SELECTARG1:
    case D3DTOP_PREMODULATE:
        out += "MOV_SAT " + res + ", a1;\n";
        break;
    case D3DTOP_SELECTARG2:
        out += "MOV_SAT " + res + ", a2;\n";
        break;
    case D3DTOP_MODULATE:
        out += "MUL_SAT " + res + ", a1, a2;\n";
        break;
    case D3DTOP_MODULATE2X:
        // The product is doubled by adding it to itself, and the clamp comes with that last step:
        // 0.75 times 0.8 is 0.6, doubled to 1.2 and stored as 1.
        out += "MUL tmp, a1, a2;\nADD_SAT " + res + ", tmp, tmp;\n";
        break;
    case D3DTOP_MODULATE4X:
        out += "MUL tmp, a1, a2;\nMUL_SAT " + res + ", tmp, {4,4,4,4};\n";
        break;
    case D3DTOP_ADD:
        out += "ADD_SAT " + res + ", a1, a2;\n";
        break;
    case D3DTOP_ADDSIGNED:
        // The sum must stay unclamped until the half is taken off: 0.8 + 0.6 gives 1.4 and then
        // 0.9, whereas clamping first would give 0.5.
        out += "ADD tmp, a1, a2;\nSUB_SAT " + res + ", tmp, {0.5,0.5,0.5,0.5};\n";
        break;
    case D3DTOP_ADDSIGNED2X:
        out += "ADD tmp, a1, a2;\nSUB tmp, tmp, {0.5,0.5,0.5,0.5};\nADD_SAT " + res + ", tmp, tmp;\n";
        break;
    case D3DTOP_SUBTRACT:
        out += "SUB_SAT " + res + ", a1, a2;\n";
        break;
    case D3DTOP_ADDSMOOTH:
        // Computes a1 + a2 * (1 - a1), a sum that approaches 1 without passing it: two halves give
        // 0.75.
        out += "SUB tmp, {1,1,1,1}, a1;\nMAD_SAT " + res + ", a2, tmp, a1;\n";
        break;
    case D3DTOP_BLENDDIFFUSEALPHA:
        // LRP weights its second operand by the factor and its third by the remainder, so an alpha
        // of 1 shows a1 alone and an alpha of 0 shows a2. The blends below differ only in where
        // the factor comes from.
        out += "LRP_SAT " + res + ", fragment.color.primary.w, a1, a2;\n";
        break;
    case D3DTOP_BLENDTEXTUREALPHA:
        out += "LRP_SAT " + res + ", " + t + ".w, a1, a2;\n";
        break;
    case D3DTOP_BLENDFACTORALPHA:
        out += "LRP_SAT " + res + ", tf.w, a1, a2;\n";
        break;
    case D3DTOP_BLENDCURRENTALPHA:
        out += "LRP_SAT " + res + ", cur.w, a1, a2;\n";
        break;
    case D3DTOP_BLENDTEXTUREALPHAPM:
        // Here a1 counts as already multiplied by the texture's alpha, so it is added whole and
        // only a2 is scaled by one minus that alpha.
        out += "SUB tmp, {1,1,1,1}, " + t + ".w;\nMAD_SAT " + res + ", a2, tmp, a1;\n";
        break;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        out += "MAD_SAT " + res + ", a1.w, a2, a1;\n";
        break;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        out += "MAD_SAT " + res + ", a1, a2, a1.w;\n";
        break;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        out += "SUB tmp, {1,1,1,1}, a1.w;\nMAD_SAT " + res + ", tmp, a2, a1;\n";
        break;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        out += "SUB tmp, {1,1,1,1}, a1;\nMAD_SAT " + res + ", tmp, a2, a1.w;\n";
        break;
    case D3DTOP_DOTPRODUCT3:
        // Both arguments are first stretched from 0 to 1 onto -1 to 1, so 0.5 stands for zero and
        // vectors can be kept in colours. This overwrites a1 and a2, which is harmless because the
        // alpha half of a stage loads its arguments afresh.
        out += "MAD a1, a1, {2,2,2,2}, {-1,-1,-1,-1};\nMAD a2, a2, {2,2,2,2}, {-1,-1,-1,-1};\nDP3_SAT " + res +
               ", a1, a2;\n";
        break;
    case D3DTOP_MULTIPLYADD:
        out += "MAD_SAT " + res + ", a1, a2, a0;\n";
        break;
    case D3DTOP_LERP:
        // For this operation a0 is the blend factor, while for the multiply-add above it is the
        // term added.
        out += "LRP_SAT " + res + ", a0, a1, a2;\n";
        break;
    default: // bump mapping is not offered: the stage passes its input on
        out += "MOV " + res + ", cur;\n";
        break;
    }
}

} // namespace

// The fragment program of the current texture stages, fog and specular state.
static std::string FixedFunctionText(const SDeviceState8& st, bool bTransformed)
{
    // Equal state gives equal text, which FixedFunctionProgram relies on as its cache key.
    // Whatever state this function reads must also go into ProgramKeyOf; a state read here and
    // missing there would leave the old program in use after it changes.
    const DWORD* rs = st.adwRender;
    std::string out = "!!ARBfp1.0\n";
    DWORD fog = D3DFOG_NONE;
    // Pre-transformed vertices get no fog here. For others the table mode wins over the vertex
    // mode, and the vertex mode serves when the table mode is none.
    if (rs[D3DRS_FOGENABLE] && !bTransformed)
        fog = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    // Option lines must come directly after the program header, ahead of any other statement. They
    // make GL blend the fog into the final colour with the parameters that ApplyGLState sets
    // through glFog.
    if (fog == D3DFOG_LINEAR)
        out += "OPTION ARB_fog_linear;\n";
    else if (fog == D3DFOG_EXP)
        out += "OPTION ARB_fog_exp;\n";
    else if (fog == D3DFOG_EXP2)
        out += "OPTION ARB_fog_exp2;\n";
    // Slot 8 must be the one to which ApplyFragmentProgram writes the texture factor.
    out += "PARAM tf = program.env[8];\nTEMP cur, res, tmp, tmpreg, a0, a1, a2;\n";
    // The running colour starts as the vertex colour, so a first stage that reads the current
    // colour gets the diffuse one. The temporary register is zeroed so that a stage may read it
    // before one has written it.
    out += "MOV cur, fragment.color.primary;\nMOV tmpreg, {0,0,0,0};\n";
    for (int s = 0; s < D3D8_TEXTURESTAGE_COUNT; ++s)
    {
        const DWORD* t = st.adwStage[s];
        DWORD cop = t[D3DTSS_COLOROP], aop = t[D3DTSS_ALPHAOP];
        // The first stage with its colour operation disabled ends the chain, whatever the later
        // stages hold.
        if (cop == D3DTOP_DISABLE)
            break;
        std::string tex = "tex" + std::to_string(s);
        if (UsesTexture(cop, t[D3DTSS_COLORARG0], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2]) ||
            UsesTexture(aop, t[D3DTSS_ALPHAARG0], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2]))
        {
            // Declared once per stage that needs it, and shared by the stage's colour and alpha
            // halves.
            out += "TEMP " + tex + ";\n";
            // A stage without a texture samples opaque white.
            if (st.aTexture[s].Get())
                out += "TEX " + tex + ", fragment.texcoord[" + std::to_string(t[D3DTSS_TEXCOORDINDEX] & 7) +
                       "], texture[" + std::to_string(s) + "], 2D;\n";
            else
                out += "MOV " + tex + ", {1,1,1,1};\n";
        }
        EmitArg(out, "a0", t[D3DTSS_COLORARG0], s);
        EmitArg(out, "a1", t[D3DTSS_COLORARG1], s);
        EmitArg(out, "a2", t[D3DTSS_COLORARG2], s);
        EmitOp(out, cop, ".xyz", s);
        // The colour half writes just xyz, so the alpha of res has to be filled in too before the
        // whole register is copied; a disabled alpha operation keeps the previous alpha.
        if (aop == D3DTOP_DISABLE)
            out += "MOV res.w, cur.w;\n";
        else
        {
            // Alpha has arguments of its own, and the colour half may have altered the registers,
            // so all three are loaded again.
            EmitArg(out, "a0", t[D3DTSS_ALPHAARG0], s);
            EmitArg(out, "a1", t[D3DTSS_ALPHAARG1], s);
            EmitArg(out, "a2", t[D3DTSS_ALPHAARG2], s);
            EmitOp(out, aop, ".w", s);
        }
        // The dot product goes to alpha as well, replacing what the alpha operation has just
        // written.
        if (cop == D3DTOP_DOTPRODUCT3)
            out += "MOV res.w, res.x;\n";
        // A stage that writes to the temporary register leaves cur as it was, so the next stage
        // still sees the earlier colour as its input.
        out += (t[D3DTSS_RESULTARG] == D3DTA_TEMP) ? "MOV tmpreg, res;\n" : "MOV cur, res;\n";
    }
    // The specular colour is added after the last stage, and to xyz alone, so the alpha that the
    // alpha test and blending use is unaffected.
    if (rs[D3DRS_SPECULARENABLE])
        out += "ADD_SAT cur.xyz, cur, fragment.color.secondary;\n";
    out += "MOV result.color, cur;\nEND\n";
    return out;
}

// Returns the GL program for a text, compiling it on first sight and keeping it in m_programs. The
// result is 0 if GL rejected the text.
GLuint CDevice8::FixedFunctionProgram(const std::string& text)
{
    auto it = m_programs.find(text);
    if (it != m_programs.end())
        return it->second;
    GLuint program = 0;
    glGenProgramsARB(1, &program);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    // The bind above bypassed the state cache. Forgetting the cached name makes the next
    // GL_CHANGES on it bind again instead of trusting a stale value.
    m_gl.program.Forget();
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, (GLsizei)text.size(), text.c_str());
    GLint errorPos = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPos);
    // GL reports -1 when the text was accepted, and otherwise the position of the error.
    if (errorPos != -1)
    {
        SDL_Log("d3d8: fragment program rejected at %d: %s", errorPos,
                (const char*)glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        glDeleteProgramsARB(1, &program);
        program = 0;
    }
    // A rejected text is stored too, with 0, so that it is not compiled and logged again whenever
    // its state returns.
    m_programs[text] = program;
    return program;
}

// What the fixed-function fragment program depends on; a draw whose key is the last one's uses its program.
static void ProgramKeyOf(const SDeviceState8& st, bool bTransformed, SProgramKey8& key)
{
    // The keys are compared byte by byte with memcmp. Padding must therefore be zeroed, or two
    // equal keys could seem to differ and the program would be looked up again for nothing.
    std::memset(&key, 0, sizeof(key));
    std::memcpy(key.adwStage, st.adwStage, sizeof(key.adwStage));
    const DWORD* rs = st.adwRender;
    key.adwRender[0] = rs[D3DRS_FOGENABLE];
    key.adwRender[1] = rs[D3DRS_FOGTABLEMODE];
    key.adwRender[2] = rs[D3DRS_FOGVERTEXMODE];
    key.adwRender[3] = rs[D3DRS_SPECULARENABLE];
    // Only the presence of a texture changes the text, so switching from one texture to another
    // leaves the key the same.
    for (int s = 0; s < D3D8_TEXTURESTAGE_COUNT; ++s)
        key.abTexture[s] = st.aTexture[s].Get() != nullptr;
    key.bTransformed = bTransformed;
}

// Uses the program of the selected pixel shader when there is one, and otherwise one generated
// from the stage states. It then brings the program's constants up to date, sending GL just those
// whose values differ from the cached ones.
void CDevice8::ApplyFragmentProgram(bool bTransformed, DWORD)
{
    GLuint program = 0;
    if (m_state.dwPixelShader)
    {
        auto it = m_shaders.find(m_state.dwPixelShader);
        if (it != m_shaders.end())
            program = it->second.uProgram;
    }
    // Reached with no pixel shader set, and also when its handle is not found or its program is 0;
    // the fixed-function stages then take over.
    if (!program)
    {
        SProgramKey8 key;
        ProgramKeyOf(m_state, bTransformed, key);
        // Two levels save work here: an unchanged key avoids building the text at all, and a
        // changed one may still find its text already compiled in m_programs.
        if (!m_bLastProgramKnown || std::memcmp(&key, &m_lastProgramKey, sizeof(key)) != 0)
        {
            m_lastProgramKey = key;
            m_uLastProgram = FixedFunctionProgram(FixedFunctionText(m_state, bTransformed));
            m_bLastProgramKnown = true;
        }
        program = m_uLastProgram;
    }
    // A program of 0 means that the generated text was rejected. Fragment programs are then
    // switched off, and drawing goes on without one.
    if (program)
    {
        GLCap(SGLStateCache8::CAP_FRAGMENT_PROGRAM, GL_FRAGMENT_PROGRAM_ARB, true);
        if (GL_CHANGES(program, program))
            glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    }
    else
        GLCap(SGLStateCache8::CAP_FRAGMENT_PROGRAM, GL_FRAGMENT_PROGRAM_ARB, false);
    std::array<float, 4> tf;
    ColorToFloats(m_state.adwRender[D3DRS_TEXTUREFACTOR], tf.data());
    // Shares the aProgramEnv slots with the shader constants below, which start at 0. Their count
    // must not pass 8, or a constant would overwrite the texture factor.
    if (GL_CHANGES(aProgramEnv[8], tf))
        glProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 8, tf.data());
    for (int i = 0; i < D3D8_PS_CONSTANT_COUNT; ++i)
    {
        std::array<float, 4> c;
        std::memcpy(c.data(), m_state.aafPSConstant[i], sizeof(c));
        if (GL_CHANGES(aProgramEnv[i], c))
            glProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, (GLuint)i, c.data());
    }
}

// Switches a capability only if the cached state is unknown or different. iCap picks the cache
// slot and eCap the GL name, and the two must mean the same capability, or the cache would
// describe the wrong one.
void CDevice8::GLCap(int iCap, GLenum eCap, bool bOn)
{
    if (m_gl.aCap[iCap].Changes(m_gl.uGeneration, bOn))
    {
        if (bOn)
            glEnable(eCap);
        else
            glDisable(eCap);
    }
}

void CDevice8::GLActiveTexture(int iUnit)
{
    if (GL_CHANGES(activeTexture, GLenum(GL_TEXTURE0 + iUnit)))
        glActiveTexture(GL_TEXTURE0 + iUnit);
}

void CDevice8::UploadTexture(CTexture8* pTexture)
{
    MakeCurrent();
    GLActiveTexture(0);
    // Prepare returns the texture's name and leaves it bound on the active unit. The answer of
    // Changes is ignored because the call serves only to record that binding; no further bind is
    // needed.
    m_gl.aBinding[0].Changes(m_gl.uGeneration, pTexture->Prepare());
}

// Leaves the texture bound on unit 0, so the caller can read its image straight after. The context
// comes first, because the unit and the binding belong to it.
void CDevice8::BindTextureForReadBack(GLuint uTexture)
{
    MakeCurrent();
    GLActiveTexture(0);
    if (GL_CHANGES(aBinding[0], uTexture))
        glBindTexture(GL_TEXTURE_2D, uTexture);
}

void CDevice8::GLBindFramebuffer()
{
    if (GL_CHANGES(framebuffer, m_uFramebuffer))
        glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
}

void CDevice8::GLMatrixMode(GLenum eMode)
{
    if (GL_CHANGES(matrixMode, eMode))
        glMatrixMode(eMode);
}

void CDevice8::ApplyTextures()
{
    // Made on the first call and kept: a single opaque white texel to be bound on stages that have
    // no texture.
    if (!m_uWhiteTexture)
    {
        const BYTE white[4] = {255, 255, 255, 255};
        glGenTextures(1, &m_uWhiteTexture);
        GLActiveTexture(0);
        glBindTexture(GL_TEXTURE_2D, m_uWhiteTexture);
        // The texture was bound directly, behind the cache's back, so the entry for unit 0 no
        // longer holds.
        m_gl.aBinding[0].Forget();
        // GL's default minification filter expects mipmaps, and a texture with one level would
        // count as incomplete under it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
    bool bSprite = m_state.adwRender[D3DRS_POINTSPRITEENABLE] != 0;
    for (int s = 0; s < D3D8_TEXTURESTAGE_COUNT; ++s)
    {
        CTexture8* pTexture = m_state.aTexture[s].Get();
        // GL_CHANGES records the new value as it tests, so a true answer is given once and must be
        // acted on. It is kept in a variable because the call that applies it comes after the unit
        // has been selected.
        const bool bCoordReplace = GL_CHANGES(aCoordReplace[s], bSprite);
        GLuint uName = pTexture ? pTexture->m_uGLTexture : m_uWhiteTexture;
        // A texture needs Prepare if it has no GL name yet or if its contents have changed since
        // the last upload.
        const bool bUpload = pTexture && (!uName || pTexture->m_bDirty);
        // With nothing to change on this unit the loop moves on before it selects the unit, which
        // keeps a draw with unchanged textures free of GL calls here.
        if (!bCoordReplace && !bUpload && m_gl.aBinding[s].Holds(m_gl.uGeneration, uName))
            continue;
        GLActiveTexture(s);
        if (bCoordReplace)
            glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, bSprite ? GL_TRUE : GL_FALSE);
        if (!pTexture)
        {
            if (GL_CHANGES(aBinding[s], m_uWhiteTexture))
                glBindTexture(GL_TEXTURE_2D, m_uWhiteTexture);
            continue;
        }
        if (bUpload)
        {
            // Prepare binds the texture on this unit as it makes or uploads it.
            uName = pTexture->Prepare();
            // Called for its effect on the cache alone, since Prepare has already done the bind.
            m_gl.aBinding[s].Changes(m_gl.uGeneration, uName);
        }
        else if (GL_CHANGES(aBinding[s], uName))
            glBindTexture(GL_TEXTURE_2D, uName);
    }
    // Sampler parameters belong to the texture objects: each bound texture gets what its stage asks for.
    for (int s = 0; s < D3D8_TEXTURESTAGE_COUNT; ++s)
    {
        CTexture8* pTexture = m_state.aTexture[s].Get();
        if (!pTexture)
            continue;
        const DWORD* t = m_state.adwStage[s];
        SSamplerParams8 want;
        want.iWrapS = GLAddress(t[D3DTSS_ADDRESSU]);
        want.iWrapT = GLAddress(t[D3DTSS_ADDRESSV]);
        // Magnification: point stays nearest, every other filter (anisotropic too) samples linearly.
        want.iMag =
            t[D3DTSS_MAGFILTER] == D3DTEXF_POINT || t[D3DTSS_MAGFILTER] == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR;
        bool bMinLinear = !(t[D3DTSS_MINFILTER] == D3DTEXF_POINT || t[D3DTSS_MINFILTER] == D3DTEXF_NONE);
        // GL joins the filter within a level and the filter between levels in one value, so the
        // two Direct3D states are combined: linear minification with point mipmapping gives
        // GL_LINEAR_MIPMAP_NEAREST. Without mipmapping the plain filters read the base level only.
        switch (t[D3DTSS_MIPFILTER])
        {
        case D3DTEXF_NONE:
            want.iMin = bMinLinear ? GL_LINEAR : GL_NEAREST;
            break;
        case D3DTEXF_POINT:
            want.iMin = bMinLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            break;
        default:
            want.iMin = bMinLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            break;
        }
        // The largest level to be used is capped at the last one that exists: a request for level
        // 6 of a texture with four levels gives 3.
        want.iBaseLevel = (GLint)std::min<DWORD>(t[D3DTSS_MAXMIPLEVEL], pTexture->GetLevelCount() - 1);
        want.fLodBias = BitsFloat(t[D3DTSS_MIPMAPLODBIAS]);
        want.dwBorder = t[D3DTSS_BORDERCOLOR];
        // The texture remembers the parameters it was last given. This is a reference, so the
        // assignment at the end of the loop updates the texture's own record.
        SSamplerParams8& have = pTexture->m_sampler;
        if (have.SameAs(want))
            continue;
        // glTexParameter acts on the texture bound to the active unit. The loop above has bound
        // this texture to unit s, so it must run first.
        GLActiveTexture(s);
        if (have.iWrapS != want.iWrapS)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, want.iWrapS);
        if (have.iWrapT != want.iWrapT)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, want.iWrapT);
        if (have.iMin != want.iMin)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, want.iMin);
        if (have.iMag != want.iMag)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, want.iMag);
        if (have.iBaseLevel != want.iBaseLevel)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, want.iBaseLevel);
        if (have.fLodBias != want.fLodBias)
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, want.fLodBias);
        if (have.dwBorder != want.dwBorder)
        {
            float border[4];
            ColorToFloats(want.dwBorder, border);
            glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        }
        have = want;
    }
}

// GL lighting from the device's lights and material, with the view matrix loaded as the modelview.
// GL follows one vertex colour per draw: it goes to the diffuse (and ambient) material when they take it,
// else to the first other property that does; the rest use the material.
void CDevice8::ApplyLighting(DWORD fvf)
{
    const DWORD* rs = m_state.adwRender;
    glEnable(GL_LIGHTING);
    float ambient[4];
    ColorToFloats(rs[D3DRS_AMBIENT], ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? 1 : 0);
    // Keeps the lit specular colour apart from the diffuse one. It reaches the fragment program as
    // the secondary colour, which is added after texturing if specular is enabled.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    if (rs[D3DRS_NORMALIZENORMALS])
        glEnable(GL_NORMALIZE);
    else
        glDisable(GL_NORMALIZE);
    const D3DMATERIAL8& m = m_state.material;
    // GL reads four floats from each address, so the r, g, b and a members of a colour must lie
    // next to one another.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &m.Specular.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
    // GL refuses a shininess outside 0 to 128 and would keep the previous one, so the power is
    // clamped.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));

    // The source of each material colour, after the vertex format says which colours exist.
    auto source = [&](DWORD rsSource) -> DWORD
    {
        if (!rs[D3DRS_COLORVERTEX])
            return D3DMCS_MATERIAL;
        DWORD src = rs[rsSource];
        // A source that names a vertex colour missing from the format falls back to the material:
        // COLOR1 without a diffuse field, or COLOR2 without a specular one.
        if (src == D3DMCS_COLOR1 && !(fvf & D3DFVF_DIFFUSE))
            return D3DMCS_MATERIAL;
        if (src == D3DMCS_COLOR2 && !(fvf & D3DFVF_SPECULAR))
            return D3DMCS_MATERIAL;
        return src == D3DMCS_COLOR1 || src == D3DMCS_COLOR2 ? src : (DWORD)D3DMCS_MATERIAL;
    };
    DWORD d = source(D3DRS_DIFFUSEMATERIALSOURCE), a = source(D3DRS_AMBIENTMATERIALSOURCE);
    DWORD sp = source(D3DRS_SPECULARMATERIALSOURCE), e = source(D3DRS_EMISSIVEMATERIALSOURCE);
    // DrawArrays reads this afterwards to choose the field that feeds the colour array. The
    // material value means that no vertex colour is wanted.
    m_iLitColorSource = D3DMCS_MATERIAL;
    GLenum eMode = GL_DIFFUSE;
    if (d != D3DMCS_MATERIAL)
    {
        m_iLitColorSource = (int)d;
        // Ambient follows along only if it takes the same vertex colour as diffuse; with a
        // different source it stays with the material.
        eMode = a == d ? GL_AMBIENT_AND_DIFFUSE : GL_DIFFUSE;
    }
    else if (a != D3DMCS_MATERIAL)
    {
        m_iLitColorSource = (int)a;
        eMode = GL_AMBIENT;
    }
    else if (e != D3DMCS_MATERIAL)
    {
        m_iLitColorSource = (int)e;
        eMode = GL_EMISSION;
    }
    else if (sp != D3DMCS_MATERIAL)
    {
        m_iLitColorSource = (int)sp;
        eMode = GL_SPECULAR;
    }
    if (m_iLitColorSource != D3DMCS_MATERIAL)
    {
        // The mode is set before tracking is enabled, because enabling it copies the current
        // colour at once into whichever properties the mode names.
        glColorMaterial(GL_FRONT_AND_BACK, eMode);
        glEnable(GL_COLOR_MATERIAL);
    }
    else
        glDisable(GL_COLOR_MATERIAL);

    int n = 0;
    for (const auto& entry : m_state.lights)
    {
        // Disabled lights take up no GL slot, and enabled ones beyond the eighth are skipped.
        if (!entry.second.bEnabled || n >= 8)
            continue;
        const D3DLIGHT8& l = entry.second.light;
        // GL slots are handed out in the order of the loop and not by the Direct3D index: if just
        // lights 3 and 7 are enabled, they fill slots 0 and 1.
        GLenum e8 = GL_LIGHT0 + n++;
        glEnable(e8);
        glLightfv(e8, GL_DIFFUSE, &l.Diffuse.r);
        glLightfv(e8, GL_SPECULAR, &l.Specular.r);
        glLightfv(e8, GL_AMBIENT, &l.Ambient.r);
        if (l.Type == D3DLIGHT_DIRECTIONAL)
        {
            // Direct3D gives the direction the light travels, GL the direction towards the light.
            float pos[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            glLightfv(e8, GL_POSITION, pos);
            // The slot may have held a spot or point light in an earlier draw, so its cone and
            // attenuation are reset as well.
            glLightf(e8, GL_SPOT_CUTOFF, 180.0f);
            glLightf(e8, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(e8, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(e8, GL_QUADRATIC_ATTENUATION, 0.0f);
            continue;
        }
        float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
        // GL transforms the position by the modelview matrix of this moment. ApplyGLState has
        // loaded the view matrix alone, so world-space positions end up in eye space.
        glLightfv(e8, GL_POSITION, pos);
        glLightf(e8, GL_CONSTANT_ATTENUATION, l.Attenuation0);
        glLightf(e8, GL_LINEAR_ATTENUATION, l.Attenuation1);
        glLightf(e8, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
        if (l.Type == D3DLIGHT_SPOT)
        {
            float dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
            glLightfv(e8, GL_SPOT_DIRECTION, dir);
            // Phi is the full cone angle in radians, and GL wants half of it in degrees: a right
            // angle of 1.5708 gives 45. The clamp keeps to the range from 0 to 90 that GL takes
            // for a spot.
            glLightf(e8, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.0f, 90.0f));
            glLightf(e8, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
        }
        else
            glLightf(e8, GL_SPOT_CUTOFF, 180.0f);
    }
    // n goes on from the number of lights set, so the remaining slots are switched off and lights
    // of an earlier draw do not linger.
    for (; n < 8; ++n)
        glDisable(GL_LIGHT0 + n);
}

// Brings GL in line with the device's state before a draw. Most settings pass through the cache,
// so repeated draws cost few GL calls. It must run before DrawArrays sets up its colour array,
// since it decides m_iLitColorSource.
void CDevice8::ApplyGLState(bool bTransformed, DWORD fvf)
{
    typedef SGLStateCache8 C;
    const DWORD* rs = m_state.adwRender;
    const D3DVIEWPORT8& vp = m_state.viewport;
    // Direct3D counts y downwards from the top of the target and GL upwards from the bottom. In a
    // target 600 high, a viewport at Y 100 with height 200 starts at 300 in GL.
    GLint vy = (GLint)m_uBackHeight - (GLint)(vp.Y + vp.Height);
    // The value -1 stands for an unlit draw, in which DrawArrays uses the diffuse field directly.
    // ApplyLighting replaces it for a lit one.
    m_iLitColorSource = -1;
    SGLMatrix8 projection;
    if (bTransformed)
    {
        // Pre-transformed vertices are in pixels of the render target, depth 0 to 1, clipped to the viewport.
        float w = (float)m_uBackWidth, h = (float)m_uBackHeight;
        // Maps pixels to GL's clip range with y turned over: in a target 800 wide, x 0 gives -1,
        // 400 gives 0 and 800 gives 1, and depth 0 to 1 becomes -1 to 1.
        projection.af = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 2.0f, 0, -1.0f, 1.0f, -1.0f, 1.0f};
        // The flag is cached together with the matrix because the other branch loads its matrix
        // behind a depth fix. The same sixteen numbers would mean a different GL matrix there.
        if (GL_CHANGES(projection, true, projection))
        {
            GLMatrixMode(GL_PROJECTION);
            glLoadMatrixf(projection.af.data());
        }
        if (GL_CHANGES(modelview, true, SGLMatrix8(), SGLMatrix8()))
        {
            GLMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
        }
        // Pixel positions count from the corner of the target, so the GL viewport covers the whole
        // of it, and the scissor rectangle does the clipping to the Direct3D viewport.
        if (GL_CHANGES(viewport, 0, 0, (GLsizei)m_uBackWidth, (GLsizei)m_uBackHeight))
            glViewport(0, 0, (GLsizei)m_uBackWidth, (GLsizei)m_uBackHeight);
        if (GL_CHANGES(depthRange, 0.0, 1.0))
            glDepthRange(0.0, 1.0);
        GLCap(C::CAP_SCISSOR, GL_SCISSOR_TEST, true);
        if (GL_CHANGES(scissor, (GLint)vp.X, vy, (GLsizei)vp.Width, (GLsizei)vp.Height))
            glScissor((GLint)vp.X, vy, (GLsizei)vp.Width, (GLsizei)vp.Height);
        GLCap(C::CAP_LIGHTING, GL_LIGHTING, false);
    }
    else
    {
        // Direct3D matrices act on row vectors: their memory read column-major is the GL matrix. Clip depth
        // runs 0 to 1 in Direct3D and -1 to 1 in GL: the projection is loaded after a fix of the depth.
        std::memcpy(projection.af.data(), &m_state.aTransform[TRANSFORM_SLOT_PROJECTION].m[0][0], 64);
        if (GL_CHANGES(projection, false, projection))
        {
            // Turns z into 2z - w, so a depth of 0 after division becomes -1 and a depth of 1
            // stays 1. It is loaded first and the projection multiplied onto it, so it acts on the
            // projection's result.
            const float depthFix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
            GLMatrixMode(GL_PROJECTION);
            glLoadMatrixf(depthFix);
            glMultMatrixf(projection.af.data());
        }
        SGLMatrix8 view, world;
        std::memcpy(view.af.data(), &m_state.aTransform[TRANSFORM_SLOT_VIEW].m[0][0], 64);
        std::memcpy(world.af.data(), &m_state.aTransform[TRANSFORM_SLOT_WORLD].m[0][0], 64);
        if (rs[D3DRS_LIGHTING])
        {
            // Light positions are taken under the view matrix, so a lit draw sets its lights anew each time.
            GLMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(view.af.data());
            GLCap(C::CAP_LIGHTING, GL_LIGHTING, true);
            ApplyLighting(fvf);
            // The world matrix joins only after the lights have been set; multiplied in earlier,
            // it would move the lights along with the object.
            glMultMatrixf(world.af.data());
            // The matrices were loaded without asking the cache, so they are recorded here. An
            // unlit draw with the same view and world can then skip loading them.
            m_gl.modelview.Changes(m_gl.uGeneration, false, view, world);
        }
        else
        {
            GLCap(C::CAP_LIGHTING, GL_LIGHTING, false);
            if (GL_CHANGES(modelview, false, view, world))
            {
                GLMatrixMode(GL_MODELVIEW);
                glLoadMatrixf(view.af.data());
                glMultMatrixf(world.af.data());
            }
        }
        if (GL_CHANGES(viewport, (GLint)vp.X, vy, (GLsizei)vp.Width, (GLsizei)vp.Height))
            glViewport((GLint)vp.X, vy, (GLsizei)vp.Width, (GLsizei)vp.Height);
        if (GL_CHANGES(depthRange, (double)vp.MinZ, (double)vp.MaxZ))
            glDepthRange(vp.MinZ, vp.MaxZ);
        GLCap(C::CAP_SCISSOR, GL_SCISSOR_TEST, false);
    }
    if (GL_CHANGES(frontFace, GLenum(GL_CW)))
        glFrontFace(GL_CW);
    if (rs[D3DRS_CULLMODE] == D3DCULL_NONE)
        GLCap(C::CAP_CULL_FACE, GL_CULL_FACE, false);
    else
    {
        GLCap(C::CAP_CULL_FACE, GL_CULL_FACE, true);
        // Clockwise triangles are the front faces, as set above, so culling clockwise ones means
        // culling GL's front.
        const GLenum eCull = rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK;
        if (GL_CHANGES(cullFace, eCull))
            glCullFace(eCull);
    }
    const GLenum eFill =
        rs[D3DRS_FILLMODE] == D3DFILL_POINT ? GL_POINT : (rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    if (GL_CHANGES(polygonMode, eFill))
        glPolygonMode(GL_FRONT_AND_BACK, eFill);
    const GLenum eShade = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH;
    if (GL_CHANGES(shadeModel, eShade))
        glShadeModel(eShade);
    // Flat shading takes the first vertex, as in Direct3D.
    if (glProvokingVertex && GL_CHANGES(provokingVertex, GLenum(GL_FIRST_VERTEX_CONVENTION)))
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Depth and stencil tests stay off when the device was set up without its automatic depth
    // buffer, whatever the render states ask for.
    bool bDepth = m_pp.EnableAutoDepthStencil != FALSE;
    GLCap(C::CAP_DEPTH_TEST, GL_DEPTH_TEST, bDepth && rs[D3DRS_ZENABLE]);
    const GLenum eDepthFunc = GLCompare(rs[D3DRS_ZFUNC]);
    if (GL_CHANGES(depthFunc, eDepthFunc))
        glDepthFunc(eDepthFunc);
    const bool bDepthMask = rs[D3DRS_ZWRITEENABLE] != 0;
    if (GL_CHANGES(depthMask, bDepthMask))
        glDepthMask(bDepthMask ? GL_TRUE : GL_FALSE);
    GLCap(C::CAP_ALPHA_TEST, GL_ALPHA_TEST, rs[D3DRS_ALPHATESTENABLE] != 0);
    const GLenum eAlphaFunc = GLCompare(rs[D3DRS_ALPHAFUNC]);
    // The low eight bits of the reference are scaled to GL's range of 0 to 1, so 128 becomes about
    // 0.502.
    const float fAlphaRef = (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f;
    if (GL_CHANGES(alphaFunc, eAlphaFunc, fAlphaRef))
        glAlphaFunc(eAlphaFunc, fAlphaRef);
    GLCap(C::CAP_BLEND, GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    GLenum src = GLBlend(rs[D3DRS_SRCBLEND]), dst = GLBlend(rs[D3DRS_DESTBLEND]);
    // These two source values set both factors at once and override the destination state.
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA)
        src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
    else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA)
        src = GL_ONE_MINUS_SRC_ALPHA, dst = GL_SRC_ALPHA;
    if (GL_CHANGES(blendFunc, src, dst))
        glBlendFunc(src, dst);
    static const GLenum s_aeBlendOp[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                         GL_MIN,      GL_MAX};
    // The operations are numbered from 1 to 5; 0 and anything higher are treated as an addition.
    const GLenum eBlendOp = rs[D3DRS_BLENDOP] <= 5 ? s_aeBlendOp[rs[D3DRS_BLENDOP]] : GL_FUNC_ADD;
    if (GL_CHANGES(blendEquation, eBlendOp))
        glBlendEquation(eBlendOp);
    GLCap(C::CAP_STENCIL_TEST, GL_STENCIL_TEST, bDepth && rs[D3DRS_STENCILENABLE]);
    const GLenum eStencilFunc = GLCompare(rs[D3DRS_STENCILFUNC]);
    const GLint iStencilRef = (GLint)(rs[D3DRS_STENCILREF] & 0xFF);
    if (GL_CHANGES(stencilFunc, eStencilFunc, iStencilRef, (GLuint)rs[D3DRS_STENCILMASK]))
        glStencilFunc(eStencilFunc, iStencilRef, rs[D3DRS_STENCILMASK]);
    const GLenum eFail = GLStencilOp(rs[D3DRS_STENCILFAIL]), eZFail = GLStencilOp(rs[D3DRS_STENCILZFAIL]),
                 ePass = GLStencilOp(rs[D3DRS_STENCILPASS]);
    if (GL_CHANGES(stencilOp, eFail, eZFail, ePass))
        glStencilOp(eFail, eZFail, ePass);
    if (GL_CHANGES(stencilMask, (GLuint)rs[D3DRS_STENCILWRITEMASK]))
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    DWORD cw = rs[D3DRS_COLORWRITEENABLE];
    const bool bR = (cw & D3DCOLORWRITEENABLE_RED) != 0, bG = (cw & D3DCOLORWRITEENABLE_GREEN) != 0,
               bB = (cw & D3DCOLORWRITEENABLE_BLUE) != 0, bA = (cw & D3DCOLORWRITEENABLE_ALPHA) != 0;
    if (GL_CHANGES(colorMask, bR, bG, bB, bA))
        glColorMask(bR, bG, bB, bA);
    GLCap(C::CAP_DITHER, GL_DITHER, rs[D3DRS_DITHERENABLE] != 0);
    std::array<float, 4> fogColor;
    ColorToFloats(rs[D3DRS_FOGCOLOR], fogColor.data());
    if (GL_CHANGES(fogColor, fogColor))
        glFogfv(GL_FOG_COLOR, fogColor.data());
    const float fFogStart = BitsFloat(rs[D3DRS_FOGSTART]), fFogEnd = BitsFloat(rs[D3DRS_FOGEND]),
                fFogDensity = BitsFloat(rs[D3DRS_FOGDENSITY]);
    // The three values share one cache entry, so a change in one of them sends all three.
    if (GL_CHANGES(fogRange, fFogStart, fFogEnd, fFogDensity))
    {
        glFogf(GL_FOG_START, fFogStart);
        glFogf(GL_FOG_END, fFogEnd);
        glFogf(GL_FOG_DENSITY, fFogDensity);
    }
    // Fog is worked out from the fragment's depth and not from a coordinate supplied with the
    // vertices.
    if (GL_CHANGES(fogSource, GLint(GL_FRAGMENT_DEPTH)))
        glFogi(GL_FOG_COORDINATE_SOURCE, GL_FRAGMENT_DEPTH);
    // Point size: pixels, or with scaling the Direct3D formula (viewport height × size / sqrt(A + B d + C d²)).
    float size = BitsFloat(rs[D3DRS_POINTSIZE]);
    float minSize = BitsFloat(rs[D3DRS_POINTSIZE_MIN]), maxSize = BitsFloat(rs[D3DRS_POINTSIZE_MAX]);
    // These factors cancel the distance term, so a point keeps its size in pixels. With scaling
    // on, a size of 0.1 in a viewport 600 high gives 60; with A and B at 0 and C at 1, a point 10
    // units away is drawn 6 pixels wide.
    std::array<float, 3> att = {1.0f, 0.0f, 0.0f};
    if (rs[D3DRS_POINTSCALEENABLE] && !bTransformed)
    {
        att = {BitsFloat(rs[D3DRS_POINTSCALE_A]), BitsFloat(rs[D3DRS_POINTSCALE_B]), BitsFloat(rs[D3DRS_POINTSCALE_C])};
        size *= (float)vp.Height;
    }
    if (GL_CHANGES(pointAttenuation, att))
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, att.data());
    const float fMin = std::max(0.0f, minSize), fMax = std::max(minSize, maxSize);
    const float fSize = std::clamp(size, std::max(1.0f, minSize), std::max(1.0f, maxSize));
    if (GL_CHANGES(pointSize, fMin, fMax, fSize))
    {
        glPointParameterf(GL_POINT_SIZE_MIN, fMin);
        glPointParameterf(GL_POINT_SIZE_MAX, fMax);
        glPointSize(fSize);
    }
    GLCap(C::CAP_POINT_SPRITE, GL_POINT_SPRITE, rs[D3DRS_POINTSPRITEENABLE] != 0);
    ApplyTextures();
    ApplyFragmentProgram(bTransformed, fvf);
}

// Points one vertex array at its data, or turns it off when pData is null. A GL call is made only
// where the cached switch or pointer differs.
void CDevice8::GLArray(int iArray, GLint iSize, GLenum eType, GLsizei iStride, const void* pData)
{
    typedef SGLStateCache8 C;
    const bool bOn = pData != nullptr;
    const bool bSwitch = GL_CHANGES(aArrayOn[iArray], bOn);
    // The pointer is compared by address, not by contents. That is enough because GL reads client
    // memory at the draw itself, so new data at the same address needs no new call. While an array
    // is off, its cached pointer is left alone.
    const bool bPoint = bOn && GL_CHANGES(aArrayPointer[iArray], iSize, eType, iStride, pData);
    if (!bSwitch && !bPoint)
        return;
    // Coordinate arrays belong to a client texture unit, which has to be selected before either
    // the switch or the pointer call below.
    if (iArray >= C::ARRAY_TEXCOORD0 &&
        GL_CHANGES(clientActiveTexture, GLenum(GL_TEXTURE0 + iArray - C::ARRAY_TEXCOORD0)))
        glClientActiveTexture(GL_TEXTURE0 + iArray - C::ARRAY_TEXCOORD0);
    // The order must follow the cache's numbering of the first four arrays, since iArray indexes
    // it directly.
    static const GLenum s_aeArray[4] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY};
    const GLenum eArray = iArray < C::ARRAY_TEXCOORD0 ? s_aeArray[iArray] : GL_TEXTURE_COORD_ARRAY;
    if (bSwitch)
    {
        if (bOn)
            glEnableClientState(eArray);
        else
            glDisableClientState(eArray);
    }
    if (!bPoint)
        return;
    switch (iArray)
    {
    case C::ARRAY_VERTEX:
        glVertexPointer(iSize, eType, iStride, pData);
        break;
    case C::ARRAY_NORMAL:
        glNormalPointer(eType, iStride, pData);
        break;
    case C::ARRAY_COLOR:
        glColorPointer(iSize, eType, iStride, pData);
        break;
    case C::ARRAY_SECONDARY_COLOR:
        glSecondaryColorPointer(iSize, eType, iStride, pData);
        break;
    default:
        glTexCoordPointer(iSize, eType, iStride, pData);
        break;
    }
}

// The common end of the four draw methods, which check ranges beforehand. vertexCount is the
// number of indices when pIndices is given, and lastVertex is the highest vertex read, counted
// from pVertices.
HRESULT CDevice8::DrawArrays(D3DPRIMITIVETYPE type, UINT primitives, const BYTE* pVertices, UINT stride,
                             UINT firstVertex, UINT vertexCount, const void* pIndices, UINT indexSize, UINT lastVertex)
{
    typedef SGLStateCache8 C;
    DWORD fvf = m_state.dwVertexShader;
    // The vertex shader state is read as a flexible vertex format here, and 0 names no format to
    // draw with.
    if (fvf == 0)
        return D3DERR_INVALIDCALL;
    SFvfLayout8 layout = LayoutOf(fvf);
    if (stride < layout.uSize)
        return D3DERR_INVALIDCALL;
    // Tested after the format and stride, so an empty draw with a bad format still reports the
    // error. A strip of no primitives has a vertex count above 0, which is why the primitive count
    // is tested.
    if (primitives == 0)
        return D3D_OK;
    // The context must be current before any other GL call, and the array setup below depends on
    // the colour source that ApplyGLState picks.
    MakeCurrent();
    GLBindFramebuffer();
    ApplyGLState(layout.bTransformed, fvf);

    const GLsizei iStride = (GLsizei)stride;
    if (layout.bTransformed)
    {
        // (x, y, z, 1/w) becomes the homogeneous (x w, y w, z w, w), so that texturing stays perspective-correct.
        m_afTransformed.assign((size_t)(lastVertex + 1) * 4, 0.0f);
        // Indices may refer to any vertex from 0 up, so an indexed draw converts them all as far
        // as the highest one used. A plain draw begins at its first vertex; the entries before it
        // stay zero but keep the numbering the same for glDrawArrays.
        UINT lo = pIndices ? 0 : firstVertex;
        for (UINT i = lo; i <= lastVertex; ++i)
        {
            float v[4];
            memcpy(v, pVertices + (size_t)i * stride, 16);
            // A reciprocal that is zero, negative, not finite or too small to invert counts as w =
            // 1. With 0.5, w is 2 and an x of 100 is stored as 200, which GL's division brings
            // back to 100.
            float w = (v[3] > 0.0f && std::isfinite(v[3]) && std::isfinite(1.0f / v[3])) ? 1.0f / v[3] : 1.0f;
            float* out = &m_afTransformed[(size_t)i * 4];
            out[0] = v[0] * w;
            out[1] = v[1] * w;
            out[2] = v[2] * w;
            out[3] = w;
        }
        // The converted positions are packed at 16 bytes each, while the other arrays keep the
        // caller's stride. They live in a member, so the memory is still there when GL reads it at
        // the draw.
        GLArray(C::ARRAY_VERTEX, 4, GL_FLOAT, 16, m_afTransformed.data());
    }
    else
        GLArray(C::ARRAY_VERTEX, 3, GL_FLOAT, iStride, pVertices);
    // Where an array is off, the draw takes its current value, which a draw with the array on leaves undefined.
    auto Current = [this](int iArray) { return GL_CHANGES(aCurrent[iArray], true); };
    // Pre-transformed vertices are not lit, so any normal they carry is left out.
    if (layout.iNormal >= 0 && !layout.bTransformed)
        GLArray(C::ARRAY_NORMAL, 3, GL_FLOAT, iStride, pVertices + layout.iNormal);
    else
    {
        GLArray(C::ARRAY_NORMAL, 0, 0, 0, nullptr);
        if (Current(C::ARRAY_NORMAL))
            glNormal3f(0.0f, 0.0f, 0.0f);
    }
    // Colours are B, G, R, A bytes, which GL reads as such with the BGRA size.
    int primary = layout.iDiffuse;
    // A lit draw that takes its colours from the material needs no colour array. If the specular
    // field is the source, it feeds the primary colour; unlit draws and COLOR1 keep the diffuse
    // field.
    if (m_iLitColorSource == D3DMCS_MATERIAL)
        primary = -1;
    else if (m_iLitColorSource == D3DMCS_COLOR2)
        primary = layout.iSpecular;
    if (primary >= 0)
        GLArray(C::ARRAY_COLOR, GL_BGRA, GL_UNSIGNED_BYTE, iStride, pVertices + primary);
    else
    {
        GLArray(C::ARRAY_COLOR, 0, 0, 0, nullptr);
        // Without a colour array the vertices are white, so that an untinted texture shows through
        // unchanged.
        if (Current(C::ARRAY_COLOR))
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (layout.iSpecular >= 0)
        GLArray(C::ARRAY_SECONDARY_COLOR, GL_BGRA, GL_UNSIGNED_BYTE, iStride, pVertices + layout.iSpecular);
    else
    {
        GLArray(C::ARRAY_SECONDARY_COLOR, 0, 0, 0, nullptr);
        if (Current(C::ARRAY_SECONDARY_COLOR))
            glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    }
    // Goes through all eight sets and not just those of the format, so coordinate arrays left on
    // by an earlier draw are turned off. They could otherwise point at memory that has since gone.
    for (UINT i = 0; i < 8; ++i)
    {
        const int iArray = C::ARRAY_TEXCOORD0 + (int)i;
        if (i < layout.uTexCount)
            GLArray(iArray, layout.aiTexDim[i], GL_FLOAT, iStride, pVertices + layout.aiTex[i]);
        else
        {
            GLArray(iArray, 0, 0, 0, nullptr);
            if (Current(iArray))
                glMultiTexCoord4f(GL_TEXTURE0 + i, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    if (pIndices)
        glDrawElements(GLPrimitive(type), (GLsizei)vertexCount, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       pIndices);
    else
        glDrawArrays(GLPrimitive(type), (GLint)firstVertex, (GLsizei)vertexCount);
    // GL leaves the current value of an array undefined after a draw with that array on. Such
    // values are forgotten here, so the next draw that needs one sets it again; an array in an
    // unknown state is treated as on.
    for (int i = 0; i < C::ARRAY_COUNT; ++i)
        if (!m_gl.aArrayOn[i].Holds(m_gl.uGeneration, false))
            m_gl.aCurrent[i].Forget();
    return D3D_OK;
}

// The largest index of n indices of the given width.
static UINT MaxIndex(const void* pIndices, UINT64 n, UINT size)
{
    // Without any indices the result is 0.
    UINT max = 0;
    if (size == 4)
    {
        const BYTE* p = static_cast<const BYTE*>(pIndices);
        for (UINT64 i = 0; i < n; ++i)
        {
            UINT v;
            // Copied by bytes because index data from a caller's own memory need not be aligned to
            // four bytes.
            memcpy(&v, p + i * 4, 4);
            max = std::max(max, v);
        }
    }
    else
    {
        const BYTE* p = static_cast<const BYTE*>(pIndices);
        // The low byte comes first, so the bytes 0x34 and 0x12 give 0x1234.
        for (UINT64 i = 0; i < n; ++i)
            max = std::max<UINT>(max, (UINT)p[i * 2] | (UINT)p[i * 2 + 1] << 8);
    }
    return max;
}

HRESULT CDevice8::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    UINT64 n = VertexCount(PrimitiveType, PrimitiveCount);
    CVertexBuffer8* pBuffer = m_state.aStream[0].buffer.Get();
    UINT stride = m_state.aStream[0].uStride;
    // Rejects unknown primitive types while letting an empty list through, since its vertex count
    // is rightly 0.
    if ((n == 0 && PrimitiveCount != 0) || (PrimitiveType < D3DPT_POINTLIST || PrimitiveType > D3DPT_TRIANGLEFAN))
        return D3DERR_INVALIDCALL;
    if (!pBuffer || stride == 0)
        return D3DERR_INVALIDCALL;
    // Every vertex the draw reads must lie inside the buffer.
    if ((StartVertex + n) * stride > pBuffer->m_abData.size())
        return D3DERR_INVALIDCALL;
    // The last vertex is inclusive: four triangles in a list from vertex 10 read 12 vertices, so
    // it is 21. For an empty list the start stands in, as subtracting 1 from nothing would be
    // wrong.
    return DrawArrays(PrimitiveType, PrimitiveCount, pBuffer->m_abData.data(), stride, StartVertex, (UINT)n, nullptr, 0,
                      n ? (UINT)(StartVertex + n - 1) : StartVertex);
}

// The minimum index and vertex count passed by the caller are ignored; the range of vertices is
// found by scanning the indices themselves.
HRESULT CDevice8::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT, UINT, UINT StartIndex, UINT PrimitiveCount)
{
    UINT64 n = VertexCount(PrimitiveType, PrimitiveCount);
    CVertexBuffer8* pBuffer = m_state.aStream[0].buffer.Get();
    CIndexBuffer8* pIndices = m_state.indices.Get();
    UINT stride = m_state.aStream[0].uStride;
    if ((n == 0 && PrimitiveCount != 0) || (PrimitiveType < D3DPT_POINTLIST || PrimitiveType > D3DPT_TRIANGLEFAN))
        return D3DERR_INVALIDCALL;
    if (!pBuffer || !pIndices || stride == 0)
        return D3DERR_INVALIDCALL;
    UINT size = pIndices->IndexSize();
    // The index range has to be checked before MaxIndex reads it.
    if ((UINT64(StartIndex) + n) * size > pIndices->m_abData.size())
        return D3DERR_INVALIDCALL;
    const BYTE* pFirst = pIndices->m_abData.data() + (size_t)StartIndex * size;
    UINT max = MaxIndex(pFirst, n, size);
    UINT64 base = m_state.uBaseVertex;
    // The largest index decides how far the draw reaches: with a base of 100 and a largest index
    // of 23 the buffer must hold 124 vertices.
    if ((base + max + 1) * stride > pBuffer->m_abData.size())
        return D3DERR_INVALIDCALL;
    // The base vertex moves the arrays, so every index of the draw is offset by it.
    return DrawArrays(PrimitiveType, PrimitiveCount, pBuffer->m_abData.data() + base * stride, stride, 0, (UINT)n,
                      pFirst, size, max);
}

// Draws from the caller's memory, whose size is unknown here, so the caller must supply as many
// vertices as the primitives need.
HRESULT CDevice8::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                  const void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    UINT64 n = VertexCount(PrimitiveType, PrimitiveCount);
    // The count is narrowed to 32 bits for DrawArrays, so a larger one is refused instead of being
    // cut short.
    if (!pVertexStreamZeroData || VertexStreamZeroStride == 0 || (n == 0 && PrimitiveCount != 0) ||
        PrimitiveType < D3DPT_POINTLIST || PrimitiveType > D3DPT_TRIANGLEFAN || n > 0xFFFFFFFFu)
        return D3DERR_INVALIDCALL;
    HRESULT hr = DrawArrays(PrimitiveType, PrimitiveCount, static_cast<const BYTE*>(pVertexStreamZeroData),
                            VertexStreamZeroStride, 0, (UINT)n, nullptr, 0, n ? (UINT)(n - 1) : 0);
    // As in Direct3D 8, a draw from user memory leaves stream 0 unset.
    m_state.aStream[0].buffer.Set(nullptr);
    // The stream is reset even if DrawArrays fails, but not if the arguments were refused above. A
    // caller must set its stream again before the next DrawPrimitive.
    m_state.aStream[0].uStride = 0;
    return hr;
}

HRESULT CDevice8::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT, UINT, UINT PrimitiveCount,
                                         const void* pIndexData, D3DFORMAT IndexDataFormat,
                                         const void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    UINT64 n = VertexCount(PrimitiveType, PrimitiveCount);
    if (!pIndexData || !pVertexStreamZeroData || VertexStreamZeroStride == 0 || (n == 0 && PrimitiveCount != 0) ||
        PrimitiveType < D3DPT_POINTLIST || PrimitiveType > D3DPT_TRIANGLEFAN || n > 0xFFFFFFFFu ||
        (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    UINT size = IndexDataFormat == D3DFMT_INDEX32 ? 4 : 2;
    // With no buffer size to check against, the largest index serves to tell DrawArrays how many
    // pre-transformed vertices it has to convert.
    UINT max = MaxIndex(pIndexData, n, size);
    HRESULT hr = DrawArrays(PrimitiveType, PrimitiveCount, static_cast<const BYTE*>(pVertexStreamZeroData),
                            VertexStreamZeroStride, 0, (UINT)n, pIndexData, size, max);
    // Stream, index buffer and base vertex are all cleared after the draw. The base vertex played
    // no part in it: the indices count from the start of the caller's vertices.
    m_state.aStream[0].buffer.Set(nullptr);
    m_state.aStream[0].uStride = 0;
    m_state.indices.Set(nullptr);
    m_state.uBaseVertex = 0;
    return hr;
}
