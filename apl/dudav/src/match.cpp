// Match and not-match, and the deep comparison of two values behind them:
// nested structures are walked side by side with one state-indicator frame
// per open level, so the depth of nesting never reaches the machine stack.
#include <cmath>
#include <cstring>
#include "match.h"
#include "refarith.h"
#include "elemread.h"
#include "arith.h"
#include "error.h"
#include "names.h"
#include "si.h"
#include "sysvars.h"
#include "util.h"
#include "arrutil.h"

static const char* const SOURCE = "match";

// The three tolerance cells are shared state: match_tolerance_setup writes them, and the pair
// comparisons read them without knowing which target they were set for. A caller that compares
// floating elements must run the setup first, since these starting values only hold until then.
double match_tolerance_float = 1e-14;
int match_tolerance_is_zero = 0;
decQuad match_tolerance_decimal = dq_zero();

// ---- tolerances ----
void match_tolerance_setup(unsigned target) {
    if (current_fr() == 1287) {
        match_tolerance_decimal = decimal_comparison_tolerance();
        // Zero is assigned outright; any other decimal tolerance goes through its text form, so
        // the double is parsed from the decimal digits.
        if (dq_is_zero(match_tolerance_decimal)) {
            match_tolerance_float = 0;
        } else {
            char text[64];
            match_tolerance_float = strtod(dq_to_string(match_tolerance_decimal, text), nullptr);
        }
    } else {
        match_tolerance_float = comparison_tolerance();
        // With a binary setting the decimal cell is refreshed only for a decimal target. For other
        // targets it keeps its earlier value and must not be read.
        if (target == ET_DECF_DPD)
            match_tolerance_decimal = match_tolerance_float == 0 ? dq_zero() : dq_from_double(match_tolerance_float);
    }
    // Zero is judged in the type the comparison will run in, so the flag belongs to this target
    // alone.
    match_tolerance_is_zero = target == ET_DECF_DPD ? dq_is_zero(match_tolerance_decimal)
                                                     : match_tolerance_float == 0;
}

// ---- element comparison ----
static uint64_t element_count(pocket* p) {
    // Starting from 1 makes a scalar, which has no axes, count one element, while an axis of
    // length 0 makes the whole count 0.
    uint64_t n = 1;
    for (unsigned k = 0; k < pocket_rank(p); k++) n *= p->w[k];
    return n;
}

// Both arrays must already agree in type and shape: the count and the type are read from a alone
// and then applied to b.
int match_exact_data(pocket* a, pocket* b) {
    uint64_t n = element_count(a);
    unsigned t = pocket_type(a);
    const uint8_t* x = static_cast<const uint8_t*>(pocket_data(a));
    const uint8_t* y = static_cast<const uint8_t*>(pocket_data(b));
    if (t == ET_BOOLEAN) {
        uint64_t whole = n / 8, rest = n % 8;
        if (memcmp(x, y, whole) != 0) return 0;
        if (rest == 0) return 1;
        // Booleans are packed from the high bit down, so the last partial byte is masked and its
        // padding bits cannot cause a mismatch. For n = 11, whole is 1, rest is 3 and 0xFF00 >> 3
        // = 0x1FE0 narrows to 0xE0, the top three bits.
        uint8_t mask = uint8_t(0xFF00 >> rest);
        return ((x[whole] ^ y[whole]) & mask) == 0;
    }
    return memcmp(x, y, n * element_type_table[t].bytes) == 0;
}

static inline bool float_pair_equal(double a, double b) {
    if (a == b) return true;
    if (match_tolerance_is_zero) return false;
    double m = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    // The tolerance is relative to the larger magnitude. At 1e-14 a pair near 1000 may differ by
    // about 1e-11, so a gap of 5e-12 matches and one of 2e-11 does not.
    return std::fabs(a - b) <= match_tolerance_float * m;
}

static inline bool complex_pair_equal(acc_complex a, acc_complex b) {
    if (a.re == b.re && a.im == b.im) return true;
    if (match_tolerance_is_zero) return false;
    // Real and imaginary parts are not judged separately: the distance between the two points is
    // weighed against the larger magnitude. For values near 3+4i, of magnitude 5, a tolerance of
    // 1e-14 allows a distance of about 5e-14.
    double ma = std::hypot(a.re, a.im), mb = std::hypot(b.re, b.im);
    return std::hypot(a.re - b.re, a.im - b.im) <= match_tolerance_float * (ma > mb ? ma : mb);
}

// Element i of a simple numeric array as an exact integer (integer types).
static int64_t int_at(pocket* p, unsigned t, uint64_t i) { return element_int(pocket_data(p), t, i); }

