// The array stream beyond arrays: defined functions, dfns, derived functions,
// namespaces and their names, written as pocket images whose references
// follow as images of their own. Definitions travel as their lines and are
// fixed again by the reader, so that no code is ever taken from the bytes;
// names bind in the namespace being read.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "iosys_objects.h"
#include "dfn.h"
#include "error.h"
#include "fnbody.h"
#include "heap.h"
#include "nameclass.h"
#include "names.h"
#include "objtree.h"
#include "op.h"
#include "root.h"
#include "source_ref.h"
#include "structural.h"
#include "traverse.h"
#include "evaluator.h"
#include "text.h"
#include "tokens.h"

int stream_item_nesting = 0;

namespace {

constexpr const char* SRC = "iosys";
constexpr int32_t M_CANNOT = 386, M_NOT_SELF_CONTAINED = 388, M_OBJECT_ORIENTED = 392, M_GUI = 393;
constexpr word ITEM_FOLLOWS = STREAM_ITEM_FOLLOWS;
constexpr uint64_t MARKER_FLAGS = STREAM_MARKER_FLAGS, MARKER_WORDS = STREAM_MARKER_WORDS;
constexpr uint64_t TOKEN_POCKET_WORDS = STREAM_TOKEN_POCKET_WORDS;
constexpr uint64_t NAME_UNITS_MAX = STREAM_NAME_UNITS_MAX;
// Position in the shared-constant list of the null namespace.
constexpr int SC_NULL_OBJECT = 8;
// The name an unnamed dfn is fixed under while it is read.
constexpr char32_t STAND_IN_NAME = U'⍙';
// Namespace flags a stream carries: only whether it is a representation.
constexpr uint64_t SPACE_FLAGS_KEPT = NSF_UNATTACHED;

[[noreturn]] void refuse(int32_t message, int line) { signal_error(ERR_DOMAIN, message, 0, SRC, line); }

void put_words(const word* w, uint64_t n) { stream_put(w, n * 8); }
void put_empty() {
    word zero = 0;
    stream_put(&zero, 8);
}
word get_word() {
    word w = 0;
    stream_get(&w, 8);
    return w;
}

// ---- the object tree: namespaces and dfns numbered as they are met ----
int64_t tree_find(pocket* p) {
    pocket* n = object_tree_node_of(as_word(p));
    return n ? int64_t(object_tree_ordinal(n)) : -1;
}

// Writes the marker before a record; true when the record was written
// before and the marker stands for it.
bool write_marker(pocket* p) {
    int64_t d = object_tree_intern(p);
    word m[3] = {MARKER_WORDS, MARKER_FLAGS, word(d < 0 ? 0 : d == 0 ? -1 : d)};
    put_words(m, 3);
    return d >= 0;
}

// Word i of the pocket in *slot written as an image of its own.
void write_word_item(word* slot, int i) {
    temps_node t;
    temps_push(&t, nullptr);
    word v = pword(as_pocket(*slot), i);
    if (is_pocket_word(v)) add_ref(as_pocket(v));
    t.pocket = v;
    stream_write_item(&t.pocket);
    temps_pop(&t);
    release_word(t.pocket);
}

// ---- writer ----
void write_name(pocket* p) {
    const char16_t* text = sn_name(p);
    uint64_t room = (pocket_block_words(p) * 8 - uint64_t(reinterpret_cast<const char*>(text) - reinterpret_cast<const char*>(p))) / 2;
    uint64_t n = 0;
    while (n < room && text[n]) n++;
    if (n == 0 || n > NAME_UNITS_MAX) refuse(M_CANNOT, __LINE__);
    uint64_t words = (n + 1 + 3) / 4;
    word head[2] = {3 + words, (p->flags & (SN_CLASS_MASK | SN_SYSVAR_MASK)) | KIND_TREE_NODE | SN_WIDE};
    put_words(head, 2);
    char16_t buffer[4 * 16];
    for (uint64_t at = 0; at < words * 4; at += 64) {
        uint64_t m = words * 4 - at < 64 ? words * 4 - at : 64;
        for (uint64_t k = 0; k < m; k++) buffer[k] = at + k < n ? text[at + k] : 0;
        stream_put(buffer, m * 2);
    }
}

// The lines a definition is made from again when read: a stream never
// carries code to run as it stands, only text the reader fixes itself.
void write_lines_of(word* slot, bool dfn) {
    temps_node t;
    temps_push(&t, nullptr);
    if (dfn) {
        bool unnamed = !dfn_written_name(as_pocket(*slot));
        t.pocket = as_word(dfn_source_lines(as_pocket(*slot)));
        if (unnamed) {
            // a dfn is fixed from text only under a name: an unnamed one
            // travels under a stand-in the reader drops again
            pocket* first = as_pocket(static_cast<word*>(pocket_data(as_pocket(t.pocket)))[0]);
            uint64_t n = pocket_element_count(first);
            pocket* line = pocket_alloc(ET_WCHAR32, 1, n + 2);
            first = as_pocket(static_cast<word*>(pocket_data(as_pocket(t.pocket)))[0]);
            uint32_t* c = static_cast<uint32_t*>(pocket_data(line));
            c[0] = STAND_IN_NAME;
            c[1] = U'←';
            for (uint64_t k = 0; k < n; k++) c[2 + k] = uint32_t(char_array_item_code(first, k));
            word* cell = &static_cast<word*>(pocket_data(as_pocket(t.pocket)))[0];
            word old = *cell;
            *cell = as_word(line);
            release_word(old);
        }
    } else {
        unsigned n = body_line_count(record_body(as_pocket(*slot)));
        pocket* v = pocket_alloc(ET_NESTED, 1, n);
        memset(pocket_data(v), 0, (n ? n : 1) * sizeof(word));
        t.pocket = as_word(v);
        for (unsigned i = 0; i < n; i++) {
            pocket* line = body_line_text(as_pocket(*slot), i);
            static_cast<word*>(pocket_data(as_pocket(t.pocket)))[i] = as_word(line);
        }
    }
    stream_write_item(&t.pocket);
    temps_pop(&t);
    release_word(t.pocket);
}

// Lines a source reference can carry into a stream: a script's lines, not a
// link to a file of this workspace's.
bool portable_source(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(v)) != 1)
        return false;
    pocket* lines = as_pocket(v);
    for (uint64_t i = 0; i < pocket_element_count(lines); i++) {
        word w = static_cast<word*>(pocket_data(lines))[i];
        if (!is_pocket_word(w) || !is_simple_char_array(as_pocket(w)) || pocket_rank(as_pocket(w)) > 1) return false;
    }
    return true;
}

