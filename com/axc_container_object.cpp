// The ActiveXContainer object an exported control's Container property
// makes: a child of the control, named Container in the control's
// namespace, standing for the container whose site the control holds.
#include <vector>

#include "axc_control.h"
#include "axc_objects.h"
#include "names.h"
#include "nspath.h"
#include "../gui/gui_model.h"

namespace {

constexpr int GC_ACTIVEXCONTAINER = 74;

// Each container's control and the site record it took from it.
struct container_link {
    int32_t serial;
    int control;
    IUnknown** site;
};
std::vector<container_link>& links = *new std::vector<container_link>;

container_link* link_of(int k) {
    if (gui_class_of(k) != GC_ACTIVEXCONTAINER || size_t(k) >= links.size()) return nullptr;
    container_link* l = &links[size_t(k)];
    return l->serial == gui_head(k)[H_SERIAL] ? l : nullptr;
}

}  // namespace

int activex_container_object(int n) {
    pocket* ns = gui_space_of_object(n);
    if (!ns || gui_class_of(n) != GC_ACTIVEXCONTROL) return 0;
    temps_node held;
    temps_push(&held, add_ref(ns));
    push_space_frame();
    set_current_space(held.pocket);
    // the name Container of the control's namespace becomes the new namespace
    int64_t steps = walk_path_text(U"Container", 9, 1, 1, nullptr, nullptr);
    temps_node space;
    temps_push(&space, steps == 1 ? add_ref(current_space()) : nullptr);
    pop_space_frame();
    int k = 0;
    if (space.pocket) {
        // a container made before gives way to the new one
        if (int old = gui_object_of_space(as_pocket(space.pocket))) gui_drop_record(old);
        k = gui_new_record(GC_ACTIVEXCONTAINER, n, space_path_vector(as_pocket(space.pocket)));
        gui_link_space(as_pocket(space.pocket), k);
        if (links.size() <= size_t(k)) links.resize(size_t(k) + 1, container_link{0, 0, nullptr});
        links[size_t(k)] = container_link{gui_head(k)[H_SERIAL], n, activex_site_record(n)};
    }
    temps_pop(&space);
    release_slot(&space.pocket);
    temps_pop(&held);
    release_slot(&held.pocket);
    return k;
}

bool activex_container_current(int k, bool refresh) {
    container_link* l = link_of(k);
    if (!l) return false;
    if (!refresh) l->site = activex_site_record(l->control);
    return l->site && l->site == activex_site_record(l->control);
}

IUnknown** activex_container_site(int k) {
    container_link* l = link_of(k);
    return l ? l->site : nullptr;
}
