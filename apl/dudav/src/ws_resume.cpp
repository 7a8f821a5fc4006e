// The place of a ⎕SAVE in the running line: what the walk holds outside the
// heap when the call is made (the token vector and cursor, the name list,
// the next token, the evaluator cells and the line's state bytes), kept in a
// root slot of the image and put back when ⎕LOAD resumes the saved work.
#include "ws_resume.h"
#include <cstring>
#include "evaluator.h"
#include "error.h"
#include "exec.h"
#include "heap.h"
#include "root.h"
#include "si.h"

namespace {
constexpr int RS_RESUME = 72;   // filled only while ⎕SAVE writes: met in images alone
// the numbers beside the three pockets
enum : int { RN_CURSOR, RN_STATE, RN_NEXT, RN_FLAGS, RN_LINE, RN_CHECK = RN_LINE + 3, RN_WORDS };
constexpr int64_t RF_NAMES = 1, RF_NEXT_POCKET = 2;
// set by resume_point_keep, taken by the writer it was kept for
bool armed = false;
constexpr int RI_CODE = 0, RI_NAMES = 1, RI_NEXT = 2, RI_NUMBERS = 3, RI_ITEMS = 4;

// A sum over the numbers and the words of the line they point into: a place
// damaged on the way is not resumed (the line would run on garbage).
uint64_t place_sum(const int64_t* n, pocket* code) {
    uint64_t h = 0xCBF29CE484222325ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
    for (int i = 0; i < RN_CHECK; i++) mix(uint64_t(n[i]));
    const word* w = pw(code);
    for (uint64_t i = 3, e = pocket_block_words(code); i < e; i++) mix(w[i]);
    return h;
}

// The slot's record when it is what resume_point_keep made: a nested vector
// of four, a token vector or code body with the cursor inside its words, a
// name list where one is said to be, the numbers as integers.
pocket* sound_record() {
    word r = root_slot(RS_RESUME);
    if (!is_pocket_word(r)) return nullptr;
    pocket* v = as_pocket(r);
    if (pocket_kind_of(v) != KIND_NESTED_ARRAY || pocket_type(v) != ET_NESTED || pocket_rank(v) != 1 ||
        pocket_element_count(v) != RI_ITEMS)
        return nullptr;
    const word* it = static_cast<const word*>(pocket_data(v));
    for (int i = 0; i < RI_ITEMS; i++)
        if (!is_pocket_word(it[i])) return nullptr;
    pocket* nums = as_pocket(it[RI_NUMBERS]);
    if (pocket_kind_of(nums) != KIND_SIMPLE_ARRAY || pocket_type(nums) != ET_INT64 || pocket_rank(nums) != 1 ||
        pocket_element_count(nums) != RN_WORDS)
        return nullptr;
    const int64_t* n = static_cast<const int64_t*>(pocket_data(nums));
    pocket* code = as_pocket(it[RI_CODE]);
    unsigned k = pocket_kind_of(code);
    if (k != KIND_SIMPLE_ARRAY && k != KIND_CODE_BODY) return nullptr;
    // a code body has no rank word: the header's three words are all that is not tokens
    uint64_t data_bytes = k == KIND_SIMPLE_ARRAY
                              ? uint64_t(static_cast<char*>(pocket_data(code)) - reinterpret_cast<char*>(code))
                              : 3 * 8;
    uint64_t bytes = pocket_block_words(code) * 8;
    if (n[RN_CURSOR] < int64_t(data_bytes) || uint64_t(n[RN_CURSOR]) >= bytes) return nullptr;
    if ((n[RN_FLAGS] & RF_NAMES) && pocket_kind_of(as_pocket(it[RI_NAMES])) != KIND_POCKET_LIST) return nullptr;
    if (!(n[RN_FLAGS] & RF_NEXT_POCKET) && (n[RN_NEXT] < 0 || is_pocket_word(word(n[RN_NEXT])))) return nullptr;
    if (uint64_t(n[RN_CHECK]) != place_sum(n, code)) return nullptr;
    return v;
}
}  // namespace

