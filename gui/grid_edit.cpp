// In-cell editing of a Grid: input modes and their key, the "TavrelGridEdit"
// editor, loading the current cell into its Input and the commit that
// validates it and raises CellChange or CellError.
#include <cstring>

#include "grid_edit.h"
#include "grid_record.h"
#include "grid_select.h"
#include "coords.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "sysvars.h"
#include "window_classes.h"
#include "wndproc.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/message_beep.h"
#include "../platform/windows/window_extras.h"

namespace {

// Slots of the window data lists.
constexpr int32_t HWD_GRID_EDIT = 5801;        // Grid: its editor window
constexpr int32_t HWD_INPUT_CHANGED = 5802;    // Input: altered since loaded
constexpr int32_t HWD_MULTILINE_LOCK = 5803;   // Grid: a line break the Edit cannot show
constexpr int32_t HWD_TYPING_BLOCKED = 5804;   // target window: typed characters refused
constexpr int32_t HWD_GRID_LOADING = 5805;     // Grid: a value is being loaded
constexpr int32_t HWD_INPUT_CHECK = 5806;      // check-box Input: 2 checked, 1 not
constexpr int GC_COMBO = 13, GC_SPINNER = 57, GC_DATETIME = 78, GC_COMBOEX = 79;
constexpr int CELL_CHANGE = 150, CELL_ERROR = 157;
constexpr unsigned BEEP_OK = 0;   // MB_OK

// The position in this table is the mode number used throughout: 2 and 3 are the fixed forms of 0
// and 1, and 4 is AutoEdit. Reordering the names would change what every numeric test below means.
const char* const mode_names[] = {"Scroll", "InCell", "AlwaysScroll", "AlwaysInCell", "AutoEdit"};

HWND grid_window(int n) { return HWND(gui_window_handle(n)); }

// Looked up on the first call and kept; -2 marks "not asked yet". Callers test for >= 0 before
// using the id, so a negative result means there is no such property.
int mode_id() {
    static int id = -2;
    if (id == -2) id = gui_property_id(u"InputMode");
    return id;
}

int mode_key_id() {
    static int id = -2;
    if (id == -2) id = gui_property_id(u"InputModeKey");
    return id;
}

bool style_is(int n, const char* ascii) {
    word s = gui_value(n, REC_PROPS + PX_STYLE);
    return gui_given(n, PX_STYLE) && s && gui_is_text(s) && gui_text_equals(s, ascii);
}

// A button whose style was not given counts as a push button, so only an explicit other style
// makes the Input behave as a check box below.
bool push_button(int input) {
    word s = gui_value(input, REC_PROPS + PX_STYLE);
    return !gui_given(input, PX_STYLE) || !s || gui_push_style(s);
}

int multiline_lock(int n) { return int(hwnd_data_find(grid_window(n), HWD_MULTILINE_LOCK)); }

// The mouse cursor set where it is, so that its shape is asked for again.
void refresh_cursor() {
    POINT p;
    if (GetCursorPos(&p)) SetCursorPos(p.x, p.y);
}

// Actions 0 and 101 leave the work to the caller; after any other one the caller skips its own
// store or beep.
bool callback_takes(int action) { return action != 0 && action != 101; }

// An event's extra items: row, column, then the rest, in ⎕IO.
pocket* cell_message(int64_t row, int64_t col, word value, int64_t trow, int64_t tcol, bool targets) {
    int io = current_io();
    pocket* m = pocket_alloc(ET_NESTED, 1, 5);
    word* w = gui_items(as_word(m));
    for (int i = 0; i < 5; i++) w[i] = 0;
    w[0] = as_word(int_scalar_from_i64(row + io));
    w[1] = as_word(int_scalar_from_i64(col + io));
    // The message holds its own reference, so releasing the message leaves the caller's value
    // alive.
    w[2] = as_word(add_ref(as_pocket(value)));
    // Without targets both items are a plain -1, not shifted by the origin. In origin 1, row 0 and
    // column 2 go out as 1 and 3, and a missing target as -1 -1.
    w[3] = as_word(int_scalar_from_i64(targets ? trow + io : -1));
    w[4] = as_word(int_scalar_from_i64(targets ? tcol + io : -1));
    return m;
}

// CellError: the empty or invalid value with the cell and the target.
int post_cell_error(int n, int64_t col, int64_t row, word value, int64_t tcol, int64_t trow, bool targets) {
    temps_node m;
    // The message stays on the temps list while the event runs, and leaves the list before its
    // reference is released.
    temps_push(&m, cell_message(row, col, value, trow, tcol, targets));
    int action = gui_post_event(n, CELL_ERROR, m.pocket);
    temps_pop(&m);
    release_slot(&m.pocket);
    return action;
}

LRESULT edit_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);

