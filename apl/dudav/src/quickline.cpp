// The quick road through the commonest lines of a defined function: plain
// variables and scalar numbers combined by + − × ÷ and the comparisons,
// assigned to a plain name, and the control-structure keywords that only test
// or jump. Such a line is read from its token bytes once (the reading is
// kept across calls while the heap stands still) and run without the walk's
// registers, frames and per-token bookkeeping, one line after another while
// they stay quick. The same statements of a compiled line (read from its
// words) take their value here too, calls of one-line functions among them.
//
// Nothing here may be told apart from the walk's work. A statement is first
// read to its left end, every value checked, and only then does it act; a
// statement that could raise an error, needs a new pocket (which may move the
// heap or meet an interrupt) or holds anything unusual is left untouched and
// the walk runs it from its start. So the quick road never signals, never
// allocates and never holds a heap pointer across anything that could move it.
// A call of an OLE object's member (⊃obj.Member x) is the one action taken
// before a statement is read to its end: once made, a statement the quick
// road cannot finish goes to the walk with the call's outcome, which the
// walk takes in place of calling again; and the places the run holds, and
// its line's reading, are read again if the call moved the heap or ran code.
#include "quickline.h"
#include <bit>
#include <cmath>
#include "aplmon.h"
#include "bc_member.h"
#include "bcdfn.h"
#include "bytecode.h"
#include "search_retain.h"
#include "arith.h"
#include "complex.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "isolate.h"
#include "member_site.h"
#include "names.h"
#include "oo.h"
#include "profile.h"
#include "root.h"
#include "si.h"
#include "single.h"
#include "thread.h"
#include "tokens.h"
#include "tracestep.h"
#include "treestamp.h"
#include "util.h"
#include "wrapcall.h"

// The nodes a call of the function localises, its one result name's and its
// arguments' (right, left) among them; -1 when it has no template, localises
// a system name or more than max.
int template_local_nodes(pocket* function, pocket** out, int max, pocket** result, pocket** args);

