// The session command table, the commands' states and the names of their
// shortcut keys, which the Session object's bound items show.
#include "command_table.h"
#include "edit_buffer.h"
#include "syntax_check.h"
#include "toolbar_states.h"
#include "../gui/command_checks.h"

// Commands are found by a linear scan of this table, which the zero code ends. An entry's key
// field feeds the shortcut text, while on/off states are worked out on demand rather than stored:
// line numbers come from the session's column mask, other codes from command_check_state. After a
// change, session_command_state_changed reads the state afresh and passes it on.
const session_command_entry session_command_table[] = {
    {17385, 0, u"[About]", 0},           {16398, 0, u"[SESave]", 0},       {16385, 0, u"[WSClear]", 0},
    {16386, 0, u"[WSLoad]", 0},          {16400, 0, u"[WSXLoad]", 0},      {16389, 0, u"[WSCopy]", 0},
    {16387, 0, u"[WSSave]", 0},          {16388, 0, u"[WSSaveAs]", 0},     {16390, 0, u"[WSDrop]", 0},
    {16392, 0, u"[Off]", 0},             {16402, 0, u"[ObjDelete]", 0},    {16404, 0, u"[Undo]", -35},
    {16405, 0, u"[Redo]", -34},          {16406, 0, u"[Cut]", -21},        {16408, 0, u"[Copy]", -32},
    {16407, 0, u"[Paste]", -22},         {16417, 0, u"[PasteUnicode]", -99}, {16412, 0, u"[Delete]", -25},
    {16436, 0, u"[LineNumbers]", -52},
    {16456, 0, u"[ResetDocking]", 0},
    {0, 0, nullptr, 0},
};

const session_command_entry* session_command_entry_of(int32_t code) {
    if (!code) return nullptr;
    for (const session_command_entry* e = session_command_table; e->code; e++)
        if (e->code == code) return e;
    return nullptr;
}

int session_command_state(int32_t code) {
    switch (code) {
        // the session's line numbers (its kind shares the Function row)
        case 16436: return int((editor_column_mask(EK_SESSION) >> COLUMN_LINE_NUMBERS) & 1);
        default: return command_check_state(code);
    }
}

// Key 0, or a key for which no text comes back, falls through to "(None)". That text is cut to fit
// and still terminated: size 4 gives "(No" and returns 3.
size_t key_name_text(int32_t key, int form, char16_t* out, size_t size) {
    (void)form;   // menus ask only for the long form
    if (!size) return 0;
    size_t n = key ? shortcut_key_text(key, out, size) : 0;
    if (n && out[0]) return n;
    const char16_t* none = u"(None)";
    n = 0;
    for (; none[n] && n + 1 < size; n++) out[n] = none[n];
    out[n] = 0;
    return n;
}

size_t session_command_key_text(int number, char16_t* out, size_t size) {
    const session_command_entry* e = session_command_entry_of(number);
    // An unknown number returns 0 and leaves out untouched, whereas a known command without a key,
    // such as 16385, yields "(None)".
    if (!e || !size) return 0;
    return key_name_text(e->key, 3, out, size);
}

void session_command_state_changed(int32_t code) {
    int s = session_command_state(code);
    // A negative state means the command has none, so nothing is sent.
    if (s >= 0) session_set_command_check(code, s);
}
