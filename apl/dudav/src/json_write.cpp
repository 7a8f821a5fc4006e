// Arrays to JSON text (I-beam 7160): the namespace form, compact or laid out,
// strict or tolerant, and the two matrix forms. Open containers are kept on
// an explicit stack in the workspace, so depth is bounded by memory alone.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <double-conversion/double-conversion.h>
#include "elemread.h"
#include "json.h"
#include "accessor.h"
#include "arrutil.h"
#include "error.h"
#include "heap.h"
#include "interrupt_poll.h"
#include "nameclass.h"
#include "names.h"
#include "quadavu.h"
#include "root.h"
#include "structural.h"
#include "sysvars.h"
#include "util.h"

namespace {

const char SRC[] = "json";
constexpr uint64_t FIRST_ROOM = 128;   // characters of the text before it doubles (tuned)
constexpr int64_t INDENT_LEVELS = 20;  // the layout stops indenting deeper

// State shared by the three forms of writing. The characters themselves sit in text_data, and
// count says how many are in use. The stack and the marks run in parallel: level k owns items 2k
// and 2k+1 of the stack and numbers 3k to 3k+2 of the marks.
struct json_writer {
    temps_node* out;
    uint64_t count;
    uint32_t newline;   // 0: compact
    int strict;
    // Counts open brackets for the indentation and is not the same as levels: a numeric vector
    // raises it without a level, and the outermost nested matrix is a level without a bracket.
    int64_t depth;
    temps_node* stack;  // nested: per level the container and its namespace
    // The middle number depends on the form: the next item or pair in the namespace form, the
    // matrix level of the container's row in write_flat, the next row in write_nested.
    temps_node* marks;  // int64: per level bracket, index, separator state
    uint64_t levels;
    uint64_t values;    // written so far, for the interrupt checks
};

inline word* items_of(word w) { return static_cast<word*>(pocket_data(as_pocket(w))); }
// The pointer holds only until the heap moves the block, so it has to be fetched again after
// anything that may allocate.
inline int64_t* marks(json_writer& w) { return static_cast<int64_t*>(pocket_data(as_pocket(w.marks->pocket))); }
inline word* slots(json_writer& w) { return items_of(w.stack->pocket); }

// Makes room for need elements of the given size in a workspace vector, whose length word doubles
// as its capacity. It at least doubles: with room 32 and need 34, 32 elements are added and the
// length becomes 64.
void grow(temps_node* v, uint64_t need, unsigned bytes) {
    uint64_t room = as_pocket(v->pocket)->w[0];
    if (need <= room) return;
    uint64_t add = room < 16 ? 16 : room;
    while (room + add < need) add *= 2;
    // The second argument is the number of words to add, rounded up, and not the new total. The
    // slot is passed by address because the block may move.
    pocket_resize(&v->pocket, (add * bytes + 7) / 8);
    as_pocket(v->pocket)->w[0] = room + add;
}

// The text is collected outside the workspace, so that its growth never
// makes the heap compact; the call's error hook frees it.
uint32_t* text_data = nullptr;
// Counted in characters of four bytes, not in bytes.
uint64_t text_room = 0;
// The error hook that was in place before json_export put in its own; it is restored on success
// and called on an error.
error_hook_fn hook_before = nullptr;
void free_text() {
    free(text_data);
    text_data = nullptr;
    text_room = 0;
}
// Frees the text, then passes the error on to the earlier hook. hook_before is cleared before the
// call, so that the earlier hook cannot be reached a second time through it.
void free_text_on_error(uint32_t code) {
    free_text();
    error_hook_fn next = hook_before;
    hook_before = nullptr;
    if (next) next(code);
}
// Doubles from FIRST_ROOM until the need fits: a need of 300 gives 128, 256, then 512. Any pointer
// into text_data taken earlier is stale after this.
void text_room_for(uint64_t need) {
    if (need <= text_room) return;
    uint64_t room = text_room ? text_room : FIRST_ROOM;
    while (room < need) room *= 2;
    void* p = realloc(text_data, room * 4);
    // A failed realloc leaves the old block alive and text_data still points to it, so the error
    // hook can free it.
    if (!p) signal_error(ERR_WS_FULL, 3, 0, SRC, __LINE__);
    text_data = static_cast<uint32_t*>(p);
    text_room = room;
}

inline void put(json_writer& w, uint32_t c) {
    if (w.count >= text_room) text_room_for(w.count + 1);
    text_data[w.count++] = c;
}
void put_ascii(json_writer& w, const char* s, size_t n) {
    if (w.count + n > text_room) text_room_for(w.count + n);
    uint32_t* o = text_data + w.count;
    // The cast to an unsigned byte keeps a char above 127 from turning into a huge code through
    // sign extension.
    for (size_t k = 0; k < n; k++) o[k] = uint8_t(s[k]);
    w.count += n;
}
void put_text(json_writer& w, const char* s) { put_ascii(w, s, strlen(s)); }

// In the compact form this writes nothing. Callers change depth first, so a closing bracket lines
// up with the line that opened it.
void line_break(json_writer& w) {
    if (!w.newline) return;
    put(w, w.newline);
    // Two blanks a level up to the limit: depth 3 gives 6 blanks, depth 20 and anything deeper
    // gives 40.
    int64_t blanks = 2 * (w.depth > INDENT_LEVELS ? INDENT_LEVELS : w.depth);
    for (int64_t k = 0; k < blanks; k++) put(w, ' ');
}

// The fewest digits that read back to the same double, laid out as printf's
// %.16g lays them out.
size_t format_double(double x, char* buf) {
    using double_conversion::DoubleToStringConverter;
    // Zero compares equal to minus zero, so the sign bit has to be looked at to keep "-0" apart
    // from "0".
    if (x == 0) {
        if (std::signbit(x)) { memcpy(buf, "-0", 2); return 2; }
        buf[0] = '0';
        return 1;
    }
    char digits[32];
    bool sign;
    int length, point;
    // Gives digits without a point, and the place of the point relative to their start: 2.5 gives
    // "25" with point 1, 1500 gives "15" with point 4, 0.001 gives "1" with point -2.
    DoubleToStringConverter::DoubleToAscii(x, DoubleToStringConverter::SHORTEST, 0, digits, sizeof digits, &sign,
                                           &length, &point);
    size_t n = 0;
    if (sign) buf[n++] = '-';
    // The decimal exponent of the first digit. From -4 to 15 the number is written plainly,
    // otherwise with an exponent: 0.0001 stays as it is, while 0.00001 becomes 1e-05 and 10 to the
    // 16th becomes 1e+16.
    int exponent = point - 1;
    if (exponent < -4 || exponent >= 16) {
        buf[n++] = digits[0];
        if (length > 1) {
            buf[n++] = '.';
            for (int k = 1; k < length; k++) buf[n++] = digits[k];
        }
        buf[n++] = 'e';
        buf[n++] = exponent < 0 ? '-' : '+';
        int e = exponent < 0 ? -exponent : exponent;
        char ed[8];
        int m = 0;
        // The digits come out lowest first and are copied backwards below. An exponent of one
        // digit gets a leading zero, as printf does it.
        do { ed[m++] = char('0' + e % 10); e /= 10; } while (e);
        if (m < 2) ed[m++] = '0';
        while (m) buf[n++] = ed[--m];
    } else if (point <= 0) {
        buf[n++] = '0';
        buf[n++] = '.';
        // Zeros between the point and the first digit: 0.001 has point -2, so two zeros precede
        // its "1".
        for (int k = 0; k < -point; k++) buf[n++] = '0';
        for (int k = 0; k < length; k++) buf[n++] = digits[k];
    } else {
        // Positions past the last digit are filled with zeros: "15" with point 4 becomes 1500.
        for (int k = 0; k < point; k++) buf[n++] = k < length ? digits[k] : '0';
        if (length > point) {
            buf[n++] = '.';
            for (int k = point; k < length; k++) buf[n++] = digits[k];
        }
    }
    return n;
}

void put_integer(json_writer& w, int64_t v) {
    char buf[24];
    size_t n = 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit integer, whose positive
    // counterpart does not fit in int64_t.
    uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    char d[24];
    int m = 0;
    // The loop runs at least once, so that 0 gives the digit "0" and not an empty string.
    do { d[m++] = char('0' + u % 10); u /= 10; } while (u);
    if (v < 0) buf[n++] = '-';
    while (m) buf[n++] = d[--m];
    put_ascii(w, buf, n);
}

void put_double(json_writer& w, double x) {
    char buf[40];
    put_ascii(w, buf, format_double(x, buf));
}

bool is_simple_numeric(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(p);
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64 || t == ET_FLOAT64 ||
           t == ET_CMPX || t == ET_DECF_DPD;
}
bool is_char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }
bool is_simple_char(pocket* p) { return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(p)); }

