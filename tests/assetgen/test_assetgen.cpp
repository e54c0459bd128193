// Tests of the asset generator: the data it writes, read back from the files the way the
// show reads them, checked against what the scenes need.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "visual/camera_path.h"
#include "visual/layout.h"
#include "visual/pack.h"
#include "visual/showmath.h"
#include "visual/visual.h"
#include "visual/xmesh.h"

#if defined(ASSETGEN_TEST_WITH_BRINDLE_MESH)
#include "platform/mesh/xmesh.h"
#endif

#if defined(ASSETGEN_TEST_WITH_ASSIMP)
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>
#endif

using namespace assetgen;

namespace {

constexpr float kDeg = 0.017453292f;

// ------------------------------------------------------------------ files

std::string MakeTempDir(const char* tag) {
    std::string t = std::string("/tmp/assetgen-test-") + tag + "-XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    char* d = mkdtemp(buf.data());
    return d ? std::string(d) : std::string();
}

void RemoveTree(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (d) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            RemoveTree(path + "/" + n);
        }
        closedir(d);
        rmdir(path.c_str());
    } else {
        std::remove(path.c_str());
    }
}

void ListFiles(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
    DIR* d = opendir((root + (rel.empty() ? "" : "/" + rel)).c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string r = rel.empty() ? n : rel + "/" + n;
        struct stat st;
        if (stat((root + "/" + r).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            ListFiles(root, r, out);
        else
            out.push_back(r);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// The show's file names ("Data\EFFETS\x.png") as paths under the data folder.
std::string PathOf(const std::string& showName) {
    std::string p = showName;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// The generated data folder the tests read. CTest makes it once for all test processes
// (the fixture runs this binary with --make-data) and names it in ASSETGEN_TEST_DATA; run
// by hand, the binary makes its own in a temporary folder and removes it at the end.
struct DataFolder {
    std::string dir;
    bool owned = false;
    DataFolder() {
        const char* given = std::getenv("ASSETGEN_TEST_DATA");
        if (given && *given && Exists(std::string(given) + "/camera.txt")) {
            dir = given;
            return;
        }
        dir = MakeTempDir("data");
        owned = true;
        std::string err;
        if (!WriteVisualAssets(dir, err)) ADD_FAILURE() << err;
    }
    ~DataFolder() {
        if (owned) RemoveTree(dir);
    }
    static const std::string& Dir() {
        static DataFolder folder;
        return folder.dir;
    }
};

std::string Data(const std::string& showName) { return DataFolder::Dir() + "/" + PathOf(showName); }

// ------------------------------------------------------------------ picture decoding

struct Picture {
    int w = 0, h = 0;
    bool alpha = false;
    std::vector<uint8_t> rgba;  // always 4 channels, rows from the top
    int At(int x, int y, int c) const { return rgba[(static_cast<size_t>(y) * w + x) * 4 + c]; }
};

bool ReadPng(const std::string& path, Picture& pic) {
    png_image img;
    std::memset(&img, 0, sizeof(img));
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    pic.alpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    img.format = PNG_FORMAT_RGBA;
    pic.w = static_cast<int>(img.width);
    pic.h = static_cast<int>(img.height);
    pic.rgba.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, pic.rgba.data(), 0, nullptr) != 0;
}

struct JpegErr {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
void JpegFail(j_common_ptr c) { longjmp(reinterpret_cast<JpegErr*>(c->err)->jump, 1); }

bool ReadJpeg(const std::string& path, Picture& pic) {
    std::string bytes = ReadAll(path);
    if (bytes.size() < 4) return false;
    jpeg_decompress_struct cinfo;
    JpegErr err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    pic.w = static_cast<int>(cinfo.output_width);
    pic.h = static_cast<int>(cinfo.output_height);
    pic.rgba.assign(static_cast<size_t>(pic.w) * pic.h * 4, 255);
    std::vector<uint8_t> row(static_cast<size_t>(pic.w) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (int x = 0; x < pic.w; ++x)
            for (int c = 0; c < 3; ++c) pic.rgba[(static_cast<size_t>(y) * pic.w + x) * 4 + c] = row[x * 3 + c];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Uncompressed true-colour TGA, either origin.
bool ReadTga(const std::string& path, Picture& pic) {
    std::string b = ReadAll(path);
    if (b.size() < 18) return false;
    auto u8 = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
    if (u8(2) != 2) return false;
    int idLen = u8(0), bpp = u8(16), desc = u8(17);
    pic.w = u8(12) | (u8(13) << 8);
    pic.h = u8(14) | (u8(15) << 8);
    if (bpp != 24 && bpp != 32) return false;
    pic.alpha = bpp == 32;
    size_t px = bpp / 8, off = 18 + idLen;
    if (b.size() < off + static_cast<size_t>(pic.w) * pic.h * px) return false;
    bool topDown = (desc & 0x20) != 0;
    pic.rgba.assign(static_cast<size_t>(pic.w) * pic.h * 4, 255);
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            size_t s = off + (static_cast<size_t>(y) * pic.w + x) * px;
            int ty = topDown ? y : pic.h - 1 - y;
            uint8_t* d = &pic.rgba[(static_cast<size_t>(ty) * pic.w + x) * 4];
            d[0] = u8(s + 2);
            d[1] = u8(s + 1);
            d[2] = u8(s);
            if (px == 4) d[3] = u8(s + 3);
        }
    return true;
}

bool ReadPicture(const std::string& path, Picture& pic) {
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".png") == 0) return ReadPng(path, pic);
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".jpg") == 0) return ReadJpeg(path, pic);
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".tga") == 0) return ReadTga(path, pic);
    return false;
}

bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// ------------------------------------------------------------------ the file table

// The pictures the loading sequence loads, by slot, as the show names them.
const std::vector<std::string>& ShowPictures() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {
            "Data\\EFFETS\\flocon1.jpg", "Data\\EFFETS\\bruit.png",       "Data\\EFFETS\\scan.png",
            "Data\\TEXTE\\texte.png",    "Data\\EFFETS\\layer1.jpg",      "Data\\GFX2D\\zorb2.jpg",
            "Data\\GFX2D\\logo1.jpg",    "Data\\TEXTE\\logo2.jpg",        "Data\\EFFETS\\cercle_plein.png",
            "Data\\EFFETS\\GRASS.JPG",   "Data\\EFFETS\\cadriage.png",    "Data\\EFFETS\\graduation.png",
            "Data\\GFX2D\\titre.jpg",    "Data\\EFFETS\\electro.jpg",     "Data\\EFFETS\\goutte.png",
            "Data\\EFFETS\\noir.png",    "Data\\EFFETS\\blanc.png",       "Data\\GFX2D\\zorb1.tga",
            "Data\\EFFETS\\drapeau.tga", "Data\\GFX2D\\tete1.tga",        "Data\\GFX2D\\tete2.tga",
            "Data\\EFFETS\\16_9.tga",    "mouse.jpg",                     "barre.jpg",
            "tesvar.JPG",                "Data\\GFX2D\\Nick_name.jpg",    "Data\\GFX2D\\loading.jpg",
        };
        for (int i = 1; i <= 16; ++i) {
            char b[40];
            std::snprintf(b, sizeof(b), "Data\\EFFETS\\exp%02d.JPG", i);
            n.push_back(b);
        }
        return n;
    }();
    return names;
}

