// The Spinner: a container window holding an edit field and an up-down
// control; the value moves between its limits by its step (or through its
// Items), wraps or stops at the ends, and is reported by Spin.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coords.h"
#include "ctl_more.h"
#include "error.h"
#include "field_types.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "window_classes.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "../platform/comctl/lists_bars.h"

namespace {

constexpr int ID_ITEMS = 14, ID_THUMB = 130, ID_STEP = 132, ID_WRAP = 135, ID_LIMITS = 136,
              ID_FIELDTYPE = 217, ID_DECIMALS = 219;
constexpr int WE_SPIN = 420, WE_SETSPINNERTEXT = 421, WE_BADVALUE = 180;
constexpr unsigned SPM_APPLY = 2200;           // the value in the message applied
constexpr unsigned EDIT_ID = 1, UPDOWN_ID = 2;   // the children's control identifiers
constexpr unsigned SPIN_CHANGED = 99;          // the notification code the parent is told
constexpr int ACCEL_ENTRIES = 32;              // entries an up-down's table holds at most
constexpr double ACCEL_MAX_INCREMENT = 2147483647.0;
constexpr double DEFAULT_MAX = 2147483647;     // the maximum when no Limits are given

LRESULT spinner_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
LRESULT edit_child_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
LRESULT container_key(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
WNDPROC edit_base = nullptr;
int forwarding = 0;   // a key on its way from the edit through the container

std::u16string class_name_kept;
bool limits_given = false;   // the call being checked gives Limits: they are synced with its Thumb

int decimals_of(int n) {
    word v = gui_other_value(n, ID_DECIMALS);
    bool ok;
    int64_t x = v ? gui_int_of(v, &ok) : -1;
    return v && ok ? int(x) : -1;
}

// Made to wrap round until told otherwise.
bool wrap_on(int n) {
    word v = gui_other_value(n, ID_WRAP);
    if (!v) return true;
    bool ok;
    return gui_int_of(v, &ok) && ok;
}

int object_of(HWND container) {
    int n = gui_wndproc_object(container);
    return n && gui_class_of(n) == MC_SPINNER ? n : 0;
}

HWND child(HWND container, unsigned id) {
    for (HWND c = GetWindow(container, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (unsigned(GetWindowLongPtrW(c, GWLP_ID)) == id) return c;
    return 0;
}

word items_of(int n) {
    word v = gui_other_value(n, ID_ITEMS);
    return v && is_pocket_word(v) && pocket_rank(as_pocket(v)) == 1 ? v : 0;
}
uint64_t items_count(word v) { return v ? gui_count(v) : 0; }

std::u16string number_text(double x) {
    char buf[64];
    if (x == std::floor(x) && std::fabs(x) < 1e15) snprintf(buf, sizeof buf, "%lld", static_cast<long long>(x));
    else snprintf(buf, sizeof buf, "%.15g", x);
    return std::u16string(buf, buf + strlen(buf));
}

std::u16string text_of_value(word v) {
    uint64_t len = 0;
    char16_t* t = gui_text16_alloc(v, &len);
    std::u16string s = t ? std::u16string(t, len) : std::u16string();
    free(t);
    return s;
}

std::u16string formatted(int n, double x) {
    int type = 0;
    word ft = gui_other_value(n, ID_FIELDTYPE);
    if (ft && gui_is_text(ft)) {
        std::u16string name = text_of_value(ft);
        type = field_type_of_name(name.c_str(), name.size());
    }
    if (type <= 0 || type == FT_PASSWORD || type == FT_CHAR) return number_text(x);
    field_state st;
    st.type = type;
    st.value = x;
    st.decimals = int(decimals_of(n));
    std::u16string out;
    return field_format_value(st, &out) ? out : number_text(x);
}

// The text that shows a value: an item's, or the number formatted by the field type.
std::u16string text_for(int n, double value) {
    word items = items_of(n);
    if (!items) return formatted(n, value);
    uint64_t k = items_count(items);
    if (value < 1 || value > double(k)) return u"";
    uint64_t i = uint64_t(value) - 1;
    if (gui_is_text(items)) return std::u16string(1, char16_t(text_of_value(items)[i]));
    if (pocket_kind_of(as_pocket(items)) != KIND_NESTED_ARRAY) return formatted(n, gui_num_at(items, i));
    word item = gui_items(items)[i];
    if (gui_is_text(item)) return text_of_value(item);
    if (is_pocket_word(item) && pocket_kind_of(as_pocket(item)) == KIND_SIMPLE_ARRAY && gui_count(item) == 1)
        return formatted(n, gui_num_at(item, 0));
    return u"";
}

void set_edit_text(HWND container, const std::u16string& t) {
    if (HWND e = child(container, EDIT_ID)) {
        gui_quiet_change++;
        SetWindowTextW(e, t.c_str());
        gui_quiet_change--;
    }
}

// The text shows in the edit and reads back as Text.
void show_text(int n, const std::u16string& t) {
    HWND w = HWND(gui_window_handle(n));
    if (w) set_edit_text(w, t);
    gui_store(n, REC_PROPS + PX_TEXT, gui_text_value(t.c_str()));
    gui_set_given(n, PX_TEXT, true);
}

void apply_value(int n, double value) {
    spinner_limits l = get_spinner_limits(n);
    l.value = value;
    set_spinner_limits(n, l);
    spinner_show_value(n);
    gui_store(n, REC_PROPS + PX_VALUE, float_scalar(get_spinner_limits(n).value));
    gui_set_given(n, PX_VALUE, true);
    HWND w = HWND(gui_window_handle(n));
    if (HWND parent = w ? GetParent(w) : 0)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(unsigned(n), SPIN_CHANGED), LPARAM(w));
}

// Typed text stands when it parses within the limits (then it is the value).
bool validate_text(int n, HWND w) {
    if (items_of(n)) return true;
    word ft = gui_other_value(n, ID_FIELDTYPE);
    if (!ft || !gui_is_text(ft)) return true;
    std::u16string name = text_of_value(ft);
    int type = field_type_of_name(name.c_str(), name.size());
    if (type <= 0 || type == FT_PASSWORD || type == FT_CHAR) return true;
    HWND e = child(w, EDIT_ID);
    std::u16string text = e ? edit_get_text(e, false) : std::u16string();
    field_state st;
    st.type = type;
    st.decimals = int(decimals_of(n));
    spinner_limits l = get_spinner_limits(n);
    if (field_validate_text(text, &st) == 1 && st.value >= l.minimum && st.value <= l.maximum) {
        l.value = st.value;
        set_spinner_limits(n, l);
        return true;
    }
    gui_store(n, REC_PROPS + PX_TEXT, gui_text_value(text.c_str()));
    wndproc_raise(n, WE_BADVALUE, {});
    return false;
}

// An arrow of the up-down: Spin with the new value and the change; applied at
// once when no handler takes Spin, else by its default processing.
void arrow(HWND w, int delta) {
    int n = object_of(w);
    if (!n || !validate_text(n, w)) return;
    spinner_limits l = get_spinner_limits(n);
    double increment = -(double(delta) * l.step), next = l.value + increment;
    if (wrap_on(n)) {
        if (next > l.maximum) next = l.minimum + (next - l.maximum) - l.step;
        else if (next < l.minimum) next = l.maximum + (next - l.minimum) + l.step;
    }
    next = std::fmin(std::fmax(next, l.minimum), l.maximum);
    int action = gui_raise_two_reals(n, WE_SPIN, next, increment);
    if (!gui_record(n) || HWND(gui_window_handle(n)) != w) return;
    if (!wndproc_taken(action)) apply_value(n, next);
}

void layout(HWND w, int width, int height) {
    HWND e = child(w, EDIT_ID), u = child(w, UPDOWN_ID);
    if (!e || !u) return;
    int arrows = GetSystemMetrics(SM_CXVSCROLL);
    HDC dc = GetDC(w);
    if (HFONT f = HFONT(SendMessageW(w, WM_GETFONT, 0, 0))) SelectObject(dc, f);
    SIZE x{0, 0};
    GetTextExtentPoint32W(dc, u"X", 1, &x);
    ReleaseDC(w, dc);
    int eh = int(1.2 * x.cy);
    bool left = false;   // the class has no Align here: the arrows stand on the right
    gui_quiet_change++;
    MoveWindow(e, left ? arrows : 0, (height - eh) / 2, width - arrows, eh, 1);
    MoveWindow(u, left ? 0 : width - arrows + 1, 0, arrows, height, 1);
    gui_quiet_change--;
}

void set_accel(HWND w, int n) {
    HWND u = child(w, UPDOWN_ID);
    if (!u) return;
    spinner_limits l = get_spinner_limits(n);
    uint32_t inc[ACCEL_ENTRIES];
    int k = spinner_accel_table(l.minimum, l.maximum, l.step, inc, ACCEL_ENTRIES);
    UDACCEL table[ACCEL_ENTRIES];
    for (int j = 0; j < k; j++) table[j] = UDACCEL{unsigned(j), inc[j]};
    SendMessageW(u, UDM_SETACCEL, WPARAM(k), LPARAM(table));
}

LRESULT spinner_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
            uint32_t edit_style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (cs ? cs->style & 0xFFFF & ~WS_TABSTOP : 0);
            HWND e = CreateWindowExW(0, u"Edit", u"", edit_style, 0, 0, 10, 10, w, EDIT_ID, 0, nullptr);
            CreateWindowExW(0, u"msctls_updown32", u"", WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS, 0, 0, 10, 10, w,
                            UPDOWN_ID, 0, nullptr);
            if (e) {
                edit_base = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(e, GWLP_WNDPROC));
                if (edit_base == edit_child_proc) edit_base = nullptr;
                else SetWindowLongPtrW(e, GWLP_WNDPROC, intptr_t(edit_child_proc));
            }
            RECT r;
            GetClientRect(w, &r);
            layout(w, r.right, r.bottom);
            return 0;
        }
        case WM_DESTROY:
            if (HWND e = child(w, EDIT_ID)) DestroyWindow(e);
            if (HWND u = child(w, UPDOWN_ID)) DestroyWindow(u);
            return 0;
        case WM_SIZE: layout(w, int(lp & 0xFFFF), int((lp >> 16) & 0xFFFF)); return 0;
        case WM_SETFOCUS:
            if (HWND e = child(w, EDIT_ID)) SetFocus(e);
            return 0;
        case WM_ENABLE:
            if (HWND e = child(w, EDIT_ID)) EnableWindow(e, int(wp));
            if (HWND u = child(w, UPDOWN_ID)) EnableWindow(u, int(wp));
            return 0;
        case WM_SETTEXT: case WM_GETTEXT: case WM_GETTEXTLENGTH: case WM_SETFONT: case WM_GETFONT:
            if (HWND e = child(w, EDIT_ID)) return SendMessageW(e, msg, wp, lp);
            break;
        case WM_NOTIFY: {
            auto* h = reinterpret_cast<NMHDR*>(lp);
            if (h && h->code == UDN_DELTAPOS) {
                arrow(w, reinterpret_cast<NMUPDOWN*>(lp)->iDelta);
                return 1;   // the Spinner moves its value itself
            }
            return 0;
        }
        case WM_COMMAND:
            if (HWND parent = GetParent(w)) {
                int n = object_of(w);
                return SendMessageW(parent, WM_COMMAND, MAKEWPARAM(unsigned(n), unsigned(wp >> 16)), LPARAM(w));
            }
            return 0;
        case SPM_APPLY:
            if (int n = object_of(w)) apply_value(n, *reinterpret_cast<const double*>(lp));
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_SYSCHAR:
            return container_key(w, msg, wp, lp);
        default:
            if (msg >= UDM_SETRANGE && msg <= UDM_GETPOS32)
                if (HWND u = child(w, UPDOWN_ID)) return SendMessageW(u, msg, wp, lp);
            break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

bool is_key_message(unsigned msg) {
    return (msg >= WM_KEYDOWN && msg <= WM_CHAR) || (msg >= WM_SYSKEYDOWN && msg <= WM_SYSCHAR);
}

// The edit's keys go through the container, which raises the Spinner's key
// events and hands them back; up and down press the arrows.
LRESULT edit_child_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    HWND container = GetParent(w);
    if (is_key_message(msg) && container && !forwarding) {
        forwarding++;
        LRESULT r = SendMessageW(container, msg, wp, lp);
        forwarding--;
        return r;
    }
    if (msg == WM_GETDLGCODE) return (edit_base ? CallWindowProcW(edit_base, w, msg, wp, lp) : 0) | DLGC_WANTARROWS;
    return edit_base ? CallWindowProcW(edit_base, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

// A key the container was handed: an arrow of the up-down, or the edit's own.
LRESULT container_key(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    HWND e = child(w, EDIT_ID);
    if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN)) {
        if (HWND u = child(w, UPDOWN_ID)) SendMessageW(u, WM_KEYDOWN, wp, lp);
        return 0;
    }
    if (!e) return 0;
    forwarding++;
    LRESULT r = edit_base ? CallWindowProcW(edit_base, e, msg, wp, lp) : 0;
    forwarding--;
    return r;
}

