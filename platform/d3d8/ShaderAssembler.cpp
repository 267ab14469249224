// The ps.1.x assembler of D3DX8: pixel-shader text translated into an ARB fragment program.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d8/D3DX8.h"
#include "platform/d3d8/Internal.h"
#include "platform/win32/Kernel.h"

// Translates ps.1.0 to ps.1.4 text into an ARB fragment program and packs the result into a
// buffer. Assemble strips comments and passes each line to Statement, which checks it and appends
// ARB instructions to a shared body, while def values are kept aside for the header. The version
// line has to come first, because register ranges and permitted instructions depend on it. An
// error is thrown from wherever it is found and caught in Assemble, then AssembleText hands it out
// as text with E_FAIL.
ID3DXBuffer* D3DXMakeBuffer8(std::vector<BYTE> bytes);

namespace
{

// Thrown by Fail and caught in Assemble, so it doesn't leave the assembler.
struct SAsmError
{
    std::string text;
};

// A register operand: kind letter (r, t, v, c) and number.
struct SRegister
{
    char cKind = 0;
    int iIndex = 0;
};

class CPixelShaderAssembler
{
public:
    // Sets program only on success and error only on failure. Version, definitions and body build
    // up in the object, so each source gets a fresh assembler, as in AssembleText.
    bool Assemble(const std::string& source, std::string& program, std::string& error);
    int Minor() const { return m_iMinor; }

private:
    // Always throws, so code after a call can rely on the failed check having passed. An error on
    // the third line begins with "(3): error: ".
    void Fail(const std::string& message) { throw SAsmError{"(" + std::to_string(m_iLine) + "): error: " + message}; }
    SRegister ParseRegister(const std::string& text);
    std::string RegisterName(const SRegister& r);
    std::string Mask(const std::string& suffix);
    std::string LoadSource(const std::string& operand, int slot);
    void Statement(const std::string& line);
    void Definition(const std::vector<std::string>& operands);
    void Arithmetic(const std::string& op, const std::vector<std::string>& modifiers,
                    const std::vector<std::string>& operands);
    std::string TexCoordSource(const std::string& operand);

