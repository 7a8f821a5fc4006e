// How many terminal cells a character takes: two for the wide (East Asian)
// characters, one for every other, as the C library's wcwidth measures them
// in a UTF-8 locale whatever the process's own locale is.
#pragma once

int term_char_cells(char32_t c);
