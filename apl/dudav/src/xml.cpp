// ⎕XML: XML text to a matrix of one row per element, text run, comment,
// processing instruction and declaration, and such a matrix back to text.
// The work buffers live outside the workspace for one call; an error frees
// them through the call's one-shot error hook.
#include "elemread.h"
#include "xml.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <double-conversion/double-conversion.h>
#include "error.h"
#include "heap.h"
#include "quadavu.h"
#include "root.h"
#include "si.h"
#include "util.h"
#include "variant.h"

namespace {

const char SRC[] = "xml";
constexpr int32_t MSG_BASE = 115;  // message k of the group is 115 + k
// The position in this list fixes the message number: XM_LEFT is 1 and gives 116, XM_COLUMNS is 3
// and gives 118. A name inserted in the middle would shift every later message.
enum : int {
    XM_LEFT = 1, XM_RIGHT, XM_COLUMNS, XM_COMMENT, XM_CDATA, XM_NESTING, XM_CHAR, XM_MARKUP, XM_PI, XM_DASHES,
    XM_GT, XM_ATTR_EXPECTED, XM_CDATA_END, XM_ENTITY, XM_CHARREF_END, XM_CHARREF, XM_CHARREF_CHAR, XM_MISMATCH,
    XM_IMBALANCE, XM_EQUALS, XM_QUOTE, XM_VALUE_END, XM_LT_IN_VALUE, XM_LEVEL_NUM, XM_LEVEL_NEG, XM_OUTER,
    XM_LEVEL_STEP, XM_TAG_TEXT, XM_ATTR_ARRAY, XM_ATTR_COLS, XM_ATTR_NO_TAG, XM_ATTR_NAME_TEXT, XM_ATTR_NAME_EMPTY,
    XM_ATTR_NAME, XM_ATTR_VALUE, XM_SPACE_VALUE, XM_DATA, XM_DATA_CHAR, XM_TYPE, XM_TAG_NAME, XM_VALUE_CHAR,
    XM_ORPHAN, XM_OPTION_NAME, XM_OPTION_VALUE,
};
// The numbers equal the ids in ws_values and the codes left_pair gives to the same words; both
// store them in opt_whitespace without translation.
enum : int { WS_PRESERVE = 0, WS_STRIP = 1, WS_TRIM = 2 };

// ---- the work buffers ----
struct buffer32 {
    // An all-zero buffer is a valid empty one; the first put32 allocates it.
    uint32_t* data;
    uint64_t count, capacity;
};
// One row of the result. Text is named by index and length in the pool, not by pointer, because
// the pool moves when it grows. The type is a sum of bits: 1 element, 2 has child elements, 4
// text, 8 declaration, 16 comment, 32 processing instruction. An element also collects the bits of
// what it directly contains.
struct xml_row {
    int32_t level, type;
    uint64_t tag_at, tag_length;
    int64_t data_at;  // -1: none
    uint64_t data_length;
    uint64_t attr_first, attr_count;
};
// The attributes of one element stand next to each other in the list, so its row needs just the
// first index and a count.
struct xml_attr {
    uint64_t name_at, name_length, value_at, value_length;
};
// An element whose end tag has not come yet. The number of these entries is the current depth, and
// so the level of the next row.
struct xml_open {
    uint64_t row, name_at, name_length;
    int mode;
    bool just_opened;   // nothing but one text run inside so far
    bool data_pending;  // that text sits in the element's row
};
template <class T> struct work_list {
    T* data;
    uint64_t count, capacity;
};

// While reading, the pool holds finished names, values and text, and `text` the run being
// collected. While exporting, `text` is the output and the pool keeps the names for the end tags.
buffer32 pool, text;
work_list<xml_row> rows;
work_list<xml_attr> attrs;
work_list<xml_open> open_elements;
// The error hook that was in place before the call; it is put back at the end or called on by
// cleanup_hook.
error_hook_fn hook_before = nullptr;

// Doubles the capacity until `need` fits: a full buffer of 1024 goes to 2048. The block may move,
// so references into the list taken earlier are dead afterwards. Elements must be plain data,
// since realloc copies their bytes.
template <class T> void grow_list(T** data, uint64_t* capacity, uint64_t need, uint64_t first) {
    if (need <= *capacity) return;
    uint64_t c = *capacity ? *capacity : first;
    while (c < need) c *= 2;
    void* p = realloc(*data, c * sizeof(T));
    // After a failed realloc the old block is still owned by the list, and the error hook frees
    // it.
    if (!p) signal_error(ERR_LIMIT, 3, extra_from_errno(), SRC, __LINE__);
    *data = static_cast<T*>(p);
    *capacity = c;
}
inline void put32(buffer32& b, uint32_t c) {
    if (b.count == b.capacity) grow_list(&b.data, &b.capacity, b.count + 1, 1024);
    b.data[b.count++] = c;
}

// Each list is reset to zeros after its free, so a second call does no harm and the next use
// starts empty.
void free_all() {
    free(pool.data); pool = {};
    free(text.data); text = {};
    free(rows.data); rows = {};
    free(attrs.data); attrs = {};
    free(open_elements.data); open_elements = {};
}
// Runs when an error is signalled during the call. The earlier hook is copied before the variable
// is cleared, then called, so its owner still sees the error.
void cleanup_hook(uint32_t code) {
    free_all();
    error_hook_fn next = hook_before;
    hook_before = nullptr;
    if (next) next(code);
}

// ---- options ----
int opt_whitespace, opt_markup_preserve, opt_entity_preserve;
// The character that stands for a line end in parsed text, and the line break that export writes.
// It is set at each call.
uint32_t separator;

// Each entry holds an id, the length of the name and the name; a null name ends the table. The ids
// are the cases in variant_option.
const variant_option_entry option_names[] = {{1, 10, U"Whitespace"}, {2, 6, U"Markup"}, {3, 13, U"UnknownEntity"}, {0, 0, nullptr}};
const variant_option_entry ws_values[] = {{0, 8, U"Preserve"}, {1, 5, U"Strip"}, {2, 4, U"Trim"}, {0, 0, nullptr}};
// Here 1 means preserve, because the value goes straight into a yes/no option; in ws_values
// preserve is 0.
const variant_option_entry keep_values[] = {{1, 8, U"Preserve"}, {0, 5, U"Strip"}, {0, 0, nullptr}};
const variant_option_entry entity_values[] = {{1, 8, U"Preserve"}, {0, 7, U"Replace"}, {0, 0, nullptr}};

void variant_option(int32_t id, word* value, void*) {
    switch (id) {
        case 1: opt_whitespace = variant_value_lookup(ws_values, *value); break;
        case 2: opt_markup_preserve = variant_value_lookup(keep_values, *value); break;
        case 3: opt_entity_preserve = variant_value_lookup(entity_values, *value); break;
        default: break;
    }
}

bool is_char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }
bool is_simple_char(pocket* p) { return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(p)); }
// An exact comparison, upper and lower case being different; the length test comes first so the
// loop stays inside both texts.
bool text_equals(pocket* p, const char* t) {
    uint64_t n = pocket_element_count(p);
    if (n != strlen(t)) return false;
    for (uint64_t k = 0; k < n; k++)
        if (pocket_char(p, k) != uint8_t(t[k])) return false;
    return true;
}
[[noreturn]] void plain_error(int message, int line) { signal_error(ERR_DOMAIN, MSG_BASE + message, 0, SRC, line, u""); }