void resume_point_keep(int mode) {
    resume_point_drop();
    armed = true;
    if (!mode) {
        root_slot(RS_RESUME) = as_word(add_ref(shared_zero()));
        return;
    }
    if (!is_pocket_word(code_register.pocket) || !code_register.cursor) return;
    // the handler runs with the cursor beside the function: the walk's own
    // place is the one to come back to
    int64_t at = int64_t(cursor_offset(code_register.pocket, word(walk_cursor())));
    pocket* nums = pocket_alloc(ET_INT64, 1, RN_WORDS);
    int64_t* n = static_cast<int64_t*>(pocket_data(nums));
    n[RN_CURSOR] = at;
    n[RN_STATE] = int64_t(word(evaluator_flags_pack()) | word(statement_end_reached) << 23 | function_token_offset << 32);
    bool next_pocket = is_pocket_word(next_token_register);
    n[RN_NEXT] = next_pocket ? 0 : int64_t(next_token_register);
    n[RN_FLAGS] = (is_pocket_word(name_table_register) ? RF_NAMES : 0) | (next_pocket ? RF_NEXT_POCKET : 0);
    memcpy(&n[RN_LINE], line_state, sizeof line_state);
    n[RN_CHECK] = int64_t(place_sum(n, as_pocket(code_register.pocket)));
    temps_node t;
    temps_push(&t, nums);
    pocket* v = pocket_alloc(ET_NESTED, 1, RI_ITEMS);
    word* it = static_cast<word*>(pocket_data(v));
    it[RI_CODE] = as_word(add_ref(as_pocket(code_register.pocket)));
    it[RI_NAMES] = as_word(add_ref(is_pocket_word(name_table_register) ? as_pocket(name_table_register) : shared_zero()));
    it[RI_NEXT] = as_word(add_ref(next_pocket ? as_pocket(next_token_register) : shared_zero()));
    it[RI_NUMBERS] = t.pocket;  // the count moves in
    temps_pop(&t);
    root_slot(RS_RESUME) = as_word(v);
}

void resume_point_drop() { release_slot(&root_slot(RS_RESUME)); }

bool resume_point_disarm() {
    bool was = armed;
    armed = false;
    return was;
}

int resume_point_present() {
    if (sound_record()) return 2;
    word r = root_slot(RS_RESUME);
    int kind = is_pocket_word(r) && pocket_kind_of(as_pocket(r)) == KIND_SIMPLE_ARRAY ? 1 : 0;
    resume_point_drop();
    return kind;
}

int resume_point_take() {
    pocket* v = sound_record();
    if (!v) system_error(86);
    const word* it = static_cast<const word*>(pocket_data(v));
    const int64_t* n = static_cast<const int64_t*>(pocket_data(as_pocket(it[RI_NUMBERS])));
    // the installed heap holds nothing of the registers beside the root area
    release_register(code_register);
    code_register.pocket = as_word(add_ref(as_pocket(it[RI_CODE])));
    code_register.cursor = cursor_from_offset(code_register.pocket, word(n[RN_CURSOR]));
    code_register.accessor = 0;
    release_slot(&name_table_register);
    if (n[RN_FLAGS] & RF_NAMES) name_table_register = as_word(add_ref(as_pocket(it[RI_NAMES])));
    release_slot(&next_token_register);
    next_token_register = (n[RN_FLAGS] & RF_NEXT_POCKET) ? as_word(add_ref(as_pocket(it[RI_NEXT]))) : word(n[RN_NEXT]);
    word state = word(n[RN_STATE]);
    evaluator_flags_unpack(uint32_t(state & 0x7FFFF));
    statement_end_reached = (state >> 23) & 1;
    function_token_offset = state >> 32;
    walk_cursor_moved = 0;
    memcpy(line_state, &n[RN_LINE], sizeof line_state);
    release_slot(&root_slot(RS_RESUME));
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    release_slot(&axis_register);
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(shared_zero()));
    running_flag = 1;
    return returned_value_code(EXEC_RETURNED);
}
