// Names: what a name is, dotted name paths, the line's name list, and the
// tokeniser's handlers for names and ⎕ names.
#include "error.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "constants.h"
#include "sysnames.h"
#include "text.h"
#include "tokscan.h"

// ---- text of any character width ----

static unsigned char_width(unsigned type) {
    switch (type) {
        case ET_CHAR8: case ET_WCHAR8: return 1;
        case ET_WCHAR16: return 2;
        case ET_WCHAR32: return 4;
        // Zero marks a type that holds no characters. Callers test for it before char_at, whose
        // default branch would read such data as 32-bit units.
        default: return 0;
    }
}

static uint32_t char_at(const void* text, unsigned width, uint64_t i) {
    switch (width) {
        case 1: return static_cast<const uint8_t*>(text)[i];
        case 2: return static_cast<const uint16_t*>(text)[i];
        default: return static_cast<const uint32_t*>(text)[i];
    }
}

static inline bool name_start_char(uint32_t c) { return char_token_class(c) == 's'; }
// Class 's' may begin or continue a name; class 'p' may only continue one.
static inline bool name_char(uint32_t c) {
    uint8_t k = char_token_class(c);
    return k == 's' || k == 'p';
}

// Counts the leading characters of text that form a name, at most max_count. A result of 0 covers
// an empty text, a non-character type and a first character that cannot start a name; the count is
// tested before the first character is read.
uint64_t name_length(const void* text, unsigned type, uint64_t max_count) {
    unsigned width = char_width(type);
    if (!width || max_count == 0 || !name_start_char(char_at(text, width, 0))) return 0;
    uint64_t n = 1;
    while (n < max_count && name_char(char_at(text, width, n))) n++;
    return n;
}

// Walks a dotted path part by part, calling step on each with its kind: 0 for one hash, 1 for two,
// 2 for ⎕SE, 3 for a name before a dot, 4 for the final name. With #.ab.c the parts advance done
// to 2, then 5, and the result is 6. Text after the final name is left to the caller, so a+b gives
// 1. A path ending in a dot gives 0, though step has already run for its earlier parts.
uint64_t scan_name_path(const void* text, uint64_t length, unsigned type, name_path_step step, void* user) {
    unsigned width = char_width(type);
    if (!width) return 0;
    uint64_t done = 0;  // characters of the path before text
    for (;;) {
        if (length == 0) return 0;
        uint32_t c0 = char_at(text, width, 0);
        uint64_t part;
        int kind;
        if (c0 == U'⎕' && length >= 2 && fold_upper(char_at(text, width, 1)) == 'S' && length >= 3 &&
            fold_upper(char_at(text, width, 2)) == 'E') {
            // A root is only a prefix here: without a dot after it there is no path.
            if (length < 4 || !is_dot_char(char_at(text, width, 3))) return 0;
            part = 3;
            kind = 2;
        } else if (is_hash_char(c0)) {
            part = length >= 2 && is_hash_char(char_at(text, width, 1)) ? 2 : 1;
            kind = part == 2 ? 1 : 0;
            if (length <= part || !is_dot_char(char_at(text, width, part))) return 0;
        } else {
            part = name_length(text, type, length);
            if (part == 0) return 0;
            if (part == length || !is_dot_char(char_at(text, width, part))) {
                step(text, part, type, 4, user);
                return done + part;
            }
            kind = 3;
        }
        // The scan goes on from the address step returns, not from its own pointer, so a step may
        // hand back the same part at another place. The extra 1 skips the dot.
        const void* from = step(text, part, type, kind, user);
        text = static_cast<const uint8_t*>(from) + (part + 1) * width;
        length -= part + 1;
        done += part + 1;
    }
}

static const void* step_nothing(const void* start, uint64_t, unsigned, int, void*) { return start; }

uint64_t name_path_length(const void* text, unsigned type, uint64_t length) {
    return scan_name_path(text, length, type, step_nothing, nullptr);
}