static double float_at(pocket* p, unsigned t, uint64_t i) {
    if (t == ET_FLOAT64) return static_cast<const double*>(pocket_data(p))[i];
    if (t == ET_DECF_DPD) return dq_to_double(static_cast<const decQuad*>(pocket_data(p))[i]);
    if (t == ET_CMPX) return static_cast<const acc_complex*>(pocket_data(p))[i].re;
    return double(int_at(p, t, i));
}

static acc_complex complex_at(pocket* p, unsigned t, uint64_t i) {
    // Complex elements are taken whole here, before float_at, which would keep only the real part;
    // other types get a zero imaginary part.
    if (t == ET_CMPX) return static_cast<const acc_complex*>(pocket_data(p))[i];
    return acc_complex{float_at(p, t, i), 0.0};
}

static decQuad decimal_at(pocket* p, unsigned t, uint64_t i) {
    if (t == ET_DECF_DPD) return static_cast<const decQuad*>(pocket_data(p))[i];
    if (t == ET_FLOAT64) return dq_from_double(static_cast<const double*>(pocket_data(p))[i]);
    // The remaining types convert from int64 directly, without passing through a double that would
    // round large integers.
    return dq_from_int64(int_at(p, t, i));
}

static uint32_t char_at(pocket* p, unsigned t, uint64_t i) { return element_char(pocket_data(p), t, i); }

// Expects equal shapes, as array_rules has established, because the element count comes from a.
// Both sides are read in one target type, the one of higher promotion rank.
static int simple_arrays_match(pocket* a, pocket* b) {
    unsigned ta = pocket_type(a), tb = pocket_type(b);
    unsigned oa = element_type_table[ta].promotion_rank, ob = element_type_table[tb].promotion_rank;
    bool ca = element_type_table[ta].class_bits & ETC_CHAR, cb = element_type_table[tb].class_bits & ETC_CHAR;
    // This comes before any count, so an empty character array does not match an empty numeric
    // one.
    if (ca != cb) return 0;
    unsigned target = oa >= ob ? ta : tb;
    unsigned order = oa >= ob ? oa : ob;
    // At promotion rank 6 the current setting, not the operands, picks the type: decimal under
    // 1287, double otherwise. Two decimal arrays are therefore compared as doubles when the
    // setting is not 1287.
    if (order == 6) target = current_fr() == 1287 ? ET_DECF_DPD : ET_FLOAT64;
    bool floating = target == ET_FLOAT64 || target == ET_CMPX || target == ET_DECF_DPD;
    if (floating) match_tolerance_setup(target);
    // Equal types without tolerance come down to a byte comparison, so the default branch of the
    // switch only sees arrays of differing types.
    if (ta == tb && !floating) return match_exact_data(a, b);
    uint64_t n = element_count(a);
    // Identical bytes settle the match quickly, and also let NaNs with the same bits match, which
    // the element test would refuse. Differing bytes prove nothing, since 0.0 and -0.0 are equal,
    // so the loop must still run.
    if (ta == tb && (ta == ET_FLOAT64 || ta == ET_CMPX) && match_exact_data(a, b)) return 1;
    switch (target) {
    case ET_FLOAT64:
        for (uint64_t i = 0; i < n; i++)
            if (!float_pair_equal(float_at(a, ta, i), float_at(b, tb, i))) return 0;
        return 1;
    case ET_CMPX:
        for (uint64_t i = 0; i < n; i++)
            if (!complex_pair_equal(complex_at(a, ta, i), complex_at(b, tb, i))) return 0;
        return 1;
    case ET_DECF_DPD:
        for (uint64_t i = 0; i < n; i++) {
            decQuad x = decimal_at(a, ta, i), y = decimal_at(b, tb, i);
            if (!dq_tolerant_equal(x, y, match_tolerance_decimal)) return 0;
        }
        return 1;
    default:
        // Mixed widths are widened before comparing, so a 5 stored in one byte matches a 5 stored
        // in four.
        if (ca) {
            for (uint64_t i = 0; i < n; i++)
                if (char_at(a, ta, i) != char_at(b, tb, i)) return 0;
        } else {
            for (uint64_t i = 0; i < n; i++)
                if (int_at(a, ta, i) != int_at(b, tb, i)) return 0;
        }
        return 1;
    }
}

