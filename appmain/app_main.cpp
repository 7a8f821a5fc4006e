// The application main on Linux: keeps the command line, enters the argument
// words, splits the command line, acts on the service switches and hands over
// to the interpreter start-up. There are no windows, resources or OLE to
// prepare here.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include "app_main.h"
#include "config.h"
#include "error.h"
#include "host.h"
#include "intthread.h"
#include "outstream.h"
#include "startup.h"
#include "../com/bound_library.h"
#include "../com/host_entry.h"
#include "leave.h"
#include "../com/preview_handlers.h"
#include "../com/ole_client.h"
#include "../com/ole_server.h"
#include "../com/server_events.h"
#include "../com/axc_objects.h"
#include "../comms/clipboard_values.h"
#include "../comms/sv_quad.h"
#include "../comms/sv_share.h"
#include "../comms/tcp_socket.h"
#include "../comms/nivo_install.h"
#include "../gui/gui_model.h"
#include "../gui/recent_ws.h"
#include "../interop/native_calls.h"
#include "../interop/plugin_services.h"
#include "../session/config_lookup.h"
#include "../session/link_questions.h"
#include "../session/session_commands.h"
#include "../session/progress_strip.h"
#include "../gui/message_pretranslate.h"
#include "../session/key_pretranslate.h"
#include "../gui/busy_timer.h"
#include "../session/session_frame.h"
#include "../session/dev_window_procs.h"
#include "../session/editor.h"
#include "../session/greeting.h"
#include "../session/splitter_tree.h"
#include "../platform/console/console_mode.h"
#include "../interop/net_library.h"
#include "../platform/services/service_run.h"
#include "../terminal/term_session.h"
#include <unistd.h>

namespace {
bool cleanup_done = false;
char16_t* saved_line_block = nullptr;  // the heap copy kept by app_main
constexpr int INTERRUPT_THREAD_WAIT_MS = 2000;  // tuned: longest wait for the interrupt thread at exit

bool command_line_holds(const char16_t* word) {
    if (!command_line_copy) return false;
    for (const char16_t* p = command_line_copy; *p; p++) {
        size_t i = 0;
        while (word[i] && p[i] == word[i]) i++;
        if (!word[i]) return true;
    }
    return false;
}

// A host program may start the library before anything of it ran: the
// application main it starts is known from the load on.
const int host_main_set = (host_main_hook = app_main, 0);
}  // namespace

void install_process_services() {
    config_lookup_install();
    leave_install();
    cmdline_install();
    gui_install();
    tcp_install();
    nivo_install();
    ole_install();
    ole_server_install();
    server_events_install();
    activex_install();
    net_install();
    native_calls_install();
    session_commands_install();
    progress_strip_install();
    busy_timer_install();
    message_pretranslate_install();
    key_pretranslate_install();
    splitter_install();
    link_questions_install();
    plugin_services_install();
    clipboard_values_install();
    sv_quad_install();
    sv_shares_install();
    bound_library_install();
    error_services.console_mode_restore = console_mode_restore;
    session_start_hook = term_session_start;
    process_services_installed = 1;
}

char16_t* command_line_from_args(int argc, char** argv) {
    size_t units = 1;
    for (int i = 1; i < argc; i++) units += strlen(argv[i]) + 4;
    char16_t* line = static_cast<char16_t*>(malloc(units * sizeof(char16_t)));
    if (!line) return nullptr;
    size_t o = 0;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        size_t n = strlen(a);
        bool blank = strpbrk(a, " \t") != nullptr;
        bool quote = strchr(a, '"') != nullptr;
        const char* eq = strchr(a, '=');
        bool name_eq = eq && eq > a && strcspn(a, " \t") > size_t(eq - a);
        line[o++] = u' ';
        if (n == 0) { line[o++] = u'"'; line[o++] = u'"'; continue; }
        if (blank && !quote && name_eq) {  // name="value with blanks"
            size_t k = size_t(eq - a) + 1;
            o += utf8_to_utf16_lossless(a, k, line + o, units - o);
            line[o++] = u'"';
            o += utf8_to_utf16_lossless(eq + 1, n - k, line + o, units - o);
            line[o++] = u'"';
        } else if (blank && !quote) {
            line[o++] = u'"';
            o += utf8_to_utf16_lossless(a, n, line + o, units - o);
            line[o++] = u'"';
        } else {
            o += utf8_to_utf16_lossless(a, n, line + o, units - o);
        }
    }
    line[o] = 0;
    return line;
}

int app_main(const char16_t* command_line) {
    install_process_services();
    if (command_line) {
        size_t n = u16_length(command_line);
        saved_line_block = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
        if (!saved_line_block) return 9;
        command_line_copy = saved_line_block;
        memcpy(command_line_copy, command_line, (n + 1) * sizeof(char16_t));
    }
    argument_word_add(u"apl");
    // the session runs where standard input and standard error are terminals
    argument_word_add(isatty(0) && isatty(2) ? u"+s" : u"-C");
    parse_command_line(command_line_copy);
    // the settings root is known once the command line is read
    reload_session_options();
    interpreter_thread_mark();
    // installing or removing a service ends the program; running as one goes on
    int service_exit = 0;
    if (!service_command(&service_exit)) return service_exit;
    dev_window_procs_install();
    if (!register_session_classes()) return 9;
    // started by COM, no greeting
    if (!command_line_holds(u"Embedding")) show_greeting(1, nullptr);
    // the preview handlers' calls arrive while the interpreter runs as usual
    if (command_line_holds(u"-PREVIEW")) {
        preview_mode = 1;
        register_preview_class_objects();
    }
    interpreter_startup();
    return 0;
}

void exit_cleanup() {
    if (cleanup_done) return;
    cleanup_done = true;
    term_session_end();
    recent_ws_save();
    recent_ws_free();
    // windows still open go with their texts
    editor_close_all();
    ole_handles_release();
    // the streams' reset sequences follow everything written to them
    fflush(nullptr);
    close_streams();
    // The interrupt thread clears its id as it ends; wait for it, but never
    // without bound: a thread that does not answer must not hold up the exit.
    stop_interrupt_thread();
    for (int waited = 0; interrupt_thread_id && waited < INTERRUPT_THREAD_WAIT_MS; waited++) {
        struct timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
    }
    if (saved_line_block && command_line_copy == saved_line_block) command_line_copy = nullptr;
    free(saved_line_block);
    saved_line_block = nullptr;
}
