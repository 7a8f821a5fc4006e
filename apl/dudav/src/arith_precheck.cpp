// The pre-checks of the scalar functions: identities, constant results and
// in-place increments that answer a call without a kernel, and the verdicts
// that send an argument combination to another record of its group.
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include "arith.h"
#include "dec_power.h"
#include "heap.h"
#include "../../../kernels/kernels.h"
#include "random.h"
#include "root.h"
#include "tokens.h"
#include "util.h"

namespace {

// Tries to answer a scalar function from the registers Larg and Rarg before a kernel is chosen. A
// check that succeeds leaves its answer in Rslt and returns VERDICT_DONE; otherwise it returns
// VERDICT_BY_TYPE or a number such as 2, 4 or 6. Answers come from moving an argument's pocket
// across, from the shared scalars 0 and 1, or from a new array shaped by result_accessor. Several
// tests compare pocket addresses, not values, so they recognise the shared scalars and an array
// paired with itself. Dyadic checks that swap, squeeze or demote an argument also bring
// left_accessor and right_accessor into line, as later tests read source_type.
bool simple_array(word w) { return is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_SIMPLE_ARRAY; }
// The range test guards the lookup, as a type of ACC_TYPES or above is not looked up in the table.
bool is_char_type(unsigned t) { return t < ACC_TYPES && (element_type_table[t].class_bits & ETC_CHAR); }
bool is_numeric_type(unsigned t) { return t < ACC_TYPES && (element_type_table[t].class_bits & ETC_NUMERIC); }
// ET_INT64 is not counted here, though integer_identity_check accepts it.
bool integer_class(unsigned t) { return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32; }

// A scalar has no axes and so counts 1; a zero on any axis makes the count 0.
uint64_t element_count(const pocket* p) {
    uint64_t n = 1;
    for (unsigned k = 0; k < pocket_rank(p); k++) n *= p->w[k];
    return n;
}

// Moves a register's pocket into Rslt; the register is left empty.
void move_to_result(reg_slot& from) {
    release_register(Rslt);
    // The reference travels with the pocket, so no count changes. Clearing the source register
    // keeps the same reference from being released twice.
    Rslt.pocket = from.pocket;
    from.pocket = 0;
    from.cursor = 0;
    from.accessor = 0;
}

void result_is_shared(pocket* p) {
    release_register(Rslt);
    // Rslt takes a reference of its own, since releasing Rslt later gives one back.
    Rslt.pocket = as_word(add_ref(p));
}

constexpr uint64_t NAMESPACE_TAG = 0x58D5;
// The low 16 bits of flags alone are compared, so higher flag bits do not disturb the test.
bool is_namespace(word w) { return is_pocket_word(w) && (as_pocket(w)->flags & 0xFFFF) == NAMESPACE_TAG; }

}  // namespace

// A Boolean result of the driver's shape with every element 0 (byte 0) or 1 (byte 255).
uint32_t boolean_fill(uint8_t byte) {
    // A scalar answer needs no allocation: it is one of the two shared scalars.
    if (result_accessor.rank == 0) {
        result_is_shared(byte ? shared_one() : shared_zero());
        return VERDICT_DONE;
    }
    result_accessor.source_type = result_accessor.target_type = ET_BOOLEAN;
    acc_build_result(&result_accessor, &Rslt.pocket);
    uint64_t n = result_accessor.count;
    uint8_t* d = static_cast<uint8_t*>(pocket_data(as_pocket(Rslt.pocket)));
    memset(d, byte, (n + 7) / 8);
    // For 10 elements, 0xFF00 >> 2 cut to a byte is 0xC0, which keeps the top two bits of the
    // second byte. When the count is a multiple of 8 there is no partial byte, and d[n / 8] would
    // lie past the data.
    if (byte && (n & 7)) d[n / 8] = uint8_t(0xFF00 >> (n & 7));  // padding bits stay clear
    Rslt.accessor = 0;
    return VERDICT_DONE;
}

