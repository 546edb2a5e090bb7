// "v3d import": a model into a scene file; see scene_import.h for what is
// taken from the model and what is left out.
#include "tools/v3d/import.h"

#include <sys/time.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine3d/scene_import.h"
#include "tools/common/tool.h"

namespace {

// The stem of a path: "dir/ship.3dv" -> "ship".
std::string Stem(const std::string& path) {
    // Examples: "dir/ship.3dv" gives "ship", and ".hidden" keeps its leading dot because of the
    // dot > 0 check. "dir/" is empty after the slash, so it falls back to "model".
    const size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return base.empty() ? "model" : base;
}

} // namespace

int V3dImport(int argc, char** argv) {
    std::string model, out;
    SceneImportOptions options;
    bool timing = false;
    // Starts at 2 because argv[1] is "import".
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-o") {
            out = ToolValue(argc, argv, &i);
        } else if (word == "-scale") {
            const char* v = ToolValue(argc, argv, &i);
            // strtod accepts "inf", so finiteness is checked as well as the sign.
            if (!ToolParseFloat(v, &options.scale) || !std::isfinite(options.scale) ||
                options.scale <= 0)
                ToolUsage(std::string("\"") + v + "\" is not a scale above 0");
        } else if (word == "-up") {
            const std::string v = ToolValue(argc, argv, &i);
            if (v != "y" && v != "z") ToolUsage("-up takes y or z, not \"" + v + "\"");
            options.upZ = v == "z";
        } else if (word == "-timeout") {
            const char* v = ToolValue(argc, argv, &i);
            float seconds = 0;
            // The fraction is dropped: "2.9" passes and becomes 2 seconds.
            if (!ToolParseFloat(v, &seconds) || seconds < 1 || seconds > 86400)
                ToolUsage(std::string("\"") + v + "\" is not a number of seconds from 1 to 86400");
            options.readSeconds = (int)seconds;
        } else if (word == "-time") {
            timing = true;
        } else if (word == "--help" || word == "-h") {
            // ToolCommonSwitch is given a copy of the index and a throwaway picture; for these two
            // words it prints the usage and exits with code 0.
            int at = i;
            ToolPicture unused;
            ToolCommonSwitch(argc, argv, &at, &unused);
        } else if (!word.empty() && word[0] == '-') {
            ToolUsage("import does not take " + word);
        } else if (model.empty()) {
            model = word;
        } else {
            ToolUsage("more than one model: " + model + " and " + word);
        }
    }
    if (model.empty()) ToolUsage("import needs a model file");
    if (out.empty()) ToolUsage("import needs -o SCENE.3dv");
    // The output path sets both names: "-o out/ship.3dv" gives scene name "ship" and texture
    // directory "out".
    options.sceneName = Stem(out);
    options.textureDir = ToolDirectoryOf(out);

    const auto start = std::chrono::steady_clock::now();
    SceneImportReport report;
    std::string error;
    const int result = ImportScene(model.c_str(), out.c_str(), options, &report, &error);
    // Warnings are printed before the result is checked, so they still appear when the import
    // fails.
    for (const std::string& w : report.warnings)
        std::fprintf(stderr, "v3d: warning: %s: %s\n", model.c_str(), w.c_str());
    if (result != 0) ToolFail(error);
    std::printf("%s -> %s\n", model.c_str(), out.c_str());
    std::printf("objects: %d\nfaces: %d\nvertices: %d\nmaterials: %d\ntextures: %d\n",
                report.objects, report.faces, report.vertices, report.materials, report.textures);
    std::printf("cameras: %d%s\n", report.cameras,
                report.cameraAdded ? " (a camera that frames the model was added)" : "");
    std::printf("lights: %d%s\n", report.lights,
                report.lightAdded ? " (a white light beside the camera was added)" : "");
    // A range of 0..0 counts as no animation.
    if (report.firstFrame == report.lastFrame && report.firstFrame == 0)
        std::printf("animation: none\n");
    else
        std::printf("animation: frames %d..%d (30 a second)\n", report.firstFrame,
                    report.lastFrame);
    std::printf("warnings: %zu\n", report.warnings.size());
    if (timing) {
        // The model is read in a child process: the larger of the two.
        struct rusage use, child;
        getrusage(RUSAGE_SELF, &use);
        getrusage(RUSAGE_CHILDREN, &child);
        // The peak is the larger of the two, not their sum, since the processes do not add up at
        // one moment.
        use.ru_maxrss = std::max(use.ru_maxrss, child.ru_maxrss);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        // The elapsed time starts just before ImportScene, so it leaves out argument parsing.
        std::printf("time: %lld ms\npeak memory: %ld KiB\n", (long long)ms, use.ru_maxrss);
    }
    return 0;
}
