// Where a CoolBand goes in its bar when it is made: at the Index given, or,
// when its record keeps its place, after every band there whose kept place
// comes before its own, so a loaded or copied bar stands as it was saved.
#include <algorithm>
#include <cstdint>

#include "bar_objects.h"
#include "gui_model.h"
#include "kept_indices.h"
#include "../platform/comctl/bar_controls.h"

namespace {

constexpr int ID_INDEX = 174;

// The place a band's record keeps or was given, -1 for the end.
int kept_place(int band) {
    word v = gui_other_value(band, ID_INDEX);
    if (!v) return -1;
    bool ok;
    int64_t at = gui_int_of(v, &ok) - gui_kept_index_origin(band);
    return ok && at >= -1 ? int(std::min<int64_t>(at, INT32_MAX)) : -1;
}

bool place_kept(int band) {
    int32_t* h = gui_head(band);
    return h && (h[H_FLAGS] & OF_BAND_PLACE_KEPT);
}

}  // namespace

void coolband_place(int band) {
    HWND bar = HWND(gui_window_handle(gui_parent_of(band)));
    int at = kept_place(band);
    bool kept = place_kept(band);
    if (kept && at >= 0) {
        // the bands come one at a time, in no order of their places
        int count = bar ? int(SendMessageW(bar, RB_GETBANDCOUNT, 0, 0)) : 0;
        int before = 0;
        for (int i = 0; i < count; i++) {
            int other = coolband_object_at(bar, i);
            if (gui_class_of(other) == BC_COOLBAND && unsigned(kept_place(other)) < unsigned(at)) before++;
        }
        at = before;
    }
    coolband_insert(band, at);
    bool ok;
    if (gui_given(band, PX_VISIBLE) && !gui_int_of(gui_value(band, REC_PROPS + PX_VISIBLE), &ok)) coolband_show(band, false);
    // a band given its place, or one of an older record: the others' places change
    if (!kept) coolbar_record_order(bar);
}