// ---- monadic ----
uint32_t integer_identity_check(unsigned) {
    if (!simple_array(Rarg.pocket)) return VERDICT_BY_TYPE;
    unsigned t = pocket_type(as_pocket(Rarg.pocket));
    if (t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64) {
        move_to_result(Rarg);
        return VERDICT_DONE;
    }
    return VERDICT_BY_TYPE;
}

// A Boolean argument is already its own answer and changes hands without a copy.
uint32_t boolean_identity_check(unsigned) {
    if (!simple_array(Rarg.pocket) || pocket_type(as_pocket(Rarg.pocket)) != ET_BOOLEAN) return VERDICT_BY_TYPE;
    move_to_result(Rarg);
    return VERDICT_DONE;
}

// The caller must have made sure that Rarg holds a simple Boolean array.
void not_in_place() {
    move_to_result(Rarg);
    // Other holders of the array must keep their old bits, so a private copy is secured before any
    // byte is flipped. The pocket is looked up after this, as the slot may hold a different one.
    array_unshare(&Rslt.pocket);
    pocket* p = as_pocket(Rslt.pocket);
    uint64_t n = element_count(p);
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    uint64_t bytes = (n + 7) / 8;
    for (uint64_t i = 0; i < bytes; i++) d[i] = uint8_t(~d[i]);
    // Flipping whole bytes turned the zero padding into ones. For 10 elements, 0xC0 keeps the two
    // real bits of byte 1 and clears the other six.
    if (n & 7) d[n / 8] &= uint8_t(0xFF00 >> (n & 7));  // padding bits stay clear
}

uint32_t not_pre_check(unsigned) {
    if (!simple_array(Rarg.pocket)) return VERDICT_BY_TYPE;
    pocket* p = as_pocket(Rarg.pocket);
    switch (pocket_type(p)) {
    case ET_BOOLEAN: not_in_place(); return VERDICT_DONE;
    case ET_INT8:
        // The two shared scalars are recognised by address, and the answer is simply the other
        // one.
        if (Rarg.pocket == g_root[RW_ZERO] || Rarg.pocket == g_root[RW_ONE]) {
            result_is_shared(Rarg.pocket == g_root[RW_ZERO] ? shared_one() : shared_zero());
            return VERDICT_DONE;
        }
        [[fallthrough]];
    case ET_INT16:
    case ET_INT32:
        // A shared array is left as it is: squeezing changes it for every holder.
        if (pocket_rank(p) > 0 && p->ref_count == 1 && squeeze_array(p) &&
            pocket_type(as_pocket(Rarg.pocket)) == ET_BOOLEAN) {
            // Squeezing found nothing but 0 and 1, so the array can now be flipped bit by bit.
            not_in_place();
            return VERDICT_DONE;
        }
        return VERDICT_BY_TYPE;
    default: return VERDICT_BY_TYPE;
    }
}

// Returns 1 when the array became ET_FLOAT64 and 0 when it was left untouched. All imaginary parts
// are examined before the first write, so a refusal never leaves a half-converted array.
int complex_demote_in_place(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_type(p) != ET_CMPX) return 0;
    uint64_t n = element_count(p);
    acc_complex* z = static_cast<acc_complex*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++)
        if (!(z[i].im == 0.0)) return 0;  // a NaN part stops it too
    double* x = static_cast<double*>(pocket_data(p));
    // Source and target overlap, and ascending order makes that work: x[i] lies at byte 8i and
    // z[i] at 16i, so a write lands on parts already read. x[1], for example, replaces z[0].im.
    for (uint64_t i = 0; i < n; i++) x[i] = z[i].re;
    // The element type sits in bits 8 to 11 of flags; the other bits are kept.
    p->flags = (p->flags & ~uint64_t(0xF00)) | (uint64_t(ET_FLOAT64) << 8);
    // The unused tail goes back to the heap when it can stand as a block of its own.
    uint64_t keep = pocket_size_words(ET_FLOAT64, pocket_rank(p), n);
    uint64_t have = pocket_block_words(p);
    // A single spare word stays inside the block.
    if (have > keep + 1) pocket_truncate_words(pw(p), keep);
    return 1;
}

