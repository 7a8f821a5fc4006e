// JSON text to arrays (I-beam 7159) in the namespace form and the two matrix
// forms, the member-name encoding (I-beam 7162) and the literals (7161).
// The reader loops over an explicit stack kept in the workspace, so nesting
// is bounded by memory alone and an error releases it with the temporaries.
#include "json.h"
#include "utf8form.h"
#include <cmath>
#include <cstring>
#include <double-conversion/double-conversion.h>
#include "arrutil.h"
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "root.h"
#include "structural.h"
#include "text.h"
#include "tokens.h"
#include "elemread.h"

namespace {

const char SRC[] = "json";
constexpr int SC_NULL_OBJECT = 8;  // the shared null object ⎕NULL names
constexpr uint64_t FIRST_ROOM = 4;  // items of a new array before it doubles (tuned)

// ---- the text ----
struct json_text {
    word* slot;      // the text vector, held on the temporaries stack
    unsigned type;
    uint64_t n;
    uint64_t i;      // index of the current character
};

// Gives −1 past the end, which equals no character, so callers can test the next character without
// a bounds check. The data address is worked out afresh on each call, because an allocation
// between two calls may move the text.
inline int64_t at(const json_text& t, uint64_t i) {
    if (i >= t.n) return -1;
    const void* d = pocket_data(as_pocket(*t.slot));
    switch (t.type) {
        case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
        case ET_WCHAR32: return static_cast<const uint32_t*>(d)[i];
        default: return static_cast<const uint8_t*>(d)[i];
    }
}
inline int64_t cur(const json_text& t) { return at(t, t.i); }

// offset counts from 1, and 0 leaves the offset out of the message. In [1 2] the 2 has index 3, so
// fail_here reports offset 4.
[[noreturn]] void fail_at(int32_t message, uint64_t offset, int line) {
    signal_error(ERR_DOMAIN, message, 0, SRC, line, json_offset_text(offset));
}
[[noreturn]] void fail_end(int line) { signal_error(ERR_DOMAIN, JM_END, 0, SRC, line); }
// The current character is wrong: the end of the text, or message at its offset.
[[noreturn]] void fail_here(const json_text& t, int32_t message, int line) {
    if (t.i >= t.n) fail_end(line);
    fail_at(message, t.i + 1, line);
}

inline bool blank(int64_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline void skip_blanks(json_text& t) {
    while (t.i < t.n && blank(at(t, t.i))) t.i++;
}

inline int hex_value(int64_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

// ---- growing vectors in temporaries nodes ----
// Room for at least `need` elements in the vector in the node, whose shape
// word is its room; elements beyond the used count are zero.
void ensure_room(temps_node* v, uint64_t need, unsigned bytes) {
    // The growth is the present room, at least 16, doubled until the need fits: a room of 4 asked
    // for 5 becomes 20, one of 32 asked for 33 becomes 64. The resize may move the vector, so
    // pointers from nested_items or ints must be taken again afterwards.
    uint64_t room = as_pocket(v->pocket)->w[0];
    if (need <= room) return;
    uint64_t grow = room < 16 ? 16 : room;
    while (room + grow < need) grow *= 2;
    pocket_resize(&v->pocket, (grow * bytes + 7) / 8);
    as_pocket(v->pocket)->w[0] = room + grow;
}
inline word* nested_items(temps_node* v) { return static_cast<word*>(pocket_data(as_pocket(v->pocket))); }
inline int64_t* ints(temps_node* v) { return static_cast<int64_t*>(pocket_data(as_pocket(v->pocket))); }

// A simple numeric array (Boolean, integer or float).
bool simple_numeric(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(p);
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64 || t == ET_FLOAT64;
}

// ---- values ----
pocket* number_value(double x) {
    pocket* p = float_scalar(x);
    squeeze_array(p);
    return p;
}

// Reads a number starting at the current character.
pocket* read_number(json_text& t) {
    // Checks the grammar while moving t.i over the number, then converts the characters from start
    // to end. read_value sends any character that begins no other value here, so the ] in [1,] is
    // reported from here.
    uint64_t start = t.i;
    bool minus = false;
    if (cur(t) == '-') { minus = true; t.i++; }
    int64_t c = cur(t);
    uint64_t digits_from = t.i;
    // A leading 0 stands alone: in 012 the number ends after the 0, and the caller meets the 1 as
    // an unexpected character.
    if (c == '0') {
        t.i++;
    } else if (c >= '1' && c <= '9') {
        while (t.i < t.n && (c = at(t, t.i)) >= '0' && c <= '9') t.i++;
    } else {
        fail_here(t, minus ? JM_NUMBER : JM_CHARACTER, __LINE__);
    }
    bool whole = true;
    if (cur(t) == '.') {
        whole = false;
        t.i++;
        c = cur(t);
        if (!(c >= '0' && c <= '9')) fail_here(t, JM_NUMBER, __LINE__);
        while (t.i < t.n && (c = at(t, t.i)) >= '0' && c <= '9') t.i++;
    }
    c = cur(t);
    if (c == 'e' || c == 'E') {
        whole = false;
        t.i++;
        c = cur(t);
        if (c == '+' || c == '-') { t.i++; c = cur(t); }
        if (!(c >= '0' && c <= '9')) fail_here(t, JM_NUMBER, __LINE__);
        while (t.i < t.n && (c = at(t, t.i)) >= '0' && c <= '9') t.i++;
    }
    uint64_t end = t.i;
    // short whole numbers are exact as they stand
    if (whole && end - digits_from <= 15) {
        // Fifteen digits stay below 2⁵³, so neither the int64 sum nor the double loses anything;
        // −0 becomes 0.
        int64_t v = 0;
        for (uint64_t k = digits_from; k < end; k++) v = v * 10 + (at(t, k) - '0');
        if (minus && v == 0) return number_value(0.0);
        return number_value(double(minus ? -v : v));
    }
    // the correctly rounded conversion reads the digits as they stand; a long
    // text is copied into the workspace first
    uint64_t len = end - start;
    // The converter wants one-byte characters, while the text may have two or four bytes each. The
    // grammar has let through nothing but digits, signs, the point and e or E, so the cast below
    // loses nothing. Up to 511 characters need no allocation.
    char small[512];
    char* text = small;
    temps_node held;
    bool in_heap = len >= sizeof small;
    if (in_heap) temps_push(&held, pocket_alloc(ET_CHAR8, 1, len + 1));
    if (in_heap) text = static_cast<char*>(pocket_data(as_pocket(held.pocket)));
    for (uint64_t k = 0; k < len; k++) text[k] = char(at(t, start + k));
    using double_conversion::StringToDoubleConverter;
    StringToDoubleConverter conv(StringToDoubleConverter::NO_FLAGS, 0.0, NAN, nullptr, nullptr);
    int used = 0;
    double x;
    // The converter takes an int length, so a longer number is made NaN and reported as out of
    // range, like 1e999, which converts to infinity.
    if (len > 0x7FFFFFFF) {
        x = NAN;
    } else {
        x = conv.StringToDouble(text, int(len), &used);
    }
    if (in_heap) {
        temps_pop(&held);
        release_slot(&held.pocket);
    }
    // The offset is that of the character after the number, or of the last character when the
    // number ends the text: 7 for [1e999], 5 for 1e999 alone.
    if (std::isnan(x) || std::isinf(x)) fail_at(JM_RANGE, end < t.n ? end + 1 : t.n, __LINE__);
    return number_value(x);
}

// Scans the string starting at the quotation mark: its length in code
// points; every error is found here, before anything is allocated.
uint64_t scan_string(json_text& t) {
    if (cur(t) != '"') fail_here(t, JM_STRING, __LINE__);
    uint64_t j = t.i + 1, count = 0;
    for (;;) {
        int64_t c = at(t, j);
        // The end has to be tested first, since −1 would also pass for a control character below.
        // Raw characters under 32 are refused, so a string cannot hold an unescaped tab or line
        // break.
        if (c < 0) fail_end(__LINE__);
        if (c < 32) fail_at(JM_STRING, j + 1, __LINE__);
        if (c == '"') return count;
        j++;
        count++;
        if (c != '\\') continue;
        c = at(t, j);
        if (c < 0) fail_end(__LINE__);
        j++;
        switch (c) {
            // For a one-character escape, continue starts the next round of the outer loop; break
            // leaves the switch for the four hex digits.
            case '"': case '/': case '\\': case 'b': case 'f': case 'n': case 'r': case 't': continue;
            case 'u': break;
            default: fail_at(JM_STRING, j, __LINE__);
        }
        int unit = 0;
        for (int k = 0; k < 4; k++, j++) {
            int64_t h = at(t, j);
            if (h < 0) fail_end(__LINE__);
            if (hex_value(h) < 0) fail_at(JM_HEX, j + 1, __LINE__);
            unit = unit * 16 + hex_value(h);
        }
        if (utf16_low(uint32_t(unit))) fail_at(JM_UTF16, j, __LINE__);
        if (utf16_high(uint32_t(unit))) {
            if (at(t, j) < 0) fail_end(__LINE__);
            if (at(t, j) != '\\') fail_at(JM_UTF16, j + 1, __LINE__);
            j++;
            if (at(t, j) < 0) fail_end(__LINE__);
            if (at(t, j) != 'u') fail_at(JM_UTF16, j + 1, __LINE__);
            j++;
            int low = 0;
            for (int k = 0; k < 4; k++, j++) {
                int64_t h = at(t, j);
                if (h < 0) fail_end(__LINE__);
                if (hex_value(h) < 0) fail_at(JM_HEX, j + 1, __LINE__);
                low = low * 16 + hex_value(h);
            }
            if (!utf16_low(uint32_t(low))) fail_at(JM_UTF16, j, __LINE__);
        }
    }
}

// Reads a string (already scanned) into a new character vector.
pocket* read_string(json_text& t, int keep_wide) {
    // scan_string has refused whatever is malformed, so the loop below decodes without checks and
    // raises no error while s is held by a bare pointer.
    uint64_t count = scan_string(t);
    pocket* s = pocket_alloc(ET_WCHAR32, 1, count);
    uint32_t* o = static_cast<uint32_t*>(pocket_data(s));
    t.i++;
    for (uint64_t k = 0; k < count; k++) {
        int64_t c = at(t, t.i++);
        if (c != '\\') { o[k] = uint32_t(c); continue; }
        c = at(t, t.i++);
        switch (c) {
            case 'b': o[k] = 8; break;
            case 'f': o[k] = 12; break;
            case 'n': o[k] = 10; break;
            case 'r': o[k] = 13; break;
            case 't': o[k] = 9; break;
            case 'u': {
                uint32_t unit = 0;
                for (int q = 0; q < 4; q++) unit = unit * 16 + uint32_t(hex_value(at(t, t.i++)));
                if (utf16_high(unit)) {
                    t.i += 2;
                    uint32_t low = 0;
                    for (int q = 0; q < 4; q++) low = low * 16 + uint32_t(hex_value(at(t, t.i++)));
                    unit = utf16_join(unit, low);
                }
                o[k] = unit;
                break;
            }
            default: o[k] = uint32_t(c); break;
        }
    }
    t.i++;  // the closing quotation mark
    // json_name_encode insists on 32-bit characters, so names for the namespace form skip the
    // squeeze.
    if (!keep_wide) squeeze_array(s);
    return s;
}

// Consumes the letters of a literal.
void read_literal(json_text& t, const char* word_text) {
    for (const char* w = word_text; *w; w++) {
        if (t.i >= t.n) fail_end(__LINE__);
        // A wrong letter is reported at its own offset: trie fails at offset 3. What follows the
        // literal is left to the caller, so truex is read as true and reading stops at the x.
        if (cur(t) != *w) fail_at(JM_CHARACTER, t.i + 1, __LINE__);
        t.i++;
    }
}

// ---- the reading ----
// One open container per level: two slots in the nested stack (the container
// and the pending member name) and two words in the integer stack (the
// bracket and the item count).
struct json_reading {
    json_text text;
    // 0 builds namespaces and nested vectors, 1 one flat matrix with levels, 2 matrices within
    // matrices.
    int format;
    int keep_wide;
    temps_node* stack;     // nested: container, name
    temps_node* marks;     // int64: bracket, count
    // Number of open containers. The innermost has its container in slot 2×depth−2 of stack and
    // its pending name in 2×depth−1; marks holds its bracket and item count at the same two
    // places. At depth 3 these are 4 and 5.
    uint64_t depth;
    // matrix forms: the rows so far
    temps_node *levels, *names, *values, *types;
    // Entry k of levels, names, values and types together describes row k, for k below rows. In
    // the namespace form the four pointers stay null and rows stays 0.
    uint64_t rows;
};

void stack_push(json_reading& r, int64_t bracket, word container) {
    temps_node held;  // the growth may move the container
    temps_push(&held, as_pocket(container));
    // Sixteen open containers fill the 32 slots json_import starts with, so the next push asks for
    // 34 and both stacks grow.
    ensure_room(r.stack, 2 * r.depth + 2, 8);
    ensure_room(r.marks, 2 * r.depth + 2, 8);
    temps_pop(&held);
    word* s = nested_items(r.stack);
    s[2 * r.depth] = held.pocket;  // the reference moves in
    s[2 * r.depth + 1] = 0;
    ints(r.marks)[2 * r.depth] = bracket;
    ints(r.marks)[2 * r.depth + 1] = 0;
    r.depth++;
}
// The top container leaves the stack; its reference is the caller's.
word stack_pop(json_reading& r) {
    r.depth--;
    word* s = nested_items(r.stack);
    word c = s[2 * r.depth];
    // Cleared so that a later release of the stack does not give back the reference the caller now
    // owns. A name still pending is released with the level.
    s[2 * r.depth] = 0;
    release_slot(&s[2 * r.depth + 1]);
    return c;
}

// Matrix forms: a row for a value at the current depth; the pending member
// name of the enclosing object names it.
void add_row(json_reading& r, word value, int32_t type) {
    ensure_room(r.levels, r.rows + 1, 8);
    ensure_room(r.names, r.rows + 1, 8);
    ensure_room(r.values, r.rows + 1, 8);
    ensure_room(r.types, r.rows + 1, 8);
    uint64_t k = r.rows++;
    word name = 0;
    // The name moves out of the enclosing container's slot into the row. A value inside an array
    // finds 0 there and gets the empty character vector as its name.
    if (r.depth) {
        word* s = nested_items(r.stack);
        name = s[2 * r.depth - 1];
        s[2 * r.depth - 1] = 0;
    }
    if (!name) name = as_word(add_ref(shared_empty_char()));
    nested_items(r.names)[k] = name;
    nested_items(r.values)[k] = value;
    // A container's row is added before the container is pushed, so its content lies one level
    // deeper: {"a":[1]} gives the levels 0, 1 and 2.
    ints(r.levels)[k] = int64_t(r.depth);
    ints(r.types)[k] = type;
}

// Namespace form: a complete value goes into the open container (or is the
// result when none is open).
void place_value(json_reading& r, temps_node* result, word value) {
    if (r.depth == 0) {
        release_slot(&result->pocket);
        result->pocket = value;
        return;
    }
    int64_t bracket = ints(r.marks)[2 * (r.depth - 1)];
    if (bracket == '[') {
        // k counts the items so far and is thus the index of the new one. The vector's shape word
        // is its room, 4 at first, until read_value cuts it to the count at the closing bracket.
        uint64_t k = uint64_t(ints(r.marks)[2 * r.depth - 1]);
        if (k >= as_pocket(nested_items(r.stack)[2 * r.depth - 2])->w[0]) {
            // grow through a temporaries node, which the resize updates
            temps_node v, g;
            temps_push(&v, as_pocket(value));
            // The slot is emptied while g holds the vector, so the vector has one owner during the
            // growth. The slot is looked up again afterwards, since the stack itself may have
            // moved.
            word* slot = &nested_items(r.stack)[2 * r.depth - 2];
            temps_push(&g, as_pocket(*slot));
            *slot = 0;
            ensure_room(&g, k + 1, 8);
            temps_pop(&g);
            nested_items(r.stack)[2 * r.depth - 2] = g.pocket;
            temps_pop(&v);
            value = v.pocket;  // the growth may have moved it
        }
        static_cast<word*>(pocket_data(as_pocket(nested_items(r.stack)[2 * r.depth - 2])))[k] = value;
        ints(r.marks)[2 * r.depth - 1] = int64_t(k + 1);
        return;
    }
    // an object member: the namespace is current
    temps_node v;
    temps_push(&v, as_pocket(value));
    word* s = nested_items(r.stack);
    temps_node name;
    // The name gets a node of its own, so that it stays held and its address is kept up to date
    // while symbol_lookup may allocate a symbol.
    temps_push(&name, as_pocket(s[2 * r.depth - 1]));
    s[2 * r.depth - 1] = 0;
    pocket* np = as_pocket(name.pocket);
    pocket* node = symbol_lookup(pocket_data(np), np->w[0], pocket_type(np), new_symbol_node, name.pocket);
    // A repeated member name finds the node made for the first one: {"a":1,"a":2} leaves a with 2.
    // The earlier value is released at the end, once the node holds the new one.
    word old = sn_value(node);
    sn_value(node) = v.pocket;
    pocket* vp = as_pocket(v.pocket);
    // The null object is kept apart by its flag and classed as a variable, so a null member does
    // not look like a nested object.
    bool space = is_namespace_pocket(vp) && !(ns_flags(vp) & NSF_NULL);
    sn_set_class(node, space ? ((ns_flags(vp) & NSF_CLASS) ? NC_SPACE_LIKE : NC_NAMESPACE) : NC_VARIABLE);
    temps_pop(&name);
    temps_pop(&v);
    release_slot(&name.pocket);
    release_slot(&old);
}

// The member name of an object: read, encoded (namespace form), kept on the
// stack until its value arrives; then the ":".
void read_member_name(json_reading& r) {
    // The object must be on the stack already, because the name goes into the slot of the
    // innermost container. After a comma a string has to follow, so {"a":1,} is refused at offset
    // 8.
    skip_blanks(r.text);
    temps_node name;
    temps_push(&name, read_string(r.text, r.format == 0 ? 1 : r.keep_wide));
    if (r.format == 0) json_name_encode(&name.pocket);
    temps_pop(&name);
    word* s = nested_items(r.stack);
    release_slot(&s[2 * r.depth - 1]);
    s[2 * r.depth - 1] = name.pocket;
    skip_blanks(r.text);
    // The name is in its stack slot before the colon is checked, so an error here still releases
    // it.
    if (cur(r.text) != ':') fail_here(r.text, JM_OBJECT, __LINE__);
    r.text.i++;
}

// Opens a namespace for an object: a child of the current namespace, made
// current, named "[JSON object]".
pocket* open_object_space() {
    // The frame pushed here is left in place: place_value looks member names up in the current
    // namespace, so this one must stay current while the object is open. The caller owns the
    // returned reference and must match the frame with pop_space_frame.
    push_space_frame();
    temps_node ns;
    temps_push(&ns, new_namespace(nullptr));
    set_current_space(ns.pocket);
    static const char16_t label[] = u"[JSON object]";
    pocket* node = symbol_lookup(label, 13, ET_WCHAR16, new_symbol_node, 0);
    store_counted(&pword(as_pocket(ns.pocket), NS_NAME), as_word(node));
    temps_pop(&ns);
    return as_pocket(ns.pocket);
}

void read_value(json_reading& r, temps_node* result) {
    // A round of the outer loop reads one value or opens one container; the inner loop puts a
    // complete value in place and closes what ends there. In [1,[2]] the 1 is placed and the comma
    // asks for another round, [ opens a level, 2 is placed, the first ] makes the inner vector an
    // item of the outer one, and the second ] leaves the outer one as the result.
    json_text& t = r.text;
    for (;;) {
        skip_blanks(t);
        int64_t c = cur(t);
        word value = 0;
        int32_t type = 0;
        bool opened = false;
        if (c == '"') {
            value = as_word(read_string(t, r.keep_wide));
            type = JT_STRING;
        } else if (c == '[' || c == '{') {
            t.i++;
            skip_blanks(t);
            int64_t close = c == '[' ? ']' : '}';
            // An empty container is a complete value at once and is not pushed, so the closing
            // code further down can count on at least one item.
            if (cur(t) == close) {
                t.i++;
                if (c == '[') {
                    value = as_word(add_ref(shared_empty_numeric()));
                } else if (r.format == 0) {
                    // The frame is popped at once, since no member will be stored in this
                    // namespace.
                    value = as_word(open_object_space());
                    pop_space_frame();
                } else {
                    value = as_word(add_ref(shared_empty_numeric()));
                }
                type = c == '[' ? JT_ARRAY : JT_OBJECT;
            } else {
                // The matrix forms write the container's row now, ahead of its content, and push 0
                // as the container. The empty vector stays as its value unless rows_to_nested puts
                // a matrix there.
                if (r.format != 0) {
                    add_row(r, as_word(add_ref(shared_empty_numeric())), c == '[' ? JT_ARRAY : JT_OBJECT);
                    stack_push(r, c, 0);
                } else if (c == '[') {
                    pocket* a = pocket_alloc(ET_NESTED, 1, FIRST_ROOM);
                    stack_push(r, c, as_word(a));
                } else {
                    temps_node ns;
                    temps_push(&ns, open_object_space());
                    temps_pop(&ns);
                    stack_push(r, c, ns.pocket);
                }
                if (c == '{') read_member_name(r);
                opened = true;
            }
        } else if (c == 't' || c == 'f') {
            read_literal(t, c == 't' ? "true" : "false");
            value = as_word(json_literal(c == 't'));
            type = JT_LITERAL;
        } else if (c == 'n') {
            read_literal(t, "null");
            value = as_word(add_ref(shared_constant(SC_NULL_OBJECT)));
            type = JT_NULL;
        } else {
            value = as_word(read_number(t));
            type = JT_NUMBER;
        }
        if (opened) continue;
        // a complete value; close what it completes
        for (;;) {
            if (r.format != 0) {
                if (type) add_row(r, value, type);
            } else {
                place_value(r, result, value);
            }
            // What the later rounds of this loop bring is a closed container, whose row was
            // written when it was opened; type 0 keeps add_row from writing it twice.
            type = 0;
            if (r.depth == 0) return;
            int64_t bracket = ints(r.marks)[2 * (r.depth - 1)];
            skip_blanks(t);
            int64_t d = cur(t);
            if (d == ',') {
                t.i++;
                if (bracket == '{') read_member_name(r);
                break;
            }
            if (d != (bracket == '[' ? ']' : '}')) fail_here(t, bracket == '[' ? JM_ARRAY : JM_OBJECT, __LINE__);
            t.i++;
            // Has to be read before stack_pop lowers depth, which the place of the count is worked
            // out from.
            uint64_t items = uint64_t(ints(r.marks)[2 * r.depth - 1]);
            temps_node done;
            temps_push(&done, as_pocket(stack_pop(r)));
            if (r.format == 0 && bracket == '[') {
                // The spare room is given back and the shape word set to the count: three items in
                // a room of 4 become a vector of length 3.
                pocket_shrink_to(as_pocket(done.pocket), items);
                as_pocket(done.pocket)->w[0] = items;
                nested_content_kind(&done.pocket);
            } else if (r.format == 0) {
                // The enclosing namespace has to be current again before the next round, where
                // place_value may look up a member name in it.
                pop_space_frame();
            }
            temps_pop(&done);
            value = done.pocket;
            // The finished container goes round again as a value, to be placed in its parent or,
            // at depth 0, as the result.
            if (r.format == 0) continue;
            release_slot(&value);
        }
    }
}

// A nested matrix of the rows from..from+k-1 (by the index list) with the
// columns name, value, type; empty: 0 by 3 with the prototype ⍬.
pocket* nested_rows(json_reading& r, temps_node* list, uint64_t from, uint64_t k) {
    pocket* m = pocket_alloc_matrix(ET_NESTED, k, 3);
    word* o = static_cast<word*>(pocket_data(m));
    if (k == 0) {
        o[0] = as_word(add_ref(shared_empty_numeric()));
        return m;
    }
    // no allocation below but the integer scalars, which go in as made
    temps_node hm;
    temps_push(&hm, m);
    for (uint64_t j = 0; j < k; j++) {
        uint64_t row = uint64_t(ints(list)[from + j]);
        word name = nested_items(r.names)[row], value = nested_items(r.values)[row];
        int32_t type = int32_t(ints(r.types)[row]);
        pocket* tp = scalar_int_array(type);
        o = static_cast<word*>(pocket_data(as_pocket(hm.pocket)));
        // Names and values gain a reference here, because the row vectors keep theirs until
        // json_import releases them. The type scalar is new and is handed over without one.
        o[3 * j] = as_word(add_ref(as_pocket(name)));
        o[3 * j + 1] = as_word(add_ref(as_pocket(value)));
        o[3 * j + 2] = as_word(tp);
    }
    temps_pop(&hm);
    return as_pocket(hm.pocket);
}

pocket* rows_to_matrix(json_reading& r) {
    temps_node hm;
    temps_push(&hm, pocket_alloc_matrix(ET_NESTED, r.rows, 4));
    for (uint64_t k = 0; k < r.rows; k++) {
        pocket* lv = scalar_int_array(int32_t(ints(r.levels)[k]));
        pocket* tp = scalar_int_array(int32_t(ints(r.types)[k]));
        // The matrix address is taken after the two scalars are made, as either allocation may
        // move it. The columns are level, name, value and type.
        word* o = static_cast<word*>(pocket_data(as_pocket(hm.pocket)));
        o[4 * k] = as_word(lv);
        o[4 * k + 1] = as_word(add_ref(as_pocket(nested_items(r.names)[k])));
        o[4 * k + 2] = as_word(add_ref(as_pocket(nested_items(r.values)[k])));
        o[4 * k + 3] = as_word(tp);
    }
    temps_pop(&hm);
    return as_pocket(hm.pocket);
}

// From the deepest rows up: a container takes the rows of the next level
// that follow it as its matrix; the rows left at level 0 make the result.
pocket* rows_to_nested(json_reading& r) {
    // pending is a stack of row numbers no container has taken yet. Going from the last row to the
    // first, a container finds its direct content on top, one level deeper than itself; rows
    // deeper still have gone into their own containers. For {"a":[1,2]}, with rows 0 to 3, rows 3
    // and 2 are stacked, row 1 takes them, row 0 takes row 1, and row 0 alone is left.
    temps_node pending;
    temps_push(&pending, pocket_alloc(ET_INT64, 1, r.rows + 1));
    uint64_t top = 0;
    for (uint64_t k = r.rows; k-- > 0;) {
        int64_t level = ints(r.levels)[k];
        int64_t type = ints(r.types)[k];
        if (type == JT_OBJECT || type == JT_ARRAY) {
            uint64_t from = top;
            while (from > 0 && ints(r.levels)[ints(&pending)[from - 1]] == level + 1) from--;
            // the stack holds them last first: put them in order
            for (uint64_t a = from, b = top; a + 1 < b; a++, b--) {
                int64_t x = ints(&pending)[a];
                ints(&pending)[a] = ints(&pending)[b - 1];
                ints(&pending)[b - 1] = x;
            }
            // An empty container finds no rows one level deeper and gets a 0 by 3 matrix. Its slot
            // is looked up after this call, whose allocations may move the values.
            pocket* m = nested_rows(r, &pending, from, top - from);
            word* slot = &nested_items(r.values)[k];
            release_slot(slot);
            *slot = as_word(m);
            top = from;
        }
        ints(&pending)[top++] = int64_t(k);
    }
    for (uint64_t a = 0, b = top; a + 1 < b; a++, b--) {
        int64_t x = ints(&pending)[a];
        ints(&pending)[a] = ints(&pending)[b - 1];
        ints(&pending)[b - 1] = x;
    }
    pocket* m = nested_rows(r, &pending, 0, top);
    temps_pop(&pending);
    release_slot(&pending.pocket);
    return m;
}

// The format from the left argument: 0 when there is none.
int import_format() {
    if (!is_pocket_word(Larg.pocket)) return 0;
    pocket* l = as_pocket(Larg.pocket);
    if (!pocket_is_array(l) || pocket_rank(l) > 1) signal_error(ERR_RANK, 41, 0, SRC, __LINE__);
    if (pocket_element_count(l) != 1) signal_error(ERR_LENGTH, 41, 0, SRC, __LINE__);
    int64_t v;
    if (!simple_numeric(l) || !single_whole_number(l, &v) || v < 0 || v > 2)
        signal_error(ERR_DOMAIN, 41, 0, SRC, __LINE__);
    return int(v);
}

}  // namespace

const char16_t* json_offset_text(uint64_t offset) {
    // The text is built in one static buffer, so the next call overwrites it and the caller frees
    // nothing. The longest result is 11 characters of text, 20 digits and the closing 0, which
    // makes 32 of the 40 places.
    static char16_t buffer[40];
    if (offset == 0) return u"";
    const char16_t* head = u" at offset ";
    int k = 0;
    while (head[k]) { buffer[k] = head[k]; k++; }
    char digits[24];
    int n = 0;
    do { digits[n++] = char('0' + offset % 10); offset /= 10; } while (offset);
    while (n) buffer[k++] = char16_t(digits[--n]);
    buffer[k] = 0;
    return buffer;
}

bool json_is_literal(word v, int which) {
    if (!is_pocket_word(v)) return false;
    // Recognises what json_literal makes: a nested scalar enclosing the character vector true or
    // false. Characters are compared by code, so the same text in a wider type matches too;
    // another length or element type gives false.
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY || pocket_rank(p) != 0) return false;
    word item = static_cast<word*>(pocket_data(p))[0];
    if (!is_pocket_word(item)) return false;
    pocket* s = as_pocket(item);
    if (!pocket_is_array(s) || pocket_rank(s) != 1) return false;
    const char* w = which ? "true" : "false";
    uint64_t n = strlen(w);
    if (s->w[0] != n) return false;
    const void* d = pocket_data(s);
    for (uint64_t k = 0; k < n; k++) {
        uint32_t c;
        switch (pocket_type(s)) {
            case ET_CHAR8: case ET_WCHAR8: c = static_cast<const uint8_t*>(d)[k]; break;
            case ET_WCHAR16: c = static_cast<const uint16_t*>(d)[k]; break;
            case ET_WCHAR32: c = static_cast<const uint32_t*>(d)[k]; break;
            default: return false;
        }
        if (c != uint32_t(w[k])) return false;
    }
    return true;
}

pocket* json_literal(int which) {
    // The text is held on the temporaries stack while the scalar is allocated; afterwards its
    // reference moves into the scalar.
    temps_node s;
    temps_push(&s, narrow_string_array(which ? "true" : "false"));
    pocket* e = pocket_alloc(ET_NESTED, 0, 1);
    static_cast<word*>(pocket_data(e))[0] = s.pocket;
    temps_pop(&s);
    return e;
}

bool json_is_name(const uint32_t* text, uint64_t n) {
    // name_length has to take in the whole text, so an empty text, or one that merely begins with
    // a name, does not count.
    return n > 0 && name_length(text, ET_WCHAR32, n) == n;
}

void json_name_encode(word* slot) {
    // A text that is no name becomes ⍙ followed, per character, by _ and its decimal code: a b
    // turns into ⍙_97_32_98, and an empty text into a lone ⍙. The new vector replaces the one in
    // the slot, which is released; a valid name stays and is squeezed.
    pocket* p = as_pocket(*slot);
    uint64_t n = p->w[0];
    if (pocket_type(p) != ET_WCHAR32) system_error(11);
    if (json_is_name(static_cast<const uint32_t*>(pocket_data(p)), n)) {
        squeeze_array(p);
        return;
    }
    // Counts 1 for ⍙, then per character 2 for _ and the first digit and 1 for each further digit;
    // a b needs 1+3+3+3 = 10. The fill below writes without a bounds check and relies on this
    // count.
    uint64_t len = 1;
    for (uint64_t k = 0; k < n; k++) {
        uint32_t c = static_cast<const uint32_t*>(pocket_data(p))[k];
        len += 2;
        while (c >= 10) { len++; c /= 10; }
    }
    pocket* e = pocket_alloc(ET_WCHAR32, 1, len);
    p = as_pocket(*slot);
    uint32_t* o = static_cast<uint32_t*>(pocket_data(e));
    *o++ = 0x2359;  // ⍙
    for (uint64_t k = 0; k < n; k++) {
        uint32_t c = static_cast<const uint32_t*>(pocket_data(p))[k];
        *o++ = '_';
        char digits[12];
        int m = 0;
        do { digits[m++] = char('0' + c % 10); c /= 10; } while (c);
        while (m) *o++ = uint32_t(digits[--m]);
    }
    squeeze_array(e);
    release_slot(slot);
    *slot = as_word(e);
}

pocket* json_name_decode(word* slot) {
    // Expects 16-bit characters in the slot and leaves the slot as it is. The first loop checks
    // the whole pattern and counts the groups before anything is allocated; null tells the caller
    // that the name stands for itself. A lone ⍙ has no groups and gives an empty vector.
    const char16_t* name = static_cast<const char16_t*>(pocket_data(as_pocket(*slot)));
    uint64_t length = as_pocket(*slot)->w[0];
    if (length == 0 || name[0] != 0x2359) return nullptr;
    // ⍙ followed by groups of "_" and digits
    uint64_t groups = 0;
    for (uint64_t k = 1; k < length;) {
        if (name[k] != '_') return nullptr;
        k++;
        uint64_t from = k;
        while (k < length && name[k] >= '0' && name[k] <= '9') k++;
        if (k == from) return nullptr;
        groups++;
    }
    pocket* t = pocket_alloc(ET_WCHAR32, 1, groups);
    name = static_cast<const char16_t*>(pocket_data(as_pocket(*slot)));  // the allocation may move it
    uint32_t* o = static_cast<uint32_t*>(pocket_data(t));
    uint64_t g = 0;
    for (uint64_t k = 1; k < length;) {
        k++;
        uint64_t v = 0;
        while (k < length && name[k] >= '0' && name[k] <= '9') {
            v = v * 10 + uint64_t(name[k] - '0');
            // Held at the largest 32-bit value, so a long run of digits cannot overflow v.
            if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
            k++;
        }
        o[g++] = uint32_t(v);
    }
    // json_name_encode leaves a valid name alone, so ⍙_97 cannot have come from a; it is taken as
    // a name that merely looks encoded.
    if (json_is_name(o, groups)) {
        word w = as_word(t);
        release_slot(&w);
        return nullptr;
    }
    return t;
}

void json_import() {
    int format = import_format();
    pocket* a = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!a || !pocket_is_array(a)) signal_error(ERR_DOMAIN, 42, 0, SRC, __LINE__);
    if (pocket_rank(a) > 2) signal_error(ERR_RANK, 42, 0, SRC, __LINE__);
    unsigned type = pocket_type(a);
    bool text = type == ET_CHAR8 || type == ET_WCHAR8 || type == ET_WCHAR16 || type == ET_WCHAR32;
    // An empty array of another type is let through and then ends in the same error as a blank
    // text, since it holds no value.
    if (!text && pocket_element_count(a) != 0) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    temps_node src;
    if (pocket_rank(a) == 2) {
        // a matrix reads as its rows, each followed by a carriage return
        uint64_t rows = a->w[0], cols = a->w[1];
        // The reader treats a carriage return as a blank, so a value may run over several rows
        // between its tokens, while a string cut by the end of a row is refused by scan_string.
        pocket* v = pocket_alloc(ET_WCHAR32, 1, rows * (cols + 1));
        a = as_pocket(Rarg.pocket);
        uint32_t* o = static_cast<uint32_t*>(pocket_data(v));
        const void* d = pocket_data(a);
        for (uint64_t i = 0; i < rows; i++) {
            for (uint64_t j = 0; j < cols; j++) {
                uint64_t k = i * cols + j;
                *o++ = !text ? 0
                       : type == ET_WCHAR16 ? static_cast<const uint16_t*>(d)[k]
                       : type == ET_WCHAR32 ? static_cast<const uint32_t*>(d)[k]
                                            : static_cast<const uint8_t*>(d)[k];
            }
            *o++ = 13;
        }
        // With no columns the carriage returns are dropped as well, leaving an empty text.
        if (cols == 0) v->w[0] = 0;
        temps_push(&src, v);
    } else {
        temps_push(&src, add_ref(a));
    }
    pocket* s = as_pocket(src.pocket);
    // The empty braces start position, depth and row count at 0 and keep_wide off, so string
    // values are squeezed. The text is read through the address of src.pocket, so src must stay
    // pushed until the reading ends.
    json_reading r{};
    r.text.slot = &src.pocket;
    r.text.type = pocket_type(s);
    r.text.n = pocket_element_count(s);
    r.format = format;
    temps_node stack, marks, result, levels, names, values, types;
    temps_push(&stack, pocket_alloc(ET_NESTED, 1, 32));
    temps_push(&marks, pocket_alloc(ET_INT64, 1, 32));
    // Starts as null. In the namespace form place_value fills it at depth 0; in the matrix forms
    // it stays null, as the rows carry the result.
    temps_push(&result, nullptr);
    r.stack = &stack;
    r.marks = &marks;
    if (format) {
        temps_push(&levels, pocket_alloc(ET_INT64, 1, 64));
        temps_push(&names, pocket_alloc(ET_NESTED, 1, 64));
        temps_push(&values, pocket_alloc(ET_NESTED, 1, 64));
        temps_push(&types, pocket_alloc(ET_INT64, 1, 64));
        r.levels = &levels;
        r.names = &names;
        r.values = &values;
        r.types = &types;
    }
    skip_blanks(r.text);
    if (r.text.i >= r.text.n) fail_end(__LINE__);
    read_value(r, &result);
    skip_blanks(r.text);
    // The text must hold a single value: 1 2 is refused at offset 3.
    if (r.text.i < r.text.n) fail_at(JM_END_EXPECTED, r.text.i + 1, __LINE__);
    // In the namespace form out takes a second reference, since the one in the result node is
    // released below with the rest of the work.
    pocket* out;
    if (format == 1) out = rows_to_matrix(r);
    else if (format == 2) out = rows_to_nested(r);
    else out = add_ref(as_pocket(result.pocket));
    // release the work in the order it was pushed, last first
    if (format) {
        temps_pop(&types); release_slot(&types.pocket);
        temps_pop(&values); release_slot(&values.pocket);
        temps_pop(&names); release_slot(&names.pocket);
        temps_pop(&levels); release_slot(&levels.pocket);
    }
    temps_pop(&result); release_slot(&result.pocket);
    temps_pop(&marks); release_slot(&marks.pocket);
    temps_pop(&stack); release_slot(&stack.pocket);
    temps_pop(&src); release_slot(&src.pocket);
    release_register(Rslt);
    Rslt.pocket = as_word(out);
}

