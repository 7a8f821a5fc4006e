// StatusFields that show the interpreter's state: ⎕IO, ⎕ML, the queue, the
// state indicator, ⎕TRAP, the threads and the lock keys, written (and
// coloured red when unusual) as the session reads each line.
#include <cstdio>
#include "status_bar.h"
#include "event.h"
#include "fncall.h"
#include "heap.h"
#include "nspath.h"
#include "geometry.h"
#include "gui_model.h"
#include "sysvars.h"
#include "thread.h"

// Writes interpreter values into the Text of every StatusField whose Style selects them, and turns
// the field red when the value is unusual. Once status_fields_install has chained line_events into
// the hook table, each next-line event leads to refresh_status_fields as soon as a field exists,
// and a new workspace makes it write everything again. A refresh compares most values with the one
// last shown, then goes through set_status_text and colour_fields, which walk the object table and
// match on class and Style code. The remembered values belong to a code, not to a field, so all
// fields with one code show the same thing.
int gui_queue_live_count();   // event_queue.cpp

namespace {

constexpr int VK_NUMLOCK = 0x90, VK_SCROLL = 0x91;
// Stands for "nothing shown yet": it differs from the 0 or 1 of the trap state and from any count,
// so the first comparison after a reset leads to a write.
constexpr int64_t NOT_SHOWN = INT64_MIN;

struct style_name {
    const char* name;
    int code;
};
const style_name style_codes[] = {
    {"None", SF_NONE}, {"CapsLock", SF_CAPSLOCK}, {"NumLock", SF_NUMLOCK}, {"ScrollLock", SF_SCROLLLOCK},
    {"InsRep", 34}, {"KeyMode", 35}, {"Pause", SF_PAUSE}, {"CurObj", SF_CUROBJ}, {"DQLen", SF_DQLEN},
    {"TRAP", SF_TRAP}, {"SI", SF_SI}, {"IO", SF_IO}, {"ML", SF_ML}, {"ThreadCount", SF_THREADCOUNT},
    {"MMStats", SF_MMSTATS},
};

// The watched keys: code, last toggle state seen (-1 unknown), field, texts.
struct key_row {
    int vk;
    // GetKeyState(vk) & 1 is 0 or 1, so -1 matches neither and the first refresh writes the field
    // even without a reset.
    int last;
    int code;
    const char16_t* on;
};
key_row keys[] = {
    {VK_CAPITAL, -1, SF_CAPSLOCK, u"C"},
    {VK_NUMLOCK, -1, SF_NUMLOCK, u"N"},
    {VK_SCROLL, -1, SF_SCROLLLOCK, u"S"},
};

// The last value shown per field code, so that only changes are written.
int64_t shown_io = NOT_SHOWN, shown_ml = NOT_SHOWN, shown_dq = NOT_SHOWN, shown_si = NOT_SHOWN,
        shown_threads = NOT_SHOWN, shown_trap = NOT_SHOWN;
// Set while refresh_status_fields runs; a nested call returns at once instead of walking the
// fields again from inside a write.
bool refreshing = false;
constexpr uint64_t MMSTATS_CALM = 16;   // collections shown without colour
int fields_alive = 0;   // StatusFields made, so that a line without any costs nothing

// A workspace without objects has no table to walk.
int object_limit() { return is_pocket_word(root_slot(RS_GUI_OBJECTS)) ? gui_object_limit() : 0; }

// Recounts from scratch. line_events calls it on each line while the count is 0, which is how a
// newly made field is noticed; once the count is above 0, only a new workspace brings a recount.
bool any_fields() {
    fields_alive = 0;
    for (int k = 1; k < object_limit(); k++)
        if (int32_t* h = gui_head(k); h && h[H_CLASS] == CC_STATUSFIELD) fields_alive++;
    return fields_alive > 0;
}

pocket* red_value() {
    pocket* p = pocket_alloc(ET_INT32, 1, 3);
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    d[0] = 255, d[1] = 0, d[2] = 0;
    return p;
}

// Red, or the field's own colour again.
void colour_fields(int code, bool red) {
    for (int k = 1; k < object_limit(); k++) {
        int32_t* h = gui_head(k);
        if (!h || h[H_CLASS] != CC_STATUSFIELD || status_field_code(k) != code) continue;
        if (red) {
            gui_store(k, REC_PROPS + PX_FCOL, red_value());
            gui_set_given(k, PX_FCOL, true);
        } else if (gui_given(k, PX_FCOL)) {
            // Going back from red stores the empty numeric and clears the given flag together, so
            // the field counts as having no FCol of its own.
            gui_store(k, REC_PROPS + PX_FCOL, add_ref(shared_empty_numeric()));
            gui_set_given(k, PX_FCOL, false);
        }
        status_field_repaint(k);
    }
}

void write_number(int code, int64_t v) {
    // The longest 64-bit number, -9223372036854775808, takes 20 characters and a terminator, so 24
    // is enough for both buffers.
    char16_t text[24];
    char digits[24];
    snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v));
    int i = 0;
    for (; digits[i]; i++) text[i] = char16_t(digits[i]);
    text[i] = 0;
    set_status_text(code, text);
}