// Whatever is neither nested nor complex is its own conjugate and moves straight to the result.
uint32_t conjugate_pre_check(unsigned) {
    word w = Rarg.pocket;
    if (is_pocket_word(w)) {
        unsigned k = pocket_kind_of(as_pocket(w));
        if (k == KIND_NESTED_ARRAY || (k == KIND_SIMPLE_ARRAY && pocket_type(as_pocket(w)) == ET_CMPX))
            return VERDICT_BY_TYPE;
    }
    move_to_result(Rarg);
    return VERDICT_DONE;
}

uint32_t roll_pre_check(unsigned) {
    if (!simple_array(Rarg.pocket)) return VERDICT_BY_TYPE;
    pocket* p = as_pocket(Rarg.pocket);
    unsigned t = pocket_type(p);
    uint64_t n = element_count(p);
    // ?n⍴2 in origin 0 is n random bits.
    if (t == ET_INT8 && index_origin() == 0 && pocket_rank(p) > 0) {
        const int8_t* d = static_cast<const int8_t*>(pocket_data(p));
        uint64_t i = 0;
        while (i < n && d[i] == 2) i++;
        // An empty ET_INT8 array passes too, since the loop ends at once with i and n both 0; it
        // yields an empty Boolean array of the same shape.
        if (i == n) {
            unsigned rank = pocket_rank(p);
            release_register(Rslt);
            pocket* r = pocket_alloc(ET_BOOLEAN, rank, n);
            Rslt.pocket = as_word(r);
            p = as_pocket(Rarg.pocket);  // the allocation may have moved it
            // The allocation was given just the rank and the count, so the axis lengths are copied
            // over separately.
            for (unsigned k = 0; k < rank; k++) r->w[k] = p->w[k];
            // The call takes a count and no pocket, so the result must already stand in Rslt.
            rand_fill_bits(n);
            return VERDICT_DONE;
        }
    }
    if (t == ET_BOOLEAN) return 4;
    if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32) return VERDICT_BY_TYPE;
    // Stays 0 for an empty array, which therefore gets verdict 4 like an array whose first element
    // is 0.
    int64_t first = 0;
    if (n > 0) {
        const void* d = pocket_data(p);
        first = t == ET_INT8 ? *static_cast<const int8_t*>(d)
              : t == ET_INT16 ? *static_cast<const int16_t*>(d)
                              : *static_cast<const int32_t*>(d);
    }
    // The first element alone decides: 0 5 6 gives 4, while 5 0 6 goes by type.
    return first == 0 ? 4 : VERDICT_BY_TYPE;
}