void write_function(word* slot) {
    pocket* p = as_pocket(*slot);
    if (record_layout_version(p) != FR_VERSION) refuse(M_CANNOT, __LINE__);
    // class attributes stay with the class the function belongs to
    word head[2] = {FR_WORDS, p->flags & ~(FR_HAS_ATTRIBUTES_WORD | FR_SOURCE_IN_SCRIPT | FR_GENERATED) & 0xFFFFFFFFu};
    put_words(head, 2);
    write_lines_of(slot, false);
    word stamp = pword(as_pocket(*slot), FR_FIX_TIME);
    put_words(&stamp, 1);
    // where the lines came from: the source's lines (an empty character
    // vector when there are none the stream can carry), first and count
    word r = pword(as_pocket(*slot), FR_SOURCE);
    bool carried = is_source_ref(r) && portable_source(pword(as_pocket(r), SRC_REF_SOURCE));
    temps_node hr;
    temps_push(&hr, carried ? add_ref(as_pocket(r)) : nullptr);
    if (carried) {
        write_word_item(&hr.pocket, SRC_REF_SOURCE);
    } else {
        hr.pocket = as_word(pocket_alloc(ET_CHAR8, 1, 0));
        stream_write_item(&hr.pocket);
    }
    word range[2] = {carried ? pword(as_pocket(hr.pocket), SRC_REF_FIRST) : 0,
                     carried ? pword(as_pocket(hr.pocket), SRC_REF_COUNT) : 0};
    put_words(range, 2);
    temps_pop(&hr);
    release_word(hr.pocket);
}

