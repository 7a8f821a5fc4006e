// Input codes: key names and their codes, the codes of characters read from
// a redirected stream, and the key log ("apllog").
#pragma once
#include <cstddef>
#include <cstdint>

// Input codes below 0 are keyboard commands; these mark special cases.
constexpr int32_t INPUT_NO_CODE = -87024;       // skipped by the readers
constexpr int32_t INPUT_CHAR_FOLLOWS = -87022;  // the next queue entry is a typed character
constexpr int32_t INPUT_TAKE_NEXT = -87026;     // the next queue entry is taken as it stands
constexpr int32_t INPUT_EMPTY_NAME = 32767;     // the code of an empty key name

// Errors of key_code_from_name (the numbers of the key-name message table).
constexpr int KEYNAME_OK = 0, KEYNAME_TOO_LARGE = 2, KEYNAME_BAD_MINUS = 3, KEYNAME_UNKNOWN = 4;

// The code of the key name at text[0..n): "ER", "F12", "M3", "-M3", a decimal
// or 0x number. *end is set past the name; *error to one of KEYNAME_*. On an
// unknown two-letter name the code of the last row probed is returned, as the
// reader goes on with it when the error is passed over.
int32_t key_code_from_name(const char32_t* text, size_t n, size_t* end, int* error);
// The name of an input code as zero-terminated text in a shared buffer: "M"n,
// "F"n, the mnemonic (empty when it has none) or the character itself.
const char32_t* key_name_of_code(int32_t code);
// The input code of a character read from a redirected stream: control
// characters through their table (most are skipped), a line end is ER.
int32_t redirected_input_code(int32_t ch);
// No named input definitions exist: always the empty text.
const char32_t* definition_value(const char32_t* name);

// The key log: opened once at start-up when requested ("-DK"); each input
// code is written as four big-endian 32-bit words of time and code.
extern bool key_log_requested;
extern int key_log_fd;
void open_key_log();
void log_input_code(int32_t code);
// One 16-byte record for the code at the given file time (100 ns since 1601).
void key_log_record(uint64_t file_time, int32_t code, uint8_t out[16]);
