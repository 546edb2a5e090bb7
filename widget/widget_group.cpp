// GROUP: shows, hides, enables or disables several widgets at once. Its
// members are the widgets whose ids its WID attributes give, in attribute
// order; a member that is itself a GROUP passes the event on to its own
// members, and the walk then goes on with the next member. Ids that name no
// widget are skipped. A group draws nothing.
#include <strings.h>

#include "widget/widget_internal.h"

namespace {

int Init(WdgWidget* w, int count, char** names, char** values) {
    w->number = WDG_GROUP;
    if (wdgProcessParams(w, count, names, values, 1) != 0) return -1;
    int members = 0;
    for (int i = 0; i < count; ++i)
        if (strcasecmp(names[i], "WID") == 0) members++;
    if (members) {
        w->members = static_cast<int*>(SYS_MemGet(members * sizeof(int), "WID list"));
        if (!w->members) {
            errSetLastError(SYS_ERR_MEMORY);
            return -1;
        }
        for (int i = 0; i < count; ++i)
            if (strcasecmp(names[i], "WID") == 0)
                w->members[w->member_count++] = wdg_ParseInt(values[i]);
    }
    WDG_LOG("[widget][group]", " - new widget: %s (%d) : id: %d\n", "GROUP", WDG_GROUP, w->id);
    return 0;
}

// Passes the event on; `depth` stops a group that contains itself.
void Walk(WdgWidget* w, int code, int depth) {
    if (depth > 16) return;
    for (int i = 0; i < w->member_count; ++i) {
        WdgWidget* member = nullptr;
        WDG_FOR_EACH(w->set, other) {
            if (other->id == w->members[i]) {
                member = other;
                break;
            }
        }
        if (!member) continue;
        if (member->number == WDG_GROUP) {
            Walk(member, code, depth + 1);
            continue;
        }
        switch (code) {
        case WDG_EV_SHOW:
            member->visible = 1;
            break;
        case WDG_EV_HIDE:
            member->visible = 0;
            break;
        case WDG_EV_ENABLE:
            member->disabled = 0;
            break;
        case WDG_EV_DISABLE:
            member->disabled = 1;
            break;
        default:
            break;
        }
    }
}

int Event(WdgWidget* w, WmEvent* e) {
    switch (e->kind) {
    case WDG_EV_SHOW:
    case WDG_EV_HIDE:
    case WDG_EV_ENABLE:
    case WDG_EV_DISABLE:
    case WDG_EV_DRAW:
        Walk(w, e->kind, 0);
        return 0;
    case WDG_EV_DESTROY:
        SYS_MemFree(&w->members);
        wdg_ReleaseStrings(w);
        return 0;
    default:
        return 0;
    }
}

} // namespace

const WdgKind wdg_KindGroup = {"GROUP", WDG_GROUP, Init, Event};
