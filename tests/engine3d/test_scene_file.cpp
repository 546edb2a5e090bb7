// Scene files: the reader against files built byte by byte from the chunk
// layout, the writer's chunk order and header rules, round trips, the
// version 1.1 neighbour table, and every bound of an untrusted file. GL is
// stubbed: these tests need no display and run under the sanitizers.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>
#include <tuple>

#include "engine3d_test_util.h"

using namespace e3dtest;

namespace {

// Each test starts from an all-zero scene, which FreeScene accepts, and from a cleared LastReport.
// TearDown frees whatever the last load left.
class SceneFile : public testcommon::ScratchDirTest {
  protected:
    SceneFile() : testcommon::ScratchDirTest("varlings-scenefile") {}
    void SetUp() override {
        testcommon::ScratchDirTest::SetUp();
        StartBase();
        GL_StubAll();
        std::memset(&scene, 0, sizeof scene);
        LastReport() = {};
    }
    void TearDown() override {
        FreeScene(&scene);
        testcommon::ScratchDirTest::TearDown();
    }
    // Writes the bytes under name in the scratch directory. It frees what the previous load left,
    // so a loop of cases leaks nothing, then returns LoadScene's result: 0 or -1.
    int Load(const std::string& bytes, const std::string& name = "s.3dv") {
        EXPECT_TRUE(testcommon::WriteFile(path(name), bytes));
        FreeScene(&scene);
        return LoadScene(&scene, path(name).c_str());
    }
    _3DV_SCENE scene;
};

// ---- Reader: every scalar chunk lands in its field ------------------------------------

struct FieldCase {
    // The chunk id, its element type, the index in its header (the light slot for light chunks),
    // and the address of the field it must fill.
    int id, type, index;
    std::function<const void*(const _3DV_SCENE&)> field;
};

// Field accessors for the scene itself, material 0, object 0 and light 3, the targets the cases
// below load into.
#define S_(f) [](const _3DV_SCENE& s) -> const void* { return &s.f; }
#define M_(f) [](const _3DV_SCENE& s) -> const void* { return &s.materials[0].f; }
#define O_(f) [](const _3DV_SCENE& s) -> const void* { return &s.objects[0].f; }
#define L_(f) [](const _3DV_SCENE& s) -> const void* { return &s.lights[3].f; }

// Element types as the payload sizes show: 1 is a byte, 3 a 32-bit integer, 4 a float, 6 three
// floats, 7 four floats, 8 a 256-byte string, 12 a 64-byte matrix, and 13 a one-byte flag.
const FieldCase kFields[] = {
    {3, 8, 0, S_(name)},
    {4, 3, 0, S_(spare)},
    {7, 4, 0, S_(camerafov)},
    {8, 4, 0, S_(cameranear)},
    {9, 4, 0, S_(camerafar)},
    {12, 8, 0, M_(name)},
    {13, 8, 0, M_(texturename)},
    {14, 8, 0, M_(envmaptexture)},
    {15, 4, 0, M_(transparency)},
    {16, 4, 0, M_(utile)},
    {17, 4, 0, M_(vtile)},
    {18, 4, 0, M_(alphatest)},
    {19, 4, 0, M_(constantalpha)},
    {20, 4, 0, M_(flaresize)},
    {21, 3, 0, M_(magtype)},
    {22, 3, 0, M_(shine)},
    {23, 13, 0, M_(envmap)},
    {24, 13, 0, M_(receivelight)},
    {25, 13, 0, M_(textured)},
    {26, 1, 0, M_(depthtest)},
    {27, 1, 0, M_(blend)},
    {28, 1, 0, M_(texturewrap)},
    {30, 6, 0, M_(ambient)},
    {31, 6, 0, M_(diffuse)},
    {32, 6, 0, M_(specular)},
    {33, 8, 0, O_(name)},
    {41, 3, 0, O_(passno)},
    {42, 13, 0, O_(hasuv)},
    {43, 13, 0, O_(hascolors)},
    {44, 13, 0, O_(hasnormals)},
    {45, 13, 0, O_(visible)},
    {46, 13, 0, O_(backfacecull)},
    {47, 1, 0, O_(rendermode)},
    {48, 12, 0, O_(matrix)},
    {49, 6, 0, O_(pivot)},
    {59, 8, 0, O_(particle.particletexture)},
    {60, 3, 0, O_(particle.newparticle)},
    {61, 4, 0, O_(particle.power)},
    {62, 4, 0, O_(particle.deltapower)},
    {63, 4, 0, O_(particle.size)},
    {64, 13, 0, O_(particle.particleenabled)},
    {65, 1, 0, O_(particle.colorattrib)},
    {66, 6, 0, O_(particle.deltavector)},
    {67, 6, 0, O_(particle.deltavectorspread)},
    {68, 6, 0, O_(particle.color)},
    {69, 6, 0, O_(particle.colorspread)},
    {72, 8, 3, L_(name)},
    {74, 13, 3, L_(enabled)},
    {75, 6, 3, L_(pos)},
    {76, 6, 3, L_(ambient)},
    {77, 6, 3, L_(diffuse)},
    {78, 6, 3, L_(specular)},
    {80, 13, 0, O_(flag80)},
    {81, 13, 0, O_(flag81)},
    {82, 1, 0, M_(depthfunc)},
    {83, 1, 0, O_(distancecull)},
    {84, 4, 0, S_(drawdistance)},
    {87, 3, 0, S_(chunkcount)},
    {88, 13, 0, O_(castshadow)},
    {89, 13, 0, O_(scalelight)},
    {90, 4, 0, S_(lightscale)},
    {91, 6, 0, O_(texturescroll)},
    {92, 4, 0, M_(envalpha)},
    {93, 6, 0, M_(envcolor)},
    {94, 13, 0, M_(envblend)},
    {95, 13, 0, O_(fogenabled)},
    {96, 1, 0, O_(fogmode)},
    {97, 6, 0, O_(fog)},
    {98, 7, 0, O_(fogcolor)},
};

// Each case loads a file with the counts it needs and one chunk carrying a distinct payload, where
// byte i is i*7+id+1. Comparing the field's bytes with that payload shows a chunk that lands in
// the wrong field or at the wrong offset.
TEST_F(SceneFile, EveryScalarChunkFillsItsField) {
    // Element size in bytes for each type number from 0 to 13, the same table the writer test
    // uses.
    const int kSize[] = {1, 1, 2, 4, 4, 8, 12, 16, 256, 12, 16, 20, 64, 1};
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE("chunk id " + std::to_string(c.id));
        std::string payload;
        for (int i = 0; i < kSize[c.type]; ++i)
            payload += (char)(i * 7 + c.id + 1);
        if (c.type == 8) payload[0] = 9;     // a string's length byte
        if (c.id == 60) payload = I32(1234); // a particle count the loader keeps as it is
        // One material and one object, plus counts of 1 under ids 10 and 11, each matched by one
        // key in chunks 70 and 71. With these, the load's count and track checks pass and the
        // tested chunk can target index 0.
        const std::string file =
            Chunk(3, 5, 1, 0, I32(1)) + Chunk(3, 6, 1, 0, I32(1)) + Chunk(3, 10, 1, 0, I32(1)) +
            Chunk(3, 11, 1, 0, I32(1)) + Chunk(10, 70, 1, 0, Key(0, 1, 2, 3)) +
            Chunk(10, 71, 1, 0, Key(0, 4, 5, 6)) + Chunk(c.type, c.id, 1, c.index, payload);
        ASSERT_EQ(Load(file), 0) << LastReport().text;
        EXPECT_EQ(std::memcmp(c.field(scene), payload.data(), payload.size()), 0);
    }
}

