// varlings-data: makes every file the show reads and packs them into data.dat.
//
//   varlings-data [--fonts DIR] [--sheet SHEET.png] [--icon ICON.png] [--scenes DIR]
//                 OUTPUT_DIR PACK_FILE
//
// The generators write into OUTPUT_DIR (created when missing) in a fixed
// order; the files written are then packed, in that same order, with the base
// library's pack writer into PACK_FILE. The pack is first written beside its
// final name and renamed into place only when everything succeeded, so a
// failed run never leaves a partial pack behind. Any failure (a missing font
// file, an output directory that cannot be written) prints one line naming the
// file and exits with code 1, which fails the build that runs the program.
// With --sheet the program also writes a contact sheet of every image for
// review, with --icon the program's 256 x 256 icon (the show's emblem) as
// PNG. --fonts points at another directory holding the DejaVu files.
// With --scenes the sample scenes of the 3D scene engine and their textures
// are written into DIR (created when missing); they are not packed.
#include "content/content.h"

#include "base/sys.h"
#include "base/version.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

using namespace content;

namespace {

const char kUsage[] =
    "usage: varlings-data [--fonts DIR] [--sheet SHEET.png] [--icon ICON.png] [--scenes DIR]\n"
    "                     OUTPUT_DIR PACK_FILE\n"
    "       varlings-data --help | --version\n"
    "\n"
    "--fonts DIR       where the DejaVu fonts are (default: the system's)\n"
    "--sheet SHEET.png also write a contact sheet of every image and layer file\n"
    "--icon ICON.png   also write the program's icon\n"
    "--scenes DIR      also write the 3D engine's sample scenes into DIR\n";

void usage() {
    std::fputs(kUsage, stderr);
}

bool makeDir(const std::string& dir, std::string& error) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = "varlings-data: output directory " + dir + " is not a directory";
        return false;
    }
    if (mkdir(dir.c_str(), 0755) != 0) {
        error = "varlings-data: cannot create output directory " + dir + " (" +
                std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool pack(const Output& out, const std::string& packPath, std::string& error) {
    std::vector<std::vector<uint8_t>> blobs(out.names.size());
    std::vector<SYS_PackItem_t> items(out.names.size());
    for (size_t i = 0; i < out.names.size(); i++) {
        if (SYS_FileReadWholeDisk(out.path(out.names[i]).c_str(), &blobs[i]) != 0) {
            error = "varlings-data: cannot read back " + out.path(out.names[i]);
            return false;
        }
        items[i].name = out.names[i].c_str();
        items[i].data = blobs[i].data();
        items[i].size = (int)blobs[i].size();
    }
    std::string tmp = packPath + ".part";
    std::remove(tmp.c_str());
    if (SYS_PackWrite(tmp.c_str(), items.data(), (int)items.size()) != 0) {
        std::remove(tmp.c_str());
        error = "varlings-data: cannot write pack " + packPath + " (error " +
                std::to_string(errGetLastError()) + ")";
        return false;
    }
    if (std::rename(tmp.c_str(), packPath.c_str()) != 0) {
        std::remove(tmp.c_str());
        error = "varlings-data: cannot write pack " + packPath + " (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (SYS_VersionSwitch(argc, argv, "varlings-data")) return 0;
    std::string sheet, icon, outDir, packPath, scenesDir;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--icon" && i + 1 < argc) {
            icon = argv[++i];
        } else if (a == "--scenes" && i + 1 < argc) {
            scenesDir = argv[++i];
        } else if ((a == "--sheet" || a == "--fonts") && i + 1 < argc) {
            (a == "--sheet" ? sheet : outDir) = argv[++i];
            if (a == "--fonts") {
                setFontDir(outDir);
                outDir.clear();
            }
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            usage();
            return 2;
        } else if (outDir.empty()) {
            outDir = a;
        } else if (packPath.empty()) {
            packPath = a;
        } else {
            usage();
            return 2;
        }
    }
    if (outDir.empty() || packPath.empty()) {
        usage();
        return 2;
    }
    while (outDir.size() > 1 && outDir.back() == '/')
        outDir.pop_back();

    Output out;
    out.dir = outDir;
    // Every font is checked before anything is written, so a missing one is
    // reported at once and by name.
    for (const char* f : {kSans, kSansBold, kMono, kMonoBold, kSerifBold})
        loadFont(out, f);
    std::string error;
    if (out.ok() && !makeDir(outDir, error)) out.fail(error);
    // The pack's place is tried before the long work, so a pack that cannot
    // be written is reported at once.
    if (out.ok()) {
        std::string part = packPath + ".part";
        FILE* f = std::fopen(part.c_str(), "wb");
        if (!f)
            out.fail("varlings-data: cannot write pack " + packPath + " (" + std::strerror(errno) +
                     ")");
        if (f) std::fclose(f);
        std::remove(part.c_str());
    }

    // The whole run takes about half a minute: one line as each step starts
    // says that it is working and where.
    const auto started = std::chrono::steady_clock::now();
    int step = 0;
    const int steps = scenesDir.empty() ? 7 : 8;
    auto progress = [&](const char* what) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("varlings-data: [%d/%d] %s (%.0f s)\n", ++step, steps, what, seconds);
        std::fflush(stdout);
    };
    Review review;
    std::vector<LayerFile> layerFiles;
    progress("dialogs and shaders");
    makeDialogs(out, sheet.empty() ? nullptr : &review);
    makeShaders(out);
    progress("layer files");
    makeLayers(out, sheet.empty() ? nullptr : &layerFiles);
    progress("images");
    makeImages(out, sheet.empty() ? nullptr : &review);
    progress("meshes");
    makeMeshes(out, sheet.empty() ? nullptr : &review);
    progress("music");
    std::vector<uint8_t> song;
    makeMusic(out, scenesDir.empty() ? nullptr : &song);
    Output scenes;
    scenes.dir = scenesDir;
    if (!scenesDir.empty() && out.ok()) {
        progress("sample scenes of the 3D engine and the tutorial's assets");
        if (makeDir(scenesDir, error)) {
            makeScenes3D(out, scenes);
            makeTutorial(scenes, song);
        } else
            out.fail(error);
        if (!scenes.ok()) out.fail(scenes.error);
    }
    if (!out.ok()) {
        std::fprintf(stderr, "%s\n", out.error.c_str());
        return 1;
    }
    progress("the pack");
    if (!pack(out, packPath, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    progress("the icon and the review sheet");
    if (!sheet.empty() && !writeSheet(review, layerFiles, sheet, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!icon.empty() && !savePng(appIcon(256), icon, true, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("varlings-data: %zu files packed into %s\n", out.names.size(), packPath.c_str());
    return 0;
}