    int m_iLine = 0;
    // Stays -1 until the version line is read, then holds 0 to 4.
    int m_iMinor = -1;
    // ARB text of each def value, such as "{1,0,0,1}", keyed by constant number. It is written
    // into the header, so a def takes effect for the whole program wherever it stands.
    std::map<int, std::string> m_defs;
    std::string m_body;
};

std::string Trim(const std::string& s)
{
    // For "  r0 " b is 2 and e is 3, giving substr(2, 2) = "r0". A blank string has no first
    // match, so b is npos and the result is empty.
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// Keeps empty pieces: "r0,,v0" gives three, and an empty string gives one empty piece. Callers
// that want no pieces for empty text must test for that first.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s)
    {
        if (c == sep)
        {
            out.push_back(Trim(cur));
            cur.clear();
        }
        else
            cur += c;
    }
    out.push_back(Trim(cur));
    return out;
}

// Expects lower-case text with swizzle, mask and modifiers already cut off. The length check
// leaves one or two digits, so std::stoi can't overflow.
SRegister CPixelShaderAssembler::ParseRegister(const std::string& text)
{
    SRegister r;
    if (text.size() < 2 || text.size() > 3 || !std::strchr("rtvc", text[0]))
        Fail("unknown register '" + text + "'");
    for (size_t i = 1; i < text.size(); ++i)
        if (!std::isdigit((unsigned char)text[i]))
            Fail("unknown register '" + text + "'");
    r.cKind = text[0];
    r.iIndex = std::stoi(text.substr(1));
    // Limits are 8 for c and 2 for v. For r and t they are 6 in ps.1.4, otherwise 2 for r and 4
    // for t. So r2 is valid in ps.1.4 but out of range in ps.1.1.
    int limit = r.cKind == 'c' ? 8 : (r.cKind == 'v' ? 2 : (m_iMinor == 4 ? 6 : (r.cKind == 'r' ? 2 : 4)));
    if (r.iIndex >= limit)
        Fail("register '" + text + "' out of range");
    return r;
}

// The R, T and C names must match the TEMP and PARAM declarations that Assemble writes. The v
// registers are read straight from the interpolated colors and need no declaration.
std::string CPixelShaderAssembler::RegisterName(const SRegister& r)
{
    switch (r.cKind)
    {
    case 'r':
        return "R" + std::to_string(r.iIndex);
    case 't':
        return "T" + std::to_string(r.iIndex);
    case 'v':
        return r.iIndex == 0 ? "fragment.color.primary" : "fragment.color.secondary";
    default:
        return "C" + std::to_string(r.iIndex);
    }
}

// A destination write mask (".rgb", ".a", ".xyzw"...) as an ARB mask; empty for all four.
std::string CPixelShaderAssembler::Mask(const std::string& suffix)
{
    if (suffix.empty())
        return "";
    static const char* s_names[2] = {"rgba", "xyzw"};
    std::string out = ".";
    int last = -1;
    // Each letter becomes an index from 0 to 3 that must be larger than the one before, which
    // rules out repeats and wrong order. "rgb" gives 0, 1, 2 and so ".xyz", while "gr" fails
    // because 0 follows 1.
    for (char c : suffix)
    {
        int idx = -1;
        for (const char* names : s_names)
            if (const char* p = std::strchr(names, c))
                idx = (int)(p - names);
        if (idx < 0 || idx <= last)
            Fail("bad write mask '." + suffix + "'");
        last = idx;
        out += "xyzw"[idx];
    }
    return out == ".xyzw" ? "" : out;
}

// Loads a source operand with its modifiers into temporary S<slot> and returns the operand text.
std::string CPixelShaderAssembler::LoadSource(const std::string& operandIn, int slot)
{
    // Peels the operand from the outside in: sign, "1-", the swizzle after the dot, then the
    // modifier after the underscore. "-t0_bx2.a" in slot 1 leaves t0, emits "MOV S1, T0.wwww;" and
    // a MAD for bx2, and returns "-S1".
    std::string operand = Lower(Trim(operandIn));
    bool bNegate = false, bComplement = false;
    if (!operand.empty() && operand[0] == '-')
    {
        bNegate = true;
        operand = Trim(operand.substr(1));
    }
    if (operand.size() > 2 && operand[0] == '1' && operand[1] == '-')
    {
        bComplement = true;
        operand = Trim(operand.substr(2));
    }
    std::string swizzle, modifier;
    size_t dot = operand.find('.');
    if (dot != std::string::npos)
    {
        swizzle = operand.substr(dot + 1);
        operand = operand.substr(0, dot);
    }
    size_t under = operand.find('_');
    if (under != std::string::npos)
    {
        modifier = operand.substr(under + 1);
        operand = operand.substr(0, under);
    }
    SRegister r = ParseRegister(operand);
    std::string s = "S" + std::to_string(slot), src = RegisterName(r);
    if (swizzle == "a" || swizzle == "w")
        src += ".wwww";
    else if (swizzle == "b" || swizzle == "z")
        src += ".zzzz";
    else if (swizzle == "g" || swizzle == "y")
        src += ".yyyy";
    else if (swizzle == "r" || swizzle == "x")
        src += ".xxxx";
    else if (!swizzle.empty() && swizzle != "rgba" && swizzle != "xyzw")
        Fail("unsupported source swizzle '." + swizzle + "'");
    // Modifiers work on this copy, so the source register keeps its value, and an instruction can
    // read the same register twice with different modifiers.
    m_body += "MOV " + s + ", " + src + ";\n";
    if (bComplement)
        m_body += "SUB " + s + ", {1,1,1,1}, " + s + ";\n";
    // For a component of 0.75, bias gives 0.25, bx2 gives 0.5 and x2 gives 1.5.
    if (modifier == "bias")
        m_body += "SUB " + s + ", " + s + ", {0.5,0.5,0.5,0.5};\n";
    else if (modifier == "bx2")
        m_body += "MAD " + s + ", " + s + ", {2,2,2,2}, {-1,-1,-1,-1};\n";
    else if (modifier == "x2")
        m_body += "ADD " + s + ", " + s + ", " + s + ";\n";
    else if (!modifier.empty())
        Fail("unsupported source modifier '_" + modifier + "'");
    // The sign is left to the instruction that reads the operand, so it applies after the swizzle,
    // complement and modifier.
    return bNegate ? "-" + s : s;
}

void CPixelShaderAssembler::Definition(const std::vector<std::string>& operands)
{
    if (operands.size() != 5)
        Fail("def needs a register and four values");
    SRegister r = ParseRegister(Lower(operands[0]));
    if (r.cKind != 'c')
        Fail("def needs a constant register");
    std::string values = "{";
    for (int i = 1; i <= 4; ++i)
    {
        char* end = nullptr;
        double v = std::strtod(operands[i].c_str(), &end);
        // strtod must use up the whole operand: "0.5f" leaves "f" and is refused. Empty text needs
        // its own test, because end then already points at the terminator.
        if (operands[i].empty() || *end)
            Fail("bad constant value '" + operands[i] + "'");
        char buffer[64];
        // Nine significant digits are enough to restore a 32-bit float exactly.
        std::snprintf(buffer, sizeof(buffer), "%.9g", v);
        values += buffer;
        values += i < 4 ? "," : "}";
    }
    // A second def of the same register replaces the first.
    m_defs[r.iIndex] = values;
}

// Loads the sources into S0 to S2, computes in D, applies the instruction modifiers to D and only
// then writes the destination. The destination may therefore also be a source, as in "add r0, r0,
// v0".
void CPixelShaderAssembler::Arithmetic(const std::string& op, const std::vector<std::string>& modifiers,
                                       const std::vector<std::string>& operands)
{
    static const std::map<std::string, int> s_arity = {{"mov", 1}, {"add", 2}, {"sub", 2}, {"mul", 2}, {"mad", 3},
                                                       {"lrp", 3}, {"dp3", 2}, {"dp4", 2}, {"cnd", 3}, {"cmp", 3}};
    // at() would throw std::out_of_range for an opcode missing from the table, which Assemble
    // doesn't catch. A new opcode therefore has to be added to the table, to the test in Statement
    // and to the chain below.
    int n = s_arity.at(op);
    if ((int)operands.size() != n + 1)
        Fail("'" + op + "' needs " + std::to_string(n + 1) + " operands");
    if ((op == "dp4" || op == "cmp") && m_iMinor < 2)
        Fail("'" + op + "' needs ps.1.2 or later");
    std::string dest = Lower(operands[0]), mask;
    size_t dot = dest.find('.');
    if (dot != std::string::npos)
    {
        mask = Mask(dest.substr(dot + 1));
        dest = dest.substr(0, dot);
    }
    SRegister d = ParseRegister(dest);
    // Temporaries are writable in each version, t registers only before ps.1.4.
    if (d.cKind != 'r' && !(d.cKind == 't' && m_iMinor < 4))
        Fail("'" + dest + "' cannot be written");
    std::string s[3];
    for (int i = 0; i < n; ++i)
        s[i] = LoadSource(operands[i + 1], i);
    // ARB CMP takes its second operand where the first is below zero, otherwise the third. For
    // cnd, 0.5 - src0 is negative exactly when src0 exceeds 0.5: 0.75 gives -0.25 and picks src1,
    // while 0.5 gives 0 and picks src2. For cmp, src1 and src2 are swapped so that zero picks
    // src1.
    if (op == "mov")
        m_body += "MOV D, " + s[0] + ";\n";
    else if (op == "add")
        m_body += "ADD D, " + s[0] + ", " + s[1] + ";\n";
    else if (op == "sub")
        m_body += "SUB D, " + s[0] + ", " + s[1] + ";\n";
    else if (op == "mul")
        m_body += "MUL D, " + s[0] + ", " + s[1] + ";\n";
    else if (op == "mad")
        m_body += "MAD D, " + s[0] + ", " + s[1] + ", " + s[2] + ";\n";
    else if (op == "lrp")
        m_body += "LRP D, " + s[0] + ", " + s[1] + ", " + s[2] + ";\n";
    else if (op == "dp3")
        m_body += "DP3 D, " + s[0] + ", " + s[1] + ";\n";
    else if (op == "dp4")
        m_body += "DP4 D, " + s[0] + ", " + s[1] + ";\n";
    else if (op == "cnd") // src0 > 0.5 ? src1 : src2
        m_body += "SUB D, {0.5,0.5,0.5,0.5}, " + s[0] + ";\nCMP D, D, " + s[1] + ", " + s[2] + ";\n";
    else if (op == "cmp") // src0 >= 0 ? src1 : src2
        m_body += "CMP D, " + s[0] + ", " + s[2] + ", " + s[1] + ";\n";
    // Modifiers run in the order written. With "mul_x2_sat" a product of 0.8 is doubled to 1.6 and
    // then clamped to 1, so the clamp has to come last to bound the result.
    for (const std::string& m : modifiers)
    {
        if (m == "x2")
            m_body += "ADD D, D, D;\n";
        else if (m == "x4")
            m_body += "MUL D, D, {4,4,4,4};\n";
        else if (m == "x8" && m_iMinor == 4)
            m_body += "MUL D, D, {8,8,8,8};\n";
        else if (m == "d2")
            m_body += "MUL D, D, {0.5,0.5,0.5,0.5};\n";
        else if ((m == "d4" || m == "d8") && m_iMinor == 4)
            m_body += m == "d4" ? "MUL D, D, {0.25,0.25,0.25,0.25};\n" : "MUL D, D, {0.125,0.125,0.125,0.125};\n";
        else if (m == "sat")
            m_body += "MOV_SAT D, D;\n";
        else
            Fail("unsupported instruction modifier '_" + m + "'");
    }
    // The write mask applies only here, so components it doesn't name keep their old values.
    m_body += "MOV " + RegisterName(d) + mask + ", D;\n";
}

// The coordinates of texld and texcrd in ps.1.4: a texture coordinate set or a register.
std::string CPixelShaderAssembler::TexCoordSource(const std::string& operandIn)
{
    std::string operand = Lower(Trim(operandIn));
    size_t dot = operand.find('.');
    if (dot != std::string::npos)
    {
        // The accepted swizzles keep the components in order and are then dropped. This changes
        // nothing, since a 2D lookup reads only x and y, and texcrd overwrites w.
        std::string sw = operand.substr(dot + 1);
        if (sw != "xyz" && sw != "rgb" && sw != "xyzw" && sw != "rgba")
            Fail("unsupported source swizzle '." + sw + "'");
        operand = operand.substr(0, dot);
    }
    if (operand.find('_') != std::string::npos)
        Fail("unsupported source modifier in '" + operand + "'");
    SRegister r = ParseRegister(operand);
    if (r.cKind == 't')
        return "fragment.texcoord[" + std::to_string(r.iIndex) + "]";
    if (r.cKind == 'r')
        return RegisterName(r);
    Fail("'" + operand + "' is no texture coordinate");
    // Not reached, since Fail throws, but it gives this path a return value.
    return "";
}

// Handles one line whose comments are already gone. Until a version has been accepted, the first
// line that isn't blank must be the version line.
void CPixelShaderAssembler::Statement(const std::string& lineIn)
{
    std::string line = Trim(lineIn);
    if (line.empty())
        return;
    if (line[0] == '+')
        line = Trim(line.substr(1)); // co-issued instructions run one after the other
    // Splits the instruction word from its operands. "mul_x2 r0, t0, v0" gives the word "mul_x2",
    // later cut into opcode "mul" and modifier "x2", and three operands. Only the word is lowered
    // here; operands are lowered where they are parsed.
    size_t space = line.find_first_of(" \t");
    std::string word = Lower(space == std::string::npos ? line : line.substr(0, space));
    std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
    if (m_iMinor < 0)
    {
        // Accepts "ps.1.0" to "ps.1.4" and the same with underscores. The sixth character becomes
        // the minor version.
        if (word.size() == 6 && (word.compare(0, 5, "ps.1.") == 0 || word.compare(0, 5, "ps_1_") == 0) &&
            word[5] >= '0' && word[5] <= '4' && rest.empty())
        {
            m_iMinor = word[5] - '0';
            return;
        }
        if (word.compare(0, 2, "vs") == 0)
            Fail("vertex shaders are not supported");
        Fail("the shader must start with a ps.1.x version");
    }
    // Split would return one empty piece for empty text, so an instruction without operands is
    // handled apart to get a count of zero.
    std::vector<std::string> operands = rest.empty() ? std::vector<std::string>() : Split(rest, ',');
    std::vector<std::string> parts = Split(word, '_');
    std::string op = parts[0];
    std::vector<std::string> modifiers(parts.begin() + 1, parts.end());
    if (op == "def")
        return Definition(operands);
    // Neither emits code. Both phases of a ps.1.4 shader run as one program, so the R registers
    // carry over between them.
    if (op == "nop" || op == "phase")
    {
        if (op == "phase" && m_iMinor != 4)
            Fail("'phase' needs ps.1.4");
        return;
    }
    if (op == "mov" || op == "add" || op == "sub" || op == "mul" || op == "mad" || op == "lrp" || op == "dp3" ||
        op == "dp4" || op == "cnd" || op == "cmp")
        return Arithmetic(op, modifiers, operands);
    if (!modifiers.empty())
        Fail("unsupported instruction modifier on '" + op + "'");
    if (op == "tex" || op == "texcoord")
    {
        if (m_iMinor == 4)
            Fail("'" + op + "' is not available in ps.1.4");
        if (operands.size() != 1)
            Fail("'" + op + "' needs one operand");
        SRegister t = ParseRegister(Lower(operands[0]));
        if (t.cKind != 't')
            Fail("'" + op + "' needs a texture register");
        // Before ps.1.4 one number picks register, coordinate set and texture: "tex t1" samples
        // texture 1 at coordinate set 1 into T1. texcoord instead stores the coordinates clamped
        // to 0..1 and sets w to 1.
        std::string n = std::to_string(t.iIndex), name = RegisterName(t);
        if (op == "tex")
            m_body += "TEX " + name + ", fragment.texcoord[" + n + "], texture[" + n + "], 2D;\n";
        else
            m_body += "MOV_SAT " + name + ", fragment.texcoord[" + n + "];\nMOV " + name + ".w, {1,1,1,1};\n";
        return;
    }
    if (op == "texld" || op == "texcrd")
    {
        if (m_iMinor != 4)
            Fail("'" + op + "' needs ps.1.4");
        if (operands.size() != 2)
            Fail("'" + op + "' needs two operands");
        SRegister d = ParseRegister(Lower(operands[0]));
        if (d.cKind != 'r')
            Fail("'" + op + "' writes a temporary register");
        // The destination number picks the texture and the source gives the coordinates, so "texld
        // r2, t0" samples texture 2 at coordinate set 0 into R2. texcrd copies without clamping
        // and sets w to 1.
        std::string coord = TexCoordSource(operands[1]), name = RegisterName(d);
        if (op == "texld")
            m_body += "TEX " + name + ", " + coord + ", texture[" + std::to_string(d.iIndex) + "], 2D;\n";
        else
            m_body += "MOV " + name + ", " + coord + ";\nMOV " + name + ".w, {1,1,1,1};\n";
        return;
    }
    if (op == "texkill")
    {
        if (operands.size() != 1)
            Fail("'texkill' needs one operand");
        // A t operand tests the interpolated coordinates, not the T register. KIL drops the
        // fragment if a component is negative, so w is set to 0 in the S0 copy to take it out of
        // the test while the tested register stays unchanged.
        SRegister r = ParseRegister(Lower(operands[0]));
        if (r.cKind == 't')
            m_body += "MOV S0, fragment.texcoord[" + std::to_string(r.iIndex) + "];\n";
        else if (r.cKind == 'r')
            m_body += "MOV S0, " + RegisterName(r) + ";\n";
        else
            Fail("'texkill' needs a texture or temporary register");
        // Only the first three components decide.
        m_body += "MOV S0.w, {0,0,0,0};\nKIL S0;\n";
        return;
    }
    // Names listed here are reported as not supported rather than unknown, which tells a shader
    // author that the spelling is right but there is no translation.
    static const char* s_known[] = {"texbem",       "texbeml",      "texreg2ar",  "texreg2gb",  "texreg2rgb",
                                    "texm3x2pad",   "texm3x2tex",   "texm3x3pad", "texm3x3tex", "texm3x3spec",
                                    "texm3x3vspec", "texm3x2depth", "texdp3",     "texdp3tex",  "texm3x3",
                                    "texdepth",     "bem"};
    for (const char* known : s_known)
        if (op == known)
            Fail("instruction '" + op + "' is not supported");
    Fail("unknown instruction '" + op + "'");
}

bool CPixelShaderAssembler::Assemble(const std::string& sourceIn, std::string& program, std::string& error)
{
    // Comments: ';' and '//' to the end of the line, '/* */' blocks.
    std::string source;
    // Removes comments but keeps every line break, so that the line numbers in error messages
    // still match the source.
    for (size_t i = 0; i < sourceIn.size(); ++i)
    {
        if (sourceIn.compare(i, 2, "/*") == 0)
        {
            size_t end = sourceIn.find("*/", i + 2);
            // Copies the line breaks inside the block. Without a closing mark the comment runs to
            // the end of the source.
            for (size_t j = i; j < (end == std::string::npos ? sourceIn.size() : end + 2); ++j)
                if (sourceIn[j] == '\n')
                    source += '\n';
            if (end == std::string::npos)
                break;
            // Stops on the slash of the closing mark; the loop's ++i then steps past it.
            i = end + 1;
            continue;
        }
        if (sourceIn[i] == ';' || sourceIn.compare(i, 2, "//") == 0)
        {
            while (i < sourceIn.size() && sourceIn[i] != '\n')
                ++i;
            if (i < sourceIn.size())
                source += '\n';
            continue;
        }
        // A null character ends the line, so a terminator counted in the source length doesn't
        // stick to the last word.
        source += sourceIn[i] == '\0' ? '\n' : sourceIn[i];
    }
    try
    {
        m_iLine = 0;
        for (const std::string& line : Split(source, '\n'))
        {
            ++m_iLine;
            Statement(line);
        }
        // Reached with no version only if the source holds nothing but blanks and comments, since
        // Statement refuses other text before the version.
        if (m_iMinor < 0)
            Fail("the shader has no ps.1.x version");
    }
    catch (const SAsmError& e)
    {
        error = e.text;
        return false;
    }
    // Declares the same temporaries for all versions, so the body can use any name that
    // RegisterName, LoadSource or Arithmetic produces.
    program = "!!ARBfp1.0\nTEMP R0, R1, R2, R3, R4, R5, T0, T1, T2, T3, T4, T5, S0, S1, S2, D;\n";
    // Binds c0 to c7. A register with a def gets its literal value; the others read program.env
    // with the same number, so they can change without a new program. With only c1 defined, C1 is
    // a literal and C0 is program.env[0].
    for (int i = 0; i < 8; ++i)
    {
        auto it = m_defs.find(i);
        program += "PARAM C" + std::to_string(i) + " = " +
                   (it != m_defs.end() ? it->second : "program.env[" + std::to_string(i) + "]") + ";\n";
    }
    // ARB temporaries start undefined. Clearing these two first gives a shader that writes only
    // part of r0 a defined result.
    program += "MOV R0, {0,0,0,0};\nMOV R1, {0,0,0,0};\n";
    program += m_body;
    // The shader's result is r0, clamped to 0..1.
    program += "MOV_SAT result.color, R0;\nEND\n";
    return true;
}

// Packs the program as code for CreatePixelShader.
std::vector<BYTE> PackCode(int minor, const std::string& program)
{
    // Layout in 32-bit words: version, text length in bytes, text padded with zeros, end token. A
    // text of 10 bytes takes (10 + 3) / 4 = 3 words, so the code has 6 words or 24 bytes, with the
    // end token at byte 20. The stored byte length lets a reader leave out the padding.
    DWORD length = (DWORD)program.size(), words = (length + 3) / 4;
    std::vector<BYTE> code((size_t)(3 + words) * 4, 0);
    DWORD version = D3DPS_VERSION(1, (DWORD)minor), end = D3D8_SHADER_END_TOKEN;
    memcpy(&code[0], &version, 4);
    memcpy(&code[4], &length, 4);
    memcpy(&code[8], program.data(), length);
    memcpy(&code[(size_t)(2 + words) * 4], &end, 4);
    return code;
}

HRESULT AssembleText(const std::string& text, LPD3DXBUFFER* ppConstants, LPD3DXBUFFER* ppCompiledShader,
                     LPD3DXBUFFER* ppCompilationErrors)
{
    // Each output is optional. Those given are cleared first, so after a failure no stale pointer
    // remains. ppConstants stays null, because def values are already part of the program text.
    if (ppConstants)
        *ppConstants = nullptr;
    if (ppCompiledShader)
        *ppCompiledShader = nullptr;
    if (ppCompilationErrors)
        *ppCompilationErrors = nullptr;
    CPixelShaderAssembler assembler;
    std::string program, error;
    if (!assembler.Assemble(text, program, error))
    {
        if (ppCompilationErrors)
        {
            std::vector<BYTE> bytes(error.begin(), error.end());
            // Ends the message with a null so that the buffer can be read as a C string.
            bytes.push_back(0);
            *ppCompilationErrors = D3DXMakeBuffer8(std::move(bytes));
        }
        return E_FAIL;
    }
    if (ppCompiledShader)
        *ppCompiledShader = D3DXMakeBuffer8(PackCode(assembler.Minor(), program));
    return D3D_OK;
}

} // namespace