// ---- the line's name list ----

static pocket* name_list() { return as_pocket(name_table_register); }

// The count sits in bits 4 to 15 of the flags, 12 bits, so 4095 is the largest that fits without
// spilling into the bits above.
static void set_name_list_count(pocket* l, uint64_t n) { l->flags = (l->flags & ~uint64_t(0xFFF0)) | (n << 4); }

void line_name_table_new() {
    discard_line_name_table();
    word* b = getspace(3 + NAME_LIST_FIRST_ROOM);
    pocket* l = reinterpret_cast<pocket*>(b);
    l->ref_count = 1;
    l->flags = KIND_POCKET_LIST;
    name_table_register = as_word(l);
}

// Room for one more entry: the list grows to 1023 entries once its first room
// is full, then by 1024 at a time, never beyond 4095. False when full.
static bool name_list_room() {
    pocket* l = name_list();
    uint64_t n = name_list_count(l);
    if (n >= NAME_LIST_MAX) return false;
    // The three words that are not entries are taken off, matching the size asked for in
    // line_name_table_new.
    uint64_t room = pocket_block_words(l) - 3;
    if (n < room) return true;
    // A full list of 1023 asks for 2047, then 3071, then 4095.
    uint64_t want = n < 1023 ? 1023 : n + 1024;
    if (want > NAME_LIST_MAX) want = NAME_LIST_MAX;
    pocket_resize(&name_table_register, want - room);
    return true;
}

// Appends the counted entry in *hold (the hold gives its count to the list).
static uint64_t name_list_append(temps_node* hold) {
    // The list is read from the register again, because name_list_room may just have resized it
    // through that register.
    pocket* l = name_list();
    uint64_t n = name_list_count(l);
    l->w[n] = hold->pocket;
    hold->pocket = 0;
    set_name_list_count(l, n + 1);
    return n;
}

// Gives the node's index in the line's list, adding it if absent, so a repeated name keeps one
// entry. The index remembered for the node avoids a search. NAME_LIST_MAX means the list is full,
// as real indexes stay below it.
uint64_t tokenise_name_index(pocket* node) {
    pocket* l = name_list();
    uint64_t n = name_list_count(l);
    uint64_t i = line_name_index(node);
    // a marker left by another list is not this list's
    if (i < n && l->w[i] == as_word(node)) return i;
    // The new entry's count is held on the temps chain while the list may grow, then passes to the
    // list.
    temps_node hold;
    temps_push(&hold, add_ref(node));
    if (!name_list_room()) {
        release_slot(&hold.pocket);
        temps_pop(&hold);
        return NAME_LIST_MAX;
    }
    i = name_list_append(&hold);
    temps_pop(&hold);
    push_line_name_marker();
    return i;
}

int64_t scan_enter_constant(temps_node* hold) {
    pocket* node = constant_intern(CONSTANT_INSERT, as_pocket(hold->pocket));
    if (node == constant_nil) scan_fail(ERR_INTERNAL, __LINE__);  // no constant table
    // the entry is the table's own array, so equal constants share it
    word array = hold->pocket;
    // The count on the table's array is taken before the old one is dropped, since both may be the
    // same array.
    hold->pocket = as_word(add_ref(as_pocket(pword(node, 5))));
    release_slot(&array);
    pocket* l = name_list();
    uint64_t n = name_list_count(l);
    for (uint64_t i = 0; i < n; i++) {
        // Interned arrays can be compared by address. On a match the list already owns a count, so
        // the held one is given back.
        if (l->w[i] != hold->pocket) continue;
        release_slot(&hold->pocket);
        return int64_t(i);
    }
    if (!name_list_room()) {
        release_slot(&hold->pocket);
        return -1;
    }
    return int64_t(name_list_append(hold));
}

