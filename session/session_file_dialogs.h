// The session's file dialog: one mode per file command (caption, filter,
// open or save), the workspace filter from "WSEXT", the proposal of a name
// and a folder, and the chosen name handed back as 32-bit characters.
#pragma once
#include <cstdint>
#include <string>
#include "../platform/windows/winapi.h"

struct dialog_template;

// The chosen name: at most 259 characters and a terminating 0.
constexpr int DIALOG_PATH_CHARS = 260;

struct file_dialog_mode {
    int command;
    const char16_t* caption;
    int filter;   // 0 workspaces, 1 sessions, 2 session logs, 3 source files
    bool save;
    const char16_t* dialog_template;   // null: none
};
// The row of a command, null for a command with no file dialog.
const file_dialog_mode* file_dialog_mode_of(int command);

// Shows the command's dialog: path_out gets the chosen name, or an empty text
// when cancelled (also with pop-ups suppressed). The result is the command,
// as the dialog's check box left it (Load/XLoad, Copy/PCopy).
int workspace_file_dialog(HWND owner, char32_t* path_out, int command);
// Set to 0 when the Save Workspace dialog opens, then to its clear-marks box.
extern int save_dialog_option;

// The workspace filter: "Workspaces", the patterns, "All Files (*.*)",
// "*.*", each ended by 0 and the list by an empty text, in 256 units; built
// on first use from the extension list given (kept for the run).
const char16_t* workspace_filter();
void build_workspace_filter(const char16_t* extensions, char16_t out[256]);
// The filter list of a mode as texts in order (tests).
std::u16string filter_text(const char16_t* filter);

// A proposal split: the file name offered (its extension, else the default
// one) and the folder the dialog starts in (else current_dir, without one
// trailing separator).
struct file_proposal {
    std::u16string file, folder;
};
file_proposal split_proposal(const std::u16string& proposal, const std::u16string& default_extension,
                             const std::u16string& current_dir);
// The user's Documents folder: the XDG documents folder, else $HOME.
std::u16string documents_folder();
// The caption: "Captions\FILEOPEN" (else "Captions\default", else
// "{TITLE}") with {TITLE} the mode's caption.
std::u16string file_dialog_caption(const char16_t* title);

// What the dialog is asked, and the dialog itself: the default is the
// layer's open or save dialog (a dialog script, else the terminal's question
// row with the proposal in place, else cancelled), with the mode's check box
// offered once a name is chosen.
struct file_dialog_request {
    HWND owner;
    std::u16string caption, filter, file, folder;
    bool save;
    bool has_template;   // the check box of Load/Copy/Save is offered
    int* command;        // the check box's command (Load/XLoad, Copy/PCopy)
    const char16_t* template_name;   // "LoadExtension", "CopyExtension", "SaveExtension" or null
};
// The extra controls of a template name with the hook that answers them;
// false for a name no template has.
bool file_dialog_extension(const char16_t* name, const dialog_template** t,
                           intptr_t (**hook)(HWND, unsigned, WPARAM, LPARAM));
extern bool (*file_dialog_show)(file_dialog_request* request, std::u16string* chosen);
