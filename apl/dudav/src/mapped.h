// Arrays whose data are a file's bytes (⎕MAP) or a private memory block: the
// view list, mapping, release and the module's event hook.
#pragma once
#include <cstdint>
#include "pocket.h"

// ⎕MAP: Rarg (and Larg) -> Rslt.
void quad_map_monadic();
void quad_map_dyadic();
// 8792⌶: a type-and-shape array in a memory block of its own.
void separate_memory_array();
// Unmaps the view of the array: 1, or 0 when no view holds it.
int mapped_view_release(pocket* array, int write_back);
// True when the address lies in a view's record, header or data.
bool mapped_view_holds(const void* a);
// True while any array is mapped (a workspace with one is never saved).
bool mapped_views_present();
void mapped_arrays_event(uint32_t type);
// The first view record for the crash dump: records are linked through
// their first word, and each one's seventh word is its array.
const void* mapped_view_list_head();
// Puts the view code into the heap's release and address hooks, the event
// table and the I-beam table.
void mapped_arrays_install();