double staged_number(word v, uint64_t need) {
    double x[2];
    uint64_t k;
    if (!more_numbers(v, x, 2, &k)) more_refuse(ERR_DOMAIN, __LINE__);
    if (k != need) more_refuse(ERR_LENGTH, __LINE__);
    return x[0];
}

}  // namespace

const char16_t* spinner_class_name() {
    const char16_t* name = instance_class_name(u"TavrelSpinner");
    WNDCLASSW wc{};
    if (!GetClassInfoW(program_instance(), name, &wc)) {
        wc.lpfnWndProc = spinner_proc;
        wc.lpszClassName = u"TavrelSpinner";
        register_class_from_record(&wc);
    }
    class_name_kept = instance_class_name(u"TavrelSpinner");
    return class_name_kept.c_str();
}

int spinner_accel_table(double minimum, double maximum, double step, uint32_t* increments, int cap) {
    int k = 1;
    // the steps double until they reach a quarter of the range, within the table's room
    for (double s = step; step > 0 && s < (maximum - minimum) / 4 && k < cap; s *= 2) k++;
    for (int j = 0; j < k; j++) increments[j] = uint32_t(std::fmin(std::ldexp(1.0, j), ACCEL_MAX_INCREMENT));
    return k;
}

spinner_limits get_spinner_limits(int n) {
    spinner_limits l{0, DEFAULT_MAX, 0, 1};
    double x[2];
    uint64_t k;
    if (word v = gui_other_value(n, ID_LIMITS); v && more_numbers(v, x, 2, &k) && k == 2) l.minimum = x[0], l.maximum = x[1];
    else if (v && k == 1) l.maximum = x[0];
    if (word v = gui_other_value(n, ID_THUMB); v && more_numbers(v, x, 1, &k) && k == 1) l.value = x[0];
    else l.value = l.minimum;
    if (word v = gui_other_value(n, ID_STEP); v && more_numbers(v, x, 1, &k) && k == 1) l.step = x[0];
    return l;
}

