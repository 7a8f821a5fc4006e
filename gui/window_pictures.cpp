// Windows showing picture objects: a window's Picture (with its mode) behind
// its contents, IconObj as its small and large icons, CursorObj as the
// pointer over it, and the owner-drawn style of Buttons with pictures.
#include "window_pictures.h"

#include "error.h"
#include "gui_colours.h"
#include "gui_model.h"
#include "gui_state.h"
#include "gui_shared_answers.h"
#include "image_object.h"
#include "image_objects.h"
#include "picture_draw.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/window_extras.h"

namespace {

enum : int { ID_BITMAP = 165, ID_PICTURE = 166, ID_BTNPIX = 168, ID_ICONOBJ = 170, ID_CURSOR = 171, ID_CURSOROBJ = 172 };
constexpr int GC_MENU = 7, GC_MENUITEM = 8, GC_BITMAP = 25, GC_ICON = 26, GC_CURSOR = 27, GC_METAFILE = 32,
              GC_TOOLBAR = 36, GC_STATUSFIELD = 38, GC_GRID = 43, GC_SYSTRAY = 69;
constexpr int HIT_CLIENT = 1;
constexpr int16_t NO_ERROR_CODE = 0;

bool is_nested(word v) { return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY; }

bool is_ref(word v) {
    if (!is_pocket_word(v)) return false;
    int k = pocket_kind_of(as_pocket(v));
    return k == KIND_INTERP_RECORD || k == KIND_PLACEHOLDER;
}

bool is_num(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY &&
           (element_type_table[pocket_type(as_pocket(v))].class_bits & ETC_NUMERIC);
}

// A Picture value of a window: its mode, or -1 when it names no picture;
// *name the name or reference in it; *error a refusal's code.
int picture_parse(word v, word* name, int* error) {
    *name = 0, *error = NO_ERROR_CODE;
    if (!is_pocket_word(v)) return *error = ERR_DOMAIN, -1;
    if (is_ref(v)) return *name = v, 3;
    if (gui_is_text(v)) {
        if (pocket_rank(as_pocket(v)) > 1) return *error = ERR_RANK, -1;
        if (!gui_count(v)) return -1;
        return *name = v, 3;
    }
    if (!is_nested(v)) {
        if (is_num(v) && pocket_rank(as_pocket(v)) == 1 && !gui_count(v)) return -1;
        return *error = ERR_DOMAIN, -1;
    }
    if (pocket_rank(as_pocket(v)) != 1) return *error = ERR_RANK, -1;
    if (gui_count(v) != 2) return *error = ERR_LENGTH, -1;
    word n = gui_items(v)[0], m = gui_items(v)[1];
    if (!gui_is_text(n) || pocket_rank(as_pocket(n)) > 1) return *error = ERR_DOMAIN, -1;
    // a mode is one whole number 0 to 3
    if (!is_num(m) || gui_count(m) != 1) return *error = ERR_DOMAIN, -1;
    double mode = gui_num_at(m, 0);
    if (!gui_whole_in(mode, 0, 3)) return *error = ERR_DOMAIN, -1;
    if (!gui_count(n)) return -1;
    *name = n;
    return int(mode);
}

bool window_class(int cls) { return cls != GC_IMAGE && cls != GC_MENU && cls != GC_MENUITEM; }

// The object a value names when it is of class want, else 0.
int object_of_class(word v, int want) {
    int k = v ? gui_object_of_value(v) : 0;
    return k && gui_class_of(k) == want ? k : 0;
}

HICON program_icon() { return LoadIconW(GetModuleHandleW(nullptr), u"AplIcon"); }

// The standard pointers by cursor number.
const unsigned STANDARD_POINTERS[16] = {IDC_ARROW,  IDC_WAIT,     IDC_CROSS, IDC_IBEAM,       IDC_SIZE, IDC_SIZENESW,
                                        IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW,   IDC_ICON, IDC_SIZEALL,
                                        IDC_NO,     IDC_APPSTARTING, IDC_HAND, IDC_ARROW};

// The pointer is reshaped at once when it rests over an object's window.
void reshape_pointer() {
    POINT p;
    if (!GetCursorPos(&p)) return;
    for (HWND w = WindowFromPoint(p); w; w = GetParent(w))
        if (gui_object_of_handle(uintptr_t(w))) {
            PostMessageW(w, WM_SETCURSOR, WPARAM(w), LPARAM(HIT_CLIENT) | LPARAM(WM_MOUSEMOVE) << 16);
            return;
        }
}

bool has_value(int n, int id) {
    word v = gui_other_value(n, id);
    return v && (is_nested(v) || is_ref(v) || gui_count(v));
}

}  // namespace

