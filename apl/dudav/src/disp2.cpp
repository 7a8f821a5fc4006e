// Output pass of the display: writes a laid-out value line by line through
// the display callbacks, interleaving the lines of the items of each row of
// a nested array; the walk lives in frames on the state indicator.
#include <cstring>
#include "display.h"
#include "error.h"
#include "heap.h"
#include "si.h"

void display_put_fill(uint64_t n) {
    char16_t f = display_number_settings.fill;
    for (uint64_t i = 0; i < n; i++) display_put_char(f, 0);
}

static inline uint64_t ncols_of(pocket* n) { return node_word(n, LN_NCOLS); }
static inline uint64_t sub0(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

void write_element(unsigned type, pocket* node, uint64_t c, pocket* array, uint64_t i, int colour) {
    uint64_t trailing = 0;
    switch (type) {
    case ET_CHAR8: case ET_WCHAR8: case ET_WCHAR16: case ET_WCHAR32: {
        uint32_t ch = element_as_char(array, type, i);
        uint64_t w = entry_width(node, c);
        if (w > 1 && (entry_format(node, c) & CF_NUMERIC)) {
            display_put_fill(w - 1);
            display_put_char(ch, colour);
        } else {
            display_put_char(ch, colour);
            if (w > 1) display_put_fill(w - 1);
        }
        return;
    }
    case ET_BOOLEAN: case ET_INT8: case ET_INT16: case ET_INT32:
        trailing = write_integer(node, c, element_as_integer(array, type, i), colour);
        break;
    case ET_FLOAT64: {
        double x = element_as_double(array, i);
        if (!cf_exp(entry_format(node, c)) && x >= -2147483648.0 && x <= 2147483647.0 && x == double(int32_t(x)))
            trailing = write_integer(node, c, int32_t(x), colour);
        else
            trailing = write_real(node, c, x, colour);
        break;
    }
    case ET_CMPX: {
        const double* z = element_as_complex(array, i);
        trailing = write_complex(node, c, z[0], z[1], colour);
        break;
    }
    case ET_DECF_DPD:
        trailing = write_decimal(node, c, element_as_decimal(array, i), colour);
        break;
    default:
        signal_error(ERR_NONCE, 0, 0, "disp2", 242);
    }
    display_put_fill(trailing);
}

// Blank lines owed after a rows of the array have been written.
static void count_plane_breaks(pocket* node, pocket* array, uint64_t a) {
    unsigned r = pocket_rank(array);
    unsigned pending = node_pending(node);
    for (int k = int(r) - 2; k >= 0; k--) {
        uint64_t s = array->w[k];
        if (s == 0 || a % s) break;
        pending++;
        a /= s;
    }
    set_node_pending(node, pending);
}

// Elements a result's text has had written since its last interrupt check
// (a session display checks at each line end instead).
static uint64_t written_unchecked = 0;

// A line folded as it is written lets window messages run at each cut, in
// the middle of its elements; one that allocates may move the heap. The node
// and array are then found again in their registers, which the compactor
// keeps current.
static inline void refind_row(uint64_t& moves, pocket*& node, pocket*& array) {
    if (__builtin_expect(moves == g_compaction_count, 1)) return;
    moves = g_compaction_count;
    node = as_pocket(display_node_register.pocket);
    array = as_pocket(display_array_register.pocket);
}

// The next row of the simple node in the node register, whose array is in
// the array register.
static void write_simple_row(int colour) {
    pocket* node = as_pocket(display_node_register.pocket);
    pocket* array = as_pocket(display_array_register.pocket);
    uint64_t moves = g_compaction_count;
    unsigned type = node_type(node);
    uint64_t nc = ncols_of(node), base = node_word(node, LN_NEXT);
    bool numeric = !is_char_type(type);
    bool polls = display_end_line == display_end_line_silent;
    if (polls && (written_unchecked += nc) > POLL_ITEM_MASK) {
        written_unchecked = 0;
        display_poll_now();
    }
    for (uint64_t c = 0; c < nc; c++) {
        if (polls) display_poll(c);
        write_element(type, node, c, array, base + c, colour);
        if (numeric && c + 1 < nc) display_put_fill(1);
        refind_row(moves, node, array);
    }
    node_word(node, LN_NEXT) = base + nc;
    if (--node_word(node, LN_ROWS) > 0) count_plane_breaks(node, array, (base + nc) / nc);
}

static inline pocket* rows_node(pocket* n) { return as_pocket(node_word(n, LN_ROWS)); }
static inline pocket* cols_node(pocket* n) { return as_pocket(node_word(n, LN_FLAGS)); }

static void blank_line(pocket* node, int top) {
    uint64_t w = node_total_width(node);
    if (top) display_fill(w, node);
    else display_put_fill(w);
}

static void count_off_line(pocket* node) {
    if (node_type(node) == NODE_NESTED) node_word(rows_node(node), LN_ROWS)--;
    else node_word(node, LN_ROWS)--;
}

// Starts a line of a nested node: 1 when its items follow, 0 when a blank
// line between planes was written instead.
static int nested_line_begin(pocket* n, pocket* array, int top) {
    if (node_word(n, LN_WIDTH) == 0) {
        pocket* rows = rows_node(n);
        uint64_t nr = ncols_of(rows);
        for (;;) {
            uint64_t r = node_word(n, LN_NEXT);
            if (r >= nr) {  // nothing left but blank lines
                blank_line(n, top);
                count_off_line(n);
                return 0;
            }
            uint64_t h = entry_width(rows, r);
            if (h) {
                node_word(n, LN_WIDTH) = h;
                break;
            }
            node_word(n, LN_NEXT) = r + 1;
            count_plane_breaks(n, array, r + 1);
            if (node_pending(n)) {
                set_node_pending(n, node_pending(n) - 1);
                blank_line(n, top);
                count_off_line(n);
                return 0;
            }
        }
    }
    return 1;
}

static void nested_line_end(pocket* n, pocket* array) {
    count_off_line(n);
    if (--node_word(n, LN_WIDTH) == 0) {
        uint64_t r = ++node_word(n, LN_NEXT);
        if (node_line_count(n) > 0) count_plane_breaks(n, array, r);
    }
}

static void write_item_lead(pocket* cols, uint64_t c, pocket* child) {
    display_put_fill(column_blanks_before(cols, c));
    if (child && (entry_format(cols, c) & CF_NUMERIC))
        display_put_fill(sub0(entry_width(cols, c), node_total_width(child)));
}

static void write_item_trail(pocket* cols, uint64_t c, pocket* child) {
    if (child && !(entry_format(cols, c) & CF_NUMERIC))
        display_put_fill(sub0(entry_width(cols, c), node_total_width(child)));
    if (entry_format(cols, c) & CF_BOXES) display_put_fill(1);
}

// The boxed child of entry j of nested node n, or nullptr for a scalar item.
static inline pocket* item_child(pocket* n, uint64_t j) {
    word e = entry_width(n, j);
    return e && e != node_word(n, LN_FLAGS) ? as_pocket(e) : nullptr;
}

// One line of the node in the node register, whose array is in the array
// register; frames are pushed for nested nodes on the way down and popped
// when their part of the line is written. Messages run only at line ends
// here, except in a simple line folded as it is written (write_simple_row).
static void write_line(int colour) {
    uint64_t depth = 0;
descend: {
        pocket* n = as_pocket(display_node_register.pocket);
        pocket* a = as_pocket(display_array_register.pocket);
        int top = depth == 0;
        if (node_pending(n)) {
            set_node_pending(n, node_pending(n) - 1);
            blank_line(n, top);
            count_off_line(as_pocket(display_node_register.pocket));
            goto ascend;
        }
        switch (node_type(n)) {
        case NODE_EMPTY:
            blank_line(n, top);
            count_off_line(as_pocket(display_node_register.pocket));
            goto ascend;
        case NODE_NESTED: {
            if (!nested_line_begin(n, a, top)) goto ascend;
            pocket* f = push_display_walk_frame();
            pword(f, DW_COUNT) = uint64_t(colour);
            depth++;
            goto items;
        }
        default:
            if (node_word(n, LN_ROWS) == 0) display_put_fill(node_total_width(n));
            else write_simple_row(colour);
            goto ascend;
        }
    }
items: {
        pocket* f = si_top();
        pocket* n = as_pocket(pword(f, DW_NODE));
        pocket* cols = cols_node(n);
        uint64_t nc = ncols_of(cols), c = pword(f, DW_COLUMN);
        if (c >= nc) {
            nested_line_end(n, as_pocket(pword(f, DW_ARRAY)));
            pop_display_walk_frame();
            colour = int(pword(si_top(), DW_COUNT));
            depth--;
            goto ascend;
        }
        uint64_t j = node_word(n, LN_NEXT) * nc + c;
        pocket* child = item_child(n, j);
        write_item_lead(cols, c, child);
        word e = entry_width(n, j);
        int item_colour;
        if (!child) {
            // a scalar shows on the first line of its row only
            bool first_line = node_word(n, LN_WIDTH) == entry_width(rows_node(n), node_word(n, LN_NEXT));
            if (!e || !first_line) {
                display_put_fill(entry_width(cols, c));
            } else {
                item_display_form(as_pocket(pword(f, DW_ARRAY)), j, &item_colour);
                f = si_top();
                n = as_pocket(pword(f, DW_NODE));
                cols = cols_node(n);
                pocket* item = as_pocket(display_array_register.pocket);
                write_element(pocket_type(item), cols, c, item, 0, item_colour);
            }
            write_item_trail(cols, c, nullptr);
            pword(f, DW_COLUMN) = c + 1;
            goto items;
        }
        if (node_line_count(child) == 0) {
            display_put_fill(node_total_width(child));
            write_item_trail(cols, c, child);
            pword(f, DW_COLUMN) = c + 1;
            goto items;
        }
        item_display_form(as_pocket(pword(f, DW_ARRAY)), j, &item_colour);
        f = si_top();
        release_register(display_node_register);
        display_node_register.pocket = as_word(add_ref(item_child(as_pocket(pword(f, DW_NODE)), j)));
        colour = item_colour;
        goto descend;
    }
ascend:
    if (depth == 0) return;
    {
        pocket* f = si_top();
        pocket* n = as_pocket(pword(f, DW_NODE));
        uint64_t nc = ncols_of(cols_node(n)), c = pword(f, DW_COLUMN);
        uint64_t j = node_word(n, LN_NEXT) * nc + c;
        write_item_trail(cols_node(n), c, item_child(n, j));
        pword(f, DW_COLUMN) = c + 1;
        colour = int(pword(f, DW_COUNT));
        goto items;
    }
}

void display_output(int colour) {
    pocket* root = as_pocket(display_node_register.pocket);
    if (node_line_count(root) == 0) return;
    if (node_total_width(root) == 0 && display_end_line == display_end_line_silent) return;
    display_settings_reset();
    // the root array and node stay in a frame of their own while lines are written
    pocket* f = push_display_walk_frame();
    pword(f, DW_COUNT) = uint64_t(colour);
    for (;;) {
        f = si_top();
        display_array_register.pocket = as_word(add_ref(as_pocket(pword(f, DW_ARRAY))));
        display_node_register.pocket = as_word(add_ref(as_pocket(pword(f, DW_NODE))));
        write_line(colour);
        release_register(display_array_register);
        release_register(display_node_register);
        uint64_t left = node_line_count(as_pocket(pword(si_top(), DW_NODE)));
        display_end_line(left > 0);
        if (!left) break;
    }
    pop_display_walk_frame();
}
