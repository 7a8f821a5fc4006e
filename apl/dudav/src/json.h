// JSON text to arrays and back (I-beams 7159 to 7162): shared pieces of the
// reader (json.cpp) and the writer (json_write.cpp).
#pragma once
#include <cstdint>
#include "pocket.h"

// The type codes of the matrix forms.
enum json_type : int32_t { JT_OBJECT = 1, JT_ARRAY = 2, JT_NUMBER = 3, JT_STRING = 4, JT_NULL = 5, JT_LITERAL = 6 };

// Message identifiers of the "JSON conversion" group.
enum json_message : int32_t {
    JM_END = 444, JM_END_EXPECTED, JM_CHARACTER, JM_NUMBER, JM_RANGE, JM_STRING, JM_HEX, JM_UTF16,
    JM_ARRAY, JM_OBJECT, JM_OUTPUT, JM_UNSUPPORTED, JM_MATRIX, JM_LEVEL_INT, JM_LEVEL0, JM_LEVEL_NONZERO,
    JM_LEVEL_STEP, JM_LEVEL_INCREMENT, JM_NAME_TEXT, JM_NAME_UNEXPECTED, JM_TYPE_INT, JM_TYPE_INVALID,
    JM_VALUE_MISMATCH, JM_TOLERANCE, JM_CIRCULAR,
};

void json_import();          // 7159: Larg (format), Rarg (text) -> Rslt
void json_export();          // 7160: Larg (format layout strict), Rarg -> Rslt
void json_ibeam_literals();  // 7161
void json_ibeam_names();     // 7162
void json_install();         // puts the four in the I-beam table

// The valid-name form of a member name held in the slot (replaced).
void json_name_encode(word* slot);
// The text of the encoded member name in the slot (a 16-bit character
// vector), or 0 when the name is not in the encoded form or decodes to a
// valid name: a new 32-bit character vector.
pocket* json_name_decode(word* slot);
// 1 when the text (32-bit code points) is one valid APL name.
bool json_is_name(const uint32_t* text, uint64_t n);

// 1 when v is the default true (which 1) or false (which 0) representation:
// a nested scalar holding the character vector "true" or "false".
bool json_is_literal(word v, int which);
pocket* json_literal(int which);   // a fresh ⊂'true' or ⊂'false'

// " at offset N" in a static buffer (empty for offset 0).
const char16_t* json_offset_text(uint64_t offset);
