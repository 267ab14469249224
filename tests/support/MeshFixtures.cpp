// Hand-written ".3dx" byte writer (versions 2, 4, 8, 16) for the mesh loader and datatool tests.
#include "support/MeshFixtures.h"

#include <cstring>

namespace fixtures
{
namespace
{
// Byte buffer that grows at its end. Integers are split by shifts, low byte first, so the output
// does not depend on the byte order of the host: U32(0x00010203) appends 03 02 01 00.
struct SOut
{
    std::vector<uint8_t> bytes;
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void U16(uint16_t v)
    {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void F(float f)
    {
        // Copies the bit pattern instead of converting the value: 1.0f is written as 00 00 80 3F.
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void Name(const std::string& s, size_t nField)
    {
        // Fixed-width field, padded with zeros: "room.png" in 128 bytes is followed by 120 of
        // them. A longer name is cut, and one that fills the field has no terminator.
        std::vector<uint8_t> field(nField, 0);
        std::memcpy(field.data(), s.data(), std::min(s.size(), nField));
        bytes.insert(bytes.end(), field.begin(), field.end());
    }
};

// Eight 32-bit values, 32 bytes in this order; a negative value is written in two's complement.
void PartFields(SOut* o, const SMeshPart& p)
{
    for (int32_t v :
         {p.id, p.baseVertex, p.vertexCount, p.firstIndex, p.indexCount, p.primitiveCount, p.primitiveType, p.cullMode})
        o->U32(uint32_t(v));
}

// Each flag bit adds one component, always in this order. With all five set a vertex takes 12 + 12
// + 4 + 4 + 8 = 40 bytes.
void Vertex(SOut* o, const SMeshVertex& v, uint32_t flags)
{
    if (flags & 0x10000)
        for (float f : v.position)
            o->F(f);
    if (flags & 0x20000)
        for (float f : v.normal)
            o->F(f);
    if (flags & 0x40000)
        o->U32(v.diffuse);
    if (flags & 0x80000)
        o->U32(v.specular);
    if (flags & 0x100000)
        for (float f : v.uv)
            o->F(f);
}
} // namespace

std::vector<uint8_t> Write3dx(const SMeshSpec& spec)
{
    SOut o;
    // The header is five 32-bit words, 20 bytes, the same for every version: the version sits at
    // offset 12 and the flags at 16.
    o.U32(uint32_t(spec.parts.size()));
    o.U32(uint32_t(spec.vertices.size()));
    o.U32(uint32_t(spec.indices.size()));
    o.U32(spec.version);
    o.U32(spec.flags);
    const uint32_t f = spec.flags;
    // Versions 8 and 16 share one layout: all parts, then all vertices, then all indices. They
    // differ in how a name is stored and in the width of the indices.
    if (spec.version == 16 || spec.version == 8)
    {
        for (const SMeshPart& p : spec.parts)
        {
            PartFields(&o, p);
            if (f & 0x800000)
            {
                if (spec.version == 16)
                {
                    o.U32(uint32_t(p.name.size()));
                    o.bytes.insert(o.bytes.end(), p.name.begin(), p.name.end());
                }
                else
                    o.Name(p.name, 128);
            }
            if (f & 0x1000000)
                o.U32(p.textureFlags);
            if (f & 0x2000000)
                o.U32(p.filterFlags);
            if (f & 0x400000)
                for (float m : p.material)
                    o.F(m);
        }
        for (const SMeshVertex& v : spec.vertices)
            Vertex(&o, v, f);
        // A mesh without indices ends after its vertices; version 16 then omits the width word
        // too.
        if (!spec.indices.empty())
        {
            if (spec.version == 16)
                o.U32(spec.indexWidth);
            for (uint32_t i : spec.indices)
            {
                // Width code 1 in version 16 gives two bytes per index; any other case gives four.
                if (spec.version == 16 && spec.indexWidth == 1)
                    o.U16(uint16_t(i));
                else
                    o.U32(i);
            }
        }
    }
    else if (spec.version == 4)
    {
        // Here each part carries its own vertices and indices, and the name and flags come before
        // the part fields. A vertex inside the ranges of two parts is written twice.
        for (const SMeshPart& p : spec.parts)
        {
            if (f & 0x800000)
                o.Name(p.name, 128);
            if (f & 0x1000000)
                o.U32(p.textureFlags);
            if (f & 0x2000000)
                o.U32(p.filterFlags);
            PartFields(&o, p);
            if (f & 0x400000)
                for (float m : p.material)
                    o.F(m);
            for (int32_t v = 0; v < p.vertexCount; ++v)
                Vertex(&o, spec.vertices[p.baseVertex + v], f);
            for (int32_t i = 0; i < p.indexCount; ++i)
                o.U32(spec.indices[p.firstIndex + i]);
        }
    }
    else
    {
        // Fixed layout that ignores the flags, used for any version not handled above. A part
        // takes 624 bytes, a vertex 72 and an index 4, so the version 2 sample has 20 + 2 * 624 +
        // 6 * 72 + 9 * 4 = 1736 bytes.
        for (const SMeshPart& p : spec.parts)
        {
            o.Name(p.name, 512);
            // Colours: 12 skipped bytes before diffuse, ambient and specular R, G, B, and after them.
            for (int c = 0; c < 3; ++c)
            {
                o.Zeros(12);
                // Takes three of every four material values: 0-2, 4-6 and 8-10.
                for (int k = 0; k < 3; ++k)
                    o.F(p.material[4 * c + k]);
            }
            o.Zeros(12);
            o.U32(0xAAAA);
            o.U32(0xBBBB);
            o.U32(0xCCCC);
            o.U32(uint32_t(p.cullMode));
            o.U32(uint32_t(p.primitiveType));
            o.U32(uint32_t(p.vertexCount));
            o.U32(uint32_t(p.indexCount));
            for (int32_t k = 0; k < p.vertexCount; ++k)
            {
                const SMeshVertex& v = spec.vertices[p.baseVertex + k];
                o.Zeros(12);
                for (float x : v.position)
                    o.F(x);
                o.Zeros(12);
                for (float x : v.normal)
                    o.F(x);
                o.U32(v.diffuse);
                o.U32(v.specular);
                o.Zeros(8);
                for (float x : v.uv)
                    o.F(x);
            }
            for (int32_t i = 0; i < p.indexCount; ++i)
                o.U32(spec.indices[p.firstIndex + i]);
        }
    }
    return o.bytes;
}

SMeshSpec SampleMesh(uint32_t version, uint32_t flags, uint32_t indexWidth)
{
    SMeshSpec spec;
    spec.version = version;
    spec.flags = flags;
    spec.indexWidth = indexWidth;
    for (int v = 0; v < 6; ++v)
    {
        const float fv = float(v);
        // Values derive from the vertex number, so a misplaced vertex shows up: vertex 3 has
        // position (3, 6, -3), diffuse 0xFF333333 and specular 0x80000003.
        spec.vertices.push_back({{fv, fv * 2, -fv},
                                 {0, 1, fv / 8},
                                 0xFF000000u | uint32_t(v * 0x111111),
                                 0x80000000u + uint32_t(v),
                                 {fv / 5, 1 - fv / 5}});
    }
    // Part 0: a quad as a triangle list over vertices 0-3; part 1: a strip over vertices 4, 5 and 3.
    spec.indices = {0, 1, 2, 0, 2, 3, 0, 1, 2};
    SMeshPart quad = {0, 0, 4, 0, 6, 2, 1, 1, "room.png", 1, 0x52, {}};
    // The range 3 to 5 overlaps the quad's 0 to 3 at vertex 3, so version 4 emits that vertex in
    // both parts.
    SMeshPart strip = {1, 3, 3, 6, 3, 1, 0, 2, "tex/door.jpg", 3, 0x12, {}};
    for (int i = 0; i < 17; ++i)
    {
        // The quad rises from 0 to 4 and the strip falls from 1 to about 0.2; they differ at every
        // position, so swapped materials are noticed.
        quad.material[i] = 0.25f * float(i);
        strip.material[i] = 1.0f - 0.05f * float(i);
    }
    spec.parts = {quad, strip};
    if (version == 2)
    {
        // Version 2 lays parts out one after the other: indices are relative to each part's vertices.
        spec.parts[1].baseVertex = 4;
        // Ranges 0-3 and 4-5 no longer overlap. With two vertices the part may only use indices 0
        // and 1, hence 0, 1, 0.
        spec.parts[1].vertexCount = 2;
        spec.indices = {0, 1, 2, 0, 2, 3, 0, 1, 0};
        spec.parts[1].primitiveCount = 1;
        spec.parts[1].primitiveType = 1;
    }
    return spec;
}
} // namespace fixtures
