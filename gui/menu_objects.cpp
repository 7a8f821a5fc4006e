// MenuBar, Menu, MenuItem and Separator objects as menus and entries of the
// window layer: places by Posn, flags by Active, Checked and separators.
#include "accel_table.h"
#include "bar_objects.h"
#include "menu_objects.h"
#include "menu_font.h"
#include "upkeep.h"
#include "command_checks.h"

#include <cstdlib>
#include <vector>

#include "coords.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "object_hints.h"
#include "wndproc_internal.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/menu.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr int ID_STYLE_SEPARATOR = 18, ID_CHECKED = 149, ID_PICTURE = 166, ID_FONTOBJ = 152;
constexpr int EV_SELECT = 30, EV_DROPDOWN = 45;
constexpr int NO_POSITION = 32765;          // a coordinate not given
constexpr unsigned MDI_FIRST_ID = 0x4000;   // the MDI window list's commands start here
// Caption lengths an entry takes: an item's, a menu's, and any entry's when changed.
constexpr uint64_t ITEM_TEXT = 254, MENU_TEXT = 127, MODIFY_TEXT = 511;

struct native {
    int32_t serial = 0;
    HMENU menu = 0;   // a MenuBar's or Menu's own
    int posn = -1;    // 1-based place in the parent menu, -1 before it was placed
};
std::vector<native> natives;   // by object number

HWND menu_focus_window = 0, menu_idle_window = 0;

int cls_of(int n) {
    int32_t* h = gui_head(n);
    return h ? h[H_CLASS] : -1;
}
bool is_entry_class(int c) { return c == GC_MENU || c == GC_MENUITEM || c == GC_SEPARATOR; }

native* nat(int n) {
    int32_t* h = gui_head(n);
    if (!h || n < 1 || size_t(n) >= natives.size() || natives[size_t(n)].serial != h[H_SERIAL]) return nullptr;
    return &natives[size_t(n)];
}

native* make_nat(int n) {
    if (size_t(n) >= natives.size()) natives.resize(size_t(n) + 1);
    natives[size_t(n)] = native{gui_head(n)[H_SERIAL], 0, -1};
    return &natives[size_t(n)];
}

bool parent_is_bar(int n) { return cls_of(gui_parent_of(n)) == GC_MENUBAR; }

// The menu the entry lives in, 0 when its parent holds no menu.
HMENU parent_menu(int n) {
    int p = gui_parent_of(n), c = cls_of(p);
    native* pn = (c == GC_MENUBAR || c == GC_MENU) ? nat(p) : nullptr;
    return pn ? pn->menu : 0;
}

bool placed(int n) { return is_entry_class(cls_of(n)) && parent_menu(n) && nat(n) && nat(n)->posn > 0; }

bool first_is_bitmap(HMENU m) {
    return GetMenuItemCount(m) > 0 && (GetMenuState(m, 0, MF_BYPOSITION) & MF_BITMAP);
}

// Entries of the parent menu, without those the MDI frame adds.
int entry_count(HMENU m, bool bar) {
    int count = GetMenuItemCount(m);
    if (bar) {
        while (count > 0 && (GetMenuState(m, unsigned(count - 1), MF_BYPOSITION) & MF_BITMAP)) count--;
        if (count > 0 && first_is_bitmap(m)) count--;
        return count;
    }
    int k = count;
    while (k > 0 && GetMenuItemID(m, k - 1) != unsigned(-1) && GetMenuItemID(m, k - 1) >= MDI_FIRST_ID) k--;
    if (k < count && k > 0) k--;   // the separator before the window list
    return k;
}

unsigned screen_position(int n) {
    HMENU m = parent_menu(n);
    return unsigned(nat(n)->posn - 1 + (parent_is_bar(n) && first_is_bitmap(m) ? 1 : 0));
}

