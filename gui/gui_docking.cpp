// Docking of GUI objects: the docking properties, the docking word, the
// engine told of dockable windows, and the docking events raised at once
// with the answers their callbacks give.
#include "gui_docking.h"
#include <string>
#include <vector>
#include "editobj.h"
#include "coords.h"
#include "ctl_more.h"
#include "dock_state.h"
#include "dock_versions.h"
#include "geometry.h"
#include "gui_model.h"
#include "gui_shared_answers.h"
#include "gui_state.h"
#include "names.h"
#include "nspath.h"
#include "nameclass.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "wndproc_internal.h"

// Both take their arguments from the Larg and Rarg registers and leave their result in Rslt, so
// wc_step loads the registers before each call and releases Rslt after it.
void quad_wc_dyadic();
void quad_ws_dyadic();

namespace {

enum : int { ID_DOCKABLE = 376, ID_DOCKED = 377, ID_SHOW_CAPTION = 378, ID_DOCK_CHILDREN = 379,
             ID_UNDOCKS_TO_ROOT = 380 };
constexpr int DOCK_PLACE_ID = 1002;   // kept value: side code (bits 0-15) and the docked bit
// The position in this list is the Dockable code: dockable_code returns it, docking_word shifts it
// into place and docking_other_answer adds it to GSA_DOCKABLE. The order must not change, and the
// null entry ends the search.
const char* const dockable_names[] = {"Never", "Always", "Disabled", nullptr};

// The integer kept for a property, or the given default when nothing is kept or the kept value is
// not an integer.
int64_t kept_int(int n, int id, int64_t otherwise) {
    word v = gui_other_value(n, id);
    bool ok = false;
    int64_t x = v ? gui_int_of(v, &ok) : 0;
    return ok ? x : otherwise;
}

// Used only while no ShowCaption value is kept for the object.
bool default_show_caption(int n) {
    int cls = gui_class_of(n);
    return cls != CC_TOOLCONTROL && cls != CC_COOLBAND;
}

// An object that was never placed reads as DW_SIDE alone, the same word dock_place_set stores for
// side -1 undocked, since masking -1 leaves all the side bits set.
uint32_t place_bits(int n) { return uint32_t(kept_int(n, DOCK_PLACE_ID, DW_SIDE)); }

void place_bits_set(int n, uint32_t bits) { gui_other_store(n, DOCK_PLACE_ID, int_scalar_from_i64(int64_t(bits))); }

bool boolean(word v) {
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    return ok && (x == 0 || x == 1);
}

// A text, or a vector of texts.
bool texts(word v) {
    if (gui_is_text(v)) return true;
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) return false;
    // An empty nested vector passes, as there is no item to fail. An item that is a character
    // matrix does not.
    for (uint64_t i = 0; i < pocket_element_count(as_pocket(v)); i++)
        if (!gui_is_text(gui_items(v)[i]) || pocket_rank(as_pocket(gui_items(v)[i])) > 1) return false;
    return true;
}

// The caller gets a reference of its own. A code outside the five gives an empty numeric vector,
// not a text.
pocket* side_name(int32_t side) {
    switch (side) {
        case 3: return gui_text_value(u"Top");
        case 6: return gui_text_value(u"Left");
        case 9: return gui_text_value(u"Bottom");
        case 12: return gui_text_value(u"Right");
        case -1: return gui_text_value(u"None");
        default: return add_ref(shared_empty_numeric());
    }
}

// A rectangle (screen pixels) and a point in the object's coordinates, as
// top, left, height, width and y, x.
void to_object(int n, const RECT& screen, POINT cursor, double out[4], double point[2]) {
    HWND w = HWND(gui_window_handle(n));
    RECT r = screen;
    if (w) {
        ScreenToClient(w, &cursor);
        // A RECT is used as two points here, left/top and right/bottom, so each corner is
        // converted by itself. Without a window the screen pixels go on as they are.
        ScreenToClient(w, reinterpret_cast<POINT*>(&r.left));
        ScreenToClient(w, reinterpret_cast<POINT*>(&r.right));
    }
    coord_frame f;
    gui_coord_frame(n, &f);
    int mode = gui_effective_coord(n);
    geometry_block g{float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top)};
    pixels_to_coords_in(r, f, mode, &g);
    // The block is in x, y, width, height order while events and properties put y first, hence the
    // exchange.
    out[0] = g.y, out[1] = g.x, out[2] = g.height, out[3] = g.width;
    // The cursor goes through the same conversion as a rectangle of no size, so it ends up in the
    // same frame and units as the rectangle.
    RECT p{cursor.x, cursor.y, cursor.x, cursor.y};
    geometry_block q{float(cursor.x), float(cursor.y), 0, 0};
    pixels_to_coords_in(p, f, mode, &q);
    point[0] = q.y, point[1] = q.x;
}

