// I-beam 1500: marks an array as one whose hash table should be kept between
// searches, queries the mark and removes it. The mark is a flag on a private
// copy of the array, so a marked array reads as the array everywhere; the
// integer and character searches keep its table (search_retain.h), and the
// query answers 2 once one is kept.
#include <cstring>
#include "error.h"
#include "ibeam.h"
#include "root.h"
#include "search_retain.h"


namespace {

void set_result_from_rarg() {
    release_register(Rslt);
    Rslt.pocket = Rarg.pocket;
    Rarg.pocket = 0;
    Rarg.cursor = 0;
    Rarg.accessor = 0;
}

// A copy of the array in Rarg with the mark set or cleared, into Rslt; the
// array itself is not changed, since other names may hold it.
void marked_copy(bool mark) {
    pocket* r = as_pocket(Rarg.pocket);
    unsigned rank = pocket_rank(r);
    pocket* c = pocket_alloc_shaped(pocket_kind_of(r) == KIND_NESTED_ARRAY ? ET_NESTED : pocket_type(r), rank, r->w);
    release_register(Rslt);
    Rslt.pocket = as_word(c);
    r = as_pocket(Rarg.pocket);
    uint64_t data_words = pocket_block_words(r) - 3 - rank;
    uint64_t room = pocket_block_words(c) - 3 - rank;
    memcpy(pocket_data(c), pocket_data(r), (data_words < room ? data_words : room) * 8);
    c->flags = (r->flags & ~(FLAG_PAD_MASK | FLAG_HASH_MARK | FLAG_HELD | FLAG_MAPPED)) | (c->flags & FLAG_PAD_MASK);
    if (mark) c->flags |= FLAG_HASH_MARK;
    if (pocket_kind_of(c) == KIND_NESTED_ARRAY) {
        uint64_t n = pocket_element_count(c);
        word* items = static_cast<word*>(pocket_data(c));
        for (uint64_t i = 0; i < n + (n == 0); i++)
            if (is_pocket_word(items[i])) add_ref(as_pocket(items[i]));
    }
}

}  // namespace

void hashed_array_ibeam() {
    int32_t mode = 0;
    if (is_pocket_word(Larg.pocket)) mode = ibeam_scalar_int(Larg.pocket, 41);
    if (mode < 0 || mode > 2) signal_error(ERR_DOMAIN, 41, 0, "hashedarray", 53);
    word v = Rarg.pocket;
    bool array = is_pocket_word(v) && pocket_is_array(as_pocket(v));
    bool marked = array && (as_pocket(v)->flags & FLAG_HASH_MARK);
    switch (mode) {
    case 0:
        if (marked || !array) set_result_from_rarg();
        else marked_copy(true);
        return;
    case 1:
        release_register(Rslt);
        if (marked && search_table_held(v)) Rslt.pocket = as_word(scalar_int_array(2));
        else Rslt.pocket = as_word(add_ref(marked ? shared_one() : shared_zero()));
        return;
    default:
        if (marked) marked_copy(false);
        else set_result_from_rarg();
        return;
    }
}
