// While the user moves or sizes a window, its object's Configure callback
// runs at once: it may let the rectangle be, refuse it or give another
// (its message back). Outside those loops the event waits in the queue.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "gui_script_support.h"

namespace gui_configure_now_test {

namespace {

std::string seen() {
    pocket* node = test_support::find(u"seen");
    if (!node || !is_pocket_word(sn_value(node))) return "none";
    word v = sn_value(node);
    std::string s;
    for (uint64_t i = 2; i < 6 && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && i < gui_count(v); i++)
        s += (i > 2 ? " " : "") + std::to_string(int(gui_num_at(gui_items(v)[i], 0)));
    store_counted(&sn_value(node), 0);
    return s;
}

std::string place(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

std::string moves() {
    int f = gui_script_support::object(u"F"), b = gui_script_support::object(u"F.B");
    HWND w = HWND(gui_window_handle(f));
    if (!w) return "no form";
    std::string out;
    // the scope: a sized object's children are in it, a moved object alone
    gui_sizing_object = f;
    out += std::to_string(object_in_drag_scope(f)) + std::to_string(object_in_drag_scope(b));
    gui_sizing_object = 0;
    gui_moving_object = f;
    out += std::to_string(object_in_drag_scope(f)) + std::to_string(object_in_drag_scope(b)) + " ";
    RECT r;
    GetWindowRect(w, &r);
    // answers: go ahead, refuse, another rectangle
    for (int ans : {1, 0, 2}) {
        test_support::name_holding("ans", float_scalar(ans));
        SetWindowPos(w, 0, r.left + 10, r.top + 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        out += seen() + " > " + place(w) + "; ";
        GetWindowRect(w, &r);
    }
    // outside the loop the callback waits for the queue
    gui_moving_object = 0;
    SetWindowPos(w, 0, r.left + 10, r.top + 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    out += seen() + " > " + place(w);
    return out;
}

}  // namespace

TEST(GuiConfigureNow, InAMoveTheCallbackAnswersAtOnce) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 100 200)('Posn' 50 40)",
        U"'F.B'⎕WC'Button'('Posn' 10 10)",
        U"⎕FX'r←cfg m' 'seen←m' 'r←ans' '→(ans≠2)/0' 'm[4 5]←300 150' 'r←m'",
        U"'F'⎕WS'Event' 'Configure' 'cfg'",
        nullptr};
    // the message holds the client area's y x height width; the window's frame adds 4 and 23, 8 and 31
    EXPECT_EQ(gui_script_support::run(s, moves), "1110 55 50 100 200 > 46,28 208x131; 60 60 100 200 > 46,28 208x131; "
                                                 "60 60 100 200 > 296,33 208x181; none > 306,38 208x181");
}

}  // namespace gui_configure_now_test