void write_token_pocket(word* slot) {
    pocket* p = as_pocket(*slot);
    word w[5] = {TOKEN_POCKET_WORDS, p->flags & 0xFFFFFFFFu, 0, 0, 0};
    for (int i = 0; i < 3; i++) {
        word v = pword(p, TP_LEFT + i);
        w[2 + i] = v < SMALL_CODE_LIMIT ? v : ITEM_FOLLOWS;
    }
    put_words(w, 5);
    for (int i = TP_LEFT; i <= TP_RIGHT; i++)
        if (pword(as_pocket(*slot), i) >= SMALL_CODE_LIMIT) write_word_item(slot, i);
}

// Namespaces the value itself holds (not met through another namespace's
// names), by their number in the object tree: what they own travels with
// them, and a name inside the stream may refer to any of those only.
// (malloc'd: it grows with the value, and no error unwinding owns it)
uint64_t* anchored = nullptr;
uint64_t anchored_count = 0, anchored_room = 0;
int space_names_depth = 0;

void note_anchored(int64_t i) {
    if (anchored_count == anchored_room) {
        uint64_t room = anchored_room ? 2 * anchored_room : 64;
        auto* grown = static_cast<uint64_t*>(realloc(anchored, room * sizeof(uint64_t)));
        if (!grown) signal_error(ERR_WS_FULL, 0, 0, SRC, __LINE__);
        anchored = grown;
        anchored_room = room;
    }
    anchored[anchored_count++] = uint64_t(i);
}

bool anchored_at(int64_t i) {
    for (uint64_t k = 0; k < anchored_count; k++)
        if (anchored[k] == uint64_t(i)) return true;
    return false;
}

bool space_anchored(pocket* ns) {
    for (int guard = 0; ns && guard <= MAX_SPACE_ANCESTORS + 1; guard++, ns = space_parent(ns)) {
        if (ns_flags(ns) & (NSF_UNATTACHED | NSF_NULL)) return true;
        int64_t i = tree_find(ns);
        if (i >= 0 && anchored_at(i)) return true;
    }
    return false;
}

// The names of a namespace with a value: each name's image, then its value;
// an empty slot ends them.
void write_space_names(word* slot) {
    word h = pword(as_pocket(*slot), NS_TREE);
    if (is_pocket_word(h) && pocket_kind_of(as_pocket(h)) == KIND_TREE_NODE) {
        temps_node at;
        temps_push(&at, as_pocket(h));
        add_ref(as_pocket(h));
        symtree_to_vine(as_pocket(h));
        for (;;) {
            word next = pword(as_pocket(at.pocket), SN_LEFT);
            if (!is_pocket_word(next)) break;
            add_ref(as_pocket(next));
            release_word(at.pocket);
            at.pocket = next;
            pocket* x = as_pocket(next);
            unsigned c = sn_class(x);
            if ((c != NC_VARIABLE && c != NC_FUNCTION && c != NC_OPERATOR && c != NC_NAMESPACE) ||
                !is_pocket_word(sn_value(x)))
                continue;
            write_name(x);
            space_names_depth++;
            write_word_item(&at.pocket, SN_VALUE);
            space_names_depth--;
        }
        temps_pop(&at);
        release_word(at.pocket);
        h = pword(as_pocket(*slot), NS_TREE);
        symtree_rebalance(as_pocket(h));
    }
    put_empty();
}