// The other entries of the same menu that are placed.
template <class F> void each_sibling(int n, F f) {
    int p = gui_parent_of(n);
    for (int k = 2; k < gui_object_limit(); k++)
        if (k != n && gui_parent_of(k) == p && is_entry_class(cls_of(k)) && nat(k) && nat(k)->posn > 0) f(k);
}

int sibling_at(int n, int posn) {
    int hit = 0;
    each_sibling(n, [&](int k) {
        if (nat(k)->posn == posn) hit = k;
    });
    return hit;
}

void place(int n) {
    native* me = nat(n);
    int a = me->posn, b = entry_count(parent_menu(n), parent_is_bar(n));
    int pos = a < 0 || a > b ? b + 1 : a < 2 ? 1 : a;
    if (a != -1)
        each_sibling(n, [&](int k) {
            if (nat(k)->posn >= pos) nat(k)->posn++;
        });
    nat(n)->posn = pos;
}

// The records' Posn follow the places, so that a saved workspace puts its
// entries back where they stood.
void record_positions(int parent) {
    for (int k = 2; k < gui_object_limit(); k++) {
        if (gui_parent_of(k) != parent || !is_entry_class(cls_of(k)) || !nat(k) || nat(k)->posn < 1) continue;
        word v = gui_given(k, PX_POSN) ? gui_value(k, REC_PROPS + PX_POSN) : 0;
        if (v && gui_count(v) >= 1 && gui_num_at(v, 0) == nat(k)->posn) continue;
        gui_store(k, REC_PROPS + PX_POSN, gui_float_pair(nat(k)->posn, 0));
        gui_set_given(k, PX_POSN, true);
    }
}

int64_t record_int(int n, int prop, int64_t otherwise) {
    if (!gui_given(n, prop)) return otherwise;
    bool ok;
    int64_t v = gui_int_of(gui_value(n, REC_PROPS + prop), &ok);
    return ok ? v : otherwise;
}
int64_t other_int(int n, int id, int64_t otherwise) {
    word v = gui_other_value(n, id);
    if (!v) return otherwise;
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    return ok ? x : otherwise;
}
bool other_text_is(int n, int id, const char* ascii) {
    word v = gui_other_value(n, id);
    return v && gui_is_text(v) && gui_text_equals(v, ascii);
}

bool is_radio(int n) {
    return cls_of(n) == GC_MENUITEM && gui_given(n, PX_STYLE) && gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), "Radio");
}
bool vertical_separator(int n) { return cls_of(n) == GC_SEPARATOR && other_text_is(n, ID_STYLE_SEPARATOR, "Vert"); }

// A font or picture of its own makes an entry drawn by the program.
bool needs_drawing(int n) {
    word f = gui_other_value(n, ID_FONTOBJ), p = gui_other_value(n, ID_PICTURE);
    return (f && gui_count(f)) || (p && gui_count(p));
}

unsigned item_flags(int n) {
    int c = cls_of(n);
    bool bar = parent_is_bar(n);
    unsigned f = MF_BYPOSITION;
    if (c != GC_SEPARATOR && !record_int(n, PX_ACTIVE, 1)) f |= MF_GRAYED;
    if (c == GC_MENUITEM && other_int(n, ID_CHECKED, 0)) f |= MF_CHECKED;
    if (c == GC_MENU) f |= MF_POPUP;
    if (c == GC_SEPARATOR) f |= MF_SEPARATOR | MF_OWNERDRAW | MF_GRAYED;
    if (c != GC_SEPARATOR && !bar) f |= MF_OWNERDRAW;
    if (int prev = sibling_at(n, nat(n)->posn - 1); prev && vertical_separator(prev)) f |= MF_MENUBARBREAK;
    if (!needs_drawing(n)) f &= ~MF_OWNERDRAW;
    return f;
}

// All entries of one menu are drawn alike.
unsigned flags_for_parent(int n) {
    HMENU m = parent_menu(n);
    unsigned f = item_flags(n);
    for (int i = 0, k = GetMenuItemCount(m); i < k; i++)
        if (GetMenuState(m, unsigned(i), MF_BYPOSITION) & MF_OWNERDRAW) f |= MF_OWNERDRAW;
    return f;
}

