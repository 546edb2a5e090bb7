// Lists, in-place string utilities, percent coding, language phrases and
// ISO 8859 to UCS conversion.
#pragma once

#include "base/mem.h"

// Doubly linked list node; a list is the pointer to its first node.
typedef struct SYS_List_s {
    void* data;  // not owned by the list
    struct SYS_List_s* prev;
    struct SYS_List_s* next;
} SYS_List_t;

SYS_List_t* SYS_ListAddFirst(SYS_List_t* list, void* data);
SYS_List_t* SYS_ListAddLast(SYS_List_t* list, void* data);
SYS_List_t* SYS_ListDelItem(SYS_List_t* list, void* data);
int SYS_ListRemove(SYS_List_t* list);

char* SYS_TrimLeft(char* s);
char* SYS_Trim(char* s);
char* SYS_StrSwap(char* s, char from, char to);
char* SYS_StrLwr(char* s);
char* SYS_StrUpr(char* s);
int SYS_Items(const char* s, char c);
char* SYS_Cut(const char* s, char* out, char separator, int index);
int SYS_Cuti(const char* s, char separator, int index);
unsigned SYS_Cutu(const char* s, char separator, int index);
float SYS_Cutf(const char* s, char separator, int index);
char* SYS_StrRep(const char* s, const char* pattern, const char* replacement);
char* SYS_Str2Uri(const char* s, char* out);
char* SYS_Uri2Str(const char* s, char* out);

// Phrase tables: lists of items in file order.
typedef struct SYS_LangItem_s {
    unsigned long crc;
    char* name;
    char* value;
} SYS_LangItem_t;

SYS_List_t* SYS_LangSetFile(const char* name);
const char* SYS_LangGetPhrase(SYS_List_t* table, const char* phrase);
int SYS_LangDestroy(SYS_List_t* table);

enum { SYS_UCS2 = 30, SYS_UCS4 = 31 };
// Converts ISO 8859 text to big-endian UCS-2 (30) or UCS-4 (31) units.
int SYS_IConvToUCS(int part, int target, const char* text, int length, void* out, int* out_bytes);
