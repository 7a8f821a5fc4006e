// Enumerators: the record that stands for an outside object (a COM collection,
// a .NET enumerable) in a :For … :In list and yields its items one at a time.
// It is a shared-handle record: a link record holds it counted, so its owner
// hears of it when every other holder has gone.
#pragma once
#include <cstdint>

#include "pocket.h"

// Shared-handle records (class 5, sub-kind 0x25): word 4 the slot count (1),
// word 5 the link record (0x5265) that points back, word 6 the type code,
// word 7 the handle. Type codes name the code that cleans a handle up.
constexpr uint64_t SHARED_HANDLE_TAG = 0x5255, HANDLE_LINK_TAG = 0x5265;
enum : uint32_t { HT_FILE = 0, HT_DOTNET = 1, HT_OLE = 2, HT_TYPES = 3 };
enum : int { HANDLE_TYPE_WORD = 6, HANDLE_WORD = 7, HANDLE_WORDS = 8 };
// By type code, filled by the owners; runs inside a release, so it must not
// allocate.
extern void (*shared_handle_cleanup[HT_TYPES])(pocket* record);
// A new shared-handle record (count 1) of the type over the handle.
pocket* shared_handle_new(uint32_t type, void* handle);
bool is_shared_handle(word v, uint32_t type);

// Enumerator kinds (the handle record's type code).
enum : uint32_t { ENUM_DOTNET = HT_DOTNET, ENUM_COM = HT_OLE };

// Filled by the outside-object modules; an empty entry is skipped.
struct enumerator_services {
    // Replaces the object in *slot by its enumerator: false when it has none.
    bool (*make)(word* slot);
    // The next item of the enumerator in *e into *out: false when no more.
    bool (*next)(word* out, word* e);
    // Replaces the object in *slot by the vector of all its items (⌷obj):
    // false when it has no enumerator (the value stays). has_left: an index
    // was given, which a collection cannot take.
    bool (*all)(word* slot, bool has_left);
};
extern enumerator_services enumerator_hooks;

// The value in *slot by its enumerator when it is an outside object that has
// one; false otherwise (the value stays).
bool com_object_enum(word* slot);
bool is_enumerator(word v);
// The next item of the enumerator held in *e into *out (squeezed); false at the end.
bool enumerator_next(word* out, word* e);