// A failed class query leaves the pointer null, so the next call asks again; meanwhile the editor
// falls back on DefWindowProcW.
WNDPROC system_edit_proc() {
    static WNDPROC proc = nullptr;
    if (!proc) {
        WNDCLASSW wc{};
        if (GetClassInfoW(0, u"Edit", &wc)) proc = wc.lpfnWndProc;
    }
    return proc;
}

LRESULT edit_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC base = system_edit_proc();
    switch (msg) {
        case WM_SETFOCUS: case WM_LBUTTONUP: {
            // the editor never keeps the focus: it goes to the Input or the Grid
            int n = grid_of_window(GetParent(w));
            // Returning without the Edit's own procedure means the editor itself never handles
            // gaining the focus.
            if (n) grid_focus_input(n);
            if (msg == WM_LBUTTONUP) {
                if (n) grid_forward_mouse(w, msg, lp);
                // The system Edit takes the capture on the button press and would release it in
                // its own button-up handling, which is skipped here, so it has to be given back by
                // hand.
                if (GetCapture() == w) ReleaseCapture();
            }
            return 0;
        }
        case WM_NCCALCSIZE:
            if (lp) {
                // lp points to a RECT or to an NCCALCSIZE_PARAMS, whose first member is a RECT, so
                // one cast serves both. Taking a pixel off each side leaves the frame that
                // WM_NCPAINT draws: 0 0 10 10 becomes 1 1 9 9.
                RECT* r = reinterpret_cast<RECT*>(lp);
                r->left++, r->top++, r->right--, r->bottom--;
            }
            return 0;
        case WM_NCPAINT:
            grid_editor_frame_paint(w, GetParent(w));
            return 0;
        default: return base ? CallWindowProcW(base, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
    }
}

}  // namespace

// The InputMode property wins when it holds text; otherwise the Grid's field decides. Text that
// matches none of the names reads as Scroll.
int grid_stored_input_mode(int n) {
    word v = mode_id() >= 0 ? gui_other_value(n, mode_id()) : 0;
    if (!v || !gui_is_text(v)) return grid_field_get(n, GD_INPUT_MODE);
    for (int k = 0; k < 5; k++)
        if (gui_text_equals(v, mode_names[k])) return k;
    return 0;
}

// What the Grid acts on: the two Always modes fold into Scroll and InCell, AutoEdit stays 4, and 5
// appears only while a line break locks the cell. The lock is tested first, so it overrides even
// the fixed modes.
int grid_effective_input_mode(int n) {
    if (multiline_lock(n)) return 5;
    int m = grid_stored_input_mode(n);
    return m == 2 ? 0 : m == 3 ? 1 : m;
}

// Returns the mode as it was. AlwaysScroll, AlwaysInCell and AutoEdit are the program's choice and
// are never replaced here.
int grid_set_input_mode(int n, int mode) {
    int old = grid_stored_input_mode(n);
    if (old == 2 || old == 3 || old == 4) return old;
    grid_field_set(n, GD_INPUT_MODE, mode);
    // The property is written along with the field because reading prefers the property; a changed
    // field alone would go unnoticed behind its old text.
    if (mode_id() >= 0) gui_other_store(n, mode_id(), gui_text_value(mode == 1 ? u"InCell" : u"Scroll"));
    if (mode != old) refresh_cursor();
    return old;
}

void grid_toggle_input_mode(int n) {
    switch (grid_stored_input_mode(n)) {
        case 1: case 3: grid_set_input_mode(n, 0); break;
        case 4: {
            // The selection packs its start in the low and its end in the high 16 bits. AutoEdit
            // has no mode to switch, so the key collapses the selection to its end: 0x00050002 (2
            // to 5) becomes 0x00050005.
            uint32_t end = grid_edit_selection(n) >> 16;
            grid_set_edit_selection(n, end | end << 16);
            break;
        }
        case 0: case 2: grid_set_input_mode(n, 1); break;
        default: break;
    }
}

