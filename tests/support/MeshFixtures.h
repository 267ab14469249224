// Hand-written ".3dx" byte writer (versions 2, 4, 8, 16) for the mesh loader and datatool tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures
{
struct SMeshVertex
{
    float position[3];
    float normal[3];
    uint32_t diffuse;
    uint32_t specular;
    float uv[2];
};

struct SMeshPart
{
    int32_t id, baseVertex, vertexCount, firstIndex, indexCount, primitiveCount, primitiveType, cullMode;
    std::string name;
    uint32_t textureFlags, filterFlags;
    float material[17];
};

struct SMeshSpec
{
    uint32_t version;    // 2, 4, 8 or 16
    uint32_t flags;      // component flags of the header
    uint32_t indexWidth; // version 16: 1 writes 16-bit indices, anything else 32-bit
    std::vector<SMeshVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<SMeshPart> parts;
};

// The file bytes; version 2 takes the parts' vertices and indices in part order and ignores their bases.
std::vector<uint8_t> Write3dx(const SMeshSpec& spec);

// A small valid model: two parts (a triangle list quad and a strip), six vertices, textured.
SMeshSpec SampleMesh(uint32_t version, uint32_t flags, uint32_t indexWidth = 2);
} // namespace fixtures
