// Docking of GUI objects in a child session: the docking events raised at
// once with their messages and the answers of their callbacks, a returned
// message changing the side and rectangle, the engine told of Dockable,
// drops that are refused or keep the object in its host, and the versions of
// an object that docking turns from one class into another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gui/dock_state.h"
#include "../../gui/gui_class_hooks.h"
#include "../../session/dock.h"
#include "../../gui/gui_docking.h"
#include "../../platform/comctl/tab_model.h"
#include "../../platform/windows/window_extras.h"
#include "gui_script_support.h"

namespace gui_docking_test {

namespace {

// Runs APL scripts that build forms, subforms, cool bars and tab controls, then docks and floats
// them from C++ and checks what became of them. The function given to gui_script_support::run
// works on the objects the script left and returns its findings as one string, which the test
// compares outside. Some tests raise a single event with dock_event, some call dock_object with a
// filled request, and some send the docking manager's offer message to the form's window. The
// callbacks leave their message in the variable seen, or count their calls in moves, for the C++
// side to read. Drop rectangles are in screen coordinates, while the messages give positions
// inside the host, row first.
std::string engine_calls;

// Stands in for the engine's registration call. A negative code only asks whether the key is
// registered, 0 removes it and another code adds it; the answer is the state before the call.
bool fake_docker_set(HWND, int32_t key, int code) {
    static std::vector<int32_t> registered;
    bool was = false;
    for (int32_t k : registered) was |= k == key;
    // A query returns before the log is written, so engine_calls holds only the calls that set
    // something.
    if (code < 0) return was;
    engine_calls += std::to_string(key) + ":" + std::to_string(code) + " ";
    if (code == 0) std::erase(registered, key);
    else if (!was) registered.push_back(key);
    return was;
}

// Has to be in place before the script sets Dockable, or those calls would not be in the log.
void fake_engine() {
    dock_engine.docker_set = fake_docker_set;
    dock_engine.host_set = nullptr;
}

void set_number(const char* name, double x) {
    test_support::name_holding(name, float_scalar(x));
}

// The variable's items as text: numbers with blanks, texts as they are, items apart by "|".
std::string shown(word v);
// Works together with shown: a nested item goes back to shown and comes out in parentheses, so the
// depth of a message can be seen in the text.
std::string item_text(word v) {
    if (!is_pocket_word(v)) return "?";
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) return "(" + shown(v) + ")";
    if (gui_is_text(v)) {
        std::string s;
        static char32_t t[256];
        uint64_t n = gui_text(v, t, 256);
        // Each character is narrowed to one byte, which is enough for the plain ASCII names and
        // captions used here.
        for (uint64_t i = 0; i < n; i++) s += char(t[i]);
        return "'" + s + "'";
    }
    std::string s;
    // Fractions are cut off, so the expected texts hold whole pixels only.
    for (double x : test_support::values(p)) s += (s.empty() ? "" : " ") + std::to_string(int(x));
    return s;
}
std::string shown(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) return item_text(v);
    std::string s;
    for (uint64_t i = 0; i < pocket_element_count(as_pocket(v)); i++)
        s += (i ? "|" : "") + item_text(gui_items(v)[i]);
    return s;
}

std::string seen() {
    pocket* node = test_support::find(u"seen");
    std::string s = node && is_pocket_word(sn_value(node)) ? shown(sn_value(node)) : "none";
    // Reading empties the variable. If the next callback does not run, the next call gives "none"
    // rather than the old message.
    if (node) store_counted(&sn_value(node), 0);
    return s;
}

// Turns a client point of an object's window into screen coordinates. It takes x first, the
// reverse of the Posn and message order.
POINT screen_of(int n, int x, int y) {
    POINT p{x, y};
    ClientToScreen(HWND(gui_window_handle(n)), &p);
    return p;
}

}  // namespace