// ---- Reader: the file's own rules ---------------------------------------------------

TEST_F(SceneFile, EmptySceneLoadsWithEmptyTables) {
    const size_t mark = LogMark();
    // An empty scene takes its version and name from its chunks, leaves every table null, gets
    // volumelength 1000, and logs the load with the path.
    ASSERT_EQ(Load(EmptySceneChunks()), 0);
    EXPECT_EQ(scene.versionmajor, 1);
    EXPECT_EQ(scene.versionminor, 2);
    EXPECT_EQ(SceneString(scene.name), "empty");
    EXPECT_EQ(scene.materialcount, 0);
    EXPECT_EQ(scene.objectcount, 0);
    EXPECT_EQ(scene.volumevertices, nullptr);
    EXPECT_EQ(scene.volumeindices, nullptr);
    EXPECT_EQ(scene.volumelength, 1000.0f);
    EXPECT_NE(LogSince(mark).find("[3dv] load: " + path("s.3dv")), std::string::npos);
}

// What lies between and around chunks: skipped ids, skipped words, and a
// tail too short for a word.
TEST_F(SceneFile, SkippedChunksAndStrayBytes) {
    // Unknown ids are skipped whatever their type. Bytes that do not start a chunk are stepped
    // over in four-byte words. A tail of one to three bytes cannot be stepped over, and it fails
    // the load with code 6 and the path.
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"id 85", EmptySceneChunks() + Chunk(3, 85, 1, 0, I32(77)), true},
        {"id 200", EmptySceneChunks() + Chunk(4, 200, 2, 0, F32(1) + F32(2)), true},
        {"id 0", EmptySceneChunks() + Chunk(1, 0, 3, 0, "abc"), true},
        {"four bytes in front", "abcd" + EmptySceneChunks(), true},
        {"eight bytes between", EmptySceneChunks() + "12345678" + Chunk(3, 4, 1, 0, I32(5)), true},
        {"three bytes at the end", EmptySceneChunks() + "xyz", false},
        {"one byte at the end", EmptySceneChunks() + "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.bytes) == 0, c.loads) << LastReport().text;
        if (c.loads) {
            EXPECT_EQ(SceneString(scene.name), "empty");
        } else {
            EXPECT_EQ(LastReport().code, 6);
            EXPECT_NE(LastReport().text.find(path("s.3dv")), std::string::npos);
        }
    }
    // The chunk after eight stray bytes is still read: id 4 sets spare to 5.
    ASSERT_EQ(Load(EmptySceneChunks() + "12345678" + Chunk(3, 4, 1, 0, I32(5))), 0);
    EXPECT_EQ(scene.spare, 5);
}

// For a missing scene file the report holds code 1 and the bare path as its text.
TEST_F(SceneFile, MissingFileIsReportedByName) {
    const size_t mark = LogMark();
    EXPECT_EQ(LoadScene(&scene, path("nothere.3dv").c_str()), -1);
    EXPECT_EQ(LastReport().code, 1);
    EXPECT_EQ(LastReport().text, path("nothere.3dv"));
    EXPECT_NE(LogSince(mark).find("File (" + path("nothere.3dv") + ") not found."),
              std::string::npos);
}