int window_picture_check(int cls, int id, word v) {
    if ((id == ID_BITMAP || id == ID_PICTURE) && window_class(cls)) {
        word name;
        int error;
        picture_parse(v, &name, &error);
        return error;
    }
    if (id == ID_CURSOR || id == ID_CURSOROBJ) {
        if (is_ref(v) || gui_is_text(v)) return 0;
        if (!is_num(v)) return ERR_DOMAIN;
        // a number names a standard pointer; one without a pointer leaves the window's own
        return gui_count(v) != 1 ? int(ERR_LENGTH) : 0;
    }
    return 0;
}

pocket* window_picture_answer(int n, int id) {
    if ((id != ID_BITMAP && id != ID_PICTURE) || !window_class(gui_class_of(n))) return nullptr;
    word v = gui_other_value(n, ID_PICTURE), name;
    int error;
    // a pair as given stays; no picture reads as the empty name and mode 0
    if (v && (is_nested(v) || picture_parse(v, &name, &error) >= 0)) return nullptr;
    if (pocket* kept = gui_shared_answer(GSA_NO_PICTURE)) return kept;
    pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
    gui_items(as_word(pair))[0] = as_word(add_ref(shared_empty_char()));
    gui_items(as_word(pair))[1] = as_word(add_ref(shared_zero()));
    return pair;
}

int gui_object_picture(int n, int* mode) {
    *mode = -1;
    word v = gui_other_value(n, ID_PICTURE), name;
    int error;
    int m = v ? picture_parse(v, &name, &error) : -1;
    if (m < 0 || !name) return 0;
    int k = gui_object_of_value(name);
    int cls = k ? gui_class_of(k) : -1;
    if (cls != GC_BITMAP && cls != GC_ICON && cls != GC_METAFILE) return 0;
    *mode = m;
    return k;
}

HBITMAP gui_picture_ddb(int n) {
    int mode;
    int k = gui_object_picture(n, &mode);
    return k && gui_class_of(k) == GC_BITMAP ? bitmap_object_surface(k) : 0;
}

void gfx_fill_background(int n, HDC dc, HBRUSH brush, const RECT* area) {
    HWND w = HWND(gui_window_handle(n));
    RECT client{0, 0, 0, 0};
    if (w) GetClientRect(w, &client);
    int mode;
    int k = gui_object_picture(n, &mode);
    RECT a = area && (gui_class_of(n) == GC_STATUSFIELD || mode != 2) ? *area : client;
    if (!k) {
        if (brush && dc) FillRect(dc, &a, brush);
        return;
    }
    // a picture at its own size or centred lies in the whole client area,
    // the rest of it the background colour
    if (mode == 0 || mode == 3) {
        a = client;
        if (brush && dc) FillRect(dc, &a, brush);
    }
    if (dc) gfx_draw_picture(dc, a, k, mode, brush, false);
}

bool window_picture_erase(int n, HWND w, HDC dc) {
    int mode;
    if (!dc || !gui_object_picture(n, &mode)) return false;
    HBRUSH brush = gui_background_brush(n, 0);
    RECT all;
    GetClientRect(w, &all);
    gfx_fill_background(n, dc, brush, &all);
    DeleteObject(brush);
    return true;
}

uint32_t window_button_owner_drawn(int n) {
    int32_t* h = gui_head(n);
    if (!h || h[H_CLASS] != GC_BUTTON) return 0;
    int parent = gui_class_of(h[H_PARENT]);
    if (parent == GC_GRID || parent == GC_TOOLBAR) return BS_OWNERDRAW;
    if (has_value(n, ID_BTNPIX) || has_value(n, ID_PICTURE)) return BS_OWNERDRAW;
    bool push = !gui_given(n, PX_STYLE) || gui_push_style(gui_value(n, REC_PROPS + PX_STYLE));
    if (push && gui_given(n, PX_FCOL) && gui_colour_given(gui_value(n, REC_PROPS + PX_FCOL))) return BS_OWNERDRAW;
    return 0;
}

