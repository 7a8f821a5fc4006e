// The GUI object model's shared declarations: the object table kept in the
// workspace, classes, properties, event names and the services the system
// functions of gui_wfns.cpp and the event files share.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"
#include "gui_tables.h"
#include "heap.h"

void gui_install();
void gui_tables_install();   // I-beams 2031 (0 and 5) and 2401

// ---- classes (codes as the class-name table numbers them) ----
enum gui_class : int {
    GC_ROOT = 0, GC_FORM = 1, GC_BUTTON = 2, GC_STATIC = 3, GC_EDIT = 4, GC_LABEL = 5, GC_GROUP = 11,
    GC_TIMER = 31, GC_SUBFORM = 44, GC_NAMESPACE = 45,
};
enum : int {
    GC_CLASS = 34, GC_OCXCLASS = 58, GC_OCXCONTROL = 59, GC_VBXCONTROL = 60, GC_OLESERVER = 61,
    GC_ACTIVEXCONTROL = 75, GC_NETTYPE = 84,
};
constexpr int GUI_CLASS_COUNT = 90;
const char16_t* gui_class_name(int code);
int gui_class_of_name(const char32_t* text, uint64_t n);   // -1 when unknown
bool gui_class_built(int code);                              // has a native part here
bool gui_may_own(int parent_cls, int child_cls);

// ---- properties ----
struct gui_property {
    int id;
    const char16_t* name;
    uint8_t kind;        // value rule, gui_props.cpp
    uint8_t read_only;
};
extern const gui_property gui_properties[];
extern const int gui_property_count;
int gui_property_index(const char32_t* text, uint64_t n);   // -1 when unknown
bool gui_class_has_property(int cls, int index);
const int8_t* gui_positional_properties(int cls);          // indices, -1 ended
int gui_property_of_id(int id);
// A property index below PX_COUNT is one built here with its value rule; an
// index PX_COUNT + id stands for any other property of the table, whose value
// is kept as given.
int gui_property_resolve(int cls, const char32_t* text, uint64_t n);   // -1 when the class has none
int gui_prop_id(int index);
bool gui_property_known(const char32_t* text, uint64_t n);   // a name of the table
bool gui_prop_settable(int cls, int index);

// Property indices used by name in the code.
enum : int {
    PX_TYPE, PX_CAPTION, PX_INTERVAL, PX_TEXT, PX_POSN, PX_SIZE, PX_FCOL, PX_BCOL, PX_STYLE, PX_COORD,
    PX_STATE, PX_DEFAULT, PX_CANCEL, PX_BORDER, PX_ACTIVE, PX_VISIBLE, PX_EVENT, PX_SIZEABLE, PX_MOVEABLE,
    PX_DATA, PX_ATTACH, PX_TEXTSIZE, PX_HANDLE, PX_HINT, PX_TIP, PX_MAXLENGTH, PX_PASSWORD, PX_READONLY,
    PX_VALUE, PX_APLVERSION, PX_KEEPONCLOSE, PX_TABINDEX, PX_METHODLIST, PX_CHILDLIST, PX_EVENTLIST,
    PX_PROPLIST, PX_COUNT
};

// A name looked up as lookup_name_text does, the answer remembered while
// the names it passes stand (gui_name_memo.cpp).
pocket* gui_lookup_name(const char32_t* text, uint64_t n);
// The same answer for a name held as a character vector, found only
// among those remembered: false when it must be looked up as text.
bool gui_lookup_name_remembered(word text, pocket** node);

