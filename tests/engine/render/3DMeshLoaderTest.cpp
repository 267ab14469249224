// Tests of the ".3dx" loader and writer: the four versions, component flags, checks and the round trip.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/3DMath.h"
#include "engine/core/PackerFile.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/Material.h"
#include "platform/win32/Utf.h"
#include "support/ImageFixtures.h"
#include "support/MeshFixtures.h"

using Bytes = std::vector<uint8_t>;
using fixtures::SMeshSpec;

namespace
{
// Builds small models in memory with the mesh fixtures, turns them into file bytes, loads these
// through C3DMeshLoader and compares the loader's record with the model they came from. Loading
// runs from an address, from a file on disk and from an entry inside a pack-like file, mostly
// through the shared Load helper. Saving is tested by writing a loaded record and comparing the
// bytes or loading it again. Damaged, cut or inconsistent models must give a negative HRESULT. The
// component bits decide which parts of the record hold data; 0x200000 is not among those joined
// here.
const uint32_t ALL_FLAGS =
    0x10000 | 0x20000 | 0x40000 | 0x80000 | 0x100000 | 0x400000 | 0x800000 | 0x1000000 | 0x2000000;

// Gives a test its own loader and its own temporary folder. The loader is kept between loads, so a
// test that wants an empty record before the next load calls Free itself.
class MeshLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pInfos = std::make_unique<SSharedInfos>();
        m_pInfos->m_pMath = &m_math;
        m_pLoader = std::make_unique<C3DMeshLoader>(m_pInfos.get());
        // The process id and the test name keep tests that run at the same time in separate
        // processes from deleting or overwriting each other's files.
        m_dir = std::filesystem::temp_directory_path() /
                ("brannoc_mesh_" + std::to_string(getpid()) + "_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        m_pLoader->Free();
        std::filesystem::remove_all(m_dir);
    }

    std::string Path(const std::string& name) { return (m_dir / name).string(); }
    std::u16string WPath(const std::string& name) { return Utf8ToUtf16(Path(name)); }

    // Runs the same bytes through one of three entry points: iSource 0 is the address, 1 a file,
    // anything else a pack entry. The file is named with an upper-case extension, so that spelling
    // is tested along with the lower-case one of the other two. The loader's HRESULT comes back
    // unchanged.
    HRESULT Load(const Bytes& data, int iSource)
    {
        if (iSource == 0)
            return m_pLoader->LoadFromAddress(data.data(), static_cast<DWORD>(data.size()), u"m.obj.3dx");
        if (iSource == 1)
        {
            EXPECT_TRUE(fixtures::WriteFileBytes(Path("m.3DX").c_str(), data));
            return m_pLoader->LoadFromFile(WPath("m.3DX").c_str());
        }
        // A pack-like file: other bytes, the entry, more bytes.
        Bytes file(11 + data.size() + 64, 0x33);
        // Eleven bytes of 0xEE come before the entry and 64 bytes of 0x33 stay behind it. A loader
        // that starts at offset 0 reads the wrong header, and one that ignores dwEntrySize finds
        // more readable bytes instead of an end of file.
        std::fill(file.begin(), file.begin() + 11, 0xEE);
        std::copy(data.begin(), data.end(), file.begin() + 11);
        EXPECT_TRUE(fixtures::WriteFileBytes(Path("pack.bin").c_str(), file));
        SPackerFile packer = {};
        packer.pFile = std::fopen(Path("pack.bin").c_str(), "rb");
        std::fseek(packer.pFile, 11, SEEK_SET);
        packer.iEntryOffset = 11;
        packer.dwEntrySize = static_cast<DWORD>(data.size());
        // copy() adds no terminating zero; the name ends properly because packer was zeroed above.
        // The folder and the extra dots mean that only the last extension can identify the type.
        std::u16string(u"_raw.a.b/level_1.col.3dx").copy(packer.szEntryName, MAX_PATH - 1);
        const HRESULT hr = m_pLoader->LoadFromPacker(&packer);
        std::fclose(packer.pFile);
        return hr;
    }

