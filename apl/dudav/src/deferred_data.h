// Received values that stand in for their data until it is used: a message
// read into an array on first use (sub-kind 20), and a value that signals
// an error when used (sub-kind 21). While any exists the deferred-value
// switch stays on, so primitives force them as they force futures.
#pragma once
#include <cstdint>
#include "pocket.h"

constexpr unsigned PH_RECEIVED_DATA = 20, PH_DEFERRED_ERROR = 21;
// Words of a received-data placeholder: the array once read (counted), the
// namespace current while it is read (counted), the owner's raw message
// record (not a heap reference; 0 once read).
constexpr int RD_VALUE = 3, RD_SPACE = 4, RD_RECORD = 5, RD_WORDS = 6;
// Word of a deferred error: its error number.
constexpr int DE_ERROR = 4, DE_WORDS = 5;

bool is_deferred_data(word v);   // either sub-kind
// A deferred error value (counted).
pocket* deferred_error_value(uint32_t error);
// A received-data placeholder holding the raw record and the namespace (counted).
pocket* received_data_placeholder(word record, pocket* space);
// The owner's services: reading the record into RD_VALUE of the placeholder
// in *slot (signals on failure), and freeing a record (inside a release:
// must not allocate).
extern void (*received_data_read_hook)(word* slot);
extern void (*received_data_free_hook)(word record);
// Before the heap is written to a file: every unread message read, or made
// into the error its reading gave.
extern void (*received_data_settle_hook)();
// The placeholder in *p turned into a deferred error in place.
void received_data_fail(pocket* p, uint32_t error);
// Replaces the placeholder in *slot by its value, counted; signals the
// error of a deferred error value.
void deferred_data_resolve(word* slot);
// Before the heap is let go (a clear, a load): every unread message is read
// (or becomes its error), so that no raw record outlives the heap that held
// it and a session kept across the change holds values, not records.
void deferred_data_settle_all();
// Placeholders of both sub-kinds alive (the switch follows it).
uint64_t deferred_data_alive();
// The heap changed outside the placeholders' own making and release (a
// load, a clear, a copy's image): counts what it holds. loaded: the whole
// heap came from a file, where no raw record can be alive.
void deferred_data_recount(bool loaded);
