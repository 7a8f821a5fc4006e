// Layout pass of the display: one layout node per array shown, with the
// column widths that align numbers; nested arrays are walked with frames on
// the state indicator, never by recursion. Also the host's text helpers.
#include "disp1.h"
#include "overstrike.h"
#include <cmath>
#include <cstring>
#include "error.h"
#include "heap.h"
#include "si.h"

// Turns the value in the array register into a tree of layout nodes, left in the node register for
// the output pass. display_layout drives the work: layout_array makes a node sized from the shape,
// measure_elements fills in column widths and formats, and a finish function derives the totals.
// For a nested array both registers are parked in a walk frame while the items are laid out one by
// one, and each finished child node is stored in its parent's entries. A parent is completed after
// its last item, because row heights and column widths depend on the children.
// render_overstrike_line stands apart and works on plain buffers.
int display_multiline_seen = 0;
int display_pp = 10;

// Tuned: words of a new layout node cleared between interrupt checks (a power of two).
static constexpr uint64_t NODE_CLEAR_BLOCK = uint64_t(1) << 20;

static inline bool numeric_node_type(unsigned t) { return t < 14 && t != ET_NESTED && !is_char_type(t); }

// Returns a node holding one reference, which the caller must put in a register or a parent. Until
// then nothing else knows the block, so the poll has to free it itself. For character and numeric
// types each column starts at width 1; other node types start with zeroed entries.
pocket* layout_node_new(uint64_t ncols, unsigned type) {
    uint64_t words = LN_ENTRIES + 2 * ncols;
    word* b = getspace(words);
    b[1] = 1;
    b[2] = KIND_PAIR_RECORD | uint64_t(type) << 8;
    // a node for a long vector takes a while to clear: the block goes back
    // to the heap before an interrupt abandons the display
    auto poll = [b]() {
        if (__builtin_expect(weak_interrupt_waiting(), 0) && interrupts_allowed) {
            heap_free_block(b);
            display_abandon();
        }
    };
    for (uint64_t at = 3; at < words; at += NODE_CLEAR_BLOCK) {
        uint64_t end = words - at < NODE_CLEAR_BLOCK ? words : at + NODE_CLEAR_BLOCK;
        memset(b + at, 0, (end - at) * sizeof(word));
        poll();
    }
    b[LN_NCOLS] = ncols;
    pocket* n = as_pocket(word(b));
    bool numeric = numeric_node_type(type);
    if (numeric || is_char_type(type)) {
        for (uint64_t i = 0; i < ncols; i++) {
            entry_width(n, i) = 1;
            if (numeric) entry_format(n, i) = CF_NUMERIC;
            if ((i & (NODE_CLEAR_BLOCK - 1)) == NODE_CLEAR_BLOCK - 1) poll();
        }
    }
    return n;
}

// A nested node keeps pockets where a simple node keeps plain numbers: LN_ROWS holds its rows node
// and LN_FLAGS its column node. The totals of a nested node are therefore one step away, and
// reading the words directly would give a pocket instead of a count.
uint64_t node_line_count(pocket* n) {
    return node_type(n) == NODE_NESTED ? node_word(as_pocket(node_word(n, LN_ROWS)), LN_ROWS) : node_word(n, LN_ROWS);
}

uint64_t node_total_width(pocket* n) {
    return node_type(n) == NODE_NESTED ? node_word(as_pocket(node_word(n, LN_FLAGS)), LN_WIDTH)
                                       : node_word(n, LN_WIDTH);
}

// ---- walk frames ----

pocket* push_display_walk_frame() {
    pocket* f = push_frame_by_class(DW_WORDS, FC_MISC, MK_DISPLAY_WALK);
    word* w = pw(f);
    w[4] = 2;  // the array and the node are its references
    w[DW_ARRAY] = display_array_register.pocket;
    w[DW_NODE] = display_node_register.pocket;
    display_array_register.pocket = 0, display_array_register.accessor = 0;
    display_node_register.pocket = 0, display_node_register.accessor = 0;
    w[DW_COUNT] = w[DW_INDEX] = w[DW_COLUMN] = 0;
    return f;
}

// Reverses the push: whatever the registers hold is released first, then the frame's two
// references move back. The frame is freed as a bare block, since releasing its references as well
// would count them down twice.
void pop_display_walk_frame() {
    release_register(display_array_register);
    release_register(display_node_register);
    pocket* f = si_unlink_top();
    display_array_register.pocket = pword(f, DW_ARRAY);
    display_node_register.pocket = pword(f, DW_NODE);
    heap_free_block(pw(f));
}

