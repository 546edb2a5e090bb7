// XML reader: a small callback-driven walk over the widget files.
//
// The whole document is copied into memory (from the caller's text or from a
// file through the virtual file system) and walked from "<" to ">" without a
// tree and without checking nesting. Each start tag goes to the start
// callback with its attributes, the text right after a start tag (up to the
// next "<") to the text callback, and each end tag to the end callback; an
// empty-element tag gives a start and an end call. Tags beginning with "?"
// are skipped. Entities, comments and CDATA are not understood: the widget
// files use none of them.
//
// The walk never looks outside the document or outside the tag it decodes: a
// "<" without a later ">" ends the walk, an attribute without "=" or without
// both double quotes ends that tag's attribute list. Everything already
// reported stands.
//
// Tag names, attribute arrays and texts handed to the callbacks belong to the
// reader and live until the next tag is decoded (the attributes of the last
// tag stay with the handle until it is closed).

#include "base/error.h"
#include "base/file.h"
#include "base/log.h"
#include "base/mem.h"
#include "base/str.h"
#include "base/xml.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Releases the attribute arrays of the previously decoded tag.
void FreeAttributes(SYS_XML_t* xml) {
    for (int i = 0; i < xml->count; ++i) {
        if (xml->names) SYS_MemFree(&xml->names[i]);
        if (xml->values) SYS_MemFree(&xml->values[i]);
    }
    SYS_MemFree(&xml->names);
    SYS_MemFree(&xml->values);
    xml->count = 0;
}

// A tracked, NUL-terminated copy of n bytes.
char* CopyBytes(const char* from, int n, const char* info) {
    char* s = (char*)SYS_MemGet(n + 1, info);
    if (s && n > 0) memcpy(s, from, n);
    return s;
}

// Appends one attribute; false when memory runs out (the pair is dropped).
bool AddAttribute(SYS_XML_t* xml, char* name, char* value) {
    int n = xml->count + 1;
    if (!SYS_MemRealloc(&xml->names, n * sizeof(char*), "xml: attribute names") ||
        !SYS_MemRealloc(&xml->values, n * sizeof(char*), "xml: attribute values")) {
        SYS_MemFree(&name);
        SYS_MemFree(&value);
        return false;
    }
    xml->names[xml->count] = name;
    xml->values[xml->count] = value;
    xml->count = n;
    return true;
}

// Decodes the tag held in tag[0..n) (from "<" to ">" inclusive): fills the
// handle's attribute arrays and overwrites the tag buffer with the name.
// False when memory ran out.
bool DecodeTag(SYS_XML_t* xml, char* tag, int n) {
    // The name: leading characters up to the first blank or ">", every "<"
    // and "/" left out, so "</a>" and "<br/>" give "a" and "br". It is
    // written over the front of the tag, never past the read position.
    int name_len = 0;
    int i = 0;
    for (; i < n && !IsBlank(tag[i]) && tag[i] != '>'; ++i)
        if (tag[i] != '<' && tag[i] != '/') tag[name_len++] = tag[i];

    FreeAttributes(xml);

    bool ok = true;
    while (i < n) {
        while (i < n && IsBlank(tag[i]))
            ++i;
        if (i >= n || tag[i] == '/' || tag[i] == '>') break;

        // Name up to the next "=", value between the next two double quotes,
        // all inside this tag; a missing piece ends the attribute list.
        const char* eq = (const char*)memchr(tag + i, '=', n - i);
        if (!eq) break;
        const char* q1 = (const char*)memchr(eq, '"', tag + n - eq);
        if (!q1) break;
        const char* q2 = (const char*)memchr(q1 + 1, '"', tag + n - (q1 + 1));
        if (!q2) break;

        char* attr = CopyBytes(tag + i, (int)(eq - (tag + i)), "xml: attribute name");
        char* value = CopyBytes(q1 + 1, (int)(q2 - (q1 + 1)), "xml: attribute value");
        if (!attr || !value) {
            SYS_MemFree(&attr);
            SYS_MemFree(&value);
            ok = false;
            break;
        }
        for (char* p = attr; *p; ++p)
            if (*p == '\r' || *p == '\n' || *p == '\t') *p = ' ';
        SYS_Trim(attr);
        if (!AddAttribute(xml, attr, value)) {
            ok = false;
            break;
        }
        i = (int)(q2 - tag) + 1;
    }

    tag[name_len] = 0;
    return ok;
}

// Position of the first c in text[from..length), or -1.
int Find(const SYS_XML_t* xml, int from, char c) {
    if (from >= xml->length) return -1;
    const char* p = (const char*)memchr(xml->text + from, c, xml->length - from);
    return p ? (int)(p - xml->text) : -1;
}

} // namespace

