// Scene files of the 3D scene engine: the input is a scene file loaded from
// disk the way the engine loads one (chunks, element tables, derived tables
// and buffer objects, with the GL binding aimed at do-nothing stand-ins), then
// released. A file the reader refuses leaves the scene zeroed.
#include "fuzz/fuzz_util.h"

#include "engine3d/scene.h"
#include "engine3d/scene_file.h"
#include "gl/gl.h"

namespace {
constexpr size_t kMaxInput = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartOnce([] { GL_StubAll(); });
    std::string path = fuzz::WriteInput("input.3dv", data, size);
    _3DV_SCENE scene{};
    if (LoadScene(&scene, path.c_str()) == 0) FreeScene(&scene);
    errClear();
    return 0;
}
