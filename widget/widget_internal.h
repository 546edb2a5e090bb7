// What the widget system's files share: the kind descriptors, the default
// style blocks, the drawing steps every kind is made of (fill, border, text
// quad, focus ring), the mouse hit test, and the text image each
// text-bearing kind renders its text into.
#pragma once

#include <cstddef>

#include "base/sys.h"
#include "widget/widget.h"

// ---- Kinds ---------------------------------------------------------------------

extern const WdgKind wdg_KindWindow;
extern const WdgKind wdg_KindButton;
extern const WdgKind wdg_KindImg;
extern const WdgKind wdg_KindFrame;
extern const WdgKind wdg_KindLine;
extern const WdgKind wdg_KindLabel;
extern const WdgKind wdg_KindFont;
extern const WdgKind wdg_KindGroup;
extern const WdgKind wdg_KindCheckbox;
extern const WdgKind wdg_KindRadiobutton;
extern const WdgKind wdg_KindStyle;
extern const WdgKind wdg_KindProgress;

// Module messages: "[widget]" plus the kind's own tag, from the source name
// the file gives itself as WDG_SOURCE ("widget", "utils", "widget-button",
// ...) and the function they are written in (the kinds' "widget_init" and
// "widget_event").
#define WDG_LOG(tag, format, ...)                                                                  \
    SYS_LOG_AS(SYS_DBG_LEVEL_INFO, tag, WDG_SOURCE, __func__, format, ##__VA_ARGS__)

// ---- Limits --------------------------------------------------------------------

// What one widget set may ask for. A dialog is tens of widgets in a flat
// file; a file beyond these is refused where it asks, with a message that
// names the file, the line and the element.
enum {
    WDG_MAX_WIDGETS = 65536,    // widgets in one set
    WDG_MAX_DEPTH = 64,         // nesting of elements
    WDG_MAX_COORD = 65536,      // X, Y, X2, Y2, WIDTH and HEIGHT, either sign
    WDG_MAX_IMAGE_SIDE = 4096,  // a text image's width and height
    WDG_MAX_WINDOW_SIDE = 16384 // a window, when the desktop size is not known
};
// Bytes all text images of one set may take together (a LABEL's is its
// size, the other text-bearing kinds' 512 x 64, four bytes a pixel).
constexpr size_t WDG_IMAGE_BUDGET = size_t{64} << 20;

// Refuses the element being read: logs "FILE line N: ELEMENT: what." and,
// for a set read from a file, hands that text to the application's error
// callback (error 6, SYS_ERR_RANGE). Returns -1 for the init to return.
int wdg_Refuse(WdgWidget* widget, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Takes a width x height text image out of the set's budget; -1 (refused)
// when a side is outside 1..WDG_MAX_IMAGE_SIDE or the budget would be spent.
int wdg_ClaimImage(WdgWidget* widget, int width, int height);

// ---- Style and attributes ------------------------------------------------------

// Copies the kind's default style block into the widget (WINDOW, LINE,
// FRAME, LABEL, BUTTON, CHECKBOX, RADIOBUTTON, PROGRESS).
void wdg_DefaultStyle(WdgWidget* widget, int number);
// Copies a style block; the font file name is duplicated, the font shared.
void wdg_CopyStyle(WdgStyle* to, const WdgStyle* from);
// RRGGBBAA text into an RGBA float colour.
void wdg_ParseColor(const char* text, float color[4]);
// Encoding words: "UNICODE" 30, "UTF8" 20, "ISO-8859-1"/"ISO88591" 1,
// "ISO-8859-2"/"ISO88592" 2; others -1 with error 10.
int wdg_ParseEncoding(const char* text);
// SIZE and FONT-SIZE: a character size of 0 to FR_MAX_SIZE pixels into
// the style block; -1 (refused) otherwise.
int wdg_ReadFontSize(WdgWidget* widget, const char* name, const char* value);
// The leading decimal number of a text, 0 when there is none.
int wdg_ParseInt(const char* text);
float wdg_ParseFloat(const char* text);
// "true", "yes", "on", "enable" (any case) and "1".
int wdg_ParseBool(const char* text);
// The font of the FONT or STYLE widget with that id earlier in the set;
// null when there is none.
FtFont* wdg_FindFont(WdgWidget* widget, int id);

// The font named by FONTID for BUTTON, CHECKBOX and RADIOBUTTON (none
// given: the style's font stays); -1 with error 10 and the kind's message
// (its tag and source name, from its "widget_init") when the id names no
// font.
int wdg_TakeFont(WdgWidget* widget, const char* tag, const char* source);

// ---- Drawing -------------------------------------------------------------------

// Height of the set's window (the top edge of a widget is H - y in GL).
int wdg_WindowHeight(const WdgWidget* widget);
void wdg_Color(const float color[4]);
// A quad from (x1, y1) to (x2, y2) in GL coordinates.
void wdg_Quad(float x1, float y1, float x2, float y2);
// The background fill (or the hover colour under the pointer).
void wdg_Fill(const WdgWidget* widget);
// The four one-pixel border strips.
void wdg_Border(const WdgWidget* widget);
// The text quad with its top-left corner at (x, y) in GL coordinates; the
// text image is uploaded first when `upload` is set or it changed.
void wdg_TextQuad(WdgWidget* widget, int x, int y, int upload);
// The keyboard focus: a one-pixel frame inside the widget.
void wdg_FocusRing(const WdgWidget* widget);

// ---- Text image ----------------------------------------------------------------

// Makes the widget's RGBA text image; 0, or -1 (5 / 10).
int wdg_NewTextImage(WdgWidget* widget, int width, int height);
// Clears the text image and renders the text into it in white (the text
// quad's colour tints it); the text size is stored.
void wdg_RenderText(WdgWidget* widget);
// Renders the text into the image as it stands (LABEL clears it itself).
void wdg_RenderInto(WdgWidget* widget);
// Removes the text texture and the image, whichever owns it.
void wdg_ReleaseTextImage(WdgWidget* widget);
// Names the widget "label-%d" / "progress-%d" after its serial.
void wdg_NameFromSerial(WdgWidget* widget, const char* format);

// ---- Check boxes and radio buttons ------------------------------------------------

// The 512 x 64 text image with the text rendered and the "label-%d" name.
int wdg_ToggleInit(WdgWidget* widget);
// The box, the mark when set, and the text beside it.
void wdg_ToggleDraw(WdgWidget* widget);
// The text rendered again after a change.
void wdg_ToggleUpdate(WdgWidget* widget);

// ---- Events --------------------------------------------------------------------

// The set dispatcher a WINDOW installs as its window's event callback.
WmEventCallback wdg_Dispatcher(void);
// The hit test of the interactive kinds: hover := pointer strictly inside,
// only for visible, enabled widgets. 1 when hovered.
int wdg_HitTest(WdgWidget* widget, const WmEvent* event);
// Calls the widget's callback, if any.
void wdg_Notify(WdgWidget* widget, WmEvent* event);
// Releases the strings every kind owns (text, name, source, background,
// string value, style font file).
void wdg_ReleaseStrings(WdgWidget* widget);

// ---- Destroy -------------------------------------------------------------------

// The destroy step every kind shares, also for a widget whose init failed:
// the text image and its texture, a GROUP's member list, the font a FONT
// or STYLE made, a WINDOW's window, and the strings. The picture textures
// that IMG, BUTTON and WINDOW load when shown are theirs to unload first.
void wdg_Destroy(WdgWidget* widget);
// The event handler of kinds that react to nothing but destroy (FONT,
// STYLE), and what the others fall back on: destroy runs wdg_Destroy; 0.
int wdg_DefaultEvent(WdgWidget* widget, WmEvent* event);

// The set's widgets in order.
#define WDG_FOR_EACH(set, w)                                                                       \
    for (SYS_List_t* w##_node = (set); w##_node; w##_node = w##_node->next)                        \
        if (WdgWidget* w = static_cast<WdgWidget*>(w##_node->data); w)
