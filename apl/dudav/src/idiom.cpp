// The idiom table, the tree of its patterns that the tokeniser walks, the
// walker's acceptance test, and the helpers the idiom routines share to run
// a phrase with its own primitives.
#include <cstring>
#include "aplmon.h"
#include "idiom.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "op.h"
#include "sysvars.h"
#include "tokens.h"
#include "selassign.h"

namespace {

// A row's index is the idiom's number: the tree stores it in the pattern's end node, idiom_call
// looks the handler up by it, and the token code is TK_IDIOM_BASE plus it. Moving a row therefore
// renumbers idioms. Rows with an empty pattern are left out of the tree but keep their place, so
// that the rows after them keep their numbers.
const idiom_record table[IDIOM_COUNT] = {
    {idiom_rank, -10, u"⍴⍴", u"idiom: rank"},
    {idiom_slash_iota, -10, u"/⍳", u"idiom: slash iota"},
    {idiom_slash_iota_rho, -10, u"/⍳⍴", u"idiom: slash iota rho"},
    {idiom_pick_each_enclose, -10, u"⊃¨⊂", u"idiom: pick each encl"},
    {idiom_sink, 32, u"{}", u"idiom: sink {}"},
    {idiom_lev, 32, u"{⍺}", u"idiom: lev {a}"},
    {idiom_dex, 32, u"{⍵}", u"idiom: dex {w}"},
    {idiom_pair, 32, u"{⍺⍵}", u"idiom: pair {a w}"},
    {idiom_zero, 32, u"{0}", u"idiom: zero {0}"},
    {idiom_zero_each, 33, u"{0}¨", u"idiom: zero each"},
    {idiom_join, 33, u",/", u"idiom: join (comma slash)"},
    {idiom_upper_right1, -10, u"⊃⌽", u"idiom: upper right (ml< 2)"},
    {idiom_upper_right2, -10, u"↑⌽", u"idiom: upper right (ml>=2)"},
    {idiom_lower_right1, -10, u"⊃⌽,", u"idiom: lower right (ml< 2)"},
    {idiom_lower_right2, -10, u"↑⌽,", u"idiom: lower right (ml>=2)"},
    {idiom_zero_shape, -10, u"0=⍴", u"idiom: zero shape"},
    {idiom_zero_rank, -10, u"0=⍴⍴", u"idiom: zero rank"},
    {idiom_zero_depth, -10, u"0=≡", u"idiom: zero depth"},
    {idiom_av_iota, -10, u"", u"idiom: []AV iota"},
    {idiom_split_trans_mix, -10, u"↓⍉↑", u"idiom: split trans mix"},
    {idiom_split_trans_first, -10, u"↓⍉⊃", u"idiom: split trans mix"},
    {idiom_leading_ones, -10, u"+/∧\\", u"idiom: leading ones"},
    {idiom_leading_ones, -10, u"", u"idiom: leading ones"},
    {idiom_leading_blanks, -10, u"+/∧\\' '=", u"idiom: leading blanks"},
    {idiom_leading_blanks, -10, u"", u"idiom: leading blanks"},
    {idiom_matrix_iota_fn, 32, u"{(↓⍺)⍳↓⍵}", u"idiom: matrix iota"},
    {idiom_no_blank_split, -10, u"~∘' '¨↓", u"idiom: no blank split"},
    {idiom_trailing_split, 32, u"{(+/∨\\' '≠⌽⍵)↑¨↓⍵}", u"idiom: no traling blank split"},
    {idiom_mask_blanks, -10, u"∧\\' '=", u"idiom: mask leading blanks"},
    {idiom_trim1, 32, u"{(∨\\' '≠⍵)/⍵}", u"idiom: trim leading blanks 1"},
    {idiom_trim2, 32, u"{(+/∧\\' '=⍵)↓⍵}", u"idiom: trim leading blanks 2"},
    {nullptr, -10, u"", u"idiom: (retained hash tables)"},
    {nullptr, -10, u"", u"idiom: (retained hash tables)"},
    {nullptr, -10, u"", u"idiom: (retained hash tables)"},
    {nullptr, -10, u"", u"idiom: (retained hash tables)"},
    {nullptr, -10, u"", u"idiom: (retained hash tables)"},
    {idiom_depth1, -10, u"1=≡", u"idiom: depth 1"},
    {idiom_depth01, -10, u"1=≡,", u"idiom: depth 0 or 1"},
    {idiom_null, -10, u"0∊⍴", u"idiom: null (0 in shape)"},
    {idiom_non_null, -10, u"~0∊⍴", u"idiom: non-null (not 0 in shape)"},
    {idiom_rows1, 33, u"⊃∘⍴¨", u"idiom: rows (first jot rho each)"},
    {idiom_rows2, 33, u"↑∘⍴¨", u"idiom: rows (first jot rho each)"},
    {idiom_append, 33, u",←", u"idiom: append (comma assign)"},
    {idiom_sort_up, 32, u"{⍵[⍋⍵]}", u"idiom: sort up vector"},
    {idiom_sort_down, 32, u"{⍵[⍒⍵]}", u"idiom: sort down vector"},
    {idiom_sort_up_rows, 32, u"{⍵[⍋⍵;]}", u"idiom: sort up matrix"},
    {idiom_sort_down_rows, 32, u"{⍵[⍒⍵;]}", u"idiom: sort down matrix"},
    {idiom_append_table, 33, u"⍪←", u"idiom: comma bar assign"},
    {idiom_join_table, 33, u"⍪/", u"idiom: comma bar slash"},
    {nullptr, -10, u"", u"0x0131"},
    {nullptr, -10, u"", u"0x0132"},
    {idiom_euler, -10, u"*○", u"idiom: Euler"},
    {idiom_left_slash, 33, u"⊣/", u"idiom: left slash"},
    {idiom_right_slash, 33, u"⊢/", u"idiom: right slash"},
    {idiom_left_slash_bar, 33, u"⊣⌿", u"idiom: left slash bar"},
    {idiom_right_slash_bar, 33, u"⊢⌿", u"idiom: right slash bar"},
    {idiom_first_empty, -10, u"0=⊃⍴", u"idiom: 1st dimension empty?"},
    {idiom_first_non_empty, -10, u"0≠⊃⍴", u"idiom: 1st dimension non-empty?"},
    {idiom_round, -10, u"⌊Á+", u"0x013a"},
    {idiom_tally_shape, -10, u"≢⍴", u"0x013b"},
    {idiom_drop_assign, 33, u"↓⍨←", u"0x013c"},
};

// The tree: a static root and one pool handed out from its top, filled once
// from the table before any line is read. 156 nodes serve this table; the
// pool leaves room.
constexpr unsigned POOL_NODES = 254;
idiom_node root_node;
idiom_node pool[POOL_NODES];
// Nodes handed out so far; the first is pool[253], the next pool[252].
unsigned pool_used = 0;

idiom_node* new_node(uint32_t c) {
    // Tested before the index is formed: the subtraction is unsigned and would wrap at 254 used
    // nodes.
    if (pool_used >= POOL_NODES) system_error(460);
    idiom_node* n = &pool[POOL_NODES - 1 - pool_used++];
    n->first_child = n->next_sibling = nullptr;
    // -1 stays on a node that is just a step towards longer patterns; insertion overwrites it
    // where a pattern ends.
    n->result = -1;
    n->ch = c;
    return n;
}

// Alternatives are appended at the end of a chain: chains keep the order in
// which the table first uses each character.
}  // namespace