// Handles one name and value pair of the left argument. Both items must be simple character
// scalars or vectors.
void left_pair(word pair) {
    pocket* p = as_pocket(pair);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY || pocket_rank(p) != 1 || p->w[0] != 2) plain_error(XM_LEFT, __LINE__);
    pocket* name = as_pocket(static_cast<word*>(pocket_data(p))[0]);
    pocket* value = as_pocket(static_cast<word*>(pocket_data(p))[1]);
    if (!pocket_is_array(name) || !is_simple_char(name) || pocket_rank(name) > 1) plain_error(XM_LEFT, __LINE__);
    if (!pocket_is_array(value) || !is_simple_char(value) || pocket_rank(value) > 1) plain_error(XM_LEFT, __LINE__);
    int option = text_equals(name, "whitespace") ? 1 : text_equals(name, "markup") ? 2 : text_equals(name, "unknown-entity") ? 3 : 0;
    if (!option) plain_error(XM_OPTION_NAME, __LINE__);
    // One numbering covers the values of all three options, and the tests below reject
    // combinations that make no sense: "markup" with "trim" gives 2 and fails, while "markup" with
    // "strip" gives 1 and stores 0.
    int v = text_equals(value, "preserve") ? 0 : text_equals(value, "strip") ? 1 : text_equals(value, "trim") ? 2
          : text_equals(value, "replace") ? 3 : -1;
    if (v < 0) plain_error(XM_OPTION_VALUE, __LINE__);
    if (option == 1 && v <= 2) opt_whitespace = v;
    else if (option == 2 && v <= 1) opt_markup_preserve = v == 0;
    else if (option == 3 && (v == 0 || v == 3)) opt_entity_preserve = v == 0;
    else plain_error(XM_OPTION_VALUE, __LINE__);
}

// Accepts a single pair or a list of pairs, either of them enclosed or not. With no left argument
// the options stay as they are.
void left_options() {
    if (!is_pocket_word(Larg.pocket)) return;
    pocket* l = as_pocket(Larg.pocket);
    if (pocket_kind_of(l) == KIND_NESTED_ARRAY && pocket_rank(l) == 0) {
        // an enclosed list of pairs, or an enclosed pair
        word item = static_cast<word*>(pocket_data(l))[0];
        pocket* ip = as_pocket(item);
        if (pocket_kind_of(ip) != KIND_NESTED_ARRAY || pocket_rank(ip) != 1) plain_error(XM_LEFT, __LINE__);
        // A pair starts with a character array, a list of pairs with a nested one, so the kind of
        // the first item tells them apart.
        if (pocket_kind_of(as_pocket(static_cast<word*>(pocket_data(ip))[0])) != KIND_NESTED_ARRAY) {
            left_pair(item);
            return;
        }
        for (uint64_t k = 0; k < ip->w[0]; k++) left_pair(static_cast<word*>(pocket_data(ip))[k]);
        return;
    }
    if (pocket_kind_of(l) != KIND_NESTED_ARRAY || pocket_rank(l) != 1) plain_error(XM_LEFT, __LINE__);
    word first = static_cast<word*>(pocket_data(l))[0];
    if (pocket_kind_of(as_pocket(first)) != KIND_NESTED_ARRAY) {
        left_pair(Larg.pocket);
        return;
    }
    for (uint64_t k = 0; k < l->w[0]; k++) left_pair(static_cast<word*>(pocket_data(as_pocket(Larg.pocket)))[k]);
}

