// The operands of ⌸ that key answers without calling them once per group:
// recognising them ({≢⍵}, {⍺,f⌿⍵}, ⊢∘≢, ⊣ ...) and the counting and reducing
// kernels over the grouping that key.cpp has made.
#include <cfloat>
#include <cstring>
#include "key.h"
#include "arith.h"
#include "arrutil.h"
#include "dfn.h"
#include "elemread.h"
#include "error.h"
#include "evaluator.h"
#include "interrupt_poll.h"
#include "linerender.h"
#include "op.h"
#include "root.h"
#include "search.h"
#include "tokens.h"
#include "util.h"

namespace {

// ---------------------------------------------------------------- recognising

// The dfn's text, rendered outside the heap.
render_text dfn_form = {nullptr, 0, 0};

// The functions a keyed reduction has kernels for.
bool reduction_function(unsigned code) {
    // Only the function is tested here. keyed_reduce looks at the element type later and may still
    // decline: ∨ ∧ = ≠ have kernels for Boolean data alone, ⌈ ⌊ for integers and floats.
    switch (code) {
    case TK_PLUS: case TK_UPSTILE: case TK_DOWNSTILE: case TK_OR: case TK_AND: case TK_EQUAL: case TK_NOT_EQUAL:
        return true;
    default: return false;
    }
}

// The index of the first match is the code. A character not among the first 112 glyphs gives 0,
// the same value as NO_FN.
unsigned glyph_code(char32_t c) {
    for (unsigned k = 0; k < 112; k++)
        if (char32_t(token_glyph_table[k]) == c) return k;
    return 0;
}

// OTHER_FN stands for an operand that is there but has no plain code, so the tests for NO_FN in
// key_classify fail on it.
constexpr unsigned NO_FN = 0, OTHER_FN = ~0u;

// key_classify chooses the road by `last` and then checks `inner`: {+⌿⍵} has TK_SLASH_BAR and
// TK_PLUS, {≢∪⍵} has TK_DOWN_SHOE and TK_NOT_MATCH.
struct form_row {
    const char32_t* text;  // F stands for one reduction function
    unsigned last, inner, form;
};
// A row must match the whole text, braces included, so {⍺} does not catch {⍺,≢⍵}. The rows with F
// leave `inner` 0 for match_dfn to fill.
const form_row FORM_ROWS[] = {
    {U"{≢⍵}", TK_NOT_MATCH, NO_FN, KF_PLAIN},
    {U"{⍺,≢⍵}", TK_NOT_MATCH, NO_FN, KF_CATENATED},
    {U"{⍺(≢⍵)}", TK_NOT_MATCH, NO_FN, KF_PAIRED},
    {U"{⊂⍵}", TK_LEFT_SHOE, NO_FN, KF_PLAIN},
    {U"{F/⍵}", TK_SLASH, 0, KF_PLAIN},
    {U"{F⌿⍵}", TK_SLASH_BAR, 0, KF_PLAIN},
    {U"{⍺,F/⍵}", TK_SLASH, 0, KF_CATENATED},
    {U"{⍺,F⌿⍵}", TK_SLASH_BAR, 0, KF_CATENATED},
    {U"{⍺(F/⍵)}", TK_SLASH, 0, KF_PAIRED},
    {U"{⍺(F⌿⍵)}", TK_SLASH_BAR, 0, KF_PAIRED},
    {U"{≢∪⍵}", TK_DOWN_SHOE, TK_NOT_MATCH, KF_PLAIN},
    {U"{⍺,≢∪⍵}", TK_DOWN_SHOE, TK_NOT_MATCH, KF_CATENATED},
    {U"{⍺(≢∪⍵)}", TK_DOWN_SHOE, TK_NOT_MATCH, KF_PAIRED},
    {U"{⍺}", TK_LEFT_TACK, NO_FN, KF_PLAIN},
    {U"{⍺⍵}", 263, NO_FN, KF_PLAIN},
};

// The text of the one-statement dfn d without its blanks matched against the
// rows; the row's values with F's code put in `inner`.
bool match_dfn(pocket* d, form_row* out) {
    if (pword(d, DW_KIND) != 2) return false;
    // The buffer is shared by all calls, so the text of the dfn before must be dropped first.
    dfn_form.len = 0;
    dfn_render_lines(&dfn_form, d, nullptr, nullptr);
    // The blanks are squeezed out in place: n never passes i, so no character is overwritten
    // before it is read. From here on n, not dfn_form.len, is the length of the text.
    size_t n = 0;
    for (size_t i = 0; i < dfn_form.len; i++)
        if (dfn_form.c[i] != U' ') dfn_form.c[n++] = dfn_form.c[i];
    for (const form_row& r : FORM_ROWS) {
        size_t k = 0;
        unsigned f = 0;
        const char32_t* p = r.text;
        for (; *p && k < n; p++, k++) {
            if (*p == U'F') {
                f = glyph_code(dfn_form.c[k]);
                if (!reduction_function(f)) break;
            } else if (*p != dfn_form.c[k]) break;
        }
        // Both texts must have ended. A mismatch, or an F that has no kernel, breaks out with *p
        // still on a character and so fails here too. For {+/⍵} the row {F/⍵} matches to the end
        // with f holding the code of +.
        if (*p || k != n) continue;
        *out = r;
        if (r.inner == 0 && f) out->inner = f;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- kernels

word& slot(unsigned i) { return key_slot(i); }
// The kernels fetch their data pointers through this after their last allocation, never before it.
// Keep that order when adding a work area.
pocket* at(unsigned i) { return as_pocket(slot(i)); }

// The product of all axes but the first: shape 5 2 3 gives 6, a vector gives 1, and an empty
// trailing axis gives 0, which keyed_reduce declines.
uint64_t cell_items(pocket* p) {
    uint64_t n = 1;
    for (unsigned k = 1; k < pocket_rank(p); k++) n *= p->w[k];
    return n;
}

// Stored group numbers count from the index origin; the result counts from 0 and indexes the
// output directly, without a range check. With origin 1 a stored 3 becomes 2. distinct_counts
// reads the positions from index-of in the same way.
int64_t group_of(pocket* groups, uint64_t i, int64_t io) {
    unsigned t = pocket_type(groups);
    if (t == ET_FLOAT64) return int64_t(static_cast<const double*>(pocket_data(groups))[i]) - io;
    return element_int(pocket_data(groups), t, i) - io;
}

// A new pocket into slot i (any earlier value there released).
pocket* alloc_into(unsigned i, unsigned type, unsigned rank, const uint64_t* shape) {
    // The new pocket is made before the old value goes. The slot then owns it, so callers use the
    // returned pointer without releasing it.
    pocket* p = pocket_alloc_shaped(type, rank, shape);
    release_slot(&slot(i));
    slot(i) = as_word(p);
    return p;
}

// Counts of the groups, int32, into KR_OUT.
void group_counts() {
    // One cell per unique key: groups 1 2 1 with origin 1 give 2 1. The int32 cells cannot
    // overflow because key_native comes here only with at most 0x7FFFFFFF items.
    uint64_t g = at(KR_KEYS)->w[0];
    pocket* c = alloc_into(KR_OUT, ET_INT32, 1, &g);
    int32_t* out = static_cast<int32_t*>(pocket_data(c));
    memset(out, 0, g * 4);
    pocket* groups = at(KR_GROUPS);
    uint64_t n = groups->w[0];
    int64_t io = index_origin();
    for (uint64_t i = 0; i < n; i++) {
        interrupt_poll_every(i, "key", __LINE__);
        out[group_of(groups, i, io)]++;
    }
}

bool simple_vector_keys() {
    pocket* k = at(KR_KEYS);
    return pocket_kind_of(k) == KIND_SIMPLE_ARRAY && pocket_rank(k) == 1;
}

// What the catenated and paired forms run on the keys (⍺) and the values (⍵),
// one per group; only for keys that are simple scalars, which a group's key
// then is as it stands.
int join_keys(unsigned form, const char** text) {
    if (form == KF_PLAIN) {
        Rslt.pocket = take_slot(&slot(KR_OUT));
        Rslt.accessor = 0;
        return 1;
    }
    // The reducing and distinct roads make this test before their pass, the counting road only
    // here, so a 0 may come back with KR_OUT already filled.
    if (!simple_vector_keys()) return 0;
    *text = form == KF_CATENATED ? "{⍺,⍤¯1⊢⍵}" : "{⍺{⍺⍵}⍤¯1⊢⍵}";
    // The text runs once for all groups, taking keys and values cell by cell: keys 3 5 with counts
    // 2 1 give the catenated rows 3 2 and 5 1.
    return 2;
}

// ---- keyed reduction: one pass over the items into each group's cell ----

template <class T> struct max_op { T operator()(T a, T b) const { return a > b ? a : b; } };
template <class T> struct min_op { T operator()(T a, T b) const { return a < b ? a : b; } };
// Doubles only: integers are added in sum_int and Booleans in a loop of their own.
struct plus_op { double operator()(double a, double b) const { return a + b; } };

// Float kernels fold each group from its last item to its first, as the
// reduction folds a vector, so a group gets exactly what f/ gives it.
template <class Op> void fold_float(const double* x, double* z, uint8_t* started, pocket* groups, uint64_t len,
                                    uint64_t n, int64_t io) {
    Op op;
    element_poll poll;
    for (uint64_t i = len; i-- > 0;) {
        poll.done(n, "key", __LINE__);
        int64_t g = group_of(groups, i, io);
        double* out = z + g * n;
        const double* cell = x + i * n;
        // The first item met, which is the group's last, is copied as the start. No identity
        // element is needed, z may begin uninitialised, and a group of one item keeps its value
        // unchanged.
        if (!started[g]) {
            started[g] = 1;
            memcpy(out, cell, n * 8);
        } else {
            // The item is the left argument and the value so far the right one: a group 1 2 3 is
            // added as 2+3, then 1+5.
            for (uint64_t j = 0; j < n; j++) out[j] = op(cell[j], out[j]);
        }
    }
}

template <class T, class Op> void fold_int(const T* x, T* z, T init, pocket* groups, uint64_t len, uint64_t n,
                                           uint64_t g, int64_t io) {
    // Maximum and minimum do not depend on the order, so this pass can run forwards. init must be
    // the type's lowest value for a maximum and its highest for a minimum, so that any item can
    // replace it.
    Op op;
    for (uint64_t k = 0; k < g * n; k++) z[k] = init;
    element_poll poll;
    for (uint64_t i = 0; i < len; i++) {
        poll.done(n, "key", __LINE__);
        T* out = z + group_of(groups, i, io) * n;
        for (uint64_t j = 0; j < n; j++) out[j] = op(out[j], x[i * n + j]);
    }
}

// Adds to what z holds, so the caller clears it first. Even with extreme int32 values, a cell
// would need more than 2^32 items to overflow.
template <class T> void sum_int(const T* x, int64_t* z, pocket* groups, uint64_t len, uint64_t n, int64_t io) {
    element_poll poll;
    for (uint64_t i = 0; i < len; i++) {
        poll.done(n, "key", __LINE__);
        int64_t* out = z + group_of(groups, i, io) * n;
        for (uint64_t j = 0; j < n; j++) out[j] += x[i * n + j];
    }
}

// Booleans are packed with the highest bit first: item 10 is in byte 1, shifted down by 5.
bool bit(const uint8_t* d, uint64_t i) { return (d[i >> 3] >> (7 - (i & 7))) & 1; }

// The group cells of the reduction into KR_OUT; false when there is no kernel.
bool keyed_reduce(unsigned fn) {
    pocket* w = at(KR_DATA);
    if (pocket_kind_of(w) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(w), r = pocket_rank(w);
    uint64_t len = w->w[0], n = cell_items(w), g = at(KR_KEYS)->w[0];
    // empty cells: the general road gives the groups' empty results
    if (n == 0 || len == 0) return false;
    bool ints = t == ET_INT8 || t == ET_INT16 || t == ET_INT32;
    // ⌈ and ⌊ on Booleans have no kernel and decline. Every refusal in this function comes before
    // its first allocation, so the work slots are as they were when the general road takes over.
    bool ok = fn == TK_PLUS ? ints || t == ET_BOOLEAN || t == ET_FLOAT64
              : fn == TK_UPSTILE || fn == TK_DOWNSTILE ? ints || t == ET_FLOAT64
                                                       : t == ET_BOOLEAN;
    if (!ok) return false;
    uint64_t shape[16];
    for (unsigned k = 0; k < r; k++) shape[k] = w->w[k];
    // The result has the data's shape with the first axis replaced by the number of groups: 5 by 3
    // data in 2 groups gives 2 by 3, so cells is 6.
    shape[0] = g;
    uint64_t cells = g * n;
    int64_t io = index_origin();
    if (t == ET_FLOAT64) {
        alloc_into(KR_WORK, ET_INT8, 1, &g);
        pocket* z = alloc_into(KR_OUT, ET_FLOAT64, r, shape);
        uint8_t* started = static_cast<uint8_t*>(pocket_data(at(KR_WORK)));
        memset(started, 0, g);
        const double* x = static_cast<const double*>(pocket_data(at(KR_DATA)));
        double* zd = static_cast<double*>(pocket_data(z));
        // Taken once to drop flags left by earlier arithmetic, so that the test after the fold
        // sees only what the fold raised.
        fp_flags_take();
        if (fn == TK_PLUS) fold_float<plus_op>(x, zd, started, at(KR_GROUPS), len, n, io);
        else if (fn == TK_UPSTILE) fold_float<max_op<double>>(x, zd, started, at(KR_GROUPS), len, n, io);
        else fold_float<min_op<double>>(x, zd, started, at(KR_GROUPS), len, n, io);
        if (fp_flags_take()) signal_error(ERR_DOMAIN, 0, 0, "key_template", 57);
        squeeze_array(at(KR_OUT));
        return true;
    }
    if (fn == TK_PLUS && ints) {
        // exact in 64 bits, then as the float sums the reduction gives,
        // narrowed
        alloc_into(KR_WORK, ET_INT64, 1, &cells);
        pocket* z = alloc_into(KR_OUT, ET_FLOAT64, r, shape);
        int64_t* acc = static_cast<int64_t*>(pocket_data(at(KR_WORK)));
        memset(acc, 0, cells * 8);
        const void* x = pocket_data(at(KR_DATA));
        pocket* groups = at(KR_GROUPS);
        if (t == ET_INT8) sum_int(static_cast<const int8_t*>(x), acc, groups, len, n, io);
        else if (t == ET_INT16) sum_int(static_cast<const int16_t*>(x), acc, groups, len, n, io);
        else sum_int(static_cast<const int32_t*>(x), acc, groups, len, n, io);
        double* zd = static_cast<double*>(pocket_data(z));
        // A sum beyond 2^53 may be rounded here, but just once, not at each addition.
        for (uint64_t k = 0; k < cells; k++) zd[k] = double(acc[k]);
        squeeze_array(at(KR_OUT));
        return true;
    }
    if (ints) {
        // A maximum or minimum is one of the items, so it fits the data's own type, and this
        // result is not squeezed as the sums are.
        pocket* z = alloc_into(KR_OUT, t, r, shape);
        const void* x = pocket_data(at(KR_DATA));
        void* zd = pocket_data(z);
        pocket* groups = at(KR_GROUPS);
        bool mx = fn == TK_UPSTILE;
        if (t == ET_INT8) {
            if (mx) fold_int<int8_t, max_op<int8_t>>(static_cast<const int8_t*>(x), static_cast<int8_t*>(zd), INT8_MIN, groups, len, n, g, io);
            else fold_int<int8_t, min_op<int8_t>>(static_cast<const int8_t*>(x), static_cast<int8_t*>(zd), INT8_MAX, groups, len, n, g, io);
        } else if (t == ET_INT16) {
            if (mx) fold_int<int16_t, max_op<int16_t>>(static_cast<const int16_t*>(x), static_cast<int16_t*>(zd), INT16_MIN, groups, len, n, g, io);
            else fold_int<int16_t, min_op<int16_t>>(static_cast<const int16_t*>(x), static_cast<int16_t*>(zd), INT16_MAX, groups, len, n, g, io);
        } else {
            if (mx) fold_int<int32_t, max_op<int32_t>>(static_cast<const int32_t*>(x), static_cast<int32_t*>(zd), INT32_MIN, groups, len, n, g, io);
            else fold_int<int32_t, min_op<int32_t>>(static_cast<const int32_t*>(x), static_cast<int32_t*>(zd), INT32_MAX, groups, len, n, g, io);
        }
        return true;
    }
    // Boolean values
    if (fn == TK_PLUS) {
        // An item adds at most 1 to a cell, so no sum exceeds len and this limit keeps the int32
        // cells from overflowing.
        if (len > 0x7FFFFFFF) return false;
        pocket* z = alloc_into(KR_OUT, ET_INT32, r, shape);
        int32_t* zd = static_cast<int32_t*>(pocket_data(z));
        memset(zd, 0, cells * 4);
        const uint8_t* x = static_cast<const uint8_t*>(pocket_data(at(KR_DATA)));
        pocket* groups = at(KR_GROUPS);
        element_poll poll;
        for (uint64_t i = 0; i < len; i++) {
            poll.done(n, "key", __LINE__);
            int32_t* out = zd + group_of(groups, i, io) * n;
            for (uint64_t j = 0; j < n; j++) out[j] += bit(x, i * n + j);
        }
        return true;
    }
    // ∨ ∧ = ≠: a byte per result item while scanning, packed at the end
    alloc_into(KR_WORK, ET_INT8, 1, &cells);
    pocket* z = alloc_into(KR_OUT, ET_BOOLEAN, r, shape);
    uint8_t* acc = static_cast<uint8_t*>(pocket_data(at(KR_WORK)));
    // The start is the identity: 1 for ∧ and =, 0 for ∨ and ≠. On Booleans all four are
    // associative, so a forward pass equals the reduction from the right: 1 0 0 under = goes 1, 0,
    // 1 here, and from the right also ends in 1.
    uint8_t init = fn == TK_AND || fn == TK_EQUAL;
    memset(acc, init, cells);
    const uint8_t* x = static_cast<const uint8_t*>(pocket_data(at(KR_DATA)));
    pocket* groups = at(KR_GROUPS);
    element_poll poll;
    for (uint64_t i = 0; i < len; i++) {
        poll.done(n, "key", __LINE__);
        uint8_t* out = acc + group_of(groups, i, io) * n;
        for (uint64_t j = 0; j < n; j++) {
            uint8_t b = bit(x, i * n + j);
            switch (fn) {
            case TK_OR: out[j] |= b; break;
            case TK_AND: out[j] &= b; break;
            case TK_EQUAL: out[j] = out[j] == b; break;
            default: out[j] ^= b; break;
            }
        }
    }
    uint8_t* zd = static_cast<uint8_t*>(pocket_data(z));
    // Only the ones are written below, so the bytes must start at zero. Ten cells take 2 bytes,
    // and cell 9 is bit 0x40 of the second, the order that bit() reads.
    memset(zd, 0, (cells + 7) / 8);
    for (uint64_t k = 0; k < cells; k++)
        if (acc[k]) zd[k >> 3] |= uint8_t(0x80 >> (k & 7));
    return true;
}

// ---- distinct values per group ----

// ≢∪ of each group of a simple vector ⍵ whose values compare exactly: the
// values' self index-of names each value by its first position; walking the
// items group by group, a value counts once per group.
bool distinct_counts() {
    pocket* w = at(KR_DATA);
    if (pocket_kind_of(w) != KIND_SIMPLE_ARRAY || pocket_rank(w) != 1) return false;
    unsigned t = pocket_type(w);
    if (t == ET_FLOAT64 || t == ET_CMPX || t == ET_DECF_DPD || t == ET_RATS) return false;
    uint64_t len = w->w[0];
    if (len > 0x7FFFFFFF) return false;
    // The data is both arguments of index-of. Each register gets a reference of its own and gives
    // it back after the call, while the slot keeps its own.
    Larg.pocket = counted_word(slot(KR_DATA));
    Rarg.pocket = counted_word(slot(KR_DATA));
    Larg.accessor = Rarg.accessor = 0;
    prim_index_of();
    release_register(Larg);
    release_register(Rarg);
    release_slot(&slot(KR_WORK));
    slot(KR_WORK) = take_slot(&Rslt.pocket);
    Rslt.accessor = 0;
    uint64_t g = at(KR_KEYS)->w[0];
    pocket* c = alloc_into(KR_OUT, ET_INT32, 1, &g);
    uint64_t both = len + (len + 1) / 2;  // int64 stamps over int32 words
    pocket* s = pocket_alloc(ET_INT32, 1, both * 2);
    word sw = as_word(s);
    int64_t* stamp = static_cast<int64_t*>(pocket_data(s));
    // stamp[v] is the last group in which value v was counted. Groups count from 0, so -1 matches
    // none and a value's first appearance counts.
    for (uint64_t k = 0; k < len; k++) stamp[k] = -1;
    int32_t* out = static_cast<int32_t*>(pocket_data(at(KR_OUT)));
    memset(out, 0, g * 4);
    pocket* order = at(KR_ORDER);
    pocket* groups = at(KR_GROUPS);
    pocket* ids = at(KR_WORK);
    int64_t io = index_origin();
    // KR_ORDER must hold int32 positions that count from the index origin.
    const int32_t* pos = static_cast<const int32_t*>(pocket_data(order));
    // Data 5 5 7 5 in groups 0 1 0 0 is walked as items 0 2 3 1 and gives 2 1. The walk must go
    // group by group: in item order, group 1 would restamp the 5 and group 0 would count it twice.
    for (uint64_t k = 0; k < len; k++) {
        uint64_t i = uint64_t(pos[k] - io);
        int64_t gi = group_of(groups, i, io), v = group_of(ids, i, io);
        if (stamp[v] != gi) {
            stamp[v] = gi;
            out[gi]++;
        }
    }
    (void)c;
    release_slot(&sw);
    return true;
}

}  // namespace

// The answer is only a candidate: what matches nothing stays KO_GENERAL, and a road chosen here
// can still be declined by key_native once the data is known.
key_operand key_classify(word operand, bool dyadic, unsigned omega_rank) {
    key_operand k{KO_GENERAL, KF_PLAIN, 0};
    form_row r{nullptr, 0, NO_FN, KF_PLAIN};
    // A bare function is its own code: ⊣ takes the road of {⍺}, and 263 that of {⍺⍵}.
    if (!is_pocket_word(operand)) {
        if (operand == TK_LEFT_TACK || operand == 261) k.road = KO_UNIQUE;
        else if (operand == 263) k.road = KO_PAIRS;
        return k;
    }
    if (is_dfn_pocket(operand)) {
        if (!match_dfn(as_pocket(operand), &r)) return k;
    } else if (is_token_pocket(operand) && tp_word(operand, TP_CODE) == TK_JOT &&
               tp_word(operand, TP_LEFT) == TK_RIGHT_TACK) {
        // ⊢∘X: X's code is the last function, its left operand the inner one
        word x = tp_word(operand, TP_RIGHT);
        // For ⊢∘≢ the code of ≢ becomes `last` and `inner` stays NO_FN. For ⊢∘(+⌿) the next branch
        // takes ⌿ as `last` and + as `inner`. The form stays plain.
        if (!is_pocket_word(x)) r.last = unsigned(x);
        else if (is_token_pocket(x) && !is_pocket_word(tp_word(x, TP_CODE))) {
            r.last = unsigned(tp_word(x, TP_CODE));
            word in = tp_word(x, TP_LEFT);
            r.inner = is_pocket_word(in) || in == 0 ? OTHER_FN : unsigned(in);
        } else return k;
    } else {
        return k;
    }
    k.form = r.form;
    switch (r.last) {
    case TK_LEFT_TACK: if (r.inner == NO_FN) k.road = KO_UNIQUE; break;
    case 263: k.road = KO_PAIRS; break;
    case TK_SLASH:
        // The kernels reduce along the first axis, which F/ does only on a vector; F⌿ below takes
        // any rank. Both need the dyadic case, since otherwise the groups hold positions, not
        // values.
        if (dyadic && omega_rank == 1 && reduction_function(r.inner)) k.road = KO_REDUCE, k.fn = r.inner;
        break;
    case TK_SLASH_BAR:
        if (dyadic && reduction_function(r.inner)) k.road = KO_REDUCE, k.fn = r.inner;
        break;
    case TK_NOT_MATCH: if (r.inner == NO_FN) k.road = KO_COUNT; break;
    case TK_LEFT_SHOE: if (r.inner == NO_FN) k.road = KO_GROUPS; break;
    case TK_DOWN_SHOE: if (r.inner == TK_NOT_MATCH) k.road = KO_DISTINCT; break;
    default: break;
    }
    return k;
}

int key_native(const key_operand& op, bool dyadic, const char** text) {
    switch (op.road) {
    case KO_COUNT:
        if (at(KR_GROUPS)->w[0] > 0x7FFFFFFF) return 0;
        group_counts();
        return join_keys(op.form, text);
    case KO_DISTINCT:
        // positions in a group are all different: ≢∪ is ≢
        if (!dyadic) {
            // The joined forms are left to the general road here, even for simple vector keys.
            if (op.form != KF_PLAIN || at(KR_GROUPS)->w[0] > 0x7FFFFFFF) return 0;
            group_counts();
            return join_keys(op.form, text);
        }
        // Tested before the pass, because join_keys would refuse such keys only after the work was
        // done.
        if (op.form != KF_PLAIN && !simple_vector_keys()) return 0;
        if (!distinct_counts()) return 0;
        return join_keys(op.form, text);
    case KO_REDUCE:
        if (op.form != KF_PLAIN && !simple_vector_keys()) return 0;
        if (!keyed_reduce(op.fn)) return 0;
        return join_keys(op.form, text);
    // KO_UNIQUE, KO_PAIRS and KO_GROUPS have no kernel here and end in this 0 along with
    // KO_GENERAL.
    default: return 0;
    }
}
