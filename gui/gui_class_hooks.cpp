// The rows of classes kept by other modules, and events those modules post.
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "idlewait.h"
#include "event_viewer_feed.h"

namespace {
const gui_class_hook* hooks[GUI_CLASS_COUNT];
}

pocket* (*gui_root_method_hook)(int event, word message, int* handled) = nullptr;

const gui_class_hook* gui_class_hook_of(int cls) { return cls >= 0 && cls < GUI_CLASS_COUNT ? hooks[cls] : nullptr; }

void gui_class_hook_set(int cls, const gui_class_hook* hook) {
    if (cls >= 0 && cls < GUI_CLASS_COUNT) hooks[cls] = hook;
}

void gui_event_message_make(word extra, temps_node* hold, temps_node* msg) {
    temps_push(hold, is_pocket_word(extra) ? add_ref(as_pocket(extra)) : nullptr);
    uint64_t m = hold->pocket ? pocket_element_count(as_pocket(hold->pocket)) : 0;
    temps_push(msg, pocket_alloc(ET_NESTED, 1, 2 + m));
    for (uint64_t i = 0; i < 2 + m; i++) gui_items(msg->pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < m; i++) {
        word* cell = &gui_items(msg->pocket)[2 + i];
        release_slot(cell);
        *cell = as_word(add_ref(as_pocket(gui_items(hold->pocket)[i])));
    }
}

int gui_post_event(int n, int event, word extra) {
    word entry;
    int action = gui_handler(n, event, &entry);
    // an event no handler takes is still seen by the Event Viewer
    bool noted = !action && event_viewer_wants(n, event, EVK_NOTED);
    if (!action && !noted) return 0;
    temps_node hold, msg;
    gui_event_message_make(extra, &hold, &msg);
    bool first = false;
    if (noted) event_viewer_write(n, event, &msg, 0, event_sequence_next());
    else first = gui_queue_message(n, event, &msg);
    temps_pop(&msg);
    temps_pop(&hold);
    release_slot(&msg.pocket);
    release_slot(&hold.pocket);
    // a wait sees a queue that was not empty already: one wake is enough
    if (first) wait_semaphore_post(wake_semaphore());
    return action;
}
