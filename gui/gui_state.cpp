// State that reaches the window beside the record: the cancel button of a
// container, OnTop, the layered attributes of AlphaBlend and MaskCol, an
// Edit's MaxLength and the font; and the checks and answers of these
// properties where they are kept as given.
#include "kept_styles.h"
#include "align_names.h"
#include "keyword_props.h"
#include "systray.h"
#include "style_table.h"
#include "field_objects.h"
#include "gui_state.h"
#include "gui_shared_answers.h"
#include "ctl_selection_sync.h"
#include "gui_docking.h"
#include "command_checks.h"
#include "ctl_lists.h"
#include "geometry.h"
#include "error.h"
#include "gui_fonts.h"
#include "gui_model.h"
#include "image_index.h"
#include "gui_texts.h"
#include "names.h"
#include "mdi_active.h"
#include "window_pictures.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr int GC_FONT = 16, GC_PROPERTYSHEET = 55;
enum : int { ID_FONT = 151, ID_FONTOBJ = 152, ID_FONTLIST = 153, ID_ONTOP = 167, ID_AUTOCONF = 173, ID_MASKCOL = 385, ID_ALPHABLEND = 386,
             ID_ELEVATED = 436, ID_NOTE = 437, ID_VSCROLL = 133, ID_HSCROLL = 134, ID_EDITLABELS = 90 };
// Record switches and numbers that read 0 until given (Redraw reads 1).
enum : int { ID_CHANGED = 224, ID_ACCEPT_FILES = 308, ID_MULTI_COLUMN = 310, ID_COLUMN_WIDTH = 311, ID_REDRAW = 387,
             ID_SORT_ITEMS = 418, ID_SHOW_CUE_FOCUSED = 439 };
constexpr uint64_t NOTE_UNITS = 1023;   // the most of a Note a command link takes
constexpr int64_t NO_ALPHA = GUI_NO_ALPHA;

bool style_is(int n, const char* name) {
    return gui_given(n, PX_STYLE) && gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), name);
}

bool is_push_button(int n) {
    int32_t* h = gui_head(n);
    return h && h[H_CLASS] == GC_BUTTON && (!gui_given(n, PX_STYLE) || gui_push_style(gui_value(n, REC_PROPS + PX_STYLE)));
}

int64_t given_int(int n, int prop, int64_t otherwise) {
    if (!gui_given(n, prop)) return otherwise;
    bool ok;
    int64_t v = gui_int_of(gui_value(n, REC_PROPS + prop), &ok);
    return ok ? v : otherwise;
}

int64_t other_int(int n, int id, int64_t otherwise) {
    word v = gui_other_value(n, id);
    bool ok;
    int64_t x = v ? gui_int_of(v, &ok) : 0;
    return v && ok ? x : otherwise;
}

// A Push button made the cancel button takes the role from the one that had it.
void cancel_button_set(int n) {
    if (!is_push_button(n) || !given_int(n, PX_CANCEL, 0)) return;
    int parent = gui_head(n)[H_PARENT];
    for (int k = 2; k < gui_object_limit(); k++) {
        int32_t* o = gui_head(k);
        if (k == n || !o || o[H_PARENT] != parent || o[H_CLASS] != GC_BUTTON || !given_int(k, PX_CANCEL, 0)) continue;
        gui_store(k, REC_PROPS + PX_CANCEL, int_scalar_from_i64(0));
    }
}

bool is_form(int n) {
    int32_t* h = gui_head(n);
    return h && (h[H_CLASS] == GC_FORM || h[H_CLASS] == GC_PROPERTYSHEET);
}

void layered_apply(int n, HWND w) {
    int kind = 0;
    COLORREF colour = 0;
    word m = gui_other_value(n, ID_MASKCOL);
    uint64_t count = m ? gui_count(m) : 0;
    if (count == 3) {
        kind = 1;
        colour = RGB(int(gui_num_at(m, 0)), int(gui_num_at(m, 1)), int(gui_num_at(m, 2)));
    } else if (count == 1) {
        // a system colour: -1 is colour 0
        kind = 1;
        colour = GetSysColor(-int(gui_num_at(m, 0)) - 1);
    }
    apply_layered_attributes(w, kind, colour, int(other_int(n, ID_ALPHABLEND, NO_ALPHA)));
}