TEST(GuiDocking, EventsRaisedAtOnceAndTheirAnswers) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Posn' 10 20)('Size' 200 300)",
        U"'F.S'⎕WC'SubForm'('Coord' 'Pixel')('Posn' 0 0)('Size' 50 50)",
        U"⎕FX'r←answer m' 'seen←m' 'r←ans'",
        U"⎕FX'quiet m' 'seen←m'",
        U"⎕FX'r←fails m' 'r←÷0'",
        U"⎕FX'r←back m' 'seen←m' 'm[4]←12' 'm[7]←⊂5 6 30 40' 'r←m'",
        U"'F'⎕WS'Event' ('DockMove' 'answer')('DockAccept' 'quiet')",
        U"'F.S'⎕WS'Event' 'DockRequest' 'fails'",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        int f = gui_script_support::object(u"F"), sub = gui_script_support::object(u"F.S");
        std::string out;
        // The cursor is at client x 5, y 7, and the rectangle runs from (10, 20) to (110, 70). The
        // message gives these as 7, 5 and 20 10 50 100: top, left, height 70 - 20, width 110 - 10.
        POINT at = screen_of(f, 5, 7), corner = screen_of(f, 10, 20), far = screen_of(f, 110, 70);
        // Builds a new record for each row, because an event can write a changed side and
        // rectangle back into the one it is given.
        auto drop = [&](int32_t side) { return dock_drop_record{side, RECT{corner.x, corner.y, far.x, far.y}, at, sub}; };
        struct row {
            double ans;
            int32_t side;
        } rows[] = {{0, 3}, {1, 3}, {1, -1}, {7, 9}};
        for (const row& r : rows) {
            set_number("ans", r.ans);
            dock_drop_record d = drop(r.side);
            int answer = dock_event(f, sub, EV_DOCK_MOVE, &d);
            out += std::to_string(answer) + " " + seen() + "\n";
        }
        return out;
    });
    EXPECT_EQ(got,
              "-1 'F'|'DockMove'|'F.S'|'Top'|7|5|20 10 50 100\n"
              "1 'F'|'DockMove'|'F.S'|'Top'|7|5|20 10 50 100\n"
              "-1 'F'|'DockMove'|'F.S'|'None'|7|5|20 10 50 100\n"
              "1 'F'|'DockMove'|'F.S'|'Bottom'|7|5|20 10 50 100\n");
}

TEST(GuiDocking, ReturnedMessagesNoResultsFailuresAndTargets) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Posn' 10 20)('Size' 200 300)",
        U"'F.S'⎕WC'SubForm'('Coord' 'Pixel')('Posn' 0 0)('Size' 50 50)",
        U"⎕FX'quiet m' 'seen←m'",
        U"⎕FX'r←fails m' 'r←÷0'",
        U"⎕FX'r←back m' 'seen←m' 'm[4]←12' 'm[7]←⊂5 6 30 40' 'r←m'",
        U"'F'⎕WS'Event' ('DockMove' 'back')('DockAccept' 'quiet')",
        U"'F.S'⎕WS'Event' 'DockRequest' 'fails'",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        int f = gui_script_support::object(u"F"), sub = gui_script_support::object(u"F.S");
        std::string out;
        POINT at = screen_of(f, 5, 7), corner = screen_of(f, 10, 20), far = screen_of(f, 110, 70);
        dock_drop_record d{3, RECT{corner.x, corner.y, far.x, far.y}, at, sub};
        int answer = dock_event(f, sub, EV_DOCK_MOVE, &d);
        // The callback returns 5 6 30 40, read as top, left, height, width. So the corners are (6,
        // 5) and (6 + 40, 5 + 30) = (46, 35) in the form's client area.
        POINT moved = screen_of(f, 6, 5), moved_far = screen_of(f, 46, 35);
        out += std::to_string(answer) + " side " + std::to_string(d.side) + " rect " +
               (d.rect.left == moved.x && d.rect.top == moved.y && d.rect.right == moved_far.x &&
                        d.rect.bottom == moved_far.y
                    ? "moved"
                    : "kept") +
               "\n";
        // no result, a failing callback (DockRequest goes to the dragged object), no handler
        d = dock_drop_record{3, RECT{corner.x, corner.y, far.x, far.y}, at, sub};
        // The callback quiet has no result, which counts as 0; the text from seen proves that it
        // did run.
        answer = dock_event(f, sub, EV_DOCK_ACCEPT, &d);
        out += std::to_string(answer) + " " + seen() + "\n";
        // The callback divides by zero, and the failure comes back as -1, the same answer as a
        // refusal.
        answer = dock_event(f, sub, EV_DOCK_REQUEST, &d);
        out += std::to_string(answer) + "\n";
        // The two objects change places: the subform has no DockAccept handler, and an event
        // without one answers 0 like a callback without a result.
        answer = dock_event(sub, f, EV_DOCK_ACCEPT, &d);
        out += std::to_string(answer) + "\n";
        return out;
    });
    EXPECT_EQ(got,
              "1 side 12 rect moved\n"
              "0 'F'|'DockAccept'|'F.S'|'Top'|7|5|20 10 50 100\n"
              "-1\n"
              "0\n");
}

