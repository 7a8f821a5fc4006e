// The command table of received messages and their dispatch, each handler
// under its own recovery point so that its APL errors are answered, not raised.
#include <cstring>
#include "error.h"
#include "root.h"
#include "nivo.h"
#include "nivo_windows.h"
#include "../interop/plugin_entries.h"

namespace {

// Stands for messages that are known but need no action. Without a row they would be answered with
// UnknownCommand.
void ignored(int, word*) {}

struct command_row {
    const char* name;
    nivo_handler handler;
};

// The row's position is its id.
const command_row table[] = {
    {"_unknown", nullptr},           {"_invalid", ignored},           {"UnknownCommand", ignored},
    {"Identify", nivo_identify},     {"Execute", nivo_execute},       {"WeakInterrupt", nivo_weak_interrupt},
    {"StrongInterrupt", nivo_strong_interrupt},                         {"Edit", nivo_edit},
    {"FixAndClose", nivo_fix_and_close},        {"FixFunction", nivo_fix_function}, {"GetLog", nivo_get_log},
    {"SaveLog", nivo_save_log},            {"GetSIStack", nivo_get_si_stack}, {"Disconnect", ignored},
    {"SetPW", nivo_set_pw},          {"GetLanguageFlags", ignored},   {"GetAutocomplete", nivo_get_autocomplete},
    {"TraceBackward", nivo_trace_backward},      {"TraceForward", nivo_trace_forward},       {"Cutback", nivo_cutback},
    {"RunCurrentLine", nivo_run_current_line},     {"StepInto", nivo_step_into},           {"Continue", nivo_continue},
    {"ContinueTrace", nivo_continue_trace},      {"RestartThreads", nivo_restart_threads},     {"SaveChanges", nivo_save_changes},
    {"MessageBox", ignored},         {"OpenWindow", ignored},         {"CloseWindow", nivo_close_window},
    {"HighlightLine", ignored},      {"UpdateWindow", ignored},       {"StatusOutput", ignored},
    {"SysError", ignored},           {"FocusWindow", ignored},        {"FocusThread", ignored},
    {"SetThread", nivo_set_thread},  {"GetWindowLayout", nivo_get_window_layout},    {"Connect", nivo_connect},
    {"SetPromptType", ignored},      {"WindowTypeChanged", ignored},  {"SetLineAttributes", nivo_set_line_attributes},
    {"ShowHTML", ignored},           {"UpdateWsid", ignored},         {"HadError", ignored},
    {"InternalError", ignored},      {"CanSessionAcceptInput", nivo_can_accept},
    {"Exit", nivo_exit},             {"NotificationMessage", ignored}, {"MakeWindowReadOnly", ignored},
    {"GetValueTip", nivo_get_value_tip},        {"TreeList", nivo_tree_list},
};
// Ids are positions in the table, so row 0 must stay the unknown command; adding or removing a row
// means changing this number too.
static_assert(sizeof table / sizeof table[0] == 51, "the command table has 51 rows");

plugin_error_frame* dispatch_frames = nullptr;

// Carries what run_body needs through the single context pointer. It borrows the arguments and
// name from nivo_dispatch_text, which outlive the call.
struct run_job {
    int id;
    word* args;
    const char* name;
};

// Id 0 has a null handler, so it is answered here before the table is used. The answer is sent
// under the same recovery point as the handlers.
void run_body(void* context) {
    run_job* j = static_cast<run_job*>(context);
    if (j->id == 0) {
        nivo_arg name{"name", NA_TEXT, reinterpret_cast<uint64_t>(j->name), 0, 0};
        nivo_send("UnknownCommand", &name);
        return;
    }
    table[j->id].handler(j->id, j->args);
}

// An exact, case-sensitive search. It starts at row 1 because 0 is the answer for a name not
// found.
int find_command(const char* name) {
    for (int i = 1; i < int(sizeof table / sizeof table[0]); i++)
        if (!strcmp(table[i].name, name)) return i;
    return 0;
}

}  // namespace

// Does nothing without a client or for the silent error code. The name goes out as the message
// text, so the client can tell which command failed.
void nivo_reply_internal_error(const char* name, uint32_t error) {
    if (!nivo_is_connected() || error == error_code_silent) return;
    nivo_arg e{"error", NA_INT, uint64_t(error), 0, 0}, dmx{"dmx", NA_INT, 0, 0, 0};
    nivo_arg message{"message", NA_TEXT, reinterpret_cast<uint64_t>(name), 0, 0};
    nivo_send("InternalError", &e, &dmx, &message);
}

// Parses one message, finds its row and runs it under the recovery point, then reports an error if
// there was one. Text that does not parse is answered with InvalidSyntax and reaches no handler.
void nivo_dispatch_text(const char* text, int64_t length) {
    temps_node ns;
    temps_push(&ns, nullptr);
    int status;
    const char* parsed = nivo_parse_message(text, length, &ns.pocket, &status);
    if (!parsed) {
        temps_pop(&ns);
        nivo_send("InvalidSyntax");
        return;
    }
    // the name buffer is shared with the next parse, which a handler may make
    char name[1024];
    // A name longer than 1023 bytes is cut and terminated by hand, since strncpy writes no
    // terminator then. No table name is that long, so a cut name ends as an unknown command.
    strncpy(name, parsed, sizeof name - 1);
    name[sizeof name - 1] = 0;
    int id = find_command(name);
    run_job j{id, &ns.pocket, name};
    // An APL error in the handler comes back here as a nonzero code, so the release of the
    // arguments and the window update below still run.
    int e = plugin_trapped(&dispatch_frames, true, run_body, nullptr, &j);
    if (e) nivo_reply_internal_error(id ? table[id].name : name, uint32_t(e));
    temps_pop(&ns);
    release_slot(&ns.pocket);
    // what the command did to the windows reaches the client at once
    nivo_windows_sync();
}