const std::vector<std::string> kMeshFiles = {"char.x", "tube.x",  "avion.x", "ville.x",   "objet1.x",
                                             "tunel.x", "cubes.x", "city.x",  "voiture.x", "zorb_sable.x"};

// ------------------------------------------------------------------ .x reading

// A small reader of the text .x format: enough to count what the show's loader would see.
struct XFile {
    bool ok = false;
    std::vector<Vec3> positions;
    std::vector<std::array<int, 3>> faces;
    int normals = 0, texcoords = 0;
    std::vector<Vec3> normalList;
    std::vector<std::array<float, 2>> uvs;
    int materials = 0;
    std::vector<int> faceMaterial;
    std::vector<std::string> textures;  // one per material ("" when it names none)
};

XFile ReadX(const std::string& path) {
    XFile x;
    std::string s = ReadAll(path);
    if (s.compare(0, 16, "xof 0302txt 0032") != 0) return x;
    size_t pos = s.find("\nMesh ");
    if (pos == std::string::npos) return x;
    pos = s.find('{', pos) + 1;
    // numbers in sequence, separators ; , and white space
    auto nextNumber = [&](size_t& p) {
        while (p < s.size() && !(std::isdigit(static_cast<unsigned char>(s[p])) || s[p] == '-' || s[p] == '.')) ++p;
        char* end = nullptr;
        double v = std::strtod(s.c_str() + p, &end);
        p = static_cast<size_t>(end - s.c_str());
        return v;
    };
    int nv = static_cast<int>(nextNumber(pos));
    for (int i = 0; i < nv; ++i) {
        Vec3 v;
        v.x = static_cast<float>(nextNumber(pos));
        v.y = static_cast<float>(nextNumber(pos));
        v.z = static_cast<float>(nextNumber(pos));
        x.positions.push_back(v);
    }
    int nf = static_cast<int>(nextNumber(pos));
    for (int i = 0; i < nf; ++i) {
        int k = static_cast<int>(nextNumber(pos));
        if (k != 3) return x;
        std::array<int, 3> f;
        for (int& c : f) c = static_cast<int>(nextNumber(pos));
        x.faces.push_back(f);
    }
    size_t n = s.find("MeshNormals", pos);
    if (n != std::string::npos) {
        size_t p = s.find('{', n) + 1;
        x.normals = static_cast<int>(nextNumber(p));
        for (int i = 0; i < x.normals; ++i) {
            Vec3 v;
            v.x = static_cast<float>(nextNumber(p));
            v.y = static_cast<float>(nextNumber(p));
            v.z = static_cast<float>(nextNumber(p));
            x.normalList.push_back(v);
        }
    }
    size_t t = s.find("MeshTextureCoords", pos);
    if (t != std::string::npos) {
        size_t p = s.find('{', t) + 1;
        x.texcoords = static_cast<int>(nextNumber(p));
        for (int i = 0; i < x.texcoords; ++i) {
            float u = static_cast<float>(nextNumber(p));
            float v = static_cast<float>(nextNumber(p));
            x.uvs.push_back({u, v});
        }
    }
    size_t m = s.find("MeshMaterialList", pos);
    if (m == std::string::npos) return x;
    size_t p = s.find('{', m) + 1;
    x.materials = static_cast<int>(nextNumber(p));
    int nfi = static_cast<int>(nextNumber(p));
    for (int i = 0; i < nfi; ++i) x.faceMaterial.push_back(static_cast<int>(nextNumber(p)));
    size_t q = p;
    while ((q = s.find("Material {", q)) != std::string::npos) {
        size_t close = s.find("\n  }", q);
        size_t tf = s.find("TextureFilename", q);
        std::string tex;
        if (tf != std::string::npos && tf < close) {
            size_t a = s.find('"', tf), b = s.find('"', a + 1);
            tex = s.substr(a + 1, b - a - 1);
            // the file format doubles backslashes inside strings
            std::string un;
            for (size_t i = 0; i < tex.size(); ++i) {
                if (tex[i] == '\\' && i + 1 < tex.size() && tex[i + 1] == '\\') ++i;
                un += tex[i];
            }
            tex = un;
        }
        x.textures.push_back(tex);
        q = close;
    }
    x.ok = true;
    return x;
}

// A mesh file as the generator's mesh record, read back from the data folder.
const Mesh& FileMesh(const std::string& file) {
    static std::map<std::string, Mesh> cache;
    auto it = cache.find(file);
    if (it != cache.end()) return it->second;
    XFile x = ReadX(DataFolder::Dir() + "/" + file);
    Mesh m;
    if (x.ok && x.normalList.size() == x.positions.size() && x.uvs.size() == x.positions.size()) {
        for (size_t i = 0; i < x.positions.size(); ++i) {
            MeshVertex v;
            v.p = x.positions[i];
            v.n = x.normalList[i];
            v.u = x.uvs[i][0];
            v.v = x.uvs[i][1];
            m.vertices.push_back(v);
        }
        for (const auto& f : x.faces)
            m.faces.push_back({static_cast<uint32_t>(f[0]), static_cast<uint32_t>(f[1]), static_cast<uint32_t>(f[2])});
        for (int fm : x.faceMaterial) m.faceMaterial.push_back(static_cast<uint32_t>(fm));
        for (const std::string& tex : x.textures) {
            MeshMaterial mm;
            mm.texture = tex;
            m.materials.push_back(mm);
        }
    } else {
        ADD_FAILURE() << file << " cannot be read";
    }
    return cache.emplace(file, std::move(m)).first->second;
}

// ------------------------------------------------------------------ camera file reading

// Reads "camera.txt" the way the show does: word by word, the key word followed by
// " %d, %i," and " %f, %f, %f, %f, %f, %f);\n".
struct ReadKeys {
    CameraTable table;
    std::vector<std::pair<int, CameraKey>> keys;
};

