// The checks of a Grid's colour values: one colour, as a line's title colour
// given with AddRow or AddCol, and a list of them, as the title colour properties.
#include "grid_record.h"

#include "elemread.h"
#include "error.h"
#include "gui_model.h"

void grid_signal_refusal(int code, int line) { signal_error(uint32_t(code), 0, 0, "grid", line); }

// A colour item as a colour value takes it: 0 the default, an empty vector
// none, a negative number a system colour, or red, green and blue.
void grid_check_colour(word v, grid_refusal fail) {
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) fail(ERR_DOMAIN, __LINE__);
    pocket* p = as_pocket(v);
    unsigned t = pocket_type(p);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) fail(ERR_DOMAIN, __LINE__);
    bool numbers = (element_type_table[t].class_bits & ETC_NUMERIC) && t != ET_CMPX;
    uint64_t count = pocket_element_count(p);
    auto whole_in = [&](uint64_t i, double lo, double hi) {
        double x = numbers ? gui_num_at(v, i) : lo - 1;
        return x >= lo && x <= hi && x == double(int64_t(x));
    };
    if (pocket_rank(p) == 0) {
        if (!whole_in(0, -127, 0)) fail(ERR_DOMAIN, __LINE__);
        return;
    }
    if (pocket_rank(p) > 2) fail(ERR_RANK, __LINE__);
    if (count == 0) return;
    if (count == 1) {
        if (!whole_in(0, -128, 127)) fail(ERR_DOMAIN, __LINE__);
        return;
    }
    if (count != 3) fail(ERR_LENGTH, __LINE__);
    for (uint64_t i = 0; i < 3; i++)
        if (!whole_in(i, 0, 255)) fail(ERR_DOMAIN, __LINE__);
}

void grid_check_colour_list(word v, grid_refusal fail) {
    // a namespace has no items, but is no list of colours either
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) fail(ERR_DOMAIN, __LINE__);
    pocket* p = as_pocket(v);
    uint64_t count = pocket_element_count(p);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        // one colour a line
        if (pocket_rank(p) > 1) fail(ERR_RANK, __LINE__);
        for (uint64_t i = 0; i < count; i++) {
            word item = gui_items(v)[i];
            if (!is_pocket_word(item)) fail(ERR_DOMAIN, __LINE__);
            grid_check_colour(item, fail);
        }
        return;
    }
    if (count == 0) return;
    unsigned t = pocket_type(p);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !(element_type_table[t].class_bits & ETC_NUMERIC) || t == ET_CMPX)
        fail(ERR_DOMAIN, __LINE__);
    // simple numbers are system colours, one a line
    for (uint64_t i = 0; i < count; i++) {
        double x = gui_num_at(v, i);
        if (!(x <= 0 && x >= -127) || x != double(int64_t(x))) fail(ERR_DOMAIN, __LINE__);
    }
}
