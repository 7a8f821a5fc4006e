// Runs session input inside the fuzz targets: the interpreter is started once
// and each input is fed, line by line, through the console reader to the
// tokeniser and the evaluator, with the workspace cleared before it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Feeds the bytes as session lines (a line feed ends each; one is added at
// the end). Output is discarded; errors are expected, crashes are not.
void run_session_input(const uint8_t* data, size_t size);

// A folder of this process for the files a target writes; made once.
const std::string& fuzz_folder();
// Writes the bytes to the file of that name in the folder; its path.
std::string fuzz_file(const std::string& name, const uint8_t* data, size_t size);
// The bytes of a whole file ("" when it cannot be read).
std::string fuzz_file_bytes(const std::string& path);
// Appends text, then one line for ⍞ that carries each byte as the character
// U+0100 plus the byte, so that no byte ends the line: ⎕UCS ¯256+⎕UCS ⍞
// gives the bytes back as characters 0-255.
void append_text(std::vector<uint8_t>& in, const std::string& text);
void append_byte_line(std::vector<uint8_t>& in, const uint8_t* data, size_t size);
// A copy of base with patches applied, as the image and component-file
// targets read their input: records of a 3-byte offset (taken modulo the
// size), a length byte and that many bytes; a length of 255 cuts the copy
// at the offset.
std::string patched_copy(const std::string& base, const uint8_t* data, size_t size);