// ---- characters ----
bool xml_char(uint32_t c) {
    if (c == 27) return opt_entity_preserve;
    // Surrogate halves (D800 to DFFF), FFFE, FFFF and the remaining control characters fail here.
    return c == 9 || c == 10 || c == 13 || (c >= 32 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}
bool name_start(uint32_t c) {
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
// Digits, "-" and "." may continue a name but not begin one: "a-1" is a name and "1a" is not.
bool name_char(uint32_t c) {
    return name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}
// The separator counts as blank too, so line ends that were already converted are still trimmed
// and collapsed.
bool is_ws(uint32_t c) { return c == 9 || c == 10 || c == 13 || c == 32 || c == separator; }

// ---- the reader ----
struct reader {
    // `read` counts the characters consumed, so it is the index of the next one and also the
    // 1-based position of the last. `last_cr` lets a following line feed count as part of the same
    // line end.
    uint64_t n, read, line, column;
    bool last_cr;
};
reader rd;

// Adds the reading position to the message. The end test comes first, so in a text of one
// character that has been read the end is reported, not the start.
[[noreturn]] void parse_error(int message, int line) {
    char16_t suffix[96];
    if (rd.read >= rd.n && rd.n > 0) {
        const char16_t* t = u" at end of text";
        int k = 0;
        while ((suffix[k] = t[k])) k++;
    } else if (rd.read == 1) {
        const char16_t* t = u" at start of text";
        int k = 0;
        while ((suffix[k] = t[k])) k++;
    } else {
        char b[96];
        // The fixed words take 31 characters and three numbers at most 20 digits each, 91 in all,
        // so the 96 places suffice.
        snprintf(b, sizeof b, " at character %llu (line %llu, column %llu)", (unsigned long long)rd.read,
                 (unsigned long long)rd.line, (unsigned long long)rd.column);
        int k = 0;
        while ((suffix[k] = char16_t(b[k]))) k++;
    }
    signal_error(ERR_DOMAIN, MSG_BASE + message, 0, SRC, line, suffix);
}

uint32_t next_char() {
    // 0 means the end of the text. It cannot be confused with a character, since xml_char refuses
    // 0. Callers hold one character of lookahead and must test it for 0 where the text may not
    // end.
    if (rd.read >= rd.n) return 0;
    uint32_t c = pocket_char(as_pocket(Rarg.pocket), rd.read);
    if (!xml_char(c)) parse_error(XM_CHAR, __LINE__);
    if (c == 13) { rd.line++; rd.column = 0; rd.last_cr = true; }
    else if (c == 10) { if (!rd.last_cr) { rd.line++; rd.column = 0; } rd.last_cr = false; }
    else { rd.column++; rd.last_cr = false; }
    rd.read++;
    return c;
}
uint32_t skip_ws(uint32_t c) {
    while (c && is_ws(c)) c = next_char();
    return c;
}

// A name into the pool; returns the character after it.
uint32_t read_name(uint32_t c, uint64_t* at, uint64_t* length) {
    *at = pool.count;
    // No name here is reported as length 0, not as an error; each caller chooses its own message.
    if (!name_start(c)) { *length = 0; return c; }
    while (c && name_char(c)) {
        put32(pool, c);
        c = next_char();
    }
    *length = pool.count - *at;
    return c;
}

// A reference after "&" into the buffer; returns the character after it.
uint32_t read_reference(buffer32& b) {
    // The replacement goes straight to the buffer and is never looked at as markup: "&lt;" in text
    // starts no tag, and "&quot;" does not end an attribute value.
    uint32_t c = next_char();
    if (c == '#') {
        c = next_char();
        unsigned base = 10;
        if (c == 'x') { base = 16; c = next_char(); }
        uint64_t v = 0, digits = 0;
        for (;; c = next_char()) {
            if (c == ';') break;
            unsigned d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                       : c >= 'a' && c <= 'z' ? c - 'a' + 10 : 99;
            // A wrong digit, or the end of the text, yields a digit value not below the base and
            // stops here.
            if (d >= base) parse_error(XM_CHARREF_END, __LINE__);
            v = v * base + d;
            // Capped at one past the 32-bit range, so that any number of further digits cannot
            // wrap v round to a valid code. In "&#x41;" the 4 gives 4, then 4 * 16 + 1 = 65, the
            // letter A.
            if (v > 4294967295u) v = 4294967296u;
            digits++;
        }
        if (!digits || v > 4294967295u) parse_error(XM_CHARREF, __LINE__);
        if (!xml_char(uint32_t(v))) parse_error(XM_CHARREF_CHAR, __LINE__);
        put32(b, uint32_t(v));
        return next_char();
    }
    // Only the first 16 characters are kept for the comparison, but n counts them all, so a longer
    // name matches none of the known ones by its length.
    uint32_t name[16];
    uint64_t n = 0, at = pool.count;
    if (c == ';' || !name_start(c)) parse_error(XM_ENTITY, __LINE__);
    while (c != ';') {
        if (!c || !name_char(c)) parse_error(XM_ENTITY, __LINE__);
        if (n < 16) name[n] = c;
        n++;
        put32(pool, c);
        c = next_char();
    }
    // The buffer b can be the pool itself, for attribute values. The name must come off before the
    // replacement is written, or it would stay in the value.
    pool.count = at;
    const char* known[5] = {"quot", "amp", "apos", "lt", "gt"};
    const uint32_t chars[5] = {'"', '&', '\'', '<', '>'};
    for (int k = 0; k < 5; k++) {
        if (strlen(known[k]) != n) continue;
        uint64_t q = 0;
        while (q < n && name[q] == uint8_t(known[k][q])) q++;
        if (q == n) {
            put32(b, chars[k]);
            return next_char();
        }
    }
    if (!opt_entity_preserve) {
        // Without the option an unknown entity becomes a single question mark.
        put32(b, '?');
    } else {
        // the name was read once: read it again from the argument
        put32(b, 27);
        // With "&foo;" at the start of the argument, five characters are read, end is 4 and n is
        // 3, so indexes 1 to 3 are copied. Export turns the escape back into "&", which restores
        // the reference.
        uint64_t end = rd.read - 1;  // the ";"
        for (uint64_t k = end - n; k < end; k++) put32(b, pocket_char(as_pocket(Rarg.pocket), k));
        put32(b, ';');
    }
    return next_char();
}

// ---- rows ----
xml_row& new_row(int32_t level, int32_t type) {
    // Growing can move the list, so no reference to another row may be held across this call.
    grow_list(&rows.data, &rows.capacity, rows.count + 1, 64);
    xml_row& r = rows.data[rows.count++];
    r = xml_row{level, type, 0, 0, -1, 0, 0, 0};
    return r;
}
// The text pending in the innermost element's row goes to a row of its own.
void split_pending() {
    if (!open_elements.count) return;
    xml_open& e = open_elements.data[open_elements.count - 1];
    // Cleared even when no text is pending: once a child or markup has come, later text may not go
    // into the element's own row, or its place among the children would be lost.
    e.just_opened = false;
    if (!e.data_pending) return;
    e.data_pending = false;
    xml_row& owner = rows.data[e.row];
    // Position and length are copied out before new_row, which can move `owner`. For
    // "<a>x<b/></a>" the x leaves the row of a and gets a row at level 1, ahead of the row of b.
    int64_t at = owner.data_at;
    uint64_t length = owner.data_length;
    owner.data_at = -1;
    xml_row& t = new_row(int32_t(open_elements.count), 4);
    t.data_at = at;
    t.data_length = length;
}

int current_mode() { return open_elements.count ? open_elements.data[open_elements.count - 1].mode : opt_whitespace; }

// The text collected since the last tag or kept markup, by the whitespace
// mode of its element; at_tag: it ends at a start or end tag.
void flush_text(bool at_tag) {
    if (!text.count) return;
    // a line feed, alone or after a carriage return or the separator,
    // becomes one separator
    uint64_t w = 0;
    uint32_t previous = 0;
    for (uint64_t k = 0; k < text.count; k++) {
        uint32_t c = text.data[k];
        if (c == 10) {
            // The carriage return already written is overwritten in place, so CR LF leaves one
            // separator. The test of w keeps the index from going below 0.
            if (w && (previous == 13 || previous == separator)) {
                text.data[w - 1] = separator;
                previous = c;
                continue;
            }
            c = separator;
        }
        previous = text.data[k];
        text.data[w++] = c;
    }
    text.count = w;
    int mode = current_mode();
    uint64_t start = pool.count;
    // Preserve copies blanks unchanged; only the line ends have been converted above.
    if (mode == WS_PRESERVE) {
        for (uint64_t k = 0; k < text.count; k++) put32(pool, text.data[k]);
    } else {
        // Both other modes drop leading blanks. Trailing ones go in strip mode, or where a tag
        // follows; in trim mode before kept markup they remain.
        uint64_t a = 0;
        while (a < text.count && is_ws(text.data[a])) a++;
        uint64_t b = text.count;
        if (mode == WS_STRIP || at_tag)
            while (b > a && is_ws(text.data[b - 1])) b--;
        // A run of blanks is only noted, and one space is written when the next visible character
        // comes. Inside an element, "a   b" before a tag gives "a b" in strip mode and stays "a
        // b" in trim mode.
        bool space = false;
        for (uint64_t k = a; k < b; k++) {
            uint32_t c = text.data[k];
            if (mode == WS_STRIP && is_ws(c)) { space = true; continue; }
            if (space) put32(pool, ' ');
            space = false;
            put32(pool, c);
        }
    }
    text.count = 0;
    uint64_t length = pool.count - start;
    // A run that was nothing but dropped blanks makes no row, so indentation between tags
    // disappears.
    if (!length) return;
    if (!open_elements.count) parse_error(XM_ORPHAN, __LINE__);
    xml_open& e = open_elements.data[open_elements.count - 1];
    rows.data[e.row].type |= 4;
    // The first run goes into the element's own row and stays there if the end tag follows:
    // "<a>x</a>" is one row of type 1 + 4 = 5. It is marked pending because a child may still
    // force it out.
    if (e.just_opened && rows.data[e.row].data_at < 0) {
        rows.data[e.row].data_at = int64_t(start);
        rows.data[e.row].data_length = length;
        e.data_pending = true;
        return;
    }
    if (e.data_pending) split_pending();
    e.just_opened = false;
    xml_row& t = new_row(int32_t(open_elements.count), 4);
    t.data_at = int64_t(start);
    t.data_length = length;
}

// A row of kept markup: the tag is the text collected in the pool from at.
void markup_row(int type, uint64_t at) {
    if (open_elements.count) {
        split_pending();
        rows.data[open_elements.data[open_elements.count - 1].row].type |= type;
    }
    xml_row& r = new_row(int32_t(open_elements.count), type);
    r.tag_at = at;
    r.tag_length = pool.count - at;
}

uint32_t start_tag(uint32_t c) {
    // The text before the tag belongs to the enclosing element, so it must be flushed while that
    // element is still the innermost one.
    flush_text(true);
    // The depth is stored as a signed 32-bit level, so it must stay in that range.
    if (open_elements.count >= 2147483647u) parse_error(XM_NESTING, __LINE__);
    uint64_t at, length;
    c = read_name(c, &at, &length);
    if (!length) parse_error(XM_TAG_NAME, __LINE__);
    if (open_elements.count) {
        // The pending text must get its row before the child does, or the rows would change
        // places.
        split_pending();
        rows.data[open_elements.data[open_elements.count - 1].row].type |= 2;
    }
    uint64_t row = rows.count;
    {
        xml_row& r = new_row(int32_t(open_elements.count), 1);
        r.tag_at = at;
        r.tag_length = length;
        // Set even when no attributes follow; attr_count then stays 0.
        r.attr_first = attrs.count;
    }
    // Whitespace handling is inherited from the enclosing element unless xml:space changes it
    // below.
    int mode = current_mode();
    for (;;) {
        c = skip_ws(c);
        // At the end of the text c is 0, which begins no name, so the test after read_name ends
        // the loop with an error.
        if (c == '/' || c == '>') break;
        uint64_t name_at, name_length;
        c = read_name(c, &name_at, &name_length);
        if (!name_length) parse_error(XM_ATTR_EXPECTED, __LINE__);
        bool space = name_length == 9;
        const char* xs = "xml:space";
        for (uint64_t k = 0; space && k < 9; k++) space = pool.data[name_at + k] == uint8_t(xs[k]);
        c = skip_ws(c);
        if (c != '=') parse_error(XM_EQUALS, __LINE__);
        c = skip_ws(next_char());
        if (c != '"' && c != '\'') parse_error(XM_QUOTE, __LINE__);
        uint32_t quote = c;
        uint64_t value_at = pool.count;
        c = next_char();
        while (c != quote) {
            if (!c) parse_error(XM_VALUE_END, __LINE__);
            if (c == '<') parse_error(XM_LT_IN_VALUE, __LINE__);
            if (c == '&') { c = read_reference(pool); continue; }
            put32(pool, c);
            c = next_char();
        }
        uint64_t value_length = pool.count - value_at;
        // line ends in the value become the separator
        for (uint64_t k = value_at; k < pool.count; k++)
            if (pool.data[k] == 10) pool.data[k] = separator;
        c = next_char();
        if (space) {
            auto is = [&](const char* t) {
                if (value_length != strlen(t)) return false;
                for (uint64_t k = 0; k < value_length; k++)
                    if (pool.data[value_at + k] != uint8_t(t[k])) return false;
                return true;
            };
            // "default" returns to the mode chosen for the whole call, not to that of the
            // enclosing element. Either way the new mode applies only to what is inside this
            // element.
            if (is("default")) mode = opt_whitespace;
            else if (is("preserve")) mode = WS_PRESERVE;
            else parse_error(XM_VALUE_CHAR, __LINE__);
        }
        grow_list(&attrs.data, &attrs.capacity, attrs.count + 1, 16);
        attrs.data[attrs.count++] = xml_attr{name_at, name_length, value_at, value_length};
        rows.data[row].attr_count++;
    }
    // An element closed by "/>" is never put on the open list: it can hold nothing, and its row is
    // already complete.
    if (c == '/') {
        if (next_char() != '>') parse_error(XM_GT, __LINE__);
        return next_char();
    }
    grow_list(&open_elements.data, &open_elements.capacity, open_elements.count + 1, 16);
    // The name's place in the pool is kept for the comparison with the end tag.
    open_elements.data[open_elements.count++] = xml_open{row, at, length, mode, true, false};
    return next_char();
}

uint32_t end_tag(uint32_t c) {
    // Must run before the element is taken off the list, because the text needs its mode and its
    // row.
    flush_text(true);
    uint64_t at, length;
    c = read_name(c, &at, &length);
    if (!length) parse_error(XM_TAG_NAME, __LINE__);
    if (!open_elements.count) parse_error(XM_MISMATCH, __LINE__);
    xml_open e = open_elements.data[--open_elements.count];
    bool same = e.name_length == length;
    for (uint64_t k = 0; same && k < length; k++) same = pool.data[e.name_at + k] == pool.data[at + k];
    if (!same) parse_error(XM_MISMATCH, __LINE__);
    // The name was read only to be compared; dropping it leaves the pool as it was before the tag.
    pool.count = at;
    c = skip_ws(c);
    if (c != '>') parse_error(XM_GT, __LINE__);
    return next_char();
}

// "<?" ... "?>": quoted parts and nested angle brackets are passed over.
uint32_t processing_instruction() {
    // Text is flushed only when the instruction makes a row. Otherwise the run goes on across it:
    // "ab<?x?>cd" inside an element becomes the one text abcd.
    if (opt_markup_preserve) flush_text(false);
    uint64_t at = pool.count;
    // The stored tag has both question marks but not the angle brackets, which export writes again
    // around it.
    if (opt_markup_preserve) put32(pool, '?');
    uint32_t quote = 0, previous = 0;
    int nest = 0;
    for (;;) {
        uint32_t c = next_char();
        if (!c) parse_error(XM_PI, __LINE__);
        // Inside quotes only the same quote counts, so a bracket there neither nests nor ends the
        // instruction.
        if (quote) { if (c == quote) quote = 0; }
        else if (c == '"' || c == '\'') quote = c;
        else if (c == '<') nest++;
        else if (c == '>' && nest) nest--;
        else if (c == '>' && previous == '?') break;
        if (opt_markup_preserve) put32(pool, c);
        previous = c;
    }
    if (opt_markup_preserve) markup_row(32, at);
    else pool.count = at;
    return next_char();
}

uint32_t bang_markup() {
    // "[CDATA[" or "--", else a declaration
    const char* cdata = "[CDATA[";
    uint64_t at = pool.count;
    uint32_t seen[8];
    int n = 0;
    uint32_t c = next_char();
    // The characters matched so far are remembered, because a declaration may begin the same way
    // and must then get them back.
    while (n < 7 && c == uint8_t(cdata[n])) { seen[n++] = c; c = next_char(); }
    // All seven matched, and c is already the first character of the section.
    if (n == 7) {
        if (!open_elements.count) parse_error(XM_ORPHAN, __LINE__);
        // up to "]]>", joined to the text run
        for (;;) {
            if (!c) signal_error(ERR_DOMAIN, MSG_BASE + XM_CDATA, 0, SRC, __LINE__, u"");
            // Everything goes in as it is, so "<" and "&" are plain characters here. The run is
            // later treated by the whitespace mode like other text.
            put32(text, c);
            // The end mark is first stored and then taken off: a section of "x]]>" leaves just the
            // x.
            if (c == '>' && text.count >= 3 && text.data[text.count - 2] == ']' && text.data[text.count - 3] == ']') {
                text.count -= 3;
                return next_char();
            }
            c = next_char();
        }
    }
    if (n == 0 && c == '-') {
        c = next_char();
        if (c == '-') {
            // As with instructions, a comment that is not kept leaves the current text run
            // unbroken.
            if (opt_markup_preserve) {
                flush_text(false);
                at = pool.count;
                put32(pool, '!'); put32(pool, '-'); put32(pool, '-');
            }
            // Starts at 0 so that the dashes of the opening mark do not count towards the closing
            // pair.
            uint32_t previous = 0;
            for (;;) {
                c = next_char();
                if (!c) signal_error(ERR_DOMAIN, MSG_BASE + XM_COMMENT, 0, SRC, __LINE__, u"");
                if (opt_markup_preserve) put32(pool, c);
                // Two dashes must be followed at once by ">", so a double dash within the comment
                // is an error. Both dashes are in the pool by now, and the bracket is left out.
                if (c == '-' && previous == '-') {
                    c = next_char();
                    if (c != '>') parse_error(XM_DASHES, __LINE__);
                    break;
                }
                previous = c;
            }
            if (opt_markup_preserve) markup_row(16, at);
            return next_char();
        }
        // One dash alone starts a declaration; it can only be the first entry of `seen`, because n
        // is 0 here.
        seen[n++] = '-';
    }
    // a declaration, to the first ">" outside quotes and nested brackets
    if (opt_markup_preserve) {
        flush_text(false);
        at = pool.count;
        put32(pool, '!');
        for (int k = 0; k < n; k++) put32(pool, seen[k]);
    }
    uint32_t quote = 0;
    int nest = 0;
    // The first pass looks at the character already in hand; later ones read on. For a text such
    // as "<!DOCTYPE a [<!ELEMENT b (c)>]>" the inner bracket raises nest to 1, the next ">" lowers
    // it, and the last one ends the declaration.
    for (;; c = next_char()) {
        if (!c) parse_error(XM_MARKUP, __LINE__);
        if (quote) { if (c == quote) quote = 0; }
        else if (c == '"' || c == '\'') quote = c;
        else if (c == '<') nest++;
        else if (c == '>' && nest) nest--;
        else if (c == '>') break;
        if (opt_markup_preserve) put32(pool, c);
    }
    if (opt_markup_preserve) markup_row(8, at);
    return next_char();
}

pocket* pool_text(uint64_t at, uint64_t length) {
    // OR-ing the codes is enough to choose the width: the result reaches 0x100 or 0x10000 exactly
    // when some character does.
    uint32_t bits = 0;
    for (uint64_t k = 0; k < length; k++) bits |= pool.data[at + k];
    unsigned type = bits >= 0x10000 ? ET_WCHAR32 : bits >= 0x100 ? ET_WCHAR16 : ET_WCHAR8;
    // An empty text takes another reference to the shared empty vector and allocates nothing.
    if (length == 0) return add_ref(shared_empty_char());
    pocket* p = pocket_alloc(type, 1, length);
    void* o = pocket_data(p);
    for (uint64_t k = 0; k < length; k++) {
        uint32_t c = pool.data[at + k];
        if (type == ET_WCHAR8) static_cast<uint8_t*>(o)[k] = uint8_t(c);
        else if (type == ET_WCHAR16) static_cast<uint16_t*>(o)[k] = uint16_t(c);
        else static_cast<uint32_t*>(o)[k] = c;
    }
    return p;
}

void xml_parse() {
    rd = reader{pocket_element_count(as_pocket(Rarg.pocket)), 0, 1, 0, false};
    uint32_t c = next_char();
    for (;;) {
        // Blanks outside the outermost element are skipped; anything else there must be markup.
        if (!open_elements.count) c = skip_ws(c);
        if (!c) break;
        if (c == '<') {
            c = next_char();
            if (c == '/') c = end_tag(next_char());
            else if (c == '?') c = processing_instruction();
            else if (c == '!') c = bang_markup();
            else c = start_tag(c);
            continue;
        }
        if (!open_elements.count) parse_error(XM_ORPHAN, __LINE__);
        // text up to the next "<"
        uint32_t brackets = 0;
        while (c && c != '<') {
            // A reference breaks the run of brackets, so "]]&gt;" is allowed where "]]>" itself is
            // not.
            if (c == '&') { c = read_reference(text); brackets = 0; continue; }
            if (c == '>' && brackets >= 2) parse_error(XM_CDATA_END, __LINE__);
            // Counts brackets in a row, so "]]]>" is caught as well.
            brackets = c == ']' ? brackets + 1 : 0;
            put32(text, c);
            c = next_char();
        }
    }
    // The text ended while some element still waits for its end tag.
    if (open_elements.count) parse_error(XM_IMBALANCE, __LINE__);
    flush_text(true);
    // the matrix, filled cell by cell; every cell is valid before the next allocation
    temps_node m;
    // Held on the temporaries list so that it survives the allocations below. They may move it,
    // which is why each store takes the address from m again.
    temps_push(&m, pocket_alloc_matrix(ET_NESTED, rows.count, 5));
    // A nested array without elements still has one item word, and it needs a valid value.
    if (!rows.count) static_cast<word*>(pocket_data(as_pocket(m.pocket)))[0] = as_word(add_ref(shared_empty_numeric()));
    for (uint64_t r = 0; r < rows.count; r++) {
        xml_row row = rows.data[r];
        pocket* cells[5];
        cells[0] = scalar_int_array(row.level);
        static_cast<word*>(pocket_data(as_pocket(m.pocket)))[5 * r] = as_word(cells[0]);
        cells[1] = pool_text(row.tag_at, row.tag_length);
        static_cast<word*>(pocket_data(as_pocket(m.pocket)))[5 * r + 1] = as_word(cells[1]);
        cells[2] = row.data_at < 0 ? add_ref(shared_empty_char()) : pool_text(uint64_t(row.data_at), row.data_length);
        static_cast<word*>(pocket_data(as_pocket(m.pocket)))[5 * r + 2] = as_word(cells[2]);
        temps_node a;
        // The attribute matrix needs a hold of its own while its names and values are allocated.
        temps_push(&a, pocket_alloc_matrix(ET_NESTED, row.attr_count, 2));
        if (!row.attr_count) static_cast<word*>(pocket_data(as_pocket(a.pocket)))[0] = as_word(add_ref(shared_empty_char()));
        for (uint64_t k = 0; k < row.attr_count; k++) {
            xml_attr at = attrs.data[row.attr_first + k];
            pocket* nm = pool_text(at.name_at, at.name_length);
            static_cast<word*>(pocket_data(as_pocket(a.pocket)))[2 * k] = as_word(nm);
            pocket* vl = pool_text(at.value_at, at.value_length);
            static_cast<word*>(pocket_data(as_pocket(a.pocket)))[2 * k + 1] = as_word(vl);
        }
        // Nothing is allocated between this release of the hold and the store into the result, so
        // the address stays good. The holds are taken off in the reverse order, this one before m.
        temps_pop(&a);
        static_cast<word*>(pocket_data(as_pocket(m.pocket)))[5 * r + 3] = a.pocket;
        cells[4] = scalar_int_array(row.type);
        static_cast<word*>(pocket_data(as_pocket(m.pocket)))[5 * r + 4] = as_word(cells[4]);
    }
    temps_pop(&m);
    // The old result is released only now, when the new one is complete.
    release_register(Rslt);
    Rslt.pocket = m.pocket;
}

// ---- export ----
struct writer {
    // The column counts characters since the last separator and decides where long data is broken;
    // the indent is that of the last line started.
    uint64_t column;
    int64_t last_indent;
    uint64_t row;
};
writer wr;

inline void out(uint32_t c) {
    put32(text, c);
    wr.column = c == separator ? 0 : wr.column + 1;
}
void out_ascii(const char* s) { while (*s) out(uint8_t(*s++)); }

[[noreturn]] void export_error(int message, int line) {
    char b[48];
    // The row is shown counted from the index origin: the third row is 3 with origin 1 and 2 with
    // origin 0.
    snprintf(b, sizeof b, " in row %llu", (unsigned long long)(wr.row + uint64_t(index_origin())));
    char16_t suffix[48];
    int k = 0;
    while ((suffix[k] = char16_t(b[k]))) k++;
    signal_error(ERR_DOMAIN, MSG_BASE + message, 0, SRC, line, suffix);
}

int open_mode() { return open_elements.count ? open_elements.data[open_elements.count - 1].mode : opt_whitespace; }

// Starts a new line, two spaces deeper for each open element. In preserve mode it writes nothing,
// because added blanks would become data.
void newline_indent(bool closing, int less) {
    if (open_mode() == WS_PRESERVE) return;
    int64_t n = 2 * (int64_t(open_elements.count) - less);
    // An end tag gets its own line only if something deeper was written since. For
    // "<a><b>x</b></a>" the line of b has indent 2, so its end tag (2) stays there, while that of
    // a (0) starts a new line.
    if (closing && n >= wr.last_indent) return;
    wr.last_indent = n;
    // The very first line needs no line break before it.
    if (text.count) out(separator);
    // Indentation stops at 60 spaces, however deep the nesting.
    for (int64_t k = 0; k < n && k < 60; k++) out(' ');
}

void close_tags(uint64_t level) {
    while (open_elements.count > level) {
        // The element comes off before the indent is computed, so its end tag lines up with its
        // start tag.
        xml_open e = open_elements.data[--open_elements.count];
        newline_indent(true, 0);
        out('<');
        out('/');
        for (uint64_t k = 0; k < e.name_length; k++) out(pool.data[e.name_at + k]);
        out('>');
    }
}

bool simple_numeric_scalar(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) != 0) return false;
    unsigned t = pocket_type(p);
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64 || t == ET_FLOAT64;
}
double scalar_value(pocket* p) {
    // a character is no number: NaN equals nothing
    return element_double(pocket_data(p), pocket_type(p), 0, __builtin_nan(""));
}
// A number as the session shows it: high minus, exponent E.
uint64_t number_text(double x, uint32_t* o) {
    char b[40];
    double_conversion::DoubleToStringConverter conv(double_conversion::DoubleToStringConverter::NO_FLAGS, "∞", "?", 'E',
                                                    -6, 21, 0, 0);
    double_conversion::StringBuilder sb(b, sizeof b);
    // The shortest digits that read back as the same number. With the limits -6 and 21, 1e20 is
    // written out in full and 1e21 becomes 1E21.
    conv.ToShortest(x, &sb);
    sb.Finalize();
    uint64_t n = 0;
    // Both the sign and a negative exponent get the high minus: 1e-7 becomes 1E¯7.
    for (const char* s = b; *s; s++) o[n++] = *s == '-' ? 0xAF : uint8_t(*s);
    return n;
}