// Element k of a numeric array through the element conversion to a float,
// the array held meanwhile.
double element_through_float(pocket* p, uint64_t k) {
    // The temps node keeps the array alive and its address current while the conversion runs. A
    // caller's own pointer to the array may be stale afterwards, so callers fetch it again if they
    // go on using it.
    temps_node h;
    temps_push(&h, add_ref(p));
    accessor a{};
    acc_init_target(&a, &h.pocket, ET_FLOAT64);
    acc_seek(&a, k, 0);
    double x = a.value.f64;
    temps_pop(&h);
    release_slot(&h.pocket);
    return x;
}

// Element k of a simple numeric array.
void put_element(json_writer& w, pocket* p, uint64_t k) {
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
        // Booleans are packed eight to a byte, highest bit first: element 10 is in byte 1, shifted
        // right by 5.
        case ET_BOOLEAN: put(w, (static_cast<const uint8_t*>(d)[k >> 3] >> (7 - (k & 7))) & 1 ? '1' : '0'); return;
        case ET_INT8: put_integer(w, static_cast<const int8_t*>(d)[k]); return;
        case ET_INT16: put_integer(w, static_cast<const int16_t*>(d)[k]); return;
        case ET_INT32: put_integer(w, static_cast<const int32_t*>(d)[k]); return;
        // These follow the layout of format_double, so 10 to the 16th is written 1e+16, unlike the
        // narrower integers, which are written digit by digit.
        case ET_INT64: put_double(w, double(static_cast<const int64_t*>(d)[k])); return;
        case ET_FLOAT64: put_double(w, static_cast<const double*>(d)[k]); return;
        default:
            // complex and decimal values through the element conversion
            put_double(w, element_through_float(p, k));
    }
}