// The way back from to_object. The input is top, left, height, width, so {10, 20, 30, 40} fills
// the block as x 20, y 10, width 40, height 30 before it becomes pixels.
RECT to_screen(int n, const double tlhw[4]) {
    coord_frame f;
    gui_coord_frame(n, &f);
    geometry_block g{float(tlhw[1]), float(tlhw[0]), float(tlhw[3]), float(tlhw[2])};
    RECT r{};
    coords_to_pixels_in(g, f, gui_effective_coord(n), &r);
    if (HWND w = HWND(gui_window_handle(n))) {
        ClientToScreen(w, reinterpret_cast<POINT*>(&r.left));
        ClientToScreen(w, reinterpret_cast<POINT*>(&r.right));
    }
    return r;
}

pocket* float_vector(const double* x, int k) {
    pocket* v = pocket_alloc(ET_FLOAT64, 1, uint64_t(k));
    for (int i = 0; i < k; i++) static_cast<double*>(pocket_data(v))[i] = x[i];
    return v;
}

// Takes a numeric array of any rank as long as it has one element. On false *x is left as it was,
// so callers must test the answer first.
bool one_number(word v, double* x) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || gui_is_text(v) ||
        pocket_element_count(as_pocket(v)) != 1)
        return false;
    *x = gui_num_at(v, 0);
    return true;
}

}  // namespace

// The word is put together at each call from the kept values, so nothing has to be updated when a
// property changes. UndocksToRoot defaults to whether the parent is the root now, which means the
// default shifts when the object moves; dock_object therefore stores it before the first move.
uint32_t docking_word(int n) {
    uint32_t w = place_bits(n) & (DW_SIDE | DW_PENDING | DW_DOCKED);
    if (kept_int(n, ID_SHOW_CAPTION, default_show_caption(n))) w |= DW_SHOW_CAPTION;
    if (kept_int(n, ID_UNDOCKS_TO_ROOT, gui_parent_of(n) == 1)) w |= DW_UNDOCKS_TO_ROOT;
    return w | uint32_t(dockable_code(n)) << DW_DOCKABLE_SHIFT;
}

// The search compares texts, and an object without a kept value, or with one that matches no name,
// counts as code 0, Never.
int dockable_code(int n) {
    word v = gui_other_value(n, ID_DOCKABLE);
    for (int i = 0; v && dockable_names[i]; i++)
        if (gui_text_equals(v, dockable_names[i])) return i;
    return 0;
}

// Answers 0 for a value that may be kept, otherwise the error number. Properties not listed here
// pass.
int docking_other_check(int cls, int id, uint64_t v) {
    (void)cls;
    switch (id) {
        case ID_DOCKABLE: {
            int i;
            return gui_keyword_check(v, dockable_names, &i, "Invalid Dockable value: ");
        }
        case ID_DOCKED: return boolean(v) ? 0 : int(ERR_DOMAIN);
        case ID_SHOW_CAPTION: case ID_UNDOCKS_TO_ROOT: return gui_flag_check(v);
        case ID_DOCK_CHILDREN:
            // The rank is tested before the contents, so a character matrix gives a RANK error
            // although texts would accept it as a text.
            if (is_pocket_word(v) && pocket_rank(as_pocket(v)) > 1) return int(ERR_RANK);
            return texts(v) ? 0 : int(ERR_DOMAIN);
        default: return 0;
    }
}

const char* dockable_name(int code) { return code >= 0 && code < 3 ? dockable_names[code] : ""; }

// Null means there is no answer from here: the id is not a docking one, or a DockChildren value is
// kept and so needs no default.
pocket* docking_other_answer(int n, int id) {
    switch (id) {
        case ID_DOCKABLE: {
            int code = dockable_code(n);
            if (pocket* kept = gui_shared_answer(GSA_DOCKABLE + code)) return kept;
            return gui_ascii_text(dockable_names[code]);
        }
        case ID_DOCKED: return add_ref((place_bits(n) & DW_DOCKED) ? shared_one() : shared_zero());
        case ID_SHOW_CAPTION: return add_ref((docking_word(n) & DW_SHOW_CAPTION) ? shared_one() : shared_zero());
        case ID_UNDOCKS_TO_ROOT: return add_ref((docking_word(n) & DW_UNDOCKS_TO_ROOT) ? shared_one() : shared_zero());
        case ID_DOCK_CHILDREN: return gui_other_value(n, id) ? nullptr : add_ref(shared_empty_char());
        default: return nullptr;
    }
}