ReadKeys ReadCameraFile(const std::string& path) {
    ReadKeys r;
    FILE* f = std::fopen(path.c_str(), "rt");
    if (!f) return r;
    char word[256];
    while (!std::feof(f)) {
        if (std::fscanf(f, "%255s", word) != 1) continue;
        if (word[0] == '/' || std::strcmp(word, "retete.Add_Animation(") != 0) continue;
        int n = 0, t = 0;
        float v[6] = {};
        if (std::fscanf(f, " %d, %i,", &n, &t) != 2) continue;
        if (std::fscanf(f, " %f, %f, %f, %f, %f, %f);\n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) continue;
        CameraKey k;
        k.time = static_cast<uint32_t>(t);
        k.position = {v[0], v[1], v[2]};
        k.rotation = {v[3], v[4], v[5]};
        r.keys.push_back({n, k});
        r.table.Add(n, k);
    }
    std::fclose(f);
    return r;
}

const ReadKeys& FileKeys() {
    static const ReadKeys keys = ReadCameraFile(DataFolder::Dir() + "/camera.txt");
    return keys;
}

// Inside the 16:9 picture left between the letterbox bars, with a margin.
bool InFrame(const Vec3& ndc, float margin = 0) {
    return std::fabs(ndc.x) <= 1 - margin && std::fabs(ndc.y) <= 0.75f - margin && ndc.z > 0 && ndc.z < 1;
}

// Does a vertical ray from p (up or down) hit a triangle of the given subset?
bool RayHitsSubset(const Mesh& mesh, const Mat4& world, uint32_t subset, Vec3 p, bool up, float* hitY = nullptr) {
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        if (mesh.faceMaterial[f] != subset) continue;
        Vec3 a = TransformCoord(mesh.vertices[mesh.faces[f][0]].p, world);
        Vec3 b = TransformCoord(mesh.vertices[mesh.faces[f][1]].p, world);
        Vec3 c = TransformCoord(mesh.vertices[mesh.faces[f][2]].p, world);
        float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
        if (std::fabs(d) < 1e-9f) continue;
        float l0 = ((b.z - c.z) * (p.x - c.x) + (c.x - b.x) * (p.z - c.z)) / d;
        float l1 = ((c.z - a.z) * (p.x - c.x) + (a.x - c.x) * (p.z - c.z)) / d;
        float l2 = 1 - l0 - l1;
        if (l0 < 0 || l1 < 0 || l2 < 0) continue;
        float y = l0 * a.y + l1 * b.y + l2 * c.y;
        if (up ? y > p.y : y < p.y) {
            if (hitY) *hitY = y;
            return true;
        }
    }
    return false;
}

}  // namespace

// ==================================================================== conventions

// The quaternion camera rotation turns by roll about z, then pitch about x, then yaw about y.
TEST(ShowMath, YawPitchRollIsRollThenPitchThenYaw) {
    const float cases[][3] = {{0.3f, 0.5f, 0.7f}, {-1.2f, 2.0f, 0.1f}, {0, 3.0f, -0.4f}, {1.57f, 0, 0}};
    for (const auto& c : cases) {
        float pitch = c[0], yaw = c[1], roll = c[2];
        Mat4 q = RotationQuaternion(YawPitchRoll(yaw, pitch, roll));
        Mat4 e = RotationZ(roll) * RotationX(pitch) * RotationY(yaw);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(q.m[i][j], e.m[i][j], 1e-5f) << pitch << " " << yaw << " " << roll;
    }
}

TEST(ShowMath, PlacementTurnsZThenXThenYThenMoves) {
    // (1, 0, 0) under Rz(pi/2): (0, 1, 0); then Rx(pi/2): (0, 0, 1); then moved.
    Vec3 p = TransformCoord({1, 0, 0}, Placement(10, 20, 30, 1.5707964f, 0, 1.5707964f));
    EXPECT_NEAR(p.x, 10, 1e-4f);
    EXPECT_NEAR(p.y, 20, 1e-4f);
    EXPECT_NEAR(p.z, 31, 1e-4f);
    // A scaled world: scale first in the object's axes.
    Vec3 s = TransformCoord({1, 0, 0}, Scaling(2, 1, 1) * Placement(10, 0, 0, 0, 0, 1.5707964f));
    EXPECT_NEAR(s.x, 10, 1e-4f);
    EXPECT_NEAR(s.y, 2, 1e-4f);
}

TEST(ShowMath, ProjectionEdgesAndDepths) {
    Vec3 ndc;
    ASSERT_TRUE(ProjectToFrame(Mat4::Identity(), {400 * std::tan(30 * kDeg), 0, 400}, ndc));
    EXPECT_NEAR(ndc.x, 1, 1e-4f);
    ASSERT_TRUE(ProjectToFrame(Mat4::Identity(), {0, -400 * std::tan(30 * kDeg), 400}, ndc));
    EXPECT_NEAR(ndc.y, -1, 1e-4f);
    ASSERT_TRUE(ProjectToFrame(Mat4::Identity(), {0, 0, 0.5f}, ndc));
    EXPECT_NEAR(ndc.z, 0, 1e-5f);
    ASSERT_TRUE(ProjectToFrame(Mat4::Identity(), {0, 0, 10000}, ndc));
    EXPECT_NEAR(ndc.z, 1, 1e-5f);
    EXPECT_FALSE(ProjectToFrame(Mat4::Identity(), {0, 0, -5}, ndc));
}

// A camera aimed with LookAngles sees its target in the middle of the frame, upright.
TEST(CameraPath, LookAnglesAimAtTheTarget) {
    const Vec3 cases[][2] = {{{0, 0, -100}, {0, 0, 0}},         {{50, 80, 20}, {-30, 10, 200}},
                             {{-700, 300, 10}, {-600, 90, 250}}, {{0, 10, 0}, {0, -300, 1}},
                             {{100, 0, 100}, {-100, 0, -100}}};
    for (const auto& c : cases) {
        Vec3 a = camera::LookAngles(c[0], c[1], 0);
        Mat4 view = CameraView(c[0], a.x, a.y, a.z);
        Vec3 ndc;
        ASSERT_TRUE(ProjectToFrame(view, c[1], ndc));
        EXPECT_NEAR(ndc.x, 0, 1e-3f);
        EXPECT_NEAR(ndc.y, 0, 1e-3f);
        // a point above the target appears above it
        Vec3 up;
        ASSERT_TRUE(ProjectToFrame(view, c[1] + Vec3{0, 1, 0}, up));
        EXPECT_GT(up.y, ndc.y);
    }
}

// Path times that equal a key's time give that key's position exactly; key 0 mirrors key 1.
TEST(CameraPath, PlaybackHitsTheKeys) {
    CameraTable t;
    for (int i = 1; i <= 5; ++i) {
        CameraKey k;
        k.time = static_cast<uint32_t>(1000 * (i - 1));
        k.position = {float(i * 10), float(i * i), -float(i)};
        k.rotation = {0.1f * i, 0.2f * i, 0};
        t.Add(i, k);
    }
    for (int j = 2; j <= 4; ++j) {
        Vec3 p, a;
        t.Sample(1000.0f * (j - 1), p, a);
        EXPECT_FLOAT_EQ(p.x, j * 10.0f);
        EXPECT_FLOAT_EQ(p.y, float(j * j));
        EXPECT_NEAR(a.y, 0.2f * j * 1.000507f, 1e-5f);  // playback's 57.32484 round trip
    }
    EXPECT_FLOAT_EQ(t.Key(0).position.x, t.Key(1).position.x);
}