// The caption, cut to limit characters; the caller frees it.
char16_t* caption_of(int n, uint64_t limit) {
    uint64_t len = 0;
    char16_t* t = gui_given(n, PX_CAPTION) ? gui_text16_alloc(gui_value(n, REC_PROPS + PX_CAPTION), &len) : nullptr;
    if (!t) {
        t = static_cast<char16_t*>(calloc(1, sizeof(char16_t)));
        return t;
    }
    if (len > limit) t[limit] = 0, len = limit;
    // an item bound to a session command shows its shortcut after a tab
    if (cls_of(n) == GC_MENUITEM && object_command(n)) {
        size_t cap = size_t(len) + 2 + SHORTCUT_TEXT_UNITS;
        if (void* w = realloc(t, cap * sizeof(char16_t))) {
            t = static_cast<char16_t*>(w);
            menu_caption_with_shortcut(n, t, cap);
        }
    }
    return t;
}

uintptr_t command_of(int n) { return cls_of(n) == GC_MENU ? uintptr_t(nat(n)->menu) : uintptr_t(n); }

int insert_entry(int n, unsigned flags, uint64_t limit) {
    if (flags & MF_OWNERDRAW)
        return InsertMenuW(parent_menu(n), screen_position(n), flags, command_of(n), reinterpret_cast<const char16_t*>(uintptr_t(n)));
    char16_t* text = (flags & MF_SEPARATOR) ? nullptr : caption_of(n, limit);
    int r = InsertMenuW(parent_menu(n), screen_position(n), flags, command_of(n), text);
    free(text);
    return r;
}

int modify_entry(int n, unsigned flags) {
    if (!placed(n)) return 0;
    if (flags & MF_OWNERDRAW)
        return ModifyMenuW(parent_menu(n), screen_position(n), flags, command_of(n), reinterpret_cast<const char16_t*>(uintptr_t(n)));
    char16_t* text = (flags & MF_SEPARATOR) ? nullptr : caption_of(n, MODIFY_TEXT);
    int r = ModifyMenuW(parent_menu(n), screen_position(n), flags, command_of(n), text);
    free(text);
    return r;
}

// The entry after n may take or lose a column break.
void refresh_next(int n, int posn) {
    int next = sibling_at(n, posn + 1);
    if (next && cls_of(next) != GC_SEPARATOR) modify_entry(next, flags_for_parent(next));
}

void redraw_all(int parent) {
    bool any = false;
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_parent_of(k) == parent && placed(k)) any |= (item_flags(k) & MF_OWNERDRAW) != 0;
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_parent_of(k) == parent && placed(k)) modify_entry(k, item_flags(k) | (any ? MF_OWNERDRAW : 0));
}

HWND bar_window(int n) {
    for (int k = n, guard = 0; k > 1 && guard < 1000; k = gui_parent_of(k), guard++)
        if (cls_of(k) == GC_MENUBAR) return HWND(gui_window_handle(gui_parent_of(k)));
    return 0;
}

void draw_bar(HWND w) { menu_changed(w, gui_wndproc_object(w)); }

// A checked Radio item unchecks the others of its run: the items next to it
// of the same style, up to a Menu, a Separator or an item of another style.
void radio_group_check(int n) {
    if (!placed(n) || !is_radio(n)) return;
    int first = nat(n)->posn, last = first;
    for (int k; (k = sibling_at(n, first - 1)) && is_radio(k);) first--;
    for (int k; (k = sibling_at(n, last + 1)) && is_radio(k);) last++;
    for (int p = first; p <= last; p++) {
        int k = sibling_at(n, p);
        if (!k || k == n) continue;
        gui_other_store(k, ID_CHECKED, int_scalar_from_i64(0));
        CheckMenuItem(parent_menu(n), screen_position(k), MF_BYPOSITION | MF_UNCHECKED);
    }
    unsigned base = screen_position(n) - unsigned(nat(n)->posn - first);
    CheckMenuRadioItem(parent_menu(n), base, base + unsigned(last - first), screen_position(n), MF_BYPOSITION);
}

