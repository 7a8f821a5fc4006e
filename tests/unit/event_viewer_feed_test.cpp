// The Event Viewer's feed in a child session: the rows ⎕NQ's events make
// (their name, class, arguments, action, thread and the given flag), no row
// for an object without a name, the queue listed without the events of
// objects destroyed meanwhile, and the rows of COM objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../com/ole_client.h"
#include "../../gui/event_viewer_feed.h"
#include "../../gui/wndproc.h"
#include "../../platform/registry/registry.h"
#include "com_fixture_server.h"
#include "gui_script_support.h"
#include "typelib_fixture.h"
#include "temp_root.h"

namespace event_viewer_feed_test {

namespace {

std::string seen;
// per row: 0 texts not shared, + new texts, = the last row's texts
std::string texts;
uint32_t last_texts = 0;
int kinds = EVK_NOTED;

std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; s++) out += *s < 0x80 ? char(*s) : *s == u'\n' ? '/' : '?';
    return out;
}

bool wants(int, int, int kind) { return (kind & kinds) != 0; }

void add(const event_viewer_line& l) {
    texts += !l.texts ? '0' : l.texts == last_texts ? '=' : '+';
    last_texts = l.texts;
    char16_t numbers[256], stamp[EVENT_VIEWER_STAMP_UNITS];
    const char16_t* parameters = event_viewer_parameters_text(l, numbers, 256);
    if (l.timestamp) std::char_traits<char16_t>::copy(stamp, l.timestamp, std::char_traits<char16_t>::length(l.timestamp) + 1);
    else event_viewer_stamp_text(l.seconds, l.milliseconds, stamp);
    seen += narrow(l.object_name) + "|" + narrow(l.object_type) + "|" + narrow(l.event_name) + "|" +
            std::to_string(l.event) + "|" + (parameters ? narrow(parameters) : "N/A") + "|" + narrow(l.action) +
            "|" + std::to_string(l.thread) + "|" + std::to_string(l.given) + "|" +
            std::to_string(std::char_traits<char16_t>::length(stamp)) + "\n";
}

void listen() {
    event_viewer_recording = true;
    event_viewer = {wants, add, nullptr};
}

}  // namespace

TEST(EventViewerFeed, NqEventsAndTheQueueListingMakeRows) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Visible' 0)",
        U"⎕NQ'F' 'MouseDown' 10 20 1 0",
        U"f←⎕NEW'Form'(⊂'Visible' 0) ⋄ ⎕NQ f 'MouseDown' 1 2 1 0",
        U"'F.B'⎕WC'Button'('Event' 'Select' 'cb&')",
        U"2 ⎕NQ'F.B' 'Select'",
        U"'F.C'⎕WC'Button' ⋄ ⎕NQ'F.C' 'MouseUp' 1 2 1 0 ⋄ ⎕EX'F.C'",
        U"'F'⎕WS'Event' 'KeyPress' '⍎0'",
        U"⎕NQ'F' 'KeyPress' 'a' 97 65 0",
        nullptr};
    std::string got = gui_script_support::run(
        s,
        [] {
            std::string made = seen;
            seen.clear();
            kinds = EVK_LISTED;
            event_viewer_list_queue();
            std::string listed = seen;
            // the queued MouseDown dropped by its sequence number is listed no more
            seen.clear();
            gui_queue_walk([](int, int event, word, int32_t sequence, int, void*) {
                if (event == 1) gui_queue_cancel(sequence);
            }, nullptr);
            event_viewer_list_queue();
            return made + "listed:\n" + listed + "after:\n" + seen;
        },
        false, listen);
    EXPECT_EQ(got,
              "#.F|Form|MouseDown|1|10 20 1 0|0|0|1|23\n"
              "#.F.B|Button|Select|30||cb &|0|1|23\n"
              "#.F.C|Button|MouseUp|2|1 2 1 0|0|0|1|23\n"
              "#.F|Form|KeyPress|22|a 97 65 0|?0|0|1|23\n"
              "listed:\n"
              "#.F|Form|MouseDown|1|10 20 1 0|0|0|1|23\n"
              "#.F|Form|KeyPress|22|a 97 65 0|?0|0|1|23\n"
              "after:\n"
              "#.F|Form|KeyPress|22|a 97 65 0|?0|0|1|23\n");
}

// Like events in a row share the texts made for the first; a new handler and
// a new object of the same name each show at once.
// Integer arguments come raw up to the line's room, more as text, others
// through the display.
TEST(EventViewerFeed, RowTextsFollowChangesBetweenLikeEvents) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Visible' 0)",
        U"'F.B'⎕WC'Button'('Event' 'Select' 'cb')",
        U"2 ⎕NQ'F.B' 'Select' ⋄ 2 ⎕NQ'F.B' 'Select'",
        U"'F.B'⎕WS'Event' 'Select' 'other&' ⋄ 2 ⎕NQ'F.B' 'Select'",
        U"'F.B'⎕WS'Event' 'Select' 'c' ⋄ 2 ⎕NQ'F.B' 'Select' ⋄ 2 ⎕NQ'F.B' 'Select'",
        U"⎕EX'F.B' ⋄ 'F.B'⎕WC'Edit' ⋄ 2 ⎕NQ'F.B' 'Select'",
        U"⎕NQ'F' 'MouseDown' 1 2 1 0 ⋄ ⎕NQ'F' 'MouseDown' 3 ¯4 1 0",
        U"⎕NQ'F' 1001,⍳17 ⋄ ⎕NQ'F' 'MouseDown' 1 2.5 1 0",
        nullptr};
    std::string got = gui_script_support::run(
        s, [] { return seen; }, false, [] {
            kinds = EVK_MADE;
            listen();
        });
    EXPECT_EQ(got,
              "#.F.B|Button|Select|30||cb|0|1|23\n"
              "#.F.B|Button|Select|30||cb|0|1|23\n"
              "#.F.B|Button|Select|30||other &|0|1|23\n"
              "#.F.B|Button|Select|30||c|0|1|23\n"
              "#.F.B|Button|Select|30||c|0|1|23\n"
              "#.F.B|Edit|Select|30||0|0|1|23\n"
              "#.F|Form|MouseDown|1|1 2 1 0|0|0|1|23\n"
              "#.F|Form|MouseDown|1|3 ?4 1 0|0|0|1|23\n"
              "#.F|Form|1001|1001|1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17|0|0|1|23\n"
              "#.F|Form|MouseDown|1|1 2.5 1 0|0|0|1|23\n");
}