static int array_rules(pocket* a, pocket* b) {
    unsigned rank = pocket_rank(a);
    if (rank != pocket_rank(b)) return 0;
    // Once the axes agree, an element count or item range taken from one side is valid for the
    // other.
    for (unsigned k = rank; k-- > 0;)
        if (a->w[k] != b->w[k]) return 0;
    // complex arrays whose imaginary parts are all zero compare as real ones
    while (pocket_type(a) == ET_CMPX && squeeze_array(a)) {}
    while (pocket_type(b) == ET_CMPX && squeeze_array(b)) {}
    bool na = pocket_type(a) == ET_NESTED, nb = pocket_type(b) == ET_NESTED;
    // Read after the narrowing above, as that may change a type. Two nested arrays return 2, which
    // leaves their items to the walk in arrays_match; nested against simple is a mismatch.
    if (na || nb) return na && nb ? 2 : 0;
    return simple_arrays_match(a, b);
}

// A link of a record: the same word on both sides, or two values whose
// comparison gives an outcome the caller accepts.
static int link_outcome(word a, word b) {
    // Two equal words match here even when both are zero, whereas match_items refuses a zero pair.
    if (a == b) return 1;
    if (!is_pocket_word(a) || !is_pocket_word(b)) return 0;
    // The links are copied into counted temporary slots because match_items may replace what a
    // slot holds; the words inside the record stay as they are.
    temps_node l, r;
    temps_push(&l, add_ref(as_pocket(a)));
    temps_push(&r, add_ref(as_pocket(b)));
    int m = match_items(&l.pocket, &r.pocket);
    // An outcome of 2 is settled at once by a walk of its own, so callers never receive it.
    if (m == 2) m = arrays_match(as_pocket(l.pocket), as_pocket(r.pocket));
    temps_pop(&r);
    temps_pop(&l);
    release_slot(&r.pocket);
    release_slot(&l.pocket);
    return m;
}

// Full low halves of the flags word. Both carry 5 in bits 12 to 15, but their subtype bytes in
// bits 4 to 11 differ: 0x8D and 0x0F.
constexpr unsigned NS_TAG = 0x58D5, NS_REF_TAG = 0x50F5;

// ls and rs hold a and b: a .NET object is asked of the bridge, which may
// allocate.
static int records_match(pocket* a, pocket* b, word* ls, word* rs) {
    if (((a->flags >> 12) & 0xF) != 5 || ((b->flags >> 12) & 0xF) != 5)
        signal_error(ERR_NONCE, 0, 0, SOURCE, 103);
    unsigned sa = unsigned(a->flags >> 4) & 0xFF, sb = unsigned(b->flags >> 4) & 0xFF;
    unsigned tag = unsigned(a->flags & 0xFFFF), other = unsigned(b->flags & 0xFFFF);
    // a reference and the namespace it designates are the same value; two
    // .NET objects are equal as the bridge says
    if ((tag == NS_TAG || tag == NS_REF_TAG) && (other == NS_TAG || other == NS_REF_TAG)) {
        // This pair must be handled before the subtype test, which would reject a namespace
        // against a reference to it. A null space proves nothing, so such a pair goes on to the
        // bridge.
        pocket* x = space_of_ref(as_word(a));
        if (x && x == space_of_ref(as_word(b))) return 1;
        return net_objects_equal(ls, rs);
    }
    if (sa != sb) return 0;
    // Distinct namespaces, classes included, are different values: only the
    // same pocket (tested by the caller) matches.
    if (tag == NS_TAG || tag == NS_REF_TAG) return 0;
    switch (sa) {
    case 0x14:
        // Subtype 0x14 needs words 3 and 4 identical and bits 16 to 19 of word 2 equal; the other
        // bits of word 2 may differ. Words 5 to 7 are links compared by value.
        if (pword(a, 3) != pword(b, 3) || pword(a, 4) != pword(b, 4)) return 0;
        if (((pword(a, 2) ^ pword(b, 2)) >> 16) & 0xF) return 0;
        for (int k = 5; k < 8; k++)
            if (!link_outcome(pword(a, k), pword(b, k))) return 0;
        return 1;
    case 0x40:
        for (int k = 3; k < 6; k++)
            if (!link_outcome(pword(a, k), pword(b, k))) return 0;
        return 1;
    default: return 0;  // other objects: only the same object matches
    }
}

