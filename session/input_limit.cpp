// The changed lines' budget: each copy costs its record and its text; past
// the budget the user chooses whether every change is undone.
#include "input_limit.h"
#include <cstdio>
#include "session_input.h"
#include "key_queue.h"
#include "session_log.h"
#include "../apl/dudav/src/startup.h"
#include "../platform/dialogs/questions.h"

namespace {

constexpr size_t MODIFIED_RECORD_BYTES = 96;  // a changed copy's record with its caret state

// The last refusal was answered by undoing every change.
bool undone_all = false;

size_t cost_of(const modified_line* m) {
    return MODIFIED_RECORD_BYTES + LOG_TEXT_HEADER_BYTES + (m->copy.length * 4 + 7) / 8 * 8;
}

struct tally {
    size_t bytes = 0;
    long lines = 0;
};

void add_cost(modified_line* m, long, void* context) {
    auto* t = static_cast<tally*>(context);
    t->bytes += cost_of(m);
    t->lines++;
}

}  // namespace

bool session_input_room() {
    size_t budget = size_t(session_buffer_bytes[2]);
    if (budget == 0) return true;
    tally t;
    session_for_each_modified(add_cost, &t);
    // one changed line always has room, however long: a line is run whole,
    // and the budget bounds only how many changed lines wait beside it
    if (t.bytes <= budget || t.lines <= 1) return true;
    // keys typed after the refused one are neither run as a line of their
    // own nor taken as answers to the question
    session_discard_unread_keys();
    session_quit_line();
    session.redraw = 1;
    int answer = MessageBoxW(0,
                             u"Input Limit: There are too many modified lines to execute.\n\n"
                             u"Do you want to undo the changes?",
                             u"Tavrel APL-64", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL);
    undone_all = answer == IDYES;
    if (undone_all) session_undo_all_modifications();
    session.redraw = 1;
    return false;
}

bool session_input_paste_cut(long refused, long lines) {
    if (refused > lines) return false;
    char text[320];
    // the refused line was reverted with the caret line's edit
    long kept = undone_all ? 0 : refused - 1;
    int at = undone_all ? snprintf(text, sizeof text,
                                   "The paste stopped at its line %ld of %ld, and every change was undone: "
                                   "none of its lines were pasted.\n\n",
                                   refused, lines)
                        : snprintf(text, sizeof text,
                                   "The paste stopped at its line %ld of %ld: its first %ld lines were pasted, "
                                   "the other %ld were not.\n\n",
                                   refused, lines, kept, lines - kept);
    snprintf(text + at, sizeof text - size_t(at),
             "INPUT_SIZE=%llu sets the room for changed lines, in bytes; start with a larger one to paste more.",
             static_cast<unsigned long long>(session_buffer_bytes[2]));
    char16_t wide[sizeof text];
    size_t i = 0;
    for (; text[i] && i + 1 < sizeof wide / sizeof wide[0]; i++) wide[i] = char16_t(uint8_t(text[i]));
    wide[i] = 0;
    MessageBoxW(0, wide, u"Tavrel APL-64", MB_OK | MB_ICONASTERISK | MB_TASKMODAL);
    session.redraw = 1;
    return kept > 0;
}
