// The object services' entries: the loaded-metadata list the Explorer shows,
// as the bridge fills it. Each gets the services object's address first.
#pragma once
#include <cstdint>
#include "pocket.h"

// 1 when a loaded assembly has that name (exact), else 0.
uintptr_t net_has_named_item(void* self, const char16_t* name);
// Links the assembly record at the head of the list with a reference of the
// list's own; 1, or 0 for what is not an assembly record.
uintptr_t net_push_named_item(void* self, pocket* record);
// The namespace named by the slot's text in the module record ("[Unnamed]"
// when the slot is empty), made when absent, with one more reference; null
// for what is not a module record or when the workspace is full.
pocket* net_named_node(void* self, pocket* tree, word* slot);
