// STYLE: a named style block other widgets copy with STYLE = its id: border,
// foreground, background, hover and text colours, the drawing flags and a
// font made from FONT-PATH. It reads the generic attributes (ID) leniently
// and then its own table; it is never drawn. Widgets that copy it share its
// font, which lives as long as the STYLE widget.
#define WDG_SOURCE "widget-style"
#include <strings.h>

#include "widget/widget_internal.h"

namespace {

// TEXT-HALIGN and TEXT-VALIGN words, one table for both.
int Align(const char* word) {
    struct Word {
        const char* word;
        int align;
    } static const kWords[] = {{"none", -1},  {"left", 0}, {"right", 1}, {"center", 2},
                               {"middle", 2}, {"top", 3},  {"bottom", 4}};
    for (const Word& w : kWords)
        if (strcasecmp(word, w.word) == 0) return w.align;
    errSetLastError(SYS_ERR_ARGUMENT);
    return -1;
}

int widget_init(WdgWidget* w, int count, char** names, char** values) {
    w->number = WDG_STYLE;
    const int params = wdgProcessParams(w, count, names, values, 0);
    WdgStyle& s = w->style;
    // STYLE = another style's id copies that style's font pointer too; this
    // style owns (and frees) only the font it makes below.
    s.font = nullptr;
    if (params != 0) return -1;
    s.fill = s.border = s.hover_fill = 1;
    int halign = 0, valign = 0;
    for (int i = 0; i < count; ++i) {
        const char* n = names[i];
        const char* v = values[i] ? values[i] : "";
        auto is = [n](const char* name) { return strcasecmp(n, name) == 0; };
        if (is("BAC")) {
            wdg_ParseColor(v, s.border_top);
            wdg_ParseColor(v, s.border_bottom);
            wdg_ParseColor(v, s.border_left);
            wdg_ParseColor(v, s.border_right);
        } else if (is("BTC"))
            wdg_ParseColor(v, s.border_top);
        else if (is("BBC"))
            wdg_ParseColor(v, s.border_bottom);
        else if (is("BLC"))
            wdg_ParseColor(v, s.border_left);
        else if (is("BRC"))
            wdg_ParseColor(v, s.border_right);
        else if (is("FC"))
            wdg_ParseColor(v, s.foreground);
        else if (is("BC"))
            wdg_ParseColor(v, s.background);
        else if (is("TC"))
            wdg_ParseColor(v, s.text);
        else if (is("OC"))
            wdg_ParseColor(v, s.hover);
        else if (is("FONT-SIZE")) {
            if (wdg_ReadFontSize(w, n, v) != 0) return -1;
        } else if (is("FONT-BOLD"))
            s.bold = wdg_ParseInt(v);
        else if (is("FONT-ITALIC"))
            s.italic = wdg_ParseInt(v);
        else if (is("FONT-ENCODING"))
            s.encoding = wdg_ParseEncoding(v);
        else if (is("FONT-PATH")) {
            SYS_MemFree(&s.font_file);
            s.font_file = SYS_StrDup(v);
        } else if (is("TEXT-VALIGN"))
            valign = Align(v);
        else if (is("TEXT-HALIGN"))
            halign = Align(v);
        else if (is("BACKGROUND"))
            s.fill = wdg_ParseBool(v);
        else if (is("BORDER"))
            s.border = wdg_ParseBool(v);
        else if (is("ONMOUSE"))
            s.hover_fill = wdg_ParseBool(v);
    }
    if (s.font_file) {
        ftLoadFaceFile(s.font_file);
        s.font = ftNewFont(s.encoding, 0xFFFFFFFFu, halign, valign);
        if (!s.font) {
            WDG_LOG("[widget][style]", " ! not enough memory for font.\n");
            errSetLastError(SYS_ERR_MEMORY);
            return -1;
        }
        ftSetFont(s.font, s.font_file, s.font_size, s.bold ? 800 : 100, s.italic);
    }
    WDG_LOG("[widget][style]", " - new widget: %s (%d) : %s id: %d\n", "STYLE", WDG_STYLE,
            s.font_file ? s.font_file : "(null)", w->id);
    errClear();
    return 0;
}

} // namespace

const WdgKind wdg_KindStyle = {"STYLE", WDG_STYLE, widget_init, wdg_DefaultEvent};
