// Tuning kernels on Boolean vectors: gathering bits at positions (9035-9038),
// counting selected 1 bits (9076, 9077), setting and clearing bits in place
// (9028, 9070-9073, 9080-9085) and packing bytes of 0 and 1 (9033). Every
// index is tested against the vector before anything is read or changed.
#include "ibeam.h"
#include "ibeamx.h"
#include "ibeamx_args.h"
#include "util.h"

namespace {

// Works on Boolean vectors that hold eight elements to a byte, element 0 in the high bit, so index
// i lives in byte i >> 3 under the mask 128 >> (i & 7). The kernels test type, rank and index
// range first, counting indices from 0. Gathering and packing build a new result, and because that
// allocation may move storage they fetch their data pointers again afterwards. The setting kernels
// write into the left argument itself once check_private_left has passed, and return the shared
// scalar 0 or 1 rather than the vector.
const uint8_t bit_mask[8] = {128, 64, 32, 16, 8, 4, 2, 1};
// Each entry is the complement of the same entry in bit_mask, so ANDing with it drops one bit and
// keeps the other seven.
const uint8_t clear_mask[8] = {127, 191, 223, 239, 247, 251, 253, 254};

// The Boolean vector left argument: SYNTAX, DOMAIN, RANK in that order.
pocket* bool_left() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_is(l, ET_BOOLEAN)) kx_fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(l) != 1) kx_fail(ERR_RANK, __LINE__);
    return l;
}

// Indices of an integer-type array, all in 0 to n-1.
bool indices_in_range(pocket* r, uint64_t n) {
    uint64_t c = pocket_element_count(r);
    // An empty index array passes, even when n is 0. With n = 10, index 9 passes while 10 and -1
    // fail.
    for (uint64_t i = 0; i < c; i++) {
        int64_t x = kx_int_at(r, i);
        if (x < 0 || uint64_t(x) >= n) return false;
    }
    return true;
}

// The left argument may be changed in place; anything that another holder
// also sees is refused before a bit changes.
void check_private_left() {
    if (!kx_private(kx_left())) kx_fail(ERR_DOMAIN, __LINE__);
}

}  // namespace

// 9035, 9036, 9037, 9038: L[R] as a Boolean array of R's shape.
void kx_gather_bits(int variant) {
    pocket* l = bool_left();
    pocket* r = kx_right();
    if (!kx_array(r) || !kx_int_type(kx_type(r))) kx_fail(ERR_DOMAIN, __LINE__);
    if (kx_type(r) != ET_INT32) kx_fail(ERR_NONCE, __LINE__);
    uint64_t c = pocket_element_count(r);
    // The result is written a whole byte at a time, so a count that would leave a partly filled
    // last byte is refused.
    if (c % 8) kx_fail(ERR_NONCE, __LINE__);
    uint64_t n = l->w[0];
    // the unchecked variant is tested too: nothing outside L may be read
    (void)variant;
    if (!indices_in_range(r, n)) kx_fail(ERR_INDEX, __LINE__);
    pocket* res = kx_result(ET_BOOLEAN, pocket_rank(r), r->w);
    // Both arguments are read from their registers again because making the result may have moved
    // them; l and r are stale from here on.
    const uint8_t* d = kx_data<uint8_t>(kx_left());
    const int32_t* ix = kx_data<int32_t>(kx_right());
    uint8_t* o = kx_data<uint8_t>(res);
    for (uint64_t g = 0; g < c; g += 8) {
        uint8_t byte = 0;
        for (int k = 0; k < 8; k++) {
            uint32_t i = uint32_t(ix[g + k]);
            // The three forms give the same byte. For index 10 they read byte 1 and test its third
            // bit from the top, mask 32, then place it at position k of the result byte.
            switch (variant) {
            case 0: if (d[i >> 3] & bit_mask[i & 7]) byte |= bit_mask[k]; break;
            // Eight shifts push the bit for k = 0 up to the top, so this form needs all eight
            // steps to line up.
            case 3: byte = uint8_t(byte << 1 | ((d[i >> 3] >> (7 - (i & 7))) & 1)); break;
            default: byte |= uint8_t(((d[i >> 3] >> (7 - (i & 7))) & 1) << (7 - k)); break;
            }
        }
        o[g >> 3] = byte;
    }
}