// An MDI child that is the active one of its client.
bool active_mdi_child(int n) {
    HWND w = HWND(gui_window_handle(n));
    return w && (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_MDICHILD) && GetParent(w) &&
           HWND(SendMessageW(GetParent(w), WM_MDIGETACTIVE, 0, 0)) == w;
}

// ---- creation and destruction ----
bool create_native(int n) {
    int c = cls_of(n);
    native* me = make_nat(n);
    if (c == GC_MENUBAR) {
        HMENU m = CreateMenu();
        if (!m) return false;
        nat(n)->menu = m;
        if (HWND w = HWND(gui_window_handle(gui_parent_of(n)))) {
            SetMenu(w, m);
            keep_client_on_menu_change(gui_parent_of(n), true);
        }
        toolcontrol_menubar_changed(n);   // a ToolControl's MenuBar shows as its buttons
        if (active_mdi_child(gui_parent_of(n))) gui_menu_mdi_activated(gui_parent_of(n));
        return true;
    }
    if (c == GC_MENU) {
        HMENU m = CreatePopupMenu();
        if (!m) return false;
        me->menu = m;
    }
    if (!parent_menu(n)) return true;   // a popup of its own
    if (gui_given(n, PX_POSN)) {
        double y = gui_num_at(gui_value(n, REC_PROPS + PX_POSN), 0);
        nat(n)->posn = y < NO_POSITION ? int(y) : -1;
    }
    place(n);
    // Posn stands given from now on: a later one keeps the other coordinate
    record_positions(gui_parent_of(n));
    int ok;
    if (c == GC_SEPARATOR && vertical_separator(n))
        ok = InsertMenuW(parent_menu(n), screen_position(n), MF_SEPARATOR | MF_BYPOSITION | MF_OWNERDRAW, uintptr_t(n),
                         reinterpret_cast<const char16_t*>(uintptr_t(n)));
    else
        ok = insert_entry(n, flags_for_parent(n), c == GC_MENU ? MENU_TEXT : ITEM_TEXT);
    if (c == GC_SEPARATOR) refresh_next(n, nat(n)->posn);
    if (c != GC_SEPARATOR && (flags_for_parent(n) & MF_OWNERDRAW)) redraw_all(gui_parent_of(n));
    if (other_int(n, ID_CHECKED, 0)) radio_group_check(n);
    draw_bar(bar_window(n));
    return ok != 0;
}

void destroy_native(int n) {
    native* me = nat(n);
    if (!me) return;
    int c = cls_of(n);
    if (placed(n)) {
        int old = me->posn;
        unsigned at = screen_position(n);
        if (c == GC_MENU) RemoveMenu(parent_menu(n), at, MF_BYPOSITION);
        else DeleteMenu(parent_menu(n), at, MF_BYPOSITION);
        me->posn = -1;
        each_sibling(n, [&](int k) {
            if (nat(k)->posn > old) nat(k)->posn--;
        });
        refresh_next(n, old - 1);
        draw_bar(bar_window(gui_parent_of(n)));
        record_positions(gui_parent_of(n));
    }
    if (c == GC_MENUBAR)
        if (HWND w = HWND(gui_window_handle(gui_parent_of(n))); w && GetMenu(w) == me->menu) {
            SetMenu(w, 0);
            keep_client_on_menu_change(gui_parent_of(n), true);
        }
    if (c == GC_MENUBAR) menu_toolbar_detach(HWND(gui_window_handle(gui_parent_of(n))));
    if (me->menu) DestroyMenu(me->menu);
    *me = native{};
    // the frame's own bar comes back when the active child's goes
    if (c == GC_MENUBAR && active_mdi_child(gui_parent_of(n))) gui_menu_mdi_activated(gui_parent_of(n));
}

