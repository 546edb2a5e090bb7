// Language phrases: a table of name = "value" pairs read from a text file
// beside the program, looked up by the CRC-32 of the name.
//
// The file has the configuration-file layout (one phrase per line, "#"
// starts a comment). The table is a list of items in file order; a lookup
// takes the first item whose CRC matches, so an earlier line wins and two
// names with the same CRC share the first one's value. A phrase that is not
// in the table is handed back unchanged, so an untranslated text still shows.

#include "base/lang.h"

#include "base/base_internal.h"
#include "base/error.h"
#include "base/file.h"
#include "base/list.h"
#include "base/log.h"
#include "base/mem.h"
#include "base/path.h"

#include <cstring>
#include <zlib.h>

namespace {

unsigned long PhraseCrc(const char* name) {
    return crc32(0L, (const Bytef*)name, (uInt)strlen(name));
}

void FreeItem(SYS_LangItem_t* item) {
    if (!item) return;
    SYS_MemFree(&item->name);
    SYS_MemFree(&item->value);
    SYS_MemFree(&item);
}

// A new item, or null when memory runs out.
SYS_LangItem_t* NewItem(const std::string& name, const std::string& value) {
    auto* item = (SYS_LangItem_t*)SYS_MemGet(sizeof(SYS_LangItem_t), "SYS_LangItem_t");
    if (!item) return nullptr;
    item->crc = PhraseCrc(name.c_str());
    item->name = SYS_StrDup(name.c_str());
    item->value = SYS_StrDup(value.c_str());
    if (!item->name || !item->value) {
        FreeItem(item);
        return nullptr;
    }
    return item;
}

} // namespace

SYS_List_t* SYS_LangSetFile(const char* name) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    char* path = SYS_PathGet(SYS_PATH_PROGRAM, name);
    if (!path) return nullptr;
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[lang]", "language file: %s...\n", path);
    if (SYS_FileExist(path) != 0) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[lang]", "...not found.\n");
        SYS_MemFree(&path);
        errClear();
        errSetLastError(SYS_ERR_NOT_FOUND);
        return nullptr;
    }
    SYS_File_t* file = SYS_FileOpen(path, SYS_FILE_TEXT);
    SYS_MemFree(&path);
    if (!file) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[lang]", "...open error.\n");
        errClear();
        errSetLastError(SYS_ERR_CREATE);
        return nullptr;
    }

    SYS_List_t* table = nullptr;
    int count = 0;
    char line[4096];
    std::string itemName, value;
    while (SYS_FileGetStr(file, line, sizeof line)) {
        if (!SYS_CfgSplitLine(line, false, itemName, value)) continue;
        SYS_LangItem_t* item = NewItem(itemName, value);
        SYS_List_t* grown = item ? SYS_ListAddLast(table, item) : nullptr;
        if (!grown) {
            // Out of memory: keep what was read so far.
            FreeItem(item);
            break;
        }
        table = grown;
        ++count;
    }
    SYS_FileClose(file);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[lang]", "...added %d items.\n", count);
    errClear();
    return table;
}

const char* SYS_LangGetPhrase(SYS_List_t* table, const char* phrase) {
    errClear();
    if (!table || !phrase) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    unsigned long crc = PhraseCrc(phrase);
    for (SYS_List_t* node = table; node; node = node->next) {
        auto* item = (SYS_LangItem_t*)node->data;
        if (item->crc != crc) continue;
        // An empty value (an unquoted line) would blank the text out.
        if (*item->value) return item->value;
        break;
    }
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[lang]", "unknown phrase: '%s'\n", phrase);
    return phrase;
}

int SYS_LangDestroy(SYS_List_t* table) {
    errClear();
    if (!table) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    for (SYS_List_t* node = table; node; node = node->next)
        FreeItem((SYS_LangItem_t*)node->data);
    return SYS_ListRemove(table);
}