TEST_F(SceneFile, DerivedFaceTables) {
    // Face normal = normalize((A - B) x (C - B)), centre = mean of the corners;
    // a degenerate face keeps a zero normal.
    ObjectSpec m{{0, 0, 0, 2, 0, 0, 0, 2, 0, 5, 5, 5}, {0, 1, 2, 3, 3, 3}};
    ASSERT_EQ(Load(OneObjectFile(m)), 0) << LastReport().text;
    const _3DV_OBJECT& o = scene.objects[0];
    EXPECT_FLOAT_EQ(o.facenormals[0].x, 0);
    EXPECT_FLOAT_EQ(o.facenormals[0].y, 0);
    EXPECT_FLOAT_EQ(o.facenormals[0].z, -1);
    EXPECT_FLOAT_EQ(o.facecentres[0].x, 2.0f / 3);
    EXPECT_FLOAT_EQ(o.facecentres[0].y, 2.0f / 3);
    EXPECT_FLOAT_EQ(o.facenormals[1].x, 0);
    EXPECT_FLOAT_EQ(o.facenormals[1].z, 0);
    EXPECT_FLOAT_EQ(o.facecentres[1].z, 5);
    EXPECT_EQ(scene.maxfacecount, 2);
    EXPECT_EQ(scene.materials[0].bpp, 24);
    // Shadow tables: 12 corners and 6 triangles per face; quad q gives
    // (4q, 4q+1, 4q+2) and (4q+2, 4q+3, 4q).
    ASSERT_NE(scene.volumeindices, nullptr);
    for (int q = 0; q < 6; ++q) {
        EXPECT_EQ(scene.volumeindices[2 * q].v[0], 4 * q);
        EXPECT_EQ(scene.volumeindices[2 * q].v[2], 4 * q + 2);
        EXPECT_EQ(scene.volumeindices[2 * q + 1].v[0], 4 * q + 2);
        EXPECT_EQ(scene.volumeindices[2 * q + 1].v[1], 4 * q + 3);
        EXPECT_EQ(scene.volumeindices[2 * q + 1].v[2], 4 * q);
    }
    // 2 faces (maxfacecount) x 12 corners x 12 bytes per vector gives 288 bytes.
    EXPECT_EQ(SYS_MemSize(scene.volumevertices), 2 * 12 * 12);
    // Camera ease of a two-key track: one sixth of the chord at both keys.
    ASSERT_NE(scene.campositionease, nullptr);
    EXPECT_FLOAT_EQ(scene.campositionease[0].y, 0);
}

// ---- Neighbours of version 1.1 files -------------------------------------------------

TEST_F(SceneFile, OldFilesGetNeighboursComputed) {
    // Two faces sharing the edge 0-2, traversed 2->0 by the first and 0->2 by
    // the second; a third face alone.
    ObjectSpec m{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 9, 9, 9, 8, 9, 9, 9, 8, 9},
                 {0, 1, 2, 0, 2, 3, 4, 5, 6}};
    // Minor version 1 and no edge table, so the loader computes one. Face 0's third edge, 2->0,
    // meets face 1's first edge, 0->2, which gives {-1,-1,1} and {0,-1,-1}. Face 2 shares no
    // vertex with the others.
    ASSERT_EQ(Load(OneObjectFile(m, 1, false)), 0) << LastReport().text;
    const _3DV_TRIPLE* nb = scene.objects[0].neighbours;
    ASSERT_NE(nb, nullptr);
    const int expected[3][3] = {{-1, -1, 1}, {0, -1, -1}, {-1, -1, -1}};
    for (int f = 0; f < 3; ++f)
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(nb[f].v[e], expected[f][e]) << "face " << f << " edge " << e;
    // A version 1.2 file without the table keeps none.
    ASSERT_EQ(Load(OneObjectFile(m, 2, false)), 0);
    EXPECT_EQ(scene.objects[0].neighbours, nullptr);
}

// The table compares every pair of faces f < g in order; the fast search
// must give the same answer, also on meshes where many faces share an edge.
TEST(SceneNeighbours, SameAsComparingEveryPair) {
    // Corner k of a face, so edge e runs from corner e to corner (e+1) mod 3.
    auto corner = [](const _3DV_FACE& f, int k) { return k == 0 ? f.a : k == 1 ? f.b : f.c; };
    // The reference checks each pair f < g and each pair of edges, in order. A shared edge in
    // either direction is recorded only while f's edge is still -1. g's edge is written on every
    // match, so it ends holding the last earlier face that shares it.
    auto pairwise = [&](const std::vector<_3DV_FACE>& faces) {
        std::vector<_3DV_TRIPLE> nb(faces.size(), _3DV_TRIPLE{{-1, -1, -1}});
        for (size_t f = 0; f < faces.size(); ++f)
            for (size_t g = f + 1; g < faces.size(); ++g)
                for (int e = 0; e < 3; ++e)
                    for (int h = 0; h < 3; ++h) {
                        int a = corner(faces[f], e), b = corner(faces[f], (e + 1) % 3);
                        int c = corner(faces[g], h), d = corner(faces[g], (h + 1) % 3);
                        if (nb[f].v[e] == -1 && ((a == c && b == d) || (a == d && b == c))) {
                            nb[f].v[e] = (int)g;
                            nb[g].v[h] = (int)f;
                        }
                    }
        return nb;
    };
    std::mt19937 rng(7);
    // Three or four vertices force many faces onto the same edges and make degenerate faces with
    // repeated corners common. The fixed seed makes any failure repeat.
    for (int vertices : {3, 4, 6, 12, 40}) {
        for (int round = 0; round < 20; ++round) {
            // Each round has between 1 and 60 faces.
            std::vector<_3DV_FACE> faces(1 + rng() % 60);
            for (_3DV_FACE& f : faces)
                f = {(int)(rng() % vertices), (int)(rng() % vertices), (int)(rng() % vertices)};
            std::vector<_3DV_TRIPLE> fast(faces.size());
            SceneComputeNeighbours(faces.data(), (int)faces.size(), fast.data());
            const std::vector<_3DV_TRIPLE> slow = pairwise(faces);
            for (size_t f = 0; f < faces.size(); ++f)
                for (int e = 0; e < 3; ++e)
                    ASSERT_EQ(fast[f].v[e], slow[f].v[e])
                        << vertices << " vertices, round " << round << ", face " << f;
        }
    }
}