// A string: the characters of the array in the slot, escaped.
void put_string(json_writer& w, word* slot) {
    uint64_t n = pocket_element_count(as_pocket(*slot));
    put(w, '"');
    // room for the worst case first, so that nothing moves while copying
    text_room_for(w.count + 6 * n + 1);
    pocket* p = as_pocket(*slot);
    uint32_t* o = text_data;
    uint64_t at = w.count;
    for (uint64_t k = 0; k < n; k++) {
        uint32_t c = pocket_char(p, k);
        // Everything from code 32 up except the quote and the backslash goes out as it is,
        // including characters beyond ASCII. The output type is chosen from the codes at the end.
        if (c >= 32 && c != '"' && c != '\\') {
            o[at++] = c;
            continue;
        }
        o[at++] = '\\';
        switch (c) {
            case '"': o[at++] = '"'; break;
            case '\\': o[at++] = '\\'; break;
            case 8: o[at++] = 'b'; break;
            case 9: o[at++] = 't'; break;
            case 10: o[at++] = 'n'; break;
            case 12: o[at++] = 'f'; break;
            case 13: o[at++] = 'r'; break;
            default: {
                const char* hex = "0123456789ABCDEF";
                o[at++] = 'u';
                o[at++] = '0';
                o[at++] = '0';
                o[at++] = uint32_t(hex[c >> 4]);
                o[at++] = uint32_t(hex[c & 15]);
            }
        }
    }
    w.count = at;
    put(w, '"');
}

// The strict mode gives up on a value with no JSON form; the tolerant mode writes an asterisk in
// its place and goes on.
void unsupported(json_writer& w) {
    if (w.strict) signal_error(ERR_DOMAIN, JM_UNSUPPORTED, 0, SRC, __LINE__);
    put(w, '*');
}

// Opens a level and takes over the caller's references to container and space, so the caller must
// not release them. Either may be 0: write_flat passes neither, and arrays have no space.
void push_level(json_writer& w, word container, word space, int64_t bracket, int64_t position, int64_t state) {
    temps_node c, sp;  // the growth may move them
    temps_push(&c, as_pocket(container));
    temps_push(&sp, as_pocket(space));
    grow(w.stack, 2 * w.levels + 2, 8);
    grow(w.marks, 3 * w.levels + 3, 8);
    // Nodes are popped in the reverse order of their pushing. The references are then read from
    // the nodes, not from the parameters, since the growth may have changed the addresses.
    temps_pop(&sp);
    temps_pop(&c);
    word* s = slots(w);
    s[2 * w.levels] = c.pocket;  // the references move in
    s[2 * w.levels + 1] = sp.pocket;
    int64_t* m = marks(w);
    m[3 * w.levels] = bracket;
    m[3 * w.levels + 1] = position;
    m[3 * w.levels + 2] = state;
    w.levels++;
}
// Drops the level's two references and leaves the room in place for later levels. The caller has
// to read the bracket out of the marks beforehand and write the closing one itself.
void pop_level(json_writer& w) {
    w.levels--;
    word* s = slots(w);
    release_slot(&s[2 * w.levels]);
    release_slot(&slots(w)[2 * w.levels + 1]);
}

// The value a member node stands for, or 0 when it is passed over.
word member_value(pocket* node) {
    // A link counts as the member it leads to, so the class is taken again from the target. A link
    // that leads nowhere is passed over.
    unsigned c = sn_class(node);
    if (c == NC_LINK) {
        node = follow_links(node);
        if (!node) return 0;
        c = sn_class(node);
    }
    if (c == NC_SPACE_LIKE2 || c == NC_SYSTEM || c == NC_UNDEFINED || c == NC_LABEL) return 0;
    // The word is returned without a reference of its own, so the caller has to add one before
    // anything allocates.
    word v = sn_value(node);
    if (!is_pocket_word(v)) return 0;
    if (name_class_of(v, int(c) * 10, 1, 0) == 0) return 0;
    return v;
}

// The members of a namespace in its tree's order: a nested vector of name
// (a 16-bit character vector) and value pairs, counted; its shape counts the
// items filled. The walk holds its node where the compactor sees it.
pocket* member_pairs(word space) {
    temps_node sp;  // the frame's allocation may move it
    temps_push(&sp, add_ref(as_pocket(space)));
    push_space_frame();
    // symtree_next walks the current space, so the namespace is made current for both passes and
    // the frame is popped at the end.
    set_current_space(sp.pocket);
    temps_pop(&sp);
    release_slot(&sp.pocket);
    // The first pass counts all nodes, which gives an upper limit. Members passed over leave room
    // unused, and the length is cut to the filled items at the end.
    uint64_t n = 0;
    for (pocket* x = symtree_next(nullptr); x; x = symtree_next(x)) n++;
    temps_node v, at;
    temps_push(&v, pocket_alloc(ET_NESTED, 1, 2 * n));
    // Fetched after the allocation of the result, which may have moved the node.
    pocket* first = symtree_next(nullptr);
    temps_push(&at, first ? add_ref(first) : nullptr);
    uint64_t filled = 0;
    while (is_pocket_word(at.pocket)) {
        word value = member_value(as_pocket(at.pocket));
        if (value) {
            temps_node val;
            // Making the name vector may allocate, so the value is held meanwhile, and the data
            // pointer of the result is fetched only afterwards.
            temps_push(&val, add_ref(as_pocket(value)));
            pocket* name = symbol_name_vector(as_pocket(at.pocket));
            word* o = static_cast<word*>(pocket_data(as_pocket(v.pocket)));
            o[filled++] = as_word(name);
            temps_pop(&val);
            o[filled++] = val.pocket;
        }
        // The next node is found and held before the current one is released, because the walk
        // goes on from the current one.
        pocket* next = symtree_next(as_pocket(at.pocket));
        if (next) add_ref(next);
        release_slot(&at.pocket);
        at.pocket = as_word(next);
    }
    temps_pop(&at);
    as_pocket(v.pocket)->w[0] = filled;
    pop_space_frame();
    temps_pop(&v);
    return as_pocket(v.pocket);
}