void write_namespace(word* slot) {
    pocket* ns = as_pocket(*slot);
    uint64_t f = ns_flags(ns);
    if (f & NSF_LINK_KEEPERS) refuse(M_OBJECT_ORIENTED, __LINE__);
    // the workspace and the session are never inside a value
    if (f & (NSF_ROOT | NSF_SESSION)) refuse(M_NOT_SELF_CONTAINED, __LINE__);
    if (is_pocket_word(pword(ns, NS_GUI))) refuse(M_GUI, __LINE__);
    bool met = write_marker(ns);
    if (space_names_depth == 0) note_anchored(tree_find(as_pocket(*slot)));
    if (met) return;
    ns = as_pocket(*slot);
    stream_note_space_flags(ns_flags(ns));
    word w[4] = {NS_WORDS, NS_RECORD_FLAGS, 8, ns_flags(ns) & (SPACE_FLAGS_KEPT | NSF_NULL)};
    put_words(w, 4);
    if (f & NSF_NULL) return;
    write_space_names(slot);
    write_word_item(slot, NS_NAME);
    write_word_item(slot, NS_DISPLAY);
}

void write_reference(word* slot) {
    pocket* ns = space_of_ref(*slot);
    if (!ns || !is_namespace_pocket(ns)) refuse(M_NOT_SELF_CONTAINED, __LINE__);
    if (ns_flags(ns) & NSF_LINK_KEEPERS) refuse(M_OBJECT_ORIENTED, __LINE__);
    if (ns_flags(ns) & (NSF_ROOT | NSF_SESSION)) refuse(M_NOT_SELF_CONTAINED, __LINE__);
    word head[2] = {NS_REF_WORDS, NS_REF_FLAGS};
    put_words(head, 2);
    write_word_item(slot, REF_TARGET);
}

void write_dfn(word* slot) {
    if (write_marker(as_pocket(*slot))) return;
    word w[3] = {DFN_WORDS, DFN_RECORD_TAG, dfn_written_name(as_pocket(*slot)) ? 0u : 1u};
    put_words(w, 3);
    write_lines_of(slot, true);
}

void write_record(word* slot) {
    pocket* p = as_pocket(*slot);
    if ((p->flags & 0xFFFF) == NS_RECORD_FLAGS) return write_namespace(slot);
    if ((p->flags & 0xFFFF) == NS_REF_FLAGS) return write_reference(slot);
    if (is_dfn_record(p)) return write_dfn(slot);
    refuse(M_CANNOT, __LINE__);
}

// ---- reader ----
// A fresh pocket of n words with the flags word, body cleared, in *slot.
pocket* new_object(word* slot, uint64_t n, word flags) {
    word* b = getspace(n);
    b[1] = 1;
    b[2] = flags;
    memset(b + 3, 0, (n - 3) * 8);
    *slot = as_word(reinterpret_cast<pocket*>(b));
    return reinterpret_cast<pocket*>(b);
}

// Reads an image into word i of the pocket in *slot.
void read_word_item(word* slot, int i) {
    temps_node t;
    temps_push(&t, nullptr);
    stream_read_item(&t.pocket);
    temps_pop(&t);
    pword(as_pocket(*slot), i) = t.pocket;
}

// Name text of n words into a new character vector held in *slot.
void read_name_text(word* slot, uint64_t words) {
    if (words == 0 || words * 4 > NAME_UNITS_MAX + 4 || words > stream_bytes_available() / 8) stream_invalid();
    pocket* v = pocket_alloc(ET_WCHAR16, 1, words * 4);
    *slot = as_word(v);
    stream_get(pocket_data(v), words * 8);
    v = as_pocket(*slot);
    const char16_t* t = static_cast<const char16_t*>(pocket_data(v));
    uint64_t n = 0;
    while (n < words * 4 && t[n]) n++;
    // the text ends in the last word, and no unit after its end is set
    if (n == 0 || n == words * 4 || (words * 4 - n) > 4) stream_invalid();
    // a name is made of name characters: no blank, dot, digit first or
    // punctuation, which would make a symbol no expression can reach; nor
    // the noncharacters U+FFFE and U+FFFF, since every name must sort before
    // the U+FFFF that ends a symbol tree
    const uint8_t* bits = ascii_name_bits();
    for (uint64_t k = 0; k < n; k++) {
        char16_t c = t[k];
        if (c < 0x80 ? !(bits[c] & (k == 0 ? 1 : 2)) : (c >= 0xD800 && c < 0xE000) || c >= 0xFFFE)
            stream_invalid();
    }
    pocket_shrink_to(v, n);
}