// ---- Writer ---------------------------------------------------------------------------

// A scene with every kind of table: two materials, an object with colours,
// uvs, normals and three key tracks, an object with none, camera tracks and
// a light track. Scalar fields get varied values.
void FullScene(_3DV_SCENE* s) {
    // Two materials and two objects. Object 1 stays bare to check that empty tables are still
    // written with count 0.
    NewScene(s, 2, 2);
    s->spare = 1234;
    s->drawdistance = 55.5f;
    s->lightscale = 0.75f;
    SetCamera(s, {0, -10, 2}, {0, 0, 0});
    for (int i = 0; i < 2; ++i) {
        _3DV_MATERIAL& m = s->materials[i];
        SetSceneString(&m.name, "m" + std::to_string(i));
        SetSceneString(&m.texturename, "tex" + std::to_string(i) + ".tga");
        m.transparency = 0.25f * i;
        m.utile = 2, m.vtile = 3, m.alphatest = 0.5f, m.constantalpha = 0.9f;
        m.magtype = 3, m.shine = 17 + i, m.textured = 1, m.blend = (uint8_t)(2 * i);
        m.ambient = {0.1f, 0.2f, 0.3f}, m.diffuse = {0.4f, 0.5f, 0.6f}, m.envcolor = {1, 0, 1};
        m.bpp = 32, m.depthfunc = 1;
    }
    // Quad gives object 0 four vertices and two faces, as the export test's output shows.
    SetMesh(&s->objects[0], Quad());
    _3DV_OBJECT& o = s->objects[0];
    SetSceneString(&o.name, "full");
    o.hascolors = 1;
    o.colors = Table<_3DV_RGB>(o.vertexcount);
    for (int v = 0; v < o.vertexcount; ++v)
        o.colors[v] = {0.25f * v, 1, 0};
    // A strip of 3,2,1,0 over the four vertices.
    o.stripcount = 4;
    o.strip = Table<uint16_t>(4);
    for (int k = 0; k < 4; ++k)
        o.strip[k] = (uint16_t)(3 - k);
    // A hand-made edge table, which the writer must write as given rather than compute.
    o.neighbours = Table<_3DV_TRIPLE>(o.facecount);
    o.neighbours[0] = {{-1, 1, -1}};
    o.neighbours[1] = {{-1, -1, 0}};
    SetKeys(&o.positionkeys, &o.positionkeycount, {{0, 1, 2, 3}, {10, 4, 5, 6}});
    SetKeys(&o.scalekeys, &o.scalekeycount, {{5, 1, 1, 1}});
    o.rotationkeycount = 1;
    o.rotationkeys = Table<_3DV_KEYQUAT>(1);
    o.rotationkeys[0] = {7, {0.5f, 0.5f, 0.5f, 0.5f}};
    o.material = 1, o.passno = 2, o.distancecull = 1, o.fogenabled = 1, o.fogmode = 2;
    o.pivot = {1, 2, 3}, o.fog = {0.1f, 2, 30}, o.fogcolor = {1, 1, 1, 0.5f};
    o.particle.power = 4, o.particle.newparticle = 9;
    SetSceneString(&o.particle.particletexture, "spark.tga");
    o.matrix.m[3][0] = 8;
    _3DV_OBJECT& bare = s->objects[1];
    SetSceneString(&bare.name, "bare");
    bare.visible = 1;
    // Each light gets a name and an x position equal to its index, which the spot check for light
    // 5 reads.
    for (int l = 0; l < SCENE_LIGHTS; ++l) {
        SetSceneString(&s->lights[l].name, "light" + std::to_string(l));
        s->lights[l].pos = {(float)l, 0, 0};
    }
    // Light 2 alone is enabled and has a position track, so it is the only light with a chunk 79.
    s->lights[2].enabled = 1;
    SetKeys(&s->lights[2].positionkeys, &s->lights[2].positionkeycount, {{0, 0, 0, 9}});
}