// ---- dyadic ----
namespace {

// A+1 or A−1 on A's own (unshared) data; false, with A as it was, when an
// element would leave its type or the type has no in-place form.
template <class T> bool step_ints(pocket* p, T delta) {
    T* d = static_cast<T*>(pocket_data(p));
    uint64_t n = element_count(p);
    // The one value that cannot take the step: for ET_INT8, 127 when adding and ¯128 when
    // subtracting.
    const T edge = delta > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
    for (uint64_t i = 0; i < n; i++) {
        T was = d[i];
        // Unsigned arithmetic wraps where signed overflow would be undefined, so even the edge
        // value can be stepped and later stepped back.
        d[i] = T(uint64_t(was) + uint64_t(int64_t(delta)));
        if (was == edge) {
            // Undoes the elements up to and including i. Adding 1 to the ET_INT8 values 126 127
            // first gives 127 ¯128; was equals 127 at i = 1, and both return to 126 127.
            for (uint64_t k = 0; k <= i; k++) d[k] = T(uint64_t(d[k]) - uint64_t(int64_t(delta)));
            return false;
        }
    }
    return true;
}

// Expects a delta of 1 or ¯1 and an unshared array. Boolean arrays fall to the default, as 1 + 1
// has no Boolean form.
bool step_in_place(pocket* p, int delta) {
    switch (pocket_type(p)) {
    case ET_INT8: return step_ints<int8_t>(p, int8_t(delta));
    case ET_INT16: return step_ints<int16_t>(p, int16_t(delta));
    case ET_INT32: return step_ints<int32_t>(p, int32_t(delta));
    case ET_FLOAT64: {
        // Under another representation the sum is not formed in plain doubles here, and the array
        // is left as it was.
        if (float_representation_now() != 645) return false;
        double* d = static_cast<double*>(pocket_data(p));
        uint64_t n = element_count(p);
        for (uint64_t i = 0; i < n; i++) d[i] += delta;
        return true;
    }
    default: return false;
    }
}

// Needed whenever a register's pocket was replaced or swapped, so that the accessors describe what
// the registers now hold.
void accessors_again() {
    acc_init(&left_accessor, &Larg.pocket, 0);
    acc_init(&right_accessor, &Rarg.pocket, 0);
}

void exchange_arguments() {
    // Calling this twice restores the original order, which additive_pre_check relies on.
    reg_slot t = Larg;
    Larg = Rarg;
    Rarg = t;
    // the accessors follow their registers
    Larg.accessor = Larg.accessor ? reinterpret_cast<word>(&left_accessor) : 0;
    Rarg.accessor = Rarg.accessor ? reinterpret_cast<word>(&right_accessor) : 0;
    // The accessor words point at two fixed objects, so the contents are swapped and the words set
    // to match their side.
    std::swap(left_accessor, right_accessor);
}

}  // namespace

uint32_t additive_pre_check(unsigned code) {
    bool exchanged = false;
    // 1+A is turned into A+1 so that one branch serves both. Subtraction is left out because 1−A
    // is not A−1, and with the shared 1 on both sides a swap would change nothing.
    if (code == TK_PLUS && Larg.pocket == g_root[RW_ONE] && Rarg.pocket != g_root[RW_ONE]) {
        exchange_arguments();
        exchanged = true;
    }
    if (Rarg.pocket == g_root[RW_ONE] && simple_array(Larg.pocket)) {
        unsigned t = pocket_type(as_pocket(Larg.pocket));
        if (t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_FLOAT64) {
            // The step writes over A's data, so other holders of A must be split off first.
            array_unshare(&Larg.pocket);
            pocket* p = as_pocket(Larg.pocket);
            // A refused step, such as 127 + 1 in ET_INT8, leaves the values as they were and the
            // call carries on to the kernels.
            if (step_in_place(p, code == TK_PLUS ? 1 : -1)) {
                p->flags &= ~FLAG_SQUEEZED;  // it may now fit a narrower type
                move_to_result(Larg);
                return VERDICT_DONE;
            }
            accessors_again();  // Larg may be a private copy now
        }
    } else if (exchanged) {
        // After a swap Rarg is the shared 1, so this point is reached when the other argument is
        // no simple array; the caller's order is put back.
        exchange_arguments();
        exchanged = false;
    }
    // Arguments that stay swapped go on as A+1, which equals 1+A.
    if (exchanged) accessors_again();
    // An array minus itself, recognised by address, is all zeros and needs no arithmetic.
    if (code == TK_MINUS && Larg.pocket == Rarg.pocket && simple_array(Larg.pocket) &&
        is_numeric_type(left_accessor.source_type))
        return boolean_fill(0);
    // A nonzero return means that the typed kernel has already produced the result.
    return typed_kernel_dispatch(code) ? VERDICT_DONE : VERDICT_BY_TYPE;
}

