// The Event Viewer's feed in a child session: the rows ⎕NQ's events make
// (their name, class, arguments, action, thread and the given flag), no row
// for an object without a name, and the queue listed without the events of
// objects destroyed meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/event_viewer_feed.h"
#include "../../gui/wndproc.h"
#include "gui_script_support.h"

namespace event_viewer_feed_test {

namespace {

std::string seen;
int kinds = EVK_NOTED;

std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; s++) out += *s < 0x80 ? char(*s) : *s == u'\n' ? '/' : '?';
    return out;
}

bool wants(int, int, int kind) { return (kind & kinds) != 0; }

void add(const event_viewer_line& l) {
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

}  // namespace event_viewer_feed_test
