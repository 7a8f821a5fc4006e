// Name classes: the decimal class of a value and of a symbol node (21 for a
// variable, 32 for a dfn ...), the special names ⍺ ⍵ ∇ # . ⍺⍺ ⍵⍵ ∇∇ ## ..,
// the removal of a name's definition, and the symbol system functions
// ⎕NC ⎕EX ⎕SIZE ⎕NL ⎕REFS built on them.
#pragma once
#include <cstdint>
#include "pocket.h"

// Character i of a text of element type 0, 7, 8 or 9.
inline uint32_t name_text_unit(const void* text, unsigned type, uint64_t i) {
    switch (type) {
    case ET_WCHAR16: return static_cast<const uint16_t*>(text)[i];
    case ET_WCHAR32: return static_cast<const uint32_t*>(text)[i];
    default: return static_cast<const uint8_t*>(text)[i];
    }
}

// The hash of a name as the name index keeps it: four characters (16 bits
// each: names hold no wider ones) per step, so that a short name costs two
// multiplications.
template <typename T>
inline uint64_t name_hash_units(const T* text, uint64_t n) {
    constexpr uint64_t K = 0xff51afd7ed558ccdull;
    uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    uint64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t w = uint64_t(uint16_t(text[i])) | uint64_t(uint16_t(text[i + 1])) << 16 |
                     uint64_t(uint16_t(text[i + 2])) << 32 | uint64_t(uint16_t(text[i + 3])) << 48;
        h = (h ^ w) * K;
        h ^= h >> 32;
    }
    if (i < n) {
        uint64_t w = 0;
        for (unsigned b = 0; i < n; i++, b += 16) w |= uint64_t(uint16_t(text[i])) << b;
        h = (h ^ w) * K;
    }
    // names that differ in one digit differ in few bits: mix them all
    h ^= h >> 33;
    h *= K;
    h ^= h >> 33;
    return h | (1ull << 63);   // 0 marks an empty slot
}

// Ten times the decimal class of value, given the whole class of the name
// that holds it times ten. hide: answer 0 for members hidden from listings.
// space_flags: the flags word of the namespace the name belongs to (no
// class space exists yet, so nothing reads it).
int name_class_of(word value, int class10, int hide, uint64_t space_flags);
// Ten times the decimal class of a node. hide_flag: 0 unless the node counts
// even among hidden names; hide as for name_class_of.
int symbol_name_class(pocket* node, int hide_flag, int hide);
// The code of a special name (⍺ 1, ⍵ 2, ∇ 3, # 4, . 5, ⍺⍺ 6, ⍵⍵ 7, ∇∇ 8,
// ## 9, .. 10), 0 for any other text. The text has element type 0, 7, 8 or
// 9; trim drops blanks at both ends first. *well_formed (when given) says
// whether the whole text is a name path.
int special_name_code(const void* text, unsigned type, uint64_t length, int* well_formed, int trim);
// 1 or 2 when the text begins with a special name of that length, else 0.
int special_name_length(const void* text, unsigned type, uint64_t length);
// Ten times the decimal class of the value a special name code stands for in
// the innermost dfn, or -10 when it stands for none there.
int special_name_class(int code);
// The value a special name code stands for in the innermost dfn (not
// counted; 0 when none).
word special_name_value(int code);
// Removes the definition of a name: its class and value go; a node nothing
// else holds leaves its tree.
void symbol_expunge(pocket* node);

// Per ASCII character: bit 0 when it may start a name, bit 1 when it may
// continue one.
const uint8_t* ascii_name_bits();

// A hashed index of the current tree for a list of that many names; false
// when the list is too short or the tree too large for it to pay. Valid
// only while nothing allocates or changes the tree: close it before.
bool name_index_open(uint64_t names);
bool name_index_active();
// The node of a plain name (no dots, no ⎕) of that hash, or nullptr.
pocket* name_index_find(uint64_t hash, const char32_t* text, uint64_t n);
// Asks the memory for the slot a later find of that hash reads first.
void name_index_prefetch(uint64_t hash);
// The first node of that hash, its name not yet compared, or nullptr: what a
// find will most likely return, so that its memory can be asked for early.
pocket* name_index_peek(uint64_t hash);
// The node of a plain name of that hash in its own element type (0, 7, 8 or
// 9), for a text whose peek gave likely: quick when the likely node is the one.
pocket* name_index_confirm(pocket* likely, uint64_t hash, const void* text, unsigned type, uint64_t n);
void name_index_close();

// The system functions (Rarg in, Rslt out).
void quad_nc();
void quad_ex();
void quad_size();
void quad_nl_monadic();
void quad_nl_dyadic();
void quad_refs();