// The configured value of a parameter, 1 when unset.
int64_t configured(int id) {
    int64_t v = sysvar_clear_value(id);
    return v < 0 ? 1 : v;
}

// Text and colour are touched only when the value differs from the last one. With threads going
// from 1 to 2, the field gets the text "2" and turns red; the next line finds 2 again and returns
// at once.
void show_if_changed(int code, int64_t* shown, int64_t now, bool red) {
    if (*shown == now) return;
    *shown = now;
    write_number(code, now);
    colour_fields(code, red);
}

bool trap_in_force() {
    word* slot = sysvar_slot_quiet(SV_TRAP);
    return slot && is_pocket_word(*slot) && pocket_element_count(as_pocket(*slot)) != 0;
}

void forget_shown() { shown_io = shown_ml = shown_dq = shown_si = shown_threads = shown_trap = NOT_SHOWN; }

// The memory manager's compactions and collections, as "compactions/collections";
// red once the heap had to be compacted or collected often.
void refresh_mmstats() {
    // Two 64-bit counts of up to 20 digits, the slash and the terminator need 42 characters at
    // most.
    char digits[48];
    snprintf(digits, sizeof digits, "%llu/%llu", static_cast<unsigned long long>(g_compaction_count),
             static_cast<unsigned long long>(g_collection_count));
    char16_t text[48];
    int i = 0;
    for (; digits[i]; i++) text[i] = char16_t(digits[i]);
    text[i] = 0;
    set_status_text(SF_MMSTATS, text);
    colour_fields(SF_MMSTATS, g_compaction_count != 0 || g_collection_count > MMSTATS_CALM);
}

event_hook_fn previous_hook = nullptr;

void line_events(uint32_t code) {
    // The hook that was installed earlier runs first, for every event code, so chaining does not
    // take events away from it.
    if (previous_hook) previous_hook(code);
    if (code == EVENT_NEXT_LINE && (fields_alive || any_fields())) refresh_status_fields(false);
    if (code == EVENT_NEW_WORKSPACE && any_fields()) {
        // CurObj is not among the codes refresh_status_fields handles, so its text has to be
        // cleared here.
        set_status_text(SF_CUROBJ, u"");
        refresh_status_fields(true);
    }
}

}  // namespace

int status_field_code(int field) {
    if (!gui_given(field, PX_STYLE)) return SF_NONE;
    word v = gui_value(field, REC_PROPS + PX_STYLE);
    for (const style_name& s : style_codes)
        if (gui_text_equals(v, s.name)) return s.code;
    return SF_NONE;
}

void set_status_text(int code, const char16_t* text) {
    for (int k = 1; k < object_limit(); k++) {
        int32_t* h = gui_head(k);
        if (!h || h[H_CLASS] != CC_STATUSFIELD || status_field_code(k) != code) continue;
        gui_store(k, REC_PROPS + PX_TEXT, gui_text_value(text));
        gui_set_given(k, PX_TEXT, true);
        status_field_repaint(k);
    }
}

