// Configuration: the command line as switches, and configuration files bound
// to a table of program variables.
//
// The argument list holds tracked copies of the command-line words, the
// program's path first. It is filled by SYS_BaseInit (or SYS_CfgAdd) and read
// by every module through SYS_CfgGet: a word "-name" or "/name" is a switch,
// compared without regard to letter case, and the word after it is its value
// whatever that word looks like.
//
// A configuration file has one variable per line, name = "value", with "#"
// starting a comment. SYS_CfgLoad reads it through the virtual file system (so
// it may come from a mounted directory or pack) and assigns every table entry
// of that name; SYS_CfgSave writes the table so that loading the file gives
// the same values back. Numbers are read and written with the C library's
// locale-independent conversions, so "." is the decimal separator whatever
// the process locale is, and the locale is never touched.

#include "base/cfg.h"

#include "base/base_internal.h"
#include "base/error.h"
#include "base/file.h"
#include "base/log.h"
#include "base/mem.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// ---- Module state -------------------------------------------------------------

namespace {

char** s_words = nullptr; // tracked array of tracked copies
int s_count = 0;

// ---- Internal helpers -----------------------------------------------------------

// Decimal int with atoi's leniency (leading blanks, sign, stops at the first
// non-digit) but clamped instead of overflowing.
long ParseInt(const char* text) {
    long value = strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return value;
}

// Floating-point value of text in the "C" notation; 0 when there is none.
double ParseFloat(const char* text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    double value = 0;
    std::from_chars(text, text + strlen(text), value);
    return negative ? -value : value;
}

bool SwitchMatches(const char* word, const char* name) {
    return (word[0] == '-' || word[0] == '/') && strcasecmp(word + 1, name) == 0;
}

void Assign(const SYS_CFG_t& entry, const std::string& value) {
    switch (entry.type) {
    case SYS_CFG_BOOL:
        *(int*)entry.address = value == "yes" || value == "true" || value == "1";
        break;
    case SYS_CFG_STRING:
        // An earlier string is not released: the table may point at a literal.
        *(char**)entry.address = SYS_StrDup(value.c_str());
        break;
    case SYS_CFG_INT:
        *(int*)entry.address = (int)ParseInt(value.c_str());
        break;
    case SYS_CFG_FLOAT:
        *(float*)entry.address = (float)ParseFloat(value.c_str());
        break;
    case SYS_CFG_CALLBACK:
        ((SYS_CfgCallback_t)entry.address)(value.c_str());
        break;
    default:
        break;
    }
}

} // namespace

// ---- Argument list ------------------------------------------------------------

int SYS_CfgAdd(const char* word) {
    errClear();
    if (!word) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    char* copy = SYS_StrDup(word);
    if (!copy || !SYS_MemRealloc(&s_words, sizeof(char*) * (s_count + 1), "SYS_CfgAdd: argv")) {
        SYS_MemFree(&copy);
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    s_words[s_count++] = copy;
    return 0;
}

long SYS_CfgGet(const char* name, int type) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    int i = 0;
    while (i < s_count && !SwitchMatches(s_words[i], name))
        ++i;
    if (i == s_count) return 0;
    const char* next = i + 1 < s_count ? s_words[i + 1] : nullptr;
    switch (type) {
    case 0:
        return 1;
    case 1:
        if (!next) errSetLastError(SYS_ERR_ARGUMENT);
        return (long)next;
    case 2:
        if (!next) break;
        return ParseInt(next);
    case 3: {
        if (!next) break;
        double value = std::trunc(ParseFloat(next));
        if (std::isnan(value)) return 0;
        return value >= INT_MAX ? INT_MAX : value <= INT_MIN ? INT_MIN : (long)value;
    }
    default:
        return 0;
    }
    errSetLastError(SYS_ERR_ARGUMENT);
    return -1;
}

int SYS_CfgArgCount() {
    return s_count;
}

const char* SYS_CfgArg(int index) {
    if (index < 0 || index >= s_count) return nullptr;
    return s_words[index];
}

void SYS_CfgRelease() {
    for (int i = 0; i < s_count; ++i)
        SYS_MemFree(&s_words[i]);
    SYS_MemFree(&s_words);
    s_count = 0;
}

// ---- Configuration files --------------------------------------------------------

bool SYS_CfgSplitLine(const char* line, bool tabs, std::string& name, std::string& value) {
    std::string text(line, strcspn(line, "#\r\n"));
    if (tabs)
        for (char& c : text)
            if (c == '\t') c = ' ';
    text.erase(0, text.find_first_not_of(' '));
    if (text.empty()) return false;

    size_t equals = text.find('=');
    name = text.substr(0, std::min(equals, text.find(' ')));
    value.clear();
    if (equals == std::string::npos) return true;
    size_t segmentEnd = text.find('=', equals + 1);
    std::string segment = text.substr(
        equals + 1, segmentEnd == std::string::npos ? std::string::npos : segmentEnd - equals - 1);
    size_t open = segment.find('"');
    if (open == std::string::npos) return true;
    size_t close = segment.find('"', open + 1);
    value =
        segment.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    return true;
}

int SYS_CfgLoad(const char* path, SYS_CFG_t* table) {
    errClear();
    if (!path || !table) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    SYS_File_t* file = SYS_FileOpen(path, SYS_FILE_TEXT);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[cfg]", "load config file: %s...\n", path);
    if (!file) return -1;

    char line[2048];
    int count = 0;
    std::string name, value;
    while (SYS_FileGetStr(file, line, sizeof line)) {
        if (!SYS_CfgSplitLine(line, true, name, value)) continue;
        for (SYS_CFG_t* entry = table; entry->name; ++entry)
            if (name == entry->name && entry->address) Assign(*entry, value);
        ++count;
    }
    SYS_FileClose(file);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[cfg]", "...%d variables loaded.\n", count);
    errClear();
    return 0;
}

int SYS_CfgSave(const char* path, SYS_CFG_t* table) {
    errClear();
    if (!path || !table) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    SYS_File_t* file = SYS_FileOpen(path, SYS_FILE_WRITE | SYS_FILE_TEXT);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[cfg]", "save config file: %s...\n", path);
    if (!file) return -1;

    int count = 0;
    for (SYS_CFG_t* entry = table; entry->name; ++entry) {
        if (entry->condition && !*entry->condition) continue;
        ++count;
        if (!entry->address) continue;
        switch (entry->type) {
        case SYS_CFG_BOOL:
            SYS_FilePutStr(file, "%s = \"%s\"\n", entry->name,
                           *(int*)entry->address ? "true" : "false");
            break;
        case SYS_CFG_STRING:
            if (*(char**)entry->address)
                SYS_FilePutStr(file, "%s = \"%s\"\n", entry->name, *(char**)entry->address);
            break;
        case SYS_CFG_INT:
            SYS_FilePutStr(file, "%s = \"%d\"\n", entry->name, *(int*)entry->address);
            break;
        case SYS_CFG_FLOAT: {
            // Six decimals as "%f" gives them, but always with a "." separator.
            char number[64];
            auto result =
                std::to_chars(number, number + sizeof number - 1, (double)*(float*)entry->address,
                              std::chars_format::fixed, 6);
            *result.ptr = 0;
            SYS_FilePutStr(file, "%s = \"%s\"\n", entry->name, number);
            break;
        }
        default:
            break;
        }
    }
    SYS_FileClose(file);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[cfg]", "... saved %d variable.\n", count);
    errClear();
    return 0;
}
