// Whether a name the editor is asked to open leads to the object a window
// already shows, however it is named: the same name, or the namespace a
// script window shows.
#include "editobj.h"
#include "editobj_parts.h"
#include "heap.h"
#include "names.h"
#include "oo.h"

namespace {

struct same_job {
    const char32_t *shown, *asked;
    size_t shown_length, asked_length;
    bool script;  // the window shows a script
    bool same;
};

// The node the name reaches (a name that stands for another followed) into
// the slot, counted; the namespace its value designates into the other.
void reach(const char32_t* s, size_t n, temps_node* node, temps_node* space) {
    long at = edit_enter_name_space(s, n);
    if (at < 0) return;
    pocket* p = edit_name_node(s + at, n - size_t(at), false);
    if (p) p = follow_links(p);
    if (p) {
        node->pocket = as_word(add_ref(p));
        word v = sn_value(p);
        pocket* ns = is_pocket_word(v) ? space_of_ref(v) : nullptr;
        if (ns && is_namespace_pocket(ns)) space->pocket = as_word(add_ref(ns));
    }
    if (at > 0) pop_space_frame();
}

void same_step(void* ctx) {
    auto* j = static_cast<same_job*>(ctx);
    temps_node shown_node, shown_space, asked_node, asked_space;
    temps_push(&shown_node, nullptr);
    temps_push(&shown_space, nullptr);
    temps_push(&asked_node, nullptr);
    temps_push(&asked_space, nullptr);
    reach(j->shown, j->shown_length, &shown_node, &shown_space);
    reach(j->asked, j->asked_length, &asked_node, &asked_space);
    j->same = (shown_node.pocket && shown_node.pocket == asked_node.pocket) ||
              (j->script && shown_space.pocket && shown_space.pocket == asked_space.pocket);
    temps_release_above(shown_node.link);
}

}  // namespace

bool edit_object_same(const char32_t* shown, size_t n, bool script, const char32_t* asked, size_t m) {
    same_job j{shown, asked, n, m, script, false};
    if (edit_run_trapped(same_step, &j)) return false;
    return j.same;
}
