// Pack files: the input is mounted as a pack through the virtual file
// system, and every entry its catalog names is opened and read the ways the
// program reads files (whole, by lines, after a seek), then the mount is
// dropped again.
//
// The harness needs the entry names to open them; it takes them from the
// catalog only after the mount accepted it, so the walk below runs over a
// catalog the pack reader has already bounded.
#include <filesystem>
#include <vector>

#include "fuzz/fuzz_util.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

uint32_t Get32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The names of a mounted pack's catalog, in catalog order.
std::vector<std::string> CatalogNames(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    uint32_t offset = Get32(data + 8);
    void* catalog = nullptr;
    int length = 0;
    if (SYS_ZUncompressSized(data + offset, (int)(size - offset), &catalog, &length) != 0)
        return names;
    const uint8_t* c = (const uint8_t*)catalog;
    for (size_t at = 0; at + 11 <= (size_t)length;) {
        size_t n = (size_t)c[at + 9] | (size_t)c[at + 10] << 8;
        if (at + 11 + n > (size_t)length) break;
        names.emplace_back((const char*)c + at + 11, n);
        at += 11 + n;
    }
    SYS_MemFree(&catalog);
    return names;
}

void ReadEntry(const std::string& name) {
    // A name that is also a file on disk opens the disk file (loose files win);
    // that is not the pack's reader at work, and a device could block.
    std::error_code ignored;
    if (name.empty() || name.find('\0') != std::string::npos ||
        std::filesystem::exists(name, ignored))
        return;
    SYS_File_t* file = SYS_FileOpen(name.c_str(), SYS_FILE_READ);
    if (!file) return;
    std::vector<char> buffer(4096);
    while (SYS_FileRead(file, buffer.data(), (int)buffer.size()) > 0) {
    }
    SYS_FileSeek(file, file->size / 2);
    while (SYS_FileGetStr(file, buffer.data(), (int)buffer.size())) {
    }
    SYS_FileTell(file);
    SYS_FileClose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartBase();
    std::string path = fuzz::WriteInput("input.pak", data, size);
    if (SYS_FilePackOpen(path.c_str()) == 0) {
        for (const std::string& name : CatalogNames(data, size))
            ReadEntry(name);
    }
    SYS_FileDone();
    errClear();
    return 0;
}
