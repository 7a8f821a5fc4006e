// A Clip as the parent of graphical objects: drawing a child into it only
// measures the child, and the Clip's region keeps what the children allow.
#include "gfx_objects.h"

void gfx_clip_child_drawn(int clip, int child) {
    HRGN own = gfx_clip_region(clip);
    if (!own) return;
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    // the lowest layer keeps only what it covers; a higher one cuts its area out
    if (gfx_measure(child, part)) CombineRgn(own, own, part, gfx_ontop_of(child) == 0 ? RGN_AND : RGN_DIFF);
    DeleteObject(part);
}
