// Widget system: small OpenGL-drawn dialogs described by XML files.
//
// A widget set is loaded from a flat sequence of XML elements, one widget
// per element in document order; the element name picks the kind (WINDOW,
// BUTTON, IMG, FRAME, LINE, LABEL, FONT, GROUP, CHECKBOX, RADIOBUTTON,
// STYLE, PROGRESS, compared without regard to letter case) and its
// attributes set geometry, texts, colours and fonts. The set's first WINDOW
// becomes a window of the window manager with its own GL context; every
// other widget draws into it with OpenGL 1.1 immediate mode through the
// framework's GL table, later elements over earlier ones. Texts are rendered
// by the font renderer into images that the texture manager turns into
// textures, each text-bearing widget under a texture name of its own that no
// other widget of any set shares.
//
// Window-manager events of the set's window go to every widget of the set in
// order; the interactive kinds update their state and pass mouse events that
// fall inside them on to the application callback, the window passes every
// event on. The keyboard works too: Tab and Shift+Tab move a visible focus
// over the enabled buttons, check boxes and radio buttons in file order (a
// radio group is one stop, at its selected member), Space on release
// presses the focused button or toggles the focused check box, and the arrow
// keys move the selection within a radio group; the callback then sees the
// same left-button mouse event a click would have given it.
//
// The set handle is the first node of a SYS_List_t of widget records. Sets
// and widgets are used from the main thread only. Functions clear the last
// error on entry and return 0 or a valid pointer, or -1 / null with the
// last error set (10 for a bad argument, 14 for an id that names nothing).
#pragma once

#include <cstdint>

#include "base/list.h"
#include "fr/fr.h"
#include "tl/tl.h"
#include "wm/wm.h"

// ---- Records -------------------------------------------------------------------

typedef SYS_List_t WdgSet;
typedef struct WdgWidget_s WdgWidget;

// The application's callback: (widget, event); its result is ignored.
typedef int (*WdgCallback)(WdgWidget* widget, WmEvent* event);

// A kind: element name, kind number, init and event functions. init returns
// 0, or -1 to drop the widget; event returns 1 when it took the event.
typedef struct WdgKind_s {
    const char* name;
    int number;
    int (*init)(WdgWidget* widget, int count, char** names, char** values);
    int (*event)(WdgWidget* widget, WmEvent* event);
} WdgKind;

// Colours, font settings and drawing flags; copied whole by the STYLE
// attribute. Colours are RGBA floats 0..1.
typedef struct WdgStyle_s {
    float border_top[4];
    float border_bottom[4];
    float border_left[4];
    float border_right[4];
    float foreground[4];
    float background[4];
    float hover[4];
    float text[4];
    int font_size;
    int bold;
    int italic;
    int encoding;
    char* font_file; // owned
    FtFont* font;    // owned by the FONT or STYLE widget that made it
    int fill;
    int border;
    int hover_fill;
} WdgStyle;

enum {
    WDG_WINDOW = 0,
    WDG_BUTTON = 1,
    WDG_IMG = 2,
    WDG_FRAME = 3,
    WDG_LINE = 4,
    WDG_LABEL = 5,
    WDG_FONT = 6,
    WDG_GROUP = 7,
    WDG_CHECKBOX = 8,
    WDG_RADIOBUTTON = 9,
    WDG_STYLE = 10,
    WDG_PROGRESS = 11,
};

// The widget system's own events (WmEvent.kind); 0-2 are the window
// manager's key, mouse and window events.
enum {
    WDG_EV_DRAW = 3,
    WDG_EV_DESTROY = 5,
    WDG_EV_SHOW = 6,
    WDG_EV_HIDE = 7,
    WDG_EV_ENABLE = 8,
    WDG_EV_DISABLE = 9,
    WDG_EV_UPDATE = 10,
};

struct WdgWidget_s {
    WdgSet* set;         // the set, for lookups by id
    const WdgKind* kind; // descriptor
    WmWindow* parent;    // window of the set's first WINDOW (null for that one)
    WmWindow* window;    // the window a WINDOW made
    int resizable;       // RESIZEABLE (WINDOW)
    int dnd;             // DND (WINDOW)
    int group;           // GID
    int id;              // ID, 0 when absent
    char* name;          // texture or face name, owned
    char* text;          // TITLE, owned
    int number;          // kind number
    char* source;        // SRC, owned
    char* background;    // BG, owned
    int filter;          // BGFILTER
    int x, y;            // top-left corner, y downwards
    int x2, y2;          // second point (LINE, PROGRESS)
    int serial;          // unique per widget of the process
    int width, height;
    int text_width, text_height;
    float aspect;
    float depth;
    int member_count; // GROUP
    int* members;     // GROUP member ids, owned
    int visible;
    int hover;
    int fullscreen; // FULLSCREEN (WINDOW; logged only)
    int disabled;
    int pressed;
    int int_value;
    float float_value;
    char* string_value; // owned
    WdgStyle style;
    int font_id;     // FONTID
    txBitmap* image; // text image (text-bearing kinds)
    WdgCallback callback;
    int focused; // keyboard focus
    int dirty;   // text image changed since its last upload
};

