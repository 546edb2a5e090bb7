// Configuration files: the input is loaded through the virtual file system
// into a table with one variable of every kind, the way a program binds its
// settings; then the table is saved and loaded again, so what the writer
// makes of any accepted value is read back by the same reader.
#include "fuzz/fuzz_util.h"

namespace {

constexpr size_t kMaxInput = 256 << 10;

int s_bool = 0;
char* s_string = nullptr; // each load makes a new tracked copy
int s_int = 0;
float s_float = 0;
size_t s_calls = 0;
int s_on = 1;

void OnValue(const char* value) {
    s_calls += value ? std::strlen(value) : 0;
}

SYS_CFG_t s_table[] = {
    {"fullscreen", &s_bool, SYS_CFG_BOOL, nullptr},
    {"name", &s_string, SYS_CFG_STRING, nullptr},
    {"width", &s_int, SYS_CFG_INT, &s_on},
    {"gamma", &s_float, SYS_CFG_FLOAT, nullptr},
    {"hook", (void*)&OnValue, SYS_CFG_CALLBACK, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartBase();
    std::string path = fuzz::WriteInput("input.cfg", data, size);
    // The loader leaves an earlier string to its owner (a table may point at
    // a literal); here every string is the loader's own copy.
    auto load = [](const char* file) {
        char* before = s_string;
        int result = SYS_CfgLoad(file, s_table);
        if (s_string != before) SYS_MemFree(&before);
        return result;
    };
    if (load(path.c_str()) == 0) {
        std::string again = fuzz::ScratchDir() + "/saved.cfg";
        if (SYS_CfgSave(again.c_str(), s_table) == 0) load(again.c_str());
    }
    errClear();
    return 0;
}