// A chunk as its 20-byte header lays it out, followed by its payload.
struct ParsedChunk {
    int type, id, count, size, packed, index;
    std::string payload;
};
// Reads four bytes starting at at as a 32-bit integer, in host byte order.
int32_t Le32(const std::string& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Walks the headers. Each has the bytes Z!, a type byte and an id byte, then count, size, packed
// and index as 32-bit integers, then size bytes of payload. The walk stops when fewer than 20
// bytes remain, and the final check demands that the chunks cover the bytes exactly.
std::vector<ParsedChunk> ParseChunks(const std::string& b) {
    std::vector<ParsedChunk> out;
    size_t at = 0;
    while (at + 20 <= b.size()) {
        EXPECT_EQ(b.substr(at, 2), "Z!") << "at byte " << at;
        ParsedChunk c{(uint8_t)b[at + 2],
                      (uint8_t)b[at + 3],
                      Le32(b, at + 4),
                      Le32(b, at + 8),
                      Le32(b, at + 12),
                      Le32(b, at + 16),
                      ""};
        c.payload = b.substr(at + 20, (size_t)c.size);
        out.push_back(c);
        at += 20 + (size_t)c.size;
    }
    EXPECT_EQ(at, b.size());
    return out;
}

// The expected order puts the chunk count (87) first, then the scene chunks, then each material's
// 25 chunks. Each object's 41 chunks follow, with 53 to 58 only after object 0, the object with
// key tracks. Then come camera tracks 70 and 71, and seven chunks per light, with 79 added for
// light 2.
TEST_F(SceneFile, WriterOrderAndHeaders) {
    FullScene(&scene);
    const std::string bytes = SceneFileBytes(&scene);
    const std::vector<ParsedChunk> chunks = ParseChunks(bytes);
    std::vector<int> ids;
    for (const ParsedChunk& c : chunks)
        ids.push_back(c.id);
    std::vector<int> expected = {87, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 84, 90};
    const std::vector<int> material = {12, 13, 14, 15, 16, 17, 18, 19, 20, 92, 93, 94, 21,
                                       22, 23, 24, 25, 26, 82, 27, 28, 29, 30, 31, 32};
    const std::vector<int> object = {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
                                     88, 89, 83, 47, 48, 49, 91, 95, 96, 97, 98, 59, 60, 61,
                                     62, 63, 64, 65, 66, 67, 68, 69, 50, 51, 52, 99, 86};
    for (int i = 0; i < 2; ++i)
        expected.insert(expected.end(), material.begin(), material.end());
    expected.insert(expected.end(), object.begin(), object.end());
    for (int id : {53, 54, 55, 56, 57, 58})
        expected.push_back(id);
    expected.insert(expected.end(), object.begin(), object.end());
    expected.push_back(70);
    expected.push_back(71);
    for (int l = 0; l < 8; ++l) {
        for (int id = 72; id <= 78; ++id)
            expected.push_back(id);
        if (l == 2) expected.push_back(79);
    }
    EXPECT_EQ(ids, expected);

    const int kSize[] = {1, 1, 2, 4, 4, 8, 12, 16, 256, 12, 16, 20, 64, 1};
    for (const ParsedChunk& c : chunks) {
        SCOPED_TRACE("chunk id " + std::to_string(c.id));
        // Every header's size is count x element size, and no chunk is packed.
        EXPECT_EQ(c.size, c.count * kSize[c.type]);
        EXPECT_EQ(c.packed, 0);
    }
    EXPECT_EQ(Le32(chunks[0].payload, 0), (int32_t)chunks.size()); // chunk 87
    EXPECT_EQ(chunks[1].payload, std::string(1, '\1'));            // version 1.2
    // Minor version 2 is written, so files from this writer never take the version 1.1 neighbour
    // path.
    EXPECT_EQ(chunks[2].payload, std::string(1, '\2'));
    // Spot checks of types, counts and indices against the layout.
    auto find = [&](int id, int index) {
        for (const ParsedChunk& c : chunks)
            if (c.id == id && c.index == index) return c;
        ADD_FAILURE() << "no chunk " << id << " index " << index;
        return ParsedChunk{};
    };
    // Spot checks: strip chunk 50 holds four 16-bit entries (type 2), chunk 52 of the bare object
    // has count 0, and chunk 57 uses the 20-byte type 11. Material 1's shine is 17+1=18, and light
    // 5's pos is (5,0,0). A string payload starts with its length byte, 8 for tex0.tga.
    EXPECT_EQ(find(84, 0).type, 4);
    EXPECT_EQ(std::make_tuple(find(3, 0).type, find(3, 0).count), std::make_tuple(8, 1));
    EXPECT_EQ(find(50, 0).count, 4);
    EXPECT_EQ(find(50, 0).type, 2);
    EXPECT_EQ(find(51, 0).count, 4);
    EXPECT_EQ(find(52, 1).count, 0);
    EXPECT_EQ(find(57, 0).type, 11);
    EXPECT_EQ(find(79, 2).count, 1);
    EXPECT_EQ(find(22, 1).payload, I32(18));
    EXPECT_EQ(find(75, 5).payload, Vec(5, 0, 0));
    EXPECT_EQ(find(13, 0).payload.substr(0, 9), std::string("\x08tex0.tga"));
}

// An object made in memory without an edge table gets one in the file:
// `facecount` entries found from its faces, read back as they were written.
TEST_F(SceneFile, WriterComputesTheEdgeTableOfAnObjectWithout) {
    // One material and two objects.
    NewScene(&scene, 1, 2);
    // Faces 0 and 1 share the edge 0-2 (traversed in opposite directions);
    // face 2 stands alone; object 1 has no faces.
    SetMesh(&scene.objects[0], {{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 9, 9, 9, 8, 9, 9, 9, 8, 9},
                                {0, 1, 2, 0, 2, 3, 4, 5, 6}});
    SetCamera(&scene, {0, -10, 0}, {0, 0, 0});
    ASSERT_EQ(scene.objects[0].neighbours, nullptr);
    // Face 0's third edge meets face 1 and face 1's first edge meets face 0. 3 entries of 12 bytes
    // make the 36 bytes checked below.
    const std::string table = Face(-1, -1, 1) + Face(0, -1, -1) + Face(-1, -1, -1);
    int seen = 0;
    for (const ParsedChunk& c : ParseChunks(SceneFileBytes(&scene))) {
        if (c.id != 86) continue;
        ++seen;
        if (c.index == 0) {
            EXPECT_EQ(std::make_tuple(c.type, c.count, c.size), std::make_tuple(9, 3, 36));
            EXPECT_EQ(c.payload, table);
        } else {
            EXPECT_EQ(c.count, 0);
        }
    }
    // Both objects write chunk 86, the faceless one with count 0.
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(scene.objects[0].neighbours, nullptr) << "the scene itself is left as it was";
    Reload(&scene, path("made.3dv"));
    // After Reload from made.3dv, the object holds the 36 bytes the file carried.
    ASSERT_NE(scene.objects[0].neighbours, nullptr);
    EXPECT_EQ(std::string((const char*)scene.objects[0].neighbours, 36), table);
}

TEST_F(SceneFile, RoundTripKeepsEveryField) {
    FullScene(&scene);
    // The bytes must not depend on the call, or none of the byte comparisons below could hold.
    const std::string first = SceneFileBytes(&scene);
    EXPECT_EQ(SceneFileBytes(&scene), first) << "the writer's bytes change between calls";
    ASSERT_EQ(SaveScene(&scene, path("a.3dv").c_str()), 0);
    EXPECT_EQ(testcommon::ReadFile(path("a.3dv")), first);

    _3DV_SCENE loaded{};
    ASSERT_EQ(LoadScene(&loaded, path("a.3dv").c_str()), 0) << LastReport().text;
    // Every loaded material has bpp 24, not the 32 set in memory. Copying the value back makes the
    // rewrite byte-identical, which shows every written field was read into the same place.
    for (int i = 0; i < loaded.materialcount; ++i) {
        EXPECT_EQ(loaded.materials[i].bpp, 24);
        loaded.materials[i].bpp = scene.materials[i].bpp;
    }
    EXPECT_EQ(SceneFileBytes(&loaded), first);
    // The tables themselves, entry by entry.
    const _3DV_OBJECT &a = scene.objects[0], &b = loaded.objects[0];
    EXPECT_EQ(std::memcmp(a.vertices, b.vertices, 4 * sizeof(_3DV_VECTOR)), 0);
    EXPECT_EQ(std::memcmp(a.colors, b.colors, 4 * sizeof(_3DV_RGB)), 0);
    EXPECT_EQ(std::memcmp(a.strip, b.strip, 4 * sizeof(uint16_t)), 0);
    EXPECT_EQ(std::memcmp(a.neighbours, b.neighbours, 2 * sizeof(_3DV_TRIPLE)), 0);
    EXPECT_EQ(std::memcmp(a.rotationkeys, b.rotationkeys, sizeof(_3DV_KEYQUAT)), 0);
    EXPECT_EQ(b.material, 1);
    EXPECT_EQ(b.passno, 2);
    EXPECT_EQ(loaded.maxpassno, 2);
    EXPECT_EQ(loaded.lights[2].positionkeys[0].z, 9);
    // Chunk 87 read back equals the number of chunks the file holds.
    EXPECT_EQ(loaded.chunkcount, (int32_t)ParseChunks(first).size());
    FreeScene(&loaded);
}

TEST_F(SceneFile, UnwritableFileFails) {
    FullScene(&scene);
    // A path inside a directory that does not exist fails with code 2.
    EXPECT_EQ(SaveScene(&scene, path("no/such/dir.3dv").c_str()), -1);
    EXPECT_EQ(LastReport().code, 2);
    // A directory in the way: the write fails, leaves no part file behind,
    // and the directory is no scene to read either.
    ASSERT_EQ(mkdir(path("taken.3dv").c_str(), 0755), 0);
    EXPECT_EQ(SaveScene(&scene, path("taken.3dv").c_str()), -1);
    EXPECT_EQ(LastReport().text, path("taken.3dv"));
    EXPECT_NE(access(path("taken.3dv.part").c_str(), F_OK), 0);
    _3DV_SCENE other{};
    EXPECT_EQ(LoadScene(&other, path("taken.3dv").c_str()), -1);
    // Loading a path that is a directory fails with code 3.
    EXPECT_EQ(LastReport().code, 3);
    // Saving over a scene replaces it whole.
    ASSERT_EQ(SaveScene(&scene, path("a.3dv").c_str()), 0);
    ASSERT_EQ(SaveScene(&scene, path("a.3dv").c_str()), 0);
    EXPECT_EQ(testcommon::ReadFile(path("a.3dv")), SceneFileBytes(&scene));
    EXPECT_NE(access(path("a.3dv.part").c_str(), F_OK), 0);
}

// Writes prefix+v and prefix+f. Each object gets its name, a line holding one space, then numbered
// vertices with four decimals or numbered faces with their three corners. The bare object gets
// only its two header lines.
TEST_F(SceneFile, GeometryExport) {
    FullScene(&scene);
    ASSERT_EQ(ExportSceneGeometry(&scene, path("geo.").c_str()), 0);
    EXPECT_EQ(testcommon::ReadFile(path("geo.v")), "full\n \n"
                                                   "0 -1.0000 0.0000 -1.0000\n"
                                                   "1 1.0000 0.0000 -1.0000\n"
                                                   "2 1.0000 0.0000 1.0000\n"
                                                   "3 -1.0000 0.0000 1.0000\n"
                                                   "bare\n \n");
    EXPECT_EQ(testcommon::ReadFile(path("geo.f")), "full\n \n"
                                                   "0 0 1 2\n"
                                                   "1 2 3 0\n"
                                                   "bare\n \n");
}

// ---- Untrusted files ------------------------------------------------------------------

TEST_F(SceneFile, BoundsAreRefusedWithAMessage) {
    // One material and one object, enough for indexed chunks to pass the count checks.
    const std::string counts = Chunk(3, 5, 1, 0, I32(1)) + Chunk(3, 6, 1, 0, I32(1));
    const std::string quad = OneObjectFile(Quad());
    // Every case must fail with code 6 and a message naming the file and the given detail. Worked
    // numbers: 1000 integers make 4000 bytes with 4 left. EmptySceneChunks ends at byte 366, where
    // chunk 6 starts. 1000004 bytes under id 50 read as 500002 16-bit strip entries, one over the
    // bound.
    struct Case {
        const char* what;
        std::string bytes;
        const char* message; // part of the message
    } cases[] = {
        {"material chunk before its count", Chunk(4, 15, 1, 0, F32(1)),
         "chunk 1 (id 15 at byte 0): material chunk before the material count"},
        {"object chunk before its count", Chunk(3, 5, 1, 0, I32(1)) + Chunk(4, 61, 1, 0, F32(1)),
         "chunk 2 (id 61 at byte 24): object chunk before the object count"},
        {"material index at the count", counts + Chunk(4, 15, 1, 1, F32(1)),
         "material index 1 is outside the 1 materials"},
        {"negative object index", counts + Chunk(4, 61, 1, -1, F32(1)),
         "object index -1 is outside the 1 objects"},
        {"light index 8", Chunk(6, 75, 1, 8, Vec(1, 2, 3)), "light index 8 is outside 0..7"},
        {"packed payload", Chunk(3, 4, 1, 0, I32(1), -1, 4), "packed payload"},
        {"unknown element type", Chunk(14, 4, 1, 0, "x", 1), "element type 14 is unknown"},
        {"payload past the end", Chunk(3, 4, 1000, 0, I32(1)),
         "chunk 1 (id 4 at byte 0): the payload of 4000 bytes runs past the end (4 bytes left)"},
        {"skipped chunk past the end", EmptySceneChunks() + Chunk(77, 150, 1, 0, "abc", 4000),
         "chunk 6 (id 150 at byte 366): the payload of 4000 bytes runs past the end (3 bytes "
         "left)"},
        {"material count above bound", Chunk(3, 5, 1, 0, I32(5002)),
         "material count 5002 is outside 0..5001"},
        {"object count above bound", Chunk(3, 6, 1, 0, I32(8002)),
         "object count 8002 is outside 0..8001"},
        {"negative material count", Chunk(3, 5, 1, 0, I32(-3)), "material count -3"},
        {"table above bound", counts + Chunk(1, 50, 1000004, 0, std::string(1000004, '\0')),
         "500002 entries are more than 500001"},
        {"face beyond the vertices", OneObjectFile({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 3}}),
         "object 0 'obj' (chunk 52): face 0 names vertex 3 of 3"},
        {"negative face index", OneObjectFile({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, -1, 2}}),
         "face 0 names vertex -1 of 3"},
        {"vertex count above its table", quad + Chunk(3, 34, 1, 0, I32(5)),
         "(chunk 51): holds 4 entries, its count says 5"},
        {"face count without faces", quad + Chunk(3, 35, 1, 0, I32(3)),
         "(chunk 52): holds 2 entries, its count says 3"},
        {"normals missing", quad + Chunk(13, 44, 1, 0, "\1"),
         "(chunk 55): holds 0 entries, its count says 4"},
        {"key count without keys", quad + Chunk(3, 37, 1, 0, I32(2)),
         "(chunk 56): holds 0 entries, its count says 2"},
        {"camera keys missing", quad + Chunk(3, 10, 1, 0, I32(3)),
         "camera (chunk 70): holds 2 entries, its count says 3"},
        {"light keys missing", quad + Chunk(3, 73, 1, 6, I32(1)),
         "light 6 '' (chunk 79): holds 0 entries"},
        {"material of the object", quad + Chunk(3, 36, 1, 0, I32(1)),
         "(chunk 36): material 1 of 1"},
        {"neighbour beyond the faces",
         quad + Chunk(9, 86, 2, 0, Face(-1, -1, 2) + Face(-1, -1, -1)),
         "face 0 names neighbour 2 of 2"},
        {"strip beyond the vertices",
         quad + Chunk(3, 40, 1, 0, I32(2)) + Chunk(2, 50, 2, 0, std::string("\1\0\4\0", 4)),
         "strip entry 1 names vertex 4 of 4"},
    };
    // Load frees the previous scene, so each case starts from an empty one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.bytes), -1);
        EXPECT_EQ(LastReport().code, 6);
        EXPECT_NE(LastReport().text.find("scene file " + path("s.3dv") + ": "), std::string::npos)
            << LastReport().text;
        EXPECT_NE(LastReport().text.find(c.message), std::string::npos) << LastReport().text;
        // A refused file leaves neither table behind, so nothing half-loaded survives.
        EXPECT_EQ(scene.materials, nullptr);
        EXPECT_EQ(scene.objects, nullptr);
    }
}