// Registers the class when it is not found and returns its name, which stays valid because the
// buffer is static. A name is cut at 63 characters to leave room for the terminator.
const char16_t* grid_edit_window_class() {
    static char16_t name[64];
    const char16_t* own = instance_class_name(u"TavrelGridEdit");
    int k = 0;
    while (own[k] && k < 63) name[k] = own[k], k++;
    name[k] = 0;
    WNDCLASSW wc{};
    if (!GetClassInfoW(program_instance(), name, &wc)) {
        wc.lpfnWndProc = edit_window_proc;
        wc.lpszClassName = u"TavrelGridEdit";
        register_class_from_record(&wc);
    }
    return name;
}

HWND grid_edit_window(int n) {
    HWND g = grid_window(n);
    return g ? HWND(hwnd_data_find(g, HWD_GRID_EDIT)) : 0;
}

HWND grid_create_edit_control(int n, bool right) {
    HWND g = grid_window(n);
    if (!g) return 0;
    // A Grid has at most one editor: the slot holds a single handle, so the earlier window goes
    // before a new one is made.
    grid_destroy_edit_window(n);
    // There is no WS_VISIBLE, so the 10 by 10 window stays hidden until it is placed and shown.
    uint32_t style = WS_CHILD | WS_CLIPSIBLINGS | ES_MULTILINE | (right ? ES_RIGHT : 0);
    HWND e = CreateWindowExW(0, grid_edit_window_class(), u"", style, 0, 0, 10, 10, g, 0, 0, nullptr);
    if (e) hwnd_slot_set(g, HWD_GRID_EDIT, uintptr_t(e), nullptr);
    return e;
}

void grid_destroy_edit_window(int n) {
    HWND g = grid_window(n);
    if (!g) return;
    // The slot is emptied before the window is destroyed, so messages sent during the destruction
    // no longer find an editor through grid_edit_window.
    HWND e = HWND(hwnd_slot_remove(g, HWD_GRID_EDIT));
    if (e) DestroyWindow(e);
}

void grid_edit_destroyed(int n) { grid_destroy_edit_window(n); }

int grid_current_input(int n) {
    return grid_input_object(n, grid_state_get(n, GS_CURRENT_COLUMN), grid_state_get(n, GS_CURRENT_ROW));
}

// The flag is set by grid_input_notified and cleared by loading and by the commit. An Input
// without a window counts as unchanged.
bool grid_input_changed(int input) {
    int cls = gui_class_of(input);
    if (cls == GC_OCXCONTROL || cls == 88 || cls == 83) return true;   // hosted controls always count
    HWND w = HWND(gui_window_handle(input));
    return w && hwnd_data_find(w, HWD_INPUT_CHANGED);
}

