// The XML reader as the widget system drives it: a document file opened
// through the virtual file system and walked with all three callbacks, each
// of which reads every name, attribute and text it is handed.
#include "fuzz/fuzz_util.h"

namespace {

constexpr size_t kMaxInput = 256 << 10;

size_t s_sink = 0; // keeps the reads below from being optimised away

void Touch(const char* text) {
    if (text) s_sink += std::strlen(text);
}

void OnStart(SYS_XML_t*, const char* name, int count, char** names, char** values) {
    Touch(name);
    for (int i = 0; i < count; ++i) {
        Touch(names[i]);
        Touch(values[i]);
    }
}

void OnText(SYS_XML_t* xml, const char* name, int count, char** names, char** values,
            const char* text) {
    OnStart(xml, name, count, names, values);
    Touch(text);
}

void OnEnd(SYS_XML_t*, const char* name) {
    Touch(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartBase();
    std::string path = fuzz::WriteInput("input.xml", data, size);
    SYS_XML_t* xml = SYS_XMLOpen(1, path.c_str());
    if (xml) {
        SYS_XMLSetCB(xml, OnStart, OnText, OnEnd, nullptr);
        SYS_XMLParse(xml);
        SYS_XMLClose(xml);
    }
    errClear();
    return 0;
}