// A name met outside a namespace's names: the symbol of that name in the
// namespace being read (made when absent), or the system name.
void read_name(word* slot, uint64_t n, word flags) {
    if (!(flags & SN_WIDE)) stream_invalid();
    temps_node t;
    temps_push(&t, nullptr);
    read_name_text(&t.pocket, n - 3);
    pocket* text = as_pocket(t.pocket);
    pocket* node;
    if (static_cast<const char16_t*>(pocket_data(text))[0] == u'⎕') {
        node = lookup_trimmed_name(static_cast<const char16_t*>(pocket_data(text)), pocket_element_count(text));
        if (!node) stream_invalid();
    } else {
        node = lookup_name_array(new_symbol_node, text);
        if (!node) stream_invalid();
    }
    add_ref(node);
    temps_pop(&t);
    release_word(t.pocket);
    *slot = as_word(node);
}

bool holds_kind(pocket* p, int i, unsigned kind) {
    word v = pword(p, i);
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == kind;
}

// A vector of character vectors (or scalars), the lines of a definition.
bool lines_form(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(v)) != 1)
        return false;
    pocket* a = as_pocket(v);
    const word* items = static_cast<const word*>(pocket_data(a));
    for (uint64_t i = 0, n = pocket_element_count(a); i < n; i++)
        if (!is_pocket_word(items[i]) || !is_simple_char_array(as_pocket(items[i])) ||
            pocket_rank(as_pocket(items[i])) > 1)
            return false;
    return true;
}

// Reads the lines of a definition and fixes them in the namespace being
// read, as ⎕FX does but binding no name; the registers of the caller are
// kept. The definition (counted) goes into *slot; an item that is no lines,
// or lines that define nothing, make the stream invalid.
void read_definition(word* slot) {
    temps_node lines, rarg, rslt;
    temps_push(&lines, nullptr);
    stream_read_item(&lines.pocket);
    if (!lines_form(lines.pocket)) stream_invalid();
    temps_push(&rarg, nullptr);
    temps_push(&rslt, nullptr);
    rarg.pocket = Rarg.pocket;
    rarg.accessor = Rarg.accessor;
    rslt.pocket = Rslt.pocket;
    Rarg.pocket = lines.pocket;
    Rarg.accessor = 0;
    Rslt.pocket = 0;
    lines.pocket = 0;
    defn_fix(DEFN_STATE_QUAD_FX);
    word made = Rslt.pocket;
    Rslt.pocket = 0;
    release_register(Rarg);
    Rarg.pocket = rarg.pocket;
    Rarg.accessor = rarg.accessor;
    Rslt.pocket = rslt.pocket;
    rarg.pocket = rarg.accessor = rslt.pocket = 0;
    temps_pop(&rslt);
    temps_pop(&rarg);
    temps_pop(&lines);
    *slot = made;
}

// The permissions a lock keeps travel with the function; everything else
// is the fixing's own.
constexpr uint64_t FR_LOCK_BITS = FR_LOCKED | FR_MAY_SHOW | FR_MAY_SUSPEND;