namespace {

// The Dockable code each object's window was last registered with (-1: none).
struct told_code {
    // Tells an object from an earlier one that had the same number.
    int32_t serial;
    int code;
};
// Indexed by object number. It grows as numbers come up, and an entry is reset when the serial no
// longer matches.
std::vector<told_code> told;

}  // namespace

// Brings the docking engine up to date with the object's properties. made says that the window is
// new, in which case the engine is told even if the code is the one last recorded.
void docking_sync(int n, HWND w, bool made) {
    if (!w || !dock_engine.docker_set || gui_class_of(n) < 0) return;
    if (told.size() <= size_t(n)) told.resize(size_t(n) + 1, told_code{0, -1});
    int32_t serial = gui_head(n)[H_SERIAL];
    if (told[size_t(n)].serial != serial) told[size_t(n)] = told_code{serial, -1};
    int cls = gui_class_of(n);
    bool may_host = cls == GC_FORM || cls == GC_SUBFORM || cls == CC_COOLBAR || cls == CC_TABCONTROL;
    // This stands before the test for an unchanged code, so a DockChildren list given later still
    // reaches the engine when Dockable has not changed.
    if (may_host && gui_other_value(n, ID_DOCK_CHILDREN) && dock_engine.host_set) dock_engine.host_set(w, n);
    int code = dockable_code(n);
    // the same value again changes nothing; a new window is told afresh
    if (!made && told[size_t(n)].code == code) return;
    told[size_t(n)].code = code;
    // a window that never was dockable has nothing to withdraw
    if (code == 0 && !dock_engine.docker_set(w, n, -1)) return;
    // Code 0 gets here only when the engine answered non-zero to the call with -1.
    dock_engine.docker_set(w, n, code);
    // a dockable window gets its caption bar as it is made
    if (made && code != 0) SendMessageW(w, GM_DOCK_CAPTION, 0, 0);
}

// Replaces the whole word, so a DW_PENDING bit in the old one is dropped as well.
void dock_place_set(int n, int32_t side, bool docked) {
    uint32_t bits = (uint32_t(side) & DW_SIDE) | (docked ? DW_DOCKED : 0);
    place_bits_set(n, bits);
}

// Runs one docking event at once. The answer is -1 for a refusal, 0 when the target is gone or no
// result came back, and 1 for an acceptance, in which case the drop's side and rectangle may have
// been replaced. In dock_object first is the host and second the object: a request goes to the
// object, other events to the host.
int dock_event(int first, int second, int event, dock_drop_record* drop) {
    int target = event == EV_DOCK_REQUEST ? second : first, other = event == EV_DOCK_REQUEST ? first : second;
    if (!gui_head(target)) return 0;
    double rect[4], cursor[2];
    // The rectangle is in the coordinates of first even when second receives the event; the
    // rectangle read back below relies on this.
    to_object(first, drop->rect, drop->cursor, rect, cursor);
    // the message's items after the object and event: other, side, y, x, rectangle
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 5));
    // Each cell holds a counted zero before the real items are made, so the array is well formed
    // during the allocations that follow.
    for (int i = 0; i < 5; i++) gui_items(extra.pocket)[i] = as_word(add_ref(shared_zero()));
    pocket* items[5];
    for (int i = 0; i < 5; i++) {
        items[i] = i == 0   ? (gui_head(other) ? gui_object_name_value(other) : gui_text_value(u""))
                   : i == 1 ? side_name(drop->side)
                   : i == 2 ? float_scalar(cursor[0])
                   : i == 3 ? float_scalar(cursor[1])
                            : float_vector(rect, 4);
        word* cell = &gui_items(extra.pocket)[i];
        release_slot(cell);
        *cell = as_word(items[i]);
    }
    int ran;
    pocket* r = gui_run_event_now(target, event, extra.pocket, &ran);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    // A negative ran is a refusal whatever the result. A missing result is not: it returns 0
    // before the side is looked at.
    if (ran < 0) return -1;
    if (!r) return 0;
    temps_node result;
    temps_push(&result, r);
    int answer = 1;
    double x;
    word v = result.pocket;
    // A single 0 refuses. Any other result still refuses when the drop has no side, because there
    // is nowhere to dock.
    if (one_number(v, &x) && x == 0) answer = -1;
    else if (drop->side == DOCK_SIDE_NONE) answer = -1;
    else if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY &&
             pocket_element_count(as_pocket(v)) >= 7) {
        // a message given back: its side and rectangle (host coordinates) replace the drop's
        if (one_number(gui_items(v)[3], &x)) drop->side = int32_t(x);
        // The message starts with the object and the event, so item i of extra is found at i + 2:
        // the side at 3 and the rectangle at 6. A rectangle that is not four plain numbers is
        // ignored and the drop keeps its own.
        word q = gui_items(v)[6];
        if (is_pocket_word(q) && !gui_is_text(q) && pocket_kind_of(as_pocket(q)) == KIND_SIMPLE_ARRAY &&
            pocket_element_count(as_pocket(q)) == 4) {
            double t[4];
            for (int i = 0; i < 4; i++) t[i] = gui_num_at(q, uint64_t(i));
            drop->rect = to_screen(first, t);
        }
        // Tested again because the callback may just have changed the side to none.
        if (drop->side == DOCK_SIDE_NONE) answer = -1;
    }
    temps_pop(&result);
    release_slot(&result.pocket);
    return answer;
}

