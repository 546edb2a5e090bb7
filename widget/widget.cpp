// Widget sets: loading from XML, the event dispatcher, drawing, the set and
// widget operations, and the keyboard focus.
//
// Loading reads the file as a flat sequence of elements (nesting, element
// text and end tags mean nothing). Each element whose name is one of the
// twelve kinds becomes a widget record; the kind's init reads the
// attributes and the record joins the set only when the init succeeds, so a
// bad element costs that widget and nothing else. Every widget gets a serial
// number from one process-wide counter; text-bearing kinds name their
// textures after it, so no two widgets of any two sets share a texture.
//
// The set's first WINDOW installs the dispatcher as its window's event
// callback and the set as the window's user data. The dispatcher gives each
// event to every widget in set order, then moves the keyboard focus for Tab,
// Shift+Tab and the arrow keys, and turns a released Space into the click
// the focused widget would have had from the mouse.
#define WDG_SOURCE "widget"
#define VARLINGS_GL_FRAMEWORK
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gl/gl.h"
#include "widget/widget_internal.h"

namespace {

const WdgKind* const kKinds[] = {
    &wdg_KindWindow,   &wdg_KindButton,      &wdg_KindImg,   &wdg_KindFrame,
    &wdg_KindLine,     &wdg_KindLabel,       &wdg_KindFont,  &wdg_KindGroup,
    &wdg_KindCheckbox, &wdg_KindRadiobutton, &wdg_KindStyle, &wdg_KindProgress,
};

int s_serial = 100000000; // every widget of the process takes the next one
int s_shift = 0;          // a Shift key is held

int Fail(int code) {
    errSetLastError(code);
    return -1;
}

// Sends one of the widget system's own events to a widget.
void Send(WdgWidget* w, int code) {
    WmEvent e;
    std::memset(&e, 0, sizeof e);
    e.kind = code;
    w->kind->event(w, &e);
}

// The load in progress: the list as it grows (appending goes through its
// last node, so a widget joins the set in constant time), the set's window,
// and what the limits count. Inits reach it through wdg_Refuse and
// wdg_ClaimImage; outside a load it is null.
struct Load {
    WdgSet* head = nullptr;
    SYS_List_t* tail = nullptr;
    WdgWidget* window = nullptr; // the first WINDOW
    const char* source = "(text)";
    bool file = false;          // problems of a file reach the error callback
    const char* text = nullptr; // the document, for line numbers
    int scanned = 0, line = 1;  // newlines counted up to `scanned`
    int depth = 0;              // open elements
    int elementLine = 0;        // the element being read, for messages
    const char* element = "";
    int widgets = 0;
    size_t imageBytes = 0;
    bool tooDeep = false, tooMany = false; // said once
};
Load* s_load = nullptr;

// The line of the tag the reader is reporting; the reader moves forward
// only, so counting goes on from where it stopped.
int LineOf(Load* load, const SYS_XML_t* xml) {
    if (!load->text) return 0;
    for (; load->scanned < xml->position; ++load->scanned)
        if (load->text[load->scanned] == '\n') load->line++;
    return load->line;
}

// Logs the problem and hands it to the application's error callback when it
// is about a file; the element is not read.
void Refuse(const char* what) {
    const Load* load = s_load;
    char message[512];
    if (load)
        std::snprintf(message, sizeof message, "%s line %d: %s: %s.", load->source,
                      load->elementLine, load->element, what);
    else
        std::snprintf(message, sizeof message, "widget: %s.", what);
    SYS_LOG_AS(SYS_DBG_LEVEL_WARNING, "[widget]", "widget", "XML_open", " ! %s\n", message);
    if (load && load->file)
        errSetLastErrorEx(SYS_ERR_RANGE, message);
    else
        errSetLastError(SYS_ERR_RANGE);
}

void DropWidget(WdgWidget* w) {
    wdg_Destroy(w);
    SYS_MemFree(&w);
}

// One element: a widget of its kind when the kind's init accepts it.
void XML_open(SYS_XML_t* xml, const char* name, int count, char** names, char** values) {
    Load* load = static_cast<Load*>(xml->user);
    load->depth++;
    load->elementLine = LineOf(load, xml);
    load->element = name;
    const WdgKind* kind = nullptr;
    for (const WdgKind* k : kKinds)
        if (strcasecmp(k->name, name) == 0) kind = k;
    if (!kind) {
        // Skipped, but said: a misspelt element would otherwise just vanish.
        WDG_LOG("[widget]", " ! unknown element skipped: %s\n", name);
        return;
    }
    // Nesting means nothing to a widget set, and a set is tens of widgets:
    // a file past these limits is not a dialog, and the rest of it is not read.
    if (load->depth > WDG_MAX_DEPTH || load->widgets >= WDG_MAX_WIDGETS) {
        bool& said = load->depth > WDG_MAX_DEPTH ? load->tooDeep : load->tooMany;
        if (!said) {
            char what[128];
            if (load->depth > WDG_MAX_DEPTH)
                std::snprintf(what, sizeof what,
                              "nested %d elements deep, more than %d; deeper elements are not read",
                              load->depth, WDG_MAX_DEPTH);
            else
                std::snprintf(what, sizeof what,
                              "more than %d widgets in one set; the rest is not read",
                              WDG_MAX_WIDGETS);
            Refuse(what);
        }
        said = true;
        return;
    }
    WdgWidget* w = static_cast<WdgWidget*>(SYS_MemGet(sizeof(WdgWidget), "new widget"));
    if (!w) return;
    w->parent = load->window ? load->window->window : nullptr;
    w->kind = kind;
    w->set = load->head;
    w->serial = ++s_serial;
    if (kind->init(w, count, names, values) != 0) {
        WDG_LOG("[widget]", " ! error in initialization: %s\n", name);
        DropWidget(w);
        return;
    }
    SYS_List_t* grown = SYS_ListAddLast(load->tail, w);
    if (!grown) {
        DropWidget(w);
        return;
    }
    if (!load->head) load->head = grown;
    load->tail = load->tail ? load->tail->next : grown;
    load->widgets++;
    if (!load->window && w->number == WDG_WINDOW) load->window = w;
}

void IgnoreText(SYS_XML_t*, const char*, int, char**, char**, const char*) {}
void CloseElement(SYS_XML_t* xml, const char*) {
    Load* load = static_cast<Load*>(xml->user);
    if (load->depth > 0) load->depth--;
}

bool Focusable(WdgWidget* w) {
    if (!w->visible || w->disabled) return false;
    if (w->number == WDG_BUTTON || w->number == WDG_CHECKBOX) return true;
    if (w->number != WDG_RADIOBUTTON) return false;
    // A radio group is one stop: its selected member, or its first when
    // none is selected.
    WdgWidget* first = nullptr;
    WDG_FOR_EACH(w->set, other) {
        if (other->number != WDG_RADIOBUTTON || other->group != w->group) continue;
        if (!other->visible || other->disabled) continue;
        if (other->int_value) return other == w;
        if (!first) first = other;
    }
    return first == w;
}

void SetFocus(WdgSet* set, WdgWidget* focus) {
    WDG_FOR_EACH(set, w) {
        w->focused = w == focus ? 1 : 0;
    }
}

// Tab order: the focusable widgets in file order, wrapping around.
void MoveFocus(WdgSet* set, int step) {
    WdgWidget* items[256];
    int n = 0, at = -1;
    WDG_FOR_EACH(set, w) {
        if (w->focused) at = n;
        if (n < 256 && (Focusable(w) || w->focused)) items[n++] = w;
    }
    if (n == 0) return;
    for (int tries = 0; tries < n; ++tries) {
        at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
        if (Focusable(items[at])) {
            SetFocus(set, items[at]);
            return;
        }
    }
}

// The click a pointer at the widget's centre would give, left button down
// then up, sent to that widget alone; its hover state is kept.
void Click(WdgWidget* w) {
    WmEvent e;
    std::memset(&e, 0, sizeof e);
    e.kind = WMEV_MOUSE;
    e.window = w->parent;
    e.mouse_x = w->x + w->width / 2;
    e.mouse_y = w->y + w->height / 2;
    const int hover = w->hover;
    e.mouse_action = WM_MOUSE_LEFT_DOWN;
    e.mouse_left = 1;
    w->kind->event(w, &e);
    e.mouse_action = WM_MOUSE_LEFT_UP;
    e.mouse_left = 0;
    if (w->number != WDG_CHECKBOX && w->number != WDG_RADIOBUTTON) w->kind->event(w, &e);
    w->pressed = 0;
    w->hover = hover;
}

// The next radio button of the focused one's group, in file order, wrapping.
void MoveInGroup(WdgSet* set, WdgWidget* focus, int step) {
    WdgWidget* items[256];
    int n = 0, at = 0;
    WDG_FOR_EACH(set, w) {
        if (w->number != WDG_RADIOBUTTON || w->group != focus->group) continue;
        if (w == focus) at = n;
        if (n < 256 && (w == focus || (w->visible && !w->disabled))) items[n++] = w;
    }
    if (n < 2) return;
    WdgWidget* next = items[(at + step + n) % n];
    SetFocus(set, next);
    Click(next);
}

void Keyboard(WdgSet* set, const WmEvent* e) {
    const bool down = e->key_action == WM_KEY_DOWN;
    if (e->key_code == WMKEY_LEFT_SHIFT || e->key_code == WMKEY_RIGHT_SHIFT ||
        e->key_code == WMKEY_SHIFT) {
        s_shift = down ? 1 : 0;
        return;
    }
    WdgWidget* focus = wdgGetFocus(set);
    if (focus && !Focusable(focus) && focus->number != WDG_RADIOBUTTON) {
        SetFocus(set, nullptr);
        focus = nullptr;
    }
    switch (e->key_code) {
    case WMKEY_TAB:
        if (down) MoveFocus(set, s_shift ? -1 : 1);
        break;
    case WMKEY_SPACE:
        if (!down && focus) Click(focus);
        break;
    case WMKEY_UP:
    case WMKEY_LEFT:
    case WMKEY_DOWN:
    case WMKEY_RIGHT:
        if (down && focus && focus->number == WDG_RADIOBUTTON)
            MoveInGroup(set, focus,
                        e->key_code == WMKEY_DOWN || e->key_code == WMKEY_RIGHT ? 1 : -1);
        break;
    default:
        break;
    }
}

int Dispatch(WmEvent* event) {
    if (!event || !event->window) return 0;
    WdgSet* set = reinterpret_cast<WdgSet*>(wmOptions(event->window, WMOPT_GET_USER_DATA, 0));
    if (!set) return 0;
    WDG_FOR_EACH(set, w) {
        // IMG rewrites the mouse position for its callback: each widget gets
        // the event as the window manager made it.
        WmEvent copy = *event;
        w->kind->event(w, &copy);
    }
    if (event->kind == WMEV_KEY) Keyboard(set, event);
    return 0;
}

} // namespace