// ---- measuring ----

static inline uint64_t ncols_of(pocket* n) { return node_word(n, LN_NCOLS); }

// Measures elements of array into node: the whole array (column i mod ncols)
// or, for one scalar item, into column start mod ncols.
void measure_elements(unsigned type, uint64_t start, pocket* node, pocket* array, int whole) {
    uint64_t nc = ncols_of(node);
    // Arrays with no columns leave here, which also protects the remainder in the next lines from
    // a zero divisor.
    if (nc == 0) return;
    uint64_t n = whole ? array_element_count(array) : 1;
    uint64_t c0 = whole ? 0 : start % nc;
    if (pocket_rank(array) >= 2) display_multiline_seen = 1;
    switch (type) {
    case ET_CHAR8: case ET_WCHAR8: case ET_WCHAR16: case ET_WCHAR32:
        // A whole character array needs no measuring, as layout_node_new already gave its columns
        // width 1. A single character does, because a column node of a nested array starts at
        // width 0.
        if (whole) break;
        if (entry_width(node, c0) == 0) entry_width(node, c0) = 1;
        break;
    case ET_BOOLEAN:
        if (n == 0) break;
        // Booleans take one position whatever their value, so the columns are visited once and the
        // elements are not read.
        for (uint64_t c = whole ? 0 : c0; c < (whole ? (n < nc ? n : nc) : c0 + 1); c++) {
            entry_format(node, c) |= CF_MEASURED | CF_NUMERIC;
            set_integer_width(node, c, 1);
        }
        break;
    case ET_INT8: case ET_INT16: case ET_INT32:
        for (uint64_t i = 0, c = c0; i < n; i++) {
            display_poll(i);
            measure_integer(node, c, element_as_integer(array, type, i));
            if (++c == nc) c = 0;
        }
        break;
    case ET_FLOAT64:
        // Two passes: the exponent question is put for the whole array before any width is
        // measured, since a later row can still change the format of a column. A single item skips
        // this pass; the nested case below has already asked it for real scalars.
        if (whole)
            for (uint64_t i = 0, c = 0; i < n; i++) {
                display_poll(i);
                needs_exponent_real(node, c, element_as_double(array, i), 0);
                if (++c == nc) c = 0;
            }
        for (uint64_t i = 0, c = c0; i < n; i++) {
            display_poll(i);
            measure_real(node, c, element_as_double(array, i));
            if (++c == nc) c = 0;
        }
        break;
    case ET_CMPX:
        if (whole)
            for (uint64_t i = 0, c = 0; i < n; i++) {
                display_poll(i);
                const double* z = element_as_complex(array, i);
                needs_exponent_real(node, c, z[0], 0);
                needs_exponent_real(node, c, z[1], 1);
                if (++c == nc) c = 0;
            }
        for (uint64_t i = 0, c = c0; i < n; i++) {
            display_poll(i);
            const double* z = element_as_complex(array, i);
            measure_complex(node, c, z[0], z[1]);
            if (++c == nc) c = 0;
        }
        break;
    case ET_DECF_DPD:
        if (whole)
            for (uint64_t i = 0, c = 0; i < n; i++) {
                display_poll(i);
                needs_exponent_decimal(node, c, element_as_decimal(array, i));
                if (++c == nc) c = 0;
            }
        for (uint64_t i = 0, c = c0; i < n; i++) {
            display_poll(i);
            measure_decimal(node, c, element_as_decimal(array, i));
            if (++c == nc) c = 0;
        }
        break;
    // Only marks the columns here; widths follow later from the scalars and the child nodes. A
    // non-scalar or a non-array item marks its column CF_BOXES, and a simple scalar that is not a
    // character marks it CF_NUMERIC.
    case ET_NESTED: {
        // classification of the items into the column node
        const word* items = static_cast<const word*>(pocket_data(array));
        for (uint64_t i = 0, c = 0; i < n; i++) {
            display_poll(i);
            word v = items[i];
            if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v)) || pocket_rank(as_pocket(v)) >= 1) {
                entry_format(node, c) |= CF_BOXES;
            } else if (pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY) {
                pocket* p = as_pocket(v);
                unsigned t = pocket_type(p);
                if (t == ET_FLOAT64) needs_exponent_real(node, c, element_as_double(p, 0), 0);
                else if (!is_char_type(t)) entry_format(node, c) |= CF_NUMERIC;
            }
            if (++c == nc) c = 0;
        }
        return;
    }
    case ET_RATS: signal_error(ERR_NONCE, 0, 0, "disp1", 635);
    case ET_INT64: signal_error(ERR_NONCE, 0, 0, "disp1", 640);
    default: break;
    }
}

