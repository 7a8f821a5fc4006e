// FieldType, Decimals and ValidIfEmpty of Edit objects over the field rules.
#include "field_objects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "error.h"
#include "field_types.h"
#include "gui_model.h"
#include "sysvars.h"
#include "unset_defaults.h"
#include "hwnd_data.h"
#include "wndproc.h"

namespace {

constexpr int ID_FIELDTYPE = 217, ID_DECIMALS = 219, ID_FORMATSTRING = 223;
constexpr int32_t HWD_SHOWS_COMPLEX = 103;   // the field shows a complex value: no keys, no checks

int type_of_value(word v) {
    static char32_t t[32];
    static char16_t k[32];
    if (!v || !gui_is_text(v) || gui_count(v) >= 32) return -1;
    uint64_t n = gui_text(v, t, 32);
    for (uint64_t i = 0; i < n; i++) k[i] = char16_t(t[i]);
    return field_type_of_name(k, n);
}

int object_field_type(int n) {
    int32_t* h = gui_head(n);
    if (!h || h[H_CLASS] != GC_EDIT) return FT_NONE;
    int t = type_of_value(gui_other_value(n, ID_FIELDTYPE));
    return t < 0 ? FT_NONE : t;
}

bool typed(int t) { return t != FT_NONE && t != FT_PASSWORD && t != FT_CHAR && t < FT_COUNT - 1; }

int64_t other_int(int n, int id, int64_t otherwise) {
    word v = gui_other_value(n, id);
    bool ok;
    int64_t x = v ? gui_int_of(v, &ok) : 0;
    return v && ok ? x : otherwise;
}

field_state state_of(int n, HWND w) {
    field_state s;
    s.type = object_field_type(n);
    s.decimals = int(other_int(n, ID_DECIMALS, -1));
    s.valid_if_empty = gui_valid_if_empty(n);
    s.fr = current_fr();
    s.focused = w && GetFocus() == w;
    return s;
}

// A decimal read under ⎕FR 1287 stays a decimal.
pocket* state_value(const field_state& s) {
    if (s.kind != 12) return nullptr;
    pocket* p = decf_scalar(&s.dec);
    squeeze_array(p);
    return p;
}

pocket* number_value(double v) {
    if (std::nearbyint(v) == v && std::fabs(v) < 9e15) return int_scalar_from_i64(int64_t(v));
    return float_scalar(v);
}

// A copy the caller frees: the window's text is set from frames that hold
// nothing with a destructor, as events raised there may end in an error.
char16_t* copy_of(const std::u16string& t) {
    auto* c = static_cast<char16_t*>(malloc((t.size() + 1) * sizeof(char16_t)));
    if (c) t.copy(c, t.size()), c[t.size()] = 0;
    return c;
}

void set_text(HWND w, char16_t* owned) {
    if (!owned) return;
    gui_quiet_change++;   // the program's own change raises no event
    SetWindowTextW(w, owned);
    gui_quiet_change--;
    free(owned);
}

// The text of a value, or null when the type shows none.
char16_t* formatted(const field_state& s) {
    std::u16string text;
    return field_format_value(s, &text) ? copy_of(text) : nullptr;
}

char16_t* complex_text(const field_state& re, const field_state& im) {
    std::u16string a, b;
    field_format_value(re, &a);
    field_format_value(im, &b);
    return copy_of(a + u"J" + b);
}

// The FormatString that shows the value while the field is not edited; 0 for none.
word format_of(int n) {
    word f = gui_other_value(n, ID_FORMATSTRING);
    return f && is_pocket_word(f) && pocket_element_count(as_pocket(f)) ? f : 0;
}

// The value through the FormatString (counted value given); null when ⎕FMT fails.
char16_t* format_string_text(int n, pocket* counted) {
    static std::u16string text;
    temps_node v;
    temps_push(&v, counted);
    bool ok = format_of(n) && field_fmt_text(format_of(n), v.pocket, &text);
    temps_pop(&v);
    release_slot(&v.pocket);
    return ok ? copy_of(text) : nullptr;
}

// The value of a valid state as an APL number (counted).
pocket* value_of_state(const field_state& s) {
    if (pocket* d = state_value(s)) return d;
    return number_value(s.value);
}

// The text a valid text is shown as, null when it stays as it is.
char16_t* reformatted(HWND w, field_state s) {
    std::u16string now = edit_get_text(w, false), text;
    if (field_validate_text(now, &s) != 1 || !field_format_value(s, &text) || text == now) return nullptr;
    return copy_of(text);
}

bool key_refused(int object, int64_t ch, int vk) {
    int t = object_field_type(object);
    HWND w = HWND(gui_window_handle(object));
    if (!typed(t) || !w) return false;
    if (hwnd_data_find(w, HWD_SHOWS_COMPLEX)) return true;
    // keys that type nothing are never the field's business
    constexpr int VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DIVIDE = 0x6F;
    if (ch == 0 && vk != VK_ADD && vk != VK_SUBTRACT && vk != VK_DIVIDE) return false;
    if (ch < 0x20 && ch != 8) return false;
    return !field_key_check(w, vk, char16_t(ch), t, int(other_int(object, ID_DECIMALS, -1)), current_fr());
}

}  // namespace

