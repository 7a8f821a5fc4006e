// ⎕REFS: the names a defined function, operator or dfn refers to, one per
// row of a sorted character matrix.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "nameclass.h"
#include "dfn.h"
#include "error.h"
#include "fnbody.h"
#include "names.h"
#include "nspath.h"
#include "op.h"
#include "text.h"
#include "tokens.h"

namespace {

// Takes a function value or the text of a name and turns the names the function refers to into a
// blank-padded matrix with sorted rows. refs_of_value chooses by the kind of value between its
// name list, a single node and an empty matrix; names_matrix then measures, allocates, fills and
// sorts. An allocation may move what a pointer refers to, so names_matrix holds its source on the
// temps chain and reads it back from there.
const char SRC[] = "qsym";

void result_of(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// The names of list (a name list whose constant holders are skipped), or
// only node when given; rows sorted.
void names_matrix(pocket* list, pocket* node) {
    temps_node hold;
    temps_push(&hold, add_ref(list ? list : node));
    uint64_t entries = list ? name_list_count(list) : 1;
    uint64_t count = 0, longest = 0;
    for (uint64_t k = 0; k < entries; k++) {
        word e = list ? pocket_item(list, k) : as_word(node);
        // This test must stay the same as the one in the filling loop: count sizes the matrix, and
        // a row written but not counted would run past its end.
        if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) continue;
        const char16_t* t = sn_name(follow_links(as_pocket(e)));
        uint64_t n = str16_length(t);
        count++;
        if (n > longest) longest = n;
    }
    pocket* m = pocket_alloc_matrix(ET_WCHAR16, count, longest);
    // Read back from hold, as allocating m may have moved them.
    list = list ? as_pocket(hold.pocket) : nullptr;
    node = list ? nullptr : as_pocket(hold.pocket);
    char16_t* rows = static_cast<char16_t*>(pocket_data(m));
    // filled in list order, then sorted; nothing allocates meanwhile
    char16_t* row = rows;
    for (uint64_t k = 0; k < entries; k++) {
        word e = list ? pocket_item(list, k) : as_word(node);
        if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) continue;
        const char16_t* t = sn_name(follow_links(as_pocket(e)));
        uint64_t n = str16_length(t);
        memcpy(row, t, n * sizeof(char16_t));
        // Short names are filled up with blanks: 'ab' beside 'total' takes 5 columns, 3 of them
        // blank.
        for (uint64_t i = n; i < longest; i++) row[i] = u' ';
        row += longest;
    }
    if (count > 1 && longest) {
        uint64_t* order = static_cast<uint64_t*>(malloc(count * sizeof(uint64_t)));
        char16_t* copy = static_cast<char16_t*>(malloc(count * longest * sizeof(char16_t)));
        if (!order || !copy) system_error(1);
        // order[i] becomes the row that belongs at place i: for sum, avg it ends as 1, 0. Rows
        // compare by character code, so Z comes before a.
        for (uint64_t i = 0; i < count; i++) order[i] = i;
        // a stable sort keeps equal names in list order, as a grade does
        std::stable_sort(order, order + count, [rows, longest](uint64_t a, uint64_t b) {
            return std::lexicographical_compare(rows + a * longest, rows + (a + 1) * longest, rows + b * longest,
                                                rows + (b + 1) * longest);
        });
        // Rows are placed from a copy, because moving them within the matrix would overwrite some
        // still to be placed.
        memcpy(copy, rows, count * longest * sizeof(char16_t));
        for (uint64_t i = 0; i < count; i++)
            memcpy(rows + i * longest, copy + order[i] * longest, longest * sizeof(char16_t));
        free(order);
        free(copy);
    }
    temps_pop(&hold);
    release_word(hold.pocket);
    result_of(m);
}

// The names a function value refers to.
void refs_of_value(word v, pocket* node) {
    // A value that is no pocket has no name list to read, and the answer has 0 rows and 0 columns.
    if (!is_pocket_word(v)) {
        result_of(pocket_alloc_matrix(ET_WCHAR16, 0, 0));
        return;
    }
    pocket* p = as_pocket(v);
    switch (pocket_kind_of(p)) {
    case KIND_EIGHT_REF:
        // a function locked against display shows only its own name
        if (record_source_hidden(p)) names_matrix(nullptr, function_value_node(p));
        else names_matrix(record_name_list(p), nullptr);
        return;
    case KIND_INTERP_RECORD:
        if (!is_dfn_record(p)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1242);
        names_matrix(as_pocket(pword(p, DW_NAMES)), nullptr);
        return;
    case KIND_VARIANT:
        // node is set only when the argument was a name; a value of this kind passed directly has
        // no name to show.
        if (!node) signal_error(ERR_DOMAIN, 0, 0, SRC, 1260);
        names_matrix(nullptr, node);
        return;
    case KIND_TOKEN_POCKET: result_of(pocket_alloc_matrix(ET_WCHAR16, 0, 0)); return;
    default: signal_error(ERR_DOMAIN, 0, 0, SRC, 1260);
    }
}

}  // namespace

void quad_refs() {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1212);
    pocket* a = as_pocket(Rarg.pocket);
    if (!pocket_is_array(a)) {
        // a function value itself
        temps_node hold;
        temps_push(&hold, nullptr);
        // The reference moves from the register to hold; Rarg is cleared so that it is not
        // released twice.
        hold.pocket = Rarg.pocket;
        Rarg.pocket = 0;
        Rarg.accessor = 0;
        refs_of_value(hold.pocket, nullptr);
        temps_pop(&hold);
        release_word(hold.pocket);
        return;
    }
    if (!is_simple_char_array(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1212);
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, SRC, 1213);
    char32_t text[PATH_TEXT_MAX];
    uint64_t n = path_text_of(a, text, PATH_TEXT_MAX);
    pocket* node = lookup_name_text(text, n, ET_WCHAR32, 0);
    // An unknown name counts as undefined and gets the same DOMAIN ERROR as a name of another
    // class.
    unsigned cls = node ? sn_class(node) : NC_UNDEFINED;
    if (cls != NC_FUNCTION && cls != NC_OPERATOR) signal_error(ERR_DOMAIN, 0, 0, SRC, 1223);
    release_register(Rarg);
    refs_of_value(sn_value(node), node);
}