// SrcDataLen sets the extent of the text, so no terminator is needed. The unnamed flags argument
// has no effect.
HRESULT D3DXAssembleShader(LPCVOID pSrcData, UINT SrcDataLen, DWORD, LPD3DXBUFFER* ppConstants,
                           LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors)
{
    if (!pSrcData)
        return D3DERR_INVALIDCALL;
    return AssembleText(std::string(static_cast<const char*>(pSrcData), SrcDataLen), ppConstants, ppCompiledShader,
                        ppCompilationErrors);
}

HRESULT D3DXAssembleShaderFromFileW(LPCWSTR pSrcFile, DWORD, LPD3DXBUFFER* ppConstants, LPD3DXBUFFER* ppCompiledShader,
                                    LPD3DXBUFFER* ppCompilationErrors)
{
    if (!pSrcFile)
        return D3DERR_INVALIDCALL;
    // The layer's path rules: "\\" separators, "folder/..", exact then case-insensitive names.
    FILE* f = _wfopen(pSrcFile, u"rb");
    if (!f)
        return D3DERR_NOTFOUND;
    std::string text;
    char buffer[4096];
    size_t n;
    // No block is added once the text holds 1 MiB (1 << 20), which is 256 full blocks of 4096
    // bytes. An empty file gives empty text, which fails for lack of a version.
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0 && text.size() < (1u << 20))
        text.append(buffer, n);
    std::fclose(f);
    return AssembleText(text, ppConstants, ppCompiledShader, ppCompilationErrors);
}
