// Array utilities every module calls besides the constructors: nested and
// simple conversions, item fetches, comparisons, small frame pushes, two
// I-beams, the command-shell pipe, and the services of the system-error report.
#pragma once
#include <cstdint>
#include <cstdio>
#include "pocket.h"
#include "root.h"
#include "si.h"

// ---- the system-error report (syserr.cpp) ----
// Longest core-file name, terminator included.
constexpr int CORE_NAME_UNITS = 260;
// Expands a "*" in the last element of a core-file name (a buffer of
// CORE_NAME_UNITS) into the next number of the series found on disk, deleting
// the oldest file of the series when "MAXRIROREZS" files are already there.
void core_file_name(char16_t* name);
// Writes the workspace image with the failure code and detail; non-zero when
// a file was written. The workspace writer installs its own; until then a
// least writer stores the raw heap after a short text header.
extern int (*core_file_write_hook)(const char16_t* name, int code, int detail, int flag);
// Hands the report to a connected remote development environment.
extern void (*remote_syserror_send_hook)(const char16_t* text);
// Set by the fault code when the failure was an in-page error of a mapped file.
extern int system_error_mapped_fault;

// ---- file checksum (checksum.cpp) ----
// XOR of a file's 32-bit little-endian words (a last partial word padded with
// zero bytes); 0 when the file cannot be read. Without a name: the program's
// own file, read once: the build identifier.
uint32_t file_checksum(const char16_t* name);

// ---- element types and conversions ----
// Common element type of a set of types given as bits 1 << type.
unsigned element_type_of_flags(uint32_t type_bits);
void nested_simplify(word* slot);
// The slot is the first word of a register or temporaries node: its accessor
// word is cleared.
void array_to_pointer_type(word* slot);
// Item i of an array (ravel order) as a counted scalar in *out, which must be
// empty: a nested item is shared, a simple element becomes a scalar; an array
// of one element gives it for every i, an empty array its prototype.
void array_item_at(word* out, pocket* array, uint64_t i);
uint64_t array_to_int_buffer(pocket* array, int32_t* buffer, uint64_t n);
uint64_t element_count_or_one(pocket* p);
// The first element of a simple numeric array as an integer (a float is
// truncated); false for anything else or an empty array.
bool array_first_int(pocket* p, int64_t* out);
// The same for a value word, 0 when there is none.
int64_t first_int(word value);
int is_shared(pocket* p);

// ---- small pocket helpers ----
void slot_into_item(word* slot, pocket* vector, uint64_t i);

// ---- frames ----
inline pocket* push_frame(uint64_t size_words, unsigned cls, unsigned kind) {
    return push_frame_by_class(size_words, cls, kind);
}

// ---- the command-shell pipe ----

// ---- I-beams ----
void settings_location_ibeam();   // 4070
void fill_free_ibeam();           // 127
void pheaddump();                 // 2001
// Install the I-beams above; called once at start-up.
void arrutil_ibeams_install();
void pheaddump_install();

// ---- small helpers ----
inline int highest_bit(uint64_t v) { return v ? 63 - __builtin_clzll(v) : -1; }
inline uint64_t min_u64(uint64_t a, uint64_t b) { return a < b ? a : b; }
inline word take_slot(word* slot) { word v = *slot; *slot = 0; return v; }
inline bool fits_16_bits(int64_t v) { return v >= -32768 && v <= 32767; }
