// Language phrases: a phrase file read into a list of (name, value) items in
// file order, looked up by name.
#pragma once

#include "base/list.h"

// Phrase tables: lists of items in file order.
typedef struct SYS_LangItem_s {
    unsigned long crc;
    char* name;
    char* value;
} SYS_LangItem_t;

SYS_List_t* SYS_LangSetFile(const char* name);
const char* SYS_LangGetPhrase(SYS_List_t* table, const char* phrase);
int SYS_LangDestroy(SYS_List_t* table);