namespace {


// Tuned: a line with more statements goes to the walk (it builds the list).
constexpr unsigned QUICK_STATEMENTS_MAX = 32;

// Bits to shift an integer scalar's first word by to sign-extend it, by
// element type (0: not an integer read here).
constexpr uint8_t int_shift[16] = {0, 0, 56, 48, 32};

[[gnu::always_inline]] inline bool read_scalar(word v, quick_value& out) {
    if (v < SMALL_VALUE_LIMIT) return false;
    pocket* p = as_pocket(v);
    uint64_t f = p->flags;
    if ((f & 0xFF) != KIND_SIMPLE_ARRAY) return false;  // simple, rank 0
    unsigned t = unsigned(f >> 8) & 0xF;
    uint64_t w0 = p->w[0];
    out.source = v;
    out.is_truth = 0;
    if (unsigned s = int_shift[t]) {
        out.i = int32_t(int64_t(w0 << s) >> s);
        out.is_float = 0;
        return true;
    }
    if (t == ET_BOOLEAN) {
        out.i = int32_t((w0 >> 7) & 1);  // the first bit is the high bit of the first byte
        out.is_float = 0;
        return true;
    }
    if (t != ET_FLOAT64) return false;
    __builtin_memcpy(&out.d, &w0, 8);
    out.is_float = 1;
    return true;
}

// ⎕FR and ⎕IO are read once a run of lines, when first needed: nothing on
// the quick road sets them.
int binary_now = -1;
inline bool binary() {
    if (binary_now < 0) binary_now = ss_binary();
    return binary_now;
}
constexpr int64_t ORIGIN_UNREAD = -1;
int64_t origin_now = ORIGIN_UNREAD;
inline int64_t origin() {
    if (origin_now == ORIGIN_UNREAD) origin_now = index_origin();
    return origin_now;
}
int migration_now = -1;
inline int migration() {
    if (migration_now < 0) migration_now = current_migration_level();
    return migration_now;
}

inline bool ends_statement_token(unsigned t) { return t == TK_DIAMOND || t == TK_COLON || t == TK_EOL; }
inline bool ends_statement(const uint8_t* c) { return ends_statement_token(*c); }

inline double as_double(const quick_value& v) { return v.is_float ? v.d : double(v.i); }
// A number as the straight roads hold it: a float in d, an integer in i (its
// float made only when the other operand is a float).
struct number {
    double d;
    int32_t i;
    bool is_float;
};
inline double as_double(const number& v) { return v.is_float ? v.d : double(v.i); }

// What a run of quick lines may take as fixed: between two lines that both
// ran here nothing has allocated, so the body, the name list and its nodes
// stay where they are, and nothing has changed the namespace or its ⎕FR.
// Read at the first quick line after the line loop is entered.
uint64_t generation = 1;
// The heap's code epoch the kept readings were made in.
uint64_t epoch_seen = 0;
bool context_ready = false;
bool context_usable = false;
const word* names = nullptr;
uint64_t names_count = 0;
word here_word = 0;

// Set while a method's line is read through names already looked up in the
// space it runs in.
bool names_resolved = false;

// The symbol node of a name of the line when the walk would take it as it is
// (a node of the current namespace), else nullptr.
inline pocket* plain_node(unsigned index) {
    if (index >= names_count) return nullptr;
    word e = names[index];
    if (e < SMALL_VALUE_LIMIT || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return nullptr;
    pocket* node = as_pocket(e);
    if (names_resolved) [[unlikely]] return node;
    if (!(node->flags & SN_HAS_OWNER)) return node;
    // a node of a dropped tree has no owner left: the walk looks the name up
    if (!pword(node, SN_OWNER)) return nullptr;
    pocket* owner = as_pocket(pword(node, SN_OWNER));
    if (as_word(owner) == here_word || (is_namespace_ref(owner) && pword(owner, REF_TARGET) == here_word))
        return node;
    return nullptr;
}

inline word line_constant(unsigned index) { return index < names_count ? names[index] : 0; }

// A lookup of a member's name in a tree, kept while that tree can hold no
// other node by the name: no node has joined or left a tree and the heap has
// not moved. A name reached through a link is looked up each time.
struct lookup_memo {
    word tree;
    pocket* found;
    uint64_t epoch, stamp;
};

inline pocket* member_lookup(lookup_memo& memo, word tree, pocket* member, uint64_t length, unsigned type) {
    if (memo.tree == tree && memo.stamp == g_tree_stamp && memo.epoch == g_code_epoch) [[likely]]
        return memo.found;
    pocket* m = symbol_lookup_in_tree(as_pocket(tree), sn_name(member), length, type, true);
    memo.tree = !m || m == last_found_node ? tree : 0;
    memo.found = m;
    memo.epoch = g_code_epoch;
    memo.stamp = g_tree_stamp;
    return m;
}

// ---- decoded lines ----
// An operand is a name, whose value is read at every run, or a constant,
// whose value is read once.
struct decoded_call;
// The name of ns.name, kept apart from its operand so that the operands a
// loop reads at every run stay few cache lines.
struct member_name {
    pocket* node;  // the line's node of name, looked up in ns
    uint64_t length;
    unsigned type;
    // set when ns.name named a method: the walk reads it from then on
    uint8_t is_method;
    // name's lookups in ns's own tree and in its class's
    lookup_memo own_lookup, class_lookup;
};
struct decoded_operand {
    pocket* node;  // nullptr for a constant
    uint8_t plain;  // node is a name read as it stands (no member, no argument)
    // ns.name: node is ns
    member_name* member;
    // in a called function's line: its right (1) or left (2) argument
    uint8_t argument;
    quick_value value;
    // a name that held a function quick to call when the line was read
    const decoded_call* call;
    word function;
};
// Tuned: a statement with more functions, or a line with more statements,
// leaves the rest to the walk.
constexpr unsigned MAX_OPERANDS = 6;
constexpr unsigned MAX_STATEMENTS = 6;
constexpr unsigned CACHE_LINES = 64;  // tuned: 32 sets of two, the set the top 5 bits of a hash
constexpr unsigned RUN_LINES_SEEN = 8;  // tuned: a run of lines keeps this many readings at hand
enum decoded_kind : uint8_t { D_WALK, D_ASSIGN, D_INDEXED, D_KEYWORD, D_APPEND };

// ⎕NEW's system function code, as its token's operand byte carries it.
constexpr unsigned QUAD_NEW_TOKEN = 239 - 203;
// The tokeniser's number of the X,←Y phrase (its place in the idiom table).
constexpr unsigned IDIOM_APPEND = 42;
// functions[j] codes besides the primitives': a monadic or dyadic call of
// step_call[j] (a monadic call has no operand of its own), monadic ⊃,
// which leaves a simple scalar as it is (no operand either), and ⊃ns.Member
// of an outside object's member (first of a line's statement: its
// member_site)
constexpr uint8_t FN_FIRST = 0xFC, FN_MEMBER_CALL = 0xFD, FN_MONADIC_CALL = 0xFE, FN_DYADIC_CALL = 0xFF;
struct decoded_statement {
    uint8_t kind;
    uint8_t count;   // operands; functions[j] joins operand j + 1 to the value so far
    uint8_t action;  // a keyword's: 1, 4, 7, 10, 11 or 17 (:EndFor)
    uint8_t depth;   // :EndFor's structure depth
    uint8_t modified;  // D_ASSIGN of name f←value, run as name←name f value
    uint8_t functions[MAX_OPERANDS - 1];
    pocket* target;
    decoded_operand index;  // D_INDEXED: the i of A[i]←
    int64_t jump_line;
    const uint8_t* stop;  // where the walk stands when the statement is done
    decoded_operand operands[MAX_OPERANDS];  // rightmost first
    const decoded_call* step_call[MAX_OPERANDS - 1];
    pocket* step_node[MAX_OPERANDS - 1];
    word step_function[MAX_OPERANDS - 1];
    member_name members[MAX_OPERANDS + 1];  // the index's and the operands'
};
// FN_MEMBER_CALL's ns and Member nodes, and the place of ns's token, as the
// walk keeps the call site.
struct member_site {
    pocket* ns;
    pocket* node;
    uint32_t at;
};
// The straight roads of the commonest statements, chosen when the line is
// read: name←a f b and a keyword's test of a f b, a and b plain names or
// constants, f a scalar function; and the keywords that only jump or pass.
// Each does what the general road below does for its statement, and hands
// the statement to it, untouched, when a value turns out unusual.
// op: name←a f b is f's token code (below STEP_TEST), the test STEP_TEST + f's.
// STEP_WALK: a statement the walk runs.
// STEP_MOVE: name←other or name←⊃other; STEP_NEXT: :EndFor's step;
// STEP_MEMBER: the general road of a statement that calls a member.
constexpr uint8_t STEP_GENERAL = 0, STEP_TEST = 32, STEP_GO = 64, STEP_PASS = 65, STEP_END = 66, STEP_WALK = 67,
                  STEP_MOVE = 68, STEP_NEXT = 69, STEP_MEMBER = 70;
struct straight_operand {
    pocket* node;  // nullptr for the constant value
    number value;
};
struct straight_step {
    uint8_t op;
    uint8_t statement;  // its index in the line
    uint8_t depth;      // STEP_NEXT's structure depth
    uint8_t modified;   // name f←value: the monitor sees it on the walk
    straight_operand right, left;
    pocket* target;
    const uint8_t* stop;
    uint64_t jump_line;
};

struct decoded_line {
    uint64_t generation;
    uint64_t line;
    const uint8_t* last;
    // each reading's own number: a link to it holds while the number does
    uint64_t serial;
    // the readings of the line after this one and of the line its keyword
    // last jumped to, which stand while their numbers are the ones kept
    // here: the run goes on to them without looking them up
    decoded_line* next;
    uint64_t next_serial;
    decoded_line* jump;
    uint64_t jump_serial;
    uint64_t jump_line;
    // a line's names are the nodes of its name list in the space it ran in
    word names_list;
    word space;
    unsigned count;
    // bit k: statement k ends in ⎕NEW (its road is tried when the walk gets it)
    uint8_t may_new;
    // the line's statements as the run takes them, STEP_END after the last
    straight_step steps[MAX_STATEMENTS + 1];
    decoded_statement s[MAX_STATEMENTS];
    member_site sites[MAX_STATEMENTS];
};
decoded_line cache[CACHE_LINES];
uint8_t recent_way[CACHE_LINES / 2];
uint64_t last_serial = 0;

// A function of no, one or two arguments whose one statement is r←value of
// quick operands, none of them one of its own names but its arguments, its
// other lines blank or comments (the line loop passes them by): its value
// is read here without a frame, as nothing of its run could be seen from
// outside (no error, no allocation, no line a stop, trace, monitor, step or
// the profiler sees).
struct decoded_call {
    uint64_t generation;
    word function;
    // the record's body and name list as read: the record is known only by its place
    word body;
    word names;
    word space;
    int valence;
    unsigned lines;  // the body's lines, the header's among them
    decoded_statement s;
};
// Tuned: a function of more lines takes the walk.
constexpr unsigned CALL_LINES_MAX = 8;

// Whether the line loop passes line i by: blank, or only a comment.
inline bool line_is_blank(pocket* body, unsigned i) {
    const uint8_t* c = body_bytes(body) + body_line_last(body, i);
    if (*c == TK_COMMENT) c -= 3;
    return *c == TK_EOL;
}
// The arguments of the call being read (right, left): a called function's
// line calls nothing, so one pair serves.
quick_value* call_arguments();
constexpr unsigned CALL_SLOTS = 32;        // tuned: the slot is the top 5 bits of a hash
constexpr int CALL_LOCALS_MAX = 64;        // tuned: functions with more locals take the walk
decoded_call calls[CALL_SLOTS];
bool decoding_call = false;                // a called function's own calls take the walk

const decoded_call* decode_call(pocket* node, int valence);

// The operand whose token byte is at q: a variable, a one-number constant or
// the literal 0 or 1. q moves to the token on its left.
inline bool decode_operand(const uint8_t*& q, decoded_operand& o, member_name& spare) {
    unsigned t = *q;
    o.member = nullptr;
    o.plain = 0;
    o.call = nullptr;
    o.function = 0;
    o.argument = 0;
    if (t >= TK_FIRST_NAME) {
        o.node = plain_node(t - TK_FIRST_NAME);
        if (!o.node) return false;
        o.plain = 1;
        if (sn_class(o.node) == NC_FUNCTION && (o.call = decode_call(o.node, 0))) o.function = sn_value(o.node);
        q -= 1;
        return true;
    }
    if (t == TK_NICS) {
        // two names: [ns][0][1][.][name][0][1][chain], nothing more to the
        // left of ns (the walk's test for the chain's first item)
        if (q[-1] != 1 || q[-2] != 0 || q[-3] < TK_FIRST_NAME || q[-4] != TK_NDOT || q[-5] != 1 || q[-6] != 0 ||
            q[-7] < TK_FIRST_NAME || q[-8] == TK_NDOT)
            return false;
        o.node = plain_node(q[-7] - TK_FIRST_NAME);
        unsigned mi = q[-3] - TK_FIRST_NAME;
        if (!o.node || mi >= names_count) return false;
        word e = names[mi];
        if (e < SMALL_VALUE_LIMIT || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return false;
        pocket* m = as_pocket(e);
        uint64_t n = 0;
        if (m->flags & SN_WIDE) {
            const char16_t* text = sn_name(m);
            while (text[n]) n++;
            spare.type = ET_WCHAR16;
        } else {
            const uint8_t* text = reinterpret_cast<const uint8_t*>(sn_name(m));
            while (text[n]) n++;
            spare.type = ET_WCHAR8;
        }
        spare.node = m;
        spare.length = n;
        spare.is_method = 0;
        spare.own_lookup.tree = spare.class_lookup.tree = 0;
        o.member = &spare;
        q -= 8;
        return true;
    }
    o.node = nullptr;
    if (t == TK_PRIMCONST) {
        if (!read_scalar(line_constant(q[-1]), o.value)) return false;
        q -= 2;
        return true;
    }
    if (t == TK_NONE || t == 1) {
        if (!read_scalar(g_root[t == TK_NONE ? RW_ZERO : RW_ONE], o.value)) return false;
        q -= 1;
        return true;
    }
    return false;
}

bool method_value(pocket* fn, pocket* space, quick_value& v);
bool member_method_value(const decoded_operand& o, pocket* ns, quick_value& v);

// ns.name read as the chain reads it: a variable of the namespace's own
// tree, public when the namespace is a class or an instance, or the value of
// an instance's public one-line method; anything else (members of the class
// chain, private ones, ⎕BASE's search) is the walk's.
[[gnu::noinline]] bool load_member(const decoded_operand& o, quick_value& v) {
    unsigned c = sn_class(o.node);
    if ((c != NC_NAMESPACE && c != NC_SPACE_LIKE) || oo_base_flag) return false;
    pocket* ns = space_of_ref(sn_value(o.node));
    if (!ns || !is_namespace_pocket(ns) || (ns_flags(ns) & NSF_NULL)) return false;
    word header = pword(ns, NS_TREE);
    if (header < SMALL_VALUE_LIMIT) return false;
    member_name& mn = *o.member;
    pocket* m = member_lookup(mn.own_lookup, header, mn.node, mn.length, mn.type);
    if (!m && is_oo_space(ns)) return member_method_value(o, ns, v);
    if (m && (sn_class(m) == NC_FUNCTION || sn_class(m) == NC_OPERATOR)) {
        mn.is_method = 1;
        return false;
    }
    if (!m || sn_class(m) != NC_VARIABLE) return false;
    if (is_oo_space(ns) && !(m->flags & SN_PUBLIC)) return false;
    return read_scalar(sn_value(m), v);
}

bool load_call(const decoded_operand& o, quick_value& v);

[[gnu::always_inline]] inline bool load(const decoded_operand& o, quick_value& v) {
    if (o.plain) [[likely]] {
        unsigned c = sn_class(o.node);
        if (c == NC_VARIABLE || c == NC_LABEL) [[likely]] return read_scalar(sn_value(o.node), v);
        return o.call && load_call(o, v);
    }
    if (!o.node) {
        if (o.argument) [[unlikely]] v = call_arguments()[o.argument - 1];
        else v = o.value;
        return true;
    }
    if (o.member) [[unlikely]] return !o.member->is_method && load_member(o, v);
    unsigned c = sn_class(o.node);
    if (c == NC_VARIABLE || c == NC_LABEL) return read_scalar(sn_value(o.node), v);
    return o.call && load_call(o, v);
}

inline bool quick_function(unsigned t) {
    return (t >= TK_PLUS && t <= TK_DIVIDE) || (t >= TK_LESS && t <= TK_NOT_EQUAL);
}

// The single-element cells' typing: an integer result in the 32-bit range
// stays an integer; beyond it, a float64 under ⎕FR 645 (the decimal form is
// left to the walk). A float result that is a whole number in that range
// becomes an integer.
// A number's answer, held apart from the value it goes to until every
// operand has been read.
struct scalar_answer {
    double d;
    int32_t i;
    bool is_float;
};
[[gnu::always_inline]] inline bool integer_result(int64_t v, scalar_answer& r) {
    if (v == int64_t(int32_t(v))) {
        r.i = int32_t(v);
        return true;
    }
    if (!binary()) return false;
    r.d = double(v);
    r.is_float = true;
    return true;
}
[[gnu::always_inline]] inline bool float_result(double v, scalar_answer& r) {
    if (!std::isfinite(v)) return false;  // the walk decides: DOMAIN ERROR or not
    if (v >= -2147483648.0 && v <= 2147483647.0 && double(int32_t(v)) == v) {
        r.i = int32_t(v);
    } else {
        r.d = v;
        r.is_float = true;
    }
    return true;
}
template <class V> [[gnu::always_inline]] inline bool less_equal(const V& x, const V& y, int& answer) {
    if (!x.is_float && !y.is_float) {
        answer = x.i <= y.i;
        return true;
    }
    if (!binary()) return false;
    double b = as_double(y), a = as_double(x);
    answer = float_tolerant_le(a, b, comparison_tolerance());
    return true;
}
// The answer of x f y; false when the walk must decide.
template <class V>
[[gnu::always_inline]] inline bool answer_of(unsigned f, const V& x, const V& y, scalar_answer& r,
                                             bool& truth) {
    bool ints = !x.is_float && !y.is_float;
    switch (f) {
    case TK_PLUS:
        if (ints) {
            int32_t sum;
            if (__builtin_add_overflow(x.i, y.i, &sum)) return integer_result(int64_t(x.i) + y.i, r);
            r.i = sum;
            return true;
        }
        return binary() && float_result(as_double(x) + as_double(y), r);
    case TK_MINUS:
        if (ints) return integer_result(int64_t(x.i) - y.i, r);
        return binary() && float_result(as_double(x) - as_double(y), r);
    case TK_TIMES:
        if (ints) return integer_result(int64_t(x.i) * y.i, r);
        return binary() && float_result(as_double(x) * as_double(y), r);
    case TK_DIVIDE:
        // a zero divisor is ⎕DIV's
        if (!binary() || as_double(y) == 0) return false;
        return float_result(as_double(x) / as_double(y), r);
    case TK_EQUAL:
    case TK_NOT_EQUAL:
        if (!ints) return false;
        r.i = (x.i == y.i) ^ (f == TK_NOT_EQUAL);
        truth = true;
        return true;
    default: {
        // < and ≥ test y ≤ x; ≤ and > test x ≤ y; < and > negate
        int a;
        bool swapped = f == TK_LESS || f == TK_GREAT_EQ;
        if (!less_equal(swapped ? y : x, swapped ? x : y, a)) return false;
        r.i = a ^ int(f == TK_LESS || f == TK_GREATER);
        truth = true;
        return true;
    }
    }
}
// r ← x f y; false when the walk must decide. r may be y: r is written, a
// field at a time, only once the answer stands (a value stored in pieces and
// read back whole would wait for the stores).
[[gnu::always_inline]] inline bool apply(unsigned f, const quick_value& x, const quick_value& y, quick_value& r) {
    scalar_answer a;
    a.is_float = false;
    bool truth = false;
    if (!answer_of(f, x, y, a, truth)) return false;
    r.source = 0;
    r.is_truth = truth;
    r.is_float = a.is_float;
    if (a.is_float) r.d = a.d;
    else r.i = a.i;
    return true;
}

// A pocket that only the name holds, written in place.
[[gnu::always_inline]] inline bool sole_scalar(word w, unsigned type) {
    if (w < SMALL_VALUE_LIMIT) return false;
    pocket* p = as_pocket(w);
    return p->ref_count == 1 && (p->flags & (0xFFF | FLAG_MAPPED)) == (KIND_SIMPLE_ARRAY | type << 8);
}

// The pocket the walk's result builders would give the value: the operand
// itself, a shared one, or the target's own pocket rewritten (0 when a new
// pocket would be needed). `written` is set when the target's pocket took it.
[[gnu::always_inline]] inline word result_pocket(const quick_value& v, word old, bool& written) {
    written = false;
    if (v.source) return v.source;
    if (v.is_truth) return g_root[v.i ? RW_ONE : RW_ZERO];
    if (v.is_float) {
        if (!sole_scalar(old, ET_FLOAT64)) return 0;
        __builtin_memcpy(as_pocket(old)->w, &v.d, 8);
        written = true;
        return old;
    }
    int32_t i = v.i;
    if (i >= -128 && i <= 127) {
        word cache = g_root[RW_INT_CACHE];
        if (cache >= SMALL_VALUE_LIMIT && i >= g_heap.cache_lo && i <= g_heap.cache_hi) {
            pocket* c = as_pocket(cache);
            uint64_t k = uint64_t(int64_t(i) - g_heap.cache_lo);
            if (k < c->w[0] && c->w[1 + k] >= SMALL_VALUE_LIMIT) return c->w[1 + k];
        }
        if (!sole_scalar(old, ET_INT8)) return 0;
        as_pocket(old)->w[0] = uint8_t(i);
    } else if (i >= -32768 && i <= 32767) {
        if (!sole_scalar(old, ET_INT16)) return 0;
        as_pocket(old)->w[0] = uint16_t(i);
    } else {
        if (!sole_scalar(old, ET_INT32)) return 0;
        as_pocket(old)->w[0] = uint32_t(i);
    }
    written = true;
    return old;
}

// name←value, as the assignment driver stores a number in a variable or in a
// name without a value. False (nothing changed) for anything else.
[[gnu::always_inline]] inline bool assign(pocket* node, const quick_value& v) {
    unsigned c = sn_class(node);
    word old = sn_value(node);
    if (c == NC_VARIABLE) {
        // the old value goes as a simple array goes, with nothing to finalise
        // or allocate (a placeholder would be stored through)
        if (old >= SMALL_VALUE_LIMIT && (as_pocket(old)->flags & (0xF | FLAG_MAPPED)) != KIND_SIMPLE_ARRAY)
            return false;
    } else if (c != NC_UNDEFINED || old >= SMALL_VALUE_LIMIT) {
        return false;
    }
    bool written;
    word w = result_pocket(v, old, written);
    if (!w) return false;
    if (c == NC_UNDEFINED) node->flags &= ~SN_ATTR30;
    if (!written) {
        add_ref(as_pocket(w));
        sn_value(node) = w;
        release_word(old);
    }
    if (c == NC_UNDEFINED) sn_set_class(node, NC_VARIABLE);
    return true;
}

// The element type of the pocket the walk gives a value it computed (the
// single-element results: the shared small integers, else the narrowest
// type). Only the type counts: the store below promotes by it.
inline unsigned computed_type(const quick_value& v) {
    if (v.is_truth) return ET_BOOLEAN;
    if (v.is_float) return ET_FLOAT64;
    int32_t i = v.i;
    if (i < -32768 || i > 32767) return ET_INT32;
    if (i < -128 || i > 127) return ET_INT16;
    word cache = g_root[RW_INT_CACHE];
    if (cache >= SMALL_VALUE_LIMIT && i >= g_heap.cache_lo && i <= g_heap.cache_hi) {
        pocket* c = as_pocket(cache);
        uint64_t k = uint64_t(int64_t(i) - g_heap.cache_lo);
        if (k < c->w[0] && c->w[1 + k] >= SMALL_VALUE_LIMIT) {
            word e = c->w[1 + k];
            if (e == g_root[RW_ZERO] || e == g_root[RW_ONE]) return ET_BOOLEAN;
            return pocket_type(as_pocket(e));
        }
    }
    return ET_INT8;
}

// A[i]←v as the indexed store does it for one element in place: A a simple
// vector its name alone holds, i an integer scalar within ⎕IO's range, and
// v of A's element type or one that widens into it without a copy (the
// shared 0 and 1 count as Boolean). False (nothing changed) otherwise: the
// walk then promotes, copies or reports.
inline bool store_indexed(pocket* node, const quick_value& x, const quick_value& v) {
    if (x.is_float || sn_class(node) != NC_VARIABLE) return false;
    word tw = sn_value(node);
    if (tw < SMALL_VALUE_LIMIT) return false;
    pocket* T = as_pocket(tw);
    if ((T->flags & (0xFF | FLAG_MAPPED)) != (KIND_SIMPLE_ARRAY | 1u << 4) || T->ref_count != 1) return false;
    int64_t q = int64_t(x.i) - origin();
    if (q < 0 || uint64_t(q) >= T->w[0]) return false;
    unsigned tt = pocket_type(T);
    unsigned vt;
    if (!v.source) {
        vt = computed_type(v);
    } else if (v.source == g_root[RW_ZERO] || v.source == g_root[RW_ONE]) {
        vt = ET_BOOLEAN;
    } else {
        vt = pocket_type(as_pocket(v.source));
    }
    if (tt < ET_BOOLEAN || tt > ET_FLOAT64 || vt > tt) return false;
    void* data = T->w + 1;
    switch (tt) {
    case ET_BOOLEAN: {
        uint8_t* d = static_cast<uint8_t*>(data);
        uint8_t m = uint8_t(0x80 >> (q & 7));
        d[q >> 3] = v.i ? (d[q >> 3] | m) : (d[q >> 3] & ~m);
        break;
    }
    case ET_INT8: static_cast<int8_t*>(data)[q] = int8_t(v.i); break;
    case ET_INT16: static_cast<int16_t*>(data)[q] = int16_t(v.i); break;
    case ET_INT32: static_cast<int32_t*>(data)[q] = v.i; break;
    default: static_cast<double*>(data)[q] = as_double(v); break;
    }
    T->flags &= ~FLAG_SQUEEZED;
    return true;
}

// X,←v as the in-place append does it for one number: X a numeric vector
// only its name holds, in the workspace heap, with no search table kept for
// it, whose type takes v unchanged, and whose block has or can take the room
// from the free words right behind it (nothing moves). False (nothing
// changed) otherwise: the walk then moves, promotes or catenates.
inline bool append_in_place(pocket* node, const quick_value& v) {
    if (sn_class(node) != NC_VARIABLE) return false;
    word tw = sn_value(node);
    if (tw < SMALL_VALUE_LIMIT) return false;
    pocket* T = as_pocket(tw);
    if ((T->flags & (0xFF | FLAG_MAPPED)) != (KIND_SIMPLE_ARRAY | 1u << 4) || T->ref_count != 1) return false;
    unsigned tt = pocket_type(T);
    if (tt < ET_INT8 || tt > ET_FLOAT64) return false;
    uint64_t d = T->w[0];
    if (d == 0 || (v.is_float && tt != ET_FLOAT64)) return false;
    if (!v.is_float) {
        int32_t i = v.i;
        unsigned vt = i < -32768 || i > 32767 ? ET_INT32 : i < -128 || i > 127 ? ET_INT16 : ET_INT8;
        if (vt > tt) return false;
    }
    if (!in_workspace_heap(T) || search_table_held(tw) || !pocket_grow_in_place(T, tt, 1, d + 1)) return false;
    void* data = T->w + 1;
    switch (tt) {
    case ET_INT8: static_cast<int8_t*>(data)[d] = int8_t(v.i); break;
    case ET_INT16: static_cast<int16_t*>(data)[d] = int16_t(v.i); break;
    case ET_INT32: static_cast<int32_t*>(data)[d] = v.i; break;
    default: static_cast<double*>(data)[d] = as_double(v); break;
    }
    T->w[0] = d + 1;
    return true;
}

// :EndFor with one control name over a simple vector: the name's next item is
// written into the pocket of its last one when only the name holds it and
// it is of the vector's element type (the walk would free it and make that
// very pocket anew), else into a new pocket taken where nothing moves.
// False (nothing changed) when the walk must step: the loop is exhausted,
// the record is not the innermost, no pocket can be had that way or
// anything else is unusual.
inline bool for_next(pocket* frame, unsigned depth) {
    word head = pword(frame, CF_WORD4);
    if (head < SMALL_VALUE_LIMIT) return false;
    word* p = frame_payload(as_pocket(head));
    if (p[SR_DEPTH] != depth || p[SR_OPENER] != KW_IN || p[SR_INDEX] >= p[SR_COUNT]) return false;
    word nw = p[SR_NAMES], vw = p[SR_VALUE];
    if (nw < SMALL_VALUE_LIMIT || pocket_kind_of(as_pocket(nw)) != KIND_TREE_NODE || vw < SMALL_VALUE_LIMIT)
        return false;
    pocket* node = as_pocket(nw);
    pocket* V = as_pocket(vw);
    uint64_t vf = V->flags;
    if ((vf & 0xF) != KIND_SIMPLE_ARRAY || ((vf >> 4) & 0xF) > 1 || sn_class(node) != NC_VARIABLE) return false;
    unsigned t = unsigned(vf >> 8) & 0xF;
    if (t < ET_BOOLEAN || t > ET_FLOAT64) return false;
    uint64_t n = ((vf >> 4) & 0xF) ? V->w[0] : 1;
    uint64_t i = n == 1 ? 0 : p[SR_INDEX];
    if (i >= n) return false;
    word old = sn_value(node);
    if (old < SMALL_VALUE_LIMIT) return false;
    pocket* s = as_pocket(old);
    bool reused = s->ref_count == 1 && (s->flags & (0xFFF | FLAG_MAPPED | FLAG_HELD)) == (KIND_SIMPLE_ARRAY | t << 8);
    if (!reused) {
        // the last item is held elsewhere too (r←i) or of another type: the
        // item gets a pocket of its own, made only where nothing moves
        if ((s->flags & (0xF | FLAG_MAPPED)) != KIND_SIMPLE_ARRAY) return false;
        s = scalar_pocket_at_rover(t);
        if (!s) return false;
    }
    const uint8_t* d = reinterpret_cast<const uint8_t*>(((vf >> 4) & 0xF) ? V->w + 1 : V->w);
    switch (t) {
    case ET_BOOLEAN: s->w[0] = (d[i >> 3] >> (7 - (i & 7))) & 1 ? 0x80 : 0; break;
    case ET_INT8: s->w[0] = d[i]; break;
    case ET_INT16: s->w[0] = reinterpret_cast<const uint16_t*>(d)[i]; break;
    case ET_INT32: s->w[0] = reinterpret_cast<const uint32_t*>(d)[i]; break;
    default: s->w[0] = reinterpret_cast<const uint64_t*>(d)[i]; break;
    }
    if (!reused) {
        sn_value(node) = as_word(s);
        release_word(old);
    }
    p[SR_INDEX]++;
    return true;
}

// Whether ⊃ with token t on its left is monadic: t is no value (a name
// could be one, and an axis or a parenthesis is left to the walk).
inline bool first_is_monadic(unsigned t) {
    return t == TK_LEFT_ARROW || quick_function(t) || t == TK_RIGHT_SHOE || t == TK_KEYWORD || ends_statement_token(t);
}

// ⊃ns.Member applied to the statement's first operand, a plain name or a
// constant, ns and Member plain names and a function or an arrow left of the
// ⊃: the walk calls such a member at once from a site that called it before,
// asking only its first item (dotted.cpp). q (at the chain's end) moves to
// the token left of the ⊃. Only a line's statements are read so (site is
// where the line keeps the statement's member).
bool decode_member_call(pocket* body, const uint8_t*& q, decoded_statement& d, member_site* site) {
    // [ns][0][1][.][Member][0][1][chain], a ⊃ left of it
    if (!site || decoding_call || names_resolved || q[-1] != 1 || q[-2] != 0 || q[-3] < TK_FIRST_NAME || q[-4] != TK_NDOT ||
        q[-5] != 1 || q[-6] != 0 || q[-7] < TK_FIRST_NAME || q[-8] != TK_RIGHT_SHOE ||
        (!quick_function(q[-9]) && q[-9] != TK_LEFT_ARROW))
        return false;
    const decoded_operand& a = d.operands[0];
    if (a.node ? !a.plain || a.call || a.member : a.argument) return false;
    pocket* ns = plain_node(q[-7] - TK_FIRST_NAME);
    unsigned mi = q[-3] - TK_FIRST_NAME;
    if (!ns || mi >= names_count) return false;
    word e = names[mi];
    if (e < SMALL_VALUE_LIMIT || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return false;
    d.functions[0] = FN_MEMBER_CALL;
    *site = member_site{ns, as_pocket(e), uint32_t((q - 7) - body_bytes(body))};
    q -= 9;
    return true;
}

// Reads statement's tokens from its last byte leftwards; false when the walk
// must run it (the line's later statements then too).
[[gnu::noinline]] bool decode_statement(pocket* body, const uint8_t* end, decoded_statement& d,
                                        member_site* site = nullptr) {
    const uint8_t* q = end;
    unsigned count = 0;
    d.modified = 0;
    if (decode_operand(q, d.operands[0], d.members[1])) {
        count = 1;
        for (;;) {
            if (*q == TK_RIGHT_SHOE && first_is_monadic(q[-1])) {
                // ⊃ of a simple scalar is that scalar, the very pocket
                if (count == MAX_OPERANDS) return false;
                d.functions[count - 1] = FN_FIRST;
                d.operands[count] = decoded_operand{};
                q--;
                count++;
                continue;
            }
            if (*q == TK_NICS && count == 1 && decode_member_call(body, q, d, site)) {
                d.operands[1] = decoded_operand{};
                count = 2;
                continue;
            }
            if (quick_function(*q)) {
                if (count == MAX_OPERANDS) return false;
                d.functions[count - 1] = *q--;
                if (!decode_operand(q, d.operands[count], d.members[count + 1])) return false;
                count++;
                continue;
            }
            // a defined function applied to the value so far
            pocket* fnode = *q >= TK_FIRST_NAME && !decoding_call ? plain_node(*q - TK_FIRST_NAME) : nullptr;
            if (!fnode || sn_class(fnode) != NC_FUNCTION) break;
            const decoded_call* c = decode_call(fnode, -1);
            if (!c || count == MAX_OPERANDS) return false;
            d.step_call[count - 1] = c;
            d.step_node[count - 1] = fnode;
            d.step_function[count - 1] = sn_value(fnode);
            q--;
            if (c->valence == 1) {
                d.functions[count - 1] = FN_MONADIC_CALL;
                d.operands[count] = decoded_operand{};
            } else {
                d.functions[count - 1] = FN_DYADIC_CALL;
                if (!decode_operand(q, d.operands[count], d.members[count + 1])) return false;
            }
            count++;
        }
    }
    d.count = uint8_t(count);
    unsigned t = *q;
    if (t == TK_LEFT_ARROW && q[-1] == TK_RIGHT_BRACKET && count) {
        // A[i]←: [name A][TK_AXIS][index][TK_RIGHT_BRACKET][←]
        const uint8_t* b = q - 2;
        if (!decode_operand(b, d.index, d.members[0]) || *b != TK_AXIS) return false;
        unsigned n = b[-1];
        if (n < TK_FIRST_NAME || !ends_statement(b - 2)) return false;
        d.target = plain_node(n - TK_FIRST_NAME);
        if (!d.target) return false;
        d.kind = D_INDEXED;
        d.stop = b - 2;
        return true;
    }
    if (t == TK_IDIOM && q[-1] == IDIOM_APPEND && q[-3] == TK_LEFT_ARROW && q[-4] == TK_COMMA && count) {
        // X,←: [name X][,][←][span][phrase][TK_IDIOM]
        unsigned n = q[-5];
        if (n < TK_FIRST_NAME || !ends_statement(q - 6)) return false;
        d.target = plain_node(n - TK_FIRST_NAME);
        if (!d.target) return false;
        d.kind = D_APPEND;
        d.stop = q - 6;
        return true;
    }
    if (t == TK_LEFT_ARROW && quick_function(q[-1]) && count && !decoding_call) {
        // name f←value: the name's value is the last operand, read after the value's
        unsigned n = q[-2];
        if (count == MAX_OPERANDS || n < TK_FIRST_NAME || !ends_statement(q - 3)) return false;
        d.target = plain_node(n - TK_FIRST_NAME);
        if (!d.target) return false;
        d.functions[count - 1] = q[-1];
        decoded_operand& o = d.operands[count];
        o = decoded_operand{};
        o.node = d.target;
        o.plain = 1;
        d.count = uint8_t(count + 1);
        d.kind = D_ASSIGN;
        d.modified = 1;
        d.stop = q - 3;
        return true;
    }
    if (t == TK_LEFT_ARROW) {
        unsigned n = q[-1];
        if (!count || n < TK_FIRST_NAME || !ends_statement(q - 2)) return false;
        d.target = plain_node(n - TK_FIRST_NAME);
        if (!d.target) return false;
        d.kind = D_ASSIGN;
        d.stop = q - 2;
        return true;
    }
    if (t != TK_KEYWORD) return false;  // a value to show, or anything else
    // [depth][link high][link low][code][keyword], the keyword leftmost
    unsigned code = q[-1];
    uint64_t link = uint64_t(q[-3]) << 8 | q[-2];
    if (code >= KW_DFN_OPEN_BRACE || !link || !ends_statement(q - 5)) return false;
    if (link >= pocket_block_words(body) * 8) return false;
    const uint8_t* bytes = body_bytes(body);
    int action = ctl_action_of(code, bytes[link]);
    switch (action) {
    case CA_END_FOR: {
        // :EndFor of a :For … :In: the step jumps to the line after the :For
        if (count || bytes[link] != KW_IN || link < 2) return false;
        uint64_t for_kw = uint64_t(bytes[link - 2]) << 8 | bytes[link - 1];
        if (!for_kw || for_kw >= pocket_block_words(body) * 8) return false;
        d.kind = D_KEYWORD;
        d.action = CA_END_FOR;
        d.depth = q[-4];
        uint64_t statement;
        d.jump_line = jump_landing(body, for_kw, 1, &statement);
        if (statement > 1) return false;  // into the middle of a line: the walk's
        d.stop = q - 5;
        return true;
    }
    case CA_NOTHING:
    case CA_JUMP_AT:
    case CA_JUMP_PAST:
        if (count) return false;  // SYNTAX ERROR
        break;
    case CA_FALSE_PAST:
    case CA_FALSE_AT:
        if (!count) return false;
        break;
    default: return false;
    }
    d.kind = D_KEYWORD;
    d.action = uint8_t(action);
    uint64_t statement;
    d.jump_line = jump_landing(body, link, action == CA_FALSE_PAST || action == CA_JUMP_PAST, &statement);
    if (statement > 1) return false;  // into the middle of a line: the walk's
    d.stop = q - 5;
    return true;
}

// valence 0: a niladic function; -1: a monadic or dyadic one.
const decoded_call* decode_call_of(word fw, int valence);
const decoded_call* decode_call(pocket* node, int valence) { return decode_call_of(sn_value(node), valence); }
const decoded_call* decode_call_of(word fw, int valence) {
    if (decoding_call || fw < SMALL_VALUE_LIMIT || is_oo_space(as_pocket(here_word))) return nullptr;
    pocket* fn = as_pocket(fw);
    if (!is_function_record(fn) || is_dfn_record(fn)) return nullptr;
    uint32_t h = record_header_flags(fn) & ~(HF_SHY | HF_ALWAYS);
    if (valence == 0 ? h != (HF_VALID | HF_RESULT)
                     : h != (HF_VALID | HF_RESULT | HF_RIGHT) && h != (HF_VALID | HF_RESULT | HF_RIGHT | HF_LEFT))
        return nullptr;
    word bw = pword(fn, FR_BODY), lw = pword(fn, FR_NAME_LIST);
    if (bw < SMALL_VALUE_LIMIT || lw < SMALL_VALUE_LIMIT) return nullptr;
    pocket* body = as_pocket(bw);
    // the one line with a statement; the others the line loop passes by
    unsigned lines = unsigned(body_line_count(body)), line = 0;
    if (lines < 2 || lines > CALL_LINES_MAX) return nullptr;
    for (unsigned i = 1; i < lines; i++) {
        if (body_label_code(body, i)) return nullptr;
        if (line_is_blank(body, i)) continue;
        if (line) return nullptr;
        line = i;
    }
    if (!line) return nullptr;
    pocket* locals[CALL_LOCALS_MAX];
    pocket* result = nullptr;
    pocket* args[2] = {nullptr, nullptr};
    int m = template_local_nodes(fn, locals, CALL_LOCALS_MAX, &result, args);
    int n_args = (h & HF_RIGHT ? 1 : 0) + (h & HF_LEFT ? 1 : 0);
    if (m < 0 || !result || (n_args > 0 && !args[0]) || (n_args > 1 && !args[1])) return nullptr;
    uint8_t* c = body_bytes(body) + body_line_last(body, line);
    if (*c == TK_COMMENT) c -= 3;
    decoded_call& D = calls[(fw * 0x9E3779B97F4A7C15ull) >> 59];
    D.generation = 0;
    // its names are read in its own name list
    const word* caller_names = names;
    uint64_t caller_count = names_count;
    pocket* list = as_pocket(lw);
    names = pw(list) + 3;
    names_count = pocket_block_words(list) - 3;
    decoding_call = true;
    bool ok = decode_statement(body, c, D.s) && D.s.kind == D_ASSIGN && D.s.target == result &&
              D.s.stop == body_bytes(body) + body_line_start(body, line);
    decoding_call = false;
    names = caller_names;
    names_count = caller_count;
    for (unsigned j = 0; ok && j < D.s.count; j++) {
        decoded_operand& o = D.s.operands[j];
        if (!o.node) continue;
        for (int a = 0; a < n_args; a++)
            if (o.node == args[a] && !o.member) {
                // its argument: the value it is called with
                o.node = nullptr;
                o.plain = 0;
                o.argument = uint8_t(a + 1);
            }
        for (int i = 0; o.node && i < m; i++)
            if (o.node == locals[i]) ok = false;
    }
    if (!ok) return nullptr;
    D.valence = n_args;
    D.lines = lines;
    D.generation = generation;
    D.function = fw;
    D.body = bw;
    D.names = lw;
    D.space = here_word;
    return &D;
}

quick_value quick_call_arguments[2];
quick_value* call_arguments() { return quick_call_arguments; }

bool call_value(const decoded_call* D, pocket* node, word function, quick_value& v);

// A defined function's step of a statement: its value applied to v (and to
// the operand on its left when it is dyadic).
[[gnu::noinline]] bool call_step(const decoded_statement& d, unsigned j, quick_value& v) {
    quick_value x;
    if (d.functions[j - 1] == FN_DYADIC_CALL) {
        if (!load(d.operands[j], x)) return false;
        quick_call_arguments[1] = x;
    }
    quick_call_arguments[0] = v;
    return call_value(d.step_call[j - 1], d.step_node[j - 1], d.step_function[j - 1], v);
}

// Set when the statement being run has called its member: the walk, if it
// gets the statement, must take the call's outcome (member_handover).
bool member_called = false;
// Set when the heap moved or APL code ran during the call: the run's places
// must be read again, and its line's reading too (the code's own lines may
// have been read into its place in the cache).
bool member_reread = false;

// ⊃ns.Member v: what the walk's direct call of a member at a site that has
// called it before tests (dotted.cpp), then the module's call, v the answer.
[[gnu::noinline]] bool member_call(const member_site& site, quick_value& v) {
    if (!bc_member_table.quick_call || aplmon_active || isolate_names_made || axis_register ||
        migration() > 1 || is_oo_space(as_pocket(here_word)))
        return false;
    pocket* s = site.ns;
    unsigned c = sn_class(s);
    word w = sn_value(s);
    if ((c != NC_VARIABLE && c != NC_NAMESPACE) || (s->flags & SN_PROPERTY_MARKS) || w < SMALL_VALUE_LIMIT)
        return false;
    pocket* ns = space_of_ref(w);
    if (!ns || !is_namespace_pocket(ns) || (ns_flags(ns) & (NSF_NULL | NSF_CAST_VIEW)) ||
        pword(ns, NS_GUI) < SMALL_VALUE_LIMIT || is_oo_space(ns) || pword(ns, NS_TREE) < SMALL_VALUE_LIMIT)
        return false;
    uint64_t token = 0;
    pocket* m = member_site_member(code_register.pocket, site.at, ns, site.node, &token);
    if (!m || sn_class(m) != NC_UNDEFINED || (m->flags & (SN_PROPERTY_MARKS | SN_LOCALISED)) ||
        sn_value(m) >= SMALL_VALUE_LIMIT || node_owner_space(m) != ns)
        return false;
    member_number arg{v.is_float ? v.d : 0.0, v.is_float ? 0 : v.i, v.is_float, 0}, out;
    uint64_t runs = protected_runs, epoch = g_code_epoch;
    int r = bc_member_table.quick_call(ns, token, &arg, &out);
    if (r == MQ_NONE) return false;
    member_called = true;
    // APL code that ran meanwhile may have changed what the statement reads
    member_reread = epoch != g_code_epoch || runs != protected_runs;
    if (r != MQ_ANSWER || member_reread) return false;
    v.source = 0;
    v.is_truth = out.is_truth;
    v.is_float = out.is_float;
    if (out.is_float) v.d = out.d;
    else v.i = out.i;
    return true;
}

// Functions j and on of a statement applied to v, the value so far.
[[gnu::always_inline]] inline bool chain_rest(const decoded_statement& d, unsigned j, quick_value& v) {
    for (; j < d.count; j++) {
        unsigned f = d.functions[j - 1];
        if (f == FN_FIRST) continue;
        if (f >= FN_MONADIC_CALL) [[unlikely]] {
            if (!call_step(d, j, v)) return false;
            continue;
        }
        quick_value x;
        if (!load(d.operands[j], x) || !apply(f, x, v, v)) return false;
    }
    return true;
}

// The value of a statement's operands and functions, rightmost first.
[[gnu::always_inline]] inline bool chain_value(const decoded_statement& d, quick_value& v) {
    if (!load(d.operands[0], v)) return false;
    if (d.count == 2 && d.functions[0] < FN_FIRST) [[likely]] {
        // the commonest statement, a f b, without the loop
        quick_value x;
        return load(d.operands[1], x) && apply(d.functions[0], x, v, v);
    }
    return chain_rest(d, 1, v);
}

// The same for a statement whose first function is a member call: its
// operand, the call, and the rest as above.
[[gnu::always_inline]] inline bool member_chain_value(const decoded_statement& d, const member_site& site,
                                                      quick_value& v) {
    return load(d.operands[0], v) && member_call(site, v) && chain_rest(d, 2, v);
}

// The one test of whether a call takes its answer without a frame: the
// function's reading still stands (same record, body and name list, read in
// this space since the heap last moved) and no mark asks for its lines to be
// seen (the roads into here have made sure that nothing steps, traces or
// profiles the run). Its arguments wait in quick_call_arguments.
[[gnu::always_inline]] inline bool call_answer(const decoded_call* D, word function, quick_value& v) {
    if (D->generation != generation || D->function != function || D->space != here_word) return false;
    pocket* fn = as_pocket(function);
    if (pword(fn, FR_BODY) != D->body || pword(fn, FR_NAME_LIST) != D->names) return false;
    pocket* body = as_pocket(D->body);
    const uint32_t* table = body_line_table(body);
    uint32_t marks = table[0] | table[1];
    for (unsigned i = 2; i < D->lines; i++) [[unlikely]] marks |= table[i];
    if (marks & 0xF) return false;
    return chain_value(D->s, v);
}

// The same for a call through a name, which must still hold that function.
[[gnu::noinline]] bool call_value(const decoded_call* D, pocket* node, word function, quick_value& v) {
    if (sn_class(node) != NC_FUNCTION || sn_value(node) != function) return false;
    return call_answer(D, function, v);
}

bool load_call(const decoded_operand& o, quick_value& v) { return call_value(o.call, o.node, o.function, v); }


// (a name that held a function when the line was read is left to the
// general road, which calls it)
inline bool is_straight(const decoded_operand& o) { return o.node ? o.plain && !o.call : !o.argument; }

inline void straight_operand_of(const decoded_operand& o, straight_operand& out) {
    out.node = o.node;
    out.value.is_float = o.value.is_float;
    out.value.i = o.node || o.value.is_float ? 0 : o.value.i;
    out.value.d = o.node ? 0 : as_double(o.value);
}

uint8_t step_of(const decoded_statement& d) {
    if (d.count >= 2 && d.functions[0] == FN_MEMBER_CALL) return STEP_MEMBER;
    if (d.kind == D_ASSIGN && d.operands[0].node && is_straight(d.operands[0]) &&
        (d.count == 1 || (d.count == 2 && d.functions[0] == FN_FIRST)))
        return STEP_MOVE;
    if (d.kind == D_KEYWORD && d.action == CA_END_FOR) return STEP_NEXT;
    bool test = d.kind == D_KEYWORD && (d.action == CA_FALSE_PAST || d.action == CA_FALSE_AT);
    if (d.kind == D_ASSIGN || test) {
        if (d.count != 2 || !quick_function(d.functions[0]) || !is_straight(d.operands[0]) ||
            !is_straight(d.operands[1]))
            return STEP_GENERAL;
        if (test && d.functions[0] < TK_LESS) return STEP_GENERAL;  // a number that may not be 0 or 1
        return uint8_t(test ? STEP_TEST + d.functions[0] : d.functions[0]);
    }
    if (d.kind == D_KEYWORD && !d.count && (d.action == CA_JUMP_AT || d.action == CA_JUMP_PAST)) return STEP_GO;
    if (d.kind == D_KEYWORD && !d.count && d.action == CA_NOTHING) return STEP_PASS;
    return STEP_GENERAL;
}

[[gnu::noinline]] void decode_line(decoded_line& L, pocket* body, uint64_t line, const uint8_t* last) {
    L.generation = generation;
    L.line = line;
    L.last = last;
    L.serial = ++last_serial;
    L.next = L.jump = nullptr;
    L.names_list = name_table_register;
    L.space = here_word;
    const uint8_t* ends[QUICK_STATEMENTS_MAX];
    unsigned m = 0;
    if (*last == TK_DIAMOND) {
        // as the statement list finds them: each separator gives the length
        // of the statement before it, rightmost first
        const uint8_t* first = body_bytes(body) + body_tokens_start(body);
        for (const uint8_t* q = last; q > first && *q == TK_DIAMOND;) {
            uint64_t len = q[-2] | uint64_t(q[-1]) << 8;
            if (len + 3 > uint64_t(q - first) || m == QUICK_STATEMENTS_MAX) {
                m = 0;  // the walk reports it, or builds the long list
                break;
            }
            ends[m++] = q - 3;
            q -= 3 + len;
        }
        for (unsigned k = 0; k < m / 2; k++) {
            const uint8_t* e = ends[k];
            ends[k] = ends[m - 1 - k];
            ends[m - 1 - k] = e;
        }
    } else {
        ends[m++] = last;
    }
    unsigned n = m < MAX_STATEMENTS ? m : MAX_STATEMENTS;
    L.count = n ? n : 1;
    L.may_new = 0;
    for (unsigned k = 0; k < n; k++)
        if (ends[k][-1] == TK_SYSFN && ends[k][-2] == QUAD_NEW_TOKEN) L.may_new |= uint8_t(1u << k);
    if (m > MAX_STATEMENTS || !n) L.may_new = 0xFF;
    L.s[0].kind = D_WALK;
    // a statement the walk must run is read past: the walk may hand the
    // ones after it back here (quick_line_rest)
    for (unsigned k = 0; k < n; k++) {
        if (k == MAX_STATEMENTS - 1 && m > MAX_STATEMENTS) {
            L.s[k].kind = D_WALK;
            L.count = k + 1;
            break;
        }
        if (!decode_statement(body, ends[k], L.s[k], &L.sites[k])) L.s[k].kind = D_WALK;
    }
    for (unsigned k = 0; k <= L.count; k++) {
        straight_step& t = L.steps[k];
        t = straight_step{};
        t.statement = uint8_t(k);
        if (k == L.count) {
            t.op = STEP_END;
            break;
        }
        const decoded_statement& d = L.s[k];
        t.op = d.kind == D_WALK ? STEP_WALK : step_of(d);
        if (t.op == STEP_GENERAL || t.op == STEP_WALK || t.op == STEP_MEMBER) continue;
        if (d.count) {
            straight_operand_of(d.operands[0], t.right);
            straight_operand_of(d.operands[1], t.left);
        }
        t.target = d.target;
        t.modified = d.modified;
        t.stop = d.stop;
        t.jump_line = uint64_t(d.jump_line);
        if (t.op == STEP_NEXT) t.depth = d.depth;
    }
}


}  // namespace

void quick_lines_begin() {
    generation++;
    context_ready = false;
}

void quick_lines_enter() { context_ready = false; }

namespace {

// What the run of lines takes as fixed, read at its first line; false when
// the quick road is closed (deferred values, stepping, no name list).
bool quick_context() {
    if (!context_ready) {
        context_ready = true;
        context_usable =
            !deferred_values_enabled && !tracer_stepping && !aplmon_active && name_table_register >= SMALL_VALUE_LIMIT;
        if (epoch_seen != g_code_epoch) {
            // the heap moved or a body went: a kept reading may point anywhere
            epoch_seen = g_code_epoch;
            generation++;
        }
        if (context_usable) {
            pocket* list = as_pocket(name_table_register);
            names = pw(list) + 3;
            names_count = pocket_block_words(list) - 3;
            here_word = root_slot(RS_CURRENT_SPACE);
            binary_now = -1;
            origin_now = ORIGIN_UNREAD;
            migration_now = -1;
        }
    }
    return context_usable;
}

inline bool reads(const decoded_line& L, uint64_t line, const uint8_t* last) {
    return L.generation == generation && L.line == line && L.last == last && L.names_list == name_table_register &&
           L.space == here_word;
}

// The kept reading of a line, made now when there is none. By place in the
// heap: a caller and its callee often share line numbers. Two ways a set, so
// that a loop's lines and those of the functions it calls do not keep
// pushing each other out; a new reading takes the way used less lately.
[[gnu::always_inline]] inline decoded_line& kept_line(pocket* body, uint64_t line, const uint8_t* last) {
    unsigned set = unsigned((word(last) * 0x9E3779B97F4A7C15ull) >> 59);
    decoded_line* ways = &cache[set * 2];
    if (reads(ways[0], line, last)) [[likely]] {
        recent_way[set] = 0;
        return ways[0];
    }
    if (reads(ways[1], line, last)) {
        recent_way[set] = 1;
        return ways[1];
    }
    unsigned way = recent_way[set] ^ 1;
    recent_way[set] = uint8_t(way);
    decode_line(ways[way], body, line, last);
    return ways[way];
}

}  // namespace

namespace {

// A straight road's operand: a plain name's value, read as read_scalar
// reads it, or a constant. The element types are tested commonest first.
[[gnu::always_inline]] inline bool straight_load(const straight_operand& o, number& v) {
    pocket* node = o.node;
    if (!node) {
        v = o.value;
        return true;
    }
    static_assert(NC_LABEL == 1 && NC_VARIABLE == 2);
    word w = sn_value(node);
    // a label or a variable, tested in place in the flags word
    constexpr uint64_t label = uint64_t(NC_LABEL) << SN_CLASS_SHIFT;
    if ((node->flags & SN_CLASS_MASK) - label > label || w < SMALL_VALUE_LIMIT) return false;
    pocket* p = as_pocket(w);
    uint64_t f = p->flags & 0xFFF;  // simple, rank 0, of the type
    uint64_t w0 = p->w[0];
    v.is_float = false;
    if (f == (KIND_SIMPLE_ARRAY | ET_INT32 << 8)) {
        v.i = int32_t(w0);
    } else if (f == (KIND_SIMPLE_ARRAY | ET_FLOAT64 << 8)) {
        v.d = std::bit_cast<double>(w0);
        v.i = 0;  // read only when both are integers
        v.is_float = true;
    } else if (f == (KIND_SIMPLE_ARRAY | ET_INT16 << 8)) {
        v.i = int16_t(w0);
    } else if (f == (KIND_SIMPLE_ARRAY | ET_INT8 << 8)) {
        v.i = int8_t(w0);
    } else if (f == (KIND_SIMPLE_ARRAY | ET_BOOLEAN << 8)) {
        v.i = int32_t((w0 >> 7) & 1);  // the first bit is the high bit of the first byte
    } else {
        return false;
    }
    return true;
}
// name←answer written over the name's old value, a scalar of the answer's
// own type that only the name holds, as assign below would; false, nothing
// changed, when assign must decide (small integers take the shared ones).
[[gnu::always_inline]] inline bool store_in_place(pocket* node, const scalar_answer& a) {
    word old = sn_value(node);
    if (sn_class(node) != NC_VARIABLE || old < SMALL_VALUE_LIMIT) return false;
    pocket* p = as_pocket(old);
    uint64_t f = p->flags & (0xFFF | FLAG_MAPPED);
    if (p->ref_count != 1) return false;
    if (a.is_float) {
        if (f != (KIND_SIMPLE_ARRAY | ET_FLOAT64 << 8)) return false;
        p->w[0] = std::bit_cast<word>(a.d);
    } else if (a.i < -32768 || a.i > 32767) {
        if (f != (KIND_SIMPLE_ARRAY | ET_INT32 << 8)) return false;
        p->w[0] = uint32_t(a.i);
    } else if (a.i < -128 || a.i > 127) {
        if (f != (KIND_SIMPLE_ARRAY | ET_INT16 << 8)) return false;
        p->w[0] = uint16_t(a.i);
    } else {
        return false;
    }
    return true;
}
// name←a f b; false, nothing changed, when the general road must run it.
template <unsigned F> [[gnu::always_inline]] inline bool straight_assign(const straight_step& t) {
    number y, x;
    if (!straight_load(t.right, y) || !straight_load(t.left, x)) return false;
    scalar_answer a;
    a.is_float = false;
    bool truth = false;
    if (!answer_of(F, x, y, a, truth)) return false;
    if (!truth && store_in_place(t.target, a)) return true;
    quick_value v;
    v.source = 0;
    v.is_truth = truth;
    v.is_float = a.is_float;
    if (a.is_float) v.d = a.d;
    else v.i = a.i;
    return assign(t.target, v);
}
// name←other (or ⊃other): the other name's very pocket, as the walk stores it.
[[gnu::always_inline]] inline bool move_assign(const straight_step& t) {
    pocket* node = t.right.node;
    unsigned c = sn_class(node);
    quick_value v;
    if ((c != NC_VARIABLE && c != NC_LABEL) || !read_scalar(sn_value(node), v)) return false;
    return assign(t.target, v);
}
// A keyword's test of a f b: 1 to go on, 0 to jump, -1 for the general road.
template <unsigned F> [[gnu::always_inline]] inline int straight_test(const straight_step& t) {
    number y, x;
    if (!straight_load(t.right, y) || !straight_load(t.left, x)) return -1;
    scalar_answer a;
    bool truth;
    if (!answer_of(F, x, y, a, truth)) return -1;
    return a.i;  // a comparison's answer is 0 or 1
}

// Where a statement leaves the run: the line (set by a jump) and where the
// walk stands.
struct run_point {
    uint64_t line;
    const uint8_t* stop;
};
constexpr int GS_WALK = 0, GS_DONE = 1, GS_JUMPED = 2;

// Any quick statement: GS_DONE, GS_JUMPED with the line set, or GS_WALK
// (nothing changed, a member call's outcome aside) when the walk must run it.
// site: the member a STEP_MEMBER statement calls first, else nullptr.
[[gnu::always_inline]] inline int statement_of(pocket* frame, const decoded_statement& d, const member_site* site,
                                               run_point& at) {
    quick_value v;
    if (d.modified && aplmon_active) return GS_WALK;
    if (site ? !member_chain_value(d, *site, v) : d.count && !chain_value(d, v)) return GS_WALK;
    if (d.kind == D_ASSIGN) {
        if (!assign(d.target, v)) return GS_WALK;
        at.stop = d.stop;
        return GS_DONE;
    }
    if (d.kind == D_APPEND) {
        if (!append_in_place(d.target, v)) return GS_WALK;
        at.stop = d.stop;
        return GS_DONE;
    }
    if (d.kind == D_INDEXED) {
        quick_value x;
        if (!load(d.index, x) || !store_indexed(d.target, x, v)) return GS_WALK;
        at.stop = d.stop;
        return GS_DONE;
    }
    if (d.action == CA_END_FOR) {
        if (!for_next(frame, d.depth)) return GS_WALK;
        at.line = uint64_t(d.jump_line);
        at.stop = d.stop;
        return GS_JUMPED;
    }
    if (d.action == CA_FALSE_PAST || d.action == CA_FALSE_AT) {
        // a condition: the walk reports anything but a plain 0 or 1
        if (v.is_float || (v.i != 0 && v.i != 1)) return GS_WALK;
        if (v.i) {
            at.stop = d.stop;
            return GS_DONE;
        }
    } else if (d.action == CA_NOTHING) {
        at.stop = d.stop;
        return GS_DONE;
    }
    at.line = uint64_t(d.jump_line);
    // where the walk stands when the keyword has jumped
    at.stop = d.stop;
    return GS_JUMPED;
}

[[gnu::noinline]] int general_statement(pocket* frame, const decoded_statement& d, run_point& at) {
    if (d.kind == D_WALK) return GS_WALK;
    return statement_of(frame, d, nullptr, at);
}

// A statement that calls a member (STEP_MEMBER): when the walk gets it after
// the call, it runs it from its start with the call's outcome handed over.
[[gnu::noinline]] int member_statement(pocket* frame, const decoded_statement& d, const member_site& site,
                                       run_point& at) {
    member_called = false;
    int g = statement_of(frame, d, &site, at);
    if (g == GS_WALK && member_called) {
        bc_member_table.quick_keep();
        member_handover_begin();
    }
    return g;
}

// Whatever must be seen between two lines: the next line's marks, an
// interrupt, the other threads' turn.
[[gnu::noinline]] bool between_lines_flags_wait() {
    if (output_paint_waiting()) output_paint_take();
    return weak_interrupt_waiting() || (apl_thread_count > 1 && thread_slice_over());
}

[[gnu::always_inline]] inline bool between_lines_wait(const uint32_t* table, uint64_t line) {
    return (table[line] & 0xF) || (between_lines_flagged() && between_lines_flags_wait());
}

// The reading a line that ended links to (done: moved on by one, else
// jumped to `line`), while the link stands; nullptr when it must be looked up.
[[gnu::always_inline]] inline decoded_line* linked_line(const decoded_line* L, bool done, uint64_t line) {
    decoded_line* to = done ? L->next : L->jump_line == line ? L->jump : nullptr;
    if (!to || to->serial != (done ? L->next_serial : L->jump_serial)) return nullptr;
    return to;
}

// run_line's answer when the run of lines must stop before the line set.
constexpr int RUN_HALT = -3;

// One line from statement `first` on: QL_DONE with `line` moved on by one,
// QL_JUMPED with `line` set by a keyword, or the index of the statement the
// walk must run. Member calls are made only when `members`: in the line
// loop's own runs (quick_line), whose callers hold no places a call could
// move. When `table` is given (the body's line table), the run goes on to
// the line after, L its reading, as long as the ended line links to one and
// nothing waits between them (`outcome` how the last line ended); RUN_HALT
// when something does.
// The run's dispatch goes through a table of labels, each step jumping
// straight to the next one's code: a loop's few lines then cost a load and
// an indirect jump a step, each predicted where it stands.
template <bool members, bool linked>
[[gnu::noinline]] int run_line(pocket* frame, decoded_line*& L_ref, uint64_t& line_ref, const uint8_t*& stop_ref,
                               unsigned first, const uint32_t* table, int& outcome) {
    decoded_line* L = L_ref;
    uint64_t line = line_ref;
    const uint8_t* stop = stop_ref;
    int answer_out;
#define RUN_RETURN(v)        \
    do {                     \
        answer_out = (v);    \
        goto leave;          \
    } while (0)
// the line has ended (QL_DONE or QL_JUMPED): on to the line it links to
#define LINE_ENDED(kind)                                                          \
    do {                                                                          \
        if (linked) {                                                             \
            outcome = kind;                                                       \
            if (decoded_line* to = linked_line(L, kind == QL_DONE, line)) {       \
                if (between_lines_wait(table, line)) RUN_RETURN(RUN_HALT);        \
                L = to;                                                           \
                t = to->steps;                                                    \
                DISPATCH();                                                       \
            }                                                                     \
        }                                                                         \
        RUN_RETURN(kind);                                                         \
    } while (0)
#define DISPATCH() goto* labels[t->op]
#define NEXT_STEP() \
    do {            \
        t++;        \
        DISPATCH(); \
    } while (0)
    static const void* const labels[256] = {
#define G &&general
#define G8 G, G, G, G, G, G, G, G
        G, G, &&a_plus, &&a_minus, &&a_times, &&a_divide, G, G,                   // 0-7
        G8, G, G, G, &&a_less, &&a_less_eq, &&a_equal, &&a_great_eq, &&a_greater,  // 8-23
        &&a_not_equal, G, G, G, G, G, G, G,                                        // 24-31
        G8, G8,                                                                    // 32-47
        G, G, G, &&t_less, &&t_less_eq, &&t_equal, &&t_great_eq, &&t_greater,     // 48-55
        &&t_not_equal, G, G, G, G, G, G, G,                                        // 56-63
        &&s_go, &&s_pass, &&s_end, &&s_walk, &&s_move, &&s_next, &&s_member, G,    // 64-71
        G8, G8, G8, G8, G8, G8, G8,                                                // 72-127
        G8, G8, G8, G8, G8, G8, G8, G8, G8, G8, G8, G8, G8, G8, G8, G8,            // 128-255
#undef G8
#undef G
    };
    static_assert(TK_PLUS == 2 && TK_MINUS == 3 && TK_TIMES == 4 && TK_DIVIDE == 5);
    static_assert(TK_LESS == 19 && TK_LESS_EQ == 20 && TK_EQUAL == 21 && TK_GREAT_EQ == 22 &&
                  TK_GREATER == 23 && TK_NOT_EQUAL == 24);
    static_assert(STEP_TEST == 32 && STEP_GO == 64 && STEP_PASS == 65 && STEP_END == 66 && STEP_WALK == 67 &&
                  STEP_MOVE == 68 && STEP_NEXT == 69 && STEP_MEMBER == 70);
    const straight_step* t = L->steps + first;
    DISPATCH();
#define STRAIGHT_ASSIGN(name, F)                                     \
    name:                                                            \
    if (!(t->modified && aplmon_active) && straight_assign<F>(*t)) { \
        stop = t->stop;                                              \
        NEXT_STEP();                                                 \
    }                                                                \
    goto general;
#define STRAIGHT_TEST(name, F)             \
    name : {                               \
        int answer = straight_test<F>(*t); \
        if (answer < 0) goto general;      \
        stop = t->stop;                    \
        if (answer) NEXT_STEP();           \
        line = t->jump_line;               \
        LINE_ENDED(QL_JUMPED);             \
    }
    STRAIGHT_ASSIGN(a_plus, TK_PLUS)
    STRAIGHT_ASSIGN(a_minus, TK_MINUS)
    STRAIGHT_ASSIGN(a_times, TK_TIMES)
    STRAIGHT_ASSIGN(a_divide, TK_DIVIDE)
    STRAIGHT_ASSIGN(a_less, TK_LESS)
    STRAIGHT_ASSIGN(a_less_eq, TK_LESS_EQ)
    STRAIGHT_ASSIGN(a_equal, TK_EQUAL)
    STRAIGHT_ASSIGN(a_great_eq, TK_GREAT_EQ)
    STRAIGHT_ASSIGN(a_greater, TK_GREATER)
    STRAIGHT_ASSIGN(a_not_equal, TK_NOT_EQUAL)
    STRAIGHT_TEST(t_less, TK_LESS)
    STRAIGHT_TEST(t_less_eq, TK_LESS_EQ)
    STRAIGHT_TEST(t_equal, TK_EQUAL)
    STRAIGHT_TEST(t_great_eq, TK_GREAT_EQ)
    STRAIGHT_TEST(t_greater, TK_GREATER)
    STRAIGHT_TEST(t_not_equal, TK_NOT_EQUAL)
#undef STRAIGHT_ASSIGN
#undef STRAIGHT_TEST
s_go:
    line = t->jump_line;
    stop = t->stop;
    LINE_ENDED(QL_JUMPED);
s_pass:
    stop = t->stop;
    NEXT_STEP();
s_move:
    if (move_assign(*t)) {
        stop = t->stop;
        NEXT_STEP();
    }
    goto general;
s_next:
    if (for_next(frame, t->depth)) {
        line = t->jump_line;
        stop = t->stop;
        LINE_ENDED(QL_JUMPED);
    }
    goto general;
s_end:
    line += 1;
    LINE_ENDED(QL_DONE);
s_walk:
    RUN_RETURN(t->statement);
s_member: {
    if (!members) RUN_RETURN(t->statement);
    run_point at{line, stop};
    // (APL code the call runs may read other lines into L's place)
    unsigned k = t->statement;
    int g = member_statement(frame, L->s[k], L->sites[k], at);
    if (g == GS_WALK) RUN_RETURN(int(k));
    stop = at.stop;
    if (g == GS_JUMPED) {
        line = at.line;
        LINE_ENDED(QL_JUMPED);
    }
    NEXT_STEP();
}
general: {
    run_point at{line, stop};
    int g = general_statement(frame, L->s[t->statement], at);
    if (g == GS_WALK) RUN_RETURN(t->statement);
    stop = at.stop;
    if (g == GS_JUMPED) {
        line = at.line;
        LINE_ENDED(QL_JUMPED);
    }
    NEXT_STEP();
}
leave:
    L_ref = L;
    line_ref = line;
    stop_ref = stop;
    return answer_out;
#undef NEXT_STEP
#undef DISPATCH
#undef LINE_ENDED
#undef RUN_RETURN
}

}  // namespace

bool quick_line_new_possible = true;

int quick_line(pocket* frame, pocket* body, uint64_t line, uint8_t* first_last) {
    quick_line_new_possible = true;
    if (!quick_context()) return 0;
    const uint8_t* last = first_last;
    // The frame's line, the cursor and the statement-end state are what
    // the walk would have left; they are written when the run ends.
    int outcome = 0;
    const uint8_t* stop = last;
    uint64_t n = body_line_count(body);
    const uint32_t* table = body_line_table(body);
    uint8_t* base = body_bytes(body);
    // this run's readings by line number: its name list and space stand,
    // so a reading found once needs only its line checked again
    decoded_line* seen[RUN_LINES_SEEN] = {};
    decoded_line* L = nullptr;
    // the line run before this one, to be linked to its reading
    decoded_line* from = nullptr;
    uint64_t from_serial = 0;
    for (;;) {
        if (!L) {
            L = seen[line % RUN_LINES_SEEN];
            if (!L || L->line != line || L->last != last || L->generation != generation) {
                L = &kept_line(body, line, last);
                seen[line % RUN_LINES_SEEN] = L;
            }
            // (reading this line may have taken the slot of the one before)
            if (from && from->serial == from_serial) {
                if (outcome == QL_DONE) {
                    from->next = L;
                    from->next_serial = L->serial;
                } else {
                    from->jump = L;
                    from->jump_serial = L->serial;
                    from->jump_line = line;
                }
            }
        }
        // a linked reading is of a line of this body that ran here before,
        // so the run goes on to it asking only about its marks, an interrupt
        // and the other threads' turn
        int r = run_line<true, true>(frame, L, line, stop, 0, table, outcome);
        if (r >= 0) {
            if (member_reread) [[unlikely]] {
                // a member call moved the heap or ran code: the frame and
                // the line as they are now, L being maybe another's reading
                member_reread = false;
                frame = si_top();
                body = as_pocket(pword(as_pocket(pword(frame, CF_FUNCTION)), FR_BODY));
                uint8_t* c = body_bytes(body) + body_line_last(body, unsigned(line));
                last = *c == TK_COMMENT ? c - 3 : c;
                L = nullptr;
            } else {
                // (the line may have been entered past its clause end)
                last = L->last;
            }
            quick_line_new_possible = L && ((L->may_new >> r) & 1);
            // the walk starts the line (from statement r) with the cursor at its end
            if (r > 0) outcome = QL_DONE;
            pword(frame, CF_LINE) = line;
            code_register.cursor = word(last);
            if (outcome) {
                statement_end_reached = outcome == QL_DONE;
                release_slot(&next_token_register);
            }
            return r;
        }
        if (r == RUN_HALT) break;
        outcome = r;
        // the next line, not linked yet, while the line loop would only hand
        // it back here
        if (line == 0 || line >= n || weak_interrupt_waiting() || (apl_thread_count > 1 && thread_slice_over())) break;
        uint32_t entry = table[line];
        uint8_t* c = base + (entry >> 16);
        if ((entry & 0xF) || *c == TK_COMMENT || *c == TK_EOL) break;
        last = c;
        from = L;
        from_serial = L->serial;
        L = nullptr;
    }
    pword(frame, CF_LINE) = line;
    code_register.cursor = word(stop);
    statement_end_reached = outcome == QL_DONE;
    release_slot(&next_token_register);
    return outcome;
}

int quick_line_rest(pocket* frame, pocket* body, uint64_t line, uint8_t* last, unsigned first) {
    if (!quick_context()) return int(first);
    decoded_line* L = &kept_line(body, line, last);
    if (first >= L->count) return int(first);
    const uint8_t* stop = last;
    int outcome = 0;
    // (its callers hold places a member call could move)
    int r = run_line<false, false>(frame, L, line, stop, first, nullptr, outcome);
    if (r >= 0) return r;
    pword(frame, CF_LINE) = line;
    code_register.cursor = word(stop);
    statement_end_reached = r == QL_DONE;
    release_slot(&next_token_register);
    return r;
}


// ---- a method's value on the current space ----

bool oo_has_base_levels(pocket* space);

namespace {

// Tuned: a method with a longer name list goes to the walk.
constexpr unsigned METHOD_NAMES_MAX = 32;

// The tree a method's names are read in when it runs in `space`, as the call
// sets it (the level of the class that defines it), or 0 to leave it to the walk.
word method_tree(pocket* space, pocket* fn) {
    if (!is_oo_space(space)) {
        word tree = pword(space, NS_TREE);
        return tree == root_slot(RS_CURRENT_TREE) ? tree : 0;
    }
    if (!(ns_flags(space) & NSF_INSTANCE) || !function_value_node_hook) return 0;
    pocket* node = function_value_node_hook(fn);
    pocket* owner = node ? node_owner_space(node) : nullptr;
    if (!owner || !(ns_flags(owner) & NSF_CLASS) || !oo_find_instance_class(space, owner)) return 0;
    if (!oo_has_base_levels(space)) return pword(space, NS_TREE);
    pocket* t = owner == space ? nullptr : oo_level_tree(space, owner);
    return t ? as_word(t) : pword(space, NS_TREE);
}

// A method's reading in a space: its statement over the nodes its names
// were found at. It stands while the record keeps its body, name list,
// template and header, no node joins or leaves a tree and the heap has not
// moved; the marks and the run's state are checked at every call.
struct method_reading {
    word function, space, body, names, template_word;
    uint32_t header;
    uint8_t last_line;
    uint8_t in_current_tree;  // a plain namespace: read only while its tree is current
    word tree;
    uint64_t epoch, stamp;
    decoded_statement d;
};
constexpr unsigned READING_SLOTS = 16;  // tuned: the slot is the top 4 bits of a hash
method_reading readings[READING_SLOTS];

inline method_reading& reading_slot(pocket* fn, pocket* space) {
    word h = (as_word(fn) ^ (as_word(space) >> 4)) * 0x9E3779B97F4A7C15ull;
    return readings[h >> 60];
}

// Whether a stop, trace or monitor mark stands on any line of the body.
inline bool any_marks(pocket* body, unsigned last_line) {
    uint32_t m = 0;
    for (unsigned i = 0; i <= last_line; i++) m |= body_line_marks(body, i);
    return m != 0;
}

// The reading of a one-line niladic method in `space` made afresh into R;
// false when the walk must call it.
[[gnu::noinline]] bool read_method(pocket* fn, pocket* space, method_reading& R) {
    R.function = 0;
    if (!is_function_record(fn) || is_dfn_record(fn)) return 0;
    uint32_t header = record_header_flags(fn);
    if ((header & ~(HF_SHY | HF_ALWAYS)) != (HF_VALID | HF_RESULT)) return 0;
    word bw = pword(fn, FR_BODY), lw = pword(fn, FR_NAME_LIST);
    if (bw < SMALL_VALUE_LIMIT || lw < SMALL_VALUE_LIMIT) return 0;
    pocket* body = as_pocket(bw);
    // its last line r←expression, after its declarations (running them does nothing)
    unsigned last_line = unsigned(body_line_count(body)) - 1;
    if (last_line < 1 || last_line > 4) return 0;
    const uint8_t* bytes = body_bytes(body);
    for (unsigned i = 0; i <= last_line; i++) {
        if (body_line_marks(body, i) || (i && body_label_code(body, i))) return 0;
        if (i == 0 || i == last_line) continue;
        uint64_t a = body_line_start(body, i), z = body_line_last(body, i);
        if (z < a + 5 || bytes[a + 5] != TK_KEYWORD || bytes[a + 4] != KW_ACCESS) return 0;
        for (uint64_t b = a + 1; b <= z; b++)
            if (bytes[b] == TK_DIAMOND) return 0;
    }
    word tree = space ? method_tree(space, fn) : 0;
    if (tree < SMALL_VALUE_LIMIT) return 0;
    pocket* locals[CALL_LOCALS_MAX];
    pocket* result = nullptr;
    pocket* args[2] = {nullptr, nullptr};
    int m = template_local_nodes(fn, locals, CALL_LOCALS_MAX, &result, args);
    if (m < 0 || !result) return 0;
    // each name as the method's run would find it: its result name stays
    // its own, another local or a name the tree does not hold plainly is not
    // read here
    pocket* list = as_pocket(lw);
    uint64_t n = pocket_block_words(list) - 3;
    if (n > METHOD_NAMES_MAX) return 0;
    word resolved[METHOD_NAMES_MAX];
    for (uint64_t k = 0; k < n; k++) {
        word e = pocket_item(list, k);
        resolved[k] = e;
        if (e < SMALL_VALUE_LIMIT || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) continue;
        pocket* node = as_pocket(e);
        if (node == result) continue;
        resolved[k] = 0;
        bool local = sn_class(node) == NC_SYSTEM;
        for (int i = 0; i < m && !local; i++) local = locals[i] == node;
        if (local) continue;
        pocket* f = lookup_node_name_in_tree(as_pocket(tree), node);
        // a node reached through a link may be relinked: not kept
        if (f && f == last_found_node && sn_class(f) == NC_VARIABLE && !(f->flags & SN_PROPERTY_MARKS))
            resolved[k] = as_word(f);
    }
    uint8_t* c = body_bytes(body) + body_line_last(body, last_line);
    if (*c == TK_COMMENT) c -= 3;
    const word* caller_names = names;
    uint64_t caller_count = names_count;
    word caller_here = here_word;
    names = resolved;
    names_count = n;
    here_word = as_word(space);
    names_resolved = true;
    decoding_call = true;
    decoded_statement& d = R.d;
    bool ok = decode_statement(body, c, d) && d.kind == D_ASSIGN && d.target == result &&
              d.stop == body_bytes(body) + body_line_start(body, last_line);
    for (unsigned j = 0; ok && j < d.count; j++)
        ok = !d.operands[j].member && !d.operands[j].call && d.operands[j].node != result;
    decoding_call = false;
    names_resolved = false;
    here_word = caller_here;
    names = caller_names;
    names_count = caller_count;
    if (!ok) return 0;
    R.function = as_word(fn);
    R.space = as_word(space);
    R.body = bw;
    R.names = lw;
    R.template_word = pword(fn, FR_TEMPLATE);
    R.header = header;
    R.last_line = uint8_t(last_line);
    R.in_current_tree = !is_oo_space(space);
    R.tree = tree;
    R.epoch = g_code_epoch;
    R.stamp = g_tree_stamp;
    return 1;
}

// A one-line niladic method's value in `space`, read as its call would read
// it; false (nothing changed) when the walk must call it.
bool method_value(pocket* fn, pocket* space, quick_value& v) {
    if (deferred_values_enabled || tracer_stepping || profile_active || aplmon_active || decoding_call || names_resolved)
        return 0;
    method_reading& R = reading_slot(fn, space);
    if (R.function != as_word(fn) || R.space != as_word(space) || R.stamp != g_tree_stamp ||
        R.epoch != g_code_epoch || pword(fn, FR_BODY) != R.body || pword(fn, FR_NAME_LIST) != R.names ||
        pword(fn, FR_TEMPLATE) != R.template_word || !is_function_record(fn) || record_header_flags(fn) != R.header ||
        (R.in_current_tree && R.tree != root_slot(RS_CURRENT_TREE))) {
        if (!read_method(fn, space, R)) return 0;
    }
    if (any_marks(as_pocket(R.body), R.last_line)) return 0;
    // the space's ⎕FR and ⎕CT are not read here: floats and overflow go to the walk
    int caller_binary = binary_now;
    binary_now = 0;
    bool ok = chain_value(R.d, v);
    binary_now = caller_binary;
    return ok;
}

}  // namespace

word quick_method_value(pocket* fn) {
    quick_value v;
    if (!method_value(fn, current_space(), v)) return 0;
    if (v.source) return v.source;
    if (v.is_truth) return g_root[v.i ? RW_ONE : RW_ZERO];
    if (v.is_float || v.i < -128 || v.i > 127) return 0;
    // a small integer the walk would give from the shared ones, or nothing
    word cache = g_root[RW_INT_CACHE];
    if (cache < SMALL_VALUE_LIMIT || v.i < g_heap.cache_lo || v.i > g_heap.cache_hi) return 0;
    pocket* cp = as_pocket(cache);
    uint64_t k = uint64_t(int64_t(v.i) - g_heap.cache_lo);
    return k < cp->w[0] && cp->w[1 + k] >= SMALL_VALUE_LIMIT ? cp->w[1 + k] : 0;
}

namespace {

// p.Get from the quick lines, p an instance of a class without a base: the
// dotted member lookup finds Get in the class's own tree, and the walk would
// call the public one-line niladic method found there. Anything else marks
// the operand for the walk from then on, or (a method that may yet qualify)
// leaves this one statement to it.
// Item `item` of a space's class information, as class_info_item reads it.
inline word class_item(pocket* ns, int item) {
    word w = pword(ns, NS_CLASS);
    if (w < SMALL_VALUE_LIMIT) return 0;
    pocket* ci = as_pocket(w);
    if (pocket_element_count(ci) <= uint64_t(item)) return 0;
    return static_cast<word*>(pocket_data(ci))[item];
}

bool member_method_value(const decoded_operand& o, pocket* ns, quick_value& v) {
    uint64_t f = ns_flags(ns);
    // the class of an instance (class_of_space), without a base
    word cw = (f & NSF_INSTANCE) && !(f & (NSF_CAST_VIEW | NSF_CLASS | NSF_INTERFACE)) ? class_item(ns, CI_CLASS) : 0;
    pocket* cls = cw >= SMALL_VALUE_LIMIT ? as_pocket(cw) : nullptr;
    if (!cls || class_item(cls, CI_BASE) >= SMALL_VALUE_LIMIT || oo_has_base_levels(ns) ||
        is_oo_space(as_pocket(here_word))) {
        o.member->is_method = 1;
        return false;
    }
    word header = pword(cls, NS_TREE);
    if (header < SMALL_VALUE_LIMIT) return false;
    member_name& mn = *o.member;
    pocket* m = member_lookup(mn.class_lookup, header, mn.node, mn.length, mn.type);
    if (!m || sn_class(m) != NC_FUNCTION || (m->flags & SN_PROPERTY_MARKS) || !(m->flags & SN_PUBLIC)) return false;
    word fw = sn_value(m);
    if (fw < SMALL_VALUE_LIMIT) return false;
    return method_value(as_pocket(fw), ns, v);
}

}  // namespace

namespace {

// What a compiled run hands the quick road: its space, and the heap's code
// epoch (a move drops every reading). The line loop's own context is read
// again after.
inline void compiled_context() {
    here_word = root_slot(RS_CURRENT_SPACE);
    if (epoch_seen != g_code_epoch) {
        epoch_seen = g_code_epoch;
        generation++;
    }
    context_ready = false;
}

// The reading of a call of `function` with `valence` arguments (0 niladic),
// kept or made now.
const decoded_call* call_reading(word function, int valence) {
    const decoded_call* D = &calls[(function * 0x9E3779B97F4A7C15ull) >> 59];
    if (D->generation != generation || D->function != function || D->space != here_word)
        D = decode_call_of(function, valence ? -1 : 0);
    return D && D->valence == valence ? D : nullptr;
}

}  // namespace

// A call from a compiled line that is not a whole quick statement.
bool quick_call_answer(word function, word left, word right, quick_value& out) {
    if (deferred_values_enabled || tracer_stepping || profile_active || aplmon_active || !is_pocket_word(function))
        return false;
    compiled_context();
    const decoded_call* D = call_reading(function, left ? 2 : 1);
    if (!D) return false;
    quick_value x, y;
    if (!read_scalar(right, x) || (left && !read_scalar(left, y))) return false;
    quick_call_arguments[0] = x;
    if (left) quick_call_arguments[1] = y;
    binary_now = -1;
    return call_answer(D, function, out);
}

namespace {

// What a frame's first line would see or run before the function's line.
inline bool outside_work_waits() {
    return aplmon_active || trace_step_kind || deferred_gui_actions_waiting || apl_thread_count > 1 ||
           weak_interrupt_waiting() || root_slot(RS_DESTRUCTOR_QUEUE) || root_slot(RS_TRIGGER_QUEUE);
}

}  // namespace

bool quick_outside_call_answer(word function, word right, quick_value& out) {
    if (outside_work_waits()) return false;
    // the call may come in while a line of the caller runs here (⊃obj.Member
    // x): that run goes on in its own space
    word here = here_word;
    bool ready = context_ready;
    int fr = binary_now;
    bool answered = quick_call_answer(function, 0, right, out);
    here_word = here;
    context_ready = ready;
    binary_now = fr;
    return answered;
}

bool quick_outside_call_value(word function, const quick_value& right, quick_value& out) {
    if (outside_work_waits() || deferred_values_enabled || tracer_stepping || profile_active ||
        !is_pocket_word(function))
        return false;
    word here = here_word;
    bool ready = context_ready;
    int fr = binary_now;
    compiled_context();
    bool answered = false;
    if (const decoded_call* D = call_reading(function, 1)) {
        quick_call_arguments[0] = right;
        binary_now = -1;
        answered = call_answer(D, function, out);
    }
    here_word = here;
    context_ready = ready;
    binary_now = fr;
    return answered;
}

// ---- compiled statements ----

namespace {

// Tuned: compiled statements kept read, the slot the top 5 bits of a hash.
constexpr unsigned COMPILED_SLOTS = 32;
// A statement found not to be one is kept too: a compiled run that leaves
// its loop at every round reads its statements again.
struct compiled_reading {
    uint64_t generation;
    const uint32_t* code;
    const word* names;
    uint32_t pc, end;
    bool ok;
    decoded_statement s;
};
compiled_reading compiled[COMPILED_SLOTS];

inline compiled_reading& compiled_slot(const uint32_t* code, uint32_t pc) {
    return compiled[((word(code) + pc) * 0x9E3779B97F4A7C15ull) >> 59];
}

// The word at code[pc], passing over a token-offset word before it.
inline uint32_t word_at(const uint32_t* code, uint32_t& pc) {
    if (bc_op(code[pc]) == BC_TOKOFF) pc++;
    return code[pc++];
}

// A load word's operand: a name's node (read at every run; a name that
// holds a function now is the compiled code's SYNTAX ERROR), a constant or
// the literal 0 or 1.
bool compiled_operand(uint32_t w, const word* names, decoded_operand& o) {
    o = decoded_operand{};
    unsigned k = bc_kind(w);
    if (k == BK_TOKEN) return read_scalar(g_root[bc_index(w) ? RW_ONE : RW_ZERO], o.value);
    if (!bc_copy(w)) return false;
    if (k == BK_RAWLST) return read_scalar(names[bc_index(w)], o.value);
    if (k != BK_LST && k != BK_SYM_ARRAY) return false;
    word e = names[bc_index(w)];
    if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return false;
    o.node = as_pocket(e);
    o.plain = 1;
    return true;
}

inline bool loads(uint32_t w, unsigned r) { return bc_op(w) == BC_LOAD && bc_sub(w) == r; }

// A call step: PFUNCTION←name, then its eval; valence as the words give it.
bool compiled_call(const uint32_t* code, uint32_t& pc, const word* names, uint32_t wf, int valence,
                   decoded_statement& d, unsigned j) {
    unsigned kind = valence ? BK_SYM_FUNCTION : BK_SYM_NILADIC;
    if (!loads(wf, 6) || bc_kind(wf) != kind) return false;
    uint32_t we = word_at(code, pc);
    if (bc_op(we) != BC_EVAL || bc_number(we) != 0 || bool(we & BC_EVAL_NILADIC) != !valence) return false;
    word e = names[bc_index(wf)];
    if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return false;
    pocket* node = as_pocket(e);
    if (sn_class(node) != NC_FUNCTION) return false;
    const decoded_call* c = call_reading(sn_value(node), valence);
    if (!c) return false;
    d.step_call[j - 1] = c;
    d.step_node[j - 1] = node;
    d.step_function[j - 1] = sn_value(node);
    d.functions[j - 1] = valence == 2 ? FN_DYADIC_CALL : FN_MONADIC_CALL;
    return true;
}

bool read_compiled(const uint32_t* code, uint32_t pc, const word* names, decoded_statement& d, uint32_t& end) {
    d.kind = D_WALK;
    unsigned count = 1;
    uint32_t w = word_at(code, pc);
    bool step = true;
    if (loads(w, BR_RARG)) {
        if (!compiled_operand(w, names, d.operands[0])) return false;
        w = word_at(code, pc);
    } else {
        // a niladic function read first: its answer is the value so far
        d.operands[0] = decoded_operand{};
        if (!compiled_call(code, pc, names, w, 0, d, 1)) return false;
        d.operands[1] = decoded_operand{};
        count = 2;
        step = false;
    }
    for (;;) {
        if (step) {
            decoded_operand& o = d.operands[count];
            o = decoded_operand{};
            if (loads(w, BR_LARG)) {
                if (!compiled_operand(w, names, o)) return false;
                uint32_t wf = word_at(code, pc);
                if (bc_op(wf) == BC_EVAL) {
                    if (!quick_function(bc_number(wf)) || (wf & BC_EVAL_NILADIC)) return false;
                    d.functions[count - 1] = uint8_t(bc_number(wf));
                } else if (!compiled_call(code, pc, names, wf, 2, d, count)) {
                    return false;
                }
            } else if (!compiled_call(code, pc, names, w, 1, d, count)) {
                return false;
            }
            count++;
        }
        // the answer is in Rslt; Rarg←Rslt and a step go on from it
        end = pc;
        if (bc_op(code[end]) == BC_TOKOFF) end++;
        uint32_t q = end;
        if (code[q] != bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT)) break;
        q++;
        uint32_t wn = word_at(code, q);
        if (!loads(wn, BR_LARG) && !loads(wn, 6)) break;
        if (count == MAX_OPERANDS) return false;
        pc = q;
        w = wn;
        step = true;
    }
    d.count = uint8_t(count);
    return true;
}

}  // namespace

bool quick_compiled_read(const uint32_t* code, uint32_t pc, const word* names, uint32_t& end) {
    if (deferred_values_enabled || tracer_stepping) return false;
    compiled_context();
    compiled_reading& R = compiled_slot(code, pc);
    if (R.generation == generation && R.code == code && R.pc == pc && R.names == names) {
        end = R.end;
        return R.ok;
    }
    R.generation = 0;
    R.ok = read_compiled(code, pc, names, R.s, end);
    R.generation = generation;
    R.code = code;
    R.names = names;
    R.pc = pc;
    R.end = end;
    return R.ok;
}

bool quick_compiled_value(const uint32_t* code, uint32_t pc, const word* names, int& fr, quick_value& out) {
    // a compiled run goes on when a call it made has started the profiler
    if (deferred_values_enabled || tracer_stepping || profile_active || aplmon_active) return false;
    compiled_context();
    compiled_reading& R = compiled_slot(code, pc);
    if (R.generation != generation || R.code != code || R.pc != pc || R.names != names || !R.ok) {
        uint32_t end;
        if (!quick_compiled_read(code, pc, names, end)) return false;
    }
    binary_now = fr;
    bool ok = chain_value(R.s, out);
    fr = binary_now;
    return ok;
}

bool quick_assign(pocket* node, const quick_value& v) { return assign(node, v); }

bool quick_modified_name(pocket* node, unsigned f, word right) {
    quick_value x, y;
    if (!quick_function(f) || sn_class(node) != NC_VARIABLE || !read_scalar(sn_value(node), x) ||
        !read_scalar(right, y))
        return false;
    // ⎕FR as it is now, not as a run of quick lines read it
    int run_binary = binary_now;
    binary_now = -1;
    bool ok = apply(f, x, y, x) && assign(node, x);
    binary_now = run_binary;
    return ok;
}