// Events the window procedures raise: noted (kind 2) with or without a
// handler, and queued (kind 4) only when a handler takes them.
TEST(EventViewerFeed, RaisedEventsAreNotedAndQueued) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Visible' 0)('Event' 'MouseUp' 'cb')",
        nullptr};
    std::string got = gui_script_support::run(
        s,
        [] {
            int f = gui_script_support::object(u"F");
            gui_raised_event down{f, 1, 4, {10, 20, 1, 0}, 0, 0, {}, false};
            gui_raised_event up{f, 2, 4, {10, 20, 1, 0}, 0, 0, {}, false};
            seen.clear();
            kinds = EVK_NOTED;
            gui_raise_event(down);
            gui_raise_event(up);
            std::string noted = seen;
            seen.clear();
            kinds = EVK_QUEUED;
            gui_raise_event(down);
            gui_raise_event(up);
            return noted + "queued:\n" + seen;
        },
        false, listen);
    EXPECT_EQ(got,
              "#.F|Form|MouseDown|1|10 20 1 0|0|0|0|23\n"
              "#.F|Form|MouseUp|2|10 20 1 0|cb|0|0|23\n"
              "queued:\n"
              "#.F|Form|MouseUp|2|10 20 1 0|cb|0|0|23\n");
}

// Objects of the test server's class that describes itself, whose events
// have names: the control's row shows the OCXClass object it was made from,
// named from the current namespace, and an OLE event shows its name.
TEST(EventViewerFeed, ComObjectsShowTheirClassObjectAndTheirEventsNames) {
    static std::string folder;
    folder = test_support::make_temp_folder("event_viewer_feed_test");
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Visible' 0)",
        U"'K'⎕WC'OCXClass' 'TavrelTest.Typed' ⋄ 'N'⎕NS'' ⋄ 'N.L'⎕WC'OCXClass' 'TavrelTest.Typed'",
        U"'F.C'⎕WC'K' ⋄ 'F.D'⎕WC'N.L' ⋄ 'O'⎕WC'OLEClient' ('ClassName' 'TavrelTest.Typed')",
        U"⎕NQ'F.C' 600 5 ⋄ ⎕CS'N' ⋄ ⎕NQ'#.F.C' 600 5 ⋄ ⎕NQ'#.F.D' 600 6 ⋄ ⎕CS'#' ⋄ ⎕NQ'F.D' 601 6",
        U"⎕NQ'O' 600 7 ⋄ ⎕NQ'O' 601 8",
        U"'F.B'⎕WC'Button' ⋄ ⎕NQ'F.B' 600 ⋄ ⎕NQ'F.B' 600",
        nullptr};
    std::string got = gui_script_support::run(
        s, [] { return seen + texts; }, false, [] {
            registry_set_folder(folder.c_str());
            // the class's registered library is another than the one its objects describe themselves by
            typelib_fixture::write_library(typelib_fixture::u16(folder + "/shapes.tlb"));
            std::u16string lib = typelib_fixture::u16(folder + "/shapes.tlb");
            OLECHAR text[40];
            StringFromGUID2(typelib_fixture::LIBID, text, 40);
            const std::u16string clsid = u"{6D1E2F73-3A41-4C5B-9E7D-0123456789AB}", libid = text;
            EXPECT_TRUE(com_fixture_server::register_class(clsid, libid));
            const std::u16string keys[][2] = {{u"TavrelTest.Typed\\CLSID", clsid},
                                              {u"TypeLib\\" + libid + u"\\1.0\\0\\win64", lib}};
            for (const auto& key : keys) {
                HKEY k = 0;
                RegCreateKeyExW(HKEY_CLASSES_ROOT, key[0].c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
                RegSetValueExW(k, u"", 0, REG_SZ, reinterpret_cast<const uint8_t*>(key[1].c_str()),
                               DWORD((key[1].size() + 1) * 2));
                RegCloseKey(k);
            }
            ole_install();
            kinds = EVK_MADE;
            listen();
        });
    (void)!system(("rm -rf '" + folder + "'").c_str());
    // the controls' events are named by their classes' library (Opened, Saved), not
    // by their own (Rang); a Button's event 600 has no name; the COM objects' texts
    // are made afresh for every row, a Button's shared by its like rows
    EXPECT_EQ(got,
              "#.F.C|K|Opened|600|5|0|0|1|23\n"
              "#.F.C|#.K|Opened|600|5|0|0|1|23\n"
              "#.F.D|L|Opened|600|6|0|0|1|23\n"
              "#.F.D|N.L|Saved|601|6|0|0|1|23\n"
              "#.O|OLEClient|Rang|600|7|0|0|1|23\n"
              "#.O|OLEClient|601|601|8|0|0|1|23\n"
              "#.F.B|Button|600|600||0|0|1|23\n"
              "#.F.B|Button|600|600||0|0|1|23\n"
              "000000+=");
}

}  // namespace event_viewer_feed_test