// The source reference that follows a function of the current layout: the
// lines (character vectors, or an empty character vector for none) and a
// range inside them; into the function's slot.
void read_function_source(word* slot) {
    temps_node hs;
    temps_push(&hs, nullptr);
    stream_read_item(&hs.pocket);
    word range[2] = {get_word(), get_word()};
    pocket* v = is_pocket_word(hs.pocket) ? as_pocket(hs.pocket) : nullptr;
    if (v && is_simple_char_array(v) && pocket_element_count(v) == 0) {
        if (range[0] || range[1]) stream_invalid();
    } else {
        if (!portable_source(hs.pocket)) stream_invalid();
        uint64_t lines = pocket_element_count(v);
        if (range[0] > UINT32_MAX || range[1] > UINT32_MAX || range[0] + range[1] > lines) stream_invalid();
        source_ref_set(slot, &hs.pocket, uint32_t(range[0]), uint32_t(range[1]));
    }
    temps_pop(&hs);
    release_word(hs.pocket);
}

unsigned record_layout_version_of(word flags) { return unsigned((flags >> 28) & 0xF); }

void read_function(word* slot, uint64_t n, word flags) {
    // a stream written before the source word has the older layout's count
    bool with_source = n == uint64_t(FR_WORDS) && record_layout_version_of(flags) == FR_VERSION;
    bool older = n == uint64_t(FR_OLD_WORDS) && record_layout_version_of(flags) == FR_OLD_VERSION;
    if ((!with_source && !older) || (flags >> 32) || (flags & (FR_HAS_ATTRIBUTES_WORD | FR_SOURCE_IN_SCRIPT)))
        stream_invalid();
    read_definition(slot);
    word stamp = get_word();
    pocket* p = as_pocket(*slot);
    if (!is_function_record(p) || ((p->flags ^ flags) & 0xFFFF0)) stream_invalid();
    p->flags = (p->flags & ~FR_LOCK_BITS) | (flags & FR_LOCK_BITS);
    pword(p, FR_FIX_TIME) = stamp;
    if (with_source) read_function_source(slot);
}

}  // namespace

// A derived function read must be one the evaluator could have made: its
// operator one it runs as an operator (never the codes of its own frames),
// its operands primitive functions, functions or arrays.
bool primitive_function_code(word c) {
    return c > 0 && c < TK_FIRST_NAME && (monadic_handler_table[c] || dyadic_handler_table[c]);
}
bool operator_code(word c) {
    switch (c) {
    case 0: case 56: case 64: case 65: case 66: case 67: case 68: case 71: case 72: case 73: case 74: case 75:
    case 85: case 89: case 98: case 210: case 230: case 249: case 250: case 251: case 252: return true;
    default: return false;
    }
}