TEST(GuiDocking, DockableTellsTheEngineAndDropsStayInTheirHost) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Posn' 10 20)('Size' 200 300)",
        U"'F.S'⎕WC'SubForm'('Coord' 'Pixel')('Posn' 0 0)('Size' 50 50)('Dockable' 'Always')",
        U"'F.S'⎕WS'Dockable' 'Always'",
        U"'F.S'⎕WS'Dockable' 'Disabled'",
        U"'F.S'⎕WS'Dockable' 'Never'",
        U"'F.S'⎕WS'Dockable' 'Never'",
        U"'G'⎕WC'Form'",
        U"'F.T'⎕WC'ToolControl'",
        U"⎕FX'r←refuse m' 'r←0'",
        U"'F.S'⎕WS'Event' 'DockEnd' 1",
        U"'F.U'⎕WC'SubForm'('Event' ('DockRequest' 'refuse')('DockStart' 'refuse'))",
        nullptr};
    std::string got = gui_script_support::run(
        s,
        [] {
            int f = gui_script_support::object(u"F"), sub = gui_script_support::object(u"F.S");
            int g = gui_script_support::object(u"G"), tool = gui_script_support::object(u"F.T");
            // The script has five Dockable settings for F.S but the log has three calls: Always
            // twice gives one 3:1, Disabled gives 3:2, and Never twice gives one 3:0. A setting
            // that changes nothing is not sent again.
            std::string out = engine_calls + "\n";
            POINT a = screen_of(f, 30, 40);
            // The drop asks for side 12 and a rectangle 60 wide and 80 high at client (30, 40) of
            // the form; the request below repeats the same place as corner and size.
            dock_drop_record d{12, RECT{a.x, a.y, a.x + 60, a.y + 80}, a, sub};
            gui_dock_request r{a.x, a.y, 60, 80, HWND(gui_window_handle(f)), 0, -1, a, 0, &d};
            // a ToolControl never changes its place
            (void)g;
            out += std::to_string(dock_object(tool, &r)) + " ";
            // a drop in the host it has: docked on the side, moved there, DockEnd queued
            intptr_t w = dock_object(sub, &r);
            RECT now;
            // Offsets are taken from the requested corner, so 0 0 and a width of 60 mean the
            // window went where the drop said.
            GetWindowRect(HWND(w), &now);
            out += std::string(w == intptr_t(gui_window_handle(sub)) ? "own" : "other") + " " +
                   std::to_string(now.left - a.x) + " " + std::to_string(now.top - a.y) + " " +
                   std::to_string(now.right - now.left) + " side " +
                   std::to_string(int32_t(docking_word(sub) & DW_SIDE)) + " docked " +
                   std::to_string((docking_word(sub) & DW_DOCKED) ? 1 : 0) + "\n";
            // a DockRequest that answers 0 leaves it where it was
            int u = gui_script_support::object(u"F.U");
            // The record and the request are used again for the second subform, so the dragged
            // object in the record must be changed as well as the argument.
            d.object = u;
            out += std::to_string(dock_object(u, &r)) + " docked " +
                   std::to_string((docking_word(u) & DW_DOCKED) ? 1 : 0) + "\n";
            // the drag frame asks the dragged window whether it may start
            constexpr unsigned MAY_START = 3128;
            // The DockStart callback of F.U returns 0 and its window answers -1; F.S has no such
            // callback and answers 1.
            out += "start " + std::to_string(SendMessageW(HWND(gui_window_handle(u)), MAY_START, 0, 0)) + " " +
                   std::to_string(SendMessageW(HWND(gui_window_handle(sub)), MAY_START, 0, 0)) + "\n";
            return out;
        },
        false, fake_engine);
    EXPECT_EQ(got,
              "3:1 3:2 3:0 \n"
              "-1 own 0 0 60 side 12 docked 1\n"
              "-1 docked 0\n"
              "start -1 1\n");
}

