// The bound-file dialog over the kept bind options: the kept version list
// read into rows, edited, and made a workspace matrix again on OK.
#include "bound_file_dialog.h"
#include "utf8form.h"

#include <string>
#include <vector>

#include "version_dialog.h"
#include "../apl/dudav/src/bound.h"
#include "../apl/dudav/src/editobj.h"
#include "../apl/dudav/src/pocket.h"
#include "../apl/dudav/src/root.h"

namespace {

// Reads a character scalar or vector as UTF-16. Anything else, such as a number, a nested array or
// a matrix, gives an empty text, so the caller needs no error path.
std::u16string text_of(word w) {
    std::u16string s;
    if (!is_pocket_word(w)) return s;
    pocket* t = as_pocket(w);
    unsigned type = pocket_type(t);
    if (pocket_kind_of(t) != KIND_SIMPLE_ARRAY || pocket_rank(t) > 1) return s;
    uint64_t n = pocket_element_count(t);
    for (uint64_t k = 0; k < n; k++) {
        // Element types that are not characters get 0x110000, one past the last code point, and so
        // fail the test below.
        uint32_t c = type == ET_WCHAR32   ? static_cast<const uint32_t*>(pocket_data(t))[k]
                     : type == ET_WCHAR16 ? static_cast<const uint16_t*>(pocket_data(t))[k]
                     : type == ET_CHAR8 || type == ET_WCHAR8 ? static_cast<const uint8_t*>(pocket_data(t))[k]
                                                            : 0x110000;
        if (c >= 0x110000) return std::u16string();
        utf16_append(s, c);
    }
    return s;
}

std::vector<version_text_row> kept_rows() {
    std::vector<version_text_row> rows;
    pocket* list = bind_version_list();
    // w[0] and w[1] are the row and column counts, read only after the rank is known to be 2.
    if (!list || pocket_type(list) != ET_NESTED || pocket_rank(list) != 2 || list->w[1] != 2) return rows;
    const word* items = static_cast<const word*>(pocket_data(list));
    // Cells lie row by row: row 3 has its id in cell 6 and its value in cell 7.
    for (uint64_t i = 0; i < list->w[0]; i++) rows.push_back({text_of(items[2 * i]), text_of(items[2 * i + 1])});
    return rows;
}

// Passed through the trapped runner's void pointer: keep reads rows, read_kind writes kind.
struct keeping {
    const std::vector<version_text_row>* rows;
    int kind;
};

// Allocating may signal: this runs trapped and owns nothing to destroy.
void read_kind(void* c) {
    pocket* record = bind_options();
    // Put together from single bytes, lowest first, so the field needs no alignment: bytes 2, 1,
    // 0, 0 give 258.
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(record)) + BIND_KIND;
    static_cast<keeping*>(c)->kind = int32_t(uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 |
                                             uint32_t(d[3]) << 24);
}

// A text as characters: a surrogate pair is one character.
pocket* chars(const std::u16string& s) {
    // This count must pair surrogates exactly as the filling loop does, since it sizes the array.
    // A pair and a letter are 3 units but n is 2; an unpaired surrogate counts as one character.
    size_t n = 0;
    for (size_t k = 0; k < s.size(); k++, n++)
        if (utf16_high(s[k]) && k + 1 < s.size() && utf16_low(s[k + 1])) k++;
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    uint32_t* d = static_cast<uint32_t*>(pocket_data(v));
    for (size_t k = 0; k < s.size(); k++) {
        uint32_t c = s[k];
        if (utf16_high(c) && k + 1 < s.size() && utf16_low(s[k + 1]))
            c = utf16_join(c, s[++k]);
        *d++ = c;
    }
    return v;
}

void keep(void* c) {
    const std::vector<version_text_row>& rows = *static_cast<keeping*>(c)->rows;
    if (rows.empty()) {
        bind_version_list_set(nullptr);
        return;
    }
    temps_node made;
    // The matrix is held by the node while the texts are allocated, and is reached through
    // made.pocket each time.
    temps_push(&made, pocket_alloc_matrix(ET_NESTED, rows.size(), 2));
    pocket* m;
    for (size_t i = 0; i < 2 * rows.size(); i++) {
        const version_text_row& r = rows[i / 2];
        // The new text is not held by a node, so nothing may allocate between making it and
        // storing it in its cell.
        pocket* t = chars(i % 2 ? r.value : r.id);
        m = as_pocket(made.pocket);   // the heap may have moved
        static_cast<word*>(pocket_data(m))[i] = as_word(t);
    }
    temps_pop(&made);
    bind_version_list_set(as_pocket(made.pocket));
    made.pocket = 0;
}

}  // namespace

int bound_file_dialog(HWND owner) {
    std::vector<version_text_row> rows = kept_rows();
    keeping k{&rows, -1};
    // If the read is trapped, kind keeps the -1 set above and the dialog still opens.
    edit_run_trapped(read_kind, &k);
    if (!version_dialog_edit(owner, k.kind, &rows)) return 0;
    // An error while keeping the list also answers 0, although the user pressed OK.
    return edit_run_trapped(keep, &k) == 0;
}