int match_items(word* ls, word* rs) {
    // Unless both words are pockets, only the same nonzero word matches.
    if (!is_pocket_word(*ls) || !is_pocket_word(*rs)) return *ls == *rs && *ls != 0;
    if (pocket_kind_of(as_pocket(*ls)) == KIND_PLACEHOLDER && placeholder_subtype(as_pocket(*ls)) != 0x10)
        resolve_value_default(ls);
    if (pocket_kind_of(as_pocket(*rs)) == KIND_PLACEHOLDER && placeholder_subtype(as_pocket(*rs)) != 0x10)
        resolve_value_default(rs);
    // The pockets are read from the slots only now, because resolving a placeholder may have put a
    // different value there.
    pocket* a = as_pocket(*ls);
    pocket* b = as_pocket(*rs);
    if (a == b) return 1;
    unsigned kind = pocket_kind_of(a);
    if (kind != pocket_kind_of(b)) return 0;
    switch (kind) {
    case KIND_NESTED_ARRAY:
    case KIND_SIMPLE_ARRAY: return array_rules(a, b);
    case KIND_TOKEN_POCKET: {
        int outcome = 1;
        // Words 3 to 5 are screened first. Differing words match only if both may be pockets, so a
        // value below 256 on either side ends it; otherwise 2 sends the three words to the walk,
        // which can then skip small ones as already equal.
        for (int k = 3; k < 6; k++) {
            word x = pword(a, k), y = pword(b, k);
            if (x == y) continue;
            if (x < 256 || y < 256) return 0;
            outcome = 2;
        }
        return outcome;
    }
    case KIND_PLACEHOLDER:
        // Any other subtype still present after the resolving step above cannot be compared and
        // signals an error.
        if (placeholder_subtype(a) != 0x10 || placeholder_subtype(b) != 0x10)
            signal_error(ERR_NONCE, 0, 0, SOURCE, 98);
        return pword(a, 3) == pword(b, 3);
    case KIND_INTERP_RECORD: return records_match(a, b, ls, rs);
    case KIND_VARIANT: {
        // Bits 4 to 23 must agree. They include the form in bits 20 to 23, so the switch below may
        // read it from a alone.
        if (((a->flags ^ b->flags) >> 4) & 0xFFFFF) return 0;
        if (link_outcome(pword(a, 3), pword(b, 3)) != 1 || link_outcome(pword(a, 4), pword(b, 4)) != 1) return 0;
        switch ((a->flags >> 20) & 0xF) {
        case 0: return pword(a, 5) == pword(b, 5);
        case 1:
            return link_outcome(pword(a, 5), pword(b, 5)) == 1 && link_outcome(pword(a, 6), pword(b, 6)) == 1 &&
                   pword(a, 7) == pword(b, 7);
        default: return 1;
        }
    }
    case KIND_EIGHT_REF:
        // The mask covers bits 4 to 25, so bit 21, which announces the extra words 6 and 7, is
        // known to be the same on both sides.
        if (((a->flags ^ b->flags) >> 4) & 0x3FFFFF) return 0;
        for (int k = 3; k < 6; k++)
            if (link_outcome(pword(a, k), pword(b, k)) != 1) return 0;
        if (a->flags & (1ull << 21))
            return link_outcome(pword(a, 6), pword(b, 6)) == 1 && pword(a, 7) == pword(b, 7);
        return 1;
    case KIND_POCKET_LIST: {
        // The item count sits in flag bits 4 to 15. It must agree before any item is indexed, and
        // two empty lists match.
        uint64_t n = (a->flags >> 4) & 0xFFF;
        if (n != ((b->flags >> 4) & 0xFFF)) return 0;
        for (uint64_t k = n; k-- > 0;)
            if (!link_outcome(pocket_item(a, k), pocket_item(b, k))) return 0;
        return 1;
    }
    case KIND_TREE_NODE: {
        // A block of six words matches only itself, which the identity test has already covered.
        if (pocket_block_words(a) == 6 || pocket_block_words(b) == 6) return 0;
        const char16_t* x = reinterpret_cast<const char16_t*>(pw(a) + 3);
        const char16_t* y = reinterpret_cast<const char16_t*>(pw(b) + 3);
        // Text starts at word 3 with four 16-bit units to a word, so a block of 8 words gives a
        // limit of 20. A shared terminator ends the comparison early, and what follows it is
        // ignored.
        uint64_t limit = (pocket_block_words(a) - 3) * 4;
        for (uint64_t i = 0; i < limit; i++) {
            if (x[i] != y[i]) return 0;
            if (x[i] == 0) return 1;
        }
        return 1;
    }
    case KIND_CODE_BODY:
        // Sizes must agree before the bytes are compared; the first two words of each block are
        // left out.
        if (pocket_block_words(a) != pocket_block_words(b)) return 0;
        return memcmp(pw(a) + 2, pw(b) + 2, (pocket_block_words(a) - 2) * sizeof(word)) == 0;
    case KIND_SMALL_REF: return 0;
    default: signal_error(ERR_NONCE, 0, 0, SOURCE, 94);
    }
}

