// The direct path of the dyadic scalar functions: arguments laid out as typed
// contiguous vectors (read in place, copied wider, or squeezed to bits), one
// heap block for result and copies, and the hand-off of large work to workers.
#include "arith_direct.h"
#include <cmath>
#include <cstddef>
#include <cstring>
#include "heap.h"
#include "root.h"
#include "parallel.h"

direct_operand left_operand, right_operand;
uint64_t result_offset, direct_count, left_offset;
uint64_t parallel_threshold = PARALLEL_THRESHOLD_DEFAULT;

namespace {

[[noreturn]] void no_conversion(void*, accessor*) { signal_error(ERR_DOMAIN, 0, 0, "arith", 822); }
void nothing(void*, accessor*) {}

template <class T> inline const T* src(const accessor* a) { return reinterpret_cast<const T*>(a->data); }

template <class S, class D> void widen(void* dst, accessor* a) {
    const S* s = src<S>(a);
    D* d = static_cast<D*>(dst);
    for (uint64_t i = a->count; i-- > 0;) d[i] = D(s[i]);
}
template <class S> void to_cmpx(void* dst, accessor* a) {
    const S* s = src<S>(a);
    acc_complex* d = static_cast<acc_complex*>(dst);
    for (uint64_t i = a->count; i-- > 0;) d[i] = acc_complex{double(s[i]), 0.0};
}
template <class S> void int_to_dec(void* dst, accessor* a) {
    const S* s = src<S>(a);
    decQuad* d = static_cast<decQuad*>(dst);
    for (uint64_t i = a->count; i-- > 0;) d[i] = dq_from_int32(int32_t(s[i]));
}
void f64_to_dec(void* dst, accessor* a) {
    const double* s = src<double>(a);
    decQuad* d = static_cast<decQuad*>(dst);
    for (uint64_t i = a->count; i-- > 0;) d[i] = dq_from_double(s[i]);
}
void dec_to_f64(void* dst, accessor* a) {
    const decQuad* s = src<decQuad>(a);
    double* d = static_cast<double*>(dst);
    for (uint64_t i = a->count; i-- > 0;) d[i] = dec_to_double_checked(s[i], a);  // beyond the double range: DOMAIN
}
void dec_to_cmpx(void* dst, accessor* a) {
    const decQuad* s = src<decQuad>(a);
    acc_complex* d = static_cast<acc_complex*>(dst);
    for (uint64_t i = a->count; i-- > 0;) d[i] = acc_complex{dec_to_double_checked(s[i], a), 0.0};
}

// A complex value stands for a real one when its imaginary part is tolerably zero.
inline double real_part_of(const acc_complex& c) {
    double m = std::fabs(c.im);
    if (!(m <= 1e-14 || m <= 1e-14 * std::fabs(c.re))) signal_error(ERR_DOMAIN, 0, 0, "acc", 129);
    return c.re;
}
void cmpx_to_f64(void* dst, accessor* a) {
    const acc_complex* s = src<acc_complex>(a);
    double* d = static_cast<double*>(dst);
    for (uint64_t i = a->count; i-- > 0;) d[i] = real_part_of(s[i]);
}
// A decimal record (⌈ ⌊ under ⎕FR 1287) meets a complex argument: its real
// part when the imaginary one is negligible, as the accessor loops read it.
void cmpx_to_dec(void* dst, accessor* a) {
    const acc_complex* s = src<acc_complex>(a);
    decQuad* d = static_cast<decQuad*>(dst);
    for (uint64_t i = a->count; i-- > 0;) d[i] = dq_from_double(real_part_of(s[i]));
}

// Eight 0/1 bytes for every bit pattern of a byte, first bit first.
struct bit_bytes_table {
    uint64_t row[256];
    constexpr bit_bytes_table() : row{} {
        for (unsigned b = 0; b < 256; b++) {
            uint64_t v = 0;
            for (unsigned k = 0; k < 8; k++) v |= uint64_t((b >> (7 - k)) & 1) << (8 * k);
            row[b] = v;
        }
    }
};
constexpr bit_bytes_table bit_bytes;

// Bits to 0/1 bytes; the last partial byte bit by bit, so nothing is written past n.
void bits_to_bytes(uint8_t* d, const uint8_t* bits, uint64_t n) {
    uint64_t whole = n / 8;
    for (unsigned k = 0; k < n % 8; k++) d[whole * 8 + k] = (bits[whole] >> (7 - k)) & 1;
    for (uint64_t i = whole; i-- > 0;) memcpy(d + 8 * i, &bit_bytes.row[bits[i]], 8);
}
template <class D> void bool_to(void* dst, accessor* a) {
    uint64_t n = a->count;
    bits_to_bytes(static_cast<uint8_t*>(dst), a->data, n);
    if constexpr (sizeof(D) > 1) {
        // widen in place from the end: element i never overwrites a byte still unread
        const uint8_t* s = static_cast<const uint8_t*>(dst);
        D* d = static_cast<D*>(dst);
        for (uint64_t i = n; i-- > 0;) d[i] = D(s[i]);
    }
}
void bool_to_cmpx(void* dst, accessor* a) {
    uint64_t n = a->count;
    bits_to_bytes(static_cast<uint8_t*>(dst), a->data, n);
    const uint8_t* s = static_cast<const uint8_t*>(dst);
    acc_complex* d = static_cast<acc_complex*>(dst);
    for (uint64_t i = n; i-- > 0;) d[i] = acc_complex{double(s[i]), 0.0};
}
void bool_to_dec(void* dst, accessor* a) {
    uint64_t n = a->count;
    bits_to_bytes(static_cast<uint8_t*>(dst), a->data, n);
    const uint8_t* s = static_cast<const uint8_t*>(dst);
    decQuad* d = static_cast<decQuad*>(dst);
    for (uint64_t i = n; i-- > 0;) d[i] = dq_from_int32(s[i]);
}

// ---- packing to bits ----
// Values are tested per byte so that the error names the whole or the last byte.
template <class Get> void pack_bits(uint8_t* d, uint64_t n, Get get) {
    uint64_t whole = n / 8;
    for (uint64_t i = 0; i < whole; i++) {
        unsigned b = 0;
        for (unsigned k = 0; k < 8; k++) {
            int32_t v = get(8 * i + k);
            if (uint32_t(v) > 1) signal_error(ERR_DOMAIN, 0, 0, "template", 761);
            b = (b << 1) | unsigned(v);
        }
        d[i] = uint8_t(b);
    }
    if (unsigned rest = unsigned(n % 8)) {
        unsigned b = 0;
        for (unsigned k = 0; k < rest; k++) {
            int32_t v = get(8 * whole + k);
            if (uint32_t(v) > 1) signal_error(ERR_DOMAIN, 0, 0, "template", 771);
            b = (b << 1) | unsigned(v);
        }
        d[whole] = uint8_t(b << (8 - rest));
    }
}
template <class S> void int_to_bits(void* dst, accessor* a) {
    const S* s = src<S>(a);
    pack_bits(static_cast<uint8_t*>(dst), a->count, [s](uint64_t i) { return int32_t(s[i]); });
}
// The tolerant Boolean of a double, as the accessor loops read it: whole-number
// tolerance would refuse 1.00000000000001, which they take as 1. Anything
// else is 2, which pack_bits refuses.
static inline int32_t tolerant_bit(double x) {
    if (x >= -1e-14 && x <= 1e-14) return 0;
    if (x >= 0.99999999999999 && x <= 1.00000000000001) return 1;
    return 2;
}
void f64_to_bits(void* dst, accessor* a) {
    const double* s = src<double>(a);
    fp_flags_take();
    pack_bits(static_cast<uint8_t*>(dst), a->count, [s](uint64_t i) { return tolerant_bit(s[i]); });
    if (fp_flags_take()) signal_error(ERR_DOMAIN, 0, 0, "arith", 541);
}
void cmpx_to_bits(void* dst, accessor* a) {
    const acc_complex* s = src<acc_complex>(a);
    fp_flags_take();
    pack_bits(static_cast<uint8_t*>(dst), a->count,
              [s, a](uint64_t i) { return tolerant_bit(real_part_of(s[i])); });
    if (fp_flags_take()) signal_error(ERR_DOMAIN, 0, 0, "arith", 553);
}

// Decimal 0 and 1 (tolerantly) as bits; anything else, huge values included, is refused.
void dec_to_bits(void* dst, accessor* a) {
    const decQuad* s = src<decQuad>(a);
    pack_bits(static_cast<uint8_t*>(dst), a->count, [s](uint64_t i) { return tolerant_bit(dq_to_double(s[i])); });
}

using BC = bulk_convert_fn;
constexpr BC X = no_conversion, N = nothing;

}  // namespace

