// ColorButton objects: CurrentColor, DefaultColors and CustomColors on a
// colour button's window, ColorChange and DropDown from its palette.
#include <cstdint>
#include <cstring>

#include "colour_button.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "gui_colours.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "style_table.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int CLASS = 73, ID_CURRENT = 21, ID_DEFAULT = 22, ID_CUSTOM = 23;
constexpr int WE_DROPDOWN = 45, WE_COLORCHANGE = 430;

// through the class refusal, so that a value an argument list gave is named by its place
[[noreturn]] void refuse(uint32_t error, int line) { gui_class_refuse(error, line); }

bool numeric(pocket* p) { return element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC; }

// The checks of a colour matrix: a nested matrix of numeric 3-vectors.
void check_matrix(word v, bool custom) {
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) refuse(ERR_DOMAIN, __LINE__);
    pocket* m = as_pocket(v);
    if (pocket_rank(m) != 2) refuse(ERR_RANK, __LINE__);
    uint64_t n = pocket_element_count(m);
    if (n && pocket_kind_of(m) != KIND_NESTED_ARRAY) refuse(ERR_DOMAIN, __LINE__);
    for (uint64_t i = 0; i < n; i++) {
        word e = gui_items(v)[i];
        if (!is_pocket_word(e)) refuse(ERR_RANK, __LINE__);
        pocket* p = as_pocket(e);
        if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !numeric(p)) refuse(ERR_DOMAIN, __LINE__);
        if (pocket_rank(p) != 1) refuse(ERR_RANK, __LINE__);
        if (pocket_element_count(p) != 3) refuse(ERR_LENGTH, __LINE__);
    }
    if (custom && pocket_shape(m)[0] != 1 && n) refuse(ERR_RANK, __LINE__);
    if (custom && n > 16) refuse(ERR_LENGTH, __LINE__);
}

// The matrix check leaves the numbers as given: one past 64 bits is no
// number to cast, and counts as 0.
int64_t component(word item, uint64_t i) {
    double x = gui_num_at(item, i);
    return x > -9.2e18 && x < 9.2e18 ? int64_t(x) : 0;
}

uint32_t pack(word item) {
    return uint32_t(component(item, 0) + 256 * component(item, 1) + 65536 * component(item, 2));
}

// The packed colours of a checked matrix, at most cap; their count.
uint32_t matrix_colours(word v, uint32_t* out, uint32_t cap) {
    uint64_t n = pocket_element_count(as_pocket(v));
    uint32_t k = 0;
    for (uint64_t i = 0; i < n && k < cap; i++) out[k++] = pack(gui_items(v)[i]);
    return k;
}

pocket* triple(uint32_t c) {
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 1, 3);
    auto* d = static_cast<int32_t*>(pocket_data(p));
    d[0] = int32_t(c & 0xFF), d[1] = int32_t((c >> 8) & 0xFF), d[2] = int32_t((c >> 16) & 0xFF);
    return p;
}

// A rows by columns matrix of red-green-blue triples.
pocket* colour_matrix(const uint32_t* colours, uint64_t rows, uint64_t columns) {
    temps_node m;
    temps_push(&m, pocket_alloc_matrix(ET_NESTED, rows, columns));
    uint64_t n = rows * columns;
    for (uint64_t i = 0; i < n; i++) gui_items(m.pocket)[i] = as_word(add_ref(shared_zero()));
    // one allocation at a time, each stored before the next may move the heap
    for (uint64_t i = 0; i < n; i++) {
        pocket* t = triple(colours[i]);
        release_slot(&gui_items(m.pocket)[i]);
        gui_items(m.pocket)[i] = as_word(t);
    }
    temps_pop(&m);
    return as_pocket(m.pocket);
}

HWND window_of(int n) { return HWND(gui_window_handle(n)); }

void apply(int n, HWND w, int id) {
    word v = gui_other_value(n, id);
    if (id == ID_CURRENT) {
        COLORREF c = 0;
        if (v) gui_colour_from_value(v, &c);
        colour_button_set(w, c);
    } else if (id == ID_DEFAULT) {
        if (!v) {
            colour_button_set_colours(w, nullptr, 0);
            colour_button_set_grid(w, 4, 4);
            return;
        }
        pocket* m = as_pocket(v);
        uint64_t rows = pocket_shape(m)[0], columns = pocket_shape(m)[1], count = rows * columns;
        uint32_t* c = new uint32_t[count ? count : 1];
        uint32_t k = matrix_colours(v, c, uint32_t(count));
        colour_button_set_colours(w, c, k);
        delete[] c;
        colour_button_set_grid(w, int(columns), int(rows));
    } else if (id == ID_CUSTOM) {
        uint32_t c[16];
        if (!v) colour_button_set_custom(w, nullptr, 0);
        else colour_button_set_custom(w, c, matrix_colours(v, c, 16));
    }
}