// ---- Sets ----------------------------------------------------------------------

// Starts the module; 0.
int wdgInit(void);
// Loads a set from a file (source 1, through the virtual file system) or
// from the text itself (source 0). The set, or null when the XML cannot be
// read. A set without a WINDOW is returned with error 14.
WdgSet* wdgLoad(int source, const char* path);
// Destroys every widget (textures, window) and releases the set; 0.
int wdgUnload(WdgSet* set);
// Shows every widget (opens the window, loads textures) and draws; 0.
int wdgShow(WdgSet* set);
// Hides every widget and the window; 0.
int wdgHide(WdgSet* set);
// Draws the set into its window and presents it; -1 (14) without a window.
int wdgDraw(WdgSet* set);
// Handles pending window-manager messages, then draws; 0 or -1.
int wdgProcess(WdgSet* set);
// The first widget with that id, or null (14).
WdgWidget* wdgFind(WdgSet* set, int id);
// Installs the callback on every widget of the set.
int wdgSetCallback(WdgSet* set, WdgCallback callback);
// The set's first WINDOW widget, or null (14).
WdgWidget* wdgWindow(WdgSet* set);

// ---- Widgets -------------------------------------------------------------------

int wdgUpdate(WdgWidget* widget);
int wdgSetText(WdgWidget* widget, const char* text);
int wdgSetSource(WdgWidget* widget, const char* name);
int wdgGetPosition(WdgWidget* widget, int* x, int* y);
int wdgGetSize(WdgWidget* widget, int* width, int* height);
int wdgSetPosition(WdgWidget* widget, int x, int y);
int wdgSetSize(WdgWidget* widget, int width, int height);
int wdgSetWidgetCallback(WdgWidget* widget, WdgCallback callback);
int wdgShowWidget(WdgWidget* widget);
int wdgHideWidget(WdgWidget* widget);
int wdgDisable(WdgWidget* widget);
int wdgEnable(WdgWidget* widget);
int wdgEnableAndDraw(WdgWidget* widget);
// Values; -1 for a null widget (null for the string).
int wdgGetValue(WdgWidget* widget);
float wdgGetFloatValue(WdgWidget* widget);
const char* wdgGetStringValue(WdgWidget* widget);
// The widget that has the keyboard focus, or null.
WdgWidget* wdgGetFocus(WdgSet* set);

// Colour setters from an RRGGBBAA text, then update.
int wdgSetBorderTopColorStr(WdgWidget* widget, const char* color);
int wdgSetBorderBottomColorStr(WdgWidget* widget, const char* color);
int wdgSetBorderLeftColorStr(WdgWidget* widget, const char* color);
int wdgSetBorderRightColorStr(WdgWidget* widget, const char* color);
int wdgSetForegroundColorStr(WdgWidget* widget, const char* color);
int wdgSetBackgroundColorStr(WdgWidget* widget, const char* color);
int wdgSetHoverColorStr(WdgWidget* widget, const char* color);
int wdgSetTextColorStr(WdgWidget* widget, const char* color);
// Colour setters from four bytes (each masked to 8 bits), then update.
int wdgSetBorderTopColor(WdgWidget* widget, unsigned r, unsigned g, unsigned b, unsigned a);
int wdgSetBorderBottomColor(WdgWidget* widget, unsigned r, unsigned g, unsigned b, unsigned a);
int wdgSetBorderLeftColor(WdgWidget* widget, unsigned r, unsigned g, unsigned b, unsigned a);
int wdgSetBorderRightColor(WdgWidget* widget, unsigned r, unsigned g, unsigned b, unsigned a);
int wdgSetForegroundColor(WdgWidget* widget, unsigned r, unsigned g, unsigned b, unsigned a);
int wdgSetBackgroundColor(WdgWidget* widget, unsigned r, unsigned g, unsigned b, unsigned a);
int wdgSetHoverColor(WdgWidget* widget, unsigned r, unsigned g, unsigned b, unsigned a);
int wdgSetTextColor(WdgWidget* widget, unsigned r, unsigned g, unsigned b, unsigned a);

// The colour as 32 bits: R, G, B, A from the top byte down when the texture
// loader's channel order is R,G,B (option 12 gives 1), else A, B, G, R.
uint32_t wdgPackColor(const float color[4]);

// ---- Attribute parser ------------------------------------------------------------

// Reads the element's attributes into the widget (strict: an unknown
// attribute fails with 10; lenient: it is skipped). 0, or -1.
int wdgProcessParams(WdgWidget* widget, int count, char** names, char** values, int strict);