// A reader over a copy of the document, or null (10 bad kind or null source,
// 5 no memory, the file system's error for a file that cannot be read).
SYS_XML_t* SYS_XMLOpen(int kind, const char* source) {
    errClear();
    if ((kind != 0 && kind != 1) || !source) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    SYS_XML_t* xml = (SYS_XML_t*)SYS_MemGet(sizeof(SYS_XML_t), "xml: handle");
    if (!xml) {
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    xml->kind = kind;

    if (kind == 0) {
        int n = (int)strlen(source);
        xml->text = CopyBytes(source, n, "xml: document");
        if (!xml->text) {
            SYS_MemFree(&xml);
            errSetLastError(SYS_ERR_MEMORY);
            return nullptr;
        }
        xml->length = n;
        SYS_LOG(SYS_DbgModuleLevel(SYS_DBG_XML), "[xml]", "open input buffer: 0x%x\n",
                (unsigned)(uintptr_t)xml->text);
        return xml;
    }

    int size = 0;
    char* text = (char*)SYS_FileReadWhole(source, SYS_FILE_TEXT, &size, "xml: document");
    if (!text) {
        int code = errGetLastError();
        SYS_MemFree(&xml);
        errSetLastError(code);
        return nullptr;
    }
    SYS_LOG(SYS_DbgModuleLevel(SYS_DBG_XML), "[xml]", "open input file: %s\n", source);
    xml->file = SYS_StrDup(source);
    if (!xml->file) {
        SYS_MemFree(&text);
        SYS_MemFree(&xml);
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    xml->text = text;
    // The walk treats the document as a C string, as it did for memory sources.
    xml->length = (int)strlen(text);
    errClear();
    return xml;
}

// Stores the callbacks (each may be null) and the user value; 0, or -1 (10).
int SYS_XMLSetCB(SYS_XML_t* xml, SYS_XMLStart_t start, SYS_XMLText_t text, SYS_XMLEnd_t end,
                 void* user) {
    errClear();
    if (!xml) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    xml->start = start;
    xml->text_cb = text;
    xml->end = end;
    xml->user = user;
    return 0;
}

// Walks the document once, calling the callbacks in document order; 0, or -1
// (10 null handle, 5 no memory).
int SYS_XMLParse(SYS_XML_t* xml) {
    errClear();
    if (!xml || !xml->text) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    char* tag = (char*)SYS_MemGet(xml->length + 1, "xml: tag buffer");
    char* text = (char*)SYS_MemGet(xml->length + 1, "xml: text buffer");
    if (!tag || !text) {
        SYS_MemFree(&tag);
        SYS_MemFree(&text);
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }

    bool ok = true;
    int pos = 0;
    for (;;) {
        int lt = Find(xml, pos, '<');
        if (lt < 0) break;
        int gt = Find(xml, lt + 1, '>');
        if (gt < 0) break;
        int n = gt - lt + 1;
        memcpy(tag, xml->text + lt, n);
        tag[n] = 0;
        pos = gt + 1;
        xml->position = lt;

        if (tag[1] == '/') {
            if (!xml->end) continue;
            if (!(ok = DecodeTag(xml, tag, n))) break;
            xml->end(xml, tag);
        } else if (tag[1] == '?') {
            // Processing instruction or declaration: nothing to report.
        } else if (tag[n - 2] == '/') {
            if (!(ok = DecodeTag(xml, tag, n))) break;
            if (xml->start) xml->start(xml, tag, xml->count, xml->names, xml->values);
            if (xml->end) xml->end(xml, tag);
        } else {
            if (!(ok = DecodeTag(xml, tag, n))) break;
            if (xml->start) xml->start(xml, tag, xml->count, xml->names, xml->values);
            int next = Find(xml, pos, '<');
            if (next < 0) break;
            memcpy(text, xml->text + pos, next - pos);
            text[next - pos] = 0;
            if (xml->text_cb) xml->text_cb(xml, tag, xml->count, xml->names, xml->values, text);
            pos = next;
        }
    }

    SYS_MemFree(&tag);
    SYS_MemFree(&text);
    if (!ok) {
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    return 0;
}

// Releases the document, the file name, the last tag's attributes and the
// handle; 0, or -1 (10).
int SYS_XMLClose(SYS_XML_t* xml) {
    errClear();
    if (!xml) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    FreeAttributes(xml);
    SYS_MemFree(&xml->text);
    SYS_MemFree(&xml->file);
    SYS_MemFree(&xml);
    return 0;
}
