// Font renderer, the handler-neutral part: the face list, font objects and
// their setters, and the render entry point.
//
// Faces are looked up by the exact string they were registered under, which
// for files is the path given to ftLoadFaceFile; loading the same path again
// does nothing, so every widget that names a font file shares one face and
// the file is read once per process. The face list only grows until ftDone.
// A face record is offered to each handler of the table in order; the first
// that accepts it sets the record's render function, which is what ftRender
// calls. Font objects only point at faces: freeing one never touches a face.
#include "fr/fr_internal.h"

#include <cstring>

#include "base/sys.h"

namespace {

const FtHandler kHandlers[] = {
    {"TTF", FR_Init, FR_Done, FR_AddFontFace, FR_Render},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

SYS_List_t* s_faces = nullptr; // FtFace*, newest first
int s_verbose = 0;

void FreeFace(FtFace* face) {
    SYS_MemFree(&face->name);
    SYS_MemFree(&face->data);
    SYS_MemFree(&face);
}

bool ValidEncoding(int encoding) {
    return encoding == FR_ENC_ISO_8859_1 || encoding == FR_ENC_ISO_8859_2 ||
           encoding == FR_ENC_UTF8 || encoding == FR_ENC_UCS2;
}

int Fail(int code) {
    errSetLastError(code);
    return -1;
}

} // namespace

int fr_Verbose(void) {
    return s_verbose;
}

// ---- Module --------------------------------------------------------------------

int ftInit(void) {
    errClear();
    s_verbose = SYS_CfgGet("debug-fr", 0) ? 1 : 0;
    for (const FtHandler* h = kHandlers; h->name; ++h) {
        FR_LOG("[fr]", "FR", " - initialize: %s\n", h->name);
        if (h->start() != 0) {
            const int code = errGetLastError();
            ftDone();
            return Fail(code);
        }
    }
    FR_LOG("[fr]", "FR", " ...done.\n");
    return 0;
}

int ftDone(void) {
    errClear();
    for (const FtHandler* h = kHandlers; h->name; ++h) {
        FR_LOG("[fr]", "FR", " - closing: %s\n", h->name);
        if (h->stop() != 0) FR_LOG("[fr]", "FR", "  - error code: %d\n", errGetLastError());
    }
    for (SYS_List_t* n = s_faces; n; n = n->next)
        FreeFace(static_cast<FtFace*>(n->data));
    if (s_faces) SYS_ListRemove(s_faces);
    s_faces = nullptr;
    errClear();
    return 0;
}

// ---- Faces ---------------------------------------------------------------------

FtFace* ftFindFace(const char* name) {
    errClear();
    if (name)
        for (SYS_List_t* n = s_faces; n; n = n->next) {
            FtFace* face = static_cast<FtFace*>(n->data);
            if (std::strcmp(face->name, name) == 0) return face;
        }
    errSetLastError(FR_ERR_NO_FACE);
    return nullptr;
}

int ftLoadFace(const char* name, unsigned char* data, int size) {
    errClear();
    if (!name || !data || size <= 0) return Fail(FR_ERR_ARGUMENT);
    if (ftFindFace(name)) return 0;
    errClear();
    FtFace* face = static_cast<FtFace*>(SYS_MemGet(sizeof(FtFace), "new font face"));
    if (!face) return Fail(FR_ERR_MEMORY);
    face->name = SYS_StrDup(name);
    face->data = data;
    face->size = size;
    for (const FtHandler* h = kHandlers; h->name; ++h) {
        if (h->add_face(face) != 0) continue;
        SYS_List_t* list = SYS_ListAddFirst(s_faces, face);
        if (!list) break;
        s_faces = list;
        errClear();
        return 0;
    }
    face->data = nullptr; // the caller keeps its data
    FreeFace(face);
    return Fail(FR_ERR_UNSUPPORTED);
}

int ftLoadFaceFile(const char* path) {
    errClear();
    if (!path) return Fail(FR_ERR_ARGUMENT);
    if (ftFindFace(path)) return 0;
    errClear();
    int size = 0;
    unsigned char* data =
        static_cast<unsigned char*>(SYS_FileReadWhole(path, SYS_FILE_READ, &size, "font buffer"));
    if (!data) return -1; // the reader's error: the open's, memory or a file cut short
    if (size == 0) {
        SYS_MemFree(&data);
        return Fail(FR_ERR_UNSUPPORTED); // an empty file is no font
    }
    if (ftLoadFace(path, data, size) != 0) {
        const int code = errGetLastError();
        SYS_MemFree(&data);
        return Fail(code);
    }
    return 0;
}

// ---- Fonts ---------------------------------------------------------------------

FtFont* ftNewFont(int encoding, uint32_t color, int halign, int valign) {
    errClear();
    if (!ValidEncoding(encoding)) {
        errSetLastError(FR_ERR_ARGUMENT);
        return nullptr;
    }
    FtFont* font = static_cast<FtFont*>(SYS_MemGet(sizeof(FtFont), "new font"));
    if (!font) {
        errSetLastError(FR_ERR_MEMORY);
        return nullptr;
    }
    font->encoding = encoding;
    font->color = color;
    font->halign = halign;
    font->valign = valign;
    font->size = 10;
    return font;
}

int ftFreeFont(FtFont* font) {
    errClear();
    if (!font) return Fail(FR_ERR_ARGUMENT);
    SYS_MemFree(&font->face_name);
    SYS_MemFree(&font);
    return 0;
}

int ftSetFont(FtFont* font, const char* name, int size, int weight, int italic) {
    errClear();
    if (!font || !name || size < 0 || size > FR_MAX_SIZE) return Fail(FR_ERR_ARGUMENT);
    font->size = size;
    font->weight = weight;
    font->italic = italic;
    SYS_MemFree(&font->face_name);
    font->face_name = SYS_StrDup(name);
    font->face = ftFindFace(name);
    if (!font->face) return -1;
    FR_LOG("[fr]", "FR", "! set font: %s (handler: %p)\n", font->face->name,
           reinterpret_cast<void*>(font->face->renderer));
    return 0;
}

int ftSetEncoding(FtFont* font, int encoding) {
    errClear();
    if (!font || !ValidEncoding(encoding)) return Fail(FR_ERR_ARGUMENT);
    font->encoding = encoding;
    return 0;
}

int ftSetHAlign(FtFont* font, int align) {
    errClear();
    if (!font || align < FR_ALIGN_LEFT || align > FR_ALIGN_CENTER) return Fail(FR_ERR_ARGUMENT);
    font->halign = align;
    return 0;
}

int ftSetVAlign(FtFont* font, int align) {
    errClear();
    if (!font || align < FR_VALIGN_CENTER || align > FR_VALIGN_BOTTOM) return Fail(FR_ERR_ARGUMENT);
    font->valign = align;
    return 0;
}

int ftSetPosition(FtFont* font, int x, int y) {
    errClear();
    if (!font) return Fail(FR_ERR_ARGUMENT);
    font->halign = -1;
    font->valign = -1;
    font->x = x;
    font->y = y;
    return 0;
}

int ftSetColor(FtFont* font, uint32_t color) {
    errClear();
    if (!font) return Fail(FR_ERR_ARGUMENT);
    font->color = color;
    return 0;
}

int ftSetWeight(FtFont* font, int weight) {
    errClear();
    if (!font) return Fail(FR_ERR_ARGUMENT);
    font->weight = weight;
    return 0;
}

int ftSetItalic(FtFont* font, int italic) {
    errClear();
    if (!font) return Fail(FR_ERR_ARGUMENT);
    font->italic = italic;
    return 0;
}

int ftRender(FtFont* font, txBitmap* image, const char* text, int* width, int* height) {
    errClear();
    if (!font || !image || !text) return Fail(FR_ERR_ARGUMENT);
    if (!text[0] && (font->encoding != FR_ENC_UCS2 || !text[1])) return 0;
    if (!font->face || !font->face->renderer) return Fail(FR_ERR_UNSUPPORTED);
    return font->face->renderer(font, image, text, width, height) == 0 ? 0 : -1;
}