// The writer's current value: held in the node so that the heap may move it.
void take_current(temps_node* cur, word v) {
    // The new reference is added before the old one is dropped, so a value reachable only through
    // the old one survives.
    if (is_pocket_word(v)) add_ref(as_pocket(v));
    release_slot(&cur->pocket);
    cur->pocket = v;
}

// Writes a member name (a 16-bit character vector), decoded.
void put_member_name(json_writer& w, word name_word) {
    temps_node name;
    temps_push(&name, add_ref(as_pocket(name_word)));
    // Only a nonempty 16-bit name is tried for decoding; when the decoder gives 0, the name is
    // written unchanged.
    if (pocket_type(as_pocket(name.pocket)) == ET_WCHAR16 && as_pocket(name.pocket)->w[0]) {
        if (pocket* dec = json_name_decode(&name.pocket)) {
            release_slot(&name.pocket);
            name.pocket = as_word(dec);
        }
    }
    put_string(w, &name.pocket);
    temps_pop(&name);
    release_slot(&name.pocket);
    put(w, ':');
    if (w.newline) put(w, ' ');
}

bool is_space_value(pocket* p) { return is_namespace_pocket(p) || is_namespace_ref(p); }

// Writes a tree without recursion. The outer loop writes the value in cur or opens it as a level;
// the inner loop then picks the next value from the top level, closing finished levels on the way.
// It ends when a value is done and no level is open.
void write_namespace_form(json_writer& w, temps_node* cur) {
    for (;;) {
        // one value
        word v = cur->pocket;
        pocket* p = is_pocket_word(v) ? as_pocket(v) : nullptr;
        if (p && pocket_kind_of(p) == KIND_PLACEHOLDER) {
            unsupported(w);
        } else if (json_is_literal(v, 1)) {
            put_text(w, "true");
        } else if (json_is_literal(v, 0)) {
            put_text(w, "false");
        } else if (p && is_space_value(p)) {
            if (is_null_space(v)) {
                put_text(w, "null");
            } else {
                pocket* ns = space_of_ref(v);
                // Only the namespaces still open are compared, so a namespace that contains itself
                // is an error, while one that appears twice side by side is written twice. The
                // bracket is tested first because array levels have no space in their second slot.
                for (uint64_t k = 0; k < w.levels; k++)
                    if (marks(w)[3 * k] == '{' && space_of_ref(slots(w)[2 * k + 1]) == ns)
                        signal_error(ERR_DOMAIN, JM_CIRCULAR, 0, SRC, __LINE__);
                temps_node members;
                temps_push(&members, member_pairs(as_word(ns)));
                put(w, '{');
                w.depth++;
                // The node gives up the pairs here and push_level takes them over. The space is
                // read again from cur because member_pairs may have moved it.
                temps_pop(&members);
                push_level(w, members.pocket, as_word(add_ref(space_of_ref(cur->pocket))), '{', 0, 0);
            }
        } else if (p && pocket_is_array(p) && pocket_rank(p) == 0 && is_simple_numeric(p)) {
            put_element(w, p, 0);
        } else if (p && pocket_is_array(p) && pocket_rank(p) == 1 && is_simple_char(p)) {
            // Only vectors count as strings in this form; a character scalar falls through to
            // unsupported, whereas the matrix forms accept one.
            put_string(w, &cur->pocket);
        } else if (p && pocket_is_array(p) && pocket_rank(p) == 1 && is_simple_numeric(p)) {
            // A numeric vector holds no containers, so it is written in place without a level. The
            // array is fetched through cur for each element, since an element conversion may move
            // it.
            uint64_t n = p->w[0];
            put(w, '[');
            w.depth++;
            for (uint64_t k = 0; k < n; k++) {
                interrupt_poll_every(k + 1, SRC, __LINE__);
                if (k) put(w, ',');
                line_break(w);
                put_element(w, as_pocket(cur->pocket), k);
            }
            w.depth--;
            line_break(w);
            put(w, ']');
        } else if (p && pocket_is_array(p) && pocket_rank(p) == 1 && pocket_kind_of(p) == KIND_NESTED_ARRAY) {
            put(w, '[');
            w.depth++;
            // The level gets its own reference, because cur is replaced by the first item while
            // the array is still being read.
            push_level(w, as_word(add_ref(p)), 0, '[', 0, 0);
        } else {
            unsupported(w);
        }
        // the next value, closing what is done
        interrupt_poll_every(++w.values, SRC, __LINE__);
        // Runs until an item is found or the last level is closed. An empty container was opened
        // just before and is closed here at once.
        for (;;) {
            if (w.levels == 0) return;
            int64_t* m = marks(w);
            uint64_t top = w.levels - 1;
            int64_t bracket = m[3 * top];
            uint64_t k = uint64_t(m[3 * top + 1]);
            pocket* c = as_pocket(slots(w)[2 * top]);
            uint64_t n = c->w[0];
            word next = 0;
            // In an object k counts pairs while n counts items, so the value is item 2k+1. With
            // two members n is 4, and at k = 2 the pairs are used up; k is then set to n, as the
            // test below would otherwise take 2 < 4 for another member.
            if (bracket == '{') {
                if (2 * k < n) next = items_of(slots(w)[2 * top])[2 * k + 1];
                if (2 * k >= n) k = n;
            } else if (k < n) {
                next = items_of(slots(w)[2 * top])[k];
            }
            if (k < n) {
                // The separator state is 0 only before the first item, so the comma goes before
                // every later item and none trails the last one.
                if (m[3 * top + 2]) put(w, ',');
                marks(w)[3 * top + 2] = 1;
                marks(w)[3 * top + 1] = int64_t(k + 1);
                take_current(cur, next);
                line_break(w);
                // The name goes out now and its value on the next turn of the outer loop, which
                // finds it in cur.
                if (bracket == '{') put_member_name(w, items_of(slots(w)[2 * top])[2 * k]);
                break;
            }
            pop_level(w);
            w.depth--;
            line_break(w);
            put(w, bracket == '[' ? ']' : '}');
        }
    }
}

