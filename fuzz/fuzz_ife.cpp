// Layer files: the input is a ".ife" file read through the virtual file
// system by the layer loader, then drawn at every key time and at the ends of
// the time line, with the GL binding aimed at do-nothing stand-ins (no
// window). Texture names other than the built-in ones are served one small
// picture by the texture loader's file hook, so the texture cache takes its
// real path. A file the loader refuses is released by it.
#include <climits>

#include "fuzz/fuzz_pictures.h"
#include "fuzz/fuzz_util.h"

#include "layers/ife.h"

namespace {
constexpr size_t kMaxInput = 256 << 10;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartOnce([] { fuzz::StartPictures(); });
    std::string path = fuzz::WriteInput("input.ife", data, size);
    ife_interface ife;
    char error[512];
    if (ife_TryLoad(&ife, path.c_str(), "", error, sizeof error) == 0) {
        for (int i = 0; i < ife.layer_count; ++i)
            for (int k = 0; k < ife.layers[i].key_count; ++k)
                ife_Draw(&ife, (float)ife.layers[i].keys[k].time + 0.5f);
        for (float t : {(float)INT_MIN, -1.0f, 0.0f, 1000.0f, (float)INT_MAX})
            ife_Draw(&ife, t);
        ife_Free(&ife);
    }
    errClear();
    return 0;
}
