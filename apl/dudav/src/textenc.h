// The seven text encodings of text files with their byte-order marks, the
// line-end kinds, and the encoding names that ⎕NGET, ⎕NPUT, ⎕R and ⎕S accept.
#pragma once
#include <cstdint>
#include "pocket.h"

enum encoding_id : int { ENC_ASCII = 1, ENC_1252 = 2, ENC_UTF8 = 3, ENC_UTF16LE = 4, ENC_UTF16BE = 5,
                         ENC_UTF32LE = 6, ENC_UTF32BE = 7 };
constexpr int ENC_BOM = 16;        // encoding code: a byte-order mark is (to be) written or was found
constexpr int ENC_NOT_A_NAME = 17; // what the name table gives for any other text

// Line-end kinds.
enum line_end_kind : int { LE_NONE_SEEN = 0, LE_END = 1, LE_CR = 2, LE_LF = 3, LE_CRLF = 4, LE_NEL = 5, LE_FF = 6,
                           LE_LS = 7, LE_PS = 8, LE_VT = 9 };

struct text_encoding {
    int id;
    int bom_length;
    uint8_t bom[4];
    int longest;
    bool every_code_point;
};
// In the order in which byte-order marks are tested.
extern const text_encoding text_encoding_table[7];
const text_encoding* encoding_find(int id);
// The encoding whose byte-order mark the bytes start with, as a code with
// ENC_BOM set, and the mark's length in *start; 0 (and 0) when none.
int encoding_of_bom(const uint8_t* bytes, uint64_t length, uint64_t* start);

// One character from bytes [at, end): the code point and the bytes used, or
// 0 when the bytes do not decode (or run past the end).
int decode_char(int id, const uint8_t* at, const uint8_t* end, uint32_t* cp);
// The bytes of one code point into out (room for 4); 0 when not encodable.
int encode_char(int id, uint32_t cp, uint8_t* out);

// The code of an encoding name (a simple character array in the slot) by the
// name table: exact, case-sensitive; ENC_NOT_A_NAME when absent.
int encoding_code_of(pocket* name);
// "UTF-8-NOBOM" and so on for an encoding code.
pocket* encoding_name_vector(int code);
// The line end of a kind as an integer vector (empty for the others).
pocket* newline_vector(int kind);
// The encoding of BOM-less bytes by their content.
int encoding_guess(const uint8_t* bytes, uint64_t length);

// ⎕NGET and ⎕NPUT (Larg, Rarg -> Rslt).
void quad_nget();
void quad_nput();