    // The record holds the fixture's data for the flagged components and zeros (default materials) elsewhere.
    void ExpectRecord(const SMeshSpec& spec, uint32_t flags, const std::string& what)
    {
        const SMeshData* p = m_pLoader->m_pData;
        ASSERT_NE(nullptr, p) << what;
        // The three counts are asserted before the loops because the loops index the record's
        // arrays by the sizes of the spec. A failed ASSERT leaves only this helper, and the
        // calling test goes on.
        ASSERT_EQ(spec.parts.size(), p->m_dwPartCount) << what;
        ASSERT_EQ(spec.vertices.size(), p->m_dwVertexCount) << what;
        ASSERT_EQ(spec.indices.size(), p->m_dwIndexCount) << what;
        EXPECT_TRUE(m_math.MatrixIsIdentity(p->m_matTransform)) << what;
        for (size_t i = 0; i < spec.indices.size(); ++i)
            EXPECT_EQ(spec.indices[i], p->m_pIndices[i]) << what << " index " << i;
        for (size_t v = 0; v < spec.vertices.size(); ++v)
        {
            const fixtures::SMeshVertex& s = spec.vertices[v];
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_EQ(flags & 0x10000 ? s.position[k] : 0.0f, p->m_pPositions[3 * v + k]) << what;
                EXPECT_EQ(flags & 0x20000 ? s.normal[k] : 0.0f, p->m_pNormals[3 * v + k]) << what;
            }
            EXPECT_EQ(flags & 0x40000 ? s.diffuse : 0u, p->m_pDiffuse[v]) << what;
            EXPECT_EQ(flags & 0x80000 ? s.specular : 0u, p->m_pSpecular[v]) << what;
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(flags & 0x100000 ? s.uv[k] : 0.0f, p->m_pTexCoords[2 * v + k]) << what;
        }
        const SMaterial def = DefaultMaterial();
        for (size_t i = 0; i < spec.parts.size(); ++i)
        {
            const fixtures::SMeshPart& s = spec.parts[i];
            const SDrawPart& d = p->m_pParts[i];
            EXPECT_EQ(s.id, d.m_iId) << what;
            EXPECT_EQ(s.baseVertex, d.m_iBaseVertex) << what;
            EXPECT_EQ(s.vertexCount, d.m_iVertexCount) << what;
            EXPECT_EQ(s.firstIndex, d.m_iFirstIndex) << what;
            EXPECT_EQ(s.indexCount, d.m_iIndexCount) << what;
            EXPECT_EQ(s.primitiveCount, d.m_iPrimitiveCount) << what;
            EXPECT_EQ(s.primitiveType, d.m_iPrimitiveType) << what;
            EXPECT_EQ(s.cullMode, d.m_iCullMode) << what;
            // Names lie in one block with 260 bytes for each part, so the name of part 1 starts at
            // byte 260.
            EXPECT_EQ(flags & 0x800000 ? s.name : std::string(), std::string(p->m_pTextureNames + 260 * i)) << what;
            EXPECT_EQ(flags & 0x1000000 ? s.textureFlags : 0u, p->m_pTextureFlags[i]) << what;
            EXPECT_EQ(flags & 0x2000000 ? s.filterFlags : 0u, p->m_pFilterFlags[i]) << what;
            // Walks the material as 17 floats in a row from m_fDiffuse: four colours of four
            // floats, then the power. Material float 4 is therefore the first of m_fAmbient and
            // float 10 is m_fSpecular[2]. A field added or moved in SMaterial breaks this
            // comparison.
            const float* pm = &p->m_pMaterials[i].m_fDiffuse[0];
            const float* pd = &def.m_fDiffuse[0];
            for (int k = 0; k < 17; ++k)
                EXPECT_EQ(flags & 0x400000 ? s.material[k] : pd[k], pm[k]) << what << " material " << k;
        }
    }

    // The order matters at destruction, which runs from the last member to the first: the loader
    // goes before the infos it was given, and these go before the math object they point to.
    C3DMath m_math;
    std::unique_ptr<SSharedInfos> m_pInfos;
    std::unique_ptr<C3DMeshLoader> m_pLoader;
    std::filesystem::path m_dir;
};
} // namespace