// Every primitive's triangles face outward, and its normals agree with its winding.
TEST(MeshBuilder, PrimitivesFaceOutward) {
    struct Case {
        const char* name;
        std::function<void(MeshBuilder&)> build;
        Vec3 inside;
    };
    const Case cases[] = {
        {"box", [](MeshBuilder& b) { b.Box({-1, -2, -3}, {4, 5, 6}); }, {1.5f, 1.5f, 1.5f}},
        {"ellipsoid", [](MeshBuilder& b) { b.Ellipsoid({1, 2, 3}, {4, 2, 3}); }, {1, 2, 3}},
        {"cylinder", [](MeshBuilder& b) { b.Cylinder(2, 3, -1, 5, 2, 1.5f, 16, true); }, {2, 2, 3}},
        {"capsule", [](MeshBuilder& b) { b.Capsule({0, 0, 0}, {3, 4, 5}, 1); }, {1.5f, 2, 2.5f}},
        {"turned box", [](MeshBuilder& b) {
             b.SetTransform(Placement(5, 0, 0, 0.4f, 1.1f, -0.3f));
             b.Box({-1, -1, -1}, {1, 1, 1});
         }, {5, 0, 0}},
        {"mirrored box", [](MeshBuilder& b) {
             b.SetTransform(Scaling(-1, 1, 1));
             b.Box({-1, -1, -1}, {1, 1, 1});
         }, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Mesh m;
        MeshBuilder b(m);
        b.AddMaterial(MeshMaterial{});
        c.build(b);
        ASSERT_FALSE(m.faces.empty()) << c.name;
        int bad = 0, badNormals = 0;
        for (const auto& f : m.faces) {
            Vec3 a = m.vertices[f[0]].p, bb = m.vertices[f[1]].p, cc = m.vertices[f[2]].p;
            Vec3 n = Cross(bb - a, cc - a);
            if (Length(n) < 1e-6f) continue;
            Vec3 mid = (a + bb + cc) * (1.0f / 3);
            if (Dot(n, mid - c.inside) <= 0) ++bad;
            for (uint32_t i : f)
                if (Dot(m.vertices[i].n, n) <= 0) ++badNormals;
        }
        EXPECT_EQ(bad, 0) << c.name;
        EXPECT_EQ(badNormals, 0) << c.name;
    }
}

// ==================================================================== the whole pack

// Another run (the shared data folder, made by another process) wrote the same bytes, and
// writing over an existing folder changes nothing and leaves no temporary files.
TEST(Generator, RunsWriteTheSameBytes) {
    const std::string& b = DataFolder::Dir();
    std::string a = MakeTempDir("again");
    std::string err;
    ASSERT_TRUE(WriteVisualAssets(a, err)) << err;
    ASSERT_TRUE(WriteVisualAssets(a, err)) << err;
    std::vector<std::string> fa, fb;
    ListFiles(a, "", fa);
    ListFiles(b, "", fb);
    ASSERT_EQ(fa, fb);
    EXPECT_GT(fa.size(), 53u);
    for (const std::string& f : fa) {
        EXPECT_EQ(f.find(".part"), std::string::npos) << "left-over temporary file " << f;
        EXPECT_TRUE(ReadAll(a + "/" + f) == ReadAll(b + "/" + f)) << f << " differs between runs";
    }
    RemoveTree(a);
}

TEST(Generator, FailsCleanlyWhenTheFolderCannotBeMade) {
    std::string dir = MakeTempDir("blocked");
    std::string file = dir + "/plain-file";
    std::ofstream(file) << "x";
    std::string err;
    EXPECT_FALSE(WriteVisualAssets(file + "/data", err));
    EXPECT_FALSE(err.empty());
    RemoveTree(dir);
}

// Every picture of the file table is there under its exact name, decodes in its format,
// and has power-of-two sides.
TEST(Pictures, EveryTablePictureDecodes) {
    for (const std::string& name : ShowPictures()) {
        Picture p;
        ASSERT_TRUE(Exists(Data(name))) << name;
        ASSERT_TRUE(ReadPicture(Data(name), p)) << name;
        EXPECT_TRUE(PowerOfTwo(p.w) && PowerOfTwo(p.h)) << name << " " << p.w << "x" << p.h;
    }
    // Names differ from their lower-case forms where the table says so.
    EXPECT_FALSE(Exists(Data("Data\\EFFETS\\grass.jpg")));
    EXPECT_FALSE(Exists(Data("Data\\EFFETS\\exp01.jpg")));
    EXPECT_FALSE(Exists(Data("tesvar.jpg")));
}

TEST(Pictures, WhiteAndBlackArePure) {
    Picture w, b;
    ASSERT_TRUE(ReadPicture(Data("Data\\EFFETS\\blanc.png"), w));
    ASSERT_TRUE(ReadPicture(Data("Data\\EFFETS\\noir.png"), b));
    for (size_t i = 0; i < w.rgba.size(); ++i) ASSERT_EQ(w.rgba[i], 255);
    for (size_t i = 0; i < b.rgba.size(); ++i) ASSERT_EQ(b.rgba[i], (i % 4 == 3) ? 255 : 0);
}

// Sprites added to the frame are light on black: dark rim, bright middle.
TEST(Pictures, AdditiveSpritesAreLightOnBlack) {
    std::vector<std::string> sprites = {"Data\\EFFETS\\flocon1.jpg"};
    for (int i = 1; i <= 16; ++i) {
        char b[40];
        std::snprintf(b, sizeof(b), "Data\\EFFETS\\exp%02d.JPG", i);
        sprites.push_back(b);
    }
    for (const std::string& s : sprites) {
        Picture p;
        ASSERT_TRUE(ReadPicture(Data(s), p)) << s;
        int rimMax = 0;
        for (int i = 0; i < p.w; ++i)
            for (int c = 0; c < 3; ++c)
                rimMax = std::max({rimMax, p.At(i, 0, c), p.At(i, p.h - 1, c), p.At(0, i % p.h, c), p.At(p.w - 1, i % p.h, c)});
        EXPECT_LE(rimMax, 12) << s;
        int centre = p.At(p.w / 2, p.h / 2, 0) + p.At(p.w / 2, p.h / 2, 1) + p.At(p.w / 2, p.h / 2, 2);
        EXPECT_GE(centre, 3 * 150) << s;
    }
}

// The explosion frames differ from one to the next: the flames move.
TEST(Pictures, ExplosionFramesAnimate) {
    Picture a, b;
    ASSERT_TRUE(ReadPicture(Data("Data\\EFFETS\\exp03.JPG"), a));
    ASSERT_TRUE(ReadPicture(Data("Data\\EFFETS\\exp04.JPG"), b));
    long diff = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) diff += std::abs(a.rgba[i] - b.rgba[i]);
    EXPECT_GT(diff / static_cast<long>(a.rgba.size()), 2);
}