TEST(GuiDocking, AFormDocksIntoAnotherAsASubFormAndFloatsBackAsAForm) {
    static const char32_t* const s[] = {
        U"'G'⎕WC'Form'('Coord' 'Pixel')('Posn' 10 20)('Size' 300 400)",
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Posn' 50 60)('Size' 100 150)('Caption' 'Tools')",
        U"'F.B'⎕WC'Button' 'Go'",
        U"'G.F'⎕WC'Button'",   // a name the host has already: refused
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        using gui_script_support::object;
        int g = object(u"G"), f = object(u"F"), b = object(u"F.B");
        std::string out;
        POINT a{0, 0};
        ClientToScreen(HWND(gui_window_handle(g)), &a);
        dock_drop_record d{3, RECT{a.x, a.y, a.x + 400, a.y + 80}, a, f};
        gui_dock_request r{a.x, a.y, 400, 80, HWND(gui_window_handle(g)), 0, -1, a, 0, &d};
        // G already has a child called F, so the docking is refused and the form keeps its old
        // name and its number, 3.
        out += std::to_string(dock_object(f, &r)) + " " + std::to_string(object(u"F")) + "\n";
        // Destroying the button frees the name, and the same request then succeeds.
        gui_destroy_object(object(u"G.F"), 0);
        intptr_t w = dock_object(f, &r);
        // The record numbers are compared to show that docking keeps the object itself: the form
        // is now found as G.F, its button as G.F.B, and the old name F finds nothing. Only the
        // class changes, from 1 to 44.
        out += std::string(w > 0 ? "docked" : "refused") + " " + std::to_string(object(u"G.F") == f) + " " +
               std::to_string(object(u"G.F.B") == b) + " " + std::to_string(object(u"F")) + " class " +
               std::to_string(gui_class_of(f)) + " parent " + std::to_string(gui_parent_of(f) == g) + " child " +
               std::to_string(GetParent(HWND(w)) == HWND(gui_window_handle(g))) + " docked " +
               std::to_string((docking_word(f) & DW_DOCKED) ? 1 : 0) + "\n";
        // floated: a Form of the root again, under its old name
        gui_dock_request loose{a.x + 5, a.y + 5, 150, 100, 0, 0, -1, a, 0, nullptr};
        w = dock_object(f, &loose);
        out += std::string(w > 0 ? "floated" : "refused") + " " + std::to_string(object(u"F") == f) + " " +
               std::to_string(object(u"F.B") == b) + " " + std::to_string(object(u"G.F")) + " class " +
               std::to_string(gui_class_of(f)) + " docked " + std::to_string((docking_word(f) & DW_DOCKED) ? 1 : 0) +
               "\n";
        return out;
    });
    EXPECT_EQ(got,
              "-1 " + std::to_string(3) + "\n"
              "docked 1 1 0 class 44 parent 1 child 1 docked 1\n"
              "floated 1 1 0 class 1 docked 0\n");
}