// ---- Sets ----------------------------------------------------------------------

int wdgInit(void) {
    errClear();
    return 0;
}

int wdg_Refuse(WdgWidget*, const char* format, ...) {
    char what[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    Refuse(what);
    return -1;
}

int wdg_ClaimImage(WdgWidget* w, int width, int height) {
    if (width < 1 || height < 1 || width > WDG_MAX_IMAGE_SIDE || height > WDG_MAX_IMAGE_SIDE)
        return wdg_Refuse(w, "a text image of %d x %d pixels; each side must be 1 to %d", width,
                          height, WDG_MAX_IMAGE_SIDE);
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    size_t* used = s_load ? &s_load->imageBytes : nullptr;
    if (used && *used + bytes > WDG_IMAGE_BUDGET)
        return wdg_Refuse(w,
                          "a text image of %d x %d pixels goes beyond the %d MiB the set's text "
                          "images may take",
                          width, height, static_cast<int>(WDG_IMAGE_BUDGET >> 20));
    if (used) *used += bytes;
    return 0;
}

// The dispatcher every WINDOW installs on its window.
WmEventCallback wdg_Dispatcher(void) {
    return Dispatch;
}

WdgSet* wdgLoad(int source, const char* path) {
    errClear();
    SYS_XML_t* xml = SYS_XMLOpen(source, path);
    if (!xml) return nullptr;
    Load load;
    if (source == 1) {
        load.source = path;
        load.file = true;
    }
    load.text = xml->text;
    Load* outer = s_load; // a load started from inside another one's callback
    s_load = &load;
    SYS_XMLSetCB(xml, XML_open, IgnoreText, CloseElement, &load);
    SYS_XMLParse(xml);
    s_load = outer;
    WdgSet* set = load.head;
    SYS_XMLClose(xml);
    // Every widget can find the whole set from now on (the first one was
    // made before the set existed).
    WDG_FOR_EACH(set, w) {
        w->set = set;
    }
    errClear();
    WdgWidget* window = wdgWindow(set);
    if (window && window->window)
        wmOptions(window->window, WMOPT_SET_USER_DATA, reinterpret_cast<intptr_t>(set));
    else
        errSetLastError(SYS_ERR_NO_ITEM);
    return set;
}

int wdgUnload(WdgSet* set) {
    errClear();
    if (!set) return Fail(SYS_ERR_ARGUMENT);
    WDG_LOG("[widget]", " - unload widget set.\n");
    // Textures belong to the window's context: the window goes last.
    WdgWidget* window = wdgWindow(set);
    if (window && window->window && window->window->gl_context) wmMakeCurrent(window->window);
    WDG_FOR_EACH(set, w) {
        if (w->number != WDG_WINDOW) Send(w, WDG_EV_DESTROY);
    }
    WDG_FOR_EACH(set, w) {
        if (w->number == WDG_WINDOW) Send(w, WDG_EV_DESTROY);
    }
    WDG_FOR_EACH(set, w) {
        SYS_MemFree(&w);
    }
    SYS_ListRemove(set);
    errClear();
    return 0;
}

int wdgShow(WdgSet* set) {
    errClear();
    if (!set) return Fail(SYS_ERR_ARGUMENT);
    WDG_FOR_EACH(set, w) {
        w->visible = 1;
        Send(w, WDG_EV_SHOW);
    }
    wdgDraw(set);
    errClear();
    return 0;
}

int wdgHide(WdgSet* set) {
    errClear();
    if (!set) return Fail(SYS_ERR_ARGUMENT);
    WDG_FOR_EACH(set, w) {
        w->visible = 0;
        Send(w, WDG_EV_HIDE);
    }
    return 0;
}

int wdgDraw(WdgSet* set) {
    errClear();
    if (!set) return Fail(SYS_ERR_ARGUMENT);
    WdgWidget* window = wdgWindow(set);
    if (!window || !window->window || !window->window->gl_context) return Fail(SYS_ERR_NO_ITEM);
    wmMakeCurrent(window->window);
    WDG_FOR_EACH(set, w) {
        Send(w, WDG_EV_DRAW);
        if (w->focused) wdg_FocusRing(w);
    }
    wmSwapBuffers(window->window);
    return 0;
}

int wdgProcess(WdgSet* set) {
    errClear();
    if (!set) return Fail(SYS_ERR_ARGUMENT);
    wmProcessMessages();
    return wdgDraw(set);
}

WdgWidget* wdgFind(WdgSet* set, int id) {
    errClear();
    WDG_FOR_EACH(set, w) {
        if (w->id == id) return w;
    }
    errSetLastError(SYS_ERR_NO_ITEM);
    return nullptr;
}

WdgWidget* wdgWindow(WdgSet* set) {
    WDG_FOR_EACH(set, w) {
        if (w->number == WDG_WINDOW) return w;
    }
    errSetLastError(SYS_ERR_NO_ITEM);
    return nullptr;
}

int wdgSetCallback(WdgSet* set, WdgCallback callback) {
    errClear();
    if (!set || !callback) return Fail(SYS_ERR_ARGUMENT);
    WDG_FOR_EACH(set, w) {
        w->callback = callback;
    }
    return 0;
}

WdgWidget* wdgGetFocus(WdgSet* set) {
    WDG_FOR_EACH(set, w) {
        if (w->focused) return w;
    }
    return nullptr;
}

// ---- Widgets -------------------------------------------------------------------

int wdgUpdate(WdgWidget* w) {
    errClear();
    if (!w) return Fail(SYS_ERR_ARGUMENT);
    Send(w, WDG_EV_UPDATE);
    return 0;
}

int wdgSetText(WdgWidget* w, const char* text) {
    errClear();
    if (!w || !text) return Fail(SYS_ERR_ARGUMENT);
    char* copy = SYS_StrDup(text);
    SYS_MemFree(&w->text);
    w->text = copy;
    return wdgUpdate(w);
}

int wdgSetSource(WdgWidget* w, const char* name) {
    errClear();
    if (!w || !name) return Fail(SYS_ERR_ARGUMENT);
    char* copy = SYS_StrDup(name);
    SYS_MemFree(&w->source);
    w->source = copy;
    return wdgUpdate(w);
}

int wdgGetPosition(WdgWidget* w, int* x, int* y) {
    errClear();
    if (!w) return Fail(SYS_ERR_ARGUMENT);
    if (x) *x = w->x;
    if (y) *y = w->y;
    return 0;
}

int wdgGetSize(WdgWidget* w, int* width, int* height) {
    errClear();
    if (!w) return Fail(SYS_ERR_ARGUMENT);
    if (width) *width = w->width;
    if (height) *height = w->height;
    return 0;
}

int wdgSetPosition(WdgWidget* w, int x, int y) {
    errClear();
    if (!w) return Fail(SYS_ERR_ARGUMENT);
    w->x = x;
    w->y = y;
    return wdgUpdate(w);
}

int wdgSetSize(WdgWidget* w, int width, int height) {
    errClear();
    if (!w) return Fail(SYS_ERR_ARGUMENT);
    w->width = width;
    w->height = height;
    return wdgUpdate(w);
}

int wdgSetWidgetCallback(WdgWidget* w, WdgCallback callback) {
    errClear();
    if (!w || !callback) return Fail(SYS_ERR_ARGUMENT);
    w->callback = callback;
    return 0;
}

int wdgShowWidget(WdgWidget* w) {
    errClear();
    if (!w) return Fail(SYS_ERR_ARGUMENT);
    w->visible = 1;
    Send(w, WDG_EV_SHOW);
    return 0;
}

int wdgHideWidget(WdgWidget* w) {
    errClear();
    if (!w) return Fail(SYS_ERR_ARGUMENT);
    w->visible = 0;
    Send(w, WDG_EV_HIDE);
    return 0;
}

int wdgDisable(WdgWidget* w) {
    errClear();
    if (!w) return Fail(SYS_ERR_ARGUMENT);
    w->disabled = 1;
    Send(w, WDG_EV_DISABLE);
    return 0;
}

int wdgEnable(WdgWidget* w) {
    errClear();
    if (!w) return Fail(SYS_ERR_ARGUMENT);
    w->disabled = 0;
    Send(w, WDG_EV_ENABLE);
    return 0;
}

int wdgEnableAndDraw(WdgWidget* w) {
    errClear();
    if (!w) return Fail(SYS_ERR_ARGUMENT);
    w->disabled = 0;
    Send(w, WDG_EV_DRAW);
    return 0;
}

int wdgGetValue(WdgWidget* w) {
    errClear();
    if (!w) return Fail(SYS_ERR_ARGUMENT);
    return w->int_value;
}

float wdgGetFloatValue(WdgWidget* w) {
    errClear();
    if (!w) return static_cast<float>(Fail(SYS_ERR_ARGUMENT));
    return w->float_value;
}

const char* wdgGetStringValue(WdgWidget* w) {
    errClear();
    if (!w) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    return w->string_value;
}

// ---- Colours -------------------------------------------------------------------

namespace {

enum Slot { TOP, BOTTOM, LEFT, RIGHT, FOREGROUND, BACKGROUND, HOVER, TEXT };

float* ColorSlot(WdgWidget* w, Slot slot) {
    WdgStyle& s = w->style;
    float* slots[] = {s.border_top, s.border_bottom, s.border_left, s.border_right,
                      s.foreground, s.background,    s.hover,       s.text};
    return slots[slot];
}

int SetColorStr(WdgWidget* w, Slot slot, const char* text) {
    errClear();
    if (!w || !text) return Fail(SYS_ERR_ARGUMENT);
    wdg_ParseColor(text, ColorSlot(w, slot));
    return wdgUpdate(w);
}

int SetColor(WdgWidget* w, Slot slot, unsigned r, unsigned g, unsigned b, unsigned a) {
    errClear();
    if (!w) return Fail(SYS_ERR_ARGUMENT);
    float* c = ColorSlot(w, slot);
    const unsigned bytes[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        c[i] = static_cast<float>(bytes[i] & 0xFF) / 255.0f;
    return wdgUpdate(w);
}

} // namespace

#define WDG_COLOR_SETTERS(Name, slot)                                                              \
    int wdgSet##Name##ColorStr(WdgWidget* w, const char* color) {                                  \
        return SetColorStr(w, slot, color);                                                        \
    }                                                                                              \
    int wdgSet##Name##Color(WdgWidget* w, unsigned r, unsigned g, unsigned b, unsigned a) {        \
        return SetColor(w, slot, r, g, b, a);                                                      \
    }
WDG_COLOR_SETTERS(BorderTop, TOP)
WDG_COLOR_SETTERS(BorderBottom, BOTTOM)
WDG_COLOR_SETTERS(BorderLeft, LEFT)
WDG_COLOR_SETTERS(BorderRight, RIGHT)
WDG_COLOR_SETTERS(Foreground, FOREGROUND)
WDG_COLOR_SETTERS(Background, BACKGROUND)
WDG_COLOR_SETTERS(Hover, HOVER)
WDG_COLOR_SETTERS(Text, TEXT)
#undef WDG_COLOR_SETTERS

uint32_t wdgPackColor(const float c[4]) {
    uint32_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint32_t>(c[i] * 255.0f) & 0xFF;
    if (txOptions(TX_OPT_GET_ORDER, 0) == 1)
        return bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    return bytes[3] << 24 | bytes[2] << 16 | bytes[1] << 8 | bytes[0];
}