// Pictures the scenes draw alpha-blended carry alpha with both clear and solid parts.
TEST(Pictures, BlendedPicturesHaveAlpha) {
    for (const char* name : {"Data\\GFX2D\\zorb1.tga", "Data\\EFFETS\\drapeau.tga", "Data\\GFX2D\\tete1.tga",
                             "Data\\GFX2D\\tete2.tga", "Data\\EFFETS\\16_9.tga"}) {
        Picture p;
        ASSERT_TRUE(ReadPicture(Data(name), p)) << name;
        ASSERT_TRUE(p.alpha) << name;
        int clear = 0, solid = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                clear += p.At(x, y, 3) < 40;
                solid += p.At(x, y, 3) > 200;
            }
        EXPECT_GT(clear, p.w * p.h / 20) << name;
        EXPECT_GT(solid, p.w * p.h / 50) << name;
    }
}

// The stretched street banner is clear in its middle, the only part seen while it covers
// the whole view.
TEST(Pictures, StreetBannerMiddleIsNearlyClear) {
    Picture p;
    ASSERT_TRUE(ReadPicture(Data("Data\\GFX2D\\zorb1.tga"), p));
    for (int y = p.h * 47 / 100; y < p.h * 53 / 100; ++y)
        for (int x = p.w * 48 / 100; x < p.w * 52 / 100; ++x) EXPECT_LE(p.At(x, y, 3), 50) << x << "," << y;
}

// The letterbox: at the overlay's final size (120 units square, 100 in front, tilted one
// degree about x) its opaque rows end 75 pixels from the top and bottom of the 600-pixel
// frame, leaving 800 x 450, a 16:9 picture.
TEST(Pictures, LetterboxBarsLeaveSixteenByNine) {
    Picture p;
    ASSERT_TRUE(ReadPicture(Data("Data\\EFFETS\\16_9.tga"), p));
    auto rowAlpha = [&](int y) { return p.At(p.w / 2, y, 3); };
    int top = 0;
    while (top < p.h && rowAlpha(top) >= 128) ++top;
    int bottom = p.h - 1;
    while (bottom >= 0 && rowAlpha(bottom) >= 128) --bottom;
    ASSERT_GT(top, 0);
    ASSERT_LT(bottom, p.h - 1);
    // every column agrees, and the middle is clear
    for (int x = 0; x < p.w; x += 7) {
        EXPECT_GE(p.At(x, top - 1, 3), 128);
        EXPECT_LT(p.At(x, top + 1, 3), 128);
        EXPECT_LT(p.At(x, p.h / 2, 3), 8);
    }
    Mat4 world = Scaling(0.24f, 0.24f, 1) * Placement(0, 0, 100, 1 * kDeg, 0, 0);
    auto screenY = [&](float row) {
        float v = row / p.h;
        Vec3 ndc;
        EXPECT_TRUE(ProjectToFrame(world, {0, 250 - 500 * v, 0}, ndc));
        return (1 - ndc.y) * 300;
    };
    EXPECT_NEAR(screenY(static_cast<float>(top)), 75, 1.5f);
    EXPECT_NEAR(screenY(static_cast<float>(bottom + 1)), 525, 1.5f);
    // the bars are black
    EXPECT_EQ(p.At(p.w / 2, 2, 0) + p.At(p.w / 2, 2, 1) + p.At(p.w / 2, 2, 2), 0);
}

// Repeated pictures continue across their edges as smoothly as inside.
TEST(Pictures, RepeatedPicturesTileWithoutSeams) {
    struct Case {
        const char* name;
        bool acrossX, acrossY;
    };
    const Case cases[] = {{"Data\\EFFETS\\GRASS.JPG", true, true},
                          {"Data\\EFFETS\\cadriage.png", true, true},
                          {"Data\\EFFETS\\graduation.png", false, true},
                          {"Data\\TEXTE\\texte.png", false, true},
                          {"Data\\EFFETS\\bruit.png", true, true}};
    for (const Case& c : cases) {
        Picture p;
        ASSERT_TRUE(ReadPicture(Data(c.name), p)) << c.name;
        auto colDiff = [&](int x0, int x1) {
            double d = 0;
            for (int y = 0; y < p.h; ++y)
                for (int k = 0; k < 3; ++k) d += std::abs(p.At(x0, y, k) - p.At(x1, y, k));
            return d / p.h;
        };
        auto rowDiff = [&](int y0, int y1) {
            double d = 0;
            for (int x = 0; x < p.w; ++x)
                for (int k = 0; k < 3; ++k) d += std::abs(p.At(x, y0, k) - p.At(x, y1, k));
            return d / p.w;
        };
        if (c.acrossX) {
            double inside = 0;
            for (int x = 1; x < p.w; ++x) inside += colDiff(x - 1, x);
            inside /= (p.w - 1);
            EXPECT_LE(colDiff(p.w - 1, 0), inside * 2.5 + 2) << c.name;
        }
        if (c.acrossY) {
            double inside = 0;
            for (int y = 1; y < p.h; ++y) inside += rowDiff(y - 1, y);
            inside /= (p.h - 1);
            EXPECT_LE(rowDiff(p.h - 1, 0), inside * 2.5 + 2) << c.name;
        }
    }
}

// Lettered pictures carry ink: a good share of pixels clearly away from the background.
TEST(Pictures, LetteredPicturesShowSomething) {
    for (const char* name : {"Data\\GFX2D\\logo1.jpg", "Data\\TEXTE\\logo2.jpg", "Data\\GFX2D\\titre.jpg",
                             "Data\\GFX2D\\Nick_name.jpg", "Data\\GFX2D\\loading.jpg", "Data\\TEXTE\\texte.png"}) {
        Picture p;
        ASSERT_TRUE(ReadPicture(Data(name), p)) << name;
        int bright = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) bright += (p.At(x, y, 0) + p.At(x, y, 1) + p.At(x, y, 2)) > 400;
        EXPECT_GT(bright, p.w * p.h / 200) << name;
    }
}

// ==================================================================== meshes

struct SubsetNeed {
    const char* file;
    int minSubsets, maxSubsets;
};