namespace {
bool function_value(word v) {
    if (v < SMALL_CODE_LIMIT) return primitive_function_code(v);
    pocket* p = as_pocket(v);
    return is_function_record(p) || is_dfn_record(p) || pocket_kind_of(p) == KIND_TOKEN_POCKET;
}
bool operand_value(word v) {
    if (v == 0 || function_value(v)) return true;
    if (v < SMALL_CODE_LIMIT) return false;
    unsigned k = pocket_kind_of(as_pocket(v));
    return k == KIND_SIMPLE_ARRAY || k == KIND_NESTED_ARRAY;
}

void read_token_pocket(word* slot, uint64_t n, word flags) {
    if (n != TOKEN_POCKET_WORDS || (flags & ~word(TP_TRAIN_FLAG | TP_CLOSED_FLAG)) != KIND_TOKEN_POCKET) stream_invalid();
    word w[3];
    for (word& x : w) x = get_word();
    pocket* p = new_object(slot, n, flags);
    for (int i = 0; i < 3; i++) {
        if (w[i] == ITEM_FOLLOWS) {
            read_word_item(slot, TP_LEFT + i);
            p = as_pocket(*slot);
            if (!is_pocket_word(pword(p, TP_LEFT + i))) stream_invalid();
        } else {
            // a pointer of the writer's workspace means nothing here
            pword(p, TP_LEFT + i) = w[i] < SMALL_CODE_LIMIT ? w[i] : 0;
        }
    }
    p = as_pocket(*slot);
    word code = pword(p, TP_CODE);
    bool code_ok = (flags & TP_TRAIN_FLAG) ? code == 0 || function_value(code)
                   : code < SMALL_CODE_LIMIT ? operator_code(code)
                                              : is_dfn_record(as_pocket(code)) || is_function_record(as_pocket(code));
    if (!code_ok || !operand_value(pword(p, TP_LEFT)) || !operand_value(pword(p, TP_RIGHT))) stream_invalid();
}

// The value a name of class c may hold.
bool fits_class(unsigned c, word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    unsigned k = pocket_kind_of(p);
    switch (c) {
    case NC_VARIABLE: return k == KIND_SIMPLE_ARRAY || k == KIND_NESTED_ARRAY;
    case NC_FUNCTION:
    case NC_OPERATOR: return k == KIND_EIGHT_REF || k == KIND_TOKEN_POCKET || is_dfn_record(p);
    case NC_NAMESPACE: return is_namespace_ref(p) || is_namespace_pocket(p);
    default: return false;
    }
}

void read_space_names() {
    for (;;) {
        int64_t n = int64_t(get_word());
        if (n == 0) return;
        word flags = get_word();
        if (n < 4 || (flags & 0xF) != KIND_TREE_NODE || !(flags & SN_WIDE)) stream_invalid();
        unsigned c = unsigned((flags & SN_CLASS_MASK) >> SN_CLASS_SHIFT);
        temps_node t, node, value;
        temps_push(&t, nullptr);
        read_name_text(&t.pocket, uint64_t(n) - 3);
        if (static_cast<const char16_t*>(pocket_data(as_pocket(t.pocket)))[0] == u'⎕') stream_invalid();
        pocket* x = lookup_name_array(new_symbol_node, as_pocket(t.pocket));
        if (!x) stream_invalid();
        temps_push(&node, add_ref(x));
        temps_push(&value, nullptr);
        stream_read_item(&value.pocket);
        if (!fits_class(c, value.pocket)) stream_invalid();
        x = as_pocket(node.pocket);
        release_slot(&sn_value(x));
        x = as_pocket(node.pocket);
        sn_set_class(x, NC_UNDEFINED);
        sn_value(x) = value.pocket;
        sn_set_class(x, c);
        temps_pop(&value);
        temps_pop(&node);
        release_word(node.pocket);
        temps_pop(&t);
        release_word(t.pocket);
    }
}

void read_namespace(word* slot, uint64_t n, word flags) {
    if (n != NS_WORDS || flags != NS_RECORD_FLAGS || get_word() != 8) stream_invalid();
    uint64_t f = get_word();
    if (f & ~(SPACE_FLAGS_KEPT | NSF_NULL)) stream_invalid();
    if (f & NSF_NULL) {
        // the null object carries nothing: it is this workspace's own
        *slot = as_word(add_ref(shared_constant(SC_NULL_OBJECT)));
        object_tree_intern(as_pocket(*slot));
        return;
    }
    *slot = as_word(new_namespace(nullptr));
    object_tree_intern(as_pocket(*slot));
    ns_flags(as_pocket(*slot)) |= f;
    push_space_frame();
    set_current_space(*slot);
    read_space_names();
    read_word_item(slot, NS_NAME);
    read_word_item(slot, NS_DISPLAY);
    pop_space_frame();
    // its own name is a symbol of its own tree, its display form text
    pocket* ns = as_pocket(*slot);
    if (pword(ns, NS_NAME) && !holds_kind(ns, NS_NAME, KIND_TREE_NODE)) stream_invalid();
    if (pword(ns, NS_DISPLAY) && !holds_kind(ns, NS_DISPLAY, KIND_SIMPLE_ARRAY)) stream_invalid();
}

void read_dfn(word* slot, uint64_t n, word flags) {
    word unnamed = get_word();
    if (n != DFN_WORDS || flags != DFN_RECORD_TAG || unnamed > 1) stream_invalid();
    read_definition(slot);
    if (!is_pocket_word(*slot) || !is_dfn_record(as_pocket(*slot))) stream_invalid();
    object_tree_intern(as_pocket(*slot));
    if (unnamed) {
        pocket* d = as_pocket(*slot);
        pword(d, DW_FLAGS) |= DF_UNNAMED;
        word node = pword(d, DW_NAME_NODE);
        pword(d, DW_NAME_NODE) = 0;
        release_word(node);
    }
}

// What follows a marker: the record it stands for, or the one it introduces.
void read_marked(word* slot) {
    int64_t v = int64_t(get_word());
    if (uint64_t(v) == 0xFFFFFFFFu) v = -1;
    if (v != 0) {
        if (v < -1) stream_invalid();
        word met = object_tree_object_at(v == -1 ? 0 : uint64_t(v));
        if (!is_pocket_word(met)) stream_invalid();
        *slot = as_word(add_ref(as_pocket(met)));
        return;
    }
    uint64_t n = get_word();
    word flags = get_word();
    if ((flags & 0xFFFF) == NS_RECORD_FLAGS) return read_namespace(slot, n, flags);
    if ((flags & 0xFFFF) == DFN_RECORD_TAG) return read_dfn(slot, n, flags);
    stream_invalid();
}

void read_reference(word* slot, uint64_t n, word flags) {
    if (n != NS_REF_WORDS || flags != NS_REF_FLAGS) stream_invalid();
    temps_node t;
    temps_push(&t, nullptr);
    stream_read_item(&t.pocket);
    if (!is_pocket_word(t.pocket) || !is_namespace_pocket(as_pocket(t.pocket))) stream_invalid();
    word r = pword(as_pocket(t.pocket), NS_OWN_REF);
    *slot = as_word(add_ref(as_pocket(is_pocket_word(r) ? r : t.pocket)));
    temps_pop(&t);
    release_word(t.pocket);
}

}  // namespace