void set_spinner_limits(int n, spinner_limits l) {
    // a minimum above the maximum leaves the value at the maximum
    if (l.value < l.minimum) l.value = l.minimum;
    if (l.value > l.maximum) l.value = l.maximum;
    gui_other_store(n, ID_LIMITS, gui_float_pair(l.minimum, l.maximum));
    gui_other_store(n, ID_THUMB, float_scalar(l.value));
    gui_other_store(n, ID_STEP, float_scalar(l.step));
}

int spinner_item_position(int n, const char16_t* text) {
    word items = items_of(n);
    uint64_t k = items_count(items);
    for (uint64_t i = 0; i < k; i++)
        if (text_for(n, double(i + 1)) == text) return int(i + 1);
    return -1;
}

// The text for the value shows; a handler of SetSpinnerText may give another.
void spinner_show_value(int n) {
    std::u16string t = text_for(n, get_spinner_limits(n).value);
    word entry;
    if (gui_handler(n, WE_SETSPINNERTEXT, &entry)) {
        // every item holds a value before the next allocation may move the heap
        temps_node extra;
        temps_push(&extra, pocket_alloc(ET_NESTED, 1, 2));
        for (int i = 0; i < 2; i++) gui_items(extra.pocket)[i] = as_word(add_ref(shared_zero()));
        pocket* value = float_scalar(get_spinner_limits(n).value);
        release_slot(&gui_items(extra.pocket)[0]);
        gui_items(extra.pocket)[0] = as_word(value);
        pocket* text = gui_text_value(t.c_str());
        release_slot(&gui_items(extra.pocket)[1]);
        gui_items(extra.pocket)[1] = as_word(text);
        int action = gui_post_event(n, WE_SETSPINNERTEXT, extra.pocket);
        temps_pop(&extra);
        release_slot(&extra.pocket);
        if (wndproc_taken(action)) return;
    }
    show_text(n, t);
}