// 9076, 9077: how many of L[R] are 1.
void kx_count_selected(int variant) {
    pocket* l = bool_left();
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    // Indices are used as they stand, so an origin other than 0 is refused instead of being
    // subtracted.
    if (index_origin() != 0) kx_fail(ERR_NONCE, __LINE__);
    uint64_t n = l->w[0], c = r->w[0], k = 0;
    if (!indices_in_range(r, n)) kx_fail(ERR_INDEX, __LINE__);
    const uint8_t* d = kx_data<uint8_t>(l);
    const int32_t* ix = kx_data<int32_t>(r);
    for (uint64_t j = 0; j < c; j++) {
        uint32_t i = uint32_t(ix[j]);
        // One form shifts the wanted bit up to 128, the other shifts 128 down to the bit. An index
        // that occurs twice is counted twice.
        k += variant ? ((d[i >> 3] << (i & 7)) & 128) != 0 : (d[i >> 3] & (128 >> (i & 7))) != 0;
    }
    kx_set_result(unsigned_to_scalar(k));
}

// 9080-9085: L[R] ← v in place by one of three mask formulations.
void kx_set_bits_masks(int formulation, int value) {
    pocket* l = bool_left();
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    if (index_origin() != 0) kx_fail(ERR_NONCE, __LINE__);
    if (!indices_in_range(r, l->w[0])) kx_fail(ERR_INDEX, __LINE__);
    // Comes after the argument tests and before the first write, so a refused call leaves L as it
    // was.
    check_private_left();
    uint8_t* d = kx_data<uint8_t>(l);
    const int32_t* ix = kx_data<int32_t>(r);
    for (uint64_t j = 0; j < r->w[0]; j++) {
        uint32_t i = uint32_t(ix[j]);
        uint8_t& b = d[i >> 3];
        if (value) {
            b |= formulation == 2 ? bit_mask[i & 7] : uint8_t(128 >> (i & 7));
        } else {
            switch (formulation) {
            case 0: b &= uint8_t(~(128 >> (i & 7))); break;
            // The right shift of a negative number brings in ones from the left, so the single 0
            // bit moves down: the low byte is 127 for position 0 and 191 for position 1.
            case 1: b &= uint8_t(int32_t(-129) >> (i & 7)); break;
            default: b &= clear_mask[i & 7]; break;
            }
        }
    }
    kx_shared_result(value ? shared_one() : shared_zero());
}

// 9072, 9073: L[R] ← v in place, every index tested first.
void kx_set_bits_tested(int value) {
    pocket* l = bool_left();
    pocket* r = kx_right();
    if (!kx_array(r) || !kx_int_type(kx_type(r))) kx_fail(ERR_DOMAIN, __LINE__);
    if (kx_type(r) == ET_BOOLEAN) kx_fail(ERR_NONCE, __LINE__);
    if (index_origin() != 0) kx_fail(ERR_NONCE, __LINE__);
    if (l->w[0] > 2147483647u) kx_fail(ERR_NONCE, __LINE__);
    if (!indices_in_range(r, l->w[0])) kx_fail(ERR_INDEX, __LINE__);
    check_private_left();
    uint8_t* d = kx_data<uint8_t>(l);
    uint64_t c = pocket_element_count(r);
    for (uint64_t j = 0; j < c; j++) {
        // kx_int_at reads the element whatever its integer width; the range test has already ruled
        // out negatives, so the cast keeps the value.
        uint64_t i = uint64_t(kx_int_at(r, j));
        if (value) d[i >> 3] |= bit_mask[i & 7];
        else d[i >> 3] &= clear_mask[i & 7];
    }
    kx_shared_result(value ? shared_one() : shared_zero());
}

