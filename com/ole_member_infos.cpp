// The kept records of COM member functions, in a workspace root slot so that
// the heap keeps them where it moves them. They hold no reference to any
// object: a function made from one holds its object itself.
#include "ole_member_infos.h"

#include <cstring>

#include "../gui/gui_model.h"
#include "ap.h"
#include "heap.h"
#include "root.h"

word ole_member_info_of(int row, int32_t id) {
    word t = root_slot(RS_COM_MEMBER_INFOS);
    if (!is_pocket_word(t) || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY ||
        uint64_t(row) >= pocket_element_count(as_pocket(t)))
        return 0;
    word info = gui_items(t)[row];
    // the row may have served another member since (or another session, in a
    // loaded workspace)
    if (!is_pocket_word(info) || pocket_kind_of(as_pocket(info)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(info)) != 2)
        return 0;
    word text = gui_items(info)[0], numbers = gui_items(info)[1];
    if (!is_pocket_word(text) || !is_pocket_word(numbers) || pocket_type(as_pocket(text)) != ET_WCHAR16 ||
        pocket_type(as_pocket(numbers)) != ET_INT32 || pocket_element_count(as_pocket(numbers)) < 1)
        return 0;
    return static_cast<const int32_t*>(pocket_data(as_pocket(numbers)))[0] == id ? info : 0;
}

word ole_member_info(int row, const char16_t* name, int32_t id) {
    word info = ole_member_info_of(row, id);
    if (!info) return 0;
    // the record must name this member
    word text = gui_items(info)[0];
    uint64_t n = pocket_element_count(as_pocket(text));
    const char16_t* units = static_cast<const char16_t*>(pocket_data(as_pocket(text)));
    for (uint64_t i = 0; i < n; i++)
        if (units[i] != name[i]) return 0;
    return name[n] ? 0 : info;
}

void ole_member_info_keep(int row, int rows, pocket* f) {
    word t = root_slot(RS_COM_MEMBER_INFOS);
    temps_node hf;
    temps_push(&hf, add_ref(f));
    if (!is_pocket_word(t) || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(t)) != uint64_t(rows)) {
        pocket* v = pocket_alloc(ET_NESTED, 1, uint64_t(rows));
        for (int i = 0; i < rows; i++) gui_items(as_word(v))[i] = as_word(add_ref(shared_zero()));
        release_slot(&root_slot(RS_COM_MEMBER_INFOS));
        root_slot(RS_COM_MEMBER_INFOS) = as_word(v);
        t = as_word(v);
    }
    word* cell = &gui_items(t)[row];
    release_slot(cell);
    *cell = as_word(add_ref(as_pocket(external_function_info(as_pocket(hf.pocket)))));
    temps_pop(&hf);
    release_slot(&hf.pocket);
}
