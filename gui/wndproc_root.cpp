// The root object's hidden window: application-wide messages become events
// of the root object; the request that ends in error 91 is parked here and
// performed by the interpreter's top level, never from inside a window
// procedure (an error must not jump across the layer's frames). Also the
// raising of the procedures' events as queued GUI events.
#include "wndproc.h"
#include "../platform/windows/controls.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "heap.h"

namespace {

bool parked = false;
WPARAM parked_request = 0;

constexpr unsigned WAKE_MESSAGE = 1280;

int raise_root(int event, std::initializer_list<int64_t> args) {
    gui_raised_event e{1, event, 0, {}, 0};
    for (int64_t a : args)
        if (e.count < 6) e.args[e.count++] = a;
    return gui_raise_event(e);
}

// The event as a queued GUI event: its numbers, then the other object's
// path (empty when none).
int post_as_gui_event(const gui_raised_event& e) {
    if (!gui_record(e.object)) return 0;
    word entry;
    if (!gui_handler(e.object, e.event, &entry)) return 0;
    int extra = e.count + (e.other_object ? 1 : 0);
    temps_node items;
    temps_push(&items, pocket_alloc(ET_NESTED, 1, uint64_t(extra)));
    for (int i = 0; i < extra; i++) gui_items(items.pocket)[i] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < e.count; i++) {
        word* cell = &gui_items(items.pocket)[i];
        release_slot(cell);
        *cell = as_word(int_scalar_from_i64(e.args[i]));
    }
    if (e.other_object) {
        word path = gui_record(e.other_object) ? gui_value(e.other_object, REC_PATH) : 0;
        word* cell = &gui_items(items.pocket)[e.count];
        release_slot(cell);
        *cell = is_pocket_word(path) ? as_word(add_ref(as_pocket(path))) : as_word(gui_text_value(u""));
    }
    int action = gui_post_event(e.object, e.event, items.pocket);
    temps_pop(&items);
    release_slot(&items.pocket);
    return action;
}

}  // namespace

LRESULT gui_root_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CLOSE: raise_root(WE_EXITAPP, {}); return 0;  // the root window stays
        case WM_SYSCOLORCHANGE: raise_root(WE_SYSCOLORCHANGE, {}); return 0;
        case WM_ACTIVATEAPP:
            raise_root(WE_ACTIVATEAPP, {wp ? 1 : 0});
            if (!wp) PostMessageW(w, WAKE_MESSAGE, 0, 0);
            return 0;
        case WM_DISPLAYCHANGE:
            raise_root(WE_DISPLAYCHANGE, {int64_t((lp >> 16) & 0xFFFF), int64_t(lp & 0xFFFF), int64_t(wp)});
            return 0;
        case WM_WINDOWPOSCHANGING:
            // The root window never moves.
            if (lp) reinterpret_cast<WINDOWPOS*>(lp)->flags |= SWP_NOMOVE;
            return 0;
        case GUI_ROOT_REQUEST_MESSAGE: gui_root_request_park(wp); return 0;
        case WAKE_MESSAGE: return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

void gui_root_request_park(WPARAM request) {
    parked = true;
    parked_request = request;
}

bool gui_root_request_parked(WPARAM* request) {
    if (parked && request) *request = parked_request;
    return parked;
}

void gui_root_request_perform() {
    if (!parked) return;
    WPARAM request = parked_request;
    parked = false;
    parked_request = 0;
    signal_error(91, 0, uint64_t(request), "guiroot", __LINE__);
}

// The procedures raise queued GUI events unless a test put its own in.
void gui_wndproc_install() { gui_raise_event = post_as_gui_event; }