bool is_name_text(pocket* p) {
    uint64_t n = pocket_element_count(p);
    if (!n || !name_start(pocket_char(p, 0))) return false;
    for (uint64_t k = 1; k < n; k++)
        if (!name_char(pocket_char(p, k))) return false;
    return true;
}

// Writes a value (attribute or data) with its escapes.
void out_escaped(pocket* p, bool attribute, int mode, bool opened) {
    uint64_t n = pocket_element_count(p);
    uint64_t a = 0, b = n;
    // Attribute values are never trimmed, only data outside preserve mode.
    if (!attribute && mode != WS_PRESERVE) {
        while (a < b && is_ws(pocket_char(p, a))) a++;
        while (b > a && is_ws(pocket_char(p, b - 1))) b--;
    }
    // The whole value is checked, trimmed blanks included, before any of it is written.
    for (uint64_t k = 0; k < n; k++)
        if (!xml_char(pocket_char(p, k))) export_error(attribute ? XM_VALUE_CHAR : XM_DATA_CHAR, __LINE__);
    if (a == b) return;
    // Data of an element's own row follows its start tag directly; a text row starts a new line.
    if (!attribute && !opened) newline_indent(false, 0);
    uint32_t previous = 0;
    for (uint64_t k = a; k < b; k++) {
        uint32_t c = pocket_char(p, k);
        if (!attribute && mode == WS_STRIP && is_ws(c)) {
            while (k + 1 < b && is_ws(pocket_char(p, k + 1))) k++;
            // A run of blanks becomes one space, or a line break once 70 columns are reached.
            // Inside its own element the new line is indented like the start tag, so the end tag
            // can still follow on that line.
            if (wr.column < 70) out(' ');
            else newline_indent(false, opened ? 1 : 0);
            previous = c;
            continue;
        }
        switch (c) {
            case '&': out_ascii("&amp;"); break;
            case '<': out_ascii("&lt;"); break;
            case '>': out_ascii("&gt;"); break;
            // Values are always written between double quotes, so only there must this character
            // be escaped.
            case '"': if (attribute) out_ascii("&quot;"); else out(c); break;
            case 27: out('&'); break;
            // A line feed goes out as a carriage return, and as nothing right after one, so CR LF
            // is not doubled.
            case 10: if (previous != 13) out(13); break;
            default: out(c);
        }
        previous = c;
    }
}