void status_current_object(int n) {
    if (!fields_alive) return;
    word path = gui_head(n) ? gui_value(n, REC_PATH) : 0;
    char16_t text[PATH_TEXT_MAX];
    uint64_t len = path && gui_is_text(path) ? gui_count(path) : 0;
    // A longer path is cut to PATH_TEXT_MAX - 1 characters to leave room for the terminator; a
    // missing or non-text path gives an empty text.
    if (len >= PATH_TEXT_MAX) len = PATH_TEXT_MAX - 1;
    const char16_t* from = len ? static_cast<const char16_t*>(pocket_data(as_pocket(path))) : nullptr;
    for (uint64_t i = 0; i < len; i++) text[i] = from[i];
    text[len] = 0;
    set_status_text(SF_CUROBJ, text);
}

void pause_status_fields(const char16_t* text, bool red) {
    set_status_text(SF_PAUSE, text);
    if (red) colour_fields(SF_PAUSE, true);
}

const char16_t* status_key_text(int code) {
    // The & binds tighter than the ?:, so the low bit, the toggle state, picks the text, not
    // whether the key is held down.
    for (key_row& k : keys)
        if (k.code == code) return GetKeyState(k.vk) & 1 ? k.on : u"";
    return u"";
}

void refresh_key_fields(bool reset) {
    for (key_row& k : keys) {
        int now = GetKeyState(k.vk) & 1;
        if (!reset && now == k.last) continue;
        k.last = now;
        set_status_text(k.code, now ? k.on : u"");
    }
}

int refresh_status_field(bool reset, int code) {
    if (code < SF_DQLEN || code > SF_MMSTATS) return code - SF_DQLEN;
    // Forgets the values of all codes, not just this one, so the others are rewritten at their
    // next refresh too.
    if (reset) forget_shown();
    switch (code) {
        case SF_DQLEN: show_if_changed(code, &shown_dq, gui_queue_live_count(), false); break;
        case SF_TRAP: {
            // Only the colour tells the trap state: this case writes no text.
            int64_t now = trap_in_force();
            if (now != shown_trap) {
                shown_trap = now;
                colour_fields(code, now != 0);
            }
            break;
        }
        case SF_SI: {
            int64_t n = si_listed_count();
            show_if_changed(code, &shown_si, n, n != 0);
            break;
        }
        // Red means the index origin differs from the configured one: with 1 configured, a current
        // 0 shows as a red "0".
        case SF_IO: show_if_changed(code, &shown_io, current_io(), current_io() != configured(SV_IO)); break;
        case SF_ML: show_if_changed(code, &shown_ml, current_ml(), current_ml() != configured(SV_ML)); break;
        case SF_THREADCOUNT: {
            int64_t n = thread_count();
            show_if_changed(code, &shown_threads, n, n >= 2);
            refresh_mmstats();
            break;
        }
        case SF_MMSTATS: refresh_mmstats(); break;
        default: break;
    }
    return 0;
}

void refresh_status_fields(bool reset) {
    if (refreshing) return;
    refreshing = true;
    if (reset) forget_shown();
    static const int codes[] = {SF_IO, SF_ML, SF_DQLEN, SF_SI, SF_TRAP, SF_THREADCOUNT, SF_MMSTATS};
    // Passes false because the values were already forgotten above; passing reset on would wipe,
    // at each code, what the codes before it had just recorded.
    for (int c : codes) refresh_status_field(false, c);
    refresh_key_fields(reset);
    refreshing = false;
}

void status_fields_install() {
    // Without this test a second install would save line_events as its own previous hook, and the
    // first event would recurse without end.
    if (event_hook_table[EH_WINDOW_MANAGER] == line_events) return;
    previous_hook = event_hook_table[EH_WINDOW_MANAGER];
    event_hook_table[EH_WINDOW_MANAGER] = line_events;
}
