// Widget sets: the input is a widget-set file read through the virtual file
// system into widgets (the XML-to-widget step; nothing is shown, so no window
// is needed), then unloaded.
#include "fuzz/fuzz_util.h"

#include "widget/widget.h"

namespace {
constexpr size_t kMaxInput = 256 << 10;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartOnce([] { wdgInit(); });
    std::string path = fuzz::WriteInput("input.xml", data, size);
    if (WdgSet* set = wdgLoad(1, path.c_str())) wdgUnload(set);
    errClear();
    return 0;
}
