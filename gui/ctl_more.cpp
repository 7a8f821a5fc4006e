// The class rows of the Spinner, tab, date, hot-key and animation objects:
// which file answers each class, and the value helpers those files share.
#include "ctl_more.h"
#include "overflow_arrows.h"
#include "coords.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "wndproc.h"
#include "../platform/comctl/date_models.h"
#include "../platform/comctl/hotkey_model.h"

namespace {

// No class comes with the id, so all four families see every id staged for any class sharing the
// hook row. A new family's stage function must pass over ids that are not its own.
void stage(int id, word v) {
    spinner_stage(id, v);
    tabs_stage(id, v);
    dates_stage(id, v);
    hotkey_stage(id, v);
}

// tabs_stage and hotkey_stage serve here as well as in stage, so a change to either also changes
// what a check does. Spinner and dates have check functions of their own.
void check(int id, word v) {
    spinner_check(id, v);
    tabs_stage(id, v);
    dates_check(id, v);
    hotkey_stage(id, v);
}

void commit(int n) { dates_commit(n); }

// A tab button is set up by tabbtn_created before the overflow window is worked out.
void created(int n) {
    if (gui_class_of(n) == MC_TABBUTTON) tab_button_created(n);
    if (gui_class_of(n) == MC_TABBTN) {
        tabbtn_created(n);
        overflow_window_made(n, 0);   // its bar may no longer hold its tabs
    }
}

// Spinner, Animation and TabBar have no getter here and answer null.
pocket* get(int n, int id) {
    switch (gui_class_of(n)) {
        case MC_TABCONTROL: case MC_TABBUTTON: case MC_TABBTN: return tabs_get(n, id);
        case MC_CALENDAR: case MC_DATETIMEPICKER: return dates_get(n, id);
        case MC_HOTKEYCONTROL: return hotkey_get(n, id);
        default: return nullptr;
    }
}

// tabbtn_method is not given the message. HotKeyControl and TabBar have no methods here and answer
// null.
pocket* method(int n, int event, word message, int* handled) {
    switch (gui_class_of(n)) {
        case MC_SPINNER: return spinner_method(n, event, message, handled);
        case MC_TABCONTROL: case MC_TABBUTTON: return tabs_method(n, event, message, handled);
        case MC_CALENDAR: case MC_DATETIMEPICKER: return dates_method(n, event, message, handled);
        case MC_ANIMATION: return animation_method(n, event, message, handled);
        case MC_TABBTN: return tabbtn_method(n, event, handled);
        default: return nullptr;
    }
}

void destroyed(int n) {
    switch (gui_class_of(n)) {
        case MC_TABBUTTON: tab_button_destroyed(n); break;
        case MC_ANIMATION: animation_destroyed(n); break;
        case MC_TABBTN: tabbtn_destroyed(n); break;
        default: break;
    }
}

// One row serves all nine classes, which is why the functions above switch on gui_class_of. The
// slots are filled by position, with check in the last, so a null can't be dropped or moved.
const gui_class_hook row = {stage, commit, created, get, method, destroyed, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, check};

LRESULT (*previous_notify)(int object, HWND w, WPARAM wp, LPARAM lp) = nullptr;

// Tabs are asked first, then dates, and the first to return true settles the answer. What neither
// takes goes to the handler installed earlier, or gives -1 when there was none.
LRESULT more_notify(int object, HWND w, WPARAM wp, LPARAM lp) {
    LRESULT answer = -1;
    if (tabs_notify(lp, &answer) || dates_notify(lp, &answer)) return answer;
    return previous_notify ? previous_notify(object, w, wp, lp) : -1;
}

}  // namespace

// The same nine classes are listed in more_controls_install; a class added to one list belongs in
// the other too.
bool is_more_class(int cls) {
    switch (cls) {
        case MC_SPINNER: case MC_TABCONTROL: case MC_TABBUTTON: case MC_CALENDAR: case MC_DATETIMEPICKER:
        case MC_HOTKEYCONTROL: case MC_ANIMATION: case MC_TABBAR: case MC_TABBTN: return true;
        default: return false;
    }
}

void more_controls_install() {
    for (int cls : {int(MC_SPINNER), int(MC_TABCONTROL), int(MC_TABBUTTON), int(MC_CALENDAR),
                    int(MC_DATETIMEPICKER), int(MC_HOTKEYCONTROL), int(MC_ANIMATION), int(MC_TABBAR), int(MC_TABBTN)})
        gui_class_hook_set(cls, &row);
    // chained once: installing again must not make the chain a loop
    static bool chained = false;
    if (!chained) {
        chained = true;
        // The old handler is saved before it is replaced. In the other order more_notify would be
        // its own predecessor and call itself without end on a notification nobody takes.
        previous_notify = gui_notify_handler;
        gui_notify_handler = more_notify;
    }
}