// 9070, 9071: L[R] ← v in place through a presence map of the indices.
void kx_set_bits_presence(int value) {
    pocket* l = bool_left();
    pocket* r = kx_right();
    if (!kx_array(r) || !kx_int_type(kx_type(r))) kx_fail(ERR_DOMAIN, __LINE__);
    if (index_origin() != 0) kx_fail(ERR_NONCE, __LINE__);
    unsigned t = kx_type(r);
    uint64_t n = l->w[0], c = pocket_element_count(r);
    // Boolean indices are scanned in 64-bit words below, so the count must fill whole words.
    if (t == ET_BOOLEAN && c % 64) kx_fail(ERR_NONCE, __LINE__);
    if (n > 2147483647u) kx_fail(ERR_NONCE, __LINE__);
    bool zero = false, one = false;
    if (t == ET_BOOLEAN) {
        const uint64_t* w = kx_data<uint64_t>(r);
        for (uint64_t i = 0; i < c / 64; i++) {
            // Boolean indices can name just elements 0 and 1. A word that is not all ones holds a
            // 0, and a nonzero word holds a 1.
            if (w[i] != ~uint64_t(0)) zero = true;
            if (w[i] != 0) one = true;
        }
        // Index 0 needs a vector of at least one element, index 1 at least two.
        if ((zero && n < 1) || (one && n < 2)) kx_fail(ERR_INDEX, __LINE__);
    } else if (!indices_in_range(r, n)) {
        kx_fail(ERR_INDEX, __LINE__);
    }
    // With no indices nothing is written, so this returns before L has to be private.
    if (c == 0) {
        kx_shared_result(value ? shared_one() : shared_zero());
        return;
    }
    check_private_left();
    if (t == ET_BOOLEAN) {
        uint8_t* d = kx_data<uint8_t>(l);
        for (unsigned i = 0; i < 2; i++)
            if (i ? one : zero) kx_set_bit(d, i, unsigned(value));
        kx_shared_result(value ? shared_one() : shared_zero());
        return;
    }
    // The map has one byte per element of L, rounded up to a multiple of 8 so that the last group
    // of eight can be read whole: n = 10 gives m = 16.
    uint64_t m = (n + 7) & ~uint64_t(7);
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_INT8, 1, m ? m : 8));
    uint8_t* map = kx_data<uint8_t>(as_pocket(hold.pocket));
    memset(map, 0, m);
    // Allocating the map may have moved R, so it is fetched again; L is likewise fetched again
    // below.
    r = kx_right();
    // Duplicate indices fall on the same map byte, so repeats cost nothing later.
    for (uint64_t j = 0; j < c; j++) map[kx_int_at(r, j)] = 1;
    uint8_t* d = kx_data<uint8_t>(kx_left());
    for (uint64_t b = 0; b < m / 8; b++) {
        uint8_t byte = 0;
        // The first of eight map bytes ends in the high bit: indices 1, 3 and 3 give 01010000, or
        // 80. Padding past n stays 0, so those bits of L do not change.
        for (int k = 0; k < 8; k++) byte = uint8_t(byte << 1 | map[b * 8 + k]);
        if (value) d[b] |= byte;
        else d[b] &= uint8_t(~byte);
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    kx_shared_result(value ? shared_one() : shared_zero());
}

// 9028: L[R] ← 1 in place for int8 or int16 indices, each tested.
void kx_set_bits_map() {
    pocket* l = bool_left();
    pocket* r = kx_right();
    if (!kx_array(r) || (kx_type(r) != ET_INT8 && kx_type(r) != ET_INT16)) kx_fail(ERR_DOMAIN, __LINE__);
    if (!indices_in_range(r, l->w[0])) kx_fail(ERR_INDEX, __LINE__);
    check_private_left();
    uint8_t* d = kx_data<uint8_t>(l);
    uint64_t c = pocket_element_count(r);
    for (uint64_t j = 0; j < c; j++) {
        uint64_t i = uint64_t(kx_int_at(r, j));
        d[i >> 3] |= bit_mask[i & 7];
    }
    kx_shared_result(shared_one());
}

// 9033: int8 0s and 1s packed into Boolean, else an int8 copy.
void kx_pack_bool() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
    if (!kx_is(l, ET_INT8)) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!kx_is(r, ET_INT8)) kx_fail(ERR_DOMAIN, __LINE__);
    int method = *kx_data<int8_t>(l);
    uint64_t n = pocket_element_count(r);
    const int8_t* v = kx_data<int8_t>(r);
    // Packing is tried for methods 0 and 1, or for any method when there are fewer than 8
    // elements; otherwise the int8 copy is made.
    bool ok = method == 0 || method == 1 || n < 8;
    // Stops at the first value other than 0 or 1. An empty array keeps ok true and gives an empty
    // Boolean result.
    for (uint64_t i = 0; ok && i < n; i++) ok = v[i] == 0 || v[i] == 1;
    if (!ok) {
        pocket* res = kx_result(ET_INT8, pocket_rank(r), r->w);
        memcpy(pocket_data(res), pocket_data(kx_right()), n);
        return;
    }
    pocket* res = kx_result(ET_BOOLEAN, pocket_rank(r), r->w);
    v = kx_data<int8_t>(kx_right());
    uint8_t* o = kx_data<uint8_t>(res);
    // Bits are only ORed in, so this depends on the result starting as zeros.
    for (uint64_t i = 0; i < n; i++)
        if (v[i]) o[i >> 3] |= bit_mask[i & 7];
}