// [source][target], element types 0-13. Rows and columns of rats and int64 do
// nothing: such arguments never take the direct path.
const bulk_convert_fn bulk_convert_table[ACC_TYPES][ACC_TYPES] = {
    //        char8 bool int8 int16 int32 f64 nested w8 w16 w32 cmpx rats dec int64
    /*char8*/ {X, X, X, X, X, X, X, X, X, X, X, N, X, N},
    /*bool */ {X, N, bool_to<int8_t>, bool_to<int16_t>, bool_to<int32_t>, bool_to<double>, X, X, X, X, bool_to_cmpx, N,
               bool_to_dec, N},
    /*int8 */ {X, N, N, widen<int8_t, int16_t>, widen<int8_t, int32_t>, widen<int8_t, double>, X, X, X, X,
               to_cmpx<int8_t>, N, int_to_dec<int8_t>, N},
    /*int16*/ {X, N, N, N, widen<int16_t, int32_t>, widen<int16_t, double>, X, X, X, X, to_cmpx<int16_t>, N,
               int_to_dec<int16_t>, N},
    /*int32*/ {X, N, N, N, N, widen<int32_t, double>, X, X, X, X, to_cmpx<int32_t>, N, int_to_dec<int32_t>, N},
    /*f64  */ {X, N, N, N, N, N, X, X, X, X, to_cmpx<double>, N, f64_to_dec, N},
    /*nest */ {X, X, X, X, X, X, X, X, X, X, X, N, X, N},
    /*w8   */ {X, X, X, X, X, X, X, N, widen<uint8_t, uint16_t>, widen<uint8_t, uint32_t>, X, N, X, N},
    /*w16  */ {X, X, X, X, X, X, X, N, N, widen<uint16_t, uint32_t>, X, N, X, N},
    /*w32  */ {X, X, X, X, X, X, X, N, N, N, X, N, X, N},
    /*cmpx */ {X, N, N, N, N, cmpx_to_f64, X, X, X, X, N, N, cmpx_to_dec, N},
    /*rats */ {N, N, N, N, N, N, N, N, N, N, N, N, N, N},
    /*dec  */ {X, N, N, N, N, dec_to_f64, X, X, X, X, dec_to_cmpx, N, N, N},
    /*int64*/ {N, N, N, N, N, N, N, N, N, N, N, N, N, N},
};

