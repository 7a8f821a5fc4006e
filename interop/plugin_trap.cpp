// Error frames of the services that catch interpreter errors themselves: the
// frame's handler becomes the one-shot error hook and brings the error back
// to the service, with the temporaries released down to the frame's mark.
#include "heap.h"
#include "plugin_entries.h"
#include "si.h"

struct plugin_error_frame {
    plugin_error_frame* link;   // the previous frame of the same service
    plugin_error_frame* outer;  // the innermost frame before this one
    fast_jmp_buf point;
    error_hook_fn saved_hook;
    int heap;
    temps_node mark;
};

namespace {

plugin_error_frame* innermost_frame = nullptr;

void frame_handler(uint32_t n) {
    plugin_error_frame* f = innermost_frame;
    heap_switch(WORKSPACE_HEAP);
    if (error_services.session_cancel_input) error_services.session_cancel_input(-7);
    heap_switch(f->heap);
    temps_release_to_mark(&f->mark);
    fast_longjmp(f->point, n ? int(n) : int(ERR_INTERNAL));
}

}  // namespace

int plugin_trapped(plugin_error_frame** chain, bool mark_si, void (*body)(void*), void (*failed)(void*),
                   void* context) {
    plugin_error_frame f;
    f.link = *chain;
    f.outer = innermost_frame;
    f.saved_hook = one_shot_error_hook;
    f.heap = current_heap_number();
    temps_push(&f.mark, nullptr);
    *chain = &f;
    innermost_frame = &f;
    one_shot_error_hook = frame_handler;
    volatile bool marked = false;
    int code = fast_setjmp(f.point);
    if (code == 0) {
        if (mark_si) marked = push_marker_frame();
        body(context);
    }
    g_temps_head = f.mark.link;
    one_shot_error_hook = f.saved_hook;
    *chain = f.link;
    innermost_frame = f.outer;
    if (code && failed) failed(context);
    if (marked) pop_marker_frame();
    return code;
}
