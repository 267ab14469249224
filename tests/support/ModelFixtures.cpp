// ".3ds" scenes written through lib3ds.
#include "support/ModelFixtures.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cstring>

namespace fixtures
{
namespace
{
// Builds a lib3ds scene in memory from plain fixture structs, saves it to a path and frees it
// whether or not the save worked. Materials go in first, then the meshes with their points,
// optional texels and faces, and an object node for those that ask for one. Faces name their
// material and nodes take their mesh's name, so these links are plain text and nothing here checks
// that a named material exists.
void CopyName(char* pszOut, size_t nSize, const std::string& str)
{
    std::strncpy(pszOut, str.c_str(), nSize - 1);
    // strncpy writes no terminator when the text fills the count, so the last byte is set by hand:
    // a 10-byte field keeps at most 9 characters.
    pszOut[nSize - 1] = 0;
}
} // namespace

bool Write3ds(const std::string& strPath, const std::vector<S3dsMaterial>& materials,
              const std::vector<S3dsMesh>& meshes)
{
    Lib3dsFile* pFile = lib3ds_file_new();
    if (!pFile)
        return false;
    for (const S3dsMaterial& m : materials)
    {
        Lib3dsMaterial* p = lib3ds_material_new();
        CopyName(p->name, sizeof(p->name), m.name);
        for (int i = 0; i < 4; ++i)
        {
            p->diffuse[i] = m.diffuse[i];
            p->specular[i] = m.specular[i];
        }
        if (!m.texture.empty())
        {
            CopyName(p->texture1_map.name, sizeof(p->texture1_map.name), m.texture);
            p->texture1_map.scale[0] = m.scaleU;
            p->texture1_map.scale[1] = m.scaleV;
        }
        lib3ds_file_insert_material(pFile, p);
    }
    unsigned short wNodeId = 0;
    for (const S3dsMesh& m : meshes)
    {
        Lib3dsMesh* p = lib3ds_mesh_new(m.name.c_str());
        // Floats after the last full triple are dropped: 7 floats give 2 points.
        const size_t nPoints = m.points.size() / 3;
        lib3ds_mesh_new_point_list(p, static_cast<Lib3dsDword>(nPoints));
        for (size_t i = 0; i < nPoints; ++i)
            for (int a = 0; a < 3; ++a)
                p->pointL[i].pos[a] = m.points[3 * i + a];
        if (!m.texels.empty())
        {
            lib3ds_mesh_new_texel_list(p, static_cast<Lib3dsDword>(m.texels.size() / 2));
            for (size_t i = 0; i < m.texels.size() / 2; ++i)
            {
                p->texelL[i][0] = m.texels[2 * i];
                p->texelL[i][1] = m.texels[2 * i + 1];
            }
        }
        lib3ds_mesh_new_face_list(p, static_cast<Lib3dsDword>(m.faces.size()));
        for (size_t f = 0; f < m.faces.size(); ++f)
        {
            CopyName(p->faceL[f].material, sizeof(p->faceL[f].material), m.faces[f].material);
            for (int i = 0; i < 3; ++i)
                p->faceL[f].points[i] = m.faces[f].points[i];
        }
        // The file owns what is inserted into it, so the one lib3ds_file_free at the end releases
        // the meshes, materials and nodes too.
        lib3ds_file_insert_mesh(pFile, p);
        if (m.bNode)
        {
            Lib3dsNode* pNode = lib3ds_node_new_object();
            CopyName(pNode->name, sizeof(pNode->name), m.name);
            // Ids count only the meshes that get a node, so they run from 0 without gaps.
            pNode->node_id = wNodeId++;
            pNode->parent_id = LIB3DS_NO_PARENT;
            lib3ds_file_insert_node(pFile, pNode);
        }
    }
    const bool bOk = lib3ds_file_save(pFile, strPath.c_str()) != 0;
    lib3ds_file_free(pFile);
    return bOk;
}
} // namespace fixtures