TEST_F(MeshLoaderTest, VersionsFromAddressFileAndPack)
{
    struct Case
    {
        uint32_t version, flags, indexWidth;
    } cases[] = {
        {16, ALL_FLAGS, 1},         {16, ALL_FLAGS, 2}, {16, 0x10000 | 0x100000, 2},           {8, ALL_FLAGS, 0},
        {8, 0x10000 | 0x800000, 0}, {4, ALL_FLAGS, 0},  {4, 0x10000 | 0x20000 | 0x2000000, 0},
    };
    for (const Case& c : cases)
        for (int iSource = 0; iSource < 3; ++iSource)
        {
            const SMeshSpec spec = fixtures::SampleMesh(c.version, c.flags, c.indexWidth);
            const std::string what = "version " + std::to_string(c.version) + " flags " + std::to_string(c.flags) +
                                     " width " + std::to_string(c.indexWidth) + " source " + std::to_string(iSource);
            // There is no Free between the rounds, so from the second load on a load must also
            // replace the record of another version, flag set or index width.
            ASSERT_EQ(0, Load(fixtures::Write3dx(spec), iSource)) << what;
            ExpectRecord(spec, c.flags, what);
            // Only version 16 is expected to report an index width; for versions 8 and 4 the type
            // stays 0.
            EXPECT_EQ(c.version == 16 ? c.indexWidth : 0u, m_pLoader->m_pData->m_dwIndexType) << what;
        }
}

TEST_F(MeshLoaderTest, Version2MakesUpItsParts)
{
    // The five vertex components together: 0x10000 + 0x20000 + 0x40000 + 0x80000 + 0x100000 =
    // 0x1F0000.
    const uint32_t flags = 0x1F0000;
    SMeshSpec spec = fixtures::SampleMesh(2, flags);
    ASSERT_EQ(0, Load(fixtures::Write3dx(spec), 0));
    const SMeshData* p = m_pLoader->m_pData;
    // Part 1 follows part 0: base vertex 4, first index 6; primitives = indices / 3.
    const SDrawPart& second = p->m_pParts[1];
    EXPECT_EQ(1, second.m_iId);
    EXPECT_EQ(4, second.m_iBaseVertex);
    EXPECT_EQ(6, second.m_iFirstIndex);
    EXPECT_EQ(1, second.m_iPrimitiveCount);
    EXPECT_EQ(2, p->m_pParts[0].m_iPrimitiveCount);
    EXPECT_EQ(1u, p->m_pTextureFlags[0]);
    EXPECT_EQ(0x52u, p->m_pFilterFlags[1]);
    EXPECT_STREQ("tex/door.jpg", p->m_pTextureNames + 260);
    // Colours go to the material; alphas and the rest keep the defaults.
    const SMaterial& m = p->m_pMaterials[0];
    EXPECT_EQ(0.25f, m.m_fDiffuse[1]);
    EXPECT_EQ(0.0f, m.m_fDiffuse[3]);
    EXPECT_EQ(spec.parts[0].material[4], m.m_fAmbient[0]);
    EXPECT_EQ(spec.parts[0].material[10], m.m_fSpecular[2]);
    EXPECT_EQ(1.0f, m.m_fEmissive[3]);
    EXPECT_EQ(20.0f, m.m_fPower);
    for (int v = 0; v < 6; ++v)
    {
        EXPECT_EQ(spec.vertices[v].position[1], p->m_pPositions[3 * v + 1]);
        EXPECT_EQ(spec.vertices[v].normal[2], p->m_pNormals[3 * v + 2]);
        EXPECT_EQ(spec.vertices[v].specular, p->m_pSpecular[v]);
        EXPECT_EQ(spec.vertices[v].uv[1], p->m_pTexCoords[2 * v + 1]);
    }

    // Two parts of 4 and 6 vertices with 6 and 12 indices.
    SMeshSpec big;
    big.version = 2;
    big.flags = flags;
    big.vertices.resize(10);
    big.indices = {0, 1, 2, 0, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5};
    // The primitive counts are given as 0, yet 2 and 4 are expected below: the loader works them
    // out as 6 / 3 and 12 / 3. Base vertex 4 and first index 6 of the second part are likewise the
    // sums of what the first part uses. Unequal parts show whether vertex and index counts get
    // mixed up.
    big.parts = {{0, 0, 4, 0, 6, 0, 1, 0, "", 0, 0, {}}, {0, 4, 6, 6, 12, 0, 1, 0, "", 0, 0, {}}};
    ASSERT_EQ(0, Load(fixtures::Write3dx(big), 0));
    p = m_pLoader->m_pData;
    EXPECT_EQ(0, p->m_pParts[0].m_iBaseVertex);
    EXPECT_EQ(4, p->m_pParts[1].m_iBaseVertex);
    EXPECT_EQ(0, p->m_pParts[0].m_iFirstIndex);
    EXPECT_EQ(6, p->m_pParts[1].m_iFirstIndex);
    EXPECT_EQ(2, p->m_pParts[0].m_iPrimitiveCount);
    EXPECT_EQ(4, p->m_pParts[1].m_iPrimitiveCount);

    // Version 2 needs every vertex component.
    spec.flags = 0x1F0000 & ~0x20000u;
    // Clearing 0x20000 leaves 0x1D0000, so the normals alone are missing, and that is enough to
    // refuse the model.
    EXPECT_LT(Load(fixtures::Write3dx(spec), 0), 0);
}

