// Externalised values (8674⌶): a copy of an array in a memory segment of its
// own, outside the heap, stood for by a small placeholder.
#pragma once
#include <cstdint>
#include "pocket.h"

// 8674⌶: Rarg -> Rslt, the placeholder.
void externalise_value();
// True when the address lies in a live segment.
bool externalised_segment_holds(const void* a);
// True while the workspace holds any placeholder of a segment (a workspace
// with one is not saved: its image would refer outside the heap).
bool externalised_data_present();
void externalise_event(uint32_t type);
void externalise_install();
// An externalised value in the slot is replaced by a copy of its value in the
// workspace heap; false when the slot holds none.
bool externalised_value(word* slot);