uint32_t multiplicative_pre_check(unsigned code) {
    return typed_kernel_dispatch(code) ? VERDICT_DONE : VERDICT_BY_TYPE;
}

uint32_t max_min_pre_check(unsigned) {
    // The larger or smaller of an array and itself is that array. Complex numbers have no order,
    // so they are left to the general path.
    if (Larg.pocket == Rarg.pocket && simple_array(Rarg.pocket) && is_numeric_type(right_accessor.source_type) &&
        right_accessor.source_type != ET_CMPX) {
        move_to_result(Rarg);
        return VERDICT_DONE;
    }
    return VERDICT_BY_TYPE;
}

// ∧ and ∨: 0 and 1 (the shared scalars) against a Boolean array.
static uint32_t boolean_shortcut(bool is_and) {
    // Taken before squeezing, because afterwards the two slots are looked at one by one.
    bool same = Larg.pocket == Rarg.pocket;
    for (reg_slot* r : {&Larg, &Rarg}) {
        // the shared scalars stay as the root keeps them
        if (!simple_array(r->pocket) || r->pocket == g_root[RW_ZERO] || r->pocket == g_root[RW_ONE]) continue;
        pocket* p = as_pocket(r->pocket);
        unsigned before = pocket_type(p);
        // Squeezing matters when it changes the type: an ET_INT8 array of 0 1 1 can become Boolean
        // and then qualify below. If the type stays the same, the accessors still fit.
        if (before == ET_BOOLEAN || !squeeze_array(p) || pocket_type(as_pocket(r->pocket)) == before) continue;
        // One array on both sides means both accessors describe it, so both are renewed, and a
        // second pass would find nothing more to do.
        if (same || r == &Larg) acc_init(&left_accessor, &Larg.pocket, 0);
        if (same || r == &Rarg) acc_init(&right_accessor, &Rarg.pocket, 0);
        if (same) break;
    }
    word zero = g_root[RW_ZERO], one = g_root[RW_ONE];
    bool lb = left_accessor.source_type == ET_BOOLEAN && simple_array(Larg.pocket);
    bool rb = right_accessor.source_type == ET_BOOLEAN && simple_array(Rarg.pocket);
    // the shared-zero column first, the left argument first within a column
    if (Larg.pocket == zero && rb) return is_and ? boolean_fill(0) : (move_to_result(Rarg), VERDICT_DONE);
    // 0∧B is all zeros and 0∨B is B itself, on either side.
    if (Rarg.pocket == zero && lb) return is_and ? boolean_fill(0) : (move_to_result(Larg), VERDICT_DONE);
    // With 1 the roles are reversed: 1∧B is B and 1∨B is all ones.
    if (Larg.pocket == one && rb) return is_and ? (move_to_result(Rarg), VERDICT_DONE) : boolean_fill(255);
    if (Rarg.pocket == one && lb) return is_and ? (move_to_result(Larg), VERDICT_DONE) : boolean_fill(255);
    return VERDICT_BY_TYPE;
}
uint32_t and_pre_check(unsigned) { return boolean_shortcut(true); }
uint32_t or_pre_check(unsigned) { return boolean_shortcut(false); }