void gui_object_update_style(int n) { gui_button_style_apply(n, HWND(gui_window_handle(n))); }

HCURSOR gui_object_cursor(int n, int hit) {
    word v = gui_other_value(n, ID_CURSOROBJ);
    if (!v) return 0;
    int cls = gui_class_of(n);
    HCURSOR c = 0;
    bool wait = false;
    if (is_num(v) && gui_count(v) == 1) {
        double x = gui_num_at(v, 0);
        int k = x >= 1 && x <= 15 ? int(x) : 0;
        if (!k) return 0;   // 0 and numbers of no pointer: the window's own
        wait = k == 1;
        c = LoadCursorW(0, MAKEINTRESOURCEW(STANDARD_POINTERS[k]));
    } else if (int k = object_of_class(v, GC_CURSOR)) {
        c = image_object_icon(k);
    }
    // a form's pointer is over its client area only, the hourglass everywhere
    if ((cls == GC_FORM || cls == GC_SUBFORM) && !wait && hit != HIT_CLIENT && hit != -2) return 0;
    return c;
}

bool window_set_cursor(int n, HWND w, LPARAM lp) {
    (void)w;
    HCURSOR c = gui_object_cursor(n, int16_t(lp & 0xFFFF));
    if (!c) return false;
    SetCursor(c);
    return true;
}

namespace {

void apply_icon(int n, HWND w) {
    int cls = gui_class_of(n);
    if (!w || cls == GC_ROOT || cls == GC_SYSTRAY || cls == GC_IMAGE) return;
    word v = gui_other_value(n, ID_ICONOBJ);
    HICON large = 0, small = 0;
    if (v && is_nested(v) && gui_count(v)) {
        int a = object_of_class(gui_items(v)[0], GC_ICON);
        int b = gui_count(v) > 1 ? object_of_class(gui_items(v)[1], GC_ICON) : a;
        large = a ? image_object_icon(a) : 0, small = b ? image_object_icon(b) : 0;
    } else if (int k = object_of_class(v, GC_ICON)) {
        large = small = image_object_icon(k);
    }
    SendMessageW(w, WM_SETICON, 0 /* ICON_SMALL */, LPARAM(small ? small : program_icon()));
    SendMessageW(w, WM_SETICON, 1 /* ICON_BIG */, LPARAM(large ? large : program_icon()));
}

}  // namespace

void gui_window_apply_icon(int n) { apply_icon(n, HWND(gui_window_handle(n))); }

void picture_object_changed(int k) {
    for (int o = 2; o < gui_object_limit(); o++) {
        int32_t* h = gui_head(o);
        if (!h) continue;
        int mode;
        if (h[H_CLASS] == GC_IMAGE) {
            // an Image naming it redraws in its parent's window
            word v = gui_other_value(o, ID_PICTURE);
            bool names = v && !is_num(v) && !is_nested(v) && gui_object_of_value(v) == k;
            for (uint64_t i = 0; v && is_nested(v) && i < gui_count(v) && !names; i++)
                names = !is_num(gui_items(v)[i]) && gui_object_of_value(gui_items(v)[i]) == k;
            if (HWND w = HWND(gui_window_handle(h[H_PARENT])); w && names) InvalidateRect(w, nullptr, 1);
        } else if (gui_object_picture(o, &mode) == k) {
            if (HWND w = HWND(gui_window_handle(o))) InvalidateRect(w, nullptr, 1);
        }
    }
}

void window_pictures_made(int n, HWND w) {
    int cls = gui_class_of(n);
    // the window is not yet the object's: it is given here
    if (cls == GC_BUTTON) gui_button_style_apply(n, w);
    if (cls == GC_FORM || gui_other_value(n, ID_ICONOBJ)) apply_icon(n, w);
    if (gui_other_value(n, ID_PICTURE)) InvalidateRect(w, nullptr, 1);
}

void window_pictures_sync(int n, int id) {
    HWND w = HWND(gui_window_handle(n));
    switch (id) {
        case ID_BITMAP: case ID_PICTURE: case ID_BTNPIX:
            if (!w || !window_class(gui_class_of(n))) return;
            gui_object_update_style(n);
            InvalidateRect(w, nullptr, 1);
            return;
        case ID_ICONOBJ: gui_window_apply_icon(n); return;
        case ID_CURSOR: case ID_CURSOROBJ: reshape_pointer(); return;
        default: return;
    }
}
