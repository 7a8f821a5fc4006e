// Colouring of JSON and XML text for the editor's syntax modes 2 and 3: one
// colour code per character of the lines joined end to end.
#pragma once
#include <cstddef>
#include <cstdint>

// JSON codes: 64 member name, 65 string, 66 true/false, 67 number, 69 null,
// 70 out of structure, 63 blanks, commas and brackets that fit.
// XML codes (the characters "G" to "N"): 71 comment, 72 tag, 73 name,
// 74 string, 75 number with an exponent, 76 white space in a tag, 78 text.

// The lines (each without its line end); out has room for every character.
// False when the classification failed: the lines then get no colours.
bool colour_json_text(const char32_t* const* lines, const size_t* lengths, size_t count, uint8_t* out);
// Always fills out; a failed classification gives 78 everywhere.
void colour_xml_text(const char32_t* const* lines, const size_t* lengths, size_t count, uint8_t* out);