TEST(Meshes, FilesParseWithTheSubsetsTheScenesDraw) {
    const SubsetNeed needs[] = {{"char.x", 3, 1000},  {"tube.x", 1, 1000},   {"avion.x", 2, 1000},
                                {"ville.x", 21, 1000}, {"objet1.x", 1, 1000}, {"tunel.x", 9, 1000},
                                {"cubes.x", 1, 1000},  {"city.x", 1, 1000},   {"voiture.x", 2, 40},
                                {"zorb_sable.x", 1, 1000}};
    for (const SubsetNeed& n : needs) {
        XFile x = ReadX(DataFolder::Dir() + "/" + n.file);
        ASSERT_TRUE(x.ok) << n.file;
        EXPECT_GE(x.materials, n.minSubsets) << n.file;
        EXPECT_LE(x.materials, n.maxSubsets) << n.file;
        EXPECT_EQ(x.normals, static_cast<int>(x.positions.size())) << n.file;
        EXPECT_EQ(x.texcoords, static_cast<int>(x.positions.size())) << n.file;
        ASSERT_EQ(x.faceMaterial.size(), x.faces.size()) << n.file;
        ASSERT_EQ(static_cast<int>(x.textures.size()), x.materials) << n.file;
        std::vector<int> count(x.materials, 0);
        for (int m : x.faceMaterial) {
            ASSERT_GE(m, 0);
            ASSERT_LT(m, x.materials) << n.file;
            ++count[m];
        }
        for (int m = 0; m < x.materials; ++m) EXPECT_GT(count[m], 0) << n.file << " subset " << m << " is empty";
        for (const auto& f : x.faces)
            for (int i : f) ASSERT_LT(i, static_cast<int>(x.positions.size())) << n.file;
        // every texture a material names is written too
        for (const std::string& t : x.textures) {
            ASSERT_FALSE(t.empty()) << n.file;
            EXPECT_TRUE(Exists(Data(t))) << n.file << " names " << t;
            Picture p;
            EXPECT_TRUE(ReadPicture(Data(t), p)) << t;
        }
    }
}

#if defined(ASSETGEN_TEST_WITH_ASSIMP)
// A general-purpose .x importer reads every mesh with all its materials.
TEST(Meshes, AssimpReadsEveryMesh) {
    for (const std::string& f : kMeshFiles) {
        Assimp::Importer imp;
        const aiScene* s = imp.ReadFile(DataFolder::Dir() + "/" + f, 0);
        ASSERT_NE(s, nullptr) << f << ": " << imp.GetErrorString();
        XFile x = ReadX(DataFolder::Dir() + "/" + f);
        EXPECT_EQ(static_cast<int>(s->mNumMeshes), x.materials) << f;  // one mesh per used material
        EXPECT_GE(static_cast<int>(s->mNumMaterials), x.materials) << f;
    }
}
#endif

#if defined(ASSETGEN_TEST_WITH_BRINDLE_MESH)
// The show's own reader loads every mesh with one non-empty subset per material, and every
// texture name resolves to a file the way the show resolves it ('\' becomes '/').
TEST(Meshes, ShowReaderLoadsEveryMesh) {
    for (const std::string& f : kMeshFiles) {
        meshx::MeshData data;
        std::string err;
        ASSERT_TRUE(meshx::LoadXFile(DataFolder::Dir() + "/" + f, data, err)) << f << ": " << err;
        XFile x = ReadX(DataFolder::Dir() + "/" + f);
        ASSERT_EQ(static_cast<int>(data.materials.size()), x.materials) << f;
        ASSERT_EQ(data.subsets.size(), data.materials.size()) << f;
        EXPECT_TRUE(data.hasNormals && data.hasTexcoords) << f;
        for (size_t s = 0; s < data.subsets.size(); ++s) EXPECT_GT(data.subsets[s].indexCount, 0u) << f << " " << s;
        for (const meshx::Material& m : data.materials) {
            std::string path = m.textureFile;
            for (char& c : path)
                if (c == '\\') c = '/';
            EXPECT_TRUE(Exists(DataFolder::Dir() + "/" + path)) << f << " names " << m.textureFile;
        }
    }
}
#endif

// The tunnel kit: subsets 0 to 4 are 27 units long along +y (which the placements turn to
// +z), and nothing of the walls comes near the camera circling 7 units off the axis.
TEST(Meshes, TunnelSegmentsFitTheFlight) {
    const Mesh& m = FileMesh("tunel.x");
    ASSERT_EQ(m.materials.size(), 9u);
    for (uint32_t s = 0; s <= 4; ++s) {
        Vec3 lo, hi;
        m.BoundsOf(s, lo, hi);
        EXPECT_NEAR(lo.y, 0, 0.01f) << s;
        EXPECT_NEAR(hi.y, 27, 0.01f) << s;
    }
    for (size_t f = 0; f < m.faces.size(); ++f)
        for (uint32_t i : m.faces[f]) {
            const Vec3& p = m.vertices[i].p;
            EXPECT_GE(std::hypot(p.x, p.z), 9.5f) << "subset " << m.faceMaterial[f];
        }
    // after the segment placement the axis runs along +z and the walkway is below
    Mat4 seg = Placement(0, 0, 0, 1.57f, 0, 0);
    Vec3 lo, hi;
    m.BoundsOf(8, lo, hi);
    Vec3 walk = TransformCoord({0, 13, lo.z}, seg);
    EXPECT_LT(walk.y, -10);
    EXPECT_NEAR(TransformCoord({0, 27, 0}, seg).z, 27, 0.05f);
}

// The propeller turns about (0, -17, z): its subset is centred on that axis.
TEST(Meshes, PropellerHubIsAtMinusSeventeen) {
    const Mesh& m = FileMesh("avion.x");
    Vec3 sum{0, 0, 0};
    int n = 0;
    for (size_t f = 0; f < m.faces.size(); ++f)
        if (m.faceMaterial[f] == 1)
            for (uint32_t i : m.faces[f]) {
                sum = sum + m.vertices[i].p;
                ++n;
            }
    ASSERT_GT(n, 0);
    EXPECT_NEAR(sum.x / n, 0, 0.5f);
    EXPECT_NEAR(sum.y / n, -17, 0.5f);
    // turned by the scene's compensated roll, the propeller stays on its hub
    for (float e : {0.5f, 1.7f, -2.4f}) {
        Mat4 w = Placement(17 * std::sin(e) - 50, 17 * std::cos(e) - 117, -50, 0, 3.14f, e);
        Vec3 hub = TransformCoord({0, -17, 0}, w);
        EXPECT_NEAR(hub.x, -50, 0.1f);
        EXPECT_NEAR(hub.y, -117, 0.1f);
    }
}