// ---- the matrix forms ----
// " in row N" or " in row a,b,c" in a static buffer.
const char16_t* row_suffix(json_writer& w, int nested, uint64_t row, bool path) {
    // The result is overwritten by the next call, so it has to be used at once.
    static char16_t buffer[600];
    int io = index_origin();
    const char16_t* head = u" in row ";
    int at = 0;
    while (head[at]) { buffer[at] = head[at]; at++; }
    auto number = [&](uint64_t v) {
        char d[24];
        int m = 0;
        do { d[m++] = char('0' + v % 10); v /= 10; } while (v);
        while (m) buffer[at++] = char16_t(d[--m]);
    };
    // The path is given only for fewer than 32 levels, and it is dropped when it gets longer than
    // the buffer comfortably holds. The fallback names the row and the depth.
    if (nested && path && w.levels < 32) {
        // the rows of the enclosing matrices, then the row itself
        for (uint64_t k = 0; k + 1 < w.levels && at <= 500; k++) {
            // The marks hold the next row, one past the row being written, hence the -1. With
            // index origin 1, a stored 3 outside and row 0 inside give " in row 3,1".
            number(uint64_t(marks(w)[3 * k + 1]) + uint64_t(io) - 1);
            buffer[at++] = ',';
        }
        if (at <= 500) {
            number(row + uint64_t(io));
            buffer[at] = 0;
            return buffer;
        }
        // Starts again just behind the eight characters of " in row ", overwriting the part of the
        // path written so far.
        at = 8;
    }
    number(row + uint64_t(io));
    if (nested && path && w.levels) {
        const char16_t* mid = u" at depth ";
        for (int k = 0; mid[k]; k++) buffer[at++] = mid[k];
        number(w.levels - 1 + uint64_t(io));
    }
    buffer[at] = 0;
    return buffer;
}

[[noreturn]] void matrix_error(uint32_t n, int32_t message, const char16_t* suffix, int line) {
    signal_error(n, message, 0, SRC, line, suffix);
}

// A simple numeric scalar holding a whole number, or -1 when it is not one.
bool cell_integer(word v, int64_t* out) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (!pocket_is_array(p) || pocket_rank(p) != 0 || !is_simple_numeric(p)) return false;
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
        case ET_BOOLEAN: *out = (*static_cast<const uint8_t*>(d) >> 7) & 1; return true;
        case ET_INT8: *out = *static_cast<const int8_t*>(d); return true;
        case ET_INT16: *out = *static_cast<const int16_t*>(d); return true;
        case ET_INT32: *out = *static_cast<const int32_t*>(d); return true;
        case ET_INT64: *out = *static_cast<const int64_t*>(d); return true;
        case ET_FLOAT64: {
            double x = *static_cast<const double*>(d);
            // Written as a negated comparison so that a NaN is refused too. The limit keeps the
            // conversion to an integer in range: 3.0 gives 3, while 2.5 is refused.
            if (!(std::fabs(x) < 2147483648.0) || x != std::floor(x)) return false;
            *out = int64_t(x);
            return true;
        }
        default: return false;
    }
}

