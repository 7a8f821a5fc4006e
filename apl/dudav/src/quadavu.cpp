// ⎕AVU as the store keeps it: the default table, the pair of code points and
// sorted positions in item 9 of each system-variable block, the checks of an
// assignment, and what a reader sees.
#include "quadavu.h"
#include <algorithm>
#include <cstring>
#include "accessor.h"
#include "error.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "sysvars.h"

// Keeps the mapping from ⎕AV positions to Unicode as a two-item pair: the code points, and the
// positions sorted by code point. An assignment goes through avu_new_value, which checks Rarg and
// leaves the finished pair in new_value_register. A read goes through avu_current_table, which
// validates the stored item first and falls back to the workspace heap. Both routes can reach
// avu_make_pair, the read route just when a plain vector is stored. Since an allocation may move
// arrays, pointers into them are fetched again afterwards. Two hooks set at static initialization
// offer the routes to other code.
static const char SRC[] = "quadavu";

const uint32_t avu_default_table[AVU_SIZE] = {
    0x0000, 0x0008, 0x000A, 0x000D, 0x0020, 0x000C, 0x0006, 0x0007, 0x001B, 0x0009, 0x2336, 0x026B, 0x0025, 0x0027, 0x237A, 0x2375,
    0x005F, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x0001, 0x0002, 0x00AF, 0x002E, 0x236C,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x0003, 0x22A2, 0x00A5, 0x0024, 0x00A3, 0x00A2,
    0x2206, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x0004, 0x0005, 0x00FD, 0x00B7, 0x007F,
    0x2359, 0x00C1, 0x00C2, 0x00C3, 0x00C7, 0x00C8, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D2, 0x00D3, 0x00D4,
    0x00D5, 0x00D9, 0x00DA, 0x00DB, 0x00DD, 0x00FE, 0x00E3, 0x00EC, 0x00F0, 0x00F2, 0x00F5, 0x007B, 0x20AC, 0x007D, 0x22A3, 0x2337,
    0x00A8, 0x00C0, 0x00C4, 0x00C5, 0x00C6, 0x2368, 0x00C9, 0x00D1, 0x00D6, 0x00D8, 0x00DC, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E4,
    0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00ED, 0x00EE, 0x00EF, 0x00F1, 0x005B, 0x002F, 0x233F, 0x005C, 0x2340,
    0x003C, 0x2264, 0x003D, 0x2265, 0x003E, 0x2260, 0x2228, 0x2227, 0x002D, 0x002B, 0x00F7, 0x00D7, 0x003F, 0x220A, 0x2374, 0x007E,
    0x2191, 0x2193, 0x2373, 0x25CB, 0x002A, 0x2308, 0x230A, 0x2207, 0x2218, 0x0028, 0x2282, 0x2283, 0x2229, 0x222A, 0x22A5, 0x22A4,
    0x007C, 0x003B, 0x002C, 0x2371, 0x2372, 0x2352, 0x234B, 0x2349, 0x233D, 0x2296, 0x235F, 0x2339, 0x0021, 0x2355, 0x234E, 0x236B,
    0x236A, 0x2261, 0x2262, 0x00F3, 0x00F4, 0x00F6, 0x00F8, 0x0022, 0x0023, 0x001E, 0x0026, 0x00B4, 0x2518, 0x2510, 0x250C, 0x2514,
    0x253C, 0x2500, 0x251C, 0x2524, 0x2534, 0x252C, 0x2502, 0x0040, 0x00F9, 0x00FA, 0x00FB, 0x005E, 0x00FC, 0x0060, 0x2223, 0x00B6,
    0x003A, 0x2377, 0x00BF, 0x00A1, 0x22C4, 0x2190, 0x2192, 0x235D, 0x0029, 0x005D, 0x001F, 0x00A0, 0x00A7, 0x2395, 0x235E, 0x2363,
};

// Largest code point a ⎕AV position can stand for: 8-bit data converts
// through 16-bit units.
constexpr int64_t AVU_LARGEST_CODE = 65535;

pocket* avu_default_vector(int flag) {
    pocket* v = vector_alloc_unsqueezable(ET_INT32, AVU_SIZE);
    int32_t* d = static_cast<int32_t*>(pocket_data(v));
    for (unsigned i = 0; i < AVU_SIZE; i++) d[i] = (flag & 0xFF) ? int32_t(avu_default_table[i]) : 0;
    return v;
}

static bool is_vector_of(word w, unsigned type, uint64_t n) {
    if (!is_pocket_word(w)) return false;
    pocket* p = as_pocket(w);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_type(p) == type && pocket_rank(p) == 1 &&
           pocket_shape(p)[0] == n;
}

// Works in the heap that holds the vector, so that the pair and its index are allocated beside it.
// An address outside the heaps gives a negative number and no switch; previous stays −1 then,
// which also skips the switch back at the end.
void avu_make_pair(word* slot) {
    int heap = heap_of_address(as_pocket(*slot));
    int previous = heap >= 0 && heap != current_heap_number() ? heap_switch(heap) : -1;
    temps_node index;
    // Held in a temps node because the next allocation may move it; the codes vector is followed
    // through the caller's slot instead. Hence both words are read after the pair exists.
    temps_push(&index, pocket_alloc(ET_INT8, 1, AVU_SIZE));
    pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
    word* items = static_cast<word*>(pocket_data(pair));
    items[0] = *slot;                  // the slot's count moves into the pair
    items[1] = index.pocket;           // and the index's
    *slot = as_word(pair);
    temps_pop(&index);
    // nothing allocates from here: the codes stay where they are
    const uint32_t* codes = static_cast<const uint32_t*>(pocket_data(as_pocket(items[0])));
    // Stored in an int8 array but written as unsigned bytes, since positions run to 255. A reader
    // must use uint8_t too, or positions from 128 up turn negative.
    uint8_t* order = static_cast<uint8_t*>(pocket_data(as_pocket(items[1])));
    for (unsigned i = 0; i < AVU_SIZE; i++) order[i] = uint8_t(i);
    // Sorts positions, not codes. With the default table the order starts 0, 43, 44, 58, the
    // positions of codes 0, 1, 2 and 3.
    std::sort(order, order + AVU_SIZE, [codes](uint8_t a, uint8_t b) { return codes[a] < codes[b]; });
    if (previous >= 0) heap_switch(previous);
}