void spinner_stage(int id, word v) {
    if (id < 0) {
        limits_given = false;
        return;
    }
    spinner_check(id, v);
    if (id == ID_LIMITS) limits_given = true;
}

void spinner_check(int id, word v) {
    switch (id) {
        case ID_LIMITS: {
            // one number is the maximum over 0
            double x[2];
            uint64_t k;
            if (!more_numbers(v, x, 2, &k)) more_refuse(ERR_DOMAIN, __LINE__);
            if (k < 1 || k > 2) more_refuse(ERR_LENGTH, __LINE__);
            if (k == 2 ? x[0] > x[1] : x[0] < 0) more_refuse(ERR_DOMAIN, __LINE__);
            break;
        }
        case ID_THUMB: case ID_STEP: staged_number(v, 1); break;
        case ID_WRAP: {
            bool ok;
            int64_t x = gui_int_of(v, &ok);
            if (!ok || (x != 0 && x != 1)) more_refuse(ERR_DOMAIN, __LINE__);
            break;
        }
        case ID_ITEMS:
            if (!is_pocket_word(v)) more_refuse(ERR_DOMAIN, __LINE__);
            if (pocket_rank(as_pocket(v)) > 1) more_refuse(ERR_RANK, __LINE__);
            break;
        default: break;
    }
}

