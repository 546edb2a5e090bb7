// The attribute parser every kind's init runs, the default style blocks and
// the readers of the attribute values (numbers, colours, encodings, font
// sizes), and the font and style lookups by id.
//
// Attributes are read in the element's order, so a later one overwrites an
// earlier one (an attribute after STYLE wins over the copied block). STYLE
// and FONTID can only name widgets that come earlier in the file: the set
// holds only those while an element is being read. Values that would make a
// widget ask for too much are refused here, where they are read.
//
// Its log lines keep the parser's own source name, "utils".
#define WDG_SOURCE "utils"
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "widget/widget_internal.h"

namespace {

enum Field {
    F_WIDTH,
    F_HEIGHT,
    F_X,
    F_Y,
    F_TITLE,
    F_ID,
    F_FULLSCREEN,
    F_BGCOLOR,
    F_BGFILTER,
    F_BG,
    F_SRC,
    F_ASPECT,
    F_FGCOLOR,
    F_X2,
    F_Y2,
    F_DEPTH,
    F_OCOLOR,
    F_COLOR,
    F_NAME,
    F_SIZE,
    F_BOLD,
    F_ITALIC,
    F_FONTID,
    F_ENCODING,
    F_FONTNAME,
    F_WID,
    F_GID,
    F_STYLE,
    F_VALUE,
    F_RESIZEABLE,
    F_DND,
};

struct Attribute {
    const char* name;
    Field field;
};

// GCOLOR is listed by the format but has no field: it reads as unknown.
const Attribute kAttributes[] = {
    {"WIDTH", F_WIDTH},
    {"HEIGHT", F_HEIGHT},
    {"X", F_X},
    {"Y", F_Y},
    {"TITLE", F_TITLE},
    {"ID", F_ID},
    {"FULLSCREEN", F_FULLSCREEN},
    {"BGCOLOR", F_BGCOLOR},
    {"BGFILTER", F_BGFILTER},
    {"BG", F_BG},
    {"SRC", F_SRC},
    {"ASPECT", F_ASPECT},
    {"FGCOLOR", F_FGCOLOR},
    {"X2", F_X2},
    {"Y2", F_Y2},
    {"DEPTH", F_DEPTH},
    {"OCOLOR", F_OCOLOR},
    {"COLOR", F_COLOR},
    {"NAME", F_NAME},
    {"SIZE", F_SIZE},
    {"BOLD", F_BOLD},
    {"ITALIC", F_ITALIC},
    {"FONTID", F_FONTID},
    {"ENCODING", F_ENCODING},
    {"FONTNAME", F_FONTNAME},
    {"WID", F_WID},
    {"GID", F_GID},
    {"STYLE", F_STYLE},
    {"VALUE", F_VALUE},
    {"RESIZEABLE", F_RESIZEABLE},
    {"DND", F_DND},
};

void Replace(char** field, const char* value) {
    SYS_MemFree(field);
    *field = SYS_StrDup(value);
}

int Filter(const char* word) {
    static const char* kWords[] = {"nearest", "linear", "mipmap_nearest", "mipmap_linear"};
    for (int i = 0; i < 4; ++i)
        if (strcasecmp(word, kWords[i]) == 0) return i;
    return 1;
}

// VALUE: empty is int 0; only digits and points is a number (float with a
// point); anything else is kept as text.
void ReadValue(WdgWidget* w, const char* v) {
    if (!*v) {
        w->int_value = 0;
        return;
    }
    bool number = true, point = false;
    for (const char* p = v; *p; ++p) {
        if (*p == '.')
            point = true;
        else if (!std::isdigit(static_cast<unsigned char>(*p)))
            number = false;
    }
    if (!number)
        Replace(&w->string_value, v);
    else if (point)
        w->float_value = static_cast<float>(std::atof(v));
    else
        w->int_value = wdg_ParseInt(v);
}

struct DefaultStyle {
    int number;
    uint32_t foreground, background, hover, text;
    int fill, border, hover_fill;
};

// WINDOW and IMG modulate their pictures with the foreground colour: it
// starts opaque white, so a picture shows as it is unless FGCOLOR tints it.
const DefaultStyle kDefaults[] = {
    {WDG_WINDOW, 0xFFFFFFFF, 0x212B3BFF, 0, 0, 1, 0, 0},
    {WDG_IMG, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0},
    {WDG_LINE, 0x79818EFF, 0, 0, 0, 0, 0, 0},
    {WDG_FRAME, 0x79818EFF, 0x334051FF, 0, 0, 1, 1, 0},
    {WDG_LABEL, 0x79818EFF, 0, 0, 0, 0, 0, 0},
    {WDG_BUTTON, 0x79818EFF, 0x334051FF, 0x79818EFF, 0xFFFFFFFF, 1, 1, 1},
    {WDG_CHECKBOX, 0x79818EFF, 0x334051FF, 0x79818EFF, 0xFFFFFFFF, 1, 1, 1},
    {WDG_RADIOBUTTON, 0x79818EFF, 0x334051FF, 0x79818EFF, 0xFFFFFFFF, 1, 1, 1},
    {WDG_PROGRESS, 0x79818EFF, 0x334051FF, 0x79818EFF, 0xFFFFFFFF, 1, 1, 0},
};

void Unpack(uint32_t v, float c[4]) {
    for (int i = 0; i < 4; ++i)
        c[i] = static_cast<float>((v >> (24 - 8 * i)) & 0xFF) * 0.003921569f;
}

// ASPECT multiplies a width into a height: beyond this it only overflows.
constexpr float kMaxAspect = 1024.0f;

// X, Y, X2, Y2, WIDTH, HEIGHT: integers within WDG_MAX_COORD either way, so
// that no sum of a position and a size can overflow.
int ReadCoord(WdgWidget* w, const char* name, const char* v, int* field) {
    const int value = wdg_ParseInt(v);
    if (value < -WDG_MAX_COORD || value > WDG_MAX_COORD)
        return wdg_Refuse(w, "%s=\"%s\" is out of range (%d to %d)", name, v, -WDG_MAX_COORD,
                          WDG_MAX_COORD);
    *field = value;
    return 0;
}

} // namespace