// ---- the walk ----
// Comparison frame payload: two counted containers, then the next and the
// end position as pocket word indexes.
enum { CF_LEFT = 0, CF_RIGHT = 1, CF_POS = 2, CF_END = 3 };

static void frame_positions(pocket* container, word* pos, word* end) {
    if (pocket_kind_of(container) == KIND_TOKEN_POCKET) {
        *pos = 3;
        *end = 6;
        return;
    }
    // Items follow three words and the axis lengths. A 2 by 3 nested matrix has rank 2, so its
    // positions run from 5 up to, but not including, 11.
    unsigned rank = pocket_rank(container);
    uint64_t n = 1;
    for (unsigned k = 0; k < rank; k++) n *= container->w[k];
    *pos = 3 + rank;
    *end = *pos + (n ? n : 1);  // an empty nested array keeps its prototype item
}

// Each round settles the pair held in ln and rn. Containers move into a new frame, a matched pair
// advances the top frame, and a mismatch unwinds everything. For two nested vectors of two simple
// items, the position goes 4, 5, 6, the frame closes and the result is 1.
int arrays_match(pocket* left, pocket* right) {
    if (left == right) return 1;
    if (!is_pocket_word(as_word(left)) || !is_pocket_word(as_word(right))) return 0;
    temps_node ln, rn;
    temps_push(&ln, add_ref(left));
    temps_push(&rn, add_ref(right));
    // Counts only the frames pushed by this call, so unwinding stops where the stack stood on
    // entry.
    uint64_t depth = 0;
    int result = 1;
    for (;;) {
        // a pair is held in the nodes
        int m = ln.pocket == rn.pocket ? 1 : match_items(&ln.pocket, &rn.pocket);
        if (m == 0) {
            result = 0;
            release_slot(&ln.pocket);
            release_slot(&rn.pocket);
            while (depth) { pop_frame(); depth--; }
            break;
        }
        if (m == 2) {
            // The frame is pushed while the nodes still own the containers; take_slot then hands
            // that ownership to the frame and empties the nodes for the next pair.
            pocket* f = push_slots_frame(MK_VALUE, 4, 2);
            word* p = frame_payload(f);
            p[CF_LEFT] = take_slot(&ln.pocket);
            p[CF_RIGHT] = take_slot(&rn.pocket);
            frame_positions(as_pocket(p[CF_LEFT]), &p[CF_POS], &p[CF_END]);
            depth++;
        } else {
            release_slot(&ln.pocket);
            release_slot(&rn.pocket);
            if (depth == 0) break;
            // The position moves only after its pair has matched, so while a nested pair is being
            // walked the parent still points at it.
            frame_payload(si_top())[CF_POS]++;
        }
        // next pair of the top frame; finished frames count as matched pairs
        bool held = false;
        while (depth && !held) {
            word* p = frame_payload(si_top());
            while (p[CF_POS] < p[CF_END] && !is_pocket_word(pword(as_pocket(p[CF_LEFT]), p[CF_POS]))) p[CF_POS]++;
            // A finished container is itself a matched item of its parent, so the parent moves on
            // too; one pass may close several levels.
            if (p[CF_POS] >= p[CF_END]) {
                pop_frame();
                depth--;
                if (depth) frame_payload(si_top())[CF_POS]++;
                continue;
            }
            ln.pocket = as_word(add_ref(as_pocket(pword(as_pocket(p[CF_LEFT]), p[CF_POS]))));
            word r = pword(as_pocket(p[CF_RIGHT]), p[CF_POS]);
            // A right word that is no pocket goes in uncounted. It meets a pocket on the left, so
            // match_items answers 0.
            rn.pocket = is_pocket_word(r) ? as_word(add_ref(as_pocket(r))) : r;
            held = true;
        }
        if (!held) break;
    }
    temps_pop(&rn);
    temps_pop(&ln);
    return result;
}

// ---- the handlers ----
static void set_truth(int v) {
    // The comparison has finished by the time this runs, as its outcome is the argument, so the
    // old result can be released. The shared scalar gets a reference of its own.
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(v ? shared_one() : shared_zero()));
}

// arrays_match holds its own references, so both argument registers remain filled afterwards.
void prim_match() { set_truth(arrays_match(as_pocket(Larg.pocket), as_pocket(Rarg.pocket))); }
void prim_not_match() { set_truth(!arrays_match(as_pocket(Larg.pocket), as_pocket(Rarg.pocket))); }