const bulk_convert_fn to_boolean_table[ACC_TYPES] = {
    X, N, int_to_bits<int8_t>, int_to_bits<int16_t>, int_to_bits<int32_t>, f64_to_bits, X, X, X, X, cmpx_to_bits,
    X, dec_to_bits, X,
};

uint64_t direct_result_bytes(const accessor* a) {
    if (a->target_type == ET_BOOLEAN) return a->count / 8 + (a->count % 8 != 0);
    uint64_t r;
    if (__builtin_mul_overflow(a->count, uint64_t(element_type_table[a->target_type].bytes), &r))
        signal_error(ERR_LIMIT, 0, 0, "arith", 495);
    return r;
}

// The bits of the argument in the slot replace its elements. An array that
// only this register holds (and that no one forbade to squeeze) is rewritten
// in place, once and for good; otherwise the packed vector takes the slot's
// place and the argument stays as it was.
static void squeeze_to_bits(accessor* a, word* slot) {
    uint64_t n = a->count;
    unsigned source = a->source_type;
    unsigned rank = pocket_rank(as_pocket(*slot));
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_BOOLEAN, rank, n));
    pocket* t = as_pocket(hold.pocket);
    pocket* p = as_pocket(*slot);  // the allocation may have moved it
    memcpy(t->w, p->w, rank * sizeof(word));
    uint64_t data_words = pocket_size_words(ET_BOOLEAN, rank, n) - 3 - rank;
    memset(pocket_data(t), 0, data_words * sizeof(word));  // padding bits stay clean
    a->data = static_cast<uint8_t*>(pocket_data(p));
    to_boolean_table[source](pocket_data(t), a);
    constexpr uint64_t keep_type = FLAG_NO_SQUEEZE | FLAG_SQUEEZED | FLAG_MAPPED | FLAG_HELD;
    if (source == ET_FLOAT64 || (p->flags & keep_type) || register_reference_count(p) != 1) {
        // A tolerant float conversion may change values, and a shared or
        // pinned array is never rewritten: the packed array is the argument now.
        word old = *slot;
        *slot = hold.pocket;
        temps_pop(&hold);
        _relpref(&old);
    } else {
        memcpy(pocket_data(p), pocket_data(t), data_words * sizeof(word));
        temps_pop(&hold);
        release_slot(&hold.pocket);
        pocket_truncate_words(pw(p), pocket_size_words(ET_BOOLEAN, rank, n));
        p->flags = (p->flags & ~uint64_t(0xF00)) | (uint64_t(ET_BOOLEAN) << 8) | FLAG_SQUEEZED;
    }
    acc_init(a, slot, a->message_id);
}