// Checks the rank first, then the type, then the number of columns: 3 in the nested form, 4 in the
// flat one. An outermost matrix is checked before any level is open, so its message names no row.
void check_matrix(json_writer& w, pocket* m, int nested, uint64_t row) {
    const char16_t* suffix = w.levels ? row_suffix(w, nested, row, true) : u"";
    if (!m) matrix_error(ERR_RANK, JM_MATRIX, suffix, __LINE__);
    if (!pocket_is_array(m) || pocket_rank(m) != 2) matrix_error(ERR_RANK, JM_MATRIX, suffix, __LINE__);
    // An empty matrix may be of any type, since it has no cells to look into.
    if (pocket_element_count(m) && pocket_kind_of(m) != KIND_NESTED_ARRAY) matrix_error(ERR_DOMAIN, JM_MATRIX, suffix, __LINE__);
    if (m->w[1] != (nested ? 3u : 4u)) matrix_error(ERR_LENGTH, JM_MATRIX, suffix, __LINE__);
}

bool empty_simple_text(pocket* p) {
    return pocket_is_array(p) && pocket_rank(p) == 1 && p->w[0] == 0 && pocket_kind_of(p) == KIND_SIMPLE_ARRAY &&
           is_char_type(pocket_type(p));
}

// Name, type and value of one row (cells from the matrix in the slot); a
// container row returns its bracket, every other 0.
int64_t write_row(json_writer& w, word* matrix, uint64_t row, int nested, bool in_object, const char16_t* (*where)(json_writer&, int, uint64_t, bool)) {
    uint64_t cols = nested ? 3 : 4;
    // The index of the name cell, with value and type right behind it. The flat form has the level
    // in front: its row 2 starts at cell 8 and has its name in cell 9.
    uint64_t base = row * cols + (nested ? 0 : 1);
    word name = items_of(*matrix)[base];
    pocket* np = as_pocket(name);
    if (in_object) {
        if (!(pocket_is_array(np) && pocket_rank(np) <= 1 && is_simple_char(np)))
            matrix_error(ERR_DOMAIN, JM_NAME_TEXT, where(w, nested, row, true), __LINE__);
        temps_node text;
        uint64_t n = pocket_element_count(np);
        temps_push(&text, pocket_alloc(ET_WCHAR16, 1, n));
        // The allocation above may have moved the name, so it is fetched again from the matrix.
        np = as_pocket(items_of(*matrix)[base]);
        bool wide = false;
        for (uint64_t k = 0; k < n; k++) {
            uint32_t c = pocket_char(np, k);
            // A character above 0xFFFF is cut in the 16-bit copy, so such a name is not decoded
            // but written from the original cell.
            wide |= c > 0xFFFF;
            static_cast<char16_t*>(pocket_data(as_pocket(text.pocket)))[k] = char16_t(c);
        }
        pocket* dec = wide ? nullptr : json_name_decode(&text.pocket);
        if (dec) {
            release_slot(&text.pocket);
            text.pocket = as_word(dec);
            put_string(w, &text.pocket);
        } else {
            release_slot(&text.pocket);
            text.pocket = as_word(add_ref(as_pocket(items_of(*matrix)[base])));
            put_string(w, &text.pocket);
        }
        temps_pop(&text);
        release_slot(&text.pocket);
        put(w, ':');
        if (w.newline) put(w, ' ');
    } else if (!empty_simple_text(np)) {
        matrix_error(ERR_DOMAIN, JM_NAME_UNEXPECTED, where(w, nested, row, true), __LINE__);
    }
    int64_t type;
    // The type is checked after the name has been written. Text written before an error does no
    // harm, because the error hook throws it away.
    if (!cell_integer(items_of(*matrix)[base + 2], &type))
        matrix_error(ERR_DOMAIN, JM_TYPE_INT, where(w, nested, row, false), __LINE__);
    if (type < 1 || type > 6) matrix_error(ERR_DOMAIN, JM_TYPE_INVALID, where(w, nested, row, true), __LINE__);
    word value = items_of(*matrix)[base + 1];
    pocket* vp = is_pocket_word(value) ? as_pocket(value) : nullptr;
    bool ok = vp != nullptr;
    switch (type) {
        case JT_NUMBER:
            ok = ok && pocket_is_array(vp) && pocket_rank(vp) == 0 && is_simple_numeric(vp);
            if (ok) put_element(w, vp, 0);
            break;
        case JT_STRING:
            ok = ok && pocket_is_array(vp) && pocket_rank(vp) <= 1 && is_simple_char(vp);
            if (ok) {
                temps_node t;
                temps_push(&t, add_ref(vp));
                put_string(w, &t.pocket);
                temps_pop(&t);
                release_slot(&t.pocket);
            }
            break;
        case JT_NULL:
            ok = ok && is_space_value(vp) && is_null_space(value);
            if (ok) put_text(w, "null");
            break;
        case JT_LITERAL:
            ok = ok && (json_is_literal(value, 1) || json_is_literal(value, 0));
            if (ok) put_text(w, json_is_literal(value, 1) ? "true" : "false");
            break;
        default:
            // A nested container's value is the matrix of its items, which write_nested checks
            // further. In the flat form the items are the following rows, so the value must be an
            // empty simple array.
            if (nested) {
                ok = ok && pocket_is_array(vp);
            } else {
                ok = ok && pocket_is_array(vp) && pocket_kind_of(vp) == KIND_SIMPLE_ARRAY && pocket_element_count(vp) == 0;
            }
            break;
    }
    if (!ok) matrix_error(ERR_DOMAIN, JM_VALUE_MISMATCH, where(w, nested, row, true), __LINE__);
    return type == JT_OBJECT ? '{' : type == JT_ARRAY ? '[' : 0;
}