TEST(GuiDocking, EachClassADockedObjectTakesKeepsWhatItWasSetAsThatClass) {
    static const char32_t* const s[] = {
        U"'G'⎕WC'Form'('Coord' 'Pixel')('Posn' 10 20)('Size' 300 400)",
        U"'G.C'⎕WC'CoolBar'",
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Posn' 50 60)('Size' 100 150)('Caption' 'Tools')('Sizeable' 0)('MaxButton' 0)"
        U"('Border' 2)",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        using gui_script_support::object;
        int g = object(u"G"), c = object(u"G.C"), f = object(u"F");
        constexpr int MAX_BUTTON = 143, NEW_LINE = 365;
        // A missing value and one that is not an integer both give "-", so a property that is not
        // set cannot be mistaken for one set to 0.
        auto number = [](word v) {
            bool ok = false;
            int64_t x = v ? gui_int_of(v, &ok) : 0;
            return ok ? std::to_string(x) : std::string("-");
        };
        auto text = [](word v) {
            std::string out;
            static char32_t t[64];
            uint64_t k = v && gui_is_text(v) ? gui_text(v, t, 64) : 0;
            for (uint64_t i = 0; i < k; i++) out += char(t[i]);
            return k ? out : std::string("-");
        };
        // class, then what it holds: Sizeable, MaxButton, Border, NewLine, Caption
        auto holds = [&] {
            auto px = [&](int p) { return gui_given(f, p) ? number(gui_value(f, REC_PROPS + p)) : std::string("-"); };
            return std::to_string(gui_class_of(f)) + ": " + px(PX_SIZEABLE) + " " + number(gui_other_value(f, MAX_BUTTON)) +
                   " " + px(PX_BORDER) + " " + number(gui_other_value(f, NEW_LINE)) + " " +
                   text(gui_given(f, PX_CAPTION) ? gui_value(f, REC_PROPS + PX_CAPTION) : 0) + "\n";
        };
        // Host 0 means float: the request then has no host window, and G is used only to find a
        // screen point.
        auto drop_on = [&](int host) {
            POINT a{5, 5};
            ClientToScreen(HWND(gui_window_handle(host ? host : g)), &a);
            dock_drop_record d{3, RECT{a.x, a.y, a.x + 200, a.y + 40}, a, f};
            gui_dock_request r{a.x, a.y, 200, 40, host ? HWND(gui_window_handle(host)) : HWND(0), 0, -1, a, 0, &d};
            // a band has no window of its own to answer with
            return dock_object(f, &r) < 0 ? "refused " : "";
        };
        std::string out = holds();
        // a band: what only a Form has waits; set as a band, NewLine and a new Caption
        auto step = [&](int host) {
            // The drop needs a statement of its own. In a single sum C++ may evaluate holds first,
            // and the line would then describe the object before the docking.
            std::string r = drop_on(host);
            return r + holds();
        };
        // As a band, class 76, the form shows none of Sizeable, MaxButton and Border, but keeps
        // its Caption.
        out += step(c);
        // Both values are set while the object is a band. NewLine has to disappear and return with
        // that class, while Caption belongs to the classes in common and has to stay.
        gui_other_store(f, NEW_LINE, int_scalar_from_i64(1));
        gui_store(f, REC_PROPS + PX_CAPTION, gui_text_value(u"Band"));
        // a Form again: its own back, the band's NewLine waits, the Caption set last stays
        out += step(0);
        // a SubForm leaves its Border behind; a Form once more takes it back
        out += step(g);
        out += step(0);
        // a band again: the NewLine it was given as one
        out += step(c);
        return out;
    });
    EXPECT_EQ(got,
              "1: 0 0 2 - Tools\n"
              "76: - - - - Tools\n"
              "1: 0 0 2 - Band\n"
              "44: 0 - - - Band\n"
              "1: 0 0 2 - Band\n"
              "76: - - - 1 Band\n");
}

