// ListView Items, item-state and label methods, ItemGroups, and
// ItemGroupMetrics read back in the order it is given.
#include "coords.h"
#include "image_index.h"
#include "kept_indices.h"
#include "ctl_views.h"
#include "error.h"
#include "gui_model.h"
#include "sysvars.h"
#include "wndproc.h"
#include "../platform/comctl/view_controls.h"

namespace {

// Scratch for list_view_items_write, refilled on each call. The control never points into it,
// because the items are inserted with callback text.
std::vector<std::u16string> texts;
// Scratch for group_metrics_value. The locals of the same name in group_metrics_check and
// group_metrics_apply hide it.
std::vector<int32_t> sizes;

// A colour given as a red-green-blue triple; ⍬ for none. Whether it was one.
bool triple(word v, COLORREF* out, bool* given) {
    *given = false;
    // Text is turned away before the count is looked at, so it is never taken for a colour or for
    // the empty "none".
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || gui_is_text(v)) return false;
    uint64_t n = gui_count(v);
    // Empty counts as a valid colour with given left false and *out untouched; colour_list relies
    // on this to keep the colour its caller put there.
    if (n == 0) return true;
    if (n != 3 || pocket_rank(as_pocket(v)) != 1) return false;
    // A COLORREF has red in its lowest byte: 255 128 0 packs to 0x0080FF. *out is written only
    // once all three numbers have passed.
    unsigned rgb[3];
    for (uint64_t i = 0; i < 3; i++) {
        double x = gui_num_at(v, i);
        // The range test stands before the cast to int, so large numbers never reach it; the last
        // comparison refuses fractions, 127.5 becoming 127 and no longer matching.
        if (x < 0 || x > 255 || x != double(int(x))) return false;
        rgb[i] = unsigned(x);
    }
    *out = COLORREF(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
    *given = true;
    return true;
}

bool is_nested_vector(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY;
}

// A list of up to `most` colours: a triple alone is one colour.
void colour_list_check(word v, uint64_t most) {
    COLORREF c;
    bool given;
    if (triple(v, &c, &given)) return;
    // What is neither a triple nor empty must be nested. The lines below read v as a nested
    // pocket, so they count on signal_error not returning.
    if (!is_nested_vector(v)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (pocket_rank(as_pocket(v)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    uint64_t n = pocket_element_count(as_pocket(v));
    if (n > most) signal_error(ERR_LENGTH, 0, 0, "qwind1", __LINE__);
    for (uint64_t i = 0; i < n; i++)
        if (!triple(gui_items(v)[i], &c, &given)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
}

// The colours of a checked list into out (mask bit i set for colour i given).
unsigned colour_list(word v, COLORREF* out, uint64_t most) {
    COLORREF c;
    bool given;
    // A lone triple sets just the first colour: given for a group's two text colours, it changes
    // the header's and leaves the footer's.
    if (triple(v, &c, &given)) {
        if (given) out[0] = c;
        return given ? 1 : 0;
    }
    // Needs a value that colour_list_check has passed, as nothing is refused here. An empty entry
    // leaves its bit clear and its out slot as it was: four colours with the second empty give 1 +
    // 4 + 8 = 13.
    unsigned mask = 0;
    uint64_t n = pocket_element_count(as_pocket(v));
    for (uint64_t i = 0; i < n && i < most; i++)
        if (triple(gui_items(v)[i], &out[i], &given) && given) mask |= 1u << i;
    return mask;
}

// The reverse of the packing in triple: 0x0080FF comes back as 255 128 0. The top byte of the
// COLORREF is dropped. The caller owns the new pocket.
pocket* triple_value(COLORREF c) {
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 1, 3);
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    d[0] = int32_t(c & 0xFF), d[1] = int32_t((c >> 8) & 0xFF), d[2] = int32_t((c >> 16) & 0xFF);
    return p;
}

// A nested vector of colour triples (counted).
pocket* triples_value(const COLORREF* c, int n) {
    temps_node list;
    temps_push(&list, pocket_alloc(ET_NESTED, 1, uint64_t(n)));
    // Each cell gets a counted zero first, so the list is whole while triple_value allocates and
    // release_slot has a real reference to let go.
    for (int i = 0; i < n; i++) gui_items(list.pocket)[i] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < n; i++) {
        pocket* t = triple_value(c[i]);
        // The cell's address is worked out after the allocation, through list.pocket again, so
        // nothing rests on the list staying in place meanwhile. The cell takes over the triple's
        // one reference.
        word* cell = &gui_items(list.pocket)[i];
        release_slot(cell);
        *cell = as_word(t);
    }
    temps_pop(&list);
    return as_pocket(list.pocket);
}

// One group has up to five parts, in this order: header text, item numbers, alignment, state,
// footer text. Trailing parts may be left out. groups_write reads the same positions, so the two
// must change together.
void group_check(word g) {
    if (!is_nested_vector(g)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (pocket_rank(as_pocket(g)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    uint64_t k = pocket_element_count(as_pocket(g));
    if (k > 5) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    for (uint64_t i = 0; i < k; i++) {
        word item = gui_items(g)[i];
        if (!is_pocket_word(item) || !pocket_element_count(as_pocket(item))) continue;   // empty: skipped
        if (i == 0 || i == 4) {
            if (!gui_is_text(item)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
            if (pocket_rank(as_pocket(item)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
        } else if (i == 1) {
            if (pocket_rank(as_pocket(item)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
            if (!view_whole_numbers(item, INT32_MIN)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        } else {
            // Alignment and state are single numbers, and the count is tested first so that a
            // wrong length is reported as a length error and not a domain error.
            if (gui_count(item) != 1) signal_error(ERR_LENGTH, 0, 0, "qwind1", __LINE__);
            if (!view_whole_numbers(item, 0)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        }
    }
}

// Scratch for groups_write: the texts of one header or footer, and the item numbers of the group
// being built.
std::vector<std::u16string> group_texts;
std::vector<int32_t> group_items;

// Every group of the list goes; each of the value's groups comes in with
// its identifier, texts, alignment and state (written with a mask naming
// every bit, so that it applies), and its items move into it.
void groups_write(HWND w, word v, int io) {
    // Both messages go out whatever the value holds, so an empty list of groups leaves group view
    // on with no groups in it.
    SendMessageW(w, LVM_ENABLEGROUPVIEW, 1, 0);
    SendMessageW(w, LVM_REMOVEALLGROUPS, 0, 0);
    uint64_t count = pocket_element_count(as_pocket(v));
    // The identifier is the group's position in the value, from 0 without gaps. item_groups_value
    // depends on this when it counts groups by asking for 0, 1, 2 and so on.
    for (uint64_t id = 0; id < count; id++) {
        word g = gui_items(v)[id];
        uint64_t k = pocket_element_count(as_pocket(g));
        // Alignment is in the mask from the start, so a group without that part is left-aligned at
        // top and bottom. The header, footer and state bits are added only when their parts are
        // given.
        LVGROUP lg{sizeof lg, LVGF_GROUPID | LVGF_ALIGN, nullptr, 0, nullptr, 0, int(id), 0, 0, LVGA_HEADER_LEFT | LVGA_FOOTER_LEFT};
        std::u16string header, footer;
        // Without this, a group that has no item part would take the items of the group before it.
        group_items.clear();
        for (uint64_t i = 0; i < k; i++) {
            word item = gui_items(g)[i];
            if (!pocket_element_count(as_pocket(item))) continue;
            if (i == 0 || i == 4) {
                view_item_texts(item, &group_texts);
                (i == 0 ? header : footer) = group_texts.empty() ? u"" : group_texts[0];
                lg.mask |= i == 0 ? LVGF_HEADER : LVGF_FOOTER;
            } else if (i == 1) {
                view_ints(item, &group_items);
            } else if (i == 2) {
                lg.uAlign = unsigned(gui_num_at(item, 0));
            } else {
                lg.mask |= LVGF_STATE;
                lg.state = unsigned(gui_num_at(item, 0));
                lg.stateMask = ~0u;
            }
        }
        // The pointers are taken after the loop because assigning to the strings can move their
        // storage. Both strings live until the insertion below has returned.
        lg.pszHeader = header.data();
        lg.pszFooter = footer.data();
        // Position -1 appends, which keeps the groups in the order of the value.
        SendMessageW(w, LVM_INSERTGROUP, WPARAM(-1), LPARAM(&lg));
        // The items move only after their group exists. An item named in two groups ends in the
        // later one, and a number that matches no item has no effect, since the result is not
        // looked at.
        for (int32_t item : group_items) {
            LVITEMW it{};
            it.mask = LVIF_GROUPID;
            // The control counts from 0: with an origin of 1, item 3 is iItem 2.
            it.iItem = item - io;
            it.iGroupId = int(id);
            SendMessageW(w, LVM_SETITEMW, 0, LPARAM(&it));
        }
    }
}

}  // namespace

void item_groups_check(word v) {
    if (!v) return;
    if (!is_nested_vector(v)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (pocket_rank(as_pocket(v)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    for (uint64_t i = 0; i < pocket_element_count(as_pocket(v)); i++) group_check(gui_items(v)[i]);
}

// Item numbers are read in the origin from gui_kept_index_origin, while item_groups_value reports
// them in gui_index_origin, so the numbers read back can differ from those given.
void item_groups_apply(int n, HWND w) {
    word v = gui_other_value(n, view_prop_ids().item_groups);
    if (v && is_nested_vector(v)) groups_write(w, v, gui_kept_index_origin(n));
}

pocket* item_groups_value(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return nullptr;
    int io = gui_index_origin();
    int count = 0;
    // Counts identifiers upwards until the first one the control does not have. With group view
    // off the count stays 0 and the result is an empty nested vector.
    if (SendMessageW(w, LVM_ISGROUPVIEWENABLED, 0, 0))
        while (SendMessageW(w, LVM_HASGROUP, WPARAM(count), 0)) count++;
    int items = int(SendMessageW(w, LVM_GETITEMCOUNT, 0, 0));
    temps_node out;
    temps_push(&out, pocket_alloc(ET_NESTED, 1, uint64_t(count)));
    for (int g = 0; g < count; g++) gui_items(out.pocket)[g] = as_word(add_ref(shared_zero()));
    for (int g = 0; g < count; g++) {
        char16_t header[260] = {}, footer[260] = {};
        // The buffers have room for 260 characters each, terminator included. The full state mask
        // asks for every state bit.
        LVGROUP lg{sizeof lg, LVGF_HEADER | LVGF_FOOTER | LVGF_STATE | LVGF_ALIGN, header, 260, footer, 260, 0, ~0u, 0, 0};
        SendMessageW(w, LVM_GETGROUPINFO, WPARAM(g), LPARAM(&lg));
        temps_node one;
        temps_push(&one, pocket_alloc(ET_NESTED, 1, 5));
        for (int i = 0; i < 5; i++) gui_items(one.pocket)[i] = as_word(add_ref(shared_zero()));
        for (int i = 0; i < 5; i++) {
            pocket* part;
            if (i == 0 || i == 4) part = gui_text_value(i == 0 ? header : footer);
            else if (i == 2) part = int_scalar_from_i64(lg.uAlign);
            else if (i == 3) part = int_scalar_from_i64(lg.state);
            else {
                // Two passes over the items: the first counts the group's members, because the
                // pocket needs its length when allocated, and the second fills it with k as the
                // write position. Both must pick the same items. With an origin of 1, members at 0
                // and 2 are reported as 1 3.
                int k = 0;
                for (int j = 0; j < items; j++) {
                    LVITEMW it{};
                    it.mask = LVIF_GROUPID;
                    it.iItem = j;
                    SendMessageW(w, LVM_GETITEMW, 0, LPARAM(&it));
                    k += it.iGroupId == g;
                }
                part = pocket_alloc_unsqueezable(ET_INT32, 1, uint64_t(k));
                k = 0;
                for (int j = 0; j < items; j++) {
                    LVITEMW it{};
                    it.mask = LVIF_GROUPID;
                    it.iItem = j;
                    SendMessageW(w, LVM_GETITEMW, 0, LPARAM(&it));
                    if (it.iGroupId == g) static_cast<int32_t*>(pocket_data(part))[k++] = j + io;
                }
            }
            word* cell = &gui_items(one.pocket)[i];
            release_slot(cell);
            *cell = as_word(part);
        }
        // The finished group comes off the temps list before its reference passes to the outer
        // cell, with no further count added.
        temps_pop(&one);
        word* cell = &gui_items(out.pocket)[g];
        release_slot(cell);
        *cell = one.pocket;
    }
    temps_pop(&out);
    return as_pocket(out.pocket);
}

// Without items the record's own value is written, which is how list_view_items_try puts the old
// list back. False means the control refused an item and now holds only those before it.
bool list_view_items_write(int n, HWND w, word items) {
    SendMessageW(w, LVM_DELETEALLITEMS, 0, 0);
    view_item_texts(items ? items : gui_other_value(n, view_prop_ids().items), &texts);
    // texts and images are asked for when shown (list_view_display_info)
    for (size_t i = 0; i < texts.size(); i++) {
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        it.iItem = int(i);
        it.pszText = LPSTR_TEXTCALLBACKW;
        it.cchTextMax = 255;
        it.iImage = I_IMAGECALLBACK;
        // Each item carries its position in Items, counted from 0.
        it.lParam = LPARAM(i);
        if (SendMessageW(w, LVM_INSERTITEMW, 0, LPARAM(&it)) == -1) return false;
    }
    return true;
}

void list_view_items_try(int n, word items) {
    HWND w = HWND(gui_window_handle(n));
    if (!w || !items) return;
    // The quiet count covers the attempt and the restoring. It has to come down again before
    // signal_error, which does not come back here to do it.
    gui_quiet_change++;
    bool ok = list_view_items_write(n, w, items);
    // refused: the items the record keeps go back in
    if (!ok) list_view_items_write(n, w);
    gui_quiet_change--;
    if (!ok) signal_error(ERR_LIMIT, 0, 0, "textproc", __LINE__);
}

namespace {

// The view's origin, 0 0 where the view has none.
POINT view_origin(HWND w) {
    POINT o{0, 0};
    // The message fails in views without an origin, such as the report view, and the point is then
    // set back to zero.
    if (!SendMessageW(w, LVM_GETORIGIN, 0, LPARAM(&o))) o = POINT{0, 0};
    return o;
}

// SetItemPosition, GetItemPosition and Update; a message from an item's
// drag holds the button first (button item y x shift), one from ⎕NQ item y x.
pocket* position_method(int n, int event, word message) {
    HWND w = HWND(gui_window_handle(n));
    int io = current_io();
    if (!w) return nullptr;
    if (event == 324) {
        SendMessageW(w, LVM_UPDATE, WPARAM(view_message_int(message, 2, 0)), 0);
        return nullptr;
    }
    // A seven-element message is object, event, button, item, y, x, shift, so the item is at 3;
    // otherwise it is at 2 with y and x after it.
    uint64_t at = gui_count(message) == 7 && event == 322 ? 3 : 2;
    // A missing item defaults to one below the origin, which comes out as -1 and is refused below.
    int64_t item = view_message_int(message, at, -1 + io) - io;
    if (event == 322) {
        if (item < 0) return nullptr;
        // The control wants view coordinates, x first, while the message gives y then x from the
        // visible corner. With the view scrolled down by 40, y 10 becomes 50; GetItemPosition
        // subtracts the same origin.
        POINT o = view_origin(w);
        POINT p{int(view_message_int(message, at + 2, -1)) + o.x, int(view_message_int(message, at + 1, -1)) + o.y};
        SendMessageW(w, LVM_SETITEMPOSITION32, WPARAM(item), LPARAM(&p));
        return nullptr;
    }
    POINT p{0, 0};
    // No item, or a failed request, gives an empty numeric vector instead of a position.
    if (item < 0 || !SendMessageW(w, LVM_GETITEMPOSITION, WPARAM(item), LPARAM(&p))) return add_ref(shared_empty_numeric());
    POINT o = view_origin(w);
    std::vector<int32_t> yx = {p.y - o.y, p.x - o.x};
    return view_ints_value(yx);
}

// A width in the ListView's own units as pixels.
int width_to_pixels(int n, double width) {
    coord_frame f;
    gui_coord_frame(gui_coord_reference(n), &f);
    double per = 1000, y = 0;   // the units of 1000 pixels
    // Converting 1000 pixels to the object's units gives the ratio to divide by: if they make 250
    // units, a width of 50 becomes 200 pixels. The 0.5 rounds to the nearest pixel. A ratio that
    // is not positive leaves the width as it is.
    pixel_size_to_coords_in(1000, 0, f, gui_effective_coord(n), &per, &y);
    return per > 0 ? gui_int_clamped(width * 1000 / per + 0.5) : gui_int_clamped(width);
}

// SetColSize: a column's width, or -1 (100 pixels), -2 (to fit its cells)
// or -3 (to fit them and its title).
void column_size_method(int n, HWND w, word message) {
    int io = current_io();
    // A missing column defaults to -4 less the origin, which the next line drops. A missing width
    // means -2, to fit the cells.
    int64_t column = view_message_int(message, 2, -4) - io, width = view_message_int(message, 3, -2);
    if (column < -3) return;
    int pixels = width == -2 ? LVSCW_AUTOSIZE : width == -1 ? 100 : width == -3 ? LVSCW_AUTOSIZE_USEHEADER
                                                                               : width_to_pixels(n, double(width));
    header_change_allow();
    SendMessageW(w, LVM_SETCOLUMNWIDTH, WPARAM(column), LPARAM(pixels));
}

// BeginEditLabel: the item's label is edited in the control, the focus in its editor.
pocket* label_edit_method(int n, HWND w, word message) {
    int io = current_io();
    int64_t item = view_message_int(message, 2, 1) - io;
    // The list view must have the focus before it will start editing a label.
    SetFocus(w);
    gui_quiet_change++;
    LRESULT editor = SendMessageW(w, LVM_EDITLABELW, WPARAM(item), 0);
    gui_quiet_change--;
    // There is an editor only if the edit began; otherwise the focus stays on the list and the
    // method's result is 0.
    if (HWND e = HWND(SendMessageW(w, LVM_GETEDITCONTROL, 0, 0))) SetFocus(e);
    (void)n;
    return int_scalar_from_i64(int64_t(editor));
}

}  // namespace

// A nullptr result does not tell whether the event was dealt with, since methods without a result
// return it too; *handled does, and it is left alone for other events.
pocket* list_view_method(int n, int event, word message, int* handled) {
    // SetColSize (176) and BeginEditLabel (300) are taken only while the window exists; without
    // one they fall through and stay unhandled.
    if (HWND w = HWND(gui_window_handle(n)); w && (event == 176 || event == 300)) {
        *handled = 1;
        if (event == 300) return label_edit_method(n, w, message);
        column_size_method(n, w, message);
        return nullptr;
    }
    if (event == 301) {
        *handled = 1;
        return label_method(n, message);
    }
    if (event == 322 || event == 323 || event == 324) {
        *handled = 1;
        return position_method(n, event, message);
    }
    if (event != 306 && event != 307) return nullptr;
    *handled = 1;
    return item_state_method(n, event, message);
}

// Up to three parts: text colours (header, footer), border sizes (left, top, right, bottom) and
// border colours in that same edge order. Trailing parts may be left out. group_metrics_apply
// reads the value without checking it again.
void group_metrics_check(word v) {
    if (!v) return;
    if (!is_nested_vector(v)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (pocket_rank(as_pocket(v)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    uint64_t n = pocket_element_count(as_pocket(v));
    if (n > 3) signal_error(ERR_LENGTH, 0, 0, "qwind1", __LINE__);
    if (n > 0) colour_list_check(gui_items(v)[0], 2);
    if (n > 1) {
        word sizes = gui_items(v)[1];
        if (!is_pocket_word(sizes) || pocket_kind_of(as_pocket(sizes)) != KIND_SIMPLE_ARRAY || gui_is_text(sizes))
            signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        // The sizes must be a vector even when there is just one.
        if (pocket_rank(as_pocket(sizes)) != 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
        if (gui_count(sizes) > 4) signal_error(ERR_LENGTH, 0, 0, "qwind1", __LINE__);
        if (!view_whole_numbers(sizes, 0)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    }
    if (n > 2) colour_list_check(gui_items(v)[2], 4);
}

void group_metrics_apply(int n, HWND w) {
    word v = gui_other_value(n, view_prop_ids().item_group_metrics);
    if (!v || !is_nested_vector(v)) return;
    SendMessageW(w, LVM_ENABLEGROUPVIEW, 1, 0);
    LVGROUPMETRICS m{sizeof m, LVGMF_BORDERSIZE | LVGMF_BORDERCOLOR | LVGMF_TEXTCOLOR};
    // The present metrics are read first so that whatever the value leaves out can be written back
    // unchanged.
    SendMessageW(w, LVM_GETGROUPMETRICS, 0, LPARAM(&m));
    // From here the mask names what to write, and a part that gives nothing leaves its bit clear.
    m.mask = 0;
    uint64_t k = pocket_element_count(as_pocket(v));
    if (k > 0) {
        // One mask bit covers both text colours, so the array starts with the control's own: when
        // only the footer's is given, the header's goes back as it was.
        COLORREF c[2] = {m.crHeader, m.crFooter};
        if (colour_list(gui_items(v)[0], c, 2)) m.mask |= LVGMF_TEXTCOLOR;
        m.crHeader = c[0], m.crFooter = c[1];
    }
    if (k > 1) {
        word sizes = gui_items(v)[1];
        // Sizes fill the edges in this order and may stop early: 4 8 sets left and top, and right
        // and bottom keep what was read.
        unsigned* edge[4] = {&m.Left, &m.Top, &m.Right, &m.Bottom};
        for (uint64_t i = 0; i < gui_count(sizes) && i < 4; i++) *edge[i] = unsigned(gui_num_at(sizes, i));
        if (gui_count(sizes)) m.mask |= LVGMF_BORDERSIZE;
    }
    if (k > 2) {
        COLORREF c[4] = {m.crLeft, m.crTop, m.crRight, m.crBottom};
        if (colour_list(gui_items(v)[2], c, 4)) m.mask |= LVGMF_BORDERCOLOR;
        m.crLeft = c[0], m.crTop = c[1], m.crRight = c[2], m.crBottom = c[3];
    }
    SendMessageW(w, LVM_SETGROUPMETRICS, 0, LPARAM(&m));
}

pocket* group_metrics_value(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return nullptr;   // the record's value while there is no window
    LVGROUPMETRICS m{sizeof m, LVGMF_BORDERSIZE | LVGMF_BORDERCOLOR | LVGMF_TEXTCOLOR};
    SendMessageW(w, LVM_GETGROUPMETRICS, 0, LPARAM(&m));
    COLORREF text[2] = {m.crHeader, m.crFooter}, border[4] = {m.crLeft, m.crTop, m.crRight, m.crBottom};
    temps_node out;
    temps_push(&out, pocket_alloc(ET_NESTED, 1, 3));
    // The result has the three parts group_metrics_check expects, all present, so what is read can
    // be given back. Cells start as counted zeros because building each part allocates.
    for (int i = 0; i < 3; i++) gui_items(out.pocket)[i] = as_word(add_ref(shared_zero()));
    pocket* parts[3];
    for (int i = 0; i < 3; i++) {
        if (i == 0) parts[i] = triples_value(text, 2);
        else if (i == 2) parts[i] = triples_value(border, 4);
        else {
            sizes.assign({int32_t(m.Left), int32_t(m.Top), int32_t(m.Right), int32_t(m.Bottom)});
            parts[i] = view_ints_value(sizes);
        }
        word* cell = &gui_items(out.pocket)[i];
        release_slot(cell);
        *cell = as_word(parts[i]);
    }
    temps_pop(&out);
    return as_pocket(out.pocket);
}
