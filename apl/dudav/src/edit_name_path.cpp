// The editor's check of a new name for an edited object: the path walked
// element by element under a space frame, the current namespace kept.
#include "edit_name_path.h"
#include "editobj.h"
#include "names.h"
#include "nspath.h"

namespace {

struct path_job {
    const char32_t* name;
    size_t n;
    int resolves;
};

void walk_step(void* p) {
    path_job* j = static_cast<path_job*>(p);
    push_space_frame();
    const char32_t* last = nullptr;
    uint64_t last_n = 0;
    // an undefined element met is expunged again by the walk
    if (walk_path_text(j->name, j->n, 0, 0, &last, &last_n) >= 0 && last_n > 0) {
        resolve_path_element_strict(last, last_n);  // not # ## ⎕SE: a name, made when missing
        j->resolves = 1;
    }
    pop_space_frame();
}

}  // namespace

int edit_name_path_resolves(const char32_t* name, size_t n) {
    path_job j{name, n, 0};
    if (edit_run_trapped(walk_step, &j)) return 0;
    return j.resolves;
}
