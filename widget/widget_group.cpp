// GROUP: shows, hides, enables or disables several widgets at once. Its
// members are the widgets whose ids its WID attributes give, in attribute
// order; a member that is itself a GROUP passes the event on to its own
// members, and the walk then goes on with the next member; a group reached a
// second time in one walk is not walked again. Ids that name no widget are
// skipped. A group draws nothing.
#define WDG_SOURCE "widget-group"
#include <strings.h>

#include <unordered_set>

#include "widget/widget_internal.h"

namespace {

int widget_init(WdgWidget* w, int count, char** names, char** values) {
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

// Passes the event on. Each group takes one event once: a group that names
// itself, or two groups that name each other, end the walk there.
void Walk(WdgWidget* w, int code, std::unordered_set<const WdgWidget*>* seen) {
    if (!seen->insert(w).second) return;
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
            Walk(member, code, seen);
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

int widget_event(WdgWidget* w, WmEvent* e) {
    switch (e->kind) {
    case WDG_EV_SHOW:
    case WDG_EV_HIDE:
    case WDG_EV_ENABLE:
    case WDG_EV_DISABLE: {
        // A draw changes nothing in the members, so it is not walked.
        std::unordered_set<const WdgWidget*> seen;
        Walk(w, e->kind, &seen);
        return 0;
    }
    default:
        return wdg_DefaultEvent(w, e);
    }
}

} // namespace

const WdgKind wdg_KindGroup = {"GROUP", WDG_GROUP, widget_init, widget_event};
