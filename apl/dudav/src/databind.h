// Bound variables: a variable bound to a data source holds a binding entry
// (a placeholder) whose word 3 is its value. Reading follows the entry;
// assigning goes to the owner of bindings through the hooks here.
#pragma once
#include <cstdint>
#include "pocket.h"

constexpr unsigned PH_BINDING = 26;
// Words of a binding entry.
enum binding_entry_word : int {
    BE_VALUE = 3, BE_ONE = 4, BE_INDEX = 5, BE_ID = 6, BE_KIND = 7, BE_NAME = 8, BE_SOURCE = 10,
    BE_ITEM_TYPE = 11, BE_SCHEMA = 12, BE_PARENT = 13, BE_WORDS = 14,
};
// A namespace bound as a whole (its " DataSource" member holds the source).
constexpr uint64_t NSF_DATA_SOURCE = 0x800000;

inline bool is_binding_entry(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
           ((as_pocket(v)->flags >> 4) & 0xFFF) == PH_BINDING;
}

// A bound variable assigned: node's value is its entry, Rarg the new value.
extern void (*binding_assign_hook)(pocket* node);
// The positions (1-based, ravel order) of the indexed assignment of a bound
// variable under way, kept on the C heap; the assignment's hook takes them.
extern int64_t* binding_positions;
extern uint64_t binding_position_count;
extern const pocket* binding_positions_node;   // the name they were kept for
void binding_positions_keep(pocket* positions, const pocket* node);
// A variable assigned, while any namespace is bound as a whole.
extern void (*binding_member_hook)(pocket* node);
extern int binding_tables_alive;
// Change notices wait for the next safe point: between lines and at the prompt.
extern int binding_notices_waiting;
extern void (*binding_notices_hook)();
inline void send_binding_notices() {
    if (__builtin_expect(binding_notices_waiting, 0) && binding_notices_hook) binding_notices_hook();
}
// The token code of the function of the modified assignment whose frame is
// on top of the state indicator (, for v,←x), or -1 when there is none.
int modified_assign_function_code();