uint64_t operand_prepare(accessor* a, direct_operand* o, word* slot) {
    memset(o, 0, sizeof *o);
    o->is_array = a->count > 1;
    if (!o->is_array) {
        if (a->target_type == ET_BOOLEAN) {
            uint32_t m = a->value.bytes[0] ? 0xFFFFFFFFu : 0;
            a->value.u64 = 0;
            a->value.u32 = m;
        }
        return 0;
    }
    if (a->target_type == a->source_type) return 0;
    if (a->target_type != ET_BOOLEAN) {
        o->needs_conversion = 1;
        o->converted_bytes = direct_result_bytes(a);
        o->converted_words = o->converted_bytes / 8 + (o->converted_bytes % 8 != 0);
        return o->converted_bytes;
    }
    squeeze_to_bits(a, slot);
    a->target_type = ET_BOOLEAN;
    return 0;
}

// Both arguments; when one array stands on both sides and preparing the left
// squeezed it, the right shares the prepared left.
void operands_prepare() {
    unsigned left_source = left_accessor.source_type;
    operand_prepare(&left_accessor, &left_operand, &Larg.pocket);
    if (left_accessor.source_type != left_source && Rarg.pocket == Larg.pocket) {
        right_operand = left_operand;
        acc_init(&right_accessor, &Rarg.pocket, right_accessor.message_id);
        right_accessor.target_type = left_accessor.target_type;
    } else {
        operand_prepare(&right_accessor, &right_operand, &Rarg.pocket);
    }
}

bool direct_path_applies(const scalar_kernel_record* record) {
    if (!record->direct_kernel || result_accessor.count < DIRECT_PATH_MIN_COUNT) return false;
    // Characters of one byte, 64-bit integers and rationals take the accessor
    // path, whose conversions cover them.
    constexpr uint32_t direct_types = (1u << ET_BOOLEAN) | (1u << ET_INT8) | (1u << ET_INT16) | (1u << ET_INT32) |
                                      (1u << ET_FLOAT64) | (1u << ET_WCHAR8) | (1u << ET_WCHAR16) |
                                      (1u << ET_WCHAR32) | (1u << ET_CMPX) | (1u << ET_DECF_DPD);
    return ((direct_types >> left_accessor.source_type) & 1) && ((direct_types >> right_accessor.source_type) & 1);
}

static inline uint64_t words_of(uint64_t bytes) { return bytes / 8 + (bytes % 8 != 0); }

// Address p rounded up to a multiple of `align` bytes.
static inline uint8_t* align_up(uint8_t* p, uint64_t align) {
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<uint8_t*>((v + align - 1) / align * align);
}