void spinner_made(int n, HWND w) {
    spinner_synced(n, ID_ITEMS);
    set_accel(w, n);
}

void spinner_synced(int n, int id) {
    if (id != ID_ITEMS && id != ID_LIMITS && id != ID_THUMB && id != ID_STEP && id != ID_FIELDTYPE && id != ID_DECIMALS)
        return;
    // a Thumb is kept in the Limits the same call gives, which come to the record after it
    if ((id == ID_THUMB || id == ID_STEP) && limits_given) return;
    if (id == ID_LIMITS) limits_given = false;
    spinner_limits l = get_spinner_limits(n);
    bool items = id == ID_ITEMS && items_of(n);
    if (items) l.minimum = 1, l.maximum = double(items_count(items_of(n)));
    set_spinner_limits(n, l);
    if (items) {
        // one of its items is chosen, never typed
        gui_store(n, REC_PROPS + PX_READONLY, int_scalar_from_i64(1));
        gui_set_given(n, PX_READONLY, true);
    }
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    if (items)
        if (HWND e = child(w, EDIT_ID)) SendMessageW(e, EM_SETREADONLY, 1, 0);
    if (id == ID_STEP || id == ID_LIMITS || id == ID_ITEMS) set_accel(w, n);
    gui_store(n, REC_PROPS + PX_VALUE, float_scalar(get_spinner_limits(n).value));
    gui_set_given(n, PX_VALUE, true);
    spinner_show_value(n);
}

pocket* spinner_method(int n, int event, word message, int* handled) {
    *handled = 0;
    if (event == WE_SPIN) {
        double x[1];
        uint64_t k;
        word v = more_message_item(message, 2);
        if (!v || !more_numbers(v, x, 1, &k) || k != 1) return nullptr;
        *handled = 1;
        apply_value(n, x[0]);
    } else if (event == WE_SETSPINNERTEXT) {
        word v = more_message_item(message, 3);
        if (!v || !gui_is_text(v)) return nullptr;
        *handled = 1;
        show_text(n, text_of_value(v));
    }
    return nullptr;
}