// Walks one level per character and adds nodes from the first character that has no match. With /⍳
// already in the tree, /⍳⍴ passes through its two nodes and adds just one below ⍳. The pattern
// must not be empty, since rest[0] is used before any test for the end.
void idiom_trie_insert(const idiom_node** chain, const char16_t* rest, int i) {
    for (;;) {
        const idiom_node* at = *chain;
        // When no sibling matches, chain is left at the null link that ended the search, so
        // storing the new node there appends it to this level.
        while (at && at->ch != uint32_t(rest[0])) {
            chain = const_cast<const idiom_node**>(&at->next_sibling);
            at = *chain;
        }
        idiom_node* n = const_cast<idiom_node*>(at);
        if (!n) {
            n = new_node(rest[0]);
            *chain = n;
        }
        // An end node may also have children: /⍳ ends at the node through which /⍳⍴ goes on.
        // Setting the result leaves first_child alone, so the two can be inserted in either order.
        if (!rest[1]) {
            n->result = i;
            return;
        }
        chain = const_cast<const idiom_node**>(&n->first_child);
        rest++;
    }
}

namespace {
// The work is done in the constructor of a static object, which has to stay below the table, the
// pool and its counter in this file.
struct trie_builder {
    trie_builder() {
        idiom_node* root = &root_node;
        root->first_child = root->next_sibling = nullptr;
        // -2 marks the root and -3, set below, its children, so both differ from an inner node
        // (-1) and from an idiom's number (0 and up).
        root->result = -2;
        root->ch = 0xFFFF;
        // the tokeniser searches the root's children for a first character
        for (unsigned i = 0; i < IDIOM_COUNT; i++) {
            if (!table[i].pattern[0]) continue;
            // Room for 59 characters and the closing 0; a longer pattern needs a larger buffer
            // here and in idiom_display_form.
            char16_t text[60];
            unsigned k = 0;
            for (const char16_t* p = table[i].pattern; *p; p++) text[k++] = *p == u'Á' ? char16_t(0xC1) : *p;
            text[k] = 0;
            idiom_trie_insert(&root->first_child, text, int(i));
        }
        // This replaces whatever result insertion left on the first level, so a pattern of one
        // character would lose its number. The shortest patterns in the table have two.
        for (const idiom_node* n = root->first_child; n; n = n->next_sibling) const_cast<idiom_node*>(n)->result = -3;
        idiom_trie = root;
    }
} trie_builder_instance;

bool operator_name_token(unsigned index) {
    if (!is_pocket_word(name_table_register)) return false;
    pocket* t = as_pocket(name_table_register);
    // The bound allows for three words ahead of item 0: index 0 needs a block of at least four
    // words.
    if (3 + index >= pocket_block_words(t)) return false;
    word v = pocket_item(t, index);
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_TREE_NODE) return false;
    // The item may be a link to another node; the class is asked of the node at the end of the
    // links.
    return sn_class(follow_links(as_pocket(v))) == NC_OPERATOR;
}

}  // namespace