TEST(GuiDocking, TheDockingManagerDropsAListedFormIntoItsHost) {
    static const char32_t* const s[] = {
        U"'G'⎕WC'Form'('Coord' 'Pixel')('Posn' 10 20)('Size' 300 400)('DockChildren' 'F')",
        U"'H'⎕WC'Form'('Coord' 'Pixel')('Posn' 10 420)('Size' 300 400)('DockChildren' 'X')",
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Posn' 50 60)('Size' 100 150)('Dockable' 'Always')",
        U"moves←0 ⋄ ⎕FX'r←moved m' 'moves+←1' 'r←1'",
        U"'G'⎕WS'Event' 'DockMove' 'moved'",
        nullptr};
    std::string got = gui_script_support::run(
        s,
        [] {
            using gui_script_support::object;
            int g = object(u"G"), h = object(u"H"), f = object(u"F");
            std::string out;
            HWND fw = HWND(gui_window_handle(f));
            // near the host's left edge, inside its client area
            POINT at{4, 100};
            ClientToScreen(HWND(gui_window_handle(g)), &at);
            // The offer itself carries only a side and a rectangle, so the cursor is put at the
            // matching place for the two to agree.
            SetCursorPos(at.x, at.y);
            RECT gr{at.x, at.y - 50, at.x + 60, at.y + 50};
            // a host that does not list the form refuses it
            dock_request q{DOCK_LEFT, gr, 0};
            // H lists only X in DockChildren, so its offer is answered with 2; G lists F and gets
            // 1. The refused offer comes first, while the form is still a free one.
            out += std::to_string(SendMessageW(fw, DKM_OFFER, WPARAM(gui_window_handle(h)), LPARAM(&q))) + " ";
            out += std::to_string(SendMessageW(fw, DKM_OFFER, WPARAM(gui_window_handle(g)), LPARAM(&q))) + " ";
            int docked = object(u"G.F");
            // The handle is read again instead of using fw, which was taken before the docking.
            HWND now = HWND(gui_window_handle(f));
            pocket* moves = test_support::find(u"moves");
            // The count is 1 because the DockMove handler is on G, and the one accepted offer
            // raised the event once.
            out += std::to_string(docked == f) + " " + std::to_string(gui_class_of(f)) + " " +
                   std::to_string(now && GetParent(now) == HWND(gui_window_handle(g))) + " moves " +
                   std::to_string(moves ? int(test_support::values(as_pocket(sn_value(moves)))[0]) : -1);
            // the host's split is kept with the host object itself
            SendMessageW(HWND(gui_window_handle(g)), DKM_SAVE_STATE, 0, 0);
            uint64_t n = 0;
            uint8_t* layout = dock_layout_copy(g, DOCK_HOST_LAYOUT_KEY, &n);
            out += n ? " layout" : " no layout";
            // The copy belongs to the caller and was allocated as an array, hence delete[].
            delete[] layout;
            return out;
        },
        false, [] { dock_init(); });
    EXPECT_EQ(got, "2 1 1 44 1 moves 1 layout");
}

TEST(GuiDocking, AFormDockedIntoATabControlGetsTheTabItsTabObjNames) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 400)",
        U"'F.TC'⎕WC'TabControl'",
        U"'P'⎕WC'Form'('Caption' 'Palette')",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        using gui_script_support::object;
        int tc = object(u"F.TC"), p = object(u"P");
        // The tab is named before the docking, yet the script makes no T1: the docking has to
        // create it inside the tab control.
        gui_other_store(p, 216, gui_text_value(u"T1"));   // its tab
        POINT a{10, 30};
        ClientToScreen(HWND(gui_window_handle(tc)), &a);
        dock_drop_record d{3, RECT{a.x, a.y, a.x + 200, a.y + 100}, a, p};
        gui_dock_request r{a.x, a.y, 200, 100, HWND(gui_window_handle(tc)), 0, -1, a, 0, &d};
        intptr_t w = dock_object(p, &r);
        // The new tab has class 71 and takes its Caption from the form.
        int tab = object(u"F.TC.T1");
        word caption = tab ? gui_value(tab, REC_PROPS + PX_CAPTION) : 0;
        // The short name T1 has become the full path #.F.TC.T1 after the docking.
        word named = gui_other_value(p, 216);
        auto text = [](word v) {
            std::string out;
            static char32_t t[256];
            uint64_t k = v && gui_is_text(v) ? gui_text(v, t, 256) : 0;
            for (uint64_t i = 0; i < k; i++) out += char(t[i]);
            return out;
        };
        return std::string(w > 0 ? "docked " : "refused ") + std::to_string(object(u"F.TC.P") == p) + " " +
               std::to_string(tab ? gui_class_of(tab) : -1) + " " + text(caption) + " " + text(named);
    });
    EXPECT_EQ(got, "docked 1 71 Palette #.F.TC.T1");
}

