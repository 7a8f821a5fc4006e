// A defined function copied or moved to another name is fixed anew from its
// text, its header naming the new name, so that the copy owns its records.
#include "explorer_rebind.h"
#include "dfn.h"
#include "fnbody.h"
#include "names.h"
#include "root.h"
#include "text.h"
#include "tokens.h"

namespace {

// (An APL error can leave through these frames: they own nothing.)

// The language's own name characters, as the tokeniser sees them.
bool name_char(uint32_t c) {
    uint8_t k = char_token_class(c);
    return k == 's' || k == 'p' || k == 'u';
}

size_t length(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

uint32_t at(pocket* p, uint64_t i) { return i < pocket_element_count(p) ? char_array_item_code(p, i) : 0; }

// Where the function's name stands in the header: the first whole word equal
// to the name before the locals that is not the result (an arrow follows),
// or a direct function's name that opens its line before "←{".
int64_t name_position(pocket* header, const char16_t* name) {
    uint64_t n = pocket_element_count(header), k = length(name);
    for (uint64_t i = 0; i + k <= n; i++) {
        uint32_t c = at(header, i);
        if (c == U';') break;
        if (i > 0 && name_char(at(header, i - 1))) continue;
        bool same = true;
        for (uint64_t j = 0; same && j < k; j++) same = at(header, i + j) == name[j];
        if (!same || name_char(at(header, i + k))) continue;
        uint64_t e = i + k;
        while (at(header, e) == U' ') e++;
        if (at(header, e) == U'←') {
            bool first = true;
            for (uint64_t j = 0; first && j < i; j++) first = at(header, j) == U' ';
            e++;
            while (at(header, e) == U' ') e++;
            if (first && at(header, e) == U'{') return int64_t(i);
            continue;
        }
        return int64_t(i);
    }
    return -1;
}

pocket* first_line() { return as_pocket(static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[0]); }

}  // namespace

void explorer_rebind_function(pocket* definition, const char16_t* old_name, const char16_t* new_name) {
    if (!definition) return;
    bool direct = is_dfn_record(definition) || is_dfn_pocket(as_word(definition));
    if (!direct && (!is_function_record(definition) || record_source_hidden(definition))) return;
    release_register(Rarg);
    Rarg.pocket = as_word(add_ref(definition));
    nr_build();
    pocket* lines = is_pocket_word(Rslt.pocket) ? as_pocket(Rslt.pocket) : nullptr;
    if (!lines || pocket_type(lines) != ET_NESTED || pocket_element_count(lines) == 0) return;
    int64_t from = name_position(first_line(), old_name);
    if (from < 0) return;
    uint64_t n = pocket_element_count(first_line()), cut = length(old_name), put = length(new_name);
    uint64_t size = n - cut + put;
    pocket* text = pocket_alloc(ET_WCHAR32, 1, size);
    text->w[0] = size;
    // the lines may have moved while the text was made: read them again
    pocket* header = first_line();
    char32_t* out = static_cast<char32_t*>(pocket_data(text));
    for (uint64_t i = 0; i < uint64_t(from); i++) *out++ = at(header, i);
    for (uint64_t i = 0; i < put; i++) *out++ = new_name[i];
    for (uint64_t i = uint64_t(from) + cut; i < n; i++) *out++ = at(header, i);
    word* items = static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)));
    release_word(items[0]);
    items[0] = as_word(text);
    release_register(Rarg);
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    quad_fx();
    release_register(Rslt);
}
