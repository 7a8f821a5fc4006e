// 'UTF-8' ⎕UCS on 1e7 characters each way, called straight on the registers:
// ASCII text, and text in which every third character takes two or three bytes.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <cstdint>
#include "heap.h"
#include "pocket.h"
#include "quaducs.h"
#include "root.h"
#include "utf8form.h"

namespace {

// Times quad_ucs in both directions over the same two texts. The encoding runs pass the characters
// themselves; the decoding runs pass the UTF-8 bytes that bytes_of makes from them before timing
// starts. All four go through run, which keeps the encoding name as left argument and the data as
// right argument for the whole loop.
constexpr uint64_t text_n = 10000000;  // characters of the text
// The mixed text repeats this cycle, as the comparison script does.
constexpr char16_t mixed_cycle[] = u"abcdé€";
// Leaves out the literal's terminating null, which would otherwise become a seventh character of
// the cycle.
constexpr unsigned mixed_len = 6;

pocket* ascii_text(uint64_t n) {
    pocket* p = pocket_alloc(ET_WCHAR8, 1, n);
    p->w[0] = n;
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) d[i] = uint8_t('a' + i % 26);
    return p;
}

pocket* mixed_text(uint64_t n) {
    pocket* p = pocket_alloc(ET_WCHAR16, 1, n);
    p->w[0] = n;
    uint16_t* d = static_cast<uint16_t*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) d[i] = mixed_cycle[i % mixed_len];
    return p;
}

// A text that is not ET_WCHAR8 is read as 16-bit units, so only the two types made above fit.
uint32_t char_at(pocket* s, uint64_t i) {
    return pocket_type(s) == ET_WCHAR8 ? static_cast<uint8_t*>(pocket_data(s))[i]
                                       : static_cast<uint16_t*>(pocket_data(s))[i];
}

// The UTF-8 bytes of a text, as int16 numbers.
pocket* bytes_of(pocket* (*make)(uint64_t), uint64_t n) {
    // Two passes: the first adds up the encoded lengths to size the result exactly, the second
    // fills it. One mixed cycle gives 4 * 1 + 2 + 3 = 9 numbers for 6 characters.
    temps_node t;
    temps_push(&t, make(n));
    uint64_t bytes = 0;
    // The text is reached through its node each time, not through a pointer kept across the
    // allocation below.
    for (uint64_t i = 0; i < n; i++) bytes += utf8_length(char_at(as_pocket(t.pocket), i));
    pocket* p = pocket_alloc(ET_INT16, 1, bytes);
    p->w[0] = bytes;
    int16_t* d = static_cast<int16_t*>(pocket_data(p));
    // The encoder's return value moves d on, so it must agree with the length counted for that
    // character.
    for (uint64_t i = 0; i < n; i++) d += utf8_encode_char(char_at(as_pocket(t.pocket), i), d);
    temps_pop(&t);
    release_slot(&t.pocket);
    return p;
}

pocket* ascii() { return ascii_text(text_n); }
pocket* mixed() { return mixed_text(text_n); }
pocket* ascii_bytes() { return bytes_of(ascii_text, text_n); }
pocket* mixed_bytes() { return bytes_of(mixed_text, text_n); }

void run(benchmark::State& st, pocket* (*make)()) {
    bench_workspace();
    temps_node name, a;
    temps_push(&name, wide_string_array(u"UTF-8"));
    temps_push(&a, make());
    for (auto _ : st)
        if (!run_once(st, &name, &a, [] { quad_ucs(); })) break;
    temps_pop(&a);
    temps_pop(&name);
    release_slot(&a.pocket);
    release_slot(&name.pocket);
    // Counts characters in both directions, so encoding and decoding rates compare directly even
    // where the mixed text has more bytes than characters.
    st.SetItemsProcessed(st.iterations() * int64_t(text_n));
}

void BM_Utf8EncodeAscii(benchmark::State& st) { run(st, ascii); }
void BM_Utf8EncodeMixed(benchmark::State& st) { run(st, mixed); }
void BM_Utf8DecodeAscii(benchmark::State& st) { run(st, ascii_bytes); }
void BM_Utf8DecodeMixed(benchmark::State& st) { run(st, mixed_bytes); }

}  // namespace

BENCHMARK(BM_Utf8EncodeAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8EncodeMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8DecodeAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8DecodeMixed)->Unit(benchmark::kMillisecond);