// Posn of an entry: taken out and put in again at its new place.
void set_position(int n, int a) {
    native* me = nat(n);
    if (!placed(n) || a >= NO_POSITION || a == me->posn) return;
    int c = cls_of(n), old = me->posn;
    HMENU m = parent_menu(n);
    unsigned flags = GetMenuState(m, screen_position(n), MF_BYPOSITION);
    if (flags & MF_POPUP) flags &= 0xFF;
    flags &= ~unsigned(MF_HILITE);
    if (c == GC_SEPARATOR) refresh_next(n, old);
    if (c == GC_MENU) RemoveMenu(m, screen_position(n), MF_BYPOSITION);
    else DeleteMenu(m, screen_position(n), MF_BYPOSITION);
    me->posn = -1;
    each_sibling(n, [&](int k) {
        if (nat(k)->posn > old) nat(k)->posn--;
    });
    nat(n)->posn = a;
    place(n);
    unsigned now = (flags & ~unsigned(MF_BYPOSITION)) | MF_BYPOSITION | (c == GC_MENU ? MF_POPUP : 0);
    bool drawn = false;
    for (int i = 0, k = GetMenuItemCount(m); i < k; i++) drawn |= (GetMenuState(m, unsigned(i), MF_BYPOSITION) & MF_OWNERDRAW) != 0;
    if (drawn && !(c == GC_SEPARATOR && vertical_separator(n))) now |= MF_OWNERDRAW;
    insert_entry(n, now, MODIFY_TEXT);
    // the breaks after the old place and after the new one follow
    refresh_next(n, old - 1);
    refresh_next(n, nat(n)->posn);
    if (c != GC_SEPARATOR) modify_entry(n, flags_for_parent(n));
    draw_bar(bar_window(n));
    record_positions(gui_parent_of(n));
}

// ---- the class rows ----
void created(int n) {
    int c = cls_of(n);
    if (c == GC_MENUBAR || is_entry_class(c)) create_native(n);
    if (c == GC_MENUITEM) object_sync_command_check(n);   // bound to a session command
}
void destroyed(int n) { destroy_native(n); }

pocket* get(int n, int id) {
    if (id != ID_CHECKED || !placed(n)) return nullptr;
    unsigned s = GetMenuState(parent_menu(n), screen_position(n), MF_BYPOSITION);
    return int_scalar_from_i64((s & MF_CHECKED) ? 1 : 0);
}

const gui_class_hook menu_row = {nullptr, nullptr, created, get, nullptr, destroyed, nullptr, nullptr, nullptr};

// ---- entries drawn by the program ----
constexpr int CHECK_WIDTH = 16, ARROW_WIDTH = 16;   // tuned: the check mark's and submenu arrow's room

// The object an owner-drawn entry stands for, 0 when none lives.
int drawn_object(uintptr_t data) {
    if (!data || data >= uintptr_t(gui_object_limit())) return 0;
    int k = int(data);
    return is_entry_class(cls_of(k)) && nat(k) ? k : 0;
}

void measure_item(MEASUREITEMSTRUCT* mi) {
    int k = drawn_object(mi->itemData);
    if (!k) {
        mi->itemWidth = 20, mi->itemHeight = 16;
        return;
    }
    if (cls_of(k) == GC_SEPARATOR) {
        bool vert = vertical_separator(k);
        mi->itemWidth = vert ? 0 : 10, mi->itemHeight = vert ? 0 : 9;
        return;
    }
    char16_t* t = caption_of(k, MODIFY_TEXT);
    HDC dc = CreateCompatibleDC(0);
    HFONT menu = gui_menu_font();
    HGDIOBJ old = SelectObject(dc, menu ? HGDIOBJ(menu) : GetStockObject(DEFAULT_GUI_FONT));
    SIZE s{0, 0};
    int len = 0;
    while (t && t[len]) len++;
    GetTextExtentPoint32W(dc, t ? t : u"", len, &s);
    SelectObject(dc, old);
    DeleteDC(dc);
    free(t);
    mi->itemWidth = unsigned(s.cx + CHECK_WIDTH + (cls_of(k) == GC_MENU ? ARROW_WIDTH : 0));
    mi->itemHeight = unsigned(needs_drawing(k) ? int(s.cy * 1.4 + 0.5) : GetSystemMetrics(SM_CYMENU) + 2);
}

