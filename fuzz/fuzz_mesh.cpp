// Mesh files: the checks the loader runs on a mesh's three files before
// they become buffer objects. The input carries the byte counts of the
// ".vertex" and ".vertexnormal" files (two little-endian u32, each capped at
// what the target's size cap allows) followed by the ".face" file itself,
// whose indices are what can point outside the vertices.
#include "fuzz/fuzz_util.h"

#include "base/mesh_file.h"

namespace {
constexpr size_t kMaxInput = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput || size < 8) return 0;
    fuzz::StartBase();
    uint32_t vertexBytes, normalBytes;
    std::memcpy(&vertexBytes, data, 4);
    std::memcpy(&normalBytes, data + 4, 4);
    vertexBytes %= kMaxInput;
    normalBytes %= kMaxInput;
    const uint8_t* faces = data + 8;
    const int faceBytes = (int)(size - 8);
    std::string problem = CheckMesh("fuzz", faces, faceBytes, (int)vertexBytes, (int)normalBytes);
    // A sound mesh never names a vertex outside its file.
    if (problem.empty()) {
        for (int i = 0; i + 4 <= faceBytes; i += 4) {
            uint32_t index;
            std::memcpy(&index, faces + i, 4);
            if (index >= vertexBytes / 12) std::abort();
        }
    }
    return 0;
}