// Puts a cell's text into target, which is either the Input's own window or the Grid's editor
// standing in for it. The check state and the stored Text value are touched only when target is
// the Input's own window.
void grid_set_input_value(int n, int input, HWND target, const char16_t* text, int length, int flags) {
    HWND g = grid_window(n);
    int cls = gui_class_of(input);
    HWND own = HWND(gui_window_handle(input));
    static char16_t cut[1024];
    for (int i = 0; i < length; i++)
        if (text[i] == u'\r' || text[i] == u'\n') flags |= GT_LINES;
    // "ab", a line break and "cd" load as "ab" alone. The lock then makes the effective mode 5, so
    // that the shortened text is not taken for the whole cell.
    if (cls == GC_EDIT && !style_is(input, "Multi") && (flags & GT_LINES)) {
        // a one-line Edit shows the first line only; the cell reads as text
        int k = 0;
        while (k < length && k < 1023 && text[k] != u'\r' && text[k] != u'\n') cut[k] = text[k], k++;
        cut[k] = 0;
        text = cut, length = k;
        hwnd_slot_set(g, HWD_MULTILINE_LOCK, 1, nullptr);
    } else if (multiline_lock(n)) {
        // The next text that fits lifts the lock and puts the Grid back to Scroll, unless its mode
        // is one of the three that stay. The InputMode property is only rewritten when it already
        // has a value.
        hwnd_slot_remove(g, HWD_MULTILINE_LOCK);
        int stored = grid_stored_input_mode(n);
        if (stored != 2 && stored != 3 && stored != 4) {
            grid_field_set(n, GD_INPUT_MODE, 0);
            if (mode_id() >= 0 && gui_other_value(n, mode_id())) gui_other_store(n, mode_id(), gui_text_value(u"Scroll"));
        }
        if (stored != 0) refresh_cursor();
    }
    // Setting text or a check can send change notices back at once. The slot and the counter make
    // grid_input_notified ignore them, or a mere load would mark the Input as altered.
    hwnd_slot_set(g, HWD_GRID_LOADING, 1, nullptr);
    gui_quiet_change++;
    if (cls == GC_BUTTON && !push_button(input) && target == own) {
        // a check box shows the cell's truth
        bool on = length > 0 && !(length == 1 && text[0] == u'0');
        grid_input_check_set(own, on ? 1 : 0);
    }
    // A spinner gets its text but leaves the typing block as it is. A label or check box in its
    // own window gets no window text: the label is repainted from its Text value, and the check
    // box shows only its check.
    bool drop = cls == GC_SPINNER && target == own;
    if (!drop && !(target == own && (cls == GC_LABEL || (cls == GC_BUTTON && !push_button(input))))) {
        SetWindowTextW(target, text);
        // The block belongs to the target window and is renewed with each load, so a cell without
        // this flag lifts what the previous cell left behind.
        if (flags & 4) hwnd_slot_set(target, HWD_TYPING_BLOCKED, 1, nullptr);
        else hwnd_slot_remove(target, HWD_TYPING_BLOCKED);
    } else if (drop) {
        SetWindowTextW(target, text);
    }
    gui_quiet_change--;
    if (target == own && (cls == GC_EDIT || cls == GC_LABEL || cls == GC_COMBO || cls == GC_COMBOEX || cls == GC_SPINNER)) {
        // the text is the Input's Text value too
        gui_store(input, REC_PROPS + PX_TEXT, gui_text_value(text));
        gui_set_given(input, PX_TEXT, true);
        if (cls == GC_LABEL) InvalidateRect(own, nullptr, 1);
    }
    hwnd_slot_remove(g, HWD_GRID_LOADING);
    // What was just loaded counts as unaltered, including when something typed earlier had set the
    // flag.
    if (own) hwnd_slot_remove(own, HWD_INPUT_CHANGED);
}

// Returns the Input loaded, or 0 when the current cell has none or the Input has no window.
int grid_load_cell_input(int n) {
    int input = grid_current_input(n);
    HWND own = input ? HWND(gui_window_handle(input)) : 0;
    if (!input || !own) return 0;
    int flags = 0, length = 0;
    int64_t col = grid_state_get(n, GS_CURRENT_COLUMN), row = grid_state_get(n, GS_CURRENT_ROW);
    // formatted for display until editing begins
    bool display = grid_display_state(n);
    const char16_t* t = grid_cell_text(n, col, row, !display, &flags, &length);
    // the shared buffer is overwritten by the next read: a copy is loaded
    static char16_t text[1024];
    // Text beyond 1023 characters is cut so that the terminator fits the buffer.
    int k = length < 1023 ? length : 1023;
    if (t) memcpy(text, t, size_t(k) * sizeof(char16_t));
    text[k] = 0;
    static std::u16string shown;   // static: no destructor in a frame an error may cross
    if (display && (flags & GT_NUMERIC) && grid_formatted_number(n, col, row, &shown)) {
        k = int(shown.size() < 1023 ? shown.size() : 1023);
        memcpy(text, shown.data(), size_t(k) * sizeof(char16_t));
        text[k] = 0;
        // formatting may have moved the heap: the Input is found again
        input = grid_current_input(n);
        own = input ? HWND(gui_window_handle(input)) : 0;
        if (!input || !own) return 0;
    }
    grid_set_input_value(n, input, own, text, k, flags);
    // An Input that is not the Grid's child is represented by the editor, which gets the same text
    // and flags so that both agree.
    if (gui_parent_of(input) != n)
        if (HWND e = grid_edit_window(n)) grid_set_input_value(n, input, e, text, k, flags);
    return input;
}

