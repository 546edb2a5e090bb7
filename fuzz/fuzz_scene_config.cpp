// Scene config files: the input is a config file applied to a freshly loaded
// scene (the sample showroom scene kept with this target's corpus), so every
// camera, material, object and light line has something to change.
#include "fuzz/fuzz_util.h"

#include "engine3d/scene.h"
#include "engine3d/scene_config.h"
#include "engine3d/scene_file.h"
#include "gl/gl.h"

#ifndef FUZZ_BASE_SCENE
#error FUZZ_BASE_SCENE names the scene file the config files are applied to
#endif

namespace {
constexpr size_t kMaxInput = 256 << 10;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartOnce([] { GL_StubAll(); });
    _3DV_SCENE scene{};
    // A scene that does not load would leave nothing to configure.
    if (LoadScene(&scene, FUZZ_BASE_SCENE) != 0) std::abort();
    std::string path = fuzz::WriteInput("input.cfg", data, size);
    ReadSceneConfig(&scene, path.c_str());
    FreeScene(&scene);
    errClear();
    return 0;
}