uint8_t* direct_result_and_operands(unsigned rt, uint64_t words) {
    unsigned rank = result_accessor.rank;
    uint64_t total = words + 3 + rank;
    if (left_operand.needs_conversion) total += left_operand.converted_words + 2;
    if (right_operand.needs_conversion) total += right_operand.converted_words + 2;
    if (total < words) signal_error(ERR_LIMIT, 0, 0, "arith", 495);
    if (Rslt.pocket) release_slot(&Rslt.pocket);
    word* b = heap_alloc_aligned(total, rank, element_type_table[rt].align_words);
    pocket* p = reinterpret_cast<pocket*>(b);
    p->ref_count = 1;
    p->flags = pocket_flags_template[rt][rank];
    memcpy(p->w, result_accessor.shape, rank * sizeof(uint64_t));
    Rslt.pocket = as_word(p);
    Rslt.cursor = 0;
    uint8_t* data = static_cast<uint8_t*>(pocket_data(p));
    result_accessor.data = result_accessor.cursor = data;
    result_accessor.bit_mask = 0x80;

    // No allocation from here on: the data addresses stay valid.
    uint8_t* copy = data + words * 8;
    direct_operand* ops[2] = {&left_operand, &right_operand};
    accessor* accs[2] = {&left_accessor, &right_accessor};
    for (int k = 0; k < 2; k++) {
        direct_operand* o = ops[k];
        accessor* a = accs[k];
        if (!o->is_array) {
            o->data = &a->value;
        } else if (!o->needs_conversion) {
            o->data = a->data;
        } else {
            copy = align_up(copy, element_type_table[a->target_type].bytes);
            o->data = copy;
            copy += o->converted_words * 8;
            bulk_convert_table[a->source_type][a->target_type](static_cast<uint8_t*>(o->data), a);
        }
    }
    return data;
}

void direct_path(const scalar_kernel_record* record) {
    result_offset = 0;
    left_offset = 0;
    direct_count = result_accessor.count;

    unsigned rt = record->result_type;
    if (record->owner_code == 10) {
        // 2|R on small integers is the parity of R: the residue loops write bits.
        pocket* lp = as_pocket(Larg.pocket);
        unsigned r = right_accessor.source_type;
        if (pocket_rank(lp) == 0 && pocket_type(lp) == ET_INT8 && *static_cast<int8_t*>(pocket_data(lp)) == 2 &&
            (r == ET_INT8 || r == ET_INT16 || r == ET_INT32))
            rt = ET_BOOLEAN;
    }
    result_accessor.source_type = result_accessor.target_type = rt;

    operands_prepare();

    unsigned rank = result_accessor.rank;
    uint64_t kept = rt == ET_BOOLEAN ? words_of(words_of(direct_count)) : words_of(direct_result_bytes(&result_accessor));
    direct_result_and_operands(rt, kept + (rt == ET_BOOLEAN));
    Rslt.accessor = reinterpret_cast<word>(&result_accessor);
    word* b = pw(as_pocket(Rslt.pocket));
    if (kept) b[3 + rank + kept - 1] = 0;  // the kernels leave the padding as it is: zero

    int checked = post_check_prologue(record);
    record->direct_kernel();
    if (pocket_block_words(as_pocket(Rslt.pocket)) > 3 + rank + kept) pocket_truncate_words(b, 3 + rank + kept);
    if (checked) record->post_check();
}

void direct_parallel_run(parallel_work* w) { parallel_run(w); }

void direct_kernels_bind(const direct_binding* bindings, unsigned count) {
    const scalar_fn_table_set* sets[2] = {&scalar_tables_645, &scalar_tables_1287};
    const unsigned sizes[2] = {DYADIC_RECORDS_645, DYADIC_RECORDS_1287};
    for (int s = 0; s < 2; s++) {
        scalar_kernel_record* r = sets[s]->dyadic_records;
        for (unsigned i = 0; i < sizes[s]; i++)
            for (unsigned k = 0; k < count; k++)
                if (r[i].kernel == bindings[k].loop) r[i].direct_kernel = bindings[k].direct;
    }
}

#define DIRECT_BINDING(name) {loop_##name, direct_##name},
static const direct_binding family_bindings[] = {
    DIRECT_ADD_KERNELS(DIRECT_BINDING) DIRECT_BOOL_KERNELS(DIRECT_BINDING) DIRECT_CMP_KERNELS(DIRECT_BINDING)};
#undef DIRECT_BINDING

void direct_kernels_install() {
    direct_kernels_bind(family_bindings, sizeof family_bindings / sizeof family_bindings[0]);
}