TEST(GuiDocking, TheDockingManagerDropsAFormOntoATabControlAsAPageFillingItsDisplayArea) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Posn' 10 20)('Size' 300 400)",
        U"'F.TC'⎕WC'TabControl'('Posn' 10 10)('Size' 250 350)('DockChildren' ('Pal' 'Res'))",
        U"'F.TC.T0'⎕WC'TabButton' 'First'",
        U"'F.TC.S0'⎕WC'SubForm'('TabObj' 'F.TC.T0')",
        U"'Pal'⎕WC'Form'('Caption' 'Palette')('TabObj' 'T1')('Dockable' 'Always')",
        U"'Que'⎕WC'Form'('TabObj' 'T2')('Dockable' 'Always')",   // not listed
        U"'Res'⎕WC'Form'('Dockable' 'Always')",                  // listed, but names no tab
        U"moves←0 ⋄ ⎕FX'r←moved m' 'moves+←1' 'r←1'",
        U"'F.TC'⎕WS'Event' 'DockMove' 'moved'",
        nullptr};
    std::string got = gui_script_support::run(
        s,
        [] {
            using gui_script_support::object;
            int tc = object(u"F.TC"), p = object(u"Pal");
            HWND tw = HWND(gui_window_handle(tc));
            POINT at{20, 60};
            ClientToScreen(tw, &at);
            SetCursorPos(at.x, at.y);
            // a strip on the left, as the drag proposes it: the control gives its display area instead
            dock_request q{DOCK_LEFT, RECT{at.x, at.y - 40, at.x + 50, at.y + 40}, 0};
            std::string out;
            // Que has a tab but is not listed, and Res is listed but has no tab, so both answer 2.
            // Pal has both and answers 1; it comes last, so the refusals meet the control with its
            // single first tab.
            for (const char16_t* name : {u"Que", u"Res", u"Pal"})
                out += std::to_string(SendMessageW(HWND(gui_window_handle(object(name))), DKM_OFFER, WPARAM(tw),
                                                   LPARAM(&q))) + " ";
            HWND pw = HWND(gui_window_handle(p));
            RECT area, page{};
            GetClientRect(tw, &area);
            // With 0 as its first argument the message shrinks the client rectangle to the area
            // where the pages go, below or beside the tabs.
            SendMessageW(tw, TCM_ADJUSTRECT, 0, LPARAM(&area));
            // Without a window the page rectangle stays all zero and the comparison gives 0,
            // instead of the test using a null handle.
            if (pw) {
                GetWindowRect(pw, &page);
                // Maps both corners from the screen to the control, because the display area is in
                // the control's client coordinates.
                MapWindowPoints(0, tw, reinterpret_cast<POINT*>(&page), 2);
            }
            int tab = object(u"F.TC.T1");
            pocket* moves = test_support::find(u"moves");
            // Read after the three answers: Pal is the same object, class 44, a child of the
            // control, and fills the area. The control has 2 tabs, moves is still 0, and 11 says
            // that Que and Res are still at the root.
            out += std::to_string(object(u"F.TC.Pal") == p) + " " + std::to_string(gui_class_of(p)) + " " +
                   std::to_string(pw && GetParent(pw) == tw) + " " +
                   std::to_string(area.left == page.left && area.top == page.top && area.right == page.right && area.bottom == page.bottom) + " tab " + std::to_string(tab ? gui_class_of(tab) : -1) +
                   " tabs " + std::to_string(SendMessageW(tw, TCM_GETITEMCOUNT, 0, 0)) + " moves " +
                   std::to_string(moves ? int(test_support::values(as_pocket(sn_value(moves)))[0]) : -1) + " " +
                   std::to_string(object(u"Que") > 0) + std::to_string(object(u"Res") > 0);
            // its tab is the selected one: it shows, the other page hides
            out += " sel " + std::to_string(SendMessageW(tw, TCM_GETCURSEL, 0, 0)) + " vis " +
                   std::to_string(IsWindowVisible(pw)) +
                   std::to_string(IsWindowVisible(HWND(gui_window_handle(object(u"F.TC.S0")))));
            return out;
        },
        false, [] { dock_init(); });
    EXPECT_EQ(got, "2 2 1 1 44 1 1 tab 71 tabs 2 moves 0 11 sel 1 vis 10");
}

