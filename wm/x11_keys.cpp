// The key code table for X: keysym -> framework key code.
//
// The framework's codes follow the physical rows of a PC keyboard (Escape 1,
// F1-F12 2-13, the digit row from 17, Q row from 38, A row from 59, Z row
// from 75, then the navigation block and the keypad). X names keys by
// keysym; the table below lists the keysyms of every key the codes describe.
// The keypad's navigation keysyms map onto the navigation keys, its digits
// (Num Lock on) onto the keypad codes. Both Shift keys keep their side (75
// left, 87 right); Ctrl, Alt and the Windows/Super keys have one code each.
// Any other keysym gives 0, and its key still produces events.
#include <X11/keysym.h>

#include <algorithm>
#include <array>

#include "wm/wm.h"

namespace {

struct KeyEntry {
    unsigned long keysym;
    int code;
};

constexpr KeyEntry kKeys[] = {
    {XK_Escape, WMKEY_ESCAPE},
    {XK_F1, WMKEY_F1},
    {XK_F2, WMKEY_F2},
    {XK_F3, WMKEY_F3},
    {XK_F4, WMKEY_F4},
    {XK_F5, WMKEY_F5},
    {XK_F6, WMKEY_F6},
    {XK_F7, WMKEY_F7},
    {XK_F8, WMKEY_F8},
    {XK_F9, WMKEY_F9},
    {XK_F10, WMKEY_F10},
    {XK_F11, WMKEY_F11},
    {XK_F12, WMKEY_F12},
    {XK_Scroll_Lock, WMKEY_SCROLL_LOCK},
    {XK_Pause, WMKEY_PAUSE},
    {XK_Break, WMKEY_PAUSE},
    {XK_grave, WMKEY_GRAVE},
    {XK_1, WMKEY_1},
    {XK_2, WMKEY_2},
    {XK_3, WMKEY_3},
    {XK_4, WMKEY_4},
    {XK_5, WMKEY_5},
    {XK_6, WMKEY_6},
    {XK_7, WMKEY_7},
    {XK_8, WMKEY_8},
    {XK_9, WMKEY_9},
    {XK_0, WMKEY_0},
    {XK_minus, WMKEY_MINUS},
    {XK_equal, WMKEY_EQUAL},
    {XK_BackSpace, WMKEY_BACKSPACE},
    {XK_Insert, WMKEY_INSERT},
    {XK_KP_Insert, WMKEY_INSERT},
    {XK_Home, WMKEY_HOME},
    {XK_KP_Home, WMKEY_HOME},
    {XK_Prior, WMKEY_PAGE_UP},
    {XK_KP_Prior, WMKEY_PAGE_UP},
    {XK_Num_Lock, WMKEY_NUM_LOCK},
    {XK_KP_Divide, WMKEY_KP_DIVIDE},
    {XK_KP_Multiply, WMKEY_KP_MULTIPLY},
    {XK_KP_Subtract, WMKEY_KP_SUBTRACT},
    {XK_Tab, WMKEY_TAB},
    {XK_ISO_Left_Tab, WMKEY_TAB},
    {XK_q, WMKEY_Q},
    {XK_w, WMKEY_W},
    {XK_e, WMKEY_E},
    {XK_r, WMKEY_R},
    {XK_t, WMKEY_T},
    {XK_y, WMKEY_Y},
    {XK_u, WMKEY_U},
    {XK_i, WMKEY_I},
    {XK_o, WMKEY_O},
    {XK_p, WMKEY_P},
    {XK_bracketleft, WMKEY_LEFT_BRACKET},
    {XK_bracketright, WMKEY_RIGHT_BRACKET},
    {XK_Return, WMKEY_ENTER},
    {XK_KP_Enter, WMKEY_ENTER},
    {XK_Delete, WMKEY_DELETE},
    {XK_KP_Delete, WMKEY_DELETE},
    {XK_End, WMKEY_END},
    {XK_KP_End, WMKEY_END},
    {XK_Next, WMKEY_PAGE_DOWN},
    {XK_KP_Next, WMKEY_PAGE_DOWN},
    {XK_KP_7, WMKEY_KP_7},
    {XK_KP_8, WMKEY_KP_8},
    {XK_KP_9, WMKEY_KP_9},
    {XK_KP_Add, WMKEY_KP_ADD},
    {XK_Caps_Lock, WMKEY_CAPS_LOCK},
    {XK_a, WMKEY_A},
    {XK_s, WMKEY_S},
    {XK_d, WMKEY_D},
    {XK_f, WMKEY_F},
    {XK_g, WMKEY_G},
    {XK_h, WMKEY_H},
    {XK_j, WMKEY_J},
    {XK_k, WMKEY_K},
    {XK_l, WMKEY_L},
    {XK_semicolon, WMKEY_SEMICOLON},
    {XK_apostrophe, WMKEY_APOSTROPHE},
    {XK_less, WMKEY_OEM_102},
    {XK_KP_4, WMKEY_KP_4},
    {XK_KP_5, WMKEY_KP_5},
    {XK_KP_6, WMKEY_KP_6},
    {XK_Shift_L, WMKEY_LEFT_SHIFT},
    {XK_backslash, WMKEY_BACKSLASH},
    {XK_z, WMKEY_Z},
    {XK_x, WMKEY_X},
    {XK_c, WMKEY_C},
    {XK_v, WMKEY_V},
    {XK_b, WMKEY_B},
    {XK_n, WMKEY_N},
    {XK_m, WMKEY_M},
    {XK_comma, WMKEY_COMMA},
    {XK_period, WMKEY_PERIOD},
    {XK_slash, WMKEY_SLASH},
    {XK_Shift_R, WMKEY_RIGHT_SHIFT},
    {XK_Up, WMKEY_UP},
    {XK_KP_Up, WMKEY_UP},
    {XK_KP_1, WMKEY_KP_1},
    {XK_KP_2, WMKEY_KP_2},
    {XK_KP_3, WMKEY_KP_3},
    {XK_space, WMKEY_SPACE},
    {XK_Left, WMKEY_LEFT},
    {XK_KP_Left, WMKEY_LEFT},
    {XK_Down, WMKEY_DOWN},
    {XK_KP_Down, WMKEY_DOWN},
    {XK_Right, WMKEY_RIGHT},
    {XK_KP_Right, WMKEY_RIGHT},
    {XK_KP_0, WMKEY_KP_0},
    {XK_KP_Decimal, WMKEY_KP_DECIMAL},
    {XK_Control_L, WMKEY_CTRL},
    {XK_Control_R, WMKEY_CTRL},
    {XK_Super_L, WMKEY_SUPER},
    {XK_Super_R, WMKEY_SUPER},
    {XK_Alt_L, WMKEY_ALT},
    {XK_Alt_R, WMKEY_ALT},
    {XK_Meta_L, WMKEY_ALT},
    {XK_Meta_R, WMKEY_ALT},
    {XK_ISO_Level3_Shift, WMKEY_ALT},
};

constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Sorted once so a lookup is a binary search.
std::array<KeyEntry, kKeyCount> Sorted() {
    std::array<KeyEntry, kKeyCount> table;
    std::copy(std::begin(kKeys), std::end(kKeys), table.begin());
    std::sort(table.begin(), table.end(),
              [](const KeyEntry& a, const KeyEntry& b) { return a.keysym < b.keysym; });
    return table;
}

} // namespace

int wmKeyCode(unsigned long keysym) {
    static const std::array<KeyEntry, kKeyCount> table = Sorted();
    // Letters arrive lower case from the unshifted level; accept capitals too.
    if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
    auto it = std::lower_bound(table.begin(), table.end(), keysym,
                               [](const KeyEntry& e, unsigned long k) { return e.keysym < k; });
    return (it != table.end() && it->keysym == keysym) ? it->code : 0;
}
