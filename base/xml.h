// A minimal callback-driven XML reader for the widget files: start tags with
// attributes, the text right after a start tag, end tags. No entities,
// comments, CDATA or single-quoted values; nesting is not verified.
#pragma once

#include "base/file.h"

typedef struct SYS_XML_s SYS_XML_t;
typedef void (*SYS_XMLStart_t)(SYS_XML_t* xml, const char* name, int count, char** names,
                               char** values);
typedef void (*SYS_XMLText_t)(SYS_XML_t* xml, const char* name, int count, char** names,
                              char** values, const char* text);
typedef void (*SYS_XMLEnd_t)(SYS_XML_t* xml, const char* name);

struct SYS_XML_s {
    SYS_XMLStart_t start;
    SYS_XMLText_t text_cb;
    SYS_XMLEnd_t end;
    int kind;   // 0 memory, 1 file
    char* text; // owned copy of the document
    int length; // document length in bytes
    char* file; // owned file name (kind 1)
    int count;  // attributes of the tag being reported
    char** names;
    char** values;
    void* user;   // callbacks may read and replace it
    int position; // byte offset of the "<" of the tag being reported
};

SYS_XML_t* SYS_XMLOpen(int kind, const char* source);
int SYS_XMLSetCB(SYS_XML_t* xml, SYS_XMLStart_t start, SYS_XMLText_t text, SYS_XMLEnd_t end,
                 void* user);
int SYS_XMLParse(SYS_XML_t* xml);
int SYS_XMLClose(SYS_XML_t* xml);