bool newer_controls() {
    int major = 0, minor = 0;
    common_controls_version(&major, &minor);
    return major >= 6;
}

}  // namespace

// Split buttons and command links are kinds of the version-6 controls:
// with older ones they are push buttons.
bool button_split_look(int n) { return newer_controls() && style_is(n, "Split"); }
bool button_link_look(int n) { return newer_controls() && style_is(n, "CommandLink"); }

namespace {

// A button's kind as its window style has it, from its Style and Default.
uint32_t button_kind(int n) {
    constexpr uint32_t BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_AUTOCHECKBOX = 3, BS_AUTORADIOBUTTON = 9,
                       BS_PUSHLIKE = 0x1000;
    if (uint32_t owner = window_button_owner_drawn(n)) return owner;
    if (style_is(n, "Check")) return BS_AUTOCHECKBOX;
    if (style_is(n, "Radio")) return BS_AUTORADIOBUTTON;
    if (style_is(n, "Toggle")) return BS_AUTOCHECKBOX | BS_PUSHLIKE;
    if (button_split_look(n)) return BS_SPLITBUTTON;
    if (button_link_look(n)) return BS_COMMANDLINK;
    return given_int(n, PX_DEFAULT, 0) || style_is(n, "DefPush") ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void button_style_apply(int n, HWND w) {
    constexpr uint32_t KIND_BITS = 0x100F;   // the type and push-like bits
    auto style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    uint32_t want = (style & ~KIND_BITS) | button_kind(n);
    if (want != style) {
        SetWindowLongPtrW(w, GWL_STYLE, intptr_t(want));
        InvalidateRect(w, nullptr, 1);
    }
}

// A Button shows the shield of Elevated; a command link its Note.
void button_extras_apply(int n, HWND w) {
    if (gui_head(n)[H_CLASS] != GC_BUTTON) return;
    SendMessageW(w, BCM_SETSHIELD, 0, LPARAM(other_int(n, ID_ELEVATED, 0) != 0));
    if (!style_is(n, "CommandLink")) return;
    word v = gui_other_value(n, ID_NOTE);
    std::u16string note;
    if (v && gui_is_text(v) && pocket_rank(as_pocket(v)) <= 1) {
        std::u32string wide(size_t(gui_count(v)) + 1, U'\0');
        uint64_t k = gui_text(v, wide.data(), wide.size());
        for (uint64_t i = 0; i < k && i < NOTE_UNITS; i++) note += wide[i] < 0x10000 ? char16_t(wide[i]) : u'?';
    }
    SendMessageW(w, BCM_SETNOTE, 0, LPARAM(note.c_str()));
}

// A check box, radio or toggle button shows its State as its check.
void button_state_apply(int n, HWND w) {
    if (!is_push_button(n)) SendMessageW(w, BM_SETCHECK, WPARAM(given_int(n, PX_STATE, 0)), 0);
}

void border_apply(HWND w, bool on) {
    auto style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    uint32_t want = on ? style | WS_BORDER : style & ~WS_BORDER;
    if (want == style) return;
    SetWindowLongPtrW(w, GWL_STYLE, intptr_t(want));
    SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void limit_apply(int n, HWND w) {
    if (gui_head(n)[H_CLASS] != GC_EDIT) return;
    int64_t limit = given_int(n, PX_MAXLENGTH, 0);
    SendMessageW(w, EM_LIMITTEXT, WPARAM(limit > 0 ? limit : 0), 0);
}

}  // namespace

void apply_layered_attributes(HWND w, int mask_kind, COLORREF colour, int alpha) {
    bool key = mask_kind != 0, blend = alpha >= 0 && alpha < NO_ALPHA;
    auto ex = uint32_t(GetWindowLongPtrW(w, GWL_EXSTYLE));
    uint32_t want = key || blend ? ex | WS_EX_LAYERED : ex & ~WS_EX_LAYERED;
    if (want != ex) SetWindowLongPtrW(w, GWL_EXSTYLE, intptr_t(want));
    if (!(want & WS_EX_LAYERED)) return;
    SetLayeredWindowAttributes(w, mask_kind == 1 ? colour : 0, uint8_t(blend ? alpha : 255),
                               (key ? LWA_COLORKEY : 0) | (blend ? LWA_ALPHA : 0));
}

void apply_on_top(HWND w, bool form, bool on) {
    constexpr unsigned STAY = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (form) SetWindowPos(w, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, STAY);
    else if (on) SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, STAY);
}

int gui_flag_check(word v) {
    if (!is_pocket_word(v) || gui_is_lone_item(v)) return int(ERR_DOMAIN);
    if (gui_count(v) != 1) return int(ERR_LENGTH);
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    return ok && (x == 0 || x == 1) ? 0 : int(ERR_DOMAIN);
}

namespace {

constexpr int ID_HAS_LINES = 88, ID_DRAGABLE = 150, ID_MASKED = 303;

// The largest of a property kept as one whole number from 0 (an image list's
// mask kind; how an object is dragged: not, by its box, by its own outline); -1 for others.
int small_whole_top(int id) { return id == ID_MASKED ? 3 : id == ID_DRAGABLE ? 2 : -1; }

// the record's flags; KeepBits, Wrap, HasTicks and ShowThumb are their classes' to check
bool record_flag(int id) {
    static constexpr int flags[] = {81,  83,  84,  85,  89,  90,  103, 104, 142, 143, 144, 145, 146, 149, 221, 224,
                                    241, 242, 263, 264, 265, 275, 304, 308, 309, 310, 339, 344, 368, 418, 439, 440};
    for (int f : flags)
        if (id == f) return true;
    return false;
}

}  // namespace

pocket* gui_flag_spelt(int id, word v) {
    // kept as the scalar the record's bits read, whatever shape of one item was given
    bool ok;
    if (id == ID_HAS_LINES) {
        int64_t x = gui_int_of(v, &ok);
        return ok ? int_scalar_from_i64(x & 3) : nullptr;
    }
    if (int top = small_whole_top(id); top >= 0) {
        int64_t x = gui_int_of(v, &ok);
        return ok && x >= 0 && x <= top ? int_scalar_from_i64(x) : nullptr;
    }
    if (!record_flag(id)) return nullptr;
    int64_t x = gui_int_of(v, &ok);
    return ok && (x == 0 || x == 1) ? int_scalar_from_i64(x) : nullptr;
}

int gui_other_check(int cls, int id, word v) {
    if (int e = gui_image_index_check(cls, id, v)) return e;
    if (record_flag(id))
        if (int e = gui_flag_check(v)) return e;
    if (int top = small_whole_top(id); top >= 0) {
        if (!is_pocket_word(v) || gui_is_text(v) || gui_is_lone_item(v)) return int(ERR_DOMAIN);
        if (gui_count(v) != 1) return int(ERR_LENGTH);
        bool ok;
        int64_t x = gui_int_of(v, &ok);
        return ok && x >= 0 && x <= top ? 0 : int(ERR_DOMAIN);
    }
    if (id == ID_HAS_LINES) {
        // one whole number: its low two bits are kept, and 3 there is no kind of line
        if (!is_pocket_word(v) || gui_is_text(v) || gui_is_lone_item(v)) return int(ERR_DOMAIN);
        if (gui_count(v) != 1) return int(ERR_LENGTH);
        bool ok;
        int64_t x = gui_int_of(v, &ok);
        return ok && (x & 3) != 3 ? 0 : int(ERR_DOMAIN);
    }
    if (int e = docking_other_check(cls, id, v)) return e;
    if (int e = ctl_lists_other_check(cls, id, v)) return e;
    if (int e = gui_align_check(cls, id, v)) return e;
    if (int e = gui_keyword_prop_check(cls, id, v)) return e;
    if (int e = window_picture_check(cls, id, v)) return e;
    if (id == ID_FONT || id == ID_FONTOBJ) return font_value_check(v);
    if (cls == GC_FONT) return font_property_check(id, v);
    if (int e = gui_style_check(cls, id, v)) return e;
    if (int e = gui_kept_style_check(cls, id, v)) return e;
    if (int e = gui_field_check(cls, id, v)) return e;
    if (int e = coord_range_check(id, v)) return e;
    bool ok;
    switch (id) {
        case ID_ONTOP: {
            int64_t x = gui_int_of(v, &ok);
            // a graphical object's layer is 0, 1 or 2
            int64_t top = cls >= 18 && cls <= 23 ? 2 : 1;
            return ok && x >= 0 && x <= top ? 0 : int(ERR_DOMAIN);
        }
        case ID_AUTOCONF: {
            int64_t x = gui_int_of(v, &ok);
            return ok && x >= 0 && x <= 3 ? 0 : int(ERR_DOMAIN);
        }
        case ID_VSCROLL: case ID_HSCROLL: {
            // one whole number from -2 (a Grid's -3) to 255
            if (!is_pocket_word(v) || gui_is_text(v)) return int(ERR_DOMAIN);
            if (gui_count(v) != 1) return int(ERR_LENGTH);
            int64_t x = gui_int_of(v, &ok);
            if (!ok) return int(ERR_DOMAIN);
            return x >= (cls == 43 ? -3 : -2) && x <= 255 ? 0 : int(ERR_NONCE);
        }
        case ID_ELEVATED: {
            if (is_pocket_word(v) && !gui_is_text(v) && gui_count(v) != 1) return int(ERR_LENGTH);
            int64_t x = gui_int_of(v, &ok);
            return ok && (x == 0 || x == 1) ? 0 : int(ERR_DOMAIN);
        }
        case ID_NOTE:
            if (!gui_is_text(v)) return int(ERR_DOMAIN);
            return pocket_rank(as_pocket(v)) > 1 ? int(ERR_RANK) : 0;
        case ID_ALPHABLEND: {
            int64_t x = gui_int_of(v, &ok);
            if (!ok) return is_pocket_word(v) && gui_count(v) != 1 ? int(ERR_LENGTH) : int(ERR_DOMAIN);
            return x >= 0 && x <= 2147483647 ? 0 : int(ERR_DOMAIN);
        }
        case 2: case 3: {
            // SplitObj1 and SplitObj2: an object they name must have a window
            if (cls != 65) return 0;
            int k = gui_object_of_value(v);
            return k && !gui_window_handle(k) ? int(ERR_DOMAIN) : 0;
        }
        case ID_MASKCOL: {
            pocket* out = nullptr;
            int e = gui_check_value(cls, PX_FCOL, v, &out);
            if (out) {
                word w = as_word(out);
                release_word(w);
            }
            return e;
        }
        default: return 0;
    }
}

void gui_property_applied(int n, int index) {
    if (index == PX_TIP && gui_head(n)[H_CLASS] == 69 /* SysTrayItem */) systray_tip_changed(n);
    if (index == PX_CANCEL) cancel_button_set(n);
    int id = index >= PX_COUNT ? index - PX_COUNT : -1;
    if (id == ID_FONT || id == ID_FONTOBJ) {
        object_font_applied(n);
        return;
    }
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    bool button = gui_head(n)[H_CLASS] == GC_BUTTON;
    if (index == PX_TEXT) sel_text_refresh(n);   // a new text puts the caret at its start
    if (index == PX_MAXLENGTH) limit_apply(n, w);
    if (index == PX_STYLE && button) {
        button_style_apply(n, w);
        button_state_apply(n, w);
        button_extras_apply(n, w);
    }
    if ((id == ID_ELEVATED || id == ID_NOTE) && button) button_extras_apply(n, w);
    if (index == PX_STATE && button) button_state_apply(n, w);
    if (index == PX_FCOL && button) button_style_apply(n, w);
    if (index == PX_BORDER && gui_head(n)[H_CLASS] != GC_FORM) border_apply(w, given_int(n, PX_BORDER, 0) != 0);
    if (id == ID_ONTOP) apply_on_top(w, is_form(n), other_int(n, ID_ONTOP, 0) != 0);
    if (id == ID_MASKCOL || id == ID_ALPHABLEND) layered_apply(n, w);
}

pocket* printer_list_value();

pocket* gui_other_answer(int n, int id) {
    if (pocket* own = ctl_lists_answer(n, id)) return own;
    if (id == 137)   // SelItems of a TreeView or ListView
        if (pocket* own = view_sel_items_read(n)) return own;
    if (pocket* own = docking_other_answer(n, id)) return own;
    if (pocket* own = window_picture_answer(n, id)) return own;
    if (pocket* own = gui_mdi_active_answer(n, id)) return own;
    switch (id) {
        case 154: return n == 1 ? printer_list_value() : nullptr;   // the root's PrintList
        case ID_FONT: case ID_FONTOBJ: return object_font_value(n);
        case ID_FONTLIST: return font_list_value(n);
        case ID_ONTOP: {
            HWND w = HWND(gui_window_handle(n));
            // a form's topmost mark is the window's (0 and 1 are shared)
            if (w && is_form(n)) return int_scalar_from_i64((GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0);
            return gui_other_value(n, id) ? nullptr : int_scalar_from_i64(0);
        }
        case ID_ALPHABLEND: {
            if (gui_other_value(n, id)) return nullptr;
            if (pocket* kept = gui_shared_answer(GSA_NO_ALPHA)) return kept;
            return int_scalar_from_i64(NO_ALPHA);
        }
        default: {
            // style bits read from the window
            int cls = gui_head(n)[H_CLASS];
            return gui_style_value(n, cls, id);
        }
    }
}

pocket* gui_other_default(int id) {
    // the shared values
    switch (id) {
        case ID_ELEVATED: case ID_EDITLABELS: case ID_CHANGED: case ID_ACCEPT_FILES: case ID_MULTI_COLUMN:
        case ID_COLUMN_WIDTH: case ID_SORT_ITEMS: case ID_SHOW_CUE_FOCUSED:
            return add_ref(shared_zero());
        case ID_REDRAW: return add_ref(shared_one());   // drawing is on until switched off
        case ID_NOTE: return add_ref(shared_empty_char());
        default: return nullptr;
    }
}

void gui_window_made(int n, HWND w) {
    SendMessageW(w, WM_SETFONT, WPARAM(object_font(n)), 0);
    if (gui_other_value(n, ID_ONTOP)) apply_on_top(w, is_form(n), other_int(n, ID_ONTOP, 0) != 0);
    if (gui_other_value(n, ID_MASKCOL) || gui_other_value(n, ID_ALPHABLEND)) layered_apply(n, w);
    if (gui_given(n, PX_MAXLENGTH)) limit_apply(n, w);
    if (gui_given(n, PX_STATE) && gui_head(n)[H_CLASS] == GC_BUTTON) button_state_apply(n, w);
    if (gui_head(n)[H_CLASS] == GC_BUTTON && gui_given(n, PX_CAPTION)) button_multiline_fit(n, w);
    button_extras_apply(n, w);
    gui_style_apply_all(n, w);
    gui_field_show(n, w);
    ctl_lists_window_made(n, w);
    window_pictures_made(n, w);
    object_sync_command_check(n);   // a check button bound to a session command
}

void gui_button_style_apply(int n, HWND w) {
    if (w && gui_head(n)[H_CLASS] == GC_BUTTON) button_style_apply(n, w);
}

pocket* button_state_value(int n, HWND w) {
    if (is_push_button(n)) return nullptr;
    return int_scalar_from_i64(SendMessageW(w, BM_GETCHECK, 0, 0));
}
