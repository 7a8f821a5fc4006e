// The changed lines' budget: each copy costs its record and its text; past
// the budget the user chooses whether every change is undone.
#include "input_limit.h"
#include "session_input.h"
#include "session_log.h"
#include "../apl/dudav/src/startup.h"
#include "../platform/dialogs/questions.h"

namespace {

constexpr size_t MODIFIED_RECORD_BYTES = 96;  // a changed copy's record with its caret state

void add_cost(modified_line* m, long, void* context) {
    *static_cast<size_t*>(context) += MODIFIED_RECORD_BYTES + LOG_TEXT_HEADER_BYTES + (m->copy.length * 4 + 7) / 8 * 8;
}

}  // namespace

size_t session_input_bytes() {
    size_t total = 0;
    session_for_each_modified(add_cost, &total);
    return total;
}

bool session_input_room() {
    size_t budget = size_t(session_buffer_bytes[2]);
    if (budget == 0 || session_input_bytes() <= budget) return true;
    session_quit_line();
    session.redraw = 1;
    int answer = MessageBoxW(0,
                             u"Input Limit: There are too many modified lines to execute.\n\n"
                             u"Do you want to undo the changes?",
                             u"Tavrel APL-64", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL);
    if (answer == IDYES) session_undo_all_modifications();
    session.redraw = 1;
    return false;
}