const char16_t* more_window_class(int cls) {
    switch (cls) {
        case MC_SPINNER: return spinner_class_name();
        case MC_TABCONTROL: return tab_class_name();
        case MC_TABBAR: return tabbar_class_name();
        case MC_CALENDAR: return u"SysMonthCal32";
        case MC_DATETIMEPICKER: return u"SysDateTimePick32";
        case MC_HOTKEYCONTROL: return u"msctls_hotkey32";
        case MC_ANIMATION: return u"SysAnimate32";
        default: return nullptr;
    }
}

// Only the names that come from this program's own functions; the four system control classes in
// more_window_class give null here.
const char16_t* more_registered_class(int cls) {
    switch (cls) {
        case MC_SPINNER: return spinner_class_name();
        case MC_TABCONTROL: return tab_class_name();
        case MC_TABBAR: return tabbar_class_name();
        default: return nullptr;
    }
}

uint32_t more_object_style(int n, int cls) {
    switch (cls) {
        case MC_SPINNER: return WS_TABSTOP | WS_CLIPCHILDREN;
        case MC_TABCONTROL: return tab_control_style(n);
        case MC_TABBAR: return WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        case MC_CALENDAR: case MC_DATETIMEPICKER: return dates_style(n, cls);
        case MC_HOTKEYCONTROL: return WS_TABSTOP;
        case MC_ANIMATION: return animation_style(n);
        default: return 0;
    }
}

// SubForm is handled here although is_more_class denies it, so a caller that filters by
// is_more_class would skip tabs_subform_made.
void more_object_made(int n, HWND w) {
    switch (gui_class_of(n)) {
        case MC_SPINNER: spinner_made(n, w); break;
        case MC_TABCONTROL: tab_control_made(n, w); break;
        case MC_CALENDAR: case MC_DATETIMEPICKER: dates_made(n, w); break;
        case MC_HOTKEYCONTROL: hotkey_made(n, w); break;
        case GC_SUBFORM: tabs_subform_made(n); break;
        default: break;
    }
}

void more_object_synced(int n, int id) {
    switch (gui_class_of(n)) {
        case MC_SPINNER: spinner_synced(n, id); break;
        case MC_TABCONTROL: case MC_TABBUTTON: case GC_SUBFORM: tabs_synced(n, id); break;
        case MC_CALENDAR: case MC_DATETIMEPICKER: dates_synced(n, id); break;
        case MC_HOTKEYCONTROL: hotkey_synced(n, id); break;
        default: break;
    }
}

void more_property_synced(int n, int prop) {
    if (gui_class_of(n) == MC_TABBUTTON) tabs_property_synced(n, prop);
    if (gui_class_of(n) == MC_TABBTN) tabbar_property_synced(n, prop);
}

// The fallback covers both a property with no value and a value gui_int_of can't read as an
// integer; the caller can't tell them apart.
int64_t more_int_given(int n, const char16_t* name, int64_t otherwise) {
    word v = gui_other_value(n, gui_property_id(name));
    if (!v) return otherwise;
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    return ok ? x : otherwise;
}

// Items count from 0: in a nested message of three, k = 2 is the last and k = 3 gives 0. A message
// that is not nested gives 0 for every k.
word more_message_item(word message, uint64_t k) {
    if (!is_pocket_word(message) || pocket_kind_of(as_pocket(message)) != KIND_NESTED_ARRAY) return 0;
    return k < pocket_element_count(as_pocket(message)) ? gui_items(message)[k] : 0;
}

// a value refused as it is checked names its place in the call, as the bars' do
void more_refuse(uint32_t error, int line) { gui_class_refuse(error, line); }

// The count may exceed cap: five simple numbers with cap 2 fill out[0] and out[1], set count to 5
// and return true, so the caller must compare the two. On false the count is 0, but out may
// already be partly written.
bool more_numbers(word v, double* out, uint64_t cap, uint64_t* count) {
    *count = 0;
    if (!is_pocket_word(v) || gui_is_text(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) {
        // a nested vector of simple numeric scalars is its numbers
        if (pocket_kind_of(p) != KIND_NESTED_ARRAY) return false;
        uint64_t k = pocket_element_count(p);
        for (uint64_t i = 0; i < k; i++) {
            word e = gui_items(v)[i];
            // The element count is tested, not the rank, so a one-element numeric vector passes
            // like a scalar, while an item of two numbers refuses the whole value.
            if (!is_pocket_word(e) || gui_is_text(e) || pocket_kind_of(as_pocket(e)) != KIND_SIMPLE_ARRAY ||
                gui_count(e) != 1)
                return false;
            // Items past cap are still checked for shape above, but their numbers are not read.
            if (i < cap && !gui_real_at(e, 0, &out[i])) return false;
        }
        *count = k;
        return true;
    }
    uint64_t k = gui_count(v);
    // a number that is no real one is the caller's to refuse, where it knows the place
    for (uint64_t i = 0; i < k && i < cap; i++)
        if (!gui_real_at(v, i, &out[i])) return false;
    *count = k;
    return true;
}
