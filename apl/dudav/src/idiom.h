// Idioms: phrases the tokeniser recognises as a whole (⍴⍴, B/⍳⍴B, {⍵[⍋⍵]},
// X,←Y ...) and the routines that evaluate them in one step.
#pragma once
#include <cstdint>
#include "pocket.h"

constexpr unsigned IDIOM_COUNT = 61;
// kind: a function phrase that needs a value on its right; a direct function
// (name class 3.2); a derived function (3.3).
constexpr int IDIOM_PHRASE = -10, IDIOM_DIRECT = 32, IDIOM_DERIVED = 33;

// Query 1: whether to use the idiom where the walk stands (nothing evaluated,
// nothing allocated). Query 0: evaluate on Larg/Rarg into Rslt.
using idiom_handler = int (*)(int query);

struct idiom_record {
    idiom_handler handler;   // nullptr for rows never recognised
    int32_t kind;
    const char16_t* pattern; // u"" when never recognised; Á stands for 0.5
    const char16_t* name;    // the token name
};

// Puts the 0-ended pattern into the chain of alternatives (a later pattern
// equal to an earlier one takes its end node); nodes come from the index's
// pool, system error 460 when it is used up.
struct idiom_node;
void idiom_trie_insert(const idiom_node** chain, const char16_t* pattern, int i);
// Record i; NONCE ERROR beyond the table.
const idiom_record& idiom_record_get(unsigned i);
// The guarded entry: a query declines where the walk may not take an idiom.
int idiom_call(unsigned i, int query);
// The walker's side: the byte left of the phrase makes its first function an
// operand (1∘⍴⍴X). left is the last byte of the token before the phrase.
bool idiom_is_right_operand();
// Rslt: the patterns as a nested vector (Á written 0.5).
void idiom_pattern_list();
// A function stands left of the phrase (f/⍳N takes / as an operator).
bool idiom_left_function();
// The display form of idiom code (256+i) as a character vector.
pocket* idiom_display_form(unsigned code);
// Name class ×10 of a function value that is an idiom code: 32 or 33.
int idiom_name_class(unsigned code);

// The walker's error place while an idiom just read is pending.
void idiom_error_place();
// Set by the walker for the acceptance test: the byte left of the phrase.
extern const uint8_t* idiom_left_byte;
extern const uint8_t* idiom_line_first;

// ---- shared helpers of the handlers ----
// The common acceptance test of function phrases.
int idiom_default_accept();
// Rarg ← [Larg] f Rarg by the ordinary application; f a code or a counted
// function pocket (the reference moves in). Larg is consumed.
void idiom_apply(word f);
// Rarg ← f Rarg, the left argument kept aside meanwhile.
void idiom_apply_monadic(word f);
// Rarg ← c f Rarg with the constant c, the left argument kept aside.
void idiom_apply_constant(pocket* c, word f);
// A derived function f∘op as a counted token pocket: operator code with
// left operand f (and right operand g when not 0).
word idiom_derived(unsigned op, word f, word g = 0);
// The last step of a general path: Rarg becomes the result.
void idiom_result_from_rarg();
// X c as the walker would strand them, into Larg (a phrase starting with a
// constant, used dyadically).
void idiom_strand_constant(pocket* c);
bool idiom_is_array(word v);
int idiom_ml();

// Handlers by Part.
int idiom_rank(int), idiom_tally_shape(int), idiom_zero_shape(int), idiom_zero_rank(int),
    idiom_zero_depth(int), idiom_depth1(int), idiom_depth01(int), idiom_null(int), idiom_non_null(int),
    idiom_first_empty(int), idiom_first_non_empty(int), idiom_euler(int), idiom_round(int);
int idiom_upper_right1(int), idiom_upper_right2(int), idiom_lower_right1(int), idiom_lower_right2(int),
    idiom_pick_each_enclose(int), idiom_rows1(int), idiom_rows2(int), idiom_left_slash(int),
    idiom_right_slash(int), idiom_left_slash_bar(int), idiom_right_slash_bar(int);
int idiom_join(int), idiom_join_table(int), idiom_split_trans_mix(int), idiom_split_trans_first(int);
int idiom_slash_iota(int), idiom_slash_iota_rho(int);
int idiom_leading_ones(int), idiom_leading_blanks(int), idiom_mask_blanks(int), idiom_no_blank_split(int),
    idiom_trailing_split(int), idiom_trim1(int), idiom_trim2(int);
int idiom_sort_up(int), idiom_sort_down(int), idiom_sort_up_rows(int), idiom_sort_down_rows(int),
    idiom_matrix_iota_fn(int), idiom_sink(int), idiom_lev(int), idiom_dex(int), idiom_pair(int),
    idiom_zero(int), idiom_zero_each(int), idiom_av_iota(int);
int idiom_append(int), idiom_append_table(int), idiom_drop_assign(int);
// Compiled code's X,←Y (0) or X⍪←Y (1), Larg the name's node: 1 when it
// was appended in place (the value not wanted); 0, with nothing changed,
// when the phrase's routine must run.
int idiom_append_only_in_place(int table);

// (↓Larg)⍳↓Rarg into Rslt; dyadic ⍳ with a matrix on the left calls it too.
void idiom_matrix_iota();
