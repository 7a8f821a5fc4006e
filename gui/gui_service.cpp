// The interpreter's side of the service: a control request sent to the
// notification window becomes the ServiceNotification event of the root
// object, with the control code and the status record as its items.
#include "gui_model.h"
#include "error.h"
#include "heap.h"
#include "idlewait.h"
#include "startup.h"
#include "../platform/services/service_run.h"
#include "../platform/windows/winapi.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int EV_SERVICE_NOTIFICATION = 94;

bool root_has_callback() {
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS)) ||
        pocket_kind_of(as_pocket(root_slot(RS_GUI_OBJECTS))) != KIND_NESTED_ARRAY || !gui_record(1))
        return false;
    word entry;
    return gui_handler(1, EV_SERVICE_NOTIFICATION, &entry) != 0;
}

void service_notification_post(int32_t control, const SERVICE_STATUS* status) {
    if (!root_has_callback()) {
        std::string name = service_text_utf8(service_name_given());
        char text[2200];
        snprintf(text, sizeof text,
                 "Service %s failed to respond service notification: callback function not registered\n",
                 name.c_str());
        service_error_message(text);
        return;   // posted to a root without a handler, the event goes nowhere
    }
    temps_node msg;
    temps_push(&msg, pocket_alloc(ET_NESTED, 1, 4));
    for (int i = 0; i < 4; i++) gui_items(msg.pocket)[i] = as_word(add_ref(shared_zero()));
    pocket* parts[4] = {gui_text_value(u"#"), nullptr, nullptr, nullptr};
    word* cell = &gui_items(msg.pocket)[0];
    release_slot(cell);
    *cell = as_word(parts[0]);
    parts[1] = gui_text_value(u"ServiceNotification");
    cell = &gui_items(msg.pocket)[1];
    release_slot(cell);
    *cell = as_word(parts[1]);
    parts[2] = int_scalar_from_i64(control);
    cell = &gui_items(msg.pocket)[2];
    release_slot(cell);
    *cell = as_word(parts[2]);
    parts[3] = pocket_alloc_unsqueezable(ET_INT32, 1, 7);
    memcpy(pocket_data(parts[3]), &status->dwServiceType, 7 * sizeof(int32_t));
    cell = &gui_items(msg.pocket)[3];
    release_slot(cell);
    *cell = as_word(parts[3]);
    gui_post_message(1, EV_SERVICE_NOTIFICATION, &msg);
    temps_pop(&msg);
    release_slot(&msg.pocket);
}

LRESULT notify_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == SERVICE_NOTIFY_MESSAGE) {
        service_notification_post(int32_t(intptr_t(wp)), reinterpret_cast<const SERVICE_STATUS*>(lp));
        // the wait that pumped this looks again at its queue: ⎕DQ takes the event now
        wait_semaphore_post(wake_semaphore());
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

void gui_service_install() { notification_window_set_handler(notify_proc); }
