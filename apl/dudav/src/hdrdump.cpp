// The pocket-header dump (I-beam 2001): the three header words of every heap
// block, in heap order, written as 24-byte records to a binary file so the
// heap's layout can be studied outside the interpreter.
#include <cerrno>
#include <cstdio>
#include "accessor.h"
#include "utf8form.h"
#include "arrutil.h"
#include "error.h"
#include "heap.h"
#include "heap_poison.h"
#include "ibeam.h"
#include "startup.h"
#include "util.h"

namespace {

constexpr size_t NAME_UNITS = 259;   // longest file name in UTF-16 units

// The first block: the heap start, or with a left argument of 1 the
// lowest-free hint (no free block lies below it).
word* pheaddump_start() {
    if (!is_pocket_word(Larg.pocket)) return g_heap.start;
    pocket* l = as_pocket(Larg.pocket);
    if (pocket_is_array(l)) {
        if (pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, "pheaddump", 74);
        if (pocket_element_count(l) != 1) signal_error(ERR_LENGTH, 0, 0, "pheaddump", 83);
    }
    acc_init_target(&left_accessor, &Larg.pocket, ET_INT8);
    int8_t v = left_accessor.value.i8;
    if (v != 0 && v != 1) signal_error(ERR_DOMAIN, 0, 0, "pheaddump", 92);
    return v ? g_heap.lowest_free : g_heap.start;
}

// Opens (creating or truncating) the file named by the right argument.
FILE* pheaddump_open() {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r || pocket_kind_of(r) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "pheaddump", 22);
    unsigned type = pocket_type(r);
    if (!(element_type_table[type].class_bits & ETC_CHAR) || type == ET_REFERENCE)
        signal_error(ERR_DOMAIN, 0, 0, "pheaddump", 28);
    if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, "pheaddump", 42);
    uint64_t n = pocket_element_count(r);
    char16_t name[NAME_UNITS + 2];
    uint64_t k = 0;
    const void* data = pocket_data(r);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = type == ET_WCHAR32   ? static_cast<const uint32_t*>(data)[i]
                     : type == ET_WCHAR16 ? static_cast<const uint16_t*>(data)[i]
                                          : static_cast<const uint8_t*>(data)[i];
        if (c >= 0x10000) {
            if (k + 2 > NAME_UNITS) signal_error(ERR_LENGTH, 0, 0, "pheaddump", 58);
            k += utf16_encode_char(c, name + k);
        } else {
            if (k + 1 > NAME_UNITS) signal_error(ERR_LENGTH, 0, 0, "pheaddump", 58);
            // A character 0 would cut the name short and name another file.
            if (c == 0) return nullptr;
            name[k++] = char16_t(c);
        }
    }
    name[k] = 0;
    char path[4 * NAME_UNITS + 4];
    if (k == 0 || utf16_to_utf8_lossless(name, path, sizeof path) < 0) return nullptr;
    return fopen(path, "w+be");
}

}  // namespace

void pheaddump() {
    word* block = pheaddump_start();
    FILE* f = pheaddump_open();
    if (!f) signal_error(ERR_DOMAIN, 0, 0, "pheaddump", 105);
    // Nothing below allocates, so the block pointer stays valid; the bound
    // keeps a damaged size word from walking off the heap.
    word* end = g_heap.end;
    heap_poison_hold();  // free blocks' headers are written too
    while (block && block < end && block[0] != 0) {
        if (fwrite(block, sizeof(word), 3, f) != 3) {
            int e = errno;
            fclose(f);
            heap_poison_release();
            errno = e;
            signal_errno_error();
        }
        int64_t size = int64_t(block[0]);
        uint64_t step = uint64_t(size < 0 ? -size : size);
        if (step > uint64_t(end - block)) break;
        block += step;
    }
    heap_poison_release();
    if (fclose(f) != 0) signal_errno_error();
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(shared_zero()));
}

void pheaddump_install() { ibeam_install(2001, pheaddump); }
