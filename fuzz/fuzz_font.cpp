// Fonts: the input is a font file registered through the virtual file
// system the way a widget set's font is, then, when the face is accepted, a
// text with accents and kerning pairs is drawn with it into a small grey
// image. Every input starts from a fresh font module, so no face outlives it.
#include "fuzz/fuzz_util.h"

#include "fr/fr.h"
#include "tl/tl.h"

namespace {
constexpr size_t kMaxInput = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartBase();
    std::string path = fuzz::WriteInput("input.ttf", data, size);
    if (ftInit() != 0) std::abort();
    if (ftLoadFaceFile(path.c_str()) == 0) {
        FtFont* font = ftNewFont(FR_ENC_ISO_8859_1, 0xffffffffu, 0, 0);
        txBitmap* image = txCreateDummy(3, 96, 32);
        if (font && image && ftSetFont(font, path.c_str(), 18, 0, (int)(size & 1)) == 0) {
            int width = 0, height = 0;
            ftRender(font, image, "AVWay T.\xe9\xe8\xfc!", &width, &height);
        }
        txFree(&image);
        ftFreeFont(font);
    }
    ftDone();
    errClear();
    return 0;
}