const uint8_t* idiom_left_byte = nullptr;
const uint8_t* idiom_line_first = nullptr;

const idiom_record& idiom_record_get(unsigned i) {
    if (i >= IDIOM_COUNT) signal_error(ERR_NONCE, 0, 0, "qsym", 67);
    return table[i];
}

int idiom_call(unsigned i, int query) {
    if (i >= IDIOM_COUNT || !table[i].handler) {
        // A query for a row without a handler just declines, and the phrase is run as ordinary
        // tokens; asking to evaluate such a row is an error.
        if (query) return 0;
        signal_error(ERR_NONCE, 0, 0, "qsym", 67);
    }
    // a selective assignment target traces its own primitives
    if (query && (selassi_target_offset || selassi_chain_group())) return 0;
    // A token pocket, the form idiom_derived builds for functions, is not a value an idiom can
    // work on. These tests are made for queries alone; an evaluation goes straight to the handler.
    if (query && ((is_pocket_word(Larg.pocket) && is_token_pocket(Larg.pocket)) ||
                  (is_pocket_word(Rarg.pocket) && is_token_pocket(Rarg.pocket))))
        return 0;
    return table[i].handler(query);
}

namespace {
// The last byte of the token left of the phrase; blanks between change
// nothing. nullptr at the line's start.
const uint8_t* left_token() {
    // The line is read backwards from a token's last byte. TK_WHITE takes two bytes and TK_NOP
    // one, hence the two step sizes.
    const uint8_t* q = idiom_left_byte;
    while (q && q > idiom_line_first && (*q == TK_WHITE || *q == TK_NOP)) q -= *q == TK_WHITE ? 2 : 1;
    // The test is <= because a step of two from the byte after the start lands before the start.
    if (!q || q <= idiom_line_first) return nullptr;
    return q;
}

bool function_name_token(unsigned index) {
    if (!is_pocket_word(name_table_register)) return false;
    pocket* t = as_pocket(name_table_register);
    if (3 + index >= pocket_block_words(t)) return false;
    word v = pocket_item(t, index);
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_TREE_NODE) return false;
    return sn_class(follow_links(as_pocket(v))) == NC_FUNCTION;
}
}  // namespace