void json_ibeam_literals() {
    pocket* a = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    // An array of the wrong size gives a length error, anything that is no array a domain error.
    if (!a || !pocket_is_array(a) || pocket_element_count(a) != 1)
        signal_error(a && pocket_is_array(a) ? ERR_LENGTH : ERR_DOMAIN, 42, 0, SRC, __LINE__);
    int64_t v;
    if (!simple_numeric(a) || !single_whole_number(a, &v) || (v != 0 && v != 1))
        signal_error(ERR_DOMAIN, 42, 0, SRC, __LINE__);
    pocket* lit = json_literal(int(v));
    release_register(Rslt);
    Rslt.pocket = as_word(lit);
}

void json_ibeam_names() {
    pocket* a = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    // An argument that is no simple array is given ET_NESTED, which fails the character test
    // below.
    unsigned type = a && pocket_kind_of(a) == KIND_SIMPLE_ARRAY ? pocket_type(a) : ET_NESTED;
    if (!(type == ET_CHAR8 || type == ET_WCHAR8 || type == ET_WCHAR16 || type == ET_WCHAR32))
        signal_error(ERR_DOMAIN, 42, 0, SRC, __LINE__);
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 42, 0, SRC, __LINE__);
    pocket* l = as_pocket(Larg.pocket);
    if (!pocket_is_array(l) || pocket_element_count(l) != 1) signal_error(ERR_LENGTH, 41, 0, SRC, __LINE__);
    int64_t flag;
    if (!simple_numeric(l) || !single_whole_number(l, &flag) || (flag != 0 && flag != 1))
        signal_error(ERR_DOMAIN, 41, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(a);
    temps_node text;
    // Both directions start from a 32-bit copy, which json_name_encode requires and which leaves
    // the argument itself unchanged.
    temps_push(&text, pocket_alloc(ET_WCHAR32, 1, n));
    a = as_pocket(Rarg.pocket);
    uint32_t* o = static_cast<uint32_t*>(pocket_data(as_pocket(text.pocket)));
    const void* d = pocket_data(a);
    for (uint64_t k = 0; k < n; k++)
        o[k] = type == ET_WCHAR16 ? static_cast<const uint16_t*>(d)[k]
               : type == ET_WCHAR32 ? static_cast<const uint32_t*>(d)[k]
                                    : static_cast<const uint8_t*>(d)[k];
    // An empty text encodes to a lone ⍙, but comes back empty when decoding is asked for.
    if (flag == 0) {
        json_name_encode(&text.pocket);
    } else if (n > 0) {
        // the decoder reads 16-bit names; longer code points are never digits
        temps_node units;
        temps_push(&units, pocket_alloc(ET_WCHAR16, 1, n));
        const uint32_t* c = static_cast<const uint32_t*>(pocket_data(as_pocket(text.pocket)));
        char16_t* u = static_cast<char16_t*>(pocket_data(as_pocket(units.pocket)));
        // An encoded name consists of ⍙, _ and digits, so one character above 0xFFFF settles that
        // there is nothing to decode; the ? put in its place is not read again.
        for (uint64_t k = 0; k < n; k++) u[k] = c[k] > 0xFFFF ? u'?' : char16_t(c[k]);
        bool wide = false;
        for (uint64_t k = 0; k < n; k++) wide |= c[k] > 0xFFFF;
        pocket* dec = wide ? nullptr : json_name_decode(&units.pocket);
        temps_pop(&units);
        release_slot(&units.pocket);
        // Without a decoded text the name goes back with the characters it came with.
        if (dec) {
            release_slot(&text.pocket);
            text.pocket = as_word(dec);
        }
        squeeze_array(as_pocket(text.pocket));
    } else {
        squeeze_array(as_pocket(text.pocket));
    }
    temps_pop(&text);
    release_register(Rslt);
    Rslt.pocket = text.pocket;
}

void json_install() {
    ibeam_install(7159, json_import);
    ibeam_install(7160, json_export);
    ibeam_install(7161, json_ibeam_literals);
    ibeam_install(7162, json_ibeam_names);
}