// Answers 1 when the drag may begin and -1 when the callback refused, by a negative ran or a
// single 0. No result counts as consent.
int dock_start(int n) {
    int ran;
    pocket* r = gui_run_event_now(n, EV_DOCK_START, 0, &ran);
    if (ran < 0) return -1;
    if (!r) return 1;
    double x;
    bool refused = one_number(as_word(r), &x) && x == 0;
    temps_node held;
    temps_push(&held, r);
    temps_pop(&held);
    release_slot(&held.pocket);
    return refused ? -1 : 1;
}

// Decides by name alone: the host takes the object when the last part of its path is in
// DockChildren. Without a list it takes nothing.
bool dock_host_takes(int host, int object) {
    word list = gui_other_value(host, ID_DOCK_CHILDREN);
    if (!list) return false;
    // a tab control takes only what names its tab
    constexpr int ID_TAB_OBJ = 216;
    if (gui_class_of(host) == CC_TABCONTROL && !gui_other_value(object, ID_TAB_OBJ)) return false;
    // the object's name as its host lists it: the last part of its path
    word path = gui_value(object, REC_PATH);
    if (!gui_is_text(path)) return false;
    static char32_t t[1024];
    // from ends up just after the last dot. For the path #.F1.S1 the length is 7 and from is 5,
    // which leaves S1 to compare.
    uint64_t len = gui_text(path, t, 1024), from = 0;
    for (uint64_t i = 0; i < len; i++)
        if (t[i] == U'.') from = i + 1;
    // Compares exactly, case included, after dropping trailing blanks, so rows padded to one width
    // still match. A name of 1024 characters or more is read as empty and does not match.
    auto listed = [&](word name) {
        static char32_t u[1024];
        uint64_t k = gui_count(name) < 1024 ? gui_text(name, u, 1024) : 0;
        while (k && u[k - 1] == U' ') k--;
        if (k != len - from) return false;
        for (uint64_t i = 0; i < k; i++)
            if (u[i] != t[from + i]) return false;
        return true;
    };
    if (gui_is_text(list)) return listed(list);
    for (uint64_t i = 0; i < pocket_element_count(as_pocket(list)); i++)
        if (listed(gui_items(list)[i])) return true;
    return false;
}

namespace {

// Where the object's window goes: the request's rectangle (screen pixels).
void place_window(HWND w, const gui_dock_request* req) {
    // Without a position, or with the bit of value 4 set in the host flags, the window stays where
    // it was made.
    if (!w || req->left == DOCK_NO_POSITION || req->top == DOCK_NO_POSITION || (req->host_flags & 4)) return;
    RECT r{req->left, req->top, req->left + req->width, req->top + req->height};
    if (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) {
        // a child window is placed in its parent's client area
        ScreenToClient(GetParent(w), reinterpret_cast<POINT*>(&r.left));
        ScreenToClient(GetParent(w), reinterpret_cast<POINT*>(&r.right));
    }
    // An empty or inverted rectangle is passed over, so the window keeps its size.
    if (r.right > r.left && r.bottom > r.top) MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
}

}  // namespace

namespace {

constexpr int CLS_PROPERTYSHEET = 55, CLS_PROPERTYPAGE = 56;

// Strictly below: the walk starts at k's parent, so an object is not below itself. It stops at the
// root, object 1.
bool below(int k, int n) {
    for (int p = gui_parent_of(k); p > 1; p = gui_parent_of(p))
        if (p == n) return true;
    return false;
}

void drop_windows(int n) {
    // the children's windows first, then its own
    for (int k = gui_object_limit() - 1; k >= 2; k--)
        if (gui_head(k) && below(k, n)) gui_window_drop(k);
    gui_window_drop(n);
}

// The opposite order to drop_windows: the object's own window first, then those of the objects
// below it.
void make_windows(int n) {
    gui_window_make(n);
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_head(k) && below(k, n)) gui_window_make(k);
}

