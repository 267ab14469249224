// ".3ds" files written with lib3ds for the import tests: meshes with points, texels and faces, materials, and
// object nodes named like their meshes.
#pragma once

#include <string>
#include <vector>

namespace fixtures
{
struct S3dsMaterial
{
    std::string name;
    float diffuse[4];
    float specular[4];
    std::string texture; // first texture map, empty for none
    float scaleU, scaleV;
};

struct S3dsFace
{
    std::string material;
    unsigned short points[3];
};

struct S3dsMesh
{
    std::string name;
    std::vector<float> points; // x, y, z per point
    std::vector<float> texels; // u, v per point (may be empty)
    std::vector<S3dsFace> faces;
    bool bNode = true; // an object node named like the mesh
};

// Writes the scene with lib3ds; false when the library cannot save it.
bool Write3ds(const std::string& strPath, const std::vector<S3dsMaterial>& materials,
              const std::vector<S3dsMesh>& meshes);
} // namespace fixtures
