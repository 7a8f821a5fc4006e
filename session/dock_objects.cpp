// GUI objects in the docking manager: a dockable object's window becomes a
// docker whose drop the object handles itself, an object with DockChildren
// a host that takes only the objects it lists, and the pointer over such a
// host raises DockMove, whose answer may change what the drag proposes.
#include "dock.h"
#include "splitter_tree.h"
#include "../gui/dock_state.h"
#include "../gui/geometry.h"
#include "../gui/gui_docking.h"
#include "../gui/gui_model.h"

namespace {

constexpr uint32_t OBJECT_KEYS = 0x7FFFFFFF;   // object numbers; the development windows' keys have bit 31

HWND object_drop(uint32_t key, dock_create_request* c) {
    dock_drop_record drop{c->request ? int32_t(c->request->side) : DOCK_SIDE_NONE,
                          c->request ? c->request->rect : RECT{}, c->cursor, int32_t(key)};
    gui_dock_request r{c->x, c->y, c->width, c->height, c->parent, c->style, -1, c->cursor, c->host_flags, &drop};
    if (c->x == DOCK_DEFAULT || c->y == DOCK_DEFAULT) {
        r.left = r.top = DOCK_NO_POSITION;
    } else if (c->parent) {
        // the manager gives a place in the host's client area; the object takes screen pixels
        POINT p{c->x, c->y};
        ClientToScreen(c->parent, &p);
        r.left = p.x, r.top = p.y;
    }
    // the object makes its windows again: the docker must outlive the old one
    docker* d = docker_find_by_key(key);
    uint32_t transient = d ? d->flags & DKF_TRANSIENT : 0;
    if (d) d->flags &= ~DKF_TRANSIENT;
    intptr_t w = dock_object(int(key), &r);
    if (d) d->flags |= transient;
    return w > 0 ? HWND(w) : HWND(0);
}

bool docker_set(HWND w, int32_t key, int code) {
    docker* d = docker_find_by_key(uint32_t(key));
    bool registered = d && docker_window(d) == w;
    if (code < 0) return registered;
    if (code == 0) {
        if (d) docker_unregister(uint32_t(key));
        return registered;
    }
    if (!registered) d = docker_register_window(w, object_drop, uint32_t(key), 0);
    if (!d) return false;
    d->flags = code == 1 ? d->flags | DKF_DOCKABLE : d->flags & ~DKF_DOCKABLE;
    return true;
}

bool host_set(HWND w, int32_t key) {
    // a tab control's pages fill its display area: no split, and it places them itself
    uint32_t flags = gui_class_of(key) == CC_TABCONTROL ? DHF_NO_SPLIT | DHF_KEEP_PLACE : 0;
    return dock_attach_record(w, DOCK_OBJECT_HOST_KEYS | uint32_t(key), OBJECT_KEYS, 0, 0, flags);
}

// The object behind a docker's window takes part only when the host lists it.
bool object_accepted(HWND host, HWND dragged) {
    int h = gui_object_of_handle(uintptr_t(host)), o = gui_object_of_handle(uintptr_t(dragged));
    if (!h || !o) return true;
    return dock_host_takes(h, o);
}

void object_over(HWND host, HWND dragged, splitter_drop_record* target) {
    int h = gui_object_of_handle(uintptr_t(host)), o = gui_object_of_handle(uintptr_t(dragged));
    if (!h || !o) return;
    dock_drop_record drop{target->side, target->rect, target->cursor, o};
    if (dock_event(h, o, EV_DOCK_MOVE, &drop) == -1) drop.side = DOCK_SIDE_NONE;
    target->side = drop.side;
    target->rect = drop.rect;
}

}  // namespace

void dock_objects_install() {
    dock_engine.docker_set = docker_set;
    dock_engine.host_set = host_set;
    dock_host_accepts_hook = object_accepted;
    dock_host_move_hook = object_over;
}