// Moves object n's name from its parent's namespace into the host's; its
// children's names go with it. False when the host's namespace already has
// the name, or either namespace is gone.
bool move_name(int n, int host) {
    pocket* ns = gui_space_of_object(n);
    pocket* to = gui_space_of_object(host);
    // The object needs a name to move, and the host's own reference is needed because it becomes
    // the new parent link.
    if (!ns || !to || !is_pocket_word(pword(ns, NS_NAME)) || !is_pocket_word(pword(to, NS_OWN_REF))) return false;
    // the namespaces of the objects below, whose paths follow
    uint64_t count = 0;
    for (int k = 2; k < gui_object_limit(); k++) count += gui_head(k) && below(k, n);
    temps_node hns, hto, spaces;
    temps_push(&hns, add_ref(ns));
    temps_push(&hto, add_ref(to));
    temps_push(&spaces, pocket_alloc(ET_NESTED, 1, count + 1));
    // Cell 0 stays unused, so the namespaces of two objects below sit at 1 and 2, and the array
    // has a cell even when there are none.
    for (uint64_t i = 0; i <= count; i++) gui_items(spaces.pocket)[i] = as_word(add_ref(shared_zero()));
    uint64_t at = 1;
    for (int k = 2; k < gui_object_limit() && at <= count; k++) {
        if (!gui_head(k) || !below(k, n)) continue;
        pocket* c = gui_space_of_object(k);
        // The position advances even for an object without a namespace. Its cell stays zero, which
        // keeps the second loop below in step.
        word* cell = &gui_items(spaces.pocket)[at++];
        if (!c) continue;
        release_slot(cell);
        *cell = as_word(add_ref(c));
    }
    // the name's text
    static char16_t name[1024];
    pocket* old_node = as_pocket(pword(as_pocket(hns.pocket), NS_NAME));
    uint64_t len = 0;
    if (old_node->flags & SN_WIDE) {
        for (const char16_t* t = sn_name(old_node); *t && len < 1023; t++) name[len++] = *t;
    } else {
        // Narrow names are widened as unsigned bytes: 0xE9 becomes 0x00E9, where a signed char
        // would give 0xFFE9 and the lookup would miss the name.
        for (const char* t = reinterpret_cast<const char*>(sn_name(old_node)); *t && len < 1023; t++)
            name[len++] = char16_t(uint8_t(*t));
    }
    // When the parent object has no namespace, the one that encloses the object's own is searched
    // instead.
    pocket* from = gui_space_of_object(gui_parent_of(n));
    if (!from) from = space_parent(as_pocket(hns.pocket));
    temps_node hfrom;
    temps_push(&hfrom, from ? add_ref(from) : nullptr);
    pocket* node = nullptr;
    pocket* old_entry = nullptr;
    if (hfrom.pocket) {
        push_space_frame();
        set_current_space(hfrom.pocket);
        old_entry = lookup_name_text(name, len, ET_WCHAR16, 0);
        pop_space_frame();
    }
    temps_node hold;
    temps_push(&hold, old_entry ? add_ref(old_entry) : nullptr);
    // The host is searched only when the old entry was found, so a move that cannot happen does
    // not touch the host's names. The frame puts the caller's current space back.
    if (old_entry) {
        push_space_frame();
        set_current_space(hto.pocket);
        node = lookup_name_text(name, len, ET_WCHAR16, 1);
        pop_space_frame();
    }
    old_entry = hold.pocket ? as_pocket(hold.pocket) : nullptr;
    // The name must be unused in the host and must still stand for a namespace in the old place;
    // otherwise nothing has been changed and the caller can restore the windows.
    bool moved = node && old_entry && sn_class(node) == NC_UNDEFINED && sn_class(old_entry) == NC_NAMESPACE;
    if (moved) {
        // Taken again from the held slots, because the lookups since then may have allocated.
        ns = as_pocket(hns.pocket);
        to = as_pocket(hto.pocket);
        // the host's name holds the namespace before the old name lets it go
        store_counted(&sn_value(node), sn_value(old_entry));
        sn_set_class(node, NC_NAMESPACE);
        // The parent link changes before the paths are remade, so that they lead through the host.
        store_counted(&pword(ns, NS_PARENT), pword(to, NS_OWN_REF));
        symbol_expunge(old_entry);
        gui_head(n)[H_PARENT] = host;
        // every path below starts anew
        gui_store(n, REC_PATH, space_path_vector(as_pocket(hns.pocket)));
        // Only n's own parent has changed, so the same objects turn up below it in the same order
        // as in the first loop, and each meets its own cell.
        at = 1;
        for (int k = 2; k < gui_object_limit() && at <= count; k++) {
            if (!gui_head(k) || !below(k, n)) continue;
            word c = gui_items(spaces.pocket)[at++];
            if (is_pocket_word(c) && is_namespace_pocket(as_pocket(c)))
                gui_store(k, REC_PATH, space_path_vector(as_pocket(c)));
        }
    }
    // The holds come off in the reverse order of their pushes and are released only afterwards.
    temps_pop(&hold);
    temps_pop(&hfrom);
    temps_pop(&spaces);
    temps_pop(&hto);
    temps_pop(&hns);
    if (hold.pocket) release_slot(&hold.pocket);
    if (hfrom.pocket) release_slot(&hfrom.pocket);
    release_slot(&spaces.pocket);
    release_slot(&hto.pocket);
    release_slot(&hns.pocket);
    return moved;
}

}  // namespace