// ---- events ----
// -1 when unknown; any case (*exact: the name is spelt as the table spells it)
int gui_event_number(const char32_t* text, uint64_t n, bool* exact = nullptr);
int gui_event_number_exact(const char32_t* text, uint64_t n);   // the name as the table spells it
const char16_t* gui_event_name(int number);                 // nullptr when unnamed
uint32_t gui_event_flags(int number);                       // EF_ bits, 0 when unnamed
bool gui_class_has_event(int cls, int number);
int gui_event_count();
int gui_event_at(int i, const char16_t** name);   // the number of table entry i
constexpr int GUI_PROPERTY_IDS = 446;
extern const char16_t* const gui_property_names[GUI_PROPERTY_IDS];
pocket* gui_event_list(int cls);                            // counted nested vector of names
pocket* gui_method_list(int cls);
// The names of a class, one list at a time: 0 properties, 1 events, 2
// methods, 3 the classes it may own.
void gui_class_names(int cls, int list, void (*fn)(const char16_t* name, void* context), void* context);

// ---- the object table (root slot 0 of the workspace) ----
// Record of object k: a nested vector of REC_PROPS + PX_COUNT items.
constexpr int REC_HEAD = 0;      // int32: number, class, parent, serial, given bits low, given bits high, flags, thread
constexpr int REC_PATH = 1;      // display path of the namespace ("#.F.B"), wchar16
constexpr int REC_HANDLERS = 2;  // nested vector of handler entries, ascending event number
constexpr int REC_PROPS = 3;     // then one value per property index (given ones only)
enum : int { H_NUMBER, H_CLASS, H_PARENT, H_SERIAL, H_GIVEN_LO, H_GIVEN_HI, H_FLAGS, H_THREAD, H_WORDS };
constexpr int32_t OF_KEEP_ON_CLOSE = 1;   // made by ⎕WC without a left argument
constexpr int32_t OF_GOES_WITH_SPACE = 4;   // unnamed, not kept by its record: goes with its namespace
// ItemGroups and a band's Index kept from origin 0 (kept_indices.h); records
// of older workspaces lack it
constexpr int32_t OF_INDICES_FROM_ZERO = 8;
// a band's Index is its place in the bar as it stands, kept whenever the
// order changes; records of older workspaces lack it
constexpr int32_t OF_BAND_PLACE_KEPT = 16;

