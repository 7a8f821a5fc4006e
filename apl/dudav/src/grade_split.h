// Grades of long vectors split over the worker threads: counting of narrow
// integer ranges, and the spread of 8-byte keys into buckets sorted apart.
// A long run takes a due interrupt after its workers have stopped.
#pragma once
#include <cstdint>

// The least and greatest items of an int16 or int32 vector of n ≥ 1 items.
void grade_split_extremes(const void* v, unsigned vtype, uint64_t n, int64_t* lo, int64_t* hi, unsigned tasks);
// Counting grade of an int16 or int32 vector v (vtype) whose values lie in
// lo .. lo+range−1: positions plus io into out (int32 or float64 items of
// out_type), stable. work holds tasks×range words.
void grade_count_split(const void* v, unsigned vtype, uint64_t n, int64_t lo, uint64_t range, int direction,
                       void* out, unsigned out_type, int io, uint64_t* work, unsigned tasks);
// Words of work grade_count_split needs, 0 when splitting does not pay.
uint64_t grade_count_split_words(uint64_t n, uint64_t range, unsigned tasks);

// Spread grade of a float64 or int64 vector at d: false (nothing written to
// out) when the values are too clustered or not finite. work holds
// grade_spread_split_words(n, tasks) words.
bool grade_spread_split(const uint8_t* d, unsigned type, uint64_t n, int direction, void* out, unsigned out_type,
                        int io, uint64_t* work, unsigned tasks);
uint64_t grade_spread_split_words(uint64_t n, unsigned tasks);

// Sorts v[start..end) by `key` with an insertion sort, which keeps equal keys
// in position order: the short buckets of the spread grades.
template <class E>
inline void insertion_sort_run(E* v, uint64_t start, uint64_t end) {
    for (uint64_t i = start + 1; i < end; i++) {
        E x = v[i];
        uint64_t q = i;
        while (q > start && v[q - 1].key > x.key) {
            v[q] = v[q - 1];
            q--;
        }
        v[q] = x;
    }
}