// ---- Style and attributes ------------------------------------------------------

int wdg_ReadFontSize(WdgWidget* w, const char* name, const char* v) {
    const int size = wdg_ParseInt(v);
    if (size < 0 || size > FR_MAX_SIZE)
        return wdg_Refuse(w, "%s=\"%s\" is not a font size (0 to %d pixels)", name, v, FR_MAX_SIZE);
    w->style.font_size = size;
    return 0;
}

void wdg_ParseColor(const char* text, float color[4]) {
    Unpack(static_cast<uint32_t>(std::strtoul(text ? text : "0", nullptr, 16)), color);
}

int wdg_ParseEncoding(const char* text) {
    struct Word {
        const char* word;
        int encoding;
    } static const kWords[] = {{"UNICODE", FR_ENC_UCS2},          {"UTF8", FR_ENC_UTF8},
                               {"ISO-8859-1", FR_ENC_ISO_8859_1}, {"ISO88591", FR_ENC_ISO_8859_1},
                               {"ISO-8859-2", FR_ENC_ISO_8859_2}, {"ISO88592", FR_ENC_ISO_8859_2}};
    for (const Word& w : kWords)
        if (text && strcasecmp(text, w.word) == 0) return w.encoding;
    errSetLastError(SYS_ERR_ARGUMENT);
    return -1;
}