inline word* gui_items(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }
void gui_table_check();                         // makes the table when the workspace has none
int gui_object_limit();                         // highest number + 1
int trim_gui_tables();                          // in place; 1 when words went back to the heap
// Table items: 0 the event queue's messages, 1 the shared answers
// (gui_shared_answers.cpp), 2 the queue's ends and slots, 3 the object vector
// (item k-1 the record of object k, or a zero scalar when k is free), 4 the
// row list of OCXClass and Class objects (gui_rows.cpp).
constexpr int T_QUEUE = 0, T_SHARED = 1, T_QUEUE_ENDS = 2, T_OBJECTS = 3, T_ROWS = 4;
constexpr int T_OTHER = 5;   // the values kept as given (gui_other_props.cpp)
// Moves on whenever the object table changes shape: a table made, a record
// added, dropped or replaced, a head, path or handler list replaced, the
// object vector grown or trimmed. With the heap's code epoch (which moves when pockets move) it
// tells whether a record found before is still the one.
extern uint64_t gui_table_stamp;
inline void gui_table_changed() { gui_table_stamp++; }
// The object table as a memo saw it: what it found holds while the mark does.
struct gui_table_mark {
    word table;
    uint64_t stamp, epoch;
};
inline gui_table_mark gui_table_now() { return {root_slot(RS_GUI_OBJECTS), gui_table_stamp, g_code_epoch}; }
inline bool gui_table_unchanged(const gui_table_mark& m) {
    return m.stamp == gui_table_stamp && m.epoch == g_code_epoch && m.table == root_slot(RS_GUI_OBJECTS);
}
// The record and head last found, one memo for each of a few objects: a
// call into an object asks for them again and again, and an event moves
// between an object and its parents.
struct gui_record_memo {
    int n;
    gui_table_mark seen;
    pocket* record;
    int32_t* head;
};
constexpr int GUI_RECORD_MEMOS = 4;   // tuned: a power of two, chosen by the object's number
extern gui_record_memo gui_last_records[GUI_RECORD_MEMOS];
// The record of object n: nullptr when free; moves with the heap.
inline pocket* gui_record_walk(int n) {
    word t = root_slot(RS_GUI_OBJECTS);
    if (!is_pocket_word(t) || n < 1) return nullptr;
    word o = gui_items(t)[T_OBJECTS];
    if (uint64_t(n) > pocket_element_count(as_pocket(o))) return nullptr;
    word r = gui_items(o)[n - 1];
    return is_pocket_word(r) && pocket_kind_of(as_pocket(r)) == KIND_NESTED_ARRAY ? as_pocket(r) : nullptr;
}
const gui_record_memo& gui_record_remember(int n);   // walked, and kept
inline const gui_record_memo& gui_record_found(int n) {
    const gui_record_memo& m = gui_last_records[n & (GUI_RECORD_MEMOS - 1)];
    if (m.n == n && gui_table_unchanged(m.seen)) [[likely]]
        return m;
    return gui_record_remember(n);
}
inline pocket* gui_record(int n) { return gui_record_found(n).record; }
inline int32_t* gui_head(int n) { return gui_record_found(n).head; }   // the record's int32 head
inline int gui_class_of(int n) {    // -1 when n is free
    int32_t* h = gui_head(n);
    return h ? h[H_CLASS] : -1;
}
inline int gui_parent_of(int n) {   // 0 when n is free
    int32_t* h = gui_head(n);
    return h ? h[H_PARENT] : 0;
}
int gui_new_record(int cls, int parent, pocket* path_counted);
void gui_drop_record(int n);                    // and its children's records
void gui_store(int n, int item, pocket* counted);
// The value of a property kept as given (by id), not counted, 0 when none.
word gui_other_value(int n, int id);
void gui_other_store(int n, int id, pocket* counted);
void gui_other_copy(word table, int old, int32_t old_serial, int n);   // from a table being copied
// Each id object n keeps a value for (ids gathered first: fn may store).
void gui_other_each(int n, void (*fn)(int id, void* context), void* context);
void gui_other_drop(int n, int id);   // the kept value goes; the property reads its default
word gui_value(int n, int item);                // not counted; 0 when none
bool gui_given(int n, int prop);
void gui_set_given(int n, int prop, bool on);
int gui_object_of_space(pocket* ns);           // 0 when the namespace is no object
void gui_link_space(pocket* ns, int n);
pocket* gui_space_of_object(int n);            // nullptr when gone; by its path
int gui_object_of_value(word v);               // a reference or name; 0 when no object
int gui_serial_next();
void gui_serials_after_load();

// ---- text helpers ----
bool gui_is_text(word v);
uint64_t gui_text(word v, char32_t* buf, uint64_t cap);   // DOMAIN / RANK as path_text_of
// A character vector's characters where they lie (valid until the heap
// next moves): false when v is no simple character vector.
struct gui_text_view {
    const void* data;
    unsigned type;
    uint64_t n;
};
inline bool gui_text_view_of(word v, gui_text_view* out) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) != 1) return false;
    unsigned type = pocket_type(p);
    if (type != ET_WCHAR8 && type != ET_WCHAR16 && type != ET_WCHAR32) return false;
    out->data = pocket_data(p);
    out->type = type;
    out->n = pocket_shape(p)[0];
    return true;
}
bool gui_text_view_is(const gui_text_view& v, const char32_t* t, uint64_t n);   // exactly these n characters
pocket* gui_text_value(const char16_t* s);
// The same from a short ASCII text (at most 63 characters are taken).
pocket* gui_ascii_text(const char* s);
bool gui_text_equals(word v, const char* ascii);
bool gui_text_equals_any_case(word v, const char* ascii);
// A Button's Style of a push button: Push, or DefPush drawn as the default.
bool gui_push_style(word style);
int64_t gui_int_of(word v, bool* ok);
// Element i of a simple numeric array as a real number (else DOMAIN ERROR);
// gui_real_at answers false instead.
double gui_num_at(word v, uint64_t i);
bool gui_real_at(word v, uint64_t i, double* out);
// x a whole number that an int64_t holds, compared before it is cast:
// casting a number past what the integer type holds is undefined.
inline bool gui_whole(double x) {
    return x >= -9223372036854775808.0 && x < 9223372036854775808.0 && x == double(int64_t(x));
}
// x as an int, truncated, held at the int's ends when past them (0 for NaN):
// for a number an event's message gives to a window, which takes no check.
inline int gui_int_clamped(double x) {
    return !(x == x) ? 0 : x <= -2147483648.0 ? INT32_MIN : x >= 2147483647.0 ? INT32_MAX : int(x);
}
// x a whole number from lo to hi, tested the same way.
inline bool gui_whole_in(double x, double lo, double hi) { return x >= lo && x <= hi && gui_whole(x); }
// Element i as a real whole number from lo to hi; false (nothing signalled)
// for anything else, so that the caller's refusal names the value's place.
bool gui_whole_at(word v, uint64_t i, double lo, double hi, int64_t* out);
uint64_t gui_count(word v);
// A reference or ⎕NULL: one item that is no array of numbers or characters.
bool gui_is_lone_item(word v);
// An array with no items; a reference or ⎕NULL is not one, whatever it counts.
bool gui_empty_array(word v);