static void finish_simple_layout(pocket* node, pocket* array) {
    unsigned t = node_type(node);
    uint64_t nc = ncols_of(node), w = 0;
    uint32_t flags = 0;
    if (is_char_type(t)) {
        w = nc;
    } else {
        for (uint64_t c = 0; c < nc; c++) w += entry_width(node, c), flags |= entry_format(node, c);
        // One blank separates neighbouring numeric columns: widths 3, 1 and 2 give 6 + 2 = 8.
        // Character columns touch, so their width is simply the column count.
        if (nc) w += nc - 1;
    }
    node_word(node, LN_WIDTH) = w;
    node_word(node, LN_FLAGS) = flags;
    if (array_element_count(array) == 0) {
        // The type byte is replaced while the rank bits below it stay. The width and line count
        // are kept too, so an empty array can still take up blank space.
        node->flags = (node->flags & ~uint64_t(0xFF00)) | uint64_t(NODE_EMPTY) << 8;
        node_word(node, LN_NCOLS) = 0;  // the entries are given back
    }
}

static constexpr uint64_t LINE_LIMIT = 4294967295ull;

// Builds the node of the array register into the node register.
static void layout_array() {
    pocket* a = as_pocket(display_array_register.pocket);
    if (pocket_kind_of(a) == KIND_SIMPLE_ARRAY) squeeze_array(a);
    unsigned r = pocket_rank(a);
    uint64_t shape[16];
    for (unsigned k = 0; k < r; k++) shape[k] = a->w[k];
    uint64_t ncols = r ? shape[r - 1] : 1;
    unsigned __int128 lead = 1;
    for (unsigned k = 0; k + 1 < r; k++) {
        // Checking after each factor keeps the product within 128 bits, as a value of at most 32
        // bits is multiplied by one of at most 64.
        lead *= shape[k];
        if (lead > LINE_LIMIT) signal_error(ERR_LIMIT, 83, 0, "disp1", 148);
    }
    bool nested = pocket_kind_of(a) == KIND_NESTED_ARRAY;
    // Counts lines from the inner axes outwards, adding m blank lines between neighbours on the
    // axis reached at step m. A simple array of shape 2 3 4 gives 3, then 2 * (3 + 1) - 1 = 7: two
    // planes of three rows with one blank between. A nested array starts from 0 and so gets the
    // blank lines alone, here 1; finish_nested_layout adds the row heights.
    unsigned __int128 d = nested ? 0 : 1;
    for (int k = int(r) - 2, m = 0; k >= 0; k--, m++) {
        uint64_t s = shape[k];
        d = s == 0 ? 0 : s * (d + unsigned(m)) - unsigned(m);
        if (d > LINE_LIMIT) signal_error(ERR_LIMIT, 83, 0, "disp1", 149);
    }
    if (r >= 2) display_multiline_seen = 1;
    release_register(display_node_register);
    if (!nested) {
        pocket* n = layout_node_new(ncols, pocket_type(a));
        n->flags |= uint64_t(r) << 4;
        node_word(n, LN_ROWS) = uint64_t(d);
        display_node_register.pocket = as_word(n);
        return;
    }
    uint64_t count = uint64_t(lead) * ncols;
    pocket* n = layout_node_new(count ? count : 1, NODE_NESTED);
    n->flags |= uint64_t(r) << 4;
    // The node goes into the register before the column and rows nodes are allocated, and is read
    // back from there afterwards, because an allocation may move it.
    display_node_register.pocket = as_word(n);
    pocket* cols = layout_node_new(ncols, NODE_COLUMNS);
    node_word(as_pocket(display_node_register.pocket), LN_FLAGS) = as_word(cols);
    pocket* rows = layout_node_new(uint64_t(lead), NODE_ROWS);
    node_word(rows, LN_ROWS) = uint64_t(d);
    node_word(as_pocket(display_node_register.pocket), LN_ROWS) = as_word(rows);
}

