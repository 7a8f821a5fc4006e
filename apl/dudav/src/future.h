// Futures: values that a thread delivers later. A future is a placeholder
// pocket (kind 10, sub-kind 24) that primitives, display and the element
// accessor replace by its value, waiting for it while other threads run.
#pragma once
#include <cstdint>
#include "pocket.h"

constexpr unsigned PH_FUTURE = 24;

// A new future for thread n (counted); it joins the list of futures whose
// value has not arrived.
pocket* future_create(uint32_t thread_number);
bool is_future(word v);
// Value arrived, or the thread ended without one, or failed.
bool future_is_done(pocket* f);
// The thread's end: its value (not taken over), its end without a value, or
// its failure with that error number (the message is read from ⎕DMX).
void future_set_value(pocket* f, word value);
void future_mark_done(pocket* f);
void future_fail(pocket* f, uint32_t error_number);
// Replaces the future in the slot by its value, waiting for it first.
// VALUE ERROR when the thread ended without one, FUTURE ERROR when it failed.
void future_await(word* slot);
// The semaphore that a future's arrival posts (made on first use).
int futures_semaphore();
// The deferred-value switch: on while futures or received data live.
void future_switch_follows();
void future_ibeams_install();
// The workspace is cleared: its futures went with it.
void futures_reset();