TEST_F(MeshLoaderTest, SixteenBitIndicesRoundTripByteForByte)
{
    SMeshSpec spec = fixtures::SampleMesh(16, 0x10000 | 0x800000, 1);
    spec.parts[1].name = ""; // a name of length 0
    const Bytes original = fixtures::Write3dx(spec);
    ASSERT_EQ(0, Load(original, 0));
    EXPECT_STREQ("", m_pLoader->m_pData->m_pTextureNames + 260);
    // Saving with the flags the model was built with is what makes a byte comparison possible;
    // another set would write other blocks.
    ASSERT_EQ(0, m_pLoader->SaveToFile(WPath("back.3dx").c_str(), 0x10000 | 0x800000));
    EXPECT_EQ(original, fixtures::ReadFileBytes(Path("back.3dx").c_str()));
    // The index block is a width code and 9 x 2 bytes.
    EXPECT_EQ(1u, m_pLoader->m_pData->m_dwIndexType);

    // A 16-bit record whose value needs more than 16 bits is not written wrongly.
    m_pLoader->m_pData->m_pIndices[0] = 70000;
    // The record still has index type 1, two bytes for each index. Cut to 16 bits, 70000 would
    // become 70000 - 65536 = 4464, a wrong index with no sign of an error, so the save has to
    // fail.
    EXPECT_LT(m_pLoader->SaveToFile(WPath("bad.3dx").c_str(), 0x10000), 0);
}

TEST_F(MeshLoaderTest, RoundTripOverComponentFlagSets)
{
    // The model is loaded with all its components and saved with one of these sets. What the set
    // leaves out must come back as zeros, empty names or the default material. With 0, only the
    // parts and the indices are left to compare.
    const uint32_t sets[] = {
        0,        0x10000, 0x10000 | 0x100000, 0x20000 | 0x40000 | 0x80000, 0x400000 | 0x800000, 0x1000000 | 0x2000000,
        ALL_FLAGS};
    for (uint32_t width : {1u, 2u})
        for (uint32_t flags : sets)
        {
            const SMeshSpec spec = fixtures::SampleMesh(16, ALL_FLAGS, width);
            ASSERT_EQ(0, Load(fixtures::Write3dx(spec), 0));
            ASSERT_EQ(0, m_pLoader->SaveToFile(WPath("rt.3dx").c_str(), flags));
            // Drops the full record first, so a component missing from the file cannot seem
            // present because of values left over from the earlier load.
            m_pLoader->Free();
            ASSERT_EQ(0, m_pLoader->LoadFromFile(WPath("rt.3dx").c_str())) << flags;
            ExpectRecord(spec, flags, "flags " + std::to_string(flags) + " width " + std::to_string(width));
            EXPECT_EQ(width, m_pLoader->m_pData->m_dwIndexType);
        }
}

