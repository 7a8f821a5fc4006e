// Property names that carry their indices, Name[2;abc]: the arguments of the
// property call built from the index texts (numbers where a text is one
// whole number) and the value to assign.
#include "../gui/gui_model.h"
#include "ap.h"
#include "error.h"
#include "numread.h"
#include "ole_client.h"

namespace {

// One index text: a numeric scalar when the whole text is a number, else
// the characters themselves.
pocket* index_item(const char16_t* text, uint64_t n) {
    parsed_number v;
    uint64_t used = 0;
    if (n && parse_number_text16(&v, &apl_real_syntax, text, n, &used, NUMREAD_FLOAT) == NUMREAD_OK && used == n) {
        temps_node h;
        temps_push(&h, float_scalar(v.re));
        squeeze_array(as_pocket(h.pocket));
        temps_pop(&h);
        return as_pocket(h.pocket);
    }
    pocket* t = pocket_alloc(ET_WCHAR16, 1, n);
    for (uint64_t i = 0; i < n; i++) static_cast<char16_t*>(pocket_data(t))[i] = text[i];
    return t;
}

}  // namespace

void ocx_parse_indexed_name(const char16_t* name, word value) {
    uint64_t open = 0;
    while (name[open] && name[open] != u'[') open++;
    release_register(Rarg);
    if (!name[open]) {
        if (!value) return;
        temps_node hv;
        temps_push(&hv, add_ref(as_pocket(value)));
        pocket* v = pocket_alloc(ET_NESTED, 1, 1);
        temps_pop(&hv);
        gui_items(as_word(v))[0] = hv.pocket;
        Rarg.pocket = as_word(v);
        return;
    }
    const char16_t* at = name + open + 1;
    if (!*at || *at == u']') signal_error(ERR_DOMAIN, 0, 0, "ocxprops", __LINE__);
    uint64_t indices = 1;
    for (const char16_t* c = at; *c && *c != u']'; c++) indices += *c == u';';
    uint64_t count = indices + (value ? 1 : 0);
    // the value is held where the compactor finds it; the vector is built
    // in Rarg, where it stays counted while the index texts are read
    temps_node hv;
    temps_push(&hv, value ? add_ref(as_pocket(value)) : nullptr);
    pocket* v = pocket_alloc(ET_NESTED, 1, count);
    for (uint64_t i = 0; i < count; i++) gui_items(as_word(v))[i] = as_word(add_ref(shared_zero()));
    Rarg.pocket = as_word(v);
    temps_pop(&hv);
    if (value) {
        word* last = &gui_items(Rarg.pocket)[count - 1];
        release_slot(last);
        *last = hv.pocket;   // its count moves in
    }
    for (uint64_t k = 0; k < indices; k++) {
        uint64_t n = 0;
        while (at[n] && at[n] != u';' && at[n] != u']') n++;
        pocket* item = index_item(at, n);
        word* cell = &gui_items(Rarg.pocket)[k];
        release_slot(cell);
        *cell = as_word(item);
        at += n;
        if (*at == u';') at++;
    }
}
