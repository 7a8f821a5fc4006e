// The workspace name and the current namespace's path for captions, read
// under the editor's error trap (reading ⎕WSID may convert its value).
#include "caption_text.h"
#include "editobj.h"
#include "names.h"
#include "pocket.h"
#include "syscmd.h"
#include "sysvars.h"
#include "text.h"

namespace {

struct name_job {
    char32_t* out;
    size_t cap, n;
};

void wsid_step(void* p) {
    name_job* j = static_cast<name_job*>(p);
    // the name as ⎕WSID reads it, without the workspace extension (a new
    // vector of count 0 when one was cut off: held, read and released)
    word w = wsid_without_extension();
    if (!is_pocket_word(w)) return;
    pocket* v = add_ref(as_pocket(w));
    if (is_simple_char_array(v)) {
        uint64_t count = pocket_element_count(v);
        for (uint64_t i = 0; i < count && j->n < j->cap; i++) j->out[j->n++] = char32_t(char_array_item_code(v, i));
    }
    release_word(w);
}

}  // namespace

size_t caption_workspace_name(char32_t* out, size_t cap) {
    name_job j{out, cap, 0};
    if (edit_run_trapped(wsid_step, &j)) return 0;
    return j.n;
}