bool idiom_left_function() {
    const uint8_t* q = left_token();
    if (!q) return false;
    unsigned t = *q;
    // These are ranges of token codes, so a token code added or moved inside one of them changes
    // the answer here.
    if ((t >= TK_PLUS && t <= TK_CIRCLE) || (t >= TK_TILDE && t <= TK_NOT_EQUAL) || (t >= TK_MATCH && t <= TK_SQUAD) ||
        t == TK_LEFT_TACK || t == TK_RIGHT_TACK || (t >= TK_SLASH && t <= TK_SLOPE_BAR) || t == TK_EACH ||
        t == TK_COMMUTE || t == TK_AMPERSAND || t == TK_KEY || t == TK_SYSFN || t == TK_IDIOM)
        return true;
    // The byte before TK_KEYWORD holds the keyword's number. 32 is accepted here and also as an
    // operator in idiom_is_right_operand.
    if (t == TK_KEYWORD) return q[-1] >= 30 && q[-1] <= 32;
    // A long name lies as TK_FIRST_NAME, high byte, low byte, TK_LONG: bytes 1 and 4 give index
    // 260. A short name is one byte, its index added to TK_FIRST_NAME.
    if (t == TK_LONG) return q[-3] == TK_FIRST_NAME && function_name_token(unsigned(q[-2]) << 8 | q[-1]);
    return t >= TK_FIRST_NAME && function_name_token(t - TK_FIRST_NAME);
}

bool idiom_is_right_operand() {
    const uint8_t* q = left_token();
    if (!q) return false;
    unsigned t = *q;
    switch (t) {
    case TK_NICS: case TK_JOT: case TK_DOT: case TK_NSREF: case TK_POWER_OP: case TK_VARIANT: case TK_RANK:
        return true;
    case TK_KEYWORD: return q[-1] == 32;
    case TK_LONG: return q[-3] == TK_FIRST_NAME && operator_name_token(unsigned(q[-2]) << 8 | q[-1]);
    default: return t >= TK_FIRST_NAME && operator_name_token(t - TK_FIRST_NAME);
    }
}

int idiom_default_accept() {
    // Which register must hold a pocket depends on PFUNCTION: Rarg when a function is set there,
    // Larg when it is 0. The other register is not looked at.
    if (PFUNCTION ? !is_pocket_word(Rarg.pocket) : !is_pocket_word(Larg.pocket)) return 0;
    if (idiom_is_right_operand()) return 0;
    // an operator on the right takes the phrase's last function as its operand
    if (chain_awaits_operand()) return 0;
    if (PFUNCTION && parse_peek_token()) return 0;
    return 1;
}

void idiom_pattern_list() {
    unsigned n = 0;
    for (auto& r : table) n += r.pattern[0] != 0;
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, n));
    word* d = static_cast<word*>(pocket_data(as_pocket(hold.pocket)));
    // Each pass of the loop below allocates, so the items not yet filled must read as 0 and not as
    // stray words.
    memset(d, 0, n * 8);
    unsigned k = 0;
    for (unsigned i = 0; i < IDIOM_COUNT; i++) {
        if (!table[i].pattern[0]) continue;
        // The string is made first and the vector's data address taken afresh afterwards, because
        // the allocation may move the vector; hold.pocket follows it. A data pointer kept from
        // before the loop could be stale.
        pocket* s = idiom_display_form(TK_IDIOM_BASE + i);
        static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[k++] = as_word(s);
    }
    temps_pop(&hold);
    release_register(Rslt);
    Rslt.pocket = hold.pocket;
}

pocket* idiom_display_form(unsigned code) {
    const idiom_record& r = idiom_record_get(code - TK_IDIOM_BASE);
    char16_t text[64];
    unsigned k = 0;
    for (const char16_t* p = r.pattern; *p; p++) {
        // One character becomes three, so ⌊Á+ gives the five characters ⌊0.5+.
        if (*p == u'Á') text[k++] = u'0', text[k++] = u'.', text[k++] = u'5';
        else text[k++] = *p;
    }
    text[k] = 0;
    // The text is complete in the local buffer before the pocket is allocated, so nothing here has
    // to be held across the allocation.
    pocket* s = pocket_alloc(ET_WCHAR16, 1, k);
    memcpy(pocket_data(s), text, k * 2);
    return s;
}

