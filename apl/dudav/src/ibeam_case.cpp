// I-beam 819: a character array, or every character array inside a nested
// one, in lower case (no left argument or 0) or upper case (1).
#include "ibeam_case.h"
#include "accessor.h"
#include "casemap.h"
#include "error.h"
#include "heap.h"
#include "root.h"

namespace {

const char SRC[] = "pcre";
constexpr int32_t MSG_INVALID_LEFT = 41, MSG_INVALID_RIGHT = 42;
constexpr uint64_t FIRST_STACK_LEVELS = 16;  // tuned: nesting depth before the stack grows

[[noreturn]] void invalid_right(int line) { signal_error(ERR_DOMAIN, MSG_INVALID_RIGHT, 0, SRC, line); }

// 0, 1, 2 for 8-, 16- and 32-bit characters; -1 for anything else.
int char_width(word w) {
    if (!is_pocket_word(w) || pocket_kind_of(as_pocket(w)) != KIND_SIMPLE_ARRAY) return -1;
    switch (pocket_type(as_pocket(w))) {
    case ET_CHAR8: case ET_WCHAR8: return 0;
    case ET_WCHAR16: return 1;
    case ET_WCHAR32: return 2;
    default: return -1;
    }
}

int case_direction() {
    if (!is_pocket_word(Larg.pocket)) return 0;
    pocket* l = as_pocket(Larg.pocket);
    if (pocket_is_array(l)) {
        if (pocket_rank(l) > 1) signal_error(ERR_RANK, MSG_INVALID_LEFT, 0, SRC, __LINE__);
        if (pocket_element_count(l) != 1) signal_error(ERR_LENGTH, MSG_INVALID_LEFT, 0, SRC, __LINE__);
    }
    acc_init_target(&left_accessor, &Larg.pocket, ET_BOOLEAN);
    return left_accessor.value.u8;
}

// The array in *slot converted: in place when `in_place`, else into a new
// array of its width, or of the next width when a character needs more bits.
// The slot is one the compactor updates; the array returned is counted
// (the source itself gains a count when it is the result).
pocket* convert_simple(word* slot, int up, bool in_place) {
    int w = char_width(*slot);
    const case_width same[3] = {CW_8_8, CW_16_16, CW_32_32};
    uint64_t n = pocket_element_count(as_pocket(*slot));
    if (in_place) {
        void* d = pocket_data(as_pocket(*slot));
        // what was already mapped maps to itself when done again wider
        if (!case_map_kernels[up][same[w]](d, d, n)) return add_ref(as_pocket(*slot));
    } else {
        pocket* r = pocket_alloc_shaped(pocket_type(as_pocket(*slot)), pocket_rank(as_pocket(*slot)),
                                        pocket_shape(as_pocket(*slot)));
        if (!case_map_kernels[up][same[w]](pocket_data(as_pocket(*slot)), pocket_data(r), n)) return r;
        word spare = as_word(r);
        release_slot(&spare);
    }
    const unsigned wider[2] = {ET_WCHAR16, ET_WCHAR32};
    const case_width widen[2] = {CW_8_16, CW_16_32};
    pocket* r = pocket_alloc_shaped(wider[w], pocket_rank(as_pocket(*slot)), pocket_shape(as_pocket(*slot)));
    case_map_kernels[up][widen[w]](pocket_data(as_pocket(*slot)), pocket_data(r), n);
    return r;
}

// A nested array of the shape of the one in *slot, items empty but for the
// prototype of an empty one, which is shared.
pocket* nested_like(word* slot) {
    pocket* r = pocket_alloc_shaped(ET_NESTED, pocket_rank(as_pocket(*slot)), pocket_shape(as_pocket(*slot)));
    pocket* s = as_pocket(*slot);
    if (pocket_element_count(s) == 0) {
        word proto = static_cast<word*>(pocket_data(s))[0];
        if (is_pocket_word(proto)) add_ref(as_pocket(proto));
        static_cast<word*>(pocket_data(r))[0] = proto;
    }
    return r;
}

// The work stack lives in the workspace so that the compactor keeps it
// current: level k holds the source array at item 2k and the result being
// filled at 2k+1 of `levels`, and the next item's index at k of `marks`.
word* level_items(temps_node& levels) { return static_cast<word*>(pocket_data(as_pocket(levels.pocket))); }
int64_t* level_marks(temps_node& marks) { return static_cast<int64_t*>(pocket_data(as_pocket(marks.pocket))); }

void grow_stack(temps_node& levels, temps_node& marks, uint64_t capacity) {
    uint64_t old = pocket_shape(as_pocket(marks.pocket))[0];
    pocket* l = pocket_alloc(ET_NESTED, 1, 2 * capacity);
    l->w[0] = 2 * capacity;
    // the references move to the new stack with their counts
    word* from = level_items(levels);
    word* to = static_cast<word*>(pocket_data(l));
    for (uint64_t i = 0; i < 2 * old; i++) to[i] = from[i], from[i] = 0;
    release_slot(&levels.pocket);
    levels.pocket = as_word(l);
    pocket* m = pocket_alloc(ET_INT64, 1, capacity);
    m->w[0] = capacity;
    for (uint64_t i = 0; i < old; i++) static_cast<int64_t*>(pocket_data(m))[i] = level_marks(marks)[i];
    release_slot(&marks.pocket);
    marks.pocket = as_word(m);
}

void convert_nested(int up) {
    temps_node levels, marks, item;
    temps_push(&levels, nullptr);
    temps_push(&marks, nullptr);
    temps_push(&item, nullptr);
    levels.pocket = as_word(pocket_alloc(ET_NESTED, 1, 2 * FIRST_STACK_LEVELS));
    as_pocket(levels.pocket)->w[0] = 2 * FIRST_STACK_LEVELS;
    marks.pocket = as_word(pocket_alloc(ET_INT64, 1, FIRST_STACK_LEVELS));
    as_pocket(marks.pocket)->w[0] = FIRST_STACK_LEVELS;
    pocket* top = nested_like(&Rarg.pocket);
    level_items(levels)[0] = as_word(add_ref(as_pocket(Rarg.pocket)));
    level_items(levels)[1] = as_word(top);
    level_marks(marks)[0] = 0;
    uint64_t depth = 0;
    for (;;) {
        word* at = level_items(levels) + 2 * depth;
        pocket* source = as_pocket(at[0]);
        uint64_t i = uint64_t(level_marks(marks)[depth]);
        if (i == pocket_element_count(source)) {
            if (depth == 0) break;
            // the finished level becomes the next item of the one above
            release_slot(&at[0]);
            uint64_t k = uint64_t(level_marks(marks)[depth - 1]);
            static_cast<word*>(pocket_data(as_pocket(at[-1])))[k] = at[1];
            at[1] = 0;
            level_marks(marks)[--depth]++;
            continue;
        }
        word w = static_cast<word*>(pocket_data(source))[i];
        if (char_width(w) >= 0) {
            item.pocket = as_word(add_ref(as_pocket(w)));
            pocket* r = convert_simple(&item.pocket, up, false);
            release_slot(&item.pocket);
            at = level_items(levels) + 2 * depth;
            static_cast<word*>(pocket_data(as_pocket(at[1])))[i] = as_word(r);
            level_marks(marks)[depth]++;
        } else if (is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_NESTED_ARRAY) {
            // the item is held where the compactor sees it while memory is taken
            item.pocket = as_word(add_ref(as_pocket(w)));
            uint64_t capacity = pocket_shape(as_pocket(marks.pocket))[0];
            if (depth + 1 == capacity) grow_stack(levels, marks, 2 * capacity);
            pocket* r = nested_like(&item.pocket);
            depth++;
            at = level_items(levels) + 2 * depth;
            at[0] = item.pocket;
            at[1] = as_word(r);
            item.pocket = 0;
            level_marks(marks)[depth] = 0;
        } else {
            invalid_right(__LINE__);
        }
    }
    release_register(Rslt);
    Rslt.pocket = level_items(levels)[1];
    level_items(levels)[1] = 0;
    temps_pop(&item);
    temps_pop(&marks);
    temps_pop(&levels);
    release_slot(&marks.pocket);
    release_slot(&levels.pocket);
}

}  // namespace

void case_convert_ibeam() {
    int up = case_direction();
    if (char_width(Rarg.pocket) >= 0) {
        bool in_place = as_pocket(Rarg.pocket)->ref_count == 1;
        pocket* r = convert_simple(&Rarg.pocket, up, in_place);
        release_register(Rslt);
        Rslt.pocket = as_word(r);
    } else if (is_pocket_word(Rarg.pocket) && pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_NESTED_ARRAY) {
        convert_nested(up);
    } else {
        invalid_right(__LINE__);
    }
}
