/*
 * Collects generated pictures, meshes and text in a Pack and writes them to disk. The Add methods
 * encode each item into a byte buffer in `files`, and pictures and meshes also keep their
 * unencoded form in a map. The first failure is held in the pack's error: later Add calls then do
 * nothing, and WritePack refuses the pack before touching the disk. WriteVisualAssets runs the
 * whole path, from MakePack to WritePack.
 */
#include "pack.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "visual.h"

namespace assetgen {

std::string ShowNameToPath(const std::string& showName) {
    std::string p = showName;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

namespace {
bool EndsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    // The size test must come first: without it `s.size() - n` would wrap around for a string
    // shorter than the suffix. The match is case-sensitive, so ".Jpg" counts as an unknown format.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}
}  // namespace

void Pack::AddPicture(const std::string& showName, const Image& img, bool withAlpha) {
    if (!Ok()) return;
    std::string err;
    Bytes b;
    if (EndsWith(showName, ".jpg") || EndsWith(showName, ".JPG"))
        b = EncodeJpeg(img, 90, err);
    else if (EndsWith(showName, ".png"))
        b = EncodePng(img, withAlpha, err);
    else if (EndsWith(showName, ".tga"))
        b = EncodeTga(img, withAlpha);
    else
        err = "unknown picture format";
    if (b.empty()) {
        // The name in front keeps the error non-empty even when the encoder gave no text, so Ok()
        // does turn false.
        Fail(showName + ": " + err);
        return;
    }
    files.push_back({ShowNameToPath(showName), std::move(b)});
    // The map keeps the backslash name as its key, while the file entry above uses '/'.
    pictures[showName] = img;
}

void Pack::AddMesh(const std::string& fileName, const Mesh& mesh) {
    if (!Ok()) return;
    std::string err;
    // Cuts at the first dot: "tunel.x" gives "tunel".
    std::string name = fileName.substr(0, fileName.find('.'));
    std::string text = WriteXFile(mesh, name, err);
    if (text.empty()) {
        Fail(err);
        return;
    }
    files.push_back({fileName, Bytes(text.begin(), text.end())});
    meshes[fileName] = mesh;
}

void Pack::AddText(const std::string& path, const std::string& text) {
    if (!Ok()) return;
    files.push_back({path, Bytes(text.begin(), text.end())});
}

void MakePack(Pack& pack) {
    MakePictures(pack);
    MakeMeshes(pack);
    MakeCameraPath(pack);
    if (pack.Ok()) pack.AddText("camera.txt", CameraFileText(pack.cameraKeys));
}

namespace {

bool MakeDirs(const std::string& dir, std::string& error) {
    if (dir.empty()) return true;
    std::string cur;
    size_t i = 0;
    // Each pass checks one longer prefix: "/a/b" gives "" (skipped), "/a", then "/a/b".
    while (i <= dir.size()) {
        size_t j = dir.find('/', i);
        if (j == std::string::npos) j = dir.size();
        cur = dir.substr(0, j);
        if (!cur.empty()) {
            struct stat st;
            if (stat(cur.c_str(), &st) != 0) {
                // EEXIST is accepted because the folder may have appeared since the stat call.
                if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) {
                    error = "cannot create folder " + cur + ": " + std::strerror(errno);
                    return false;
                }
            } else if (!S_ISDIR(st.st_mode)) {
                error = cur + " exists and is not a folder";
                return false;
            }
        }
        i = j + 1;
    }
    return true;
}

bool WriteAtomically(const std::string& path, const Bytes& bytes, std::string& error) {
    // The temporary file sits beside its target, so the rename stays within one folder and a
    // failed write leaves an existing target untouched.
    std::string tmp = path + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    // The call stands left of `&&` so that the file is closed even after a failed write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::remove(tmp.c_str());
        error = "cannot write " + tmp;
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + tmp + " to " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WriteVisualAssets(const std::string& dataDir, std::string& error, void (*progress)(const char*)) {
    Pack pack;
    MakePack(pack);
    return WritePack(pack, dataDir, error, progress);
}

bool WritePack(const Pack& pack, const std::string& dataDir, std::string& error, void (*progress)(const char*)) {
    if (!pack.Ok()) {
        error = pack.error;
        return false;
    }
    std::string root = dataDir.empty() ? "." : dataDir;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (!MakeDirs(root, error)) return false;
    for (const PackFile& f : pack.files) {
        std::string full = root + "/" + f.path;
        size_t slash = full.rfind('/');
        // The slash joined on above guarantees that rfind finds one. A failure here or below
        // leaves the files already written in place.
        if (!MakeDirs(full.substr(0, slash), error)) return false;
        if (!WriteAtomically(full, f.bytes, error)) return false;
        if (progress) progress(f.path.c_str());
    }
    return true;
}

}  // namespace assetgen
