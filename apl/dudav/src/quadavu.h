// ⎕AVU: the Unicode code point at each of the 256 ⎕AV positions, held per
// namespace, and the translation-table stack through which conversions
// between ⎕AV indices and Unicode borrow a stable copy of the mapping.
#pragma once
#include <cstdint>
#include "pocket.h"

constexpr unsigned AVU_SIZE = 256;
extern const uint32_t avu_default_table[AVU_SIZE];

// ---- the stored form (quadavu) ----
// Item 9 of a system-variable block holds the pair: item 0 the int32 code
// points (never squeezed), item 1 an int8 vector of the positions ordered by
// ascending code point. A plain int32 vector (older workspaces) is turned into
// the pair the first time the mapping is needed.
bool avu_table_valid();
// The pair in force, not counted; VALUE ERROR when no heap has a valid one.
word avu_current_table();
word avu_current_codes();                 // item 0 of the pair, not counted
// Replaces the code-point vector in *slot (a slot the compactor updates) by
// the pair built from it.
void avu_make_pair(word* slot);
// The assignment check: the pair for Rarg (or the default table when Rarg is
// empty) in new_value_register. Nothing else changes.
void avu_new_value();
// An int32 vector of 256 that never squeezes: the default code points when
// the flag's low byte is non-zero, else zeros. Counted.
pocket* avu_default_vector(int flag);

// ---- the translation-table stack (avustack) ----
// Each record lives outside the workspace heap, so its tables stay put while
// the conversion allocates.
struct avu_table_record {
    avu_table_record* link;          // the next older record
    uint32_t codes[AVU_SIZE];
    uint8_t sorted_index[AVU_SIZE];
};
enum avu_stack_op : int { AVU_PUSH = 0, AVU_POP = 1, AVU_OLDEST = 3, AVU_EMPTY = 4 };
// 0 push a copy of the current mapping, 1 pop (the new newest record), 3 the
// oldest record, 4 pop everything; any other code: the newest record.
avu_table_record* avu_table_stack(int op);
avu_table_record* avu_stack_push();
void avu_stack_pop();
avu_table_record* avu_stack_top();
// Replaces the newest record by a fresh copy when the mapping is valid.
avu_table_record* avu_stack_refresh_top();
// The ⎕AV index of code point c; TRANSLATION ERROR when the mapping lacks it.
unsigned avu_lookup_code(const avu_table_record* r, uint32_t c);
unsigned avu_index_of_code(uint32_t c);
uint32_t avu_code_of_index(unsigned i);
void avu_bytes_to_utf16(uint16_t* out, const uint8_t* bytes, uint64_t n);

// ---- services of the workspace loader (avuload) ----
// "FORCE_AVU3": every namespace whose mapping lacks the code point gets it at
// position 3. Values outside 0-65535 are ignored.
void avu_force_code();
void avu_force_code_in_space(pocket* ns, int64_t c);
// Installs the mapping in Rarg (or the default when Rarg is empty) in every
// namespace of the heap and in the current block.
void avu_set_everywhere();
void avu_install_in_space(pocket* p);
// The code-point vector of a namespace's mapping, not counted, or 0.
word avu_space_codes(pocket* ns);