// ---- property values ----
// Checks the value for the object's class and gives what ⎕WG answers
// (counted); signals the property's error.
int gui_check_value(int cls, int prop, word value, pocket** out);   // error code, 0 when valid
// One colour as FCol and BCol take it, and its stored form (counted); error code.
int gui_colour_check(word v, pocket** out);
// After a refusal: the message of a keyword refused ("Invalid Attachment: "
// and the value's text), nullptr when the refusal was of another kind.
// It holds at most GUI_REFUSAL_UNITS UTF-16 units with its ending 0.
constexpr uint64_t GUI_REFUSAL_SHOWN = 256;   // characters of the value a refusal shows
constexpr uint64_t GUI_REFUSAL_UNITS = 64 + 2 * GUI_REFUSAL_SHOWN + 1;
const char16_t* gui_value_refusal();
void gui_value_refusal_clear();
// A keyword among names (exactly as spelt); a refusal says prefix and the value.
int gui_keyword_check(word v, const char* const* names, int* index, const char* prefix);
// The same, the names matched in any case.
int gui_keyword_check_any_case(word v, const char* const* names, int* index, const char* prefix);
// A Style among names in any case; anything else is refused as no style.
int gui_style_name_check(word v, const char* const* names, int* index);
// The default ⎕WG answer of an ungiven property (counted).
pocket* gui_default_value(int n, int cls, int prop);
int gui_default_border(int n, int cls);   // the Border of object n (0: none yet) when not given
// The Event property's handlers from a value (the working list of ⎕WC/⎕WS).
// The list in `list` (counted, replaced) edited by an Event value; error code.
// n: the object the events are set on (0 while it is being made), whose own
// event names gui_object_event_name_hook resolves.
int gui_parse_event_value(word value, temps_node* list, int n = 0);
// Event names of an object beyond its class's: the number, or -1.
extern int (*gui_object_event_name_hook)(int n, const char32_t* name, uint64_t len);
word gui_entry_designation(word entry);
// What item 2 of an event message holds: the entry's designation, or for
// the handler of every event (key 0) the event that occurred (counted).
pocket* gui_entry_message_designation(word entry, int event);
word gui_entry_value(word entry);
bool gui_entry_extra(word entry, word* extra);
pocket* gui_event_property(int n);

// Where a child stands among its owner's children (TabIndex moves it): a
// key that orders them.
int64_t gui_child_order_key(int k);
int gui_child_position(int k);   // from 0
// Moves child k to place at (from 0) among its siblings, last when past
// them; every sibling then keeps its place as its given TabIndex.
void gui_child_place(int k, int64_t at);

