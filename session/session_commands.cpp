// The session's menu commands: their numbers and bracketed names, the
// questions and edit codes they come down to on a terminal, and the queue of
// commands that must wait for a safe point before they run the interpreter.
#include "session_commands.h"
#include "key_queue.h"
#include "../apl/dudav/src/exec.h"
#include "../apl/dudav/src/syscmd.h"
#include "../gui/gui_session_ops.h"
#include "../platform/dialogs/questions.h"

namespace {

enum : int {
    C_CLEAR = 16385, C_LOAD = 16386, C_SAVE = 16387, C_SAVE_AS = 16388, C_COPY = 16389, C_DROP = 16390,
    C_CONTINUE = 16391, C_OFF = 16392, C_SESSION_SAVE = 16398, C_XLOAD = 16400, C_OBJECT_DELETE = 16402,
    C_UNDO = 16404, C_REDO = 16405, C_CUT = 16406, C_PASTE = 16407, C_COPY_TEXT = 16408,
    C_DELETE = 16412, C_PASTE_UNICODE = 16417, C_RESET = 16492, C_ABOUT = 17385,
};

struct named_command {
    const char16_t* name;
    int number;
};
const named_command named[] = {
    {u"[About]", C_ABOUT},         {u"[SESave]", C_SESSION_SAVE}, {u"[WSClear]", C_CLEAR},
    {u"[WSLoad]", C_LOAD},         {u"[WSXLoad]", C_XLOAD},       {u"[WSCopy]", C_COPY},
    {u"[WSSave]", C_SAVE},         {u"[WSSaveAs]", C_SAVE_AS},    {u"[WSDrop]", C_DROP},
    {u"[Off]", C_OFF},             {u"[ObjDelete]", C_OBJECT_DELETE}, {u"[Undo]", C_UNDO},
    {u"[Redo]", C_REDO},           {u"[Cut]", C_CUT},             {u"[Copy]", C_COPY_TEXT},
    {u"[Paste]", C_PASTE},         {u"[PasteUnicode]", C_PASTE_UNICODE}, {u"[Delete]", C_DELETE},
};

// The edit commands become the session's own command codes (BK, FD, CT, PT,
// CP, DI, PU), queued like keys so that they reach the line being edited.
struct edit_command {
    int number;
    int32_t code;
};
const edit_command edit_codes[] = {
    {C_UNDO, -35}, {C_REDO, -34}, {C_CUT, -21}, {C_PASTE, -22}, {C_COPY_TEXT, -32}, {C_DELETE, -25},
    {C_PASTE_UNICODE, -99},
};

constexpr int POSTED_ROWS = 16;   // tuned: commands that can wait at once; more are dropped
int posted[POSTED_ROWS];
int posted_count = 0;

void post(int number) {
    if (posted_count < POSTED_ROWS) posted[posted_count++] = number;
}

const char16_t* system_command_of(int number) {
    switch (number) {
        case C_CLEAR: return u")CLEAR";
        case C_SAVE: return u")SAVE";
        case C_CONTINUE: return u")CONTINUE";
        case C_OFF: return u")OFF";
        case C_RESET: return u")RESET";
        default: return nullptr;
    }
}

}  // namespace

int session_command_number(const char32_t* text, uint64_t n) {
    for (const named_command& c : named) {
        uint64_t i = 0;
        while (i < n && c.name[i] && char32_t(c.name[i]) == text[i]) i++;
        if (i == n && !c.name[i]) return c.number;
    }
    return 0;
}

const char16_t* session_command_name(int number) {
    for (const named_command& c : named)
        if (c.number == number) return c.name;
    return nullptr;
}

void session_command(int number) {
    for (const edit_command& e : edit_codes)
        if (e.number == number) {
            session_queue_command(e.code);
            return;
        }
    switch (number) {
        case C_CLEAR:
            // declined, and with pop-ups suppressed, nothing happens
            if (MessageBoxW(0, u"Clear current workspace ?", u"Tavrel APL",
                            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
                post(number);
            break;
        case C_SAVE: case C_CONTINUE: case C_OFF: case C_RESET: post(number); break;
        case C_ABOUT:
            MessageBoxW(0, u"Tavrel APL\nLinux-64 15.0.32236.0", u"About Tavrel APL", MB_OK | MB_ICONASTERISK);
            break;
        // Load, XLoad, Copy, Save As and Drop choose their file in a dialog
        // that a terminal does not have: as when it is cancelled, nothing is
        // posted. No explorer selects objects to delete, and no Session
        // object names a session file to save.
        default: break;
    }
}

void session_run_posted_commands() {
    while (posted_count) {
        int number = posted[0];
        for (int i = 1; i < posted_count; i++) posted[i - 1] = posted[i];
        posted_count--;
        const char16_t* command = system_command_of(number);
        if (!command) continue;
        if (number == C_CLEAR || number == C_OFF) posted_count = 0;
        syscmd_run(command, nullptr);
    }
}

int session_posted_count() { return posted_count; }

void session_commands_install() {
    gui_session_ops.number = session_command_number;
    gui_session_ops.name = session_command_name;
    gui_session_ops.run = session_command;
    gui_session_ops.run_posted = session_run_posted_commands;
    exec_reader_services.run_posted_commands = session_run_posted_commands;
}