int idiom_name_class(unsigned code) {
    if (code < TK_IDIOM_BASE || code >= TK_IDIOM_BASE + IDIOM_COUNT) return 33;
    // Function phrases (-10) count as 33 like the derived functions: {} gives 32, while ,/ and ⍴⍴
    // both give 33.
    return table[code - TK_IDIOM_BASE].kind == IDIOM_DIRECT ? 32 : 33;
}

// ---- running the phrase with its own primitives ----

bool idiom_is_array(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

int idiom_ml() { return current_ml(); }

// Leaves the result in Rarg and Rslt empty, so calls can be chained: applying ⍴ twice runs ⍴⍴. A
// handler ends such a chain with idiom_result_from_rarg.
void idiom_apply(word f) {
    word saved = PFUNCTION;
    PFUNCTION = f;
    // the idiom's own steps are the idiom's time, not their primitives'
    bool outer = aplmon_suspended;
    aplmon_suspended = true;
    apply_function(1);
    aplmon_suspended = outer;
    PFUNCTION = saved;
    Rarg.pocket = Rslt.pocket;
    Rarg.accessor = 0;
    // The reference has moved to Rarg; leaving it in Rslt as well would have it released twice.
    Rslt.pocket = 0;
    Rslt.accessor = 0;
}

void idiom_apply_monadic(word f) {
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = Larg.pocket;
    // An empty Larg makes the application monadic. The left argument waits in a temps node, which
    // keeps its pocket word right if the heap moves meanwhile.
    Larg.pocket = 0;
    Larg.accessor = 0;
    idiom_apply(f);
    Larg.pocket = hold.pocket;
    temps_pop(&hold);
}

void idiom_apply_constant(pocket* c, word f) {
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = Larg.pocket;
    // The application consumes Larg, so it is given a reference of its own and the caller's
    // constant survives.
    Larg.pocket = as_word(add_ref(c));
    Larg.accessor = 0;
    idiom_apply(f);
    Larg.pocket = hold.pocket;
    temps_pop(&hold);
}

word idiom_derived(unsigned op, word f, word g) {
    // operands that are pockets move when the new pocket is allocated
    temps_node hf, hg;
    // f and g may be plain function codes as well as pockets, so the node is pushed empty and the
    // word put in afterwards.
    temps_push(&hf, nullptr);
    hf.pocket = f;
    temps_push(&hg, nullptr);
    hg.pocket = g;
    pocket* p = token_pocket_new(op);
    temps_pop(&hg);
    temps_pop(&hf);
    // Read from the temps nodes, not from f and g, which may be out of date after the allocation.
    // The references move into the new pocket, so derived functions can be nested: ← over ⍨ over ↓
    // gives the ↓⍨← of the drop.
    pword(p, TP_LEFT) = hf.pocket;
    pword(p, TP_RIGHT) = hg.pocket;
    p->flags |= TP_CLOSED_FLAG;
    return as_word(p);
}

void idiom_result_from_rarg() {
    // Whatever Rslt still holds is released before Rarg's reference moves in.
    release_register(Rslt);
    Rslt.pocket = Rarg.pocket;
    Rarg.pocket = 0;
    Rarg.accessor = 0;
}

void idiom_strand_constant(pocket* c) {
    // the strand joins Rslt (left) and Larg (right) into Rslt
    temps_node hold;
    temps_push(&hold, nullptr);
    // Rslt is set aside first because the strand needs it as its left side. For 5 0=⍴Y, X is 5 and
    // the constant 0: 5 goes to Rslt, 0 to Larg, and the joined 5 0 comes back in Larg as the left
    // argument of =.
    hold.pocket = Rslt.pocket;
    Rslt.pocket = Larg.pocket;
    Rslt.accessor = 0;
    Larg.pocket = as_word(add_ref(c));
    Larg.accessor = 0;
    strand_join(larg_is_item, 1, 0);
    Larg.pocket = Rslt.pocket;
    Larg.accessor = 0;
    Rslt.pocket = hold.pocket;
    temps_pop(&hold);
}

// Declines each query. Its row has an empty pattern, so the tree does not lead here either.
int idiom_av_iota(int) { return 0; }
