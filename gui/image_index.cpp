// ImageIndex and SelImageIndex as every class keeps them: origin 0 in the
// object table, given and read in the origin of where they are named.
#include "image_index.h"

#include <cmath>

#include "error.h"
#include "heap.h"
#include "kept_indices.h"
#include "gui_model.h"
#include "nspath.h"
#include "sysvars.h"

namespace {

constexpr int ID_IMAGEINDEX = 95, ID_SELIMAGEINDEX = 96;
constexpr int CLASS_MENU = 7, CLASS_MENUITEM = 8, CLASS_BUTTONEDIT = 89;

bool is_image_index(int id) { return id == ID_IMAGEINDEX || id == ID_SELIMAGEINDEX; }

// A menu entry and a ButtonEdit's button show one image.
bool one_index(int cls, int id) {
    return id == ID_IMAGEINDEX && (cls == CLASS_MENU || cls == CLASS_MENUITEM || cls == CLASS_BUTTONEDIT);
}

// Whole numbers in range, of rank at most 1.
bool whole_numbers(word v) {
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) > 1 || gui_is_text(v)) return false;
    uint64_t n = pocket_element_count(p);
    if (n && pocket_type(p) == ET_NESTED) return false;
    for (uint64_t i = 0; i < n; i++) {
        double x = gui_num_at(v, i);
        if (x != std::floor(x) || std::fabs(x) > 1e9) return false;
    }
    return true;
}

// v with d added to every element, as 32-bit integers of v's rank.
pocket* shifted(word v, int d) {
    uint64_t n = pocket_element_count(as_pocket(v));
    bool scalar = pocket_rank(as_pocket(v)) == 0;
    temps_node held;   // the new array may move v
    temps_push(&held, add_ref(as_pocket(v)));
    pocket* out = pocket_alloc_unsqueezable(ET_INT32, scalar ? 0 : 1, n);
    temps_pop(&held);
    int32_t* o = static_cast<int32_t*>(pocket_data(out));
    for (uint64_t i = 0; i < n; i++) o[i] = int32_t(gui_num_at(held.pocket, i)) + d;
    release_slot(&held.pocket);
    return out;
}

}  // namespace

int gui_index_origin() { return member_site_origin(); }

int gui_image_index_check(int cls, int id, word v) {
    if (!is_image_index(id) || !is_pocket_word(v)) return 0;
    if (!pocket_is_array(as_pocket(v))) return int(ERR_DOMAIN);
    if (pocket_rank(as_pocket(v)) > 1) return int(ERR_RANK);
    // an empty value is no image; anything else is whole numbers the controls can hold
    if (pocket_element_count(as_pocket(v)) && !whole_numbers(v)) return int(ERR_DOMAIN);
    if (one_index(cls, id) && pocket_element_count(as_pocket(v)) != 1) return int(ERR_LENGTH);
    return 0;
}

pocket* gui_image_index_kept(int cls, int id, word v, int io) {
    if (pocket* kept = gui_kept_index_value(cls, id, v, io)) return kept;
    if (!is_image_index(id) || !whole_numbers(v) || !pocket_element_count(as_pocket(v))) return nullptr;
    if (one_index(cls, id)) return int_scalar_from_i64(int64_t(gui_num_at(v, 0)) - io);
    return shifted(v, -io);
}

pocket* gui_image_index_shown(int n, int id, word v) {
    if (pocket* shown = gui_kept_index_shown(n, id, v)) return shown;
    if (!is_image_index(id)) return nullptr;
    int io = gui_index_origin();
    if (one_index(gui_class_of(n), id)) {
        // one index, -1 (no image) when none was given
        bool ok = v && whole_numbers(v) && pocket_element_count(as_pocket(v));
        return int_scalar_from_i64((ok ? int64_t(gui_num_at(v, 0)) : -1) + io);
    }
    if (!v || !whole_numbers(v) || !pocket_element_count(as_pocket(v))) return nullptr;
    return shifted(v, io);
}