void stream_objects_begin() {
    anchored_count = 0;
    space_names_depth = 0;
}

// Every namespace written must be one the value holds or one such a
// namespace owns: a name referring elsewhere would read back as a copy
// cut off from what it referred to.
void stream_objects_check() {
    object_tree_for_each(
        [](pocket* node, void*) {
            word w = ot_key(node, OT_SOURCE);
            if (!is_pocket_word(w)) return;
            pocket* p = as_pocket(w);
            if (is_namespace_pocket(p) && !space_anchored(p)) refuse(M_NOT_SELF_CONTAINED, __LINE__);
        },
        nullptr);
    anchored_count = 0;
}

uint64_t stream_write_object(word* slot, uint64_t) {
    pocket* p = as_pocket(*slot);
    switch (pocket_kind_of(p)) {
    case KIND_TREE_NODE:
        if (pocket_block_words(p) <= 6) refuse(M_CANNOT, __LINE__);
        write_name(p);
        return 0;
    case KIND_EIGHT_REF: write_function(slot); return 0;
    case KIND_INTERP_RECORD: write_record(slot); return 0;
    case KIND_TOKEN_POCKET: write_token_pocket(slot); return 0;
    default: refuse(M_CANNOT, __LINE__);
    }
}

uint64_t stream_read_object(word* slot, uint64_t n, word flags, uint64_t) {
    switch (unsigned(flags & 0xF)) {
    case KIND_TREE_NODE: read_name(slot, n, flags); return 0;
    case KIND_EIGHT_REF: read_function(slot, n, flags); return 0;
    case KIND_TOKEN_POCKET: read_token_pocket(slot, n, flags); return 0;
    case KIND_INTERP_RECORD:
        if ((flags & 0xFFFF) == MARKER_FLAGS && n == MARKER_WORDS) {
            read_marked(slot);
            return 0;
        }
        if ((flags & 0xFFFF) == NS_REF_FLAGS) {
            read_reference(slot, n, flags);
            return 0;
        }
        stream_invalid();
    default: stream_invalid();
    }
}