const char16_t* flat_where(json_writer& w, int, uint64_t row, bool) { return row_suffix(w, 0, row, false); }
const char16_t* nested_where(json_writer& w, int, uint64_t row, bool path) { return row_suffix(w, 1, row, path); }

// Matrix form: the levels open and close the containers.
void write_flat(json_writer& w, word* matrix) {
    check_matrix(w, as_pocket(*matrix), 0, 0);
    uint64_t rows = as_pocket(*matrix)->w[0];
    int64_t previous = -1, previous_type = 0;
    for (uint64_t r = 0; r < rows; r++) {
        interrupt_poll_every(r + 1, SRC, __LINE__);
        int64_t level;
        if (!cell_integer(items_of(*matrix)[4 * r], &level) || level < 0)
            matrix_error(ERR_DOMAIN, JM_LEVEL_INT, flat_where(w, 0, r, false), __LINE__);
        // Exactly the first row has level 0, which makes the whole matrix one JSON value. A level
        // may rise by one at most, and only right after an object or array row; it may fall by any
        // amount.
        if (r == 0 && level != 0) matrix_error(ERR_DOMAIN, JM_LEVEL0, flat_where(w, 0, r, false), __LINE__);
        if (r > 0 && level == 0) matrix_error(ERR_DOMAIN, JM_LEVEL_NONZERO, flat_where(w, 0, r, false), __LINE__);
        if (r > 0 && level > previous + 1) matrix_error(ERR_DOMAIN, JM_LEVEL_STEP, flat_where(w, 0, r, false), __LINE__);
        if (r > 0 && level == previous + 1 && previous_type != JT_OBJECT && previous_type != JT_ARRAY)
            matrix_error(ERR_DOMAIN, JM_LEVEL_INCREMENT, flat_where(w, 0, r, false), __LINE__);
        // Closes the containers this row is not inside. With an object at level 0, an array at 1
        // and a number at 2, another row at level 1 closes the array and leaves the object open.
        while (w.levels && marks(w)[3 * (w.levels - 1) + 1] >= level) {
            int64_t bracket = marks(w)[3 * (w.levels - 1)];
            pop_level(w);
            w.depth--;
            line_break(w);
            put(w, bracket == '[' ? ']' : '}');
        }
        bool in_object = false;
        if (w.levels) {
            uint64_t top = w.levels - 1;
            in_object = marks(w)[3 * top] == '{';
            if (marks(w)[3 * top + 2]) put(w, ',');
            marks(w)[3 * top + 2] = 1;
            line_break(w);
        }
        int64_t opened = write_row(w, matrix, r, 0, in_object, flat_where);
        int64_t type;
        // The result needs no check, as write_row has already refused a type that is not an
        // integer.
        cell_integer(items_of(*matrix)[4 * r + 3], &type);
        previous = level;
        previous_type = type;
        if (opened) {
            put(w, uint32_t(opened));
            // Only the marks matter here: the level of this row decides when the container closes.
            // No references are stored, since all rows come from the one matrix.
            push_level(w, 0, 0, opened, level, 0);
            w.depth++;
        }
    }
    // No further row follows to close the containers still open, so this is done here, innermost
    // first.
    while (w.levels) {
        int64_t bracket = marks(w)[3 * (w.levels - 1)];
        pop_level(w);
        w.depth--;
        line_break(w);
        put(w, bracket == '[' ? ']' : '}');
    }
}

// Nested matrix form: a container's value is the matrix of its items.
void write_nested(json_writer& w, temps_node* top_matrix) {
    check_matrix(w, as_pocket(top_matrix->pocket), 1, 0);
    // level 0 is the outermost matrix itself; its separator state stays 0
    push_level(w, as_word(add_ref(as_pocket(top_matrix->pocket))), 0, 0, 0, 0);
    for (;;) {
        interrupt_poll_every(++w.values, SRC, __LINE__);
        uint64_t top = w.levels - 1;
        word* matrix = &slots(w)[2 * top];
        uint64_t r = uint64_t(marks(w)[3 * top + 1]);
        // The rows of the top matrix are used up. A container writes its closing bracket and its
        // parent goes on; the outermost matrix has none and ends the loop.
        if (r >= as_pocket(*matrix)->w[0]) {
            int64_t bracket = marks(w)[3 * top];
            pop_level(w);
            if (w.levels == 0) return;
            w.depth--;
            line_break(w);
            put(w, bracket == '[' ? ']' : '}');
            continue;
        }
        // The step is stored before the row is written, so that the parent resumes at the next row
        // once a child has been closed.
        marks(w)[3 * top + 1] = int64_t(r + 1);
        int64_t bracket = marks(w)[3 * top];
        if (bracket) {
            if (marks(w)[3 * top + 2]) put(w, ',');
            marks(w)[3 * top + 2] = 1;
            line_break(w);
        }
        temps_node held;  // the stack may move while the row is written
        temps_push(&held, add_ref(as_pocket(*matrix)));
        int64_t opened = write_row(w, &held.pocket, r, 1, bracket == '{', nested_where);
        temps_pop(&held);
        release_slot(&held.pocket);
        if (opened) {
            // The child is fetched through the stack again, since writing the row may have moved
            // things, and is checked before its bracket is written. Its own rows are read on the
            // following turns.
            check_matrix(w, as_pocket(items_of(slots(w)[2 * top])[3 * r + 1]), 1, r);
            put(w, uint32_t(opened));
            word sub = items_of(slots(w)[2 * top])[3 * r + 1];
            push_level(w, as_word(add_ref(as_pocket(sub))), 0, opened, 0, 0);
            w.depth++;
        }
    }
}

