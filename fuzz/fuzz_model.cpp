// Models for the importer: the first byte of the input picks the format the
// library is told to expect (its file extension), the rest is the model,
// read from memory through the library and turned into a scene with every
// check the importer makes (indices, finite numbers, tree depth, limits),
// then written into bytes without touching the disk. The library itself is
// outside code with a history of faults on hostile files, so inputs are
// small: a bound keeps the fuzzer on shapes rather than sizes.
#include "fuzz/fuzz_util.h"

#include <assimp/DefaultLogger.hpp>

#include "engine3d/scene_import.h"

namespace {
constexpr size_t kMaxInput = 64 << 10;
const char* const kHints[] = {"obj", "gltf", "glb", "ply", "stl", "dae", "3ds", "fbx", "off", "x"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > kMaxInput) return 0;
    fuzz::StartBase();
    const char* hint = kHints[data[0] % (sizeof kHints / sizeof kHints[0])];
    SceneImportReport report;
    std::string error;
    ImportSceneFromMemory(data + 1, size - 1, hint, &report, &error);
    errClear();
    return 0;
}