TEST(GuiDocking, ADockedFormsChildrenThatInheritItsCoordKeepTheirProportionsAndItsCoordComesBack) {
    static const char32_t* const s[] = {
        U"'G'⎕WC'Form'('Coord' 'Pixel')('Posn' 10 20)('Size' 300 400)",
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Posn' 50 60)('Size' 100 150)",
        U"'F.B'⎕WC'Button'('Posn' 50 75)('Size' 20 30)",                      // inherits Pixel
        U"'F.C'⎕WC'Button'('Coord' 'Pixel')('Posn' 10 10)('Size' 20 30)",     // its own
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        using gui_script_support::object;
        int g = object(u"G"), f = object(u"F"), b = object(u"F.B"), c = object(u"F.C");
        POINT a{40, 20};
        ClientToScreen(HWND(gui_window_handle(g)), &a);
        // twice the size it had as a form
        dock_drop_record d{3, RECT{a.x, a.y, a.x + 300, a.y + 200}, a, f};
        gui_dock_request r{a.x, a.y, 300, 200, HWND(gui_window_handle(g)), 0, -1, a, 0, &d};
        intptr_t w = dock_object(f, &r);
        // Gives a window's place in its parent's client area as x,y and width x height, the
        // reverse of the script's order.
        auto at = [](int n) {
            RECT q;
            HWND h = HWND(gui_window_handle(n));
            GetWindowRect(h, &q);
            MapWindowPoints(0, GetParent(h), reinterpret_cast<POINT*>(&q), 2);
            return std::to_string(q.left) + "," + std::to_string(q.top) + " " + std::to_string(q.right - q.left) + "x" +
                   std::to_string(q.bottom - q.top);
        };
        auto text = [](word v) {
            std::string out;
            static char32_t t[64];
            uint64_t k = v && gui_is_text(v) ? gui_text(v, t, 64) : 0;
            for (uint64_t i = 0; i < k; i++) out += char(t[i]);
            return out;
        };
        // The stored Posn is read as well as the window's place: 50 75 has become 100 150, row
        // first, so the property follows the scaling.
        std::vector<double> posn = test_support::values(as_pocket(gui_value(b, REC_PROPS + PX_POSN)));
        // The 0 after Pixel says that the button was not given a Coord of its own by the docking
        // and still inherits the form's.
        return std::string(w > 0 ? "docked " : "refused ") + at(f) + " | " + at(b) + " | " + at(c) + " | " +
               text(gui_value(f, REC_PROPS + PX_COORD)) + " " + std::to_string(gui_given(b, PX_COORD)) + " " +
               std::to_string(int(posn[0])) + " " + std::to_string(int(posn[1]));
    });
    // the inheriting button doubles with the page; the one with its own Coord keeps its pixels
    EXPECT_EQ(got, "docked 40,20 300x200 | 150,100 60x40 | 10,10 30x20 | Pixel 0 100 150");
}

}  // namespace gui_docking_test