namespace {

// dock_host_takes has the same number as a local constant; the two must agree.
constexpr int ID_TAB_OBJ = 216;
constexpr uint64_t TAB_NAME_MAX = 255;

// The pointers are borrowed from strings in dock_add_tab_button, which must outlive the trapped
// call.
struct tab_job {
    const char16_t* button_path;   // the new TabButton's name
    const char16_t* page_path;     // the SubForm's
    const char16_t* caption;
};

// Takes over both references: they move into the pair uncounted, so the caller must not release
// them. They are held while the pair is allocated.
pocket* pair_of(pocket* a, pocket* b) {
    temps_node ha, hb, v;
    temps_push(&ha, a);
    temps_push(&hb, b);
    temps_push(&v, pocket_alloc(ET_NESTED, 1, 2));
    gui_items(v.pocket)[0] = ha.pocket;
    gui_items(v.pocket)[1] = hb.pocket;
    temps_pop(&v);
    temps_pop(&hb);
    temps_pop(&ha);
    return as_pocket(v.pocket);
}

void wc_step(void* c) {
    auto* j = static_cast<tab_job*>(c);
    // Builds the arguments of name ⎕WC 'TabButton' ('Caption' text), the inner pair being the
    // property and its value.
    Larg.pocket = as_word(gui_text_value(j->button_path));
    Rarg.pocket = as_word(pair_of(gui_text_value(u"TabButton"),
                                  pair_of(gui_text_value(u"Caption"), gui_text_value(j->caption))));
    quad_wc_dyadic();
    release_register(Rslt);
    release_register(Larg);
    release_register(Rarg);
    // the page names its tab; the tab's own TabObj follows from the pages
    Larg.pocket = as_word(gui_text_value(j->page_path));
    Rarg.pocket = as_word(pair_of(gui_text_value(u"TabObj"), gui_text_value(j->button_path)));
    quad_ws_dyadic();
    release_register(Rslt);
}

std::u16string path_text(int n) {
    word p = gui_value(n, REC_PATH);
    std::u16string out;
    if (!gui_is_text(p)) return out;
    static char32_t t[1024];
    uint64_t k = gui_text(p, t, 1024);
    for (uint64_t i = 0; i < k; i++) out += char16_t(t[i]);
    return out;
}

// A SubForm docked into a TabControl gets the TabButton its TabObj names,
// made with the page's window text as its caption.
void dock_add_tab_button(int sub) {
    // The parent is read as the host, so this has to run after the move.
    int tc = gui_parent_of(sub);
    word tab = gui_class_of(tc) == CC_TABCONTROL ? gui_other_value(sub, ID_TAB_OBJ) : 0;
    if (!tab || !gui_is_text(tab)) return;
    static char32_t t[TAB_NAME_MAX + 1];
    // A name above the limit is read as empty and ends at the test below, so no button is made for
    // it.
    uint64_t k = gui_count(tab) <= TAB_NAME_MAX ? gui_text(tab, t, TAB_NAME_MAX) : 0, from = 0;
    for (uint64_t i = 0; i < k; i++)
        if (t[i] == U'.') from = i + 1;
    if (from >= k) return;
    // Only the last part of TabObj is used, under the tab control's real path: with TabObj T9.B1
    // and a control #.F1.T1 the button is #.F1.T1.B1.
    std::u16string button = path_text(tc) + u".";
    for (uint64_t i = from; i < k; i++) button += char16_t(t[i]);
    std::u16string page = path_text(sub);
    if (page.empty() || button.size() < 3) return;
    // Stays empty when the page has no window. A longer title is cut to 255 characters and the
    // closing null.
    char16_t caption[256] = {};
    if (HWND w = HWND(gui_window_handle(sub))) GetWindowTextW(w, caption, 256);
    tab_job j{button.c_str(), page.c_str(), caption};
    // An error in making the button is caught here and its outcome is not looked at, so the page
    // is selected either way.
    edit_run_trapped(wc_step, &j);
    // the page the user dropped is the one shown
    tab_page_select(sub);
}

// Coord through a move: the object's own setting (held while it is Prop)
// and the objects below that inherit it.
struct coord_keeping {
    // The object between to_prop and from_prop, 0 at other times.
    int object = 0;
    bool given = false;
    // Stays on the temporaries stack from to_prop to from_prop, so whatever is pushed in between
    // must be popped before from_prop runs.
    temps_node held{};
    std::vector<int> inheriting;
};
// There is only one, so each to_prop must be closed by its from_prop before another object is
// moved.
coord_keeping kept_coord;

// True when neither k nor anything between it and n has a Coord of its own; n's own setting is not
// asked. If k is 9 under 7 under n, a Coord given on 7 makes it false. k is expected to lie below
// n.
bool inherits_from(int k, int n) {
    for (int a = k; a != n; a = gui_parent_of(a))
        if (a <= 1 || gui_given(a, PX_COORD)) return false;
    return true;
}

void to_prop(int n) {
    coord_keeping& c = kept_coord;
    c.object = n;
    c.given = gui_given(n, PX_COORD);
    c.inheriting.clear();
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_head(k) && below(k, n) && inherits_from(k, n)) c.inheriting.push_back(k);
    temps_push(&c.held, c.given ? add_ref(as_pocket(gui_value(n, REC_PROPS + PX_COORD))) : nullptr);
    gui_store(n, REC_PROPS + PX_COORD, gui_text_value(u"Prop"));
    gui_set_given(n, PX_COORD, true);
    // Position and size are restated after Coord has changed, first for the object and then for
    // those that take their units from it.
    gui_restate_in_own_units(n);
    for (int k : c.inheriting) gui_restate_in_own_units(k);
}