// More than a test: a stored plain vector is replaced by its pair, which allocates. Callers must
// fetch heap pointers after this call, not before.
bool avu_table_valid() {
    word block = root_slot(RS_SYSVAR_RECORD);
    if (!is_pocket_word(block)) return false;
    pocket* b = as_pocket(block);
    // At least ten items are required so that item 9 can be read.
    if (pocket_kind_of(b) != KIND_NESTED_ARRAY || pocket_rank(b) != 1 || pocket_shape(b)[0] < 10) return false;
    word* item = static_cast<word*>(pocket_data(b)) + 9;
    if (!is_pocket_word(*item)) return false;
    pocket* v = as_pocket(*item);
    if (pocket_kind_of(v) == KIND_NESTED_ARRAY) {
        if (pocket_rank(v) != 1 || pocket_shape(v)[0] != 2) return false;
        word* pair = static_cast<word*>(pocket_data(v));
        return is_vector_of(pair[0], ET_INT32, AVU_SIZE) && is_vector_of(pair[1], ET_INT8, AVU_SIZE);
    }
    if (pocket_kind_of(v) != KIND_SIMPLE_ARRAY || pocket_type(v) != ET_INT32 || pocket_rank(v) < 1 ||
        pocket_shape(v)[0] != AVU_SIZE)
        return false;
    // an older workspace's plain vector: the pair is built once, here
    temps_node hold;
    // avu_make_pair takes over the count in its slot. The extra reference feeds it, while the
    // block keeps its own until the old word is released below.
    temps_push(&hold, add_ref(v));
    avu_make_pair(&hold.pocket);
    // The block is found again from the root, as building the pair may have moved it.
    item = static_cast<word*>(pocket_data(as_pocket(root_slot(RS_SYSVAR_RECORD)))) + 9;
    word old = *item;
    *item = hold.pocket;
    // Popping ends the tracking without releasing anything: the pair's count now belongs to the
    // block.
    temps_pop(&hold);
    release_word(old);
    return true;
}

// Looks in the current heap, then in the workspace heap. The pair's word is read while the
// workspace heap is still selected, because the root slot depends on the selected heap. The
// previous heap is restored before VALUE ERROR is raised, so a failure does not leave the wrong
// heap selected.
word avu_current_table() {
    if (!avu_table_valid()) {
        if (current_heap_number() == WORKSPACE_HEAP) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
        int previous = heap_switch(WORKSPACE_HEAP);
        bool found = avu_table_valid();
        word pair = found ? static_cast<word*>(pocket_data(as_pocket(root_slot(RS_SYSVAR_RECORD))))[9] : 0;
        heap_switch(previous);
        if (!found) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
        return pair;
    }
    return static_cast<word*>(pocket_data(as_pocket(root_slot(RS_SYSVAR_RECORD))))[9];
}

word avu_current_codes() { return static_cast<word*>(pocket_data(as_pocket(avu_current_table())))[0]; }

// Shape and type are checked before the old register content is released, so a wrong type, rank or
// length leaves new_value_register alone. The values themselves are checked later, while they are
// copied.
void avu_new_value() {
    bool given = is_pocket_word(Rarg.pocket);
    if (given) {
        pocket* v = as_pocket(Rarg.pocket);
        if (!pocket_is_array(v) || pocket_type(v) == ET_NESTED ||
            !(element_type_table[pocket_type(v)].class_bits & ETC_NUMERIC))
            signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        if (pocket_rank(v) != 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        if (pocket_shape(v)[0] != AVU_SIZE) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    }
    release_slot(&new_value_register);
    new_value_register = as_word(avu_default_vector(given ? 0 : 1));
    if (given) {
        // read after the allocation: the accessor follows Rarg wherever it moved
        acc_init_target(&right_accessor, &Rarg.pocket, ET_INT32);
        // One bit for each code from 0 to 65535, to reject duplicates. Code 0x2336 (9014) uses
        // word 140, bit 54. With distinct codes each one has a single position, so the way back
        // from code to position is unambiguous.
        uint64_t seen[(AVU_LARGEST_CODE + 1) / 64] = {};
        int32_t* d = static_cast<int32_t*>(pocket_data(as_pocket(new_value_register)));
        for (unsigned i = 0; i < AVU_SIZE; i++) {
            right_accessor.routine(&right_accessor);
            int64_t c = right_accessor.value.i32;
            if (c < 0 || c > AVU_LARGEST_CODE) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
            uint64_t bit = uint64_t(1) << (c % 64);
            if (seen[c / 64] & bit) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
            seen[c / 64] |= bit;
            d[i] = int32_t(c);
        }
    }
    // Comes last because the index is sorted from the final codes; sorting the zeros put there at
    // first would give a useless order.
    avu_make_pair(&new_value_register);
}

// What ⎕AVU reads: the code points, whatever form the slot holds.
static word avu_reader() { return avu_current_codes(); }

// The comma expression sets both hooks during static initialization and then yields 0 as the
// constant's value.
static const int avu_store_installed = (avu_new_value_hook = avu_new_value, avu_current_hook = avu_reader, 0);