void draw_item(const DRAWITEMSTRUCT* di) {
    int k = drawn_object(di->itemData);
    if (!k || cls_of(k) == GC_SEPARATOR) return;
    char16_t* t = caption_of(k, MODIFY_TEXT);
    RECT r = di->rcItem;
    r.left += CHECK_WIDTH;
    SetBkMode(di->hDC, TRANSPARENT);
    SetTextColor(di->hDC, GetSysColor((di->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    DrawTextW(di->hDC, t ? t : u"", -1, &r, DT_SINGLELINE | DT_VCENTER);
    free(t);
}

// The entries of a menu made again in the order of their places.
void remake_children(int parent) {
    for (int guard = 0; guard < 1 << 16; guard++) {
        int next = 0;
        double best = 0;
        for (int k = 2; k < gui_object_limit(); k++) {
            if (gui_parent_of(k) != parent || !is_entry_class(cls_of(k)) || nat(k)) continue;
            double y = gui_given(k, PX_POSN) ? gui_num_at(gui_value(k, REC_PROPS + PX_POSN), 0) : 1e9;
            if (!next || y < best) next = k, best = y;
        }
        if (!next) return;
        create_native(next);
        if (cls_of(next) == GC_MENU) remake_children(next);
    }
}

int menu_object_of_handle(HMENU m) {
    for (int k = 2; k < gui_object_limit(); k++)
        if (cls_of(k) == GC_MENU && nat(k) && nat(k)->menu == m) return k;
    return 0;
}

}  // namespace

void gui_menus_install() {
    for (int c : {int(GC_MENUBAR), int(GC_MENU), int(GC_MENUITEM), int(GC_SEPARATOR)}) gui_class_hook_set(c, &menu_row);
}

void gui_menus_after_load() {
    natives.clear();
    word t = root_slot(RS_GUI_OBJECTS);
    if (!is_pocket_word(t) || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY) return;   // a workspace without objects
    for (int k = 2; k < gui_object_limit(); k++) {
        int c = cls_of(k);
        if (nat(k) || !(c == GC_MENUBAR || (c == GC_MENU && !is_entry_class(cls_of(gui_parent_of(k))) &&
                                             cls_of(gui_parent_of(k)) != GC_MENUBAR)))
            continue;
        create_native(k);
        remake_children(k);
    }
}

void gui_menus_reset() {
    for (native& m : natives)
        if (m.menu) DestroyMenu(m.menu);
    natives.clear();
    menu_focus_window = menu_idle_window = 0;
}

int gui_menu_object_of_handle(uintptr_t menu) { return menu_object_of_handle(HMENU(menu)); }

namespace {

char16_t upper_unit(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool caption_has_mnemonic(int n, char16_t key) {
    char16_t* t = caption_of(n, MODIFY_TEXT);
    bool hit = t && gui_mnemonic_of(t) == key;
    free(t);
    return hit;
}

}  // namespace

LRESULT menu_char_match(int object, char16_t ch, unsigned type, HMENU menu) {
    char16_t key = upper_unit(ch);
    if (type & MF_POPUP) {
        // an open popup: its item whose caption has the character after "&"
        if (!menu_object_of_handle(menu)) return 0;
        for (int i = 0, count = GetMenuItemCount(menu); i < count; i++) {
            int item = int(GetMenuItemID(menu, i));
            if (item > 1 && item < gui_object_limit() && cls_of(item) == GC_MENUITEM && caption_has_mnemonic(item, key))
                return LRESULT(MNC_EXECUTE) << 16 | LRESULT(i);
        }
        return 0;
    }
    // a mnemonic of an object inside the form (a Group's Button too) closes
    // the menu, so that the key reaches that object; menus' own captions are not
    auto inside_form = [object](int k) {
        for (int p = k; p > 1; p = gui_parent_of(p)) {
            int c = cls_of(p);
            if (c == GC_MENUBAR || c == GC_MENU || c == GC_MENUITEM || c == GC_SEPARATOR) return false;
            if (c == GC_FORM && p != k) return false;   // another form's own
            if (gui_parent_of(p) == object) return true;
        }
        return false;
    };
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_given(k, PX_CAPTION) && caption_has_mnemonic(k, key) && inside_form(k))
            return LRESULT(MNC_CLOSE) << 16;
    // so does an accelerator of the form's: the key goes on to its table
    if (accelerator_key_held(HWND(gui_window_handle(object)), key)) return LRESULT(MNC_CLOSE) << 16;
    return 0;
}

uintptr_t gui_menu_handle(int n) {
    native* me = nat(n);
    return me ? uintptr_t(me->menu) : 0;
}

pocket* gui_menu_value(int n, int prop) {
    int c = cls_of(n);
    if (!is_entry_class(c) || !placed(n)) return nullptr;
    HMENU m = parent_menu(n);
    unsigned at = screen_position(n);
    switch (prop) {
        case PX_POSN: return int_scalar_from_i64(nat(n)->posn);
        case PX_CAPTION: {
            unsigned s = GetMenuState(m, at, MF_BYPOSITION);
            if ((s & MF_OWNERDRAW) || c == GC_SEPARATOR) return nullptr;
            // the shortcut shown after a tab is no part of the caption given
            if (c == GC_MENUITEM && command_shortcut_text(n)) return nullptr;
            int len = GetMenuStringW(m, at, nullptr, 0, MF_BYPOSITION);
            char16_t* t = static_cast<char16_t*>(malloc((size_t(len) + 1) * sizeof(char16_t)));
            if (!t) return nullptr;
            GetMenuStringW(m, at, t, len + 1, MF_BYPOSITION);
            pocket* v = gui_text_value(t);
            free(t);
            return v;
        }
        case PX_ACTIVE:
            if (c == GC_SEPARATOR) return nullptr;
            return int_scalar_from_i64((GetMenuState(m, at, MF_BYPOSITION) & MF_GRAYED) ? 0 : 1);
        default: return nullptr;
    }
}

void gui_menu_sync(int n, int prop) {
    int c = cls_of(n);
    if (!is_entry_class(c) || !placed(n)) return;
    switch (prop) {
        case PX_CAPTION: case PX_ACTIVE: case PX_STYLE:
            modify_entry(n, flags_for_parent(n));
            if (prop == PX_STYLE && other_int(n, ID_CHECKED, 0)) radio_group_check(n);
            draw_bar(bar_window(n));
            break;
        case PX_POSN: set_position(n, int(gui_num_at(gui_value(n, REC_PROPS + PX_POSN), 0))); break;
        default: break;
    }
}

void gui_menu_other_sync(int n, int id) {
    int c = cls_of(n);
    if (!is_entry_class(c) || !placed(n)) return;
    if (id == ID_CHECKED && c == GC_MENUITEM) {
        bool on = other_int(n, ID_CHECKED, 0) != 0;
        if (on && is_radio(n)) radio_group_check(n);
        else CheckMenuItem(parent_menu(n), screen_position(n), MF_BYPOSITION | (on ? MF_CHECKED : MF_UNCHECKED));
    } else if (id == ID_STYLE_SEPARATOR && c == GC_SEPARATOR) {
        refresh_next(n, nat(n)->posn);
    } else if (id == ID_FONTOBJ || id == ID_PICTURE) {
        redraw_all(gui_parent_of(n));
    }
}

bool gui_menu_dq(int n) {
    if (cls_of(n) != GC_MENU || parent_menu(n) || !nat(n)) return false;
    HWND owner = gui_root_window();
    POINT p{0, 0};
    GetCursorPos(&p);
    bool at_posn = false;
    if (gui_given(n, PX_POSN)) {
        word v = gui_value(n, REC_PROPS + PX_POSN);
        at_posn = gui_num_at(v, 0) < NO_POSITION && gui_num_at(v, 1) < NO_POSITION;
    }
    if (at_posn) {
        RECT r = gui_object_pixels(n);
        POINT q{r.left, r.top};
        if (HWND pw = HWND(gui_window_handle(gui_parent_of(n)))) ClientToScreen(pw, &q);
        p = q;
    }
    unsigned chosen = unsigned(TrackPopupMenuEx(nat(n)->menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, owner, nullptr));
    if (chosen && chosen < MDI_FIRST_ID && cls_of(int(chosen)) == GC_MENUITEM) gui_post_event(int(chosen), EV_SELECT, 0);
    return true;
}

LRESULT gui_menu_message(int object, HWND w, unsigned msg, WPARAM wp, LPARAM lp, bool* done) {
    *done = false;
    switch (msg) {
        case WM_INITMENUPOPUP: {
            // a form of the root gets its focus back when the menu closes
            if (gui_parent_of(object) == 1 && !menu_focus_window) menu_focus_window = GetFocus();
            if (int k = menu_object_of_handle(HMENU(wp))) wndproc_raise(k, EV_DROPDOWN, {});
            return 0;
        }
        case WM_MENUSELECT:
            gui_menu_select_hint(wp, lp);
            if ((wp >> 16) == 0xFFFF && !lp) {
                if (menu_focus_window && gui_parent_of(object) == 1 && IsWindow(menu_focus_window)) SetFocus(menu_focus_window);
                menu_focus_window = 0;
                menu_idle_window = 0;
            }
            return 0;
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!mi || mi->CtlType != ODT_MENU) return 0;
            measure_item(mi);
            *done = true;
            return 1;
        }
        case WM_DRAWITEM: {
            auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!di || di->CtlType != ODT_MENU) return 0;
            draw_item(di);
            *done = true;
            return 1;
        }
        case WM_ENTERIDLE:
            menu_idle_window = wp == MSGF_MENU ? HWND(lp) : 0;
            return 0;
        default: (void)w; return 0;
    }
}

