// One image codec alone (FUZZ_CODEC, a TX_FORMAT_* id, chosen at build time):
// its detector on the first bytes and, when it answers, its reader on the
// whole input, exactly as the loader's table calls them. A record that comes
// back is copied level by level, so a level shorter than it claims shows.
#include "fuzz/fuzz_util.h"

#include "tl/tl.h"

#ifndef FUZZ_CODEC
#error FUZZ_CODEC names the codec id this target feeds
#endif

namespace {
constexpr size_t kMaxInput = 4 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    static const txCodec* codec = nullptr;
    if (!codec) {
        fuzz::StartBase();
        txInit(nullptr);
        codec = txGetCodec(FUZZ_CODEC);
        if (!codec) std::abort();
    }
    if (codec->detect(data, (int)size) != 0) return 0;
    txBitmap* image = codec->read(data, (int)size);
    if (image) {
        txBitmap* copy = txDup(image);
        txFree(&copy);
        txFree(&image);
    }
    errClear();
    return 0;
}