// Elements left out keep their defaults: 1 1 means the flat form, laid out and strict. Without a
// left argument all three defaults apply.
void export_options(int64_t* format, int64_t* layout, int64_t* strict) {
    *format = 0, *layout = 0, *strict = 1;
    if (!is_pocket_word(Larg.pocket)) return;
    pocket* l = as_pocket(Larg.pocket);
    if (!pocket_is_array(l) || pocket_rank(l) > 1) signal_error(ERR_RANK, 41, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(l);
    if (n > 3) signal_error(ERR_LENGTH, 41, 0, SRC, __LINE__);
    if (n && !is_simple_numeric(l)) signal_error(ERR_DOMAIN, 41, 0, SRC, __LINE__);
    int64_t* out[3] = {format, layout, strict};
    const int64_t top[3] = {2, 1, 1};
    for (uint64_t k = 0; k < n; k++) {
        // Going through a float accepts every simple numeric type alike. The argument may move
        // meanwhile, so l is fetched again; a NaN fails the comparison with its own floor and is
        // refused.
        double x = element_through_float(l, k);
        l = as_pocket(Larg.pocket);
        if (x != std::floor(x) || x < 0 || x > double(top[k])) signal_error(ERR_DOMAIN, 41, 0, SRC, __LINE__);
        *out[k] = int64_t(x);
    }
}

}  // namespace

void json_export() {
    int64_t format, layout, strict;
    export_options(&format, &layout, &strict);
    // The tolerant mode exists only for the namespace form.
    if (format != 0 && !strict) signal_error(ERR_DOMAIN, JM_TOLERANCE, 0, SRC, __LINE__);
    temps_node out, stack, marks_node, cur;
    temps_push(&out, nullptr);
    free_text();
    // The hook goes in before the first character is collected, so an error from here on, in any
    // of the writers, still frees the text.
    hook_before = one_shot_error_hook;
    one_shot_error_hook = free_text_on_error;
    temps_push(&stack, pocket_alloc(ET_NESTED, 1, 32));
    // Together with the 32 items of the stack, this is room for 16 levels before either has to
    // grow.
    temps_push(&marks_node, pocket_alloc(ET_INT64, 1, 48));
    temps_push(&cur, nullptr);
    // The reference moves from the register to the node; clearing the register keeps it from being
    // released twice.
    cur.pocket = Rarg.pocket;
    Rarg.pocket = 0;
    json_writer w{};
    w.out = &out;
    w.strict = int(strict);
    // A nonzero value is both the character that breaks lines and the switch for the layout.
    w.newline = layout ? avu_code_of_index(3) : 0;
    w.stack = &stack;
    w.marks = &marks_node;
    if (format == 0) {
        write_namespace_form(w, &cur);
    } else if (format == 1) {
        if (!is_pocket_word(cur.pocket)) signal_error(ERR_RANK, JM_MATRIX, 0, SRC, __LINE__, u"");
        write_flat(w, &cur.pocket);
    } else {
        if (!is_pocket_word(cur.pocket)) signal_error(ERR_RANK, JM_MATRIX, 0, SRC, __LINE__, u"");
        write_nested(w, &cur);
    }
    temps_pop(&cur); release_slot(&cur.pocket);
    temps_pop(&marks_node); release_slot(&marks_node.pocket);
    temps_pop(&stack); release_slot(&stack.pocket);
    temps_pop(&out);
    uint32_t bits = 0;
    // A bit set in any code is set in the result, so comparing it with 0x100 and 0x10000 finds the
    // narrowest type that holds every character. A single 0x20AC makes the text 16 bits wide.
    for (uint64_t k = 0; k < w.count; k++) bits |= text_data[k];
    unsigned type = bits >= 0x10000 ? ET_WCHAR32 : bits >= 0x100 ? ET_WCHAR16 : ET_WCHAR8;
    // The flat form of a matrix without rows writes nothing, and the shared empty vector then
    // serves as the result. The error hook is still in place in case the allocation fails.
    pocket* text = w.count ? pocket_alloc(type, 1, w.count) : add_ref(shared_empty_char());
    void* d = pocket_data(text);
    if (type == ET_WCHAR8) for (uint64_t k = 0; k < w.count; k++) static_cast<uint8_t*>(d)[k] = uint8_t(text_data[k]);
    else if (type == ET_WCHAR16) for (uint64_t k = 0; k < w.count; k++) static_cast<uint16_t*>(d)[k] = uint16_t(text_data[k]);
    else memcpy(d, text_data, w.count * 4);
    free_text();
    // Put back only after the text is freed, so there is no moment at which an error would leave
    // it behind.
    one_shot_error_hook = hook_before;
    hook_before = nullptr;
    out.pocket = as_word(text);
    // The old result is released first, then the reference to the new text moves into the
    // register.
    release_register(Rslt);
    Rslt.pocket = out.pocket;
}
