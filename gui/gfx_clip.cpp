// The Clip class's native part: the region it holds, empty when made and
// deleted with the object (no class may own a Clip: ⎕WC of one is refused).
#include <vector>

#include "../platform/gdi/gdi.h"
#include "gfx_objects.h"
#include "gui_class_hooks.h"
#include "gui_model.h"

namespace {

constexpr int GC_CLIP = 33;

struct clip_slot {
    int32_t serial = 0;
    HRGN region = 0;
};
std::vector<clip_slot> clips;  // by object number

void clip_stage(int, word) {}  // a Clip has no properties

void clip_created(int n) {
    int32_t* h = gui_head(n);
    if (!h || n < 1) return;
    if (clips.size() <= size_t(n)) clips.resize(size_t(n) + 1);
    clip_slot& s = clips[size_t(n)];
    if (s.region) DeleteObject(s.region);
    s.serial = h[H_SERIAL];
    s.region = CreateRectRgn(0, 0, 0, 0);
}

void clip_destroyed(int n) {
    if (n < 1 || size_t(n) >= clips.size()) return;
    clip_slot& s = clips[size_t(n)];
    if (s.region) DeleteObject(s.region);
    s = clip_slot{};
}

const gui_class_hook clip_row = {clip_stage, nullptr, clip_created, nullptr, nullptr, clip_destroyed,
                                 nullptr, nullptr, nullptr};

}  // namespace

HRGN gfx_clip_region(int clip) {
    int32_t* h = gui_head(clip);
    if (!h || clip < 1 || size_t(clip) >= clips.size() || h[H_CLASS] != GC_CLIP) return 0;
    const clip_slot& s = clips[size_t(clip)];
    return s.serial == h[H_SERIAL] ? s.region : 0;
}

void gfx_clip_install() { gui_class_hook_set(GC_CLIP, &clip_row); }
