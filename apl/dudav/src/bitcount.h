// Bit-level primitives on Boolean data: counts of 1 bits over element ranges,
// fused counts of a Boolean function of two word vectors, run lengths of equal
// bits, and the expansion of bits into bytes. Element i is the bit of value
// 128 >> (i mod 8) in byte i div 8; bits after the last element never count.
#pragma once
#include <cstdint>

// 1s among elements start … start+count−1 of the Boolean data at words.
uint64_t bits_count(const uint64_t* words, uint64_t start, uint64_t count);
// The same from an offset 0 … 63 within the first word: with the population
// count instruction, and with the bit-parallel count (identical results).
uint64_t bits_count_range(const uint64_t* words, unsigned offset, uint64_t count);
uint64_t bits_count_range_bytes(const uint64_t* words, unsigned offset, uint64_t count);

// 1s in (left f right) over n whole words and, when tail_shift is not 0, the
// first 64 − tail_shift elements of word n; f is the token code 15 … 24 of a
// dyadic Boolean function (low 8 bits looked at; anything else counts 0).
// Words need only be byte-aligned.
uint64_t bits_count_fused(unsigned code, uint64_t n, const void* left, const void* right, unsigned tail_shift);
// The same over the k listed word indices instead of words 0 … n−1.
uint64_t bits_count_fused_indexed(unsigned code, uint64_t n, const void* left, const void* right,
                                  unsigned tail_shift, uint64_t k, const uint64_t* indices);

// Length of the run of elements equal to 0 (match_zeros) or 1 from the element
// at bit offset 0 … 7 of the byte at p, never more than limit.
uint64_t bits_leading_run_length(uint64_t limit, const uint8_t* p, int match_zeros, unsigned offset);

// While at least 8 elements remain, turns the next source byte into 8 bytes
// of 0 or 1; answers the elements left over (0 … 7). Needs count ≥ 8 and BMI2.
uint64_t bits_expand_to_bytes(uint8_t* dst, const uint8_t* src, uint64_t count);

// 64 elements with the earliest in the most significant bit.
inline uint64_t bits_word_msb_first(uint64_t w) { return __builtin_bswap64(w); }
// The bit-parallel count folds its byte lanes once every this many words.
inline uint64_t bits_batch_words(uint64_t n) { return n < 31 ? n : 31; }
extern const uint8_t leading_zero_table[256];
