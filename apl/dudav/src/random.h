// Random numbers: the three generators, the live generator state, the ⎕RL
// record that keeps that state in the workspace, roll and deal.
#pragma once
#include <cstdint>
#include "pocket.h"

constexpr int32_t LEHMER_MULTIPLIER = 16807;
constexpr int64_t LEHMER_MODULUS = 2147483647;
constexpr int MT_WORDS = 312;
constexpr int MT_RECORD_ITEMS = 1 + 2 * MT_WORDS;  // index, then high and low half of each word

// ---- live state (interpreter thread only) ----
extern int32_t rng_generator;     // 0 Lehmer, 1 twister, 2 operating system
extern int32_t lehmer_state;      // 1 .. 2147483646
extern uint64_t mt_words[MT_WORDS];
extern int32_t mt_index;          // 313 never seeded, 312 twist next, else next word to temper
extern int64_t roll_origin;       // added to every rand_below result

// ---- the ⎕RL record (index 0 generator, 1 Lehmer state, 2 twister state, 3/4 seeded-at-random flags) ----
int32_t rl_get_state(int i);
void rl_set_state(int i, int32_t v);
void rl_expand();
word rl_item(int i);              // not counted; 0 when absent
void rl_put_item(int i, pocket* p);  // takes the caller's count

void rl_load_state();
void rl_store_state();
int64_t rand_below(int64_t n);
int64_t rand_roll_io(int64_t n);
double rand_fraction();
void rand_fill_bits(uint64_t n);
int64_t rand_range_limit();

word rl_value();                  // what ⎕RL reads (count 0)
void rl_assign();                 // ⎕RL ← Rarg
void rng_select();                // the generator-selecting I-beam

void mt_seed(uint64_t seed);
uint64_t mt_next();
void mt_state_get();
void mt_state_load();

// ---- roll and deal ----
void roll_entry();                // monadic ?
void deal_entry();                // dyadic ?
void deal();                      // Larg ? Rarg into Rslt (the state is loaded)
void deal_permutation();
void roll_kernel_int(uint64_t count);
void roll_kernel_float(uint64_t count);
void roll_kernel_decimal(uint64_t count);
void roll_switch_to_fraction(uint64_t count);

// Installs the ⎕RL hooks of the system-variable store and the I-beam.
void random_install();

// ---- the integer display table and the system-function names ----
void char_table_matrix();         // Rarg -> Rslt
void quad_name_list();            // Rslt
void display_tables_install();