// Handles a change notice from the current cell's Input or the editor; notices from other children
// and those caused by loading are dropped.
void grid_input_notified(int n, HWND child, int code) {
    HWND g = grid_window(n);
    if (!g || hwnd_data_find(g, HWD_GRID_LOADING) || gui_quiet_change) return;
    int input = grid_current_input(n);
    HWND own = input ? HWND(gui_window_handle(input)) : 0;
    if (!own) return;
    HWND e = grid_edit_window(n);
    bool change = code == EN_CHANGE || code == BN_CLICKED || code == 1 /* CBN_SELCHANGE */ || code == 5 /* CBN_EDITCHANGE */;
    if (!change || (child != own && child != e)) return;
    if (child == e && e) {
        // the editor stands in for the Input: what is typed there is the Input's text
        static char16_t buf[1024];
        GetWindowTextW(e, buf, 1024);
        // The copy into the Input would raise a change notice of its own, so it is made under the
        // same guards as a load.
        hwnd_slot_set(g, HWD_GRID_LOADING, 1, nullptr);
        gui_quiet_change++;
        SetWindowTextW(own, buf);
        gui_quiet_change--;
        hwnd_slot_remove(g, HWD_GRID_LOADING);
    }
    // An owner-drawn button keeps no check state of its own, so the click is toggled here. The
    // mask 0xF picks the button type out of the style.
    if (code == BN_CLICKED && child == own && gui_class_of(input) == GC_BUTTON && !push_button(input) &&
        (GetWindowLongPtrW(own, GWL_STYLE) & 0xF) == BS_OWNERDRAW)
        grid_input_check_set(own, !grid_input_check(own));   // drawn by the Grid: it keeps the check
    hwnd_slot_set(own, HWD_INPUT_CHANGED, 1, nullptr);
    if (code == EN_CHANGE || code == 5) grid_fit_input(n);   // what was typed may need more room
}

// An empty slot reads as 0, which is why unchecked is kept as 1 and checked as 2: 0 then means
// "never stored", and the button itself is asked.
int grid_input_check(HWND w) {
    uintptr_t k = hwnd_data_find(w, HWD_INPUT_CHECK);
    if (k) return k == 2 ? 1 : 0;
    return SendMessageW(w, BM_GETCHECK, 0, 0) ? 1 : 0;
}

void grid_input_check_set(HWND w, int on) {
    SendMessageW(w, BM_SETCHECK, on ? 1 : 0, 0);
    hwnd_slot_set(w, HWD_INPUT_CHECK, on ? 2 : 1, nullptr);
    InvalidateRect(w, nullptr, 0);
}

// Takes the editor away without committing. Only InCell falls back to Scroll; the other modes stay
// as they are.
void grid_discard_input(int n) {
    grid_place_edit_control(n, false, false, true);
    int stored = grid_stored_input_mode(n);
    if (stored == 1) grid_set_input_mode(n, 0);
}

// Marks one cell as set or not in a bit matrix shaped like the Grid. A position outside the shape
// is ignored.
void grid_cell_set_store(int n, int64_t col, int64_t row, bool on) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    if (col < 0 || row < 0 || col >= cols || row >= rows) return;
    // Bits run row by row, the highest bit of each byte first. With 4 columns, row 2 and column 1
    // give 2*4+1 = 9: byte 1, mask 0x80 >> 1 = 0x40.
    uint64_t i = uint64_t(row * cols + col);
    pocket* c = pocket_alloc_matrix(ET_BOOLEAN, uint64_t(rows), uint64_t(cols));
    uint64_t bytes = (uint64_t(rows) * uint64_t(cols) + 7) / 8;
    // The old bits are copied into a new matrix, not changed in place. If their count no longer
    // matches the Grid's shape they are dropped and every cell starts as set.
    word s = grid_extra(n, GX_CELL_SET);
    if (s && pocket_type(as_pocket(s)) == ET_BOOLEAN && pocket_element_count(as_pocket(s)) == uint64_t(rows * cols))
        memcpy(pocket_data(c), pocket_data(as_pocket(s)), bytes);
    else
        memset(pocket_data(c), 0xFF, bytes);   // unset reads as all set
    uint8_t* b = static_cast<uint8_t*>(pocket_data(c)) + (i >> 3);
    uint8_t m = uint8_t(0x80 >> (i & 7));
    *b = on ? (*b | m) : (*b & ~m);
    grid_extra_set(n, GX_CELL_SET, c);
    RECT r;
    HWND g = grid_window(n);
    if (g && grid_cell_rect_by_index(n, g, col, row, &r)) InvalidateRect(g, &r, 0);
}

