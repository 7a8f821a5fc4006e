// Error trapping: the ⎕TRAP value and its search, the localised ⎕TRAP/⎕DMX
// pair, :Trap at run time, ⎕SIGNAL and ⎕SHADOW.
#pragma once
#include <cstdint>
#include "pocket.h"

// ---- ⎕TRAP (trap.cpp) ----
extern pocket* trap_frame;     // localisation frame whose saved ⎕TRAP is searched
extern int trap_restricted;    // bit 1 of trap_flags, captured per search
// Rarg -> the normalised value in the store's new-value register.
void trap_assign_validate();
word trap_init();              // counted: the reset (empty) value
// What APL code sees when it reads a system variable: a :Trap's item shows
// only its codes and ':'. Not counted (a new value has count 0).
word sysvar_value_shown(int id);
// Localising ⎕TRAP: the current value becomes the pair (⎕TRAP, ⎕DMX record)
// that the localisation saves; the new level starts with trap_init's value.
void trap_clear();
// The pop of an entry that saved such a pair: ⎕TRAP and ⎕DMX come back.
void trap_restore(word* entry_value);
bool trap_is_pair(word v);
int trap_item_match(pocket* spec);
void trap_take_action(word action, word argument);
int trap_cut_back(word argument, int colon);
int trap_applies_under_suspension();
// Puts the pair-aware pop in front of the localisation pop (idempotent).
void trap_install();
// The ⎕TRAP system name and the slot of its current value.
pocket* trap_name_node();
word* trap_slot();

// Internal mark on a :Trap item's position vector and on the saved pair:
// values built by the user never carry it.
constexpr uint64_t TRAP_INTERNAL_MARK = 1ull << 24;

// ---- :Trap and error guards (trapgoto.cpp) ----
// Class-4 frames pushed by trap_localise carry this mark; word 8 holds the
// structure depth (the frame has one entry, for ⎕TRAP).
constexpr uint64_t LOCALS_TRAP_FRAME = 1ull << 21;
constexpr uint64_t LOCALS_TRAP_GUARD = 1ull << 22;
constexpr int TRAP_FRAME_WORDS = 9;
constexpr int TRAP_FRAME_DEPTH = 8;
// Codes in Rarg; position of the keyword's code byte, its depth; attach 1
// for :Trap (the frame goes below the running function's), 0 for a guard.
void trap_localise(uint64_t position, unsigned depth, int attach);
[[noreturn]] void trap_goto_case(uint64_t position, unsigned depth);
// Removes the :Trap frames of depth or deeper below the running function.
void trap_remove(unsigned depth, int all);
// The element type of a ':' item's position vector; DOMAIN ERROR unless the
// item came from trap_localise.
unsigned trap_item_check(pocket* item);
// The dfn side continues at an error guard; empty: the error is re-signalled.
extern void (*trap_dfn_guard_hook)(uint64_t position, unsigned depth);

// ---- ⎕SIGNAL and ⎕SHADOW (signal.cpp) ----
// Bits 0-31 the event number, bit 32 (EVENT_EMPTY) set when the array is empty.
constexpr uint64_t EVENT_EMPTY = 1ull << 32;
uint64_t event_number_of(pocket* array);
void quad_signal_monadic();
void quad_signal_dyadic();
void quad_shadow();
