// Compressed blocks, as the pack reader and the DDZ reader meet them: a block
// read from a file of known length. The head's claims (uncompressed size,
// stream length) are the attack surface.
#include "fuzz/fuzz_util.h"

#include "base/file_handler.h"

namespace {
constexpr size_t kMaxInput = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartBase();
    void* out = nullptr;
    int length = 0;
    if (SYS_ZUncompressSized(data, (int)size, &out, &length) == 0) SYS_MemFree(&out);
    // The pack reader's path: the claimed size first, then inflating into a
    // buffer of exactly that size.
    int claimed = SYS_ZBlockSize(data, (int)size);
    if (claimed >= 0) {
        void* buffer = SYS_MemGet(claimed > 0 ? claimed : 1, "fuzz block");
        if (buffer) SYS_ZInflateInto(data, (int)size, buffer, claimed);
        SYS_MemFree(&buffer);
    }
    errClear();
    return 0;
}
