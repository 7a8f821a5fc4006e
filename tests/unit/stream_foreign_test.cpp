// Streams of another machine: values written natively, re-encoded here as a
// big-endian or 32-bit interpreter lays them out, read back equal.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "test_support.h"
#include "iosys.h"
#include "match.h"

namespace stream_foreign_test {

using namespace test_support;

namespace {

// Reads the native stream at position at and appends the re-encoded form to out. swap reverses the
// bytes of each word and element, and narrow cuts words from 8 bytes to 4. The two are
// independent, so each combination can be tried.
struct encoder {
    const uint8_t* in;
    size_t at;
    bool swap, narrow;
    std::vector<uint8_t> out;

    uint64_t next() {
        uint64_t v;
        memcpy(&v, in + at, 8);
        at += 8;
        return v;
    }
    void put_word(uint64_t v) {
        uint8_t b[8];
        // Only the low w bytes are kept, and the reversal stays inside them. With both options on,
        // the word 3 becomes 00 00 00 03; reversing all 8 bytes first would keep the zero half
        // instead.
        unsigned w = narrow ? 4 : 8;
        memcpy(b, &v, 8);  // little-endian host: the low bytes first
        if (swap)
            for (unsigned i = 0; i < w / 2; i++) std::swap(b[i], b[w - 1 - i]);
        out.insert(out.end(), b, b + w);
    }
    // One image of the native stream, re-encoded.
    void image() {
        // A size of zero is a complete image by itself, with no flags after it.
        int64_t n = int64_t(next());
        if (n == 0) {
            put_word(0);
            return;
        }
        uint64_t flags = next();
        // The low three hex digits of the flags are type, rank and kind, from high to low. A rank
        // taken from four bits is at most 15, which is what shape can hold.
        unsigned kind = flags & 0xF, rank = (flags >> 4) & 0xF, type = (flags >> 8) & 0xF;
        ASSERT_TRUE(kind == KIND_SIMPLE_ARRAY || kind == KIND_NESTED_ARRAY);
        uint64_t shape[15], count = 1;
        // With rank 0 the loop does not run and count stays 1, which is right for a scalar.
        for (unsigned i = 0; i < rank; i++) count *= (shape[i] = next());
        if (kind == KIND_NESTED_ARRAY) {
            put_word(uint64_t(n));
            put_word(flags);
            for (unsigned i = 0; i < rank; i++) put_word(shape[i]);
            // An empty nested array still carries one item, its prototype, so at least one image
            // follows the shape.
            for (uint64_t i = 0; i < (count ? count : 1); i++) image();
            return;
        }
        unsigned b = element_type_table[type].log2_bits;
        // The bytes the elements really fill, rounded up for types smaller than a byte. Nine
        // Booleans take 9 / 8 + 1 = 2 bytes, and three 32-bit integers take 3 << 2 = 12.
        uint64_t used = b < 3 ? (count << b) / 8 + ((count << b) % 8 != 0) : count << (b - 3);
        uint64_t native_bytes = (uint64_t(n) - 3 - rank) * 8;
        uint64_t unit = narrow ? 4 : 8;
        // Padding depends on the word width. The 12 bytes of three 32-bit integers stay 12 with
        // 4-byte words but fill 16 with 8-byte ones, so the size word is computed again: 3 + 1 + 3
        // = 7 against the native 3 + 1 + 2 = 6.
        uint64_t bytes = (used + unit - 1) / unit * unit;
        put_word(3 + rank + bytes / unit);
        put_word(flags);
        for (unsigned i = 0; i < rank; i++) put_word(shape[i]);
        std::vector<uint8_t> data(in + at, in + at + bytes);
        // Moves by the native length, not by the possibly shorter copy, or the next image would be
        // read from the padding of this one.
        at += native_bytes;
        unsigned w = b < 3 ? 1 : 1u << (b - 3);
        // A complex element is 16 bytes but made of two floats, and each float is reversed on its
        // own. Reversing all 16 would exchange the real and imaginary parts.
        if (type == ET_CMPX) w = 8;
        if (swap && w > 1)
            for (size_t i = 0; i + w <= used; i += w)
                for (unsigned k = 0; k < w / 2; k++) std::swap(data[i + k], data[i + w - 1 - k]);
        out.insert(out.end(), data.begin(), data.end());
    }
};

// The value as a native stream, then in the other form.
std::vector<uint8_t> foreign_bytes(word* slot, bool swap, bool narrow) {
    // The size is measured first because the buffer is allocated once, at exactly the length the
    // writer will fill.
    array_stream_size size{};
    array_stream_measure(&size, slot);
    temps_node raw;
    temps_push(&raw, pocket_alloc(ET_INT8, 1, size.bytes));
    stream_memory_cursor c{&raw.pocket, 0, size.bytes};
    array_stream_write(slot, reinterpret_cast<word>(&c), stream_memory_write, stream_signal_domain);
    encoder e{static_cast<const uint8_t*>(pocket_data(as_pocket(raw.pocket))), 0, swap, narrow, {}};
    e.image();
    // Checks the encoder against the writer: a wrong length for any image would leave the position
    // short of the end or beyond it.
    EXPECT_EQ(e.at, size.bytes);
    temps_pop(&raw);
    release_slot(&raw.pocket);
    return e.out;
}

pocket* read_back(const std::vector<uint8_t>& b, bool swap, bool narrow) {
    temps_node raw, back;
    temps_push(&raw, pocket_alloc(ET_INT8, 1, b.size()));
    memcpy(pocket_data(as_pocket(raw.pocket)), b.data(), b.size());
    temps_push(&back, nullptr);
    architecture_differences o{};
    o.byte_order = swap;
    o.word_size = narrow;
    stream_memory_cursor c{&raw.pocket, 0, b.size()};
    // dispatched gives 0 when the read completes and a nonzero code when it ends in an error.
    int code = dispatched([&] {
        array_stream_read(&back.pocket, reinterpret_cast<word>(&c), stream_memory_read, stream_signal_domain, &o);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(c.position, b.size());  // every byte consumed
    // The nodes come off in the reverse of the order they were pushed. back is popped but not
    // released, so the caller owns the result and must release it.
    temps_pop(&back);
    temps_pop(&raw);
    release_slot(&raw.pocket);
    return is_pocket_word(back.pocket) ? as_pocket(back.pocket) : nullptr;
}

pocket* matrix_of(unsigned type, uint64_t rows, uint64_t cols, std::initializer_list<double> xs) {
    pocket* v = vec(type, xs);
    uint64_t shape[2] = {rows, cols};
    pocket* m = pocket_alloc_shaped(type, 2, shape);
    memcpy(pocket_data(m), pocket_data(v), (pocket_element_count(v) << element_type_table[type].log2_bits) / 8 + 1);
    // The matrix has its own copy of the elements by now, so the vector they came from is
    // released.
    word w = as_word(v);
    release_word(w);
    return m;
}

}  // namespace

TEST(ForeignStream, OtherByteOrderAndFourByteWordsReadAsTheValueWritten) {
    fresh_workspace();
    // Builds new values on every call, because the loop below releases each one after use and the
    // next combination needs its own set.
    auto values_to_try = [] {
        return std::vector<pocket*>{
            vec(ET_INT16, {1, -2, 30000}),
            vec(ET_INT32, {70000, -5, 2}),
            vec(ET_FLOAT64, {1.5, -2.25, 1e300}),
            vec(ET_BOOLEAN, {1, 0, 1, 1, 0, 0, 0, 1, 1}),
            vec(ET_WCHAR16, {0x2395, 65, 0x3B1}),
            vec(ET_WCHAR32, {0x1F600, 66}),
            vec(ET_CMPX, {1.5, 2}),
            matrix_of(ET_INT16, 2, 3, {1, 2, 3, 400, 500, 600}),
            int_scalar(42),
            nest({vec(ET_INT32, {100000, 2}), vec(ET_WCHAR16, {97, 98}), int_scalar(7)}),
            nest({nest({vec(ET_FLOAT64, {0.5})}), vec(ET_INT16, {})}),
            pocket_alloc(ET_NESTED, 1, 0),
        };
    };
    for (bool swap : {false, true})
        for (bool narrow : {false, true}) {
            // With neither difference the bytes would be the native form, which is not what this
            // test is about.
            if (!swap && !narrow) continue;
            std::vector<pocket*> vs = values_to_try();
            for (size_t i = 0; i < vs.size(); i++) {
                temps_node v;
                temps_push(&v, vs[i]);
                if (pocket_kind_of(vs[i]) == KIND_NESTED_ARRAY && pocket_element_count(vs[i]) == 0)
                    static_cast<word*>(pocket_data(vs[i]))[0] = as_word(int_scalar(0));  // its prototype
                std::vector<uint8_t> b = foreign_bytes(&v.pocket, swap, narrow);
                pocket* back = read_back(b, swap, narrow);
                ASSERT_NE(back, nullptr) << i;
                // The comparison is with the value still held in v, so the original is released
                // only after it.
                EXPECT_TRUE(arrays_match(back, as_pocket(v.pocket))) << "value " << i << " swap " << swap
                                                                     << " narrow " << narrow;
                word w = as_word(back);
                release_word(w);
                temps_pop(&v);
                release_slot(&v.pocket);
            }
        }
}

// The error a foreign stream gives (0 when it reads). The error path takes
// the temporaries with it.
uint32_t read_error(const std::vector<uint8_t>& b) {
    temps_node raw, back;
    temps_push(&raw, pocket_alloc(ET_INT8, 1, b.size()));
    memcpy(pocket_data(as_pocket(raw.pocket)), b.data(), b.size());
    temps_push(&back, nullptr);
    architecture_differences o{};
    // Both differences are fixed here, so the bytes passed in must come from foreign_bytes with
    // swap and narrow both true.
    o.byte_order = 1;
    o.word_size = 1;
    stream_memory_cursor c{&raw.pocket, 0, b.size()};
    int code = dispatched([&] {
        array_stream_read(&back.pocket, reinterpret_cast<word>(&c), stream_memory_read, stream_signal_domain, &o);
    });
    // Returns without popping or releasing, as those belong only to the path where the read
    // completed.
    if (code) return error_number_word;
    temps_pop(&back);
    temps_pop(&raw);
    release_slot(&back.pocket);
    release_slot(&raw.pocket);
    return 0;
}

TEST(ForeignStream, AShortRunOrAnotherKindOfPocketIsRefused) {
    fresh_workspace();
    temps_node v;
    temps_push(&v, vec(ET_INT32, {70000, -5, 2}));
    std::vector<uint8_t> b = foreign_bytes(&v.pocket, true, true);
    temps_pop(&v);
    release_slot(&v.pocket);
    // The unaltered bytes must read first, so that the refusals below can be put down to the
    // single byte changed in each copy.
    EXPECT_EQ(read_error(b), 0u);
    // the size word claims fewer data words than the elements need
    std::vector<uint8_t> shortened = b;
    // In a big-endian 4-byte size word, byte 3 is the lowest. It goes from 7 to 6, leaving two
    // data words, or 8 bytes, for three integers that need 12.
    shortened[3] = uint8_t(shortened[3] - 1);
    EXPECT_EQ(read_error(shortened), uint32_t(ERR_DOMAIN));
    // a record that is none of the stream's own is refused as invalid
    std::vector<uint8_t> other = b;
    // Byte 7 is the lowest byte of the flags, holding the rank above the kind. Writing 5 sets the
    // kind to 5 and the rank to 0.
    other[7] = 5;  // the flags word's kind
    EXPECT_EQ(read_error(other), uint32_t(ERR_DOMAIN));
}

}  // namespace stream_foreign_test