void from_prop(int n) {
    coord_keeping& c = kept_coord;
    if (c.object != n) return;
    temps_pop(&c.held);
    // The held reference passes to the record, so the slot is cleared below without being
    // released.
    if (c.given) gui_store(n, REC_PROPS + PX_COORD, as_pocket(c.held.pocket));
    else if (c.held.pocket) release_slot(&c.held.pocket);
    c.held.pocket = 0;
    gui_set_given(n, PX_COORD, c.given);
    gui_restate_in_own_units(n);
    // An object noted before the move may have gone since.
    for (int k : c.inheriting)
        if (gui_head(k)) gui_restate_in_own_units(k);
    c.object = 0;
}

// A page docked into a host takes the drop's rectangle as its place.
void take_request_rect(int n, int host, const gui_dock_request* req) {
    HWND hw = HWND(gui_window_handle(host));
    if (!hw || req->left == DOCK_NO_POSITION || req->top == DOCK_NO_POSITION || req->width <= 0 || req->height <= 0)
        return;
    RECT r{req->left, req->top, req->left + req->width, req->top + req->height};
    ScreenToClient(hw, reinterpret_cast<POINT*>(&r.left));
    ScreenToClient(hw, reinterpret_cast<POINT*>(&r.right));
    geometry_block g{};
    // By now the object has its new parent and class and its Coord is Prop, so the rectangle
    // becomes a share of the new host; from_prop later turns it into the object's own units.
    gui_pixels_to_object(n, r, &g);
    gui_store(n, REC_PROPS + PX_POSN, gui_float_pair(g.y, g.x));
    gui_store(n, REC_PROPS + PX_SIZE, gui_float_pair(g.height, g.width));
    gui_set_given(n, PX_POSN, true);
    gui_set_given(n, PX_SIZE, true);
}

}  // namespace

