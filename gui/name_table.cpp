// Sorted name tables of the GUI layer: case-blind comparison, halving
// searches, and the walk over a run of names equal but for case.
#include "name_table.h"
#include <algorithm>
#include <cstdlib>
#include "casemap.h"

// Orders names by their lower-cased units and keeps tables of entries sorted by that order or by
// number. name_table_build fills and sorts a table, and the searches then halve it, so they need
// it already sorted in the order they ask for. Halving can land anywhere in a run of names equal
// but for case, so name_table_find_first steps back to the start of the run, and the exact and
// index lookups begin from there. name_table_find_array halves on its own because its key has no
// terminator.
int wcs_icompare(const char16_t* a, const char16_t* b) {
    for (;; a++, b++) {
        uint32_t x = char_to_lower(*a), y = char_to_lower(*b);
        if (x != y) return x < y ? -1 : 1;
        if (!*a) return 0;
    }
}

int name_table_compare_names(const void* a, const void* b) {
    return wcs_icompare(static_cast<const name_table_entry*>(a)->name, static_cast<const name_table_entry*>(b)->name);
}

// Compared, not subtracted: numbers 0 and 4294967296 differ by a value that becomes 0 when cut to
// int, which would read as equal.
int name_table_compare_numbers(const void* a, const void* b) {
    int64_t x = static_cast<const name_table_entry*>(a)->number, y = static_cast<const name_table_entry*>(b)->number;
    return x < y ? -1 : x > y ? 1 : 0;
}

const name_table_comparator name_table_comparators[2] = {name_table_compare_names, name_table_compare_numbers};

const name_table_entry* name_table_search(const name_table_entry* table, int64_t count,
                                          const name_table_entry& key, int order) {
    // The order is an index into the two comparators, so it is checked before use.
    if (!table || count <= 0 || order < 0 || order > 1) return nullptr;
    return static_cast<const name_table_entry*>(
        bsearch(&key, table, size_t(count), sizeof(name_table_entry), name_table_comparators[order]));
}

const name_table_entry* name_table_find_first(const name_table_entry* table, int64_t count, const char16_t* name) {
    name_table_entry key{name, 0, 0};
    const name_table_entry* e = name_table_search(table, count, key, NTO_NAME);
    while (e && e > table && !wcs_icompare(e[-1].name, name)) e--;
    return e;
}

const name_table_entry* name_table_find_exact(const name_table_entry* table, int64_t count, const char16_t* name) {
    const name_table_entry* e = name_table_find_first(table, count, name);
    // Names equal but for case are neighbours in a sorted table, so the walk ends at the first
    // name that differs in more than case.
    for (; e && e < table + count && !wcs_icompare(e->name, name); e++) {
        const char16_t *a = e->name, *b = name;
        while (*a && *a == *b) a++, b++;
        // Equal here means both names reached their terminator together; "Ab" against "AB" stops
        // at the second letter and goes on to the next entry.
        if (*a == *b) return e;
    }
    return nullptr;
}

int64_t name_table_index(const name_table_entry* table, int64_t count, const char16_t* name) {
    const name_table_entry* e = name_table_find_first(table, count, name);
    return e ? e - table : -1;
}

namespace {

// Character i of a character array as a code point.
uint32_t array_char(pocket* a, uint64_t i) {
    const void* d = pocket_data(a);
    switch (pocket_type(a)) {
    case ET_CHAR8:
    case ET_WCHAR8: return static_cast<const uint8_t*>(d)[i];
    case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
    default: return static_cast<const uint32_t*>(d)[i];
    }
}

// Case-blind comparison of exactly n array characters with a wide name.
int compare_array(pocket* a, uint64_t n, const char16_t* name) {
    // The order must agree with wcs_icompare, in which a shorter name comes first: array "abc"
    // against "ab" gives 1, "ab" against "abc" gives -1.
    for (uint64_t i = 0; i < n; i++) {
        if (!name[i]) return 1;
        uint32_t x = char_to_lower(array_char(a, i)), y = char_to_lower(name[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return name[n] ? -1 : 0;
}

}  // namespace

const name_table_entry* name_table_find_array(const name_table_entry* table, int64_t count, pocket* array) {
    if (!table || !array || !pocket_is_array(array)) return nullptr;
    unsigned t = pocket_type(array);
    if (t != ET_CHAR8 && t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32) return nullptr;
    uint64_t n = pocket_element_count(array);
    if (n == 0) return nullptr;
    int64_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        int64_t mid = lo + (hi - lo) / 2;
        int c = compare_array(array, n, table[mid].name);
        if (c == 0) return table + mid;
        if (c < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return nullptr;
}

// Sorts count entries: the table's own length, never a fixed one. Stable,
// so that names equal but for case keep the order they were given in.
void name_table_sort(name_table_entry* table, int64_t count, int order) {
    if (!table || count <= 1 || order < 0 || order > 1) return;
    name_table_comparator less = name_table_comparators[order];
    std::stable_sort(table, table + count,
                     [less](const name_table_entry& a, const name_table_entry& b) { return less(&a, &b) < 0; });
}

void name_table_build(const char16_t* const* names, name_table_entry* table, int64_t count) {
    // Only the pointer is stored, so the names must outlive the table. The number keeps the
    // position in names after sorting has moved the entry.
    for (int64_t i = 0; i < count; i++) table[i] = name_table_entry{names[i], i, 0};
    name_table_sort(table, count, NTO_NAME);
}