void gui_fields_install() {
    if (!gui_key_refused) gui_key_refused = key_refused;
}

bool gui_field_paste_refused(int n) {
    int t = object_field_type(n);
    HWND w = HWND(gui_window_handle(n));
    if (!typed(t) || !w) return false;
    bool multi = gui_given(n, PX_STYLE) && gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), "Multi");
    return !field_paste_check(w, multi, t, int(other_int(n, ID_DECIMALS, -1)), current_fr());
}

int gui_field_check(int cls, int id, word value) {
    if (id != ID_FIELDTYPE || cls != GC_EDIT) return 0;
    return type_of_value(value) < 0 ? int(ERR_DOMAIN) : 0;
}

pocket* gui_field_value(int n) {
    int t = object_field_type(n);
    HWND w = HWND(gui_window_handle(n));
    if (!typed(t) || !w || hwnd_data_find(w, HWD_SHOWS_COMPLEX)) return nullptr;
    field_state s = state_of(n, w);
    int r = field_validate_text(edit_get_text(w, false), &s);
    if (r != 1 && r != 2) return nullptr;
    if (pocket* d = state_value(s)) return d;
    return number_value(s.value);
}

void gui_field_show(int n, HWND w) {
    int t = object_field_type(n);
    if (!w) w = HWND(gui_window_handle(n));
    if (!typed(t) || !w || !gui_given(n, PX_VALUE)) return;
    word v = gui_value(n, REC_PROPS + PX_VALUE);
    if (!is_pocket_word(v) || gui_count(v) != 1) return;
    field_state s = state_of(n, w);
    if (pocket_type(as_pocket(v)) == ET_CMPX) {
        // real part, J, imaginary part, each as a number of the field
        const double* ri = static_cast<const double*>(pocket_data(as_pocket(v)));
        field_state re = s, im = s;
        re.type = im.type = FT_NUMERIC;
        re.value = ri[0], im.value = ri[1];
        set_text(w, complex_text(re, im));
        hwnd_slot_set(w, HWD_SHOWS_COMPLEX, 1, nullptr);
        return;
    }
    hwnd_slot_remove(w, HWD_SHOWS_COMPLEX);
    if (format_of(n) && !s.focused) {
        set_text(w, format_string_text(n, add_ref(as_pocket(v))));
        return;
    }
    if (pocket_type(as_pocket(v)) == ET_DECF_DPD) {
        s.kind = 12;
        memcpy(&s.dec, pocket_data(as_pocket(v)), sizeof s.dec);
        set_text(w, formatted(s));
        return;
    }
    double x = gui_num_at(v, 0);
    if (!std::isfinite(x)) return;
    s.value = x;
    set_text(w, formatted(s));
}

void gui_field_focus(int n, bool focused) {
    int t = object_field_type(n);
    HWND w = HWND(gui_window_handle(n));
    if (!typed(t) || !w || hwnd_data_find(w, HWD_SHOWS_COMPLEX)) return;
    field_state s = state_of(n, w);
    s.focused = focused;
    if (!focused && format_of(n)) {
        if (field_validate_text(edit_get_text(w, false), &s) == 1) set_text(w, format_string_text(n, value_of_state(s)));
        return;
    }
    set_text(w, reformatted(w, s));
}

void gui_field_format_changed(int n) {
    int t = object_field_type(n);
    HWND w = HWND(gui_window_handle(n));
    if (!typed(t) || !w || hwnd_data_find(w, HWD_SHOWS_COMPLEX)) return;
    field_state s = state_of(n, w);
    // the value the text holds, else the stored Value
    if (field_validate_text(edit_get_text(w, false), &s) != 1) {
        gui_field_show(n, w);
        return;
    }
    if (s.focused) return;
    if (format_of(n)) set_text(w, format_string_text(n, value_of_state(s)));
    else set_text(w, formatted(s));
}
