// Phrase files: the input is the language file beside the program, read into
// a phrase table; a few lookups (present or not) run against it before it is
// destroyed.
#include "fuzz/fuzz_util.h"

namespace {
constexpr size_t kMaxInput = 256 << 10;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartBase();
    // The reader looks beside the program; the file name is this process's own.
    static const std::string name = "fuzz-phrases-" + std::to_string(getpid()) + ".txt";
    static const struct Beside {
        std::string path;
        Beside() {
            char* p = SYS_PathGet(SYS_PATH_PROGRAM, name.c_str());
            path = p ? p : name;
            SYS_MemFree(&p);
        }
        ~Beside() { std::remove(path.c_str()); }
    } beside;
    const std::string& path = beside.path;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    SYS_List_t* table = SYS_LangSetFile(name.c_str());
    if (table) {
        for (const char* phrase : {"OK", "Cancel", "Resolution", ""})
            SYS_LangGetPhrase(table, phrase);
        SYS_LangDestroy(table);
    }
    errClear();
    return 0;
}
