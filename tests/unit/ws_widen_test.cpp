// Images of 32-bit interpreters: an image saved here, re-encoded with 4-byte
// words and addresses (either byte order), loads into the same heap; damaged
// ones are refused and leave the workspace as it was.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <unistd.h>
#include "test_support.h"
#include "image_forms.h"
#include "heap.h"
#include "names.h"
#include "ws.h"
#include "ws_load.h"
#include "ws_status.h"

namespace ws_widen_test {

using namespace test_support;

namespace {

// The pockets in use, in heap order, each word that points into the heap
// written as the number of the pocket it points into and the place there, and
// the padding compaction leaves left out: two loads of the same pockets read
// the same whatever free words an earlier test's services left in the heap.
struct heap_words {
    std::vector<word*> starts;
    heap_words() {
        for (word* p = g_heap.start; *p;) {
            int64_t s = int64_t(*p);
            if (s < 0) starts.push_back(p);
            p += s < 0 ? -s : s;
        }
    }
    static uint64_t unpadded(const word* p) {
        const pocket* q = reinterpret_cast<const pocket*>(p);
        return uint64_t(-int64_t(*p)) - ((q->flags & FLAG_PAD_MASK) >> FLAG_PAD_SHIFT);
    }
    word mapped(word w) const {
        auto* at = reinterpret_cast<word*>(w);
        if (w % sizeof(word) || at < g_heap.start || at >= g_heap.end || starts.empty() || at < starts[0]) return w;
        size_t i = size_t(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
        return (word(0xD0C) << 52) | (word(i) << 16) | word(at - starts[i]);
    }
    std::vector<word> words() const {
        std::vector<word> v;
        for (word* p : starts) {
            uint64_t n = unpadded(p);
            v.push_back(n);
            for (uint64_t k = 1; k < n; k++) v.push_back(mapped(p[k]));
        }
        return v;
    }
    std::vector<word> roots() const {
        std::vector<word> v;
        for (int i = 3; i < 129; i++) v.push_back(mapped(g_root[i]));
        return v;
    }
};

int stage_file(const char* name, bool install) {
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    staged_image s;
    int status = workspace_image_stage(fd, 0, 0, &s);
    close(fd);
    if (!status) {
        if (install) workspace_image_install(&s);
        else workspace_image_discard(&s);
    }
    return status;
}

template <class T> pocket* vector_of(unsigned type, std::initializer_list<T> xs) {
    // a complex or decimal number is two of the values (every word given: none is left as the heap had it)
    pocket* p = pocket_alloc(type, 1, type == ET_CMPX || type == ET_DECF_DPD ? xs.size() / 2 : xs.size());
    memcpy(pocket_data(p), xs.begin(), xs.size() * sizeof(T));
    return p;
}

// A workspace with every type of array, nested arrays and functions whose
// bodies hold keyword links.
void build_workspace() {
    name_holding("n", nest({int_scalar(1), int_scalar(70000), chars(U"ħello"), nest({chars(U"x"), int_scalar(-3)})}));
    name_holding("e", pocket_alloc(ET_NESTED, 1, 0));
    name_holding("b", vector_of<uint8_t>(ET_BOOLEAN, {0xA5, 0x60}));
    pocket_shape(as_pocket(sn_value(node("b"))))[0] = 11;
    name_holding("i8", vector_of<int8_t>(ET_INT8, {-5, 100}));
    name_holding("i16", vector_of<int16_t>(ET_INT16, {300, -2, 7}));
    name_holding("i32", vector_of<int32_t>(ET_INT32, {70000, -70000}));
    name_holding("i64", vector_of<int64_t>(ET_INT64, {int64_t(1) << 40, -(int64_t(1) << 50)}));
    name_holding("f", vector_of<double>(ET_FLOAT64, {3.25, -1e300, 0.1}));
    name_holding("z", vector_of<double>(ET_CMPX, {3, 4, -1, 0.5}));
    name_holding("d", vector_of<uint64_t>(ET_DECF_DPD, {0x2238000000000000ull, 0x0000000000000123ull}));
    name_holding("c8", vector_of<uint8_t>(ET_WCHAR8, {'a', 0xE9, 'z'}));
    name_holding("c16", vector_of<uint16_t>(ET_WCHAR16, {0x127, 0x2374}));
    name_holding("c32", vector_of<uint32_t>(ET_WCHAR32, {0x1F600, 'q'}));
    pocket* m = pocket_alloc_matrix(ET_INT16, 2, 3);
    for (int i = 0; i < 6; i++) static_cast<int16_t*>(pocket_data(m))[i] = int16_t(i * 1000 - 2500);
    name_holding("m", m);
    name_holding("ΔΔ", chars(U"⍳⍴"));
    ASSERT_NE(fix({U"r←foo y", U":If y>2", U"  r←y×2", U":Else", U"  r←y+1 ⍝ one more", U":EndIf",
                   U":For i :In ⍳3", U"r+←i", U":EndFor"},
                  U"foo"),
              nullptr);
    ASSERT_NE(fix({U"r←bar", U"r←'⌽⍉'"}, U"bar"), nullptr);
}

}  // namespace

TEST(NarrowImage, LoadsIntoTheSameHeapInEitherByteOrder) {
    fresh_workspace();
    in_temp_folder t;
    build_workspace();
    ASSERT_EQ(workspace_save("a.tws", WS_KIND_WS), 0);
    std::vector<uint8_t> native = read_file("a.tws");
    write_file("narrow.tws", image_forms::narrow_image_file(native, false));
    write_file("narrow_big.tws", image_forms::narrow_image_file(native, true));
    // each load starts from a fresh workspace
    fresh_workspace();
    ASSERT_EQ(stage_file("a.tws", true), 0);
    std::vector<word> heap = heap_words().words(), root = heap_words().roots();
    for (const char* name : {"narrow.tws", "narrow_big.tws"}) {
        SCOPED_TRACE(name);
        fresh_workspace();
        ASSERT_EQ(stage_file(name, true), 0);
        EXPECT_EQ(heap_check_guarded(), 0);
        EXPECT_EQ(heap_words().roots(), root);
        std::vector<word> widened = heap_words().words();
        ASSERT_EQ(widened.size(), heap.size());
        for (size_t i = 0; i < heap.size(); i++) ASSERT_EQ(widened[i], heap[i]) << "word " << i;
        pocket* z = as_pocket(sn_value(node("z")));
        EXPECT_EQ(static_cast<double*>(pocket_data(z))[0], 3);  // the real part first
        pocket* c = as_pocket(sn_value(node("c32")));
        EXPECT_EQ(static_cast<uint32_t*>(pocket_data(c))[0], 0x1F600u);
    }
}

namespace {

constexpr size_t HEAP32 = 40 + 129 * 4;  // the first heap byte of a 32-bit image

uint32_t get32(const std::vector<uint8_t>& b, size_t word, bool big) {
    uint32_t v;
    memcpy(&v, b.data() + HEAP32 + 4 * word, 4);
    return big ? __builtin_bswap32(v) : v;
}
void set32(std::vector<uint8_t>& b, size_t word, uint32_t v, bool big) {
    if (big) v = __builtin_bswap32(v);
    memcpy(b.data() + HEAP32 + 4 * word, &v, 4);
}
// The first block in use whose flags (this machine's layout, kind in the low
// nibble of a little-endian image) pass the test.
template <class F> size_t first_block(const std::vector<uint8_t>& b, F wanted) {
    size_t words = (b.size() - HEAP32) / 4 - 1;
    for (size_t i = 0; i < words;) {
        int32_t s = int32_t(get32(b, i, false));
        if (s < 0 && wanted(get32(b, i + 2, false), i)) return i;
        i += size_t(s < 0 ? -s : s);
    }
    return 0;
}

int stage_bytes(const std::vector<uint8_t>& b) {
    write_file("x.tws", b);
    return stage_file("x.tws", false);
}

}  // namespace

TEST(NarrowImage, DamagedImagesAreRefusedAndTheWorkspaceStays) {
    fresh_workspace();
    in_temp_folder t;
    build_workspace();
    ASSERT_EQ(workspace_save("a.tws", WS_KIND_WS), 0);
    const std::vector<uint8_t> good = image_forms::narrow_image_file(read_file("a.tws"), false);
    ASSERT_EQ(stage_bytes(good), 0);
    auto kind = [](unsigned k) { return [k](uint32_t f, size_t) { return (f & 0xF) == k; }; };
    size_t nested = first_block(good, [&](uint32_t f, size_t i) {
        return (f & 0xF) == KIND_NESTED_ARRAY && ((f >> 4) & 0xF) == 1 && get32(good, i + 3, false) > 0;
    });
    size_t vector = first_block(good, [&](uint32_t f, size_t i) {
        return (f & 0xF) == KIND_SIMPLE_ARRAY && ((f >> 4) & 0xF) == 1 && get32(good, i + 3, false) > 1;
    });
    size_t body = first_block(good, kind(KIND_CODE_BODY));
    ASSERT_TRUE(nested && vector && body);
    size_t item = nested + 3 + ((get32(good, nested + 2, false) >> 4) & 0xF);
    ASSERT_GE(get32(good, item, false), 0x00400000u);
    struct damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> make;
    } table[] = {
        {"root area of 64-bit words", [](auto& b) { b[24] = 0x08, b[25] = 0x04; }},
        {"heap bytes no whole words", [](auto& b) { b[16] += 2; }},
        {"addresses past 4 GiB", [](auto& b) { b[12] = 0xFF; }},
        {"a block of no words", [](auto& b) { set32(b, 0, 0, false); }},
        {"a block past the heap", [](auto& b) { set32(b, 0, 0x80000001u, false); }},
        {"a block of a kind no image holds", [](auto& b) { set32(b, 2, (get32(b, 2, false) & ~0xFu) | 11, false); }},
        {"an item naming the middle of a block",
         [&](auto& b) { set32(b, item, get32(b, item, false) + 4, false); }},
        {"an item naming no block", [&](auto& b) { set32(b, item, 0x00300000u, false); }},
        {"a shape larger than the data", [&](auto& b) { set32(b, vector + 3, 1u << 30, false); }},
        {"more lines than the body holds", [&](auto& b) { set32(b, body + 2, get32(b, body + 2, false) | 0xFFF0, false); }},
    };
    for (auto& d : table) {
        std::vector<uint8_t> b = good;
        d.make(b);
        EXPECT_EQ(stage_bytes(b), WS_NOT_A_WS) << d.what;
    }
    // words altered anywhere, in either byte order: refused or read, never a fault
    for (bool big : {false, true}) {
        const std::vector<uint8_t> image = image_forms::narrow_image_file(read_file("a.tws"), big);
        size_t words = (image.size() - HEAP32) / 4;
        uint64_t seed = 0x9E3779B97F4A7C15ull;
        for (int round = 0; round < 300; round++) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            std::vector<uint8_t> b = image;
            size_t at = size_t(seed >> 33) % words;
            static const uint32_t values[] = {0, 0xFFFFFFFFu, 3, 0x80000000u, 0x00400000u};
            uint32_t v = (seed >> 8) & 1 ? values[(seed >> 12) % 5] : get32(b, at, big) ^ (1u << ((seed >> 16) % 32));
            set32(b, at, v, big);
            stage_bytes(b);
        }
    }
    EXPECT_EQ(pocket_element_count(as_pocket(sn_value(node("i16")))), 3u);
}

}  // namespace ws_widen_test