uint32_t comparison_pre_check(unsigned code) {
    unsigned lt = left_accessor.source_type, rt = right_accessor.source_type;
    if (Larg.pocket == Rarg.pocket && simple_array(Larg.pocket) && is_numeric_type(lt) && lt != ET_CMPX &&
        lt != ET_DECF_DPD) {
        // An array set against itself satisfies ≤, = and ≥ everywhere and the strict relations and
        // ≠ nowhere, so A≥A is all ones and A≠A all zeros.
        bool reflexive = code == TK_LESS_EQ || code == TK_EQUAL || code == TK_GREAT_EQ;
        return boolean_fill(reflexive ? 255 : 0);
    }
    // What follows covers the shared scalar 0 on the left with a scalar result; other shapes and
    // values go by type.
    if (result_accessor.rank != 0 || Larg.pocket != g_root[RW_ZERO] || !simple_array(Rarg.pocket))
        return VERDICT_BY_TYPE;
    // 0 R x for the right scalar x.
    const void* d = pocket_data(as_pocket(Rarg.pocket));
    int answer;  // 0, 1, or 2: the right argument itself
    switch (rt) {
    case ET_BOOLEAN: {
        // A Boolean scalar keeps its one element in the top bit of its first byte.
        bool x = (*static_cast<const uint8_t*>(d) & 0x80) != 0;
        switch (code) {
        // For x of 0 or 1, both 0<x and 0≠x equal x, so the argument itself can serve as the
        // answer.
        case TK_LESS: case TK_NOT_EQUAL: answer = 2; break;
        case TK_LESS_EQ: answer = 1; break;
        case TK_GREATER: answer = 0; break;
        default: answer = !x; break;  // = and ≥
        }
        break;
    }
    case ET_INT8: case ET_INT16: case ET_INT32: case ET_FLOAT64: {
        // A double holds every 32-bit integer exactly, so one set of comparisons serves all four
        // types.
        double x = rt == ET_INT8 ? *static_cast<const int8_t*>(d)
                 : rt == ET_INT16 ? *static_cast<const int16_t*>(d)
                 : rt == ET_INT32 ? *static_cast<const int32_t*>(d)
                                  : *static_cast<const double*>(d);
        switch (code) {
        // The relation is mirrored because 0 stands on the left: for x = ¯3, 0<x becomes x > 0 and
        // gives 0, while 0>x becomes x < 0 and gives 1.
        case TK_LESS: answer = x > 0; break;
        case TK_LESS_EQ: answer = x >= 0; break;
        case TK_EQUAL: answer = x == 0; break;
        case TK_GREAT_EQ: answer = x <= 0; break;
        case TK_GREATER: answer = x < 0; break;
        default: answer = x != 0; break;
        }
        break;
    }
    case ET_CMPX: {
        const acc_complex* z = static_cast<const acc_complex*>(d);
        // A complex value equals 0 when both parts do. An ordering has no meaning here and raises
        // a domain error.
        bool zero = z->re == 0 && z->im == 0;
        if (code == TK_EQUAL) answer = zero;
        else if (code == TK_NOT_EQUAL) answer = !zero;
        else signal_error(ERR_DOMAIN, 0, 0, "arith_su", 3021);
        break;
    }
    case ET_DECF_DPD: {
        decQuad x;
        // Copied out so that the decQuad is aligned whatever the address of the pocket's data.
        memcpy(&x, d, sizeof x);
        bool zero = dq_is_zero(x), negative = dq_is_negative(x), positive = !zero && !negative && !dq_is_nan(x);
        switch (code) {
        case TK_LESS: answer = positive; break;
        case TK_LESS_EQ: answer = !negative; break;
        case TK_EQUAL: answer = zero; break;
        case TK_GREAT_EQ: answer = !positive; break;
        case TK_GREATER: answer = negative; break;
        default: answer = !zero; break;
        }
        break;
    }
    default:
        // Characters cannot be ordered against 0; wider integer forms take the general path.
        if (is_char_type(rt)) signal_error(ERR_DOMAIN, 0, 0, "arith_su", 3021);
        return VERDICT_BY_TYPE;
    }
    if (answer == 2) {
        move_to_result(Rarg);
        return VERDICT_DONE;
    }
    result_is_shared(answer ? shared_one() : shared_zero());
    return VERDICT_DONE;
}