// ---- windows (gui_windows.cpp) ----
uintptr_t gui_window_handle(int n);     // 0 when the object has no window
void gui_window_make(int n);
void gui_window_drop(int n);
void gui_window_adopted(int n);          // its owner changed
void gui_window_sync(int n, int prop);   // a property the window shows was set
// Its window's place stated again as its given Posn and Size in its own Coord.
void gui_restate_in_own_units(int n);
void gui_window_other_sync(int n, int id);   // one kept as given (by id) was set
// The object whose window has this handle, 0 when none lives.
int gui_object_of_handle(uintptr_t handle);
// A Static's frame or box by its Style (an SS_ look; a black frame when none is given).
uint32_t gui_static_look(int n);
// Two numbers as a float vector (counted).
pocket* gui_float_pair(double a, double b);
// ⎕WG of a property the window answers (counted); null when the record does.
pocket* gui_window_value(int n, int prop);
void gui_windows_reset();
void gui_windows_after_load();

// ---- events (event_queue.cpp and the event files beside it) ----
void gui_object_destroyed(int n);
void gui_queue_handled_event(int obj, int event);
// Names the object and its handler's event in items 0 and 1 of the message
// and queues it; whether the queue was empty before.
bool gui_queue_message(int obj, int event, temps_node* message);
// Posts an event with its message (held in a node): queued when the
// object's action for it runs a callback or ends ⎕DQ; non-zero when a
// callback takes it.
int gui_post_message(int obj, int event, temps_node* message);
// Queues the event, handler or not, behind what is already queued for the
// object, so that its default processing runs after those events; false
// (and nothing queued) when nothing of the object's is waiting.
bool gui_queue_behind_object(int obj, int event);
// Runs the object's callback for the event at once when its handler is a
// callback: the message is its name, the handler's event and the items of
// extra. *ran: 1 when it ran, 0 when no callback takes it, -1 when it failed.
// Its value (counted), or null.
// An event's message: two places for the name and event, then extra's
// items; extra is held in *hold and the message in *msg (the caller pops
// both, msg first).
void gui_event_message_make(word extra, temps_node* hold, temps_node* msg);
pocket* gui_run_event_now(int n, int event, word extra, int* ran);
// The object's name as its messages give it (counted).
pocket* gui_object_name_value(int n);
void gui_timer_started(int n);   // a Timer made or its Interval set: armed anew
void gui_reset_events();
void gui_timers_after_load();   // the active Timer objects of a loaded workspace run again
void gui_timer_resume(int n);   // a Timer brought in by a copy runs when active
// ---- window timers (gui_timers.cpp) ----
void gui_timer_set(int n, uint64_t ms);   // 0 stops it
uint64_t gui_timers_pump();               // serves due ticks; the next due time, 0 when none armed
void gui_timers_reset();
bool gui_timer_armed(int n);
void gui_foreign_space(pocket* ns);                                       // gui_copy.cpp
void gui_copied_space(pocket* source, pocket* copy, word source_table);
void gui_space_cloned(pocket* source, pocket* copy);                      // ⎕NS of an object
void gui_state_capture(pocket* source, pocket* copy);                     // ⎕OR of an object
// MDITile, MDICascade and MDIArrange on an MDIClient: whether the event was
// one of them (mdi_wrappers.cpp).
bool mdi_method(int n, int event, word message);
void mdi_tile(int client, bool horizontal);
void mdi_cascade(int client);
void quad_nq_gui_monadic();
void quad_nq_gui_dyadic();
void quad_dq();
// The handler entry of an object's event: action code and the entry (not
// counted), 0 when none.
int gui_handler(int n, int event, word* entry);
extern int gui_running_object;   // object whose callback runs, 0 when none
// The object whose callback the innermost ⎕DQ has started, 0 when none.
int gui_frame_callback_object();
// A callback started by ⎕DQ has returned: the loop goes on from its frame.
void gui_dq_resume();
bool gui_frame_is_nq(pocket* f);
// Control requests of the service reach the root object's ServiceNotification.
void gui_service_install();
// The session's editor events, on the root object (the editor's hook).
int session_editor_event(int event);
// ⎕SR serves GUI events while it reads.
void gui_sr_install();
