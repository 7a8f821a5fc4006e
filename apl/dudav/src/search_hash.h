// The hash strategy and its callback protocol: an open-addressed table of
// item numbers, its probe sequence, and the callbacks that say what a slot
// means for the current item. What items are (their hash and equality)
// comes from the item accessors; the callbacks read the state below.
#pragma once
#include <cstdint>
#include "pocket.h"

// A callback answers 0 to go on, anything else to end the sequence.
using search_callback = int (*)();

// The two arguments, in slots the compactor updates, and their type's hash
// step and equality. The hash step adds item i of the array in its slot to
// search_hash_value, or sets search_skip_hash when it cannot; equality
// compares item i of one array with item j of another and may allocate.
struct search_item_access {
    word* table_arg;
    word* probe_arg;
    uint64_t table_items, probe_items;
    void (*hash_step)(word* arg, uint64_t item);
    int (*equal)(word* a, uint64_t i, word* b, uint64_t j);
};

extern search_item_access search_items;
extern uint64_t search_hash_value;
extern int search_skip_hash;
// Set while a table of values runs the protocol: an occupied slot is a hit.
extern int search_direct_table;
// The item counters of the two phases, and the current one.
extern uint64_t search_build_counter, search_probe_counter;
extern uint64_t* search_counter;
// The slot holding the table (a temporaries-stack slot while a search
// runs); a table found there at the start is a kept one: probe phase only.
extern word* search_table_register;
// The examined slot: an index into the table, or SLOT_AT_BUILD_COUNTER when
// a linear scan presents each table item's own number.
constexpr uint64_t SLOT_AT_BUILD_COUNTER = ~uint64_t(0);
extern uint64_t search_slot;
// Where the hits go: an int64 pocket with one word per probe item (the first
// table item equal to it, or the table length; for unique its own number
// when kept, else the item count).
extern word* search_hits_register;

constexpr int64_t SLOT_EMPTY = -1, SLOT_REMOVED = -2;
// The table's marker in its flags word.
constexpr uint64_t SEARCH_TABLE_FLAG = 0x1000;

// The examined slot's item number (or -1, -2), and a store of one there:
// an occupied slot also keeps hash bits of its item, which these hide.
int64_t search_slot_value();
void search_slot_store(int64_t v);

// A fresh table is sized for at least this many items (a kept table leaves
// room for appended ones); 0 otherwise.
extern uint64_t search_table_min_items;
// k of the size rule for n items (the table has 2^k slots); 64 or more
// means the table cannot be made.
unsigned search_table_bits(uint64_t n);
// k of a table that is already made.
unsigned search_table_bits_of(pocket* table);
// A table of 2^k empty slots. Given a slot, the table is put there before
// it is filled, and a large fill takes interrupts: the slot's owner then
// releases it.
pocket* search_hash_table_new(unsigned k, word* slot = nullptr);

// The examiners: -1 absent (empty slot), 0 go on (removed slot, or an item
// not equal), 1 equal. The slot examiner reads the slot; the equality
// examiner only compares the build counter's table item with the probe.
int search_slot_examiner();
int search_equality_examiner();
extern search_callback search_examiner;

// The shared insert callback of the build phase: enters the current build
// item in the first removed slot of its sequence or else the empty slot
// ending it; an equal item already entered keeps its older number.
int search_insert_callback();
// Probe callbacks writing hits: the first equal table item; unique, which
// enters each item that equals no earlier kept one.
int search_hits_probe_callback();
int search_hits_not_found_callback();
int search_unique_probe_callback();

// The probe sequence for search_hash_value in a table of 2^k slots: the
// callback's first non-zero answer, or SEARCH_TABLE_FULL when every slot
// was visited without one.
constexpr int SEARCH_TABLE_FULL = -3;
int search_hash_probe(unsigned k, search_callback cb);
// The hash way: build (unless insert is null or the table is kept) then
// probe. 1 when done; 0 when it had to give up (table too large, an item of
// the table that cannot be hashed, or one of unique's probes): the table
// register is then empty and nothing has been answered for sure.
int search_hash_strategy(search_callback insert, search_callback probe, search_callback not_found);
// The current probe item against every table item in order.
void search_linear_scan_one(search_callback probe, search_callback not_found);
// Every probe item against every table item: the last resort.
void search_linear_fallback(search_callback probe, search_callback not_found);