// Blanks before column i of a column node and after it (the separator rule).
uint64_t column_blanks_before(pocket* cols, uint64_t i) {
    uint32_t f = entry_format(cols, i);
    bool wide = f & CF_WIDE;
    if (i > 0) {
        uint32_t p = entry_format(cols, i - 1);
        if ((p & CF_NUMERIC) && !(p & CF_BOXES)) return 1 + (wide ? 1 : 0);
        if (f & CF_NUMERIC) return 1;
    }
    return wide ? 1 : 0;
}

static void nested_columns_width(pocket* cols) {
    uint64_t nc = ncols_of(cols), w = 0;
    uint32_t flags = 0;
    for (uint64_t i = 0; i < nc; i++) {
        uint32_t f = entry_format(cols, i);
        // A column with boxes also has one blank after it. A numeric column of width 3 followed by
        // a wide box column of width 5 gives 3 + (2 + 5 + 1) = 11.
        w += column_blanks_before(cols, i) + entry_width(cols, i) + ((f & CF_BOXES) ? 1 : 0);
        flags |= f & CF_BOXES;
    }
    node_word(cols, LN_WIDTH) = w;
    node_word(cols, LN_FLAGS) = flags;
}

// Completes the nested node in the node register.
static void finish_nested_layout() {
    pocket* n = as_pocket(display_node_register.pocket);
    pocket* cols = as_pocket(node_word(n, LN_FLAGS));
    pocket* rows = as_pocket(node_word(n, LN_ROWS));
    uint64_t nc = ncols_of(cols), nr = ncols_of(rows);
    unsigned __int128 total = node_word(rows, LN_ROWS);
    bool any = false;
    for (uint64_t r = nr; r-- > 0;) {
        uint64_t h = 0;
        for (uint64_t c = 0; c < nc; c++) {
            word e = entry_width(n, r * nc + c);
            // A row is as high as its tallest item, and a scalar counts as one line. With no
            // columns the height stays 0.
            uint64_t ih = e ? node_line_count(as_pocket(e)) : 1;
            if (ih > LINE_LIMIT) signal_error(ERR_LIMIT, 0, 0, "disp", 734);
            if (ih > h) h = ih;
        }
        entry_width(rows, r) = h;
        total += h;
        if (h) any = true;
    }
    if (total > LINE_LIMIT) signal_error(ERR_LIMIT, 0, 0, "disp1", 326);
    node_word(rows, LN_ROWS) = uint64_t(total);
    for (uint64_t j = 0; j < nr * nc; j++) {
        uint64_t c = j % nc;
        word e = entry_width(n, j);
        if (e) {
            uint64_t w = node_total_width(as_pocket(e));
            // A child at least as wide as the column so far sets the width and marks the column
            // wide. Scalars were measured earlier, so a child that merely equals the widest scalar
            // counts as well.
            if (w >= entry_width(cols, c)) entry_width(cols, c) = w, entry_format(cols, c) |= CF_WIDE;
            entry_format(cols, c) |= CF_BOXES;
        } else {
            // A scalar's entry refers to the column node, which holds its format. The output pass
            // recognises a scalar by this very match, so the entry must be the node's own column
            // node.
            entry_width(n, j) = as_word(add_ref(cols));
        }
    }
    nested_columns_width(cols);
    // Without a row of any height nothing but blank lines can appear, so a flat NODE_EMPTY node
    // replaces the three nodes. The pockets are fetched again after the allocation, and the totals
    // are copied before the release that may free them.
    if (!any) {
        pocket* b = layout_node_new(0, NODE_EMPTY);
        n = as_pocket(display_node_register.pocket);
        cols = as_pocket(node_word(n, LN_FLAGS));
        rows = as_pocket(node_word(n, LN_ROWS));
        b->flags |= n->flags & 0xF0;
        node_word(b, LN_WIDTH) = node_word(cols, LN_WIDTH);
        node_word(b, LN_FLAGS) = node_word(cols, LN_FLAGS);
        node_word(b, LN_ROWS) = node_word(rows, LN_ROWS);
        release_register(display_node_register);
        display_node_register.pocket = as_word(b);
    }
}