int64_t scan_enter_text(const char32_t* text, uint64_t n, bool scalar_when_single) {
    bool scalar = scalar_when_single && n == 1;
    // One character becomes a scalar only when the caller asks; otherwise the result is a vector,
    // empty when n is 0.
    pocket* a = pocket_alloc(ET_WCHAR32, scalar ? 0 : 1, n);
    uint32_t* d = static_cast<uint32_t*>(pocket_data(a));
    for (uint64_t i = 0; i < n; i++) d[i] = text[i];
    temps_node hold;
    temps_push(&hold, a);
    int64_t index = scan_enter_constant(&hold);
    temps_pop(&hold);
    return index;
}

// ---- handlers ----

int scan_name() {
    scan_state& s = g_scan;
    uint64_t n = name_length(s.text + s.pos, ET_WCHAR32, s.len - s.pos);
    pocket* node = symbol_lookup(s.text + s.pos, n, ET_WCHAR32, new_symbol_node, 0);
    uint64_t index = tokenise_name_index(node);
    if (index >= NAME_LIST_MAX) return SCAN_TOO_MANY_NAMES;
    s.pos += n;
    // With TK_FIRST_NAME at 112, indexes 0 to 143 fit in one byte, 112 to 255. Index 144 is
    // written as 112, 0, 144, TK_LONG; the closing TK_LONG lets token_step_back recognise the four
    // bytes from their end.
    if (index + TK_FIRST_NAME <= 255) {
        scan_reserve(1);
        scan_put(uint8_t(TK_FIRST_NAME + index));
    } else {
        scan_reserve(4);
        scan_put(TK_FIRST_NAME);
        scan_put(uint8_t(index >> 8));
        scan_put(uint8_t(index));
        scan_put(TK_LONG);
    }
    // Set by scan_system_name after an unknown ⎕ name, whose letters arrive here as an ordinary
    // name. The flag is cleared first, so only this one name gets the blank.
    if (s.blank_after_name) {
        s.blank_after_name = false;
        int r = scan_unreadable(U" ", 1);
        if (r) return r;
    }
    scan_idiom_reset();
    return 0;
}

// The text as looked up (⎕ and the table's name) goes to the idiom recogniser.
static void feed_system_name(const char16_t* name) {
    scan_idiom_feed(U'⎕');
    for (; *name; name++) scan_idiom_feed(*name);
}

int scan_system_name() {
    scan_state& s = g_scan;
    uint64_t at = s.pos + 1;
    uint64_t n = name_length(s.text + at, ET_WCHAR32, s.len - at);
    // A ⎕ with no name after it is the quad itself, one byte.
    if (n == 0) {
        scan_idiom_feed(U'⎕');
        scan_reserve(1);
        scan_put(TK_QUAD);
        s.pos = at;
        return 0;
    }
    system_name_row row;
    bool known = n <= SYSTEM_NAME_MAX_LENGTH && system_name_typed(s.text + at, n, &row);
    unsigned code = known ? row.value & 0xFF : 0;
    // the quad and quote-quad entries of the variables cannot be typed as names
    if (known && row.cls == SYSNAME_VARIABLE && (code == 11 || code == 12 || code == 40)) known = false;
    // Only the ⎕ is consumed, as unreadable text; the cursor stops at the letters, which are then
    // scanned as a name of their own.
    if (!known) {
        int r = scan_unreadable(U"⎕", 1);
        if (r) return r;
        s.blank_after_name = true;
        s.pos = at;
        return 0;
    }
    // Indexed by the class of the table row, so the order here must follow the class numbers.
    static const uint8_t kind_token[4] = {TK_SYSFN, TK_SYSVAR, TK_SYSNILADIC, TK_NSREF};
    feed_system_name(row.name);
    scan_reserve(2);
    // The code goes before its token byte because streams are walked backwards: token_step_back
    // meets the token first and steps over two bytes.
    scan_put(uint8_t(code));
    scan_put(kind_token[row.cls & 3]);
    s.pos = at + n;
    return 0;
}
