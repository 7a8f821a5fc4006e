// The command table of received messages and their dispatch, each handler
// under its own recovery point so that its APL errors are answered, not raised.
#include <cstring>
#include "error.h"
#include "root.h"
#include "nivo.h"
#include "../interop/plugin_entries.h"

namespace {

void ignored(int, word*) {}

struct command_row {
    const char* name;
    nivo_handler handler;
};

void set_line_attributes(int, word*) {}   // no editor windows are mirrored yet

// The row's position is its id.
const command_row table[] = {
    {"_unknown", nullptr},           {"_invalid", ignored},           {"UnknownCommand", ignored},
    {"Identify", nivo_identify},     {"Execute", nivo_execute},       {"WeakInterrupt", nivo_weak_interrupt},
    {"StrongInterrupt", nivo_strong_interrupt},                         {"Edit", ignored},
    {"FixAndClose", ignored},        {"FixFunction", nivo_fix_function}, {"GetLog", nivo_get_log},
    {"SaveLog", ignored},            {"GetSIStack", nivo_get_si_stack}, {"Disconnect", ignored},
    {"SetPW", nivo_set_pw},          {"GetLanguageFlags", ignored},   {"GetAutocomplete", ignored},
    {"TraceBackward", ignored},      {"TraceForward", ignored},       {"Cutback", ignored},
    {"RunCurrentLine", ignored},     {"StepInto", ignored},           {"Continue", ignored},
    {"ContinueTrace", ignored},      {"RestartThreads", ignored},     {"SaveChanges", ignored},
    {"MessageBox", ignored},         {"OpenWindow", ignored},         {"CloseWindow", ignored},
    {"HighlightLine", ignored},      {"UpdateWindow", ignored},       {"StatusOutput", ignored},
    {"SysError", ignored},           {"FocusWindow", ignored},        {"FocusThread", ignored},
    {"SetThread", nivo_set_thread},  {"GetWindowLayout", ignored},    {"Connect", nivo_connect},
    {"SetPromptType", ignored},      {"WindowTypeChanged", ignored},  {"SetLineAttributes", set_line_attributes},
    {"ShowHTML", ignored},           {"UpdateWsid", ignored},         {"HadError", ignored},
    {"InternalError", ignored},      {"CanSessionAcceptInput", nivo_can_accept},
    {"Exit", nivo_exit},             {"NotificationMessage", ignored}, {"MakeWindowReadOnly", ignored},
    {"GetValueTip", ignored},        {"TreeList", nivo_tree_list},
};
static_assert(sizeof table / sizeof table[0] == 51, "the command table has 51 rows");

plugin_error_frame* dispatch_frames = nullptr;

struct run_job {
    int id;
    word* args;
    const char* name;
};

void run_body(void* context) {
    run_job* j = static_cast<run_job*>(context);
    if (j->id == 0) {
        nivo_arg name{"name", NA_TEXT, reinterpret_cast<uint64_t>(j->name), 0, 0};
        nivo_send("UnknownCommand", &name);
        return;
    }
    table[j->id].handler(j->id, j->args);
}

int find_command(const char* name) {
    for (int i = 1; i < int(sizeof table / sizeof table[0]); i++)
        if (!strcmp(table[i].name, name)) return i;
    return 0;
}

}  // namespace

void nivo_reply_internal_error(const char* name, uint32_t error) {
    if (!nivo_is_connected() || error == error_code_silent) return;
    nivo_arg e{"error", NA_INT, uint64_t(error), 0, 0}, dmx{"dmx", NA_INT, 0, 0, 0};
    nivo_arg message{"message", NA_TEXT, reinterpret_cast<uint64_t>(name), 0, 0};
    nivo_send("InternalError", &e, &dmx, &message);
}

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
    strncpy(name, parsed, sizeof name - 1);
    name[sizeof name - 1] = 0;
    int id = find_command(name);
    run_job j{id, &ns.pocket, name};
    int e = plugin_trapped(&dispatch_frames, true, run_body, nullptr, &j);
    if (e) nivo_reply_internal_error(id ? table[id].name : name, uint32_t(e));
    temps_pop(&ns);
    release_slot(&ns.pocket);
}
