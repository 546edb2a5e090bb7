// Images through the texture loader: the input is the file txLoad is asked
// for, served from memory by the loader's own file access hook. Codec choice
// by content, the alpha-map companion (served the same bytes, so the nested
// load and the channel merge run too), channel order and flip all take part,
// with the settings the demo uses (R,G,B order).
#include "fuzz/fuzz_util.h"

#include "tl/tl.h"

namespace {

constexpr size_t kMaxInput = 4 << 20;

const uint8_t* s_data = nullptr;
size_t s_size = 0;

int MemOpen(const char*) {
    return 0;
}
void* MemRead() {
    void* copy = SYS_MemGetNoClear(s_size ? s_size : 1, "fuzz image");
    if (copy && s_size) std::memcpy(copy, s_data, s_size);
    return copy;
}
int MemSize() {
    return (int)s_size;
}
void MemClose() {}
int MemExist(const char*) {
    return 0;
}

txFunctions s_memory = {MemOpen, MemRead, MemSize, MemClose, MemExist};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartOnce([] {
        txInit(&s_memory);
        txOptions(TX_OPT_ORDER, 1);
    });
    s_data = data;
    s_size = size;
    // The flip follows the input's length so both ways are reached.
    txOptions(TX_OPT_FLIP, (int)(size & 1));
    txBitmap* image = txLoad("fuzz.tga");
    if (image) {
        // The record must be usable as it claims: the copy touches every level.
        txBitmap* copy = txDup(image);
        txFree(&copy);
        txFree(&image);
    }
    errClear();
    return 0;
}