// An MDI child's menus show on its frame, and only while it is the active
// child; a menu bar shown as a tool bar builds its buttons again; a window's
// bar is redrawn unless it draws itself.
void menu_changed(HWND w, int object) {
    if (object > 1 && gui_class_of(gui_parent_of(object)) == 35 /* MDIClient */) {
        if (active_mdi_child(object)) gui_menu_mdi_activated(object);
        return;
    }
    if (!w) return;
    if (is_menu_toolbar(w)) menu_toolbar_rebuild(w);
    else if (!SendMessageW(w, GM_MENU_DRAWS_ITSELF, 0, 0)) DrawMenuBar(w);
}

void gui_menu_mdi_activated(int child) {
    HWND w = HWND(gui_window_handle(child));
    HWND client = w ? GetParent(w) : 0;
    int frame = gui_parent_of(gui_parent_of(child));   // the child's MDIClient's form
    if (!client || frame < 2) return;
    auto bar_of = [](int owner) -> HMENU {
        for (int k = 2; k < gui_object_limit(); k++)
            if (cls_of(k) == GC_MENUBAR && gui_parent_of(k) == owner && nat(k)) return nat(k)->menu;
        return 0;
    };
    HMENU m = bar_of(child);
    if (!m) m = bar_of(frame);
    // the frame sets them through its client and shows its bar again
    HWND frame_window = HWND(gui_window_handle(frame));
    if (m && frame_window) SendMessageW(frame_window, GM_MDI_MENUS, WPARAM(m), 0);
}