// Ends the input of the current cell before a move to the target. False means the value was
// refused and the cell should not be left; true covers a stored value as well as nothing to store.
bool grid_commit_cell(int n, int64_t target_col, int64_t target_row, int initiator) {
    int64_t col = grid_state_get(n, GS_CURRENT_COLUMN), row = grid_state_get(n, GS_CURRENT_ROW);
    int input = grid_current_input(n);
    if (!input) return true;
    // The flag is read before it is cleared, and cleared before any event runs.
    bool changed = grid_input_changed(input);
    if (HWND own = HWND(gui_window_handle(input))) hwnd_slot_remove(own, HWD_INPUT_CHANGED);
    if (grid_display_state(n)) return true;   // the formatted text shows: nothing was typed
    pocket* value = nullptr;
    // The kinds group in pairs: -3 and 0 are refused with CellError, -2 and 1 are accepted with
    // CellChange. The negative one of each pair also marks the cell as not set.
    int kind = grid_input_value(n, input, &value);
    temps_node v;
    // Without a value the shared empty text stands in; the extra reference balances the release at
    // the end.
    temps_push(&v, value ? value : add_ref(shared_empty_char()));
    bool targets = initiator == n;
    bool result = true;
    switch (kind) {
        case -3: case 0: {
            int action = post_cell_error(n, col, row, v.pocket, target_col, target_row, targets);
            // an empty refusal always beeps; an invalid one only without a callback
            if (kind == -3 || !callback_takes(action)) MessageBeep(BEEP_OK);
            if (kind == -3) grid_cell_set_store(n, col, row, false);
            result = false;
            break;
        }
        case -2: case 1: {
            // An unaltered Input raises no CellChange and stores nothing, while a refusal above is
            // raised whether or not anything was altered.
            if (!changed) break;
            temps_node m;
            temps_push(&m, cell_message(row, col, v.pocket, target_row, target_col, targets));
            int action = gui_post_event(n, CELL_CHANGE, m.pocket);
            temps_pop(&m);
            release_slot(&m.pocket);
            if (callback_takes(action)) break;   // stored by the event's default processing
            // Reached only when the event left the store to this code, so the value is not stored
            // twice.
            grid_set_cell_value(n, col, row, v.pocket, true);
            if (kind == -2) grid_cell_set_store(n, col, row, false);
            break;
        }
        default: break;
    }
    temps_pop(&v);
    release_slot(&v.pocket);
    return result;
}

// Returns whether the key was used up. The modifiers are 1 for Shift, 2 for Ctrl and 4 for Alt.
bool grid_edit_key(int n, int vk, int modifiers) {
    word k = mode_key_id() >= 0 ? gui_other_value(n, mode_key_id()) : 0;
    if (k && !gui_is_text(k) && gui_count(k) >= 1) {
        // A key given without a second element means no modifiers: 113 is F2 alone, 113 2 is
        // Ctrl+F2. The match must be exact, and it comes before the Escape test, so Escape can
        // serve as the mode key.
        int key_vk = int(gui_num_at(k, 0)), key_mods = gui_count(k) > 1 ? int(gui_num_at(k, 1)) : 0;
        if (key_vk == vk && key_mods == modifiers) {
            // Editing begins before the mode is switched; AlwaysScroll never edits in the cell, so
            // it is left out.
            if (grid_stored_input_mode(n) != 2) grid_begin_cell_edit(n);
            grid_toggle_input_mode(n);
            return true;
        }
    }
    // Alt+Escape belongs to Windows, which uses it to switch windows, so it passes through.
    if (vk == VK_ESCAPE && !(modifiers & 4)) {
        grid_discard_input(n);
        grid_escape_selection(n);
        return true;
    }
    return false;
}

// The key may come from the Grid or from a window inside it; in the second case the parents are
// climbed until one belongs to a Grid.
bool grid_control_key(HWND w, int object, int cls, int vk) {
    int n = 0;
    if (cls == GRID_CLASS) n = object;
    else
        for (HWND p = GetParent(w); p && !n; p = GetParent(p)) n = grid_of_window(p);
    // Among the inner objects only the current cell's Input hands its keys to the Grid; any other
    // control keeps its own.
    if (!n || (n != object && grid_current_input(n) != object)) return false;
    int mods = (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
               (GetKeyState(VK_MENU) < 0 ? 4 : 0);
    if (grid_drag_key(n, vk)) return true;   // a block drag takes every key
    if (grid_edit_key(n, vk, mods)) return true;
    // the Grid's key table before the dialog keys, which would move the focus
    return grid_key_down(n, WM_KEYDOWN, vk, mods) != 0;
}
