// The name=value words of the saved command line: the first word naming a
// parameter gives its value, as the parameter lookup and the settings store
// read it.
#include <cstring>
#include "startup.h"

namespace {

char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool word_starts_at(const char16_t* line, size_t at) { return at == 0 || line[at - 1] == u' '; }

// Whether position at lies inside a quoted word: a blank there parts no words.
bool inside_quotes(const char16_t* line, size_t at) {
    bool in = false;
    for (size_t i = 0; i < at; i++)
        if (line[i] == u'"') in = !in;
    return in;
}

// A name that holds blanks comes quoted, as "NAME=VALUE" or "NAME"=VALUE: it
// runs from the opening quote (which begins a word) to the "=". Answers the
// first unit of the name and its length, and whether the value runs to the
// closing quote; false when the "=" at eq stands in no such word.
bool quoted_name(const char16_t* line, size_t eq, size_t* start, size_t* length, bool* value_in_quotes) {
    size_t end = eq;
    *value_in_quotes = true;
    if (eq > 0 && line[eq - 1] == u'"') {  // "NAME"=VALUE
        end = eq - 1;
        *value_in_quotes = false;
    }
    size_t q = end;
    while (q > 0 && line[q - 1] != u'"') q--;
    if (q == 0 || !word_starts_at(line, q - 1)) return false;
    if (q < end && (line[q] == u'-' || line[q] == u'/')) q++;
    *start = q;
    *length = end - q;
    return true;
}

}  // namespace

bool u16_equal_folded(const char16_t* a, const char16_t* b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

size_t command_line_value(const char16_t* name, char16_t* buffer, size_t capacity) {
    buffer[0] = 0;
    const char16_t* line = command_line_copy;
    if (!line || capacity < 1) return 0;
    size_t n = u16_length(name);
    size_t len = u16_length(line);
    size_t pos = 0;
    for (;;) {
        size_t eq = pos;
        while (eq < len && line[eq] != u'=') eq++;
        if (eq >= len) return 0;
        size_t start = eq;
        while (start > 0 && line[start - 1] != u' ') start--;
        if (start < eq && (line[start] == u'-' || line[start] == u'/')) start++;
        // a plain name begins a word of its own, not a part of a quoted one
        bool found = eq - start == n && u16_equal_folded(line + start, name, n) && !inside_quotes(line, start);
        bool to_quote = false;
        size_t qs, qn;
        if (!found && quoted_name(line, eq, &qs, &qn, &to_quote))
            found = qn == n && u16_equal_folded(line + qs, name, n);
        if (found) {
            size_t v = eq + 1, end;
            if (to_quote || (v < len && line[v] == u'"')) {
                if (!to_quote) v++;
                end = v;
                while (end < len && line[end] != u'"') end++;
            } else {
                end = v;
                while (end < len && line[end] != u' ') end++;
            }
            size_t k = end - v;
            if (k > capacity - 1) k = capacity - 1;
            memcpy(buffer, line + v, k * sizeof(char16_t));
            buffer[k] = 0;
            return k;
        }
        pos = eq + 1;
    }
}

