// FONT: a font for the text-bearing widgets that name it by FONTID. FONTNAME
// is the font file, loaded into the font renderer, and NAME the face to
// select, which is the same string because faces are registered under their
// file's path. SIZE, BOLD, ITALIC and ENCODING set the font. Nothing is
// drawn; the font lives as long as the widget.
#define WDG_SOURCE "widget-font"
#include "widget/widget_internal.h"

namespace {

int widget_init(WdgWidget* w, int count, char** names, char** values) {
    w->number = WDG_FONT;
    const int params = wdgProcessParams(w, count, names, values, 1);
    // A copied STYLE brings another widget's font; this one owns only its own.
    w->style.font = nullptr;
    if (params != 0) return -1;
    if (w->style.font_file) ftLoadFaceFile(w->style.font_file);
    w->style.font = ftNewFont(w->style.encoding, 0xFFFFFFFFu, FR_ALIGN_LEFT, FR_VALIGN_TOP);
    if (!w->style.font) {
        WDG_LOG("[widget][font]", " ! not enough memory for font.\n");
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    ftSetFont(w->style.font, w->name ? w->name : "", w->style.font_size, w->style.bold ? 800 : 100,
              w->style.italic);
    WDG_LOG("[widget][font]",
            " - new widget: %s (%d) : %s id: %d bold: %d italic: %d encoding: %d\n", "FONT",
            WDG_FONT, w->name ? w->name : "(null)", w->id, w->style.bold, w->style.italic,
            w->style.encoding);
    if (w->style.font_file) WDG_LOG("[widget][font]", "   - font file: %s\n", w->style.font_file);
    errClear();
    return 0;
}

} // namespace

const WdgKind wdg_KindFont = {"FONT", WDG_FONT, widget_init, wdg_DefaultEvent};