TEST(Meshes, CubeMakesTouchingMosaicCells) {
    const Mesh& m = FileMesh("cubes.x");
    Vec3 lo, hi;
    m.Bounds(lo, hi);
    EXPECT_FLOAT_EQ(hi.x - lo.x, 100);
    EXPECT_FLOAT_EQ(hi.y - lo.y, 100);
    EXPECT_FLOAT_EQ(hi.z - lo.z, 100);
    // the face toward -x maps the whole picture, u toward -z and v toward -y, so the tiles
    // read as one picture from the side the mosaic faces
    for (size_t f = 0; f < m.faces.size(); ++f) {
        const MeshVertex& a = m.vertices[m.faces[f][0]];
        if (a.n.x > -0.9f) continue;
        for (uint32_t i : m.faces[f]) {
            const MeshVertex& v = m.vertices[i];
            EXPECT_NEAR(v.u, (50 - v.p.z) / 100, 1e-4f);
            EXPECT_NEAR(v.v, (50 - v.p.y) / 100, 1e-4f);
        }
    }
}

TEST(Meshes, CarFitsTheStreet) {
    const Mesh& m = FileMesh("voiture.x");
    Vec3 lo, hi;
    m.Bounds(lo, hi);
    EXPECT_NEAR(lo.y, 0, 0.05f);          // stands on its origin
    EXPECT_LT(hi.z - lo.z, 11.5f);        // parked cars stand 12 apart, turned crosswise
    EXPECT_LT(hi.x - lo.x, 45.0f);        // cars in a lane are 50 apart
    EXPECT_GT(hi.x - lo.x, 8.0f);
    EXPECT_GE(m.materials.size(), 4u);
}

// The cars drive on the city's road: under every lane position there is road at height 88.
TEST(Meshes, CityRoadCarriesTheLanes) {
    const Mesh& city = FileMesh("city.x");
    Mat4 world = Translation(layout::kCityOrigin.x, layout::kCityOrigin.y, layout::kCityOrigin.z);
    for (float x = layout::kLaneXMin; x <= layout::kLaneXMax; x += 37.5f)
        for (float z : {layout::kLane1Z, layout::kLane2Z}) {
            float y = 0;
            ASSERT_TRUE(RayHitsSubset(city, world, 0, {x, 200, z}, false, &y)) << x << "," << z;
            EXPECT_NEAR(y, layout::kLaneY, 0.01f);
        }
    // the parked cars stand on the raised lot
    for (float x : layout::kParkedX) {
        float y = 0;
        ASSERT_TRUE(RayHitsSubset(city, world, 2, {x, 200, layout::kParkedZ}, false, &y)) << x;
        EXPECT_NEAR(y, layout::kParkedY, 0.01f);
    }
}

TEST(Meshes, TwinModelStandsOnTheMirrorPlane) {
    const Mesh& m = FileMesh("char.x");
    Vec3 lo, hi;
    m.Bounds(lo, hi);
    EXPECT_NEAR(lo.y, layout::kCharBaseY, 0.05f);
    // upright copy at height 20 and the copy turned upside down at -103 meet there
    EXPECT_NEAR(20 + lo.y, -103 - lo.y, 0.1f);
}

// Scene 5 draws the town's subset 20 alone: it is a section in its own right, below the
// aircraft (at heights -100 and 100) and above the grass floor at -500.
TEST(Meshes, TownSectionStandsAloneBelowTheAircraft) {
    const Mesh& m = FileMesh("ville.x");
    ASSERT_GE(m.materials.size(), 21u);
    Vec3 lo, hi;
    m.BoundsOf(20, lo, hi);
    EXPECT_GT(lo.y, -500);
    EXPECT_LT(hi.y, -100 - 30);
    EXPECT_GT(hi.x - lo.x, 150);
    EXPECT_GT(hi.y - lo.y, 60);
}

// The sand figure is about 30 units tall and the pole runs through the flag's hoist.
TEST(Meshes, FigureHoldsTheFlagPole) {
    const Mesh& m = FileMesh("zorb_sable.x");
    Vec3 lo, hi;
    m.BoundsOf(0, lo, hi);
    EXPECT_GT(hi.y - lo.y, 26);
    EXPECT_LT(hi.y - lo.y, 40);
    // the flag's fixed edge: from its placement origin along the placement's +y, 40 long
    Mat4 flag = layout::FlagPlacement();
    const uint32_t pole = 3;
    // the pole's axis: through the centroid of its vertices, from its lowest to its highest
    Vec3 sum{0, 0, 0}, top{0, -1e9f, 0}, bottom{0, 1e9f, 0};
    int n = 0;
    for (size_t f = 0; f < m.faces.size(); ++f) {
        if (m.faceMaterial[f] != pole) continue;
        for (uint32_t i : m.faces[f]) {
            const Vec3& p = m.vertices[i].p;
            sum = sum + p;
            ++n;
            if (p.y > top.y) top = p;
            if (p.y < bottom.y) bottom = p;
        }
    }
    ASSERT_GT(n, 0);
    Vec3 centre = sum * (1.0f / n), dir = Normalize(top - bottom);
    for (float g : {0.0f, 0.5f, 0.98f}) {
        Vec3 edge = TransformCoord({0, 40 * g, 0}, flag);
        Vec3 off = edge - centre;
        Vec3 across = off - dir * Dot(off, dir);
        EXPECT_LT(Length(across), 1.0f) << g;
        EXPECT_LT(edge.y, top.y) << g;
        EXPECT_GT(edge.y, bottom.y) << g;
    }
    // the ground stays under the cloth wherever it waves
    const Mesh& mm = m;
    for (float phase : {0.0f, 37.0f, 150.5f, 321.0f})
        for (int i = 0; i < 50; i += 7)
            for (int j = 0; j < 50; j += 7) {
                Vec3 p = layout::FlagWorldPoint(i, j, phase);
                float y = 0;
                if (RayHitsSubset(mm, Mat4::Identity(), 2, p + Vec3{0, 500, 0}, false, &y)) {
                    EXPECT_LT(y, p.y) << i << "," << j;
                }
            }
}

// ==================================================================== camera path

TEST(CameraFile, KeysAreNumberedAndTimed) {
    const ReadKeys& k = FileKeys();
    ASSERT_GT(k.keys.size(), 100u);
    ASSERT_LT(k.keys.size(), 999u);
    for (size_t i = 0; i < k.keys.size(); ++i) {
        EXPECT_EQ(k.keys[i].first, static_cast<int>(i) + 1);
        if (i > 0) {
            EXPECT_GT(k.keys[i].second.time, k.keys[i - 1].second.time) << "key " << i + 1;
        }
    }
    // the scenes' first path times fall on keys
    for (uint32_t start : {0u, 30000u, 70000u, 110000u}) {
        bool found = false;
        for (const auto& key : k.keys) found = found || key.second.time == start;
        EXPECT_TRUE(found) << start;
    }
}

