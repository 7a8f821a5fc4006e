// The root's list of loaded type libraries (ListTypeLibs) and dropping one by
// name or LIBID (DeleteTypeLib): only a library nobody else holds goes; a
// library whose file was written again leaves the list for the next load.
#include <cstring>

#include "heap.h"
#include "root.h"
#include "tlib_lookup.h"
#include "tlib_records.h"
#include "tlib_unload.h"

namespace {

// A pair of two values (not counted by the caller).
pocket* pair_of(pocket* a, pocket* b) {
    temps_node ha, hb;
    temps_push(&ha, add_ref(a));
    temps_push(&hb, add_ref(b));
    pocket* p = pocket_alloc(ET_NESTED, 1, 2);
    temps_pop(&hb);
    temps_pop(&ha);
    word* d = static_cast<word*>(pocket_data(p));
    d[0] = ha.pocket, d[1] = hb.pocket;
    return p;
}

}  // namespace

pocket* tlib_loaded_list() {
    uint64_t n = 0;
    for (pocket* l = tlib_first_library(); l; l = as_pocket(tlib_next(l))) n++;
    temps_node h;
    temps_push(&h, pocket_alloc(ET_NESTED, 1, n));
    if (!n) {
        // the prototype: a pair of empty texts
        pocket* proto = pair_of(shared_empty_char(), shared_empty_char());
        static_cast<word*>(pocket_data(as_pocket(h.pocket)))[0] = as_word(proto);
    }
    for (uint64_t k = 0; k < n; k++) static_cast<word*>(pocket_data(as_pocket(h.pocket)))[k] = as_word(add_ref(shared_zero()));
    uint64_t i = 0;
    for (pocket* l = tlib_first_library(); l && i < n; i++) {
        temps_node hl;
        temps_push(&hl, add_ref(l));
        char16_t g16[40];
        GUID g = tlib_guid(l);
        StringFromGUID2(g, g16, 40);
        char t[40];
        for (int k = 0; k < 39; k++) t[k] = char(g16[k]);
        temps_node hn;
        temps_push(&hn, narrow_string_array(t));
        pocket* name = tlib_at(as_pocket(hl.pocket), L_NAME);
        pocket* p = pair_of(name ? name : shared_empty_char(), as_pocket(hn.pocket));
        temps_pop(&hn);
        release_slot(&hn.pocket);
        word* cell = &static_cast<word*>(pocket_data(as_pocket(h.pocket)))[i];
        release_slot(cell);
        *cell = as_word(p);
        l = as_pocket(tlib_next(as_pocket(hl.pocket)));
        temps_pop(&hl);
        release_slot(&hl.pocket);
    }
    temps_pop(&h);
    return as_pocket(h.pocket);
}

int tlib_unload_by_text(const char16_t* text, uint64_t n) {
    pocket* lib = nullptr;
    if (n && text[0] == u'{') {
        char16_t g16[40];
        GUID g;
        if (n < 40) {
            memcpy(g16, text, n * 2);
            g16[n] = 0;
            if (n == 38 && SUCCEEDED(IIDFromString(g16, &g))) lib = tlib_find_library(g, -1, 0);
        }
    } else {
        lib = tlib_find_library_by_name(text, n);
    }
    if (!lib) return -1;
    // the list's own reference only: nobody uses it
    if (lib->ref_count != 1) return 0;
    tlib_unload(lib);
    return 1;
}

pocket* tlib_retire(const GUID& libid) {
    pocket* lib = tlib_find_library(libid, -1, 0);
    if (!lib) return nullptr;
    tlib_records_epoch++;
    // the list's reference passes to the caller
    word* at = &root_slot(RS_TYPE_LIBRARIES);
    while (*at && as_pocket(*at) != lib) at = &tlib_next(as_pocket(*at));
    if (!*at) return nullptr;
    *at = tlib_next(lib);
    tlib_next(lib) = 0;
    return lib;
}

int tlib_unload_if_free(const GUID& libid) {
    pocket* lib = tlib_find_library(libid, -1, 0);
    if (!lib || lib->ref_count != 1) return 0;
    tlib_unload(lib);
    return 1;
}