void xml_export() {
    pocket* a = as_pocket(Rarg.pocket);
    if (!pocket_is_array(a) || pocket_rank(a) < 1 || pocket_rank(a) > 2) plain_error(XM_RIGHT, __LINE__);
    // A vector is taken as a matrix of one row, its length being the number of columns.
    uint64_t rows_n = pocket_rank(a) == 2 ? a->w[0] : 1, cols = pocket_rank(a) == 2 ? a->w[1] : a->w[0];
    if (cols < 3 || cols > 5) plain_error(XM_COLUMNS, __LINE__);
    // An argument without rows may be of any type; it gives an empty text.
    if (rows_n && pocket_kind_of(a) != KIND_NESTED_ARRAY) plain_error(XM_RIGHT, __LINE__);
    wr = writer{0, -1, 0};
    bool any_opened = false;
    int64_t last_opened_level = -1;
    for (uint64_t r = 0; r < rows_n; r++) {
        wr.row = r;
        word* cells = static_cast<word*>(pocket_data(as_pocket(Rarg.pocket))) + r * cols;
        pocket* lv = as_pocket(cells[0]);
        if (!simple_numeric_scalar(lv)) export_error(XM_LEVEL_NUM, __LINE__);
        double lx = scalar_value(lv);
        if (lx != std::floor(lx) || std::fabs(lx) > 2147483647) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        int64_t level = int64_t(lx);
        if (level < 0) export_error(XM_LEVEL_NEG, __LINE__);
        if (!any_opened && level != 0) export_error(XM_OUTER, __LINE__);
        // A row may be at most one level below the last element opened: after an element at level
        // 1, level 2 is accepted and 3 is not.
        if (any_opened && level > last_opened_level + 1) export_error(XM_LEVEL_STEP, __LINE__);
        // A row at level n keeps n elements open, so deeper ones and the previous one at the same
        // level are closed first.
        close_tags(uint64_t(level));
        pocket* tag = as_pocket(cells[1]);
        if (!pocket_is_array(tag) || !is_simple_char(tag) || pocket_rank(tag) > 1) export_error(XM_TAG_TEXT, __LINE__);
        bool opened = false;
        uint64_t tn = pocket_element_count(tag);
        // An empty tag marks a text row, which opens nothing and belongs to the element still
        // open.
        if (tn) {
            newline_indent(false, 0);
            out('<');
            uint32_t first = pocket_char(tag, 0);
            // Kept markup carries its own first and last marks, so it is copied between brackets
            // unchecked and opens no element.
            if (first == '!' || first == '?') {
                for (uint64_t k = 0; k < tn; k++) out(pocket_char(tag, k));
                out('>');
            } else {
                if (!is_name_text(tag)) export_error(XM_TAG_NAME, __LINE__);
                uint64_t at = pool.count;
                // The copy in the pool is for the end tag, which close_tags writes later.
                for (uint64_t k = 0; k < tn; k++) { put32(pool, pocket_char(tag, k)); out(pocket_char(tag, k)); }
                int mode = open_mode();
                grow_list(&open_elements.data, &open_elements.capacity, open_elements.count + 1, 16);
                // Goes on the list before the attributes are written, so that xml:space can change
                // the mode of this entry.
                open_elements.data[open_elements.count++] = xml_open{0, at, tn, mode, false, false};
                opened = true;
            }
        }
        cells = static_cast<word*>(pocket_data(as_pocket(Rarg.pocket))) + r * cols;
        if (cols >= 4) {
            pocket* at = as_pocket(cells[3]);
            // No attributes can be shown by an empty array or by the scalar 0.
            bool none = !pocket_is_array(at) || (pocket_rank(at) >= 1 && at->w[0] == 0) ||
                        (pocket_kind_of(at) == KIND_SIMPLE_ARRAY && pocket_rank(at) == 0 && scalar_value(at) == 0);
            if (pocket_is_array(at) && pocket_rank(at) >= 1 && at->w[0] == 0) none = true;
            if (!none) {
                if (pocket_kind_of(at) != KIND_NESTED_ARRAY || pocket_rank(at) < 1 || pocket_rank(at) > 2) export_error(XM_ATTR_ARRAY, __LINE__);
                // A vector of two items is one name and value; a matrix has one pair in each row.
                uint64_t an = pocket_rank(at) == 2 ? at->w[0] : 1, ac = pocket_rank(at) == 2 ? at->w[1] : at->w[0];
                if (ac != 2) export_error(XM_ATTR_COLS, __LINE__);
                if (!opened) export_error(XM_ATTR_NO_TAG, __LINE__);
                for (uint64_t k = 0; k < an; k++) {
                    pocket* nm = as_pocket(static_cast<word*>(pocket_data(at))[2 * k]);
                    pocket* vl = as_pocket(static_cast<word*>(pocket_data(at))[2 * k + 1]);
                    if (!pocket_is_array(nm) || !is_simple_char(nm) || pocket_rank(nm) > 1) export_error(XM_ATTR_NAME_TEXT, __LINE__);
                    if (!pocket_element_count(nm)) export_error(XM_ATTR_NAME_EMPTY, __LINE__);
                    if (!is_name_text(nm)) export_error(XM_ATTR_NAME, __LINE__);
                    bool space = text_equals(nm, "xml:space");
                    out(' ');
                    for (uint64_t q = 0; q < pocket_element_count(nm); q++) out(pocket_char(nm, q));
                    out('=');
                    out('"');
                    if (pocket_is_array(vl) && simple_numeric_scalar(vl)) {
                        uint32_t digits[40];
                        uint64_t dn = number_text(scalar_value(vl), digits);
                        for (uint64_t q = 0; q < dn; q++) out(digits[q]);
                    } else {
                        if (!pocket_is_array(vl) || !is_simple_char(vl) || pocket_rank(vl) > 1) export_error(XM_ATTR_VALUE, __LINE__);
                        if (space) {
                            if (text_equals(vl, "default")) open_elements.data[open_elements.count - 1].mode = opt_whitespace;
                            else if (text_equals(vl, "preserve")) open_elements.data[open_elements.count - 1].mode = WS_PRESERVE;
                            else export_error(XM_SPACE_VALUE, __LINE__);
                        }
                        out_escaped(vl, true, WS_PRESERVE, opened);
                    }
                    out('"');
                }
            }
        }
        // The start tag stays open until here because the attributes go inside it.
        if (opened) {
            out('>');
            any_opened = true;
            last_opened_level = level;
        }
        pocket* data = as_pocket(cells[2]);
        if (pocket_is_array(data) && simple_numeric_scalar(data)) {
            uint32_t digits[40];
            uint64_t dn = number_text(scalar_value(data), digits);
            if (!open_elements.count) export_error(XM_ORPHAN, __LINE__);
            // A number in a text row starts a line of its own, as text does in out_escaped.
            if (!opened) newline_indent(false, 0);
            for (uint64_t q = 0; q < dn; q++) out(digits[q]);
        } else {
            if (!pocket_is_array(data) || !is_simple_char(data) || pocket_rank(data) > 1) export_error(XM_DATA, __LINE__);
            // Empty data is fine outside all elements, as in the row of a comment before the
            // outermost one.
            if (pocket_element_count(data) && !open_elements.count) export_error(XM_ORPHAN, __LINE__);
            // By now open_mode gives the element's own mode, with any xml:space of this row
            // applied.
            out_escaped(data, false, open_mode(), opened);
        }
        // The type is only checked to be a number; the output is decided by the tag and the data.
        if (cols == 5) {
            pocket* ty = as_pocket(cells[4]);
            if (!pocket_is_array(ty) || !simple_numeric_scalar(ty)) export_error(XM_TYPE, __LINE__);
        }
    }
    close_tags(0);
    uint32_t bits = 0;
    for (uint64_t k = 0; k < text.count; k++) bits |= text.data[k];
    unsigned type = bits >= 0x10000 ? ET_WCHAR32 : bits >= 0x100 ? ET_WCHAR16 : ET_WCHAR8;
    pocket* p = text.count ? pocket_alloc(type, 1, text.count) : add_ref(shared_empty_char());
    for (uint64_t k = 0; k < text.count; k++) {
        uint32_t c = text.data[k];
        if (type == ET_WCHAR8) static_cast<uint8_t*>(pocket_data(p))[k] = uint8_t(c);
        else if (type == ET_WCHAR16) static_cast<uint16_t*>(pocket_data(p))[k] = uint16_t(c);
        else static_cast<uint32_t*>(pocket_data(p))[k] = c;
    }
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

}  // namespace

void quad_xml() {
    // Starts from empty buffers whatever the last call left.
    free_all();
    // Defaults come first, then the variant options, then the left argument, so the later source
    // wins.
    opt_whitespace = WS_STRIP;
    opt_markup_preserve = 0;
    opt_entity_preserve = 0;
    separator = avu_code_of_index(3);
    // The hook is in place before the options are read, since errors there must also free the
    // buffers and reach the earlier hook.
    hook_before = one_shot_error_hook;
    one_shot_error_hook = cleanup_hook;
    variant_apply_options(si_top(), option_names, 0, variant_option, nullptr);
    left_options();
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    // A simple character vector is XML text to parse, even an empty one, which gives a matrix with
    // no rows. Other arrays are checked and exported.
    if (r && pocket_is_array(r) && is_simple_char(r) && pocket_rank(r) == 1) xml_parse();
    else if (r) xml_export();
    else plain_error(XM_RIGHT, __LINE__);
    free_all();
    // On a normal end the earlier hook goes back; the buffers are already freed, so cleanup_hook
    // has nothing left to do.
    one_shot_error_hook = hook_before;
    hook_before = nullptr;
}