TEST_F(MeshLoaderTest, BadModelsFailToLoad)
{
    // Starts from a valid version 16 model with 32-bit indices and applies one change before
    // writing, so a failure can be put down to that change.
    auto with = [](auto change)
    {
        SMeshSpec spec = fixtures::SampleMesh(16, ALL_FLAGS, 2);
        change(spec);
        return fixtures::Write3dx(spec);
    };
    Bytes version3 = with([](SMeshSpec&) {});
    // Byte 12 is the low byte of the version number in the header.
    version3[12] = 3;
    Bytes noParts = with([](SMeshSpec&) {});
    noParts[0] = 0;
    // A name slot has 260 bytes, so 260 characters leave no room for the terminating zero.
    Bytes longName = with([](SMeshSpec& s) { s.parts[0].name = std::string(260, 'a'); });
    Bytes hugeCounts = with([](SMeshSpec&) {});
    // Bytes 4 to 7 hold the vertex count, which becomes 0xFFFFFFFF. Size calculations from such a
    // count can overflow 32 bits and then look small.
    hugeCounts[4] = hugeCounts[5] = hugeCounts[6] = hugeCounts[7] = 0xFF;
    // With no component flags a vertex takes no bytes in the file, so comparing the count with the
    // data size cannot expose a huge one; a limit on the count itself has to.
    Bytes hugeNoComponents = fixtures::Write3dx(fixtures::SampleMesh(4, 0));
    hugeNoComponents[7] = 0x40; // a billion vertices of no components
    // The numbers lie just past a limit where they can. Part 0 lists 6 indices, enough for 2
    // triangles but not 3. The strip in part 1 has 3 indices, which allow 3 - 2 = 1 triangle, so 2
    // is too many. Its 4 indices from index 6 would end at 10, past the 9 there are. For the empty
    // strip, a limit of count - 2 in unsigned arithmetic would wrap to a huge number and let the
    // primitive through.
    struct Case
    {
        const char* pszWhat;
        Bytes data;
    } cases[] = {
        {"version 3", version3},
        {"part count 0", noParts},
        {"name of 260 bytes", longName},
        {"counts past the data", hugeCounts},
        {"vertex count past every limit", hugeNoComponents},
        {"index plus base past the vertices", with([](SMeshSpec& s) { s.indices[8] = 3; })},
        {"part id past the parts", with([](SMeshSpec& s) { s.parts[1].id = 2; })},
        {"negative part id", with([](SMeshSpec& s) { s.parts[0].id = -1; })},
        {"more primitives than indices allow", with([](SMeshSpec& s) { s.parts[0].primitiveCount = 3; })},
        {"strip primitives", with([](SMeshSpec& s) { s.parts[1].primitiveCount = 2; })},
        {"primitive type 6", with([](SMeshSpec& s) { s.parts[0].primitiveType = 6; })},
        {"primitives on an empty strip", with([](SMeshSpec& s) { s.parts[1].indexCount = 0; })},
        {"cull code 4", with([](SMeshSpec& s) { s.parts[0].cullMode = 4; })},
        {"negative cull code", with([](SMeshSpec& s) { s.parts[0].cullMode = -1; })},
        {"vertex range past the count", with([](SMeshSpec& s) { s.parts[1].vertexCount = 4; })},
        {"index range past the count", with([](SMeshSpec& s) { s.parts[1].indexCount = 4; })},
        {"negative first index", with([](SMeshSpec& s) { s.parts[1].firstIndex = -1; })},
    };
    for (const Case& c : cases)
        for (int iSource = 0; iSource < 3; ++iSource)
        {
            EXPECT_LT(Load(c.data, iSource), 0) << c.pszWhat << " source " << iSource;
            // Free must also cope with whatever a failed load leaves behind, and the next case
            // then starts without a record.
            m_pLoader->Free();
        }

    // Version 4 checks each part's ranges before storing its data.
    SMeshSpec v4 = fixtures::SampleMesh(4, ALL_FLAGS);
    v4.parts[1].baseVertex = 5; // 3 vertices from 5 pass the 6 of the header
    // Two more vertices make 8 in the spec, so the range 5 + 3 = 8 fits what the fixture writes.
    // Only the header count, set back to 6 below, makes it too long.
    v4.vertices.push_back(v4.vertices[0]);
    v4.vertices.push_back(v4.vertices[0]);
    Bytes v4Bytes = fixtures::Write3dx(v4);
    v4Bytes[4] = 6; // the header keeps 6 vertices
    EXPECT_LT(Load(v4Bytes, 0), 0);
}

