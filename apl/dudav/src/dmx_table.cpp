// I-beam 510 (and 2031 with 2): the diagnostic message catalogue as an
// array, one (category, category name, place in category, format) per id.
#include "dmx.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "root.h"

namespace {

void put(word vec, uint64_t i, pocket* p) { static_cast<word*>(pocket_data(as_pocket(vec)))[i] = as_word(p); }

void message_table() {
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, DMX_MESSAGE_COUNT + 1));
    for (int id = 0; id <= DMX_MESSAGE_COUNT; id++) {
        const char16_t* format = u"%ls";
        uint32_t index = 0, category = 0;
        if (id) dmx_catalogue_lookup(id, &format, &index, &category);
        // the entry is held by the result before it is filled; every item
        // is made before the entry is read again
        pocket* entry = pocket_alloc(ET_NESTED, 1, 4);
        put(Rslt.pocket, uint64_t(id), entry);
        for (int k = 0; k < 4; k++) {
            pocket* x = k == 0 ? int_scalar_from_i64(category)
                      : k == 1 ? wide_string_array(dmx_category_name(category))
                      : k == 2 ? int_scalar_from_i64(index)
                               : wide_string_array(format);
            put(static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[id], uint64_t(k), x);
        }
    }
}

}  // namespace

void dmx_table_install() { ibeam_install(510, message_table); }