// Expects the value in the array register and returns with the same array and its node in the
// registers. The depth count tells this pass's frames from those already on the state indicator,
// so the walk stops at its own root.
void display_layout() {
    uint64_t depth = 0;  // walk frames pushed by this pass
    for (;;) {
        layout_array();
        pocket* a = as_pocket(display_array_register.pocket);
        pocket* n = as_pocket(display_node_register.pocket);
        if (pocket_kind_of(a) != KIND_NESTED_ARRAY) {
            measure_elements(pocket_type(a), 0, n, a, 1);
            finish_simple_layout(n, a);
        } else {
            measure_elements(ET_NESTED, 0, as_pocket(node_word(n, LN_FLAGS)), a, 1);
            uint64_t count = array_element_count(a);
            pocket* f = push_display_walk_frame();
            pword(f, DW_COUNT) = count;
            depth++;
            goto next_item;
        }
    child_done:
        if (depth == 0) return;
        {
            pocket* f = si_top();
            uint64_t i = pword(f, DW_INDEX);
            // The child's reference moves from the register into the parent's entry, hence the
            // register is cleared without a release.
            entry_width(as_pocket(pword(f, DW_NODE)), i) = display_node_register.pocket;
            display_node_register.pocket = 0;
            pword(f, DW_INDEX) = i + 1;
        }
    next_item:
        for (;;) {
            pocket* f = si_top();
            uint64_t i = pword(f, DW_INDEX);
            if (i >= pword(f, DW_COUNT)) break;
            display_poll(i);
            int colour;
            unsigned kind = item_display_form(as_pocket(pword(f, DW_ARRAY)), i, &colour);
            pocket* item = as_pocket(display_array_register.pocket);
            // Both the item and its display form must be simple for the short path, which measures
            // a scalar into its column without a node. A function shown as a single glyph fails
            // the first test and gets a node of its own.
            if (kind == KIND_SIMPLE_ARRAY && pocket_kind_of(item) == KIND_SIMPLE_ARRAY && pocket_rank(item) == 0) {
                // Fetching the item may allocate and move the heap, so the frame is looked up
                // again.
                f = si_top();
                pocket* cols = as_pocket(node_word(as_pocket(pword(f, DW_NODE)), LN_FLAGS));
                measure_elements(pocket_type(item), i, cols, item, 0);
                release_register(display_array_register);
                pword(f, DW_INDEX) = i + 1;
                continue;
            }
            goto lay_out_item;
        }
        // The last item is done: the pop brings the parent back into the registers, and once
        // completed it is itself treated as a finished child one level up.
        pop_display_walk_frame();
        depth--;
        finish_nested_layout();
        goto child_done;
    lay_out_item:;
    }
}

// ---- the host's text helpers ----

static uint32_t text_char(const void* text, unsigned type, size_t i) {
    switch (type) {
        case ET_WCHAR16: return static_cast<const uint16_t*>(text)[i];
        case ET_WCHAR32: return static_cast<const uint32_t*>(text)[i];
        default: return static_cast<const uint8_t*>(text)[i];
    }
}

// A backspace moves one column back; a blank does not erase what it lands on.
// A line end (LF, or CR LF) starts column 0 again; a lone CR returns to column 0.
size_t render_overstrike_line(char32_t* out, const void* text, unsigned type, size_t length,
                              size_t capacity) {
    // end counts the characters written, while line_start + col is where the next one lands. After
    // a backspace or a lone CR that place can lie before end.
    size_t line_start = 0, col = 0, end = 0;
    for (size_t i = 0; i < length; i++) {
        uint32_t c = text_char(text, type, i);
        if (c == '\b') { if (col) col--; continue; }
        if (c == '\r') {
            if (i + 1 < length && text_char(text, type, i + 1) == '\n') continue;
            col = 0;
            continue;
        }
        if (c == '\n') {
            if (end >= capacity) break;
            // The line end goes after the last character written, not at the cursor, so text to
            // the right of a backspaced cursor survives.
            out[end++] = '\n';
            line_start = end;
            col = 0;
            continue;
        }
        size_t width = 1;
        // A tab runs to the next multiple of 8: from column 3 it gives 5 blanks, from column 8 a
        // full 8.
        if (c == '\t') { width = 8 - col % 8; c = ' '; }
        for (size_t w = 0; w < width; w++, col++) {
            size_t at = line_start + col;
            if (at >= capacity) return end;
            while (end < at) out[end++] = ' ';
            // A, backspace, underscore writes A at 0, steps back and combines the underscore with
            // it, so the count stays 1.
            if (at == end) out[end++] = c;
            else out[at] = overstrike_strike(out[at], c);
        }
    }
    return end;
}