// A chunk whose size is not count x element size is logged and read on with
// the size its header gives: a field takes at most its own size, a table
// the whole entries of the payload, and the next chunk starts where the
// header's size ends.
TEST_F(SceneFile, MismatchedChunksAreReadOnWithTheHeadersSize) {
    // Four vertices of 12 bytes each, 48 bytes in all.
    const std::string v = Vec(-1, 0, -1) + Vec(1, 0, -1) + Vec(1, 0, 1) + Vec(-1, 0, 1);
    // Chunk's sixth argument is the header's size field. Worked cases: size 12 for count 2 of
    // 4-byte ints, so spare takes the first. Two AA BB bytes replace the low two bytes of
    // 0x01020304, giving 0x0102BBAA. Count 99 with 48 bytes gives 4 vertices, and 50 bytes give 4
    // whole entries and drop 2.
    struct Case {
        const char* what;
        std::string bytes;
        bool corrupt; // "Chunk size corruption !" logged
        std::function<void(const _3DV_SCENE&)> check;
    } cases[] = {
        {"size above count x element", Chunk(3, 4, 2, 0, I32(1) + I32(2) + I32(3), 12), true,
         [](const _3DV_SCENE& s) { EXPECT_EQ(s.spare, 1); }},
        {"negative count", Chunk(3, 4, -1, 0, I32(9), 4), true,
         [](const _3DV_SCENE& s) { EXPECT_EQ(s.spare, 9); }},
        {"two elements for one field", Chunk(3, 4, 2, 0, I32(7) + I32(8)), false,
         [](const _3DV_SCENE& s) { EXPECT_EQ(s.spare, 7); }},
        {"short field fills its first bytes",
         Chunk(3, 4, 1, 0, I32(0x01020304)) + Chunk(3, 4, 1, 0, "\xAA\xBB", 2), true,
         [](const _3DV_SCENE& s) { EXPECT_EQ(s.spare, 0x0102BBAA); }},
        {"short string", Chunk(1, 3, 5, 0, std::string("\3abc\0", 5)), false,
         [](const _3DV_SCENE& s) { EXPECT_EQ(SceneString(s.name), "abc"); }},
        {"short count chunk", Chunk(3, 5, 1, 0, "\2", 1), true,
         [](const _3DV_SCENE& s) { EXPECT_EQ(s.materialcount, 2); }},
        {"table whose count disagrees", OneObjectFile(Quad()) + Chunk(6, 51, 99, 0, v, 48), true,
         [&](const _3DV_SCENE& s) {
             ASSERT_EQ(s.objects[0].vertexcount, 4);
             EXPECT_EQ(std::memcmp(s.objects[0].vertices, v.data(), 48), 0);
         }},
        {"table with a partial entry", OneObjectFile(Quad()) + Chunk(6, 51, 4, 0, v + "xy", 50),
         true,
         [&](const _3DV_SCENE& s) {
             ASSERT_EQ(s.objects[0].vertexcount, 4);
             EXPECT_EQ(std::memcmp(s.objects[0].vertices, v.data(), 48), 0);
         }},
        {"unknown id of an unknown type", Chunk(200, 150, 3, 0, "abcdefg", 7), false,
         [](const _3DV_SCENE&) {}},
        {"unknown id, packed and mismatched", Chunk(14, 85, 1, 0, "abcde", 5, 77), false,
         [](const _3DV_SCENE&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The chunk after it lands: reading went on at the right byte.
        const size_t mark = LogMark();
        // Chunks 9 (camerafar 5) and 87 (chunkcount 42) follow every case. Reading them shows that
        // reading resumed at the byte the mismatched header's size points to.
        ASSERT_EQ(Load(c.bytes + Chunk(4, 9, 1, 0, F32(5)) + Chunk(3, 87, 1, 0, I32(42))), 0)
            << LastReport().text;
        // The log line appears only when size differs from count x element size, and never for
        // unknown ids, even when their type is unknown or they are packed.
        EXPECT_EQ(LogSince(mark).find("Chunk size corruption !") != std::string::npos, c.corrupt);
        EXPECT_EQ(scene.camerafar, 5);
        EXPECT_EQ(scene.chunkcount, 42);
        c.check(scene);
    }
}

// A second count chunk replaces the table and what its entries owned.
TEST_F(SceneFile, RepeatedCountChunkReplacesTheTable) {
    // A quad object file, then object count 2 again, a name for object 1, material count 1 again,
    // and a name for material 0.
    const std::string file = OneObjectFile(Quad()) + Chunk(3, 6, 1, 0, I32(2)) +
                             Chunk(8, 33, 1, 1, Str256("second")) + Chunk(3, 5, 1, 0, I32(1)) +
                             Chunk(8, 12, 1, 0, Str256("again"));
    ASSERT_EQ(Load(file), 0) << LastReport().text;
    EXPECT_EQ(scene.objectcount, 2);
    // The new object table starts empty, so object 0's quad is gone.
    EXPECT_EQ(scene.objects[0].vertexcount, 0);
    EXPECT_EQ(SceneString(scene.objects[1].name), "second");
    EXPECT_EQ(SceneString(scene.materials[0].name), "again");
}

// Every prefix of a valid file that ends inside a chunk is refused; a prefix
// that ends between chunks may load (it is a smaller scene) but never reads
// or writes outside what it holds.
TEST_F(SceneFile, CutShortFilesAtEveryLength) {
    FullScene(&scene);
    const std::string bytes = SceneFileBytes(&scene);
    FreeScene(&scene);
    // Chunk starts, found by stepping over each header's size.
    std::vector<size_t> boundaries;
    for (size_t at = 0; at < bytes.size(); at += 20 + (size_t)Le32(bytes, at + 8))
        boundaries.push_back(at);
    // Length 0 and the full length are not tried.
    for (size_t length = 1; length < bytes.size(); ++length) {
        const bool between = std::binary_search(boundaries.begin(), boundaries.end(), length);
        const int result = Load(bytes.substr(0, length));
        // Only cuts inside a chunk are asserted. A cut between chunks may load or fail, and either
        // way the sanitizers these tests run under show any access outside the bytes.
        if (!between) {
            ASSERT_EQ(result, -1) << "length " << length;
            ASSERT_NE(LastReport().text.find(path("s.3dv")), std::string::npos);
        }
    }
}

} // namespace