uint32_t equality_pre_check(unsigned code) {
    for (accessor* a : {&left_accessor, &right_accessor}) {
        word* slot = a == &left_accessor ? &Larg.pocket : &Rarg.pocket;
        // The accessor must learn the new type, because the character test and
        // comparison_pre_check go by source_type.
        if (is_pocket_word(*slot) && complex_demote_in_place(as_pocket(*slot))) a->source_type = ET_FLOAT64;
    }
    bool ln = is_namespace(Larg.pocket), rn = is_namespace(Rarg.pocket);
    if (ln && rn) {
        // Two namespaces are equal when they are the same pocket; their contents are not compared.
        bool equal = Larg.pocket == Rarg.pocket;
        result_is_shared((code == TK_EQUAL ? equal : !equal) ? shared_one() : shared_zero());
        return VERDICT_DONE;
    }
    // A namespace against something else, or characters against numbers, takes verdict 6 before
    // any values are compared.
    if (ln != rn || is_char_type(left_accessor.source_type) != is_char_type(right_accessor.source_type)) return 6;
    return comparison_pre_check(code);
}

uint32_t power_pre_check(unsigned) {
    unsigned lt = left_accessor.source_type, rt = right_accessor.source_type;
    // L*B for a Boolean B is a choice between 1 and L.
    if (rt == ET_BOOLEAN && simple_array(Larg.pocket) && simple_array(Rarg.pocket) &&
        pocket_rank(as_pocket(Larg.pocket)) == 0 &&
        (lt == ET_INT8 || lt == ET_INT16 || lt == ET_INT32 || lt == ET_FLOAT64 || lt == ET_CMPX)) {
        unsigned bytes = element_type_table[lt].bytes;
        // The zero fill supplies the imaginary part of a complex 1, since the default case below
        // writes just the first 8 bytes.
        uint8_t one[16] = {}, base[16];
        // The base is copied out before the result is allocated, as an allocation may move the
        // array it came from.
        memcpy(base, pocket_data(as_pocket(Larg.pocket)), bytes);
        switch (lt) {
        case ET_INT8: one[0] = 1; break;
        case ET_INT16: { int16_t v = 1; memcpy(one, &v, 2); break; }
        case ET_INT32: { int32_t v = 1; memcpy(one, &v, 4); break; }
        default: { double v = 1; memcpy(one, &v, 8); break; }
        }
        result_accessor.source_type = result_accessor.target_type = lt;
        acc_build_result(&result_accessor, &Rslt.pocket);
        const uint8_t* bits = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
        uint8_t* out = static_cast<uint8_t*>(pocket_data(as_pocket(Rslt.pocket)));
        // A base of 5 with the bits 1 0 1 gives 5 1 5.
        for (uint64_t i = 0, n = result_accessor.count; i < n; i++)
            memcpy(out + i * bytes, (bits[i >> 3] & (0x80 >> (i & 7))) ? base : one, bytes);
        Rslt.accessor = 0;
        return VERDICT_DONE;
    }
    // Reached when the shortcut did not apply, so the kernels that follow start with an empty
    // cache.
    power_cache_reset();
    // An integer exponent on a real base takes verdict 2; a fractional exponent or a complex base
    // goes by type.
    return (integer_class(lt) || lt == ET_FLOAT64) && integer_class(rt) ? 2 : VERDICT_BY_TYPE;
}

uint32_t dec_power_pre_check(unsigned) {
    dec_power_cache_reset();
    unsigned lt = left_accessor.source_type, rt = right_accessor.source_type;
    // The comparison relies on the numbering of the element types: whatever is numbered up to
    // ET_DECF_DPD passes as a base, except complex.
    return lt <= ET_DECF_DPD && lt != ET_CMPX && integer_class(rt) ? 2 : VERDICT_BY_TYPE;
}

// Reports the call as done whatever the types, so no kernel is looked for.
uint32_t operators_no_kernels(unsigned, unsigned, unsigned) { return VERDICT_DONE; }

// Gives the same verdict 6 as equality_pre_check when just one side is characters.
uint32_t mixed_type_check(unsigned, unsigned left_type, unsigned right_type) {
    return is_char_type(left_type) != is_char_type(right_type) ? 6 : VERDICT_BY_TYPE;
}