// Carries out a dock or undock: asks the callbacks, moves the object to its host under the class
// the host needs, places the window and posts the end event. It returns the object's window, -1
// when the move is refused or cannot be made, and 0 when the host window belongs to no object.
intptr_t dock_object(int key, const gui_dock_request* req) {
    int obj = req->object == -1 ? key : req->object;
    if (!gui_head(obj)) return -1;
    dock_drop_record drop = req->drop ? *req->drop : dock_drop_record{DOCK_SIDE_NONE, {}, req->cursor, -1};
    HWND own = HWND(gui_window_handle(obj));
    HWND host_window = req->host;
    // where it undocks to is settled where it was made, not where it sits now
    if (!gui_other_value(obj, ID_UNDOCKS_TO_ROOT))
        gui_other_store(obj, ID_UNDOCKS_TO_ROOT, int_scalar_from_i64((docking_word(obj) & DW_UNDOCKS_TO_ROOT) ? 1 : 0));
    // Taken from the request before host_window may be replaced below, so an object that floats
    // inside its old parent is still recorded as undocked.
    bool docking = host_window != 0;
    // floating, an object that does not undock to the root stays in the window it sat in
    if (!docking && !(docking_word(obj) & DW_UNDOCKS_TO_ROOT)) {
        host_window = own && (GetWindowLongPtrW(own, GWL_STYLE) & WS_CHILD) ? GetParent(own) : HWND(0);
        drop.side = DOCK_SIDE_NONE;
    }
    // With no host window the host is the root, object 1.
    int host = 1;
    if (host_window && !(host = gui_object_of_handle(uintptr_t(host_window)))) return 0;
    // the callbacks see a copy: only their refusal counts
    dock_drop_record copy = drop;
    copy.object = -1;
    // The object is asked first, then the host. Both get the same copy, so a side or rectangle the
    // first callback changes is what the second one sees, while drop keeps the request's values.
    if (dock_event(host, obj, EV_DOCK_REQUEST, &copy) == -1) return -1;
    if (dock_event(host, obj, EV_DOCK_ACCEPT, &copy) == -1) return -1;
    // A ToolControl stops here, after both events have run, with nothing moved.
    if (gui_class_of(obj) == CC_TOOLCONTROL) return -1;
    int former = gui_parent_of(obj);
    int cls = gui_class_of(obj), host_cls = gui_class_of(host);
    // The test is on host_window, not docking, so an object floating inside its old window gets a
    // class that fits that parent, and only one going to the root becomes a Form.
    int new_cls = !host_window ? GC_FORM : host_cls == CLS_PROPERTYSHEET ? CLS_PROPERTYPAGE
                : host_cls == CC_COOLBAR ? CC_COOLBAND : GC_SUBFORM;
    // The last refusal before anything is altered.
    if (!gui_may_own(host_cls, new_cls)) return -1;
    // With the same host and class, only the recorded place and the window's position change.
    if (host != former || new_cls != cls) {
        // its windows go, it becomes the class its host needs, its name moves to the host;
        // meanwhile it and what inherits its Coord are placed in proportion to it
        to_prop(obj);
        drop_windows(obj);
        if (host != former && !move_name(obj, host)) {
            make_windows(obj);
            from_prop(obj);
            return -1;
        }
        // what the new class lacks waits as this class's version; its own earlier version comes back.
        // A Form docked as a SubForm leaves its Border behind, a CoolBand its background colour.
        static const int border[] = {65}, background[] = {28};
        bool band_leaves = cls == CC_COOLBAND && new_cls != CC_COOLBAND;
        const int* reset = cls == GC_FORM && new_cls == GC_SUBFORM ? border : band_leaves ? background : nullptr;
        // The count passed fits lists of one id; a longer reset list needs it changed too.
        dock_versions_swap(obj, cls, new_cls, reset, reset ? 1 : 0);
        // The class is set before the rectangle is taken and the windows are made, so both work
        // with the new class.
        gui_head(obj)[H_CLASS] = new_cls;
        if (docking && new_cls == GC_SUBFORM) take_request_rect(obj, host, req);
        make_windows(obj);
        from_prop(obj);
    }
    dock_place_set(obj, drop.side, docking);
    if (gui_class_of(host) == CC_TABCONTROL && host != former) dock_add_tab_button(obj);
    // Read again because the windows may have been remade; the handle taken at the start may be
    // gone.
    HWND w = HWND(gui_window_handle(obj));
    place_window(w, req);
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 3));
    for (int i = 0; i < 3; i++) gui_items(extra.pocket)[i] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < 3; i++) {
        // The items are the new host, the former parent, and 1 for docked or 0 for floating, with
        // # standing for the root.
        pocket* v = i == 0 ? (host > 1 ? gui_object_name_value(host) : gui_text_value(u"#"))
                  : i == 1 ? (former > 1 ? gui_object_name_value(former) : gui_text_value(u"#"))
                           : int_scalar_from_i64(docking ? 1 : 0);
        word* cell = &gui_items(extra.pocket)[i];
        release_slot(cell);
        *cell = as_word(v);
    }
    // Posted, not run at once like the two questions above, since no answer is used.
    gui_post_event(obj, EV_DOCK_END, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    return intptr_t(w);
}