TEST_F(MeshLoaderTest, EmptyStripPartsAndCullCodeThreeLoad)
{
    // The accepted side of the limits tested above: a strip with fewer than three indices is valid
    // as long as it claims no primitive, and 3 is the highest cull code, since 4 is refused. The
    // index array keeps its full length, so indices that no part uses are allowed and still
    // compared.
    struct Case
    {
        const char* pszWhat;
        void (*change)(SMeshSpec&);
    } cases[] = {
        {"empty strip part",
         [](SMeshSpec& s)
         {
             s.parts[1].vertexCount = 0;
             s.parts[1].indexCount = 0;
             s.parts[1].primitiveCount = 0;
         }},
        {"strip of one index and no primitive",
         [](SMeshSpec& s)
         {
             s.parts[1].indexCount = 1;
             s.parts[1].primitiveCount = 0;
         }},
        {"cull code 3", [](SMeshSpec& s) { s.parts[0].cullMode = 3; }},
    };
    for (const Case& c : cases)
        for (uint32_t width : {1u, 2u})
            for (int iSource = 0; iSource < 3; ++iSource)
            {
                SMeshSpec spec = fixtures::SampleMesh(16, ALL_FLAGS, width);
                c.change(spec);
                const std::string what = std::string(c.pszWhat) + " source " + std::to_string(iSource);
                ASSERT_EQ(0, Load(fixtures::Write3dx(spec), iSource)) << what;
                ExpectRecord(spec, ALL_FLAGS, what);
                m_pLoader->Free();
            }
}

TEST_F(MeshLoaderTest, NamesAndExtensions)
{
    const Bytes data = fixtures::Write3dx(fixtures::SampleMesh(16, ALL_FLAGS));
    EXPECT_EQ(0, m_pLoader->LoadFromAddress(data.data(), static_cast<DWORD>(data.size()), u"A.3DX"));
    // All upper case and all lower case are accepted, but a mix of both is not, so the extension
    // check is not simply case-blind.
    EXPECT_LT(m_pLoader->LoadFromAddress(data.data(), static_cast<DWORD>(data.size()), u"a.3Dx"), 0);
    EXPECT_LT(m_pLoader->LoadFromAddress(data.data(), 0, u"a.3dx"), 0);
    EXPECT_LT(m_pLoader->SaveToFile(WPath("out.3ds").c_str(), ALL_FLAGS), 0);
    EXPECT_LT(m_pLoader->SaveToFile(WPath("out.txt").c_str(), ALL_FLAGS), 0);
    EXPECT_LT(m_pLoader->LoadFromFile(WPath("missing.3dx").c_str()), 0);
    // A first count of 0 is refused even though the other two are usable.
    EXPECT_LT(m_pLoader->Create(0, 4, 4), 0);
}

// Every valid fixture cut short at every offset fails, from a block of exactly the cut size.
TEST_F(MeshLoaderTest, TruncatedModelsFail)
{
    const SMeshSpec specs[] = {fixtures::SampleMesh(16, ALL_FLAGS, 1), fixtures::SampleMesh(16, ALL_FLAGS, 2),
                               fixtures::SampleMesh(8, ALL_FLAGS), fixtures::SampleMesh(4, ALL_FLAGS),
                               fixtures::SampleMesh(2, 0x1F0000 | 0x400000)};
    for (const SMeshSpec& spec : specs)
    {
        const Bytes data = fixtures::Write3dx(spec);
        for (size_t n = 0; n < data.size(); ++n)
        {
            // The block has exactly n bytes, so a memory checker can catch a read past the cut
            // that a larger buffer would hide. For n = 0 one byte is allocated, but the size
            // passed is still 0.
            std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
            std::memcpy(cut.get(), data.data(), n);
            EXPECT_LT(m_pLoader->LoadFromAddress(cut.get(), static_cast<DWORD>(n), u"c.3dx"), 0)
                << "version " << spec.version << " cut at " << n;
            m_pLoader->Free();
        }
        // Files are written for only four lengths, because doing it for each offset would be slow.
        // In the pack, 64 filler bytes follow the cut entry, so reading on succeeds and only
        // dwEntrySize shows that the model is too short. A single missing last byte must be
        // noticed too.
        for (size_t n : {size_t(19), size_t(20), data.size() / 2, data.size() - 1})
        {
            EXPECT_LT(Load(Bytes(data.begin(), data.begin() + n), 1), 0) << spec.version << " file cut " << n;
            m_pLoader->Free();
            EXPECT_LT(Load(Bytes(data.begin(), data.begin() + n), 2), 0) << spec.version << " pack cut " << n;
            m_pLoader->Free();
        }
    }
}