// Every path time a scene asks for lies in a segment whose four control points are keys
// of the file (never the zero keys past its end), and the camera path does not jump.
TEST(CameraFile, ScenesStayWithinTheirKeys) {
    const ReadKeys& k = FileKeys();
    const int last = static_cast<int>(k.keys.size());
    for (camera::Range r : {camera::kMosaicRange, camera::kStreetRange, camera::kTownRange, camera::kSandRange}) {
        Vec3 prev{};
        for (float p = r.first; p <= r.last; p += 20) {
            int i = 1;
            while (i + 2 < 1000 && static_cast<float>(k.table.Key(i + 1).time) < p) ++i;
            EXPECT_LE(i + 2, last) << "path time " << p;
            Vec3 pos, ang;
            k.table.Sample(p, pos, ang);
            if (p > r.first) {
                EXPECT_LT(Length(pos - prev), 12.0f) << "jump at path time " << p;
            }
            prev = pos;
        }
    }
}

// Scene 4: the traffic is in view and close enough to be out of the fog.
TEST(CameraFile, StreetShowsTheTraffic) {
    const ReadKeys& k = FileKeys();
    for (float p : {31000.0f, 36000.0f, 41000.0f, 46000.0f}) {
        Mat4 view = k.table.View(p);
        Vec3 cam, ang;
        k.table.Sample(p, cam, ang);
        float c = 0.02f * (p - 30000);
        int seen = 0;
        for (int o = 0; o <= 250; o += 50) {
            float x1 = static_cast<float>(static_cast<int>(o + c) % 300) - 767;
            float x2 = -467.0f - static_cast<float>(static_cast<int>(c - o) % 300);
            for (Vec3 car : {Vec3{x1, 90, 246}, Vec3{x2, 90, 258}}) {
                Vec3 ndc;
                if (ProjectToFrame(view, car, ndc) && InFrame(ndc) && Length(car - cam) < 175) ++seen;
            }
        }
        EXPECT_GE(seen, 3) << "path time " << p;
    }
}

// Scene 4: the third parked car is framed when it explodes, clear of the banner plate at
// the bottom of the view, and its flying parts stay in view afterwards.
TEST(CameraFile, StreetFramesTheExplodingCar) {
    const ReadKeys& k = FileKeys();
    const Vec3 car{layout::kParkedX[2], layout::kParkedY + 2, layout::kParkedZ};
    for (float p : {62000.0f, layout::kExplosionPathTime, 65500.0f, 67000.0f, 69900.0f}) {
        Vec3 cam, ang, ndc;
        k.table.Sample(p, cam, ang);
        ASSERT_TRUE(ProjectToFrame(k.table.View(p), car, ndc)) << p;
        EXPECT_TRUE(InFrame(ndc, 0.1f)) << p << ": " << ndc.x << "," << ndc.y;
        EXPECT_GT(ndc.y, -0.25f) << "behind the banner plate at " << p;
        EXPECT_LT(Length(car - cam), 175.0f) << "in the fog at " << p;
        // a part 25 units up is still in view
        ASSERT_TRUE(ProjectToFrame(k.table.View(p), car + Vec3{0, 25, 0}, ndc));
        EXPECT_TRUE(InFrame(ndc)) << p;
    }
}

// Scene 9: the whole mosaic is in view once its first rows have landed.
TEST(CameraFile, MosaicIsWholeInView) {
    const ReadKeys& k = FileKeys();
    for (float p = 1000; p <= 21020; p += 1000) {
        Mat4 view = k.table.View(p);
        for (int m : {0, 9})
            for (int c : {0, 9}) {
                Vec3 cell = layout::MosaicCell(m, c);
                for (float dy : {-50.0f, 50.0f})
                    for (float dz : {-50.0f, 50.0f}) {
                        Vec3 corner = cell + Vec3{-50, dy, dz};
                        Vec3 ndc;
                        ASSERT_TRUE(ProjectToFrame(view, corner, ndc)) << p;
                        EXPECT_TRUE(InFrame(ndc, 0.02f)) << "path " << p << " cell " << m << "," << c << ": " << ndc.x
                                                         << "," << ndc.y;
                    }
            }
    }
}

// Scene 10: the figure and the flag are in view all along the circle, the camera near
// enough for its light (range 100) to reach the figure most of the time, never in the sand.
TEST(CameraFile, SandCircleKeepsFigureAndFlagInView) {
    const ReadKeys& k = FileKeys();
    layout::FigurePlan plan = PlanFigure();
    const Mesh& fig = FileMesh("zorb_sable.x");
    Vec3 head = plan.centre + Vec3{0, 26, 0}, feet = plan.centre + Vec3{0, 1, 0};
    Vec3 flag = camera::FlagCentre();
    int lit = 0, samples = 0;
    for (float p = 110000; p <= 142100; p += 500) {
        Mat4 view = k.table.View(p);
        Vec3 cam, ang;
        k.table.Sample(p, cam, ang);
        for (Vec3 pt : {head, feet, flag}) {
            Vec3 ndc;
            ASSERT_TRUE(ProjectToFrame(view, pt, ndc)) << p;
            EXPECT_TRUE(InFrame(ndc)) << "path " << p << ": " << ndc.x << "," << ndc.y;
        }
        float ground = 0;
        ASSERT_TRUE(RayHitsSubset(fig, Mat4::Identity(), 2, cam, false, &ground)) << "no sand below at " << p;
        EXPECT_GT(cam.y - ground, 10) << p;
        lit += Length(cam - (plan.centre + Vec3{0, 14, 0})) < 100;
        ++samples;
    }
    EXPECT_GT(lit, samples * 2 / 3);
}

// Scenes 4 and 8: the camera never flies inside a building or under the ground.
TEST(CameraFile, CameraStaysOutOfTheBuildings) {
    const ReadKeys& k = FileKeys();
    const Mesh& town = FileMesh("ville.x");
    for (float p = camera::kTownRange.first; p <= camera::kTownRange.last; p += 250) {
        Vec3 cam, ang;
        k.table.Sample(p, cam, ang);
        EXPECT_GT(cam.y, 8) << p;
        EXPECT_FALSE(RayHitsSubset(town, Mat4::Identity(), 6, cam, true)) << "under a roof at path " << p;
    }
    const Mesh& city = FileMesh("city.x");
    Mat4 world = Translation(layout::kCityOrigin.x, layout::kCityOrigin.y, layout::kCityOrigin.z);
    for (float p = camera::kStreetRange.first; p <= camera::kStreetRange.last; p += 250) {
        Vec3 cam, ang;
        k.table.Sample(p, cam, ang);
        EXPECT_GT(cam.y, layout::kLaneY + 6) << p;
        EXPECT_FALSE(RayHitsSubset(city, world, 8, cam, true)) << "under a roof at path " << p;
    }
}

int main(int argc, char** argv) {
    // The CTest fixture's step: write the shared data folder and stop.
    if (argc == 3 && std::string(argv[1]) == "--make-data") {
        std::string err;
        if (!WriteVisualAssets(argv[2], err)) {
            std::fprintf(stderr, "test_assetgen: %s\n", err.c_str());
            return 1;
        }
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