void stage(int id, word v) {
    if (id == ID_CURRENT) {
        // one colour, by the rules FCol follows
        pocket* checked = nullptr;
        int e = v ? gui_colour_check(v, &checked) : 0;
        if (checked) {
            word w = as_word(checked);
            release_slot(&w);
        }
        if (e) refuse(uint32_t(e), __LINE__);
    } else if (id == ID_DEFAULT || id == ID_CUSTOM) {
        check_matrix(v, id == ID_CUSTOM);
    }
}

pocket* get(int n, int id) {
    HWND w = window_of(n);
    colour_button_record* r = w ? colour_button_of(w) : nullptr;
    if (id == ID_CURRENT) {
        COLORREF c = 0;
        if (r) c = r->colour;
        else if (word v = gui_other_value(n, id)) gui_colour_from_value(v, &c);
        return triple(c);
    }
    if (id == ID_DEFAULT) {
        if (!r) {
            if (word v = gui_other_value(n, id)) return add_ref(as_pocket(v));
            return colour_matrix(builtin_palette, 4, 4);
        }
        // the grid's shape when it holds the colours, else one row
        uint64_t rows = uint64_t(r->rows), columns = uint64_t(r->columns);
        if (rows * columns != r->count) rows = 1, columns = r->count;
        return colour_matrix(r->colours, rows, columns);
    }
    if (id == ID_CUSTOM) {
        if (!r) {
            if (word v = gui_other_value(n, id)) return add_ref(as_pocket(v));
            return colour_matrix(shared_custom_colours, 1, 16);
        }
        return colour_matrix(r->custom, 1, r->custom_count);
    }
    return nullptr;
}

void store_colour(int n, uint32_t c) {
    gui_other_store(n, ID_CURRENT, triple(c));
    if (HWND w = window_of(n)) colour_button_set(w, c);
}

pocket* method(int n, int event, word message, int* handled) {
    if (event != WE_COLORCHANGE) return nullptr;
    // the colour is the message's third item
    word c = is_pocket_word(message) && pocket_kind_of(as_pocket(message)) == KIND_NESTED_ARRAY &&
                     pocket_element_count(as_pocket(message)) > 2
                 ? gui_items(message)[2]
                 : 0;
    COLORREF colour;
    if (c && gui_colour_from_value(c, &colour)) {
        store_colour(n, colour);
        if (HWND w = window_of(n)) InvalidateRect(w, nullptr, 1);
    }
    *handled = 1;
    return nullptr;
}

// stage keeps nothing: it serves as the check run as the argument list meets each value
const gui_class_hook row = {stage, nullptr, nullptr, get, method, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, stage};

// 9728: ColorChange is posted; with no handler the colour is stored now and
// the button takes it (answer 0). 9729: DropDown is raised at once.
bool parent_message(HWND parent, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* answer) {
    int n = int(wp);
    if (n <= 0 || gui_class_of(n) != CLASS || !window_of(n)) return false;
    if (msg == CBM_DROPPING) {
        wndproc_raise(n, WE_DROPDOWN, {});
        *answer = 1;
        return true;
    }
    if (msg != CBM_CHOSEN || !lp) return false;
    uint32_t colour = *reinterpret_cast<const uint32_t*>(lp);
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 1));
    gui_items(extra.pocket)[0] = as_word(add_ref(shared_zero()));
    pocket* t = triple(colour);
    release_slot(&gui_items(extra.pocket)[0]);
    gui_items(extra.pocket)[0] = as_word(t);
    int action = gui_post_event(n, WE_COLORCHANGE, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    if (wndproc_taken(action)) {
        *answer = 1;
        return true;
    }
    gui_other_store(n, ID_CURRENT, triple(colour));
    *answer = 0;
    return true;
}

}  // namespace

void colour_button_object_made(int n, HWND w) {
    if (gui_class_of(n) != CLASS) return;
    colour_button_attach(w, 0);
    // ShowDropDown and OtherButton reach the record through the style table
    for (int id : {370, 24})
        if (word v = gui_other_value(n, id)) gui_style_apply_value(n, CLASS, id, v);
    for (int id : {ID_CURRENT, ID_DEFAULT, ID_CUSTOM}) apply(n, w, id);
}

void colour_button_object_synced(int n, int id) {
    if (gui_class_of(n) != CLASS || (id != ID_CURRENT && id != ID_DEFAULT && id != ID_CUSTOM)) return;
    if (HWND w = window_of(n)) apply(n, w, id);
}

void colour_button_class_install() {
    gui_class_hook_set(CLASS, &row);
    colour_button_parent_message = parent_message;
}