// Saturates at the int range instead of wrapping: "99999999999" reads as
// the largest int, which the limits then refuse.
int wdg_ParseInt(const char* text) {
    if (!text) return 0;
    const long long v = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

float wdg_ParseFloat(const char* text) {
    return text ? std::strtof(text, nullptr) : 0.0f;
}

int wdg_ParseBool(const char* text) {
    static const char* kTrue[] = {"true", "yes", "on", "enable", "1"};
    for (const char* t : kTrue)
        if (text && strcasecmp(text, t) == 0) return 1;
    return 0;
}

void wdg_DefaultStyle(WdgWidget* w, int number) {
    for (const DefaultStyle& d : kDefaults) {
        if (d.number != number) continue;
        Unpack(d.foreground, w->style.foreground);
        Unpack(d.background, w->style.background);
        Unpack(d.hover, w->style.hover);
        Unpack(d.text, w->style.text);
        w->style.fill = d.fill;
        w->style.border = d.border;
        w->style.hover_fill = d.hover_fill;
    }
}

void wdg_CopyStyle(WdgStyle* to, const WdgStyle* from) {
    char* old = to->font_file;
    *to = *from;
    to->font_file = from->font_file ? SYS_StrDup(from->font_file) : nullptr;
    SYS_MemFree(&old);
}

FtFont* wdg_FindFont(WdgWidget* widget, int id) {
    WDG_FOR_EACH(widget->set, other) {
        if (other->id != id) continue;
        if (other->number == WDG_FONT || other->number == WDG_STYLE) return other->style.font;
        return nullptr;
    }
    return nullptr;
}

int wdg_TakeFont(WdgWidget* widget, const char* tag, const char* source) {
    if (!widget->font_id) return 0;
    FtFont* font = wdg_FindFont(widget, widget->font_id);
    if (!font) {
        if (SYS_DbgGetFlag() & SYS_DBG_ON)
            SYS_DbgMessage(SYS_DBG_LEVEL_INFO,
                           "%s[%s:%d:widget_init()]  ! requested font do not be there.\n", tag,
                           source, __LINE__);
        SYS_MemFree(&widget->text);
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    widget->style.font = font;
    return 0;
}

int wdgProcessParams(WdgWidget* w, int count, char** names, char** values, int strict) {
    errClear();
    if (!w) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    bool unknownEncoding = false;
    for (int i = 0; i < count; ++i) {
        const char* name = names[i];
        const char* v = values[i] ? values[i] : "";
        const Attribute* a = nullptr;
        for (const Attribute& entry : kAttributes)
            if (strcasecmp(entry.name, name) == 0) a = &entry;
        if (!a) {
            if (!strict) continue;
            WDG_LOG("[widget][utils]", " ! unknown parameter: %s(%s)\n", name, v);
            errSetLastError(SYS_ERR_ARGUMENT);
            return -1;
        }
        switch (a->field) {
        case F_WIDTH:
            if (ReadCoord(w, name, v, &w->width) != 0) return -1;
            break;
        case F_HEIGHT:
            if (ReadCoord(w, name, v, &w->height) != 0) return -1;
            break;
        case F_X:
            if (ReadCoord(w, name, v, &w->x) != 0) return -1;
            break;
        case F_Y:
            if (ReadCoord(w, name, v, &w->y) != 0) return -1;
            break;
        case F_TITLE:
            Replace(&w->text, v);
            break;
        case F_ID:
            w->id = wdg_ParseInt(v);
            break;
        case F_FULLSCREEN:
            w->fullscreen = wdg_ParseInt(v);
            break;
        case F_BGCOLOR:
            wdg_ParseColor(v, w->style.background);
            break;
        case F_BGFILTER:
            w->filter = Filter(v);
            break;
        case F_BG:
            Replace(&w->background, v);
            break;
        case F_SRC:
            Replace(&w->source, v);
            break;
        case F_ASPECT:
            w->aspect = wdg_ParseFloat(v);
            if (!(std::fabs(w->aspect) <= kMaxAspect))
                return wdg_Refuse(w, "%s=\"%s\" is not a number from %g to %g", name, v,
                                  -kMaxAspect, kMaxAspect);
            break;
        case F_FGCOLOR:
            wdg_ParseColor(v, w->style.foreground);
            break;
        case F_X2:
            if (ReadCoord(w, name, v, &w->x2) != 0) return -1;
            break;
        case F_Y2:
            if (ReadCoord(w, name, v, &w->y2) != 0) return -1;
            break;
        case F_DEPTH:
            w->depth = wdg_ParseFloat(v);
            break;
        case F_OCOLOR:
            wdg_ParseColor(v, w->style.hover);
            break;
        case F_COLOR:
            wdg_ParseColor(v, w->style.text);
            break;
        case F_NAME:
            Replace(&w->name, v);
            break;
        case F_SIZE:
            if (wdg_ReadFontSize(w, name, v) != 0) return -1;
            break;
        case F_BOLD:
            w->style.bold = wdg_ParseBool(v);
            break;
        case F_ITALIC:
            w->style.italic = wdg_ParseBool(v);
            break;
        case F_FONTID:
            w->font_id = wdg_ParseInt(v);
            break;
        case F_ENCODING:
            // An unknown word keeps the widget with encoding -1 (error 10
            // stays set); a font made with it is refused later.
            w->style.encoding = wdg_ParseEncoding(v);
            if (w->style.encoding < 0) unknownEncoding = true;
            break;
        case F_FONTNAME:
            Replace(&w->style.font_file, v);
            break;
        case F_WID:
            break; // read by GROUP itself
        case F_GID:
            w->group = wdg_ParseInt(v);
            break;
        case F_STYLE: {
            const int id = wdg_ParseInt(v);
            WdgWidget* style = nullptr;
            WDG_FOR_EACH(w->set, other) {
                if (other->id == id) {
                    style = other;
                    break;
                }
            }
            if (!style || style->number != WDG_STYLE) {
                WDG_LOG("[widget][utils]", " ! requested item isn't style.\n");
                errSetLastError(SYS_ERR_ARGUMENT);
                return -1;
            }
            wdg_CopyStyle(&w->style, &style->style);
            break;
        }
        case F_VALUE:
            ReadValue(w, v);
            break;
        case F_RESIZEABLE:
            w->resizable = wdg_ParseBool(v);
            break;
        case F_DND:
            w->dnd = wdg_ParseBool(v);
            break;
        }
    }
    if (unknownEncoding) errSetLastError(SYS_ERR_ARGUMENT);
    return 0;
}
