// assetgen OUTDIR: writes the show's whole data folder under OUTDIR.
#include <cstdio>
#include <string>

#include "visual/visual.h"

#if defined(ASSETGEN_WITH_MUSIC)
#include "music/music.h"
#endif

namespace {

void PrintProgress(const char* name) { std::fprintf(stderr, "assetgen: wrote %s\n", name); }

#if defined(ASSETGEN_WITH_MUSIC)
// The soundtrack reports a fraction from 0 to 1; print a line every tenth.
void PrintSoundtrackProgress(float fraction) {
    // Starting at -1 makes the first report print even when the fraction is 0. After that a line
    // appears just when the tenth changes: 0.57 gives tenth 5 and prints 50%, and a following 0.59
    // gives 5 again and prints nothing.
    static int lastTenth = -1;
    int tenth = static_cast<int>(fraction * 10.0f);
    if (tenth == lastTenth) return;
    lastTenth = tenth;
    std::fprintf(stderr, "assetgen: soundtrack %d%%\n", tenth * 10);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // A leading dash is refused so that a mistyped option prints the usage text instead of
    // becoming a folder name. Exit code 2 means bad arguments, 1 a failed write.
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: assetgen OUTDIR\n"
                             "Writes the show's pictures, meshes, camera path and soundtrack under OUTDIR.\n");
        return 2;
    }
    const std::string outDir = argv[1];
    std::string error;
    // The pictures come first; if they fail, the run ends before the soundtrack is begun.
    if (!assetgen::WriteVisualAssets(outDir, error, PrintProgress)) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }
#if defined(ASSETGEN_WITH_MUSIC)
    if (!music::WriteSoundtrack(outDir + "/Data/ZIC/TSV_Kovalo.mp3", error, PrintSoundtrackProgress)) {
        std::fprintf(stderr, "assetgen: soundtrack: %s\n", error.c_str());
        return 1;
    }
    PrintProgress("Data/ZIC/TSV_Kovalo.mp3");
#else
    std::fprintf(stderr, "assetgen: built without the music library; no soundtrack written\n");
#endif
    return 0;
}
