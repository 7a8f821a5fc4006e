// The session's file dialog: its twelve modes, the workspace filter, the
// proposal of a name and folder, and the hand-back of the chosen name.
#include "session_file_dialogs.h"
#include "utf8form.h"
#include "utf16_text.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "config_lookup.h"
#include "../apl/dudav/src/extsearch.h"
#include "../apl/dudav/src/pocket.h"
#include "../apl/dudav/src/startup.h"
#include "../apl/dudav/src/sysvars.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/file_dialog.h"
#include "../platform/dialogs/popups.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/controls.h"

// Turns a file command's number into a dialog request, shows it, and hands back the chosen path as
// 32-bit characters with the command, which a check box may have changed. The command selects a
// row of the mode table, and the row selects the filter, the proposed name and the box. The
// request goes through a replaceable function pointer, by default to the common dialog with a
// hook. That hook writes straight into the caller's command or, for Save Workspace, into the
// option declared here. ⎕WSID has to be copied to its static buffer before a workspace proposal is
// made from it.
int save_dialog_option = 0;

namespace {

// These must equal the numbers in the mode table: the hooks store them as the dialog's answer and
// compare the incoming command with them.
enum { CMD_LOAD = 16386, CMD_SAVE_WS = 16388, CMD_COPY = 16389, CMD_XLOAD = 16400, CMD_PCOPY = 16403 };
// The values stand in the table's filter field and are switched on by proposal_of and filter_of,
// so their order must stay that of the header's numbers.
enum { F_WORKSPACES, F_SESSIONS, F_LOGS, F_SOURCES };

// Load and XLoad name one template, as do Copy and PCopy, because the tick box turns one command
// of a pair into the other. A null template gives a dialog without a box.
const file_dialog_mode modes[] = {
    {16386, u"Load Workspace", F_WORKSPACES, false, u"LoadExtension"},
    {16388, u"Save Workspace", F_WORKSPACES, true, u"SaveExtension"},
    {16389, u"Copy Workspace", F_WORKSPACES, false, u"CopyExtension"},
    {16403, u"PCopy Workspace", F_WORKSPACES, false, u"CopyExtension"},
    {16390, u"Drop Workspace", F_WORKSPACES, false, nullptr},
    {16397, u"Load Session", F_SESSIONS, false, nullptr},
    {16399, u"Save Session", F_SESSIONS, true, nullptr},
    {16400, u"XLoad Workspace", F_WORKSPACES, false, u"LoadExtension"},
    {16485, u"Load Log", F_LOGS, false, nullptr},
    {16487, u"Save Log", F_LOGS, true, nullptr},
    {16696, u"Open source file", F_SOURCES, false, nullptr},
    {16698, u"Save source file", F_SOURCES, true, nullptr},
};

// Pairs of display text and pattern, each ended by 0, the list by an empty text.
const char16_t SESSION_FILTER[] = u"Session (*.tse)\0*.tse\0All Files (*.*)\0*.*\0";
const char16_t LOG_FILTER[] = u"Session log (*.tlf)\0*.tlf\0All Files (*.*)\0*.*\0";
const char16_t SOURCE_FILTER[] = u"Tavrel source files (*.tavrel)\0*.tavrel\0All Files (*.*)\0*.*\0";
constexpr int FILTER_UNITS = 256;
char16_t ws_filter[FILTER_UNITS];
bool ws_filter_built = false;

// A null text counts as length 0.
size_t length16(const char16_t* s) {
    size_t n = 0;
    while (s && s[n]) n++;
    return n;
}

// The units of a filter list, up to and with its closing empty text.
size_t filter_units(const char16_t* f) {
    // Steps from text to text until one is empty. For "A", "*.a" and the closing empty text, i
    // goes 0, 2, 6 and the result is 7. The array constants get their closing 0 from the literal's
    // own terminator.
    size_t i = 0;
    while (f[i]) i += length16(f + i) + 1;
    return i + 1;
}


// Null input, or a conversion that yields nothing or fails, gives an empty text.
std::u16string from_utf8(const char* s) {
    std::u16string out;
    if (!s) return out;
    char16_t buffer[1024];
    long n = utf8_to_utf16_lossless(s, strlen(s), buffer, 1024);
    if (n > 0) out.assign(buffer, size_t(n));
    return out;
}

// Gives an empty text when the directory can't be read, and cuts a long one to 511 units. It is
// the starting folder for a proposal that names none.
std::u16string current_directory() {
    char buffer[1024];
    if (!getcwd(buffer, sizeof buffer)) return u"";
    std::u16string d = from_utf8(buffer);
    return d.size() > 511 ? d.substr(0, 511) : d;
}

// Both slashes count, so a proposal written in either style is split.
bool is_separator(char16_t c) { return c == u'/' || c == u'\\'; }

// ⎕WSID's text (at most 500 characters), read before anything with a
// destructor lives: reading it may allocate, and an error long-jumps.
constexpr size_t WSID_CHARS = 500;
char32_t wsid_text[WSID_CHARS + 1];

// Emptied first, so that a missing value leaves an empty proposal and not the text of an earlier
// dialog. The static buffer lets the copy outlive this call without owning memory.
void read_wsid() {
    wsid_text[0] = 0;
    pocket* v = wsid_value();
    if (!v) return;
    size_t n = size_t(pocket_element_count(v));
    if (n > WSID_CHARS) n = WSID_CHARS;
    const char32_t* t = static_cast<const char32_t*>(pocket_data(v));
    for (size_t i = 0; i < n; i++) wsid_text[i] = t[i];
    wsid_text[n] = 0;
}

// Gives the name to propose and, through extension, the one to append when the name has none. For
// workspaces it uses what read_wsid left behind, so that call has to come first.
std::u16string proposal_of(const file_dialog_mode& m, std::u16string* extension) {
    switch (m.filter) {
        case F_WORKSPACES: {
            *extension = ws_default_extension() ? ws_default_extension() : u"";
            size_t n = 0;
            while (wsid_text[n]) n++;
            return utf16_of(wsid_text, n);
        }
        case F_SESSIONS: {
            *extension = u".tse";
            // The configured session file comes first, cut to 512 units; without one the proposal
            // is def.tse in the documents folder.
            const char16_t* f = config_value_lookup(u"SESSION_FILE");
            std::u16string name = f ? std::u16string(f).substr(0, 512) : u"";
            if (name.empty()) name = documents_folder() + u"/def.tse";
            return name;
        }
        case F_LOGS: {
            *extension = u".tlf";
            const char32_t* log = log_file_name();
            size_t n = 0;
            while (log && log[n]) n++;
            return log ? utf16_of(log, n > 512 ? 512 : n) : u"";
        }
        // Source files start with no name, so split_proposal leaves the name empty and starts in
        // the current directory.
        default: *extension = u".tavrel"; return u"";
    }
}

const char16_t* filter_of(int filter) {
    switch (filter) {
        case F_SESSIONS: return SESSION_FILTER;
        case F_LOGS: return LOG_FILTER;
        case F_SOURCES: return SOURCE_FILTER;
        default: return workspace_filter();
    }
}

// One set serves both opening and saving; common_dialog adds the hook and template flags when a
// mode has a box.
constexpr uint32_t DIALOG_FLAGS = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST |
                                OFN_NOTESTFILECREATE | OFN_ENABLESIZING;
constexpr uint32_t FILE_UNITS = 1024;   // the dialog's name buffer

// The check boxes the file dialog adds: ticked, Load keeps ⎕LX (unticked:
// XLoad), Copy protects the names there (PCopy), Save As clears the marks.
constexpr int BOX_COMMAND = 999, BOX_CLEAR_MARKS = 16444;
constexpr uint32_t AUTO_BOX = BS_AUTOCHECKBOX | WS_TABSTOP;
// The box must carry BOX_COMMAND, the number command_box looks for; the Save Workspace box has its
// own number and hook.
const dialog_item load_items[] = {{u"BUTTON", u"&Run \u2395LX after loading", BOX_COMMAND, AUTO_BOX, 8, 4, 240, 16}};
const dialog_item copy_items[] = {{u"BUTTON", u"&Protect names already defined", BOX_COMMAND, AUTO_BOX, 8, 4, 240, 16}};
const dialog_item save_items[] = {
    {u"BUTTON", u"&Clear trace, stop and monitor marks", BOX_CLEAR_MARKS, AUTO_BOX, 8, 4, 240, 16}};
const dialog_template load_extension{u"", WS_POPUP, 256, 24, load_items, 1};
const dialog_template copy_extension{u"", WS_POPUP, 256, 24, copy_items, 1};
const dialog_template save_extension{u"", WS_POPUP, 256, 24, save_items, 1};

// The command a load or copy dialog answers, kept from WM_INITDIALOG on.
int* hooked_command = nullptr;

// ticked_command is the command of the ticked box, else plain_command.
intptr_t command_box(HWND d, unsigned m, WPARAM wp, LPARAM lp, int ticked_command, int plain_command) {
    // The dialog passes its OPENFILENAMEW here, whose lCustData holds the address of the command.
    // The first tick follows that command: Load opens ticked and XLoad unticked, PCopy ticked and
    // Copy unticked.
    if (m == WM_INITDIALOG) {
        hooked_command = reinterpret_cast<int*>(reinterpret_cast<OPENFILENAMEW*>(lp)->lCustData);
        CheckDlgButton(d, BOX_COMMAND, hooked_command && *hooked_command == ticked_command ? BST_CHECKED : BST_UNCHECKED);
    } else if (m == WM_COMMAND && (wp & 0xFFFF) == BOX_COMMAND && (wp >> 16) == BN_CLICKED && hooked_command) {
        *hooked_command = IsDlgButtonChecked(d, BOX_COMMAND) == BST_CHECKED ? ticked_command : plain_command;
    }
    // Zero leaves the message to the dialog's default handling.
    return 0;
}

// Unticking turns 16386 (Load) into 16400 (XLoad) in the caller's variable at once, and ticking
// turns it back.
intptr_t load_hook(HWND d, unsigned m, WPARAM wp, LPARAM lp) { return command_box(d, m, wp, lp, CMD_LOAD, CMD_XLOAD); }
intptr_t copy_hook(HWND d, unsigned m, WPARAM wp, LPARAM lp) { return command_box(d, m, wp, lp, CMD_PCOPY, CMD_COPY); }

// Saving has no second command to switch to, so the answer goes to save_dialog_option. It starts
// at 0 with the box cleared, so an earlier choice does not carry over.
intptr_t save_hook(HWND d, unsigned m, WPARAM wp, LPARAM) {
    if (m == WM_INITDIALOG) {
        save_dialog_option = 0;
        CheckDlgButton(d, BOX_CLEAR_MARKS, BST_UNCHECKED);
    } else if (m == WM_COMMAND && (wp & 0xFFFF) == BOX_CLEAR_MARKS && (wp >> 16) == BN_CLICKED) {
        save_dialog_option = IsDlgButtonChecked(d, BOX_CLEAR_MARKS) == BST_CHECKED ? 1 : 0;
    }
    return 0;
}

// A longer choice is read again into a buffer that holds it.
char16_t* grow_file(size_t units, void*) {
    // Static, because the dialog's result still points into it after this function returns;
    // common_dialog copies the name out before another call can reuse it.
    static std::u16string room;
    room.assign(units, u'\0');
    return room.data();
}

// The layer's open or save dialog, with the mode's check box when it has one.
bool common_dialog(file_dialog_request* r, std::u16string* chosen) {
    char16_t file[FILE_UNITS] = {};
    // Leaves room for the terminating 0: at most 1023 units of the proposal are copied.
    size_t n = r->file.size() < FILE_UNITS - 1 ? r->file.size() : FILE_UNITS - 1;
    for (size_t i = 0; i < n; i++) file[i] = r->file[i];
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = r->owner;
    ofn.lpstrFilter = r->filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = FILE_UNITS;
    ofn.lpstrInitialDir = r->folder.c_str();
    ofn.lpstrTitle = r->caption.c_str();
    ofn.Flags = DIALOG_FLAGS;
    // Carries the address, not the value, so that the hook's change reaches the caller.
    ofn.lCustData = intptr_t(r->command);
    const dialog_template* t = nullptr;
    // An unknown template name leaves the hook flags off, and the dialog is shown without a box.
    if (r->has_template && file_dialog_extension(r->template_name, &t, &ofn.lpfnHook)) {
        // the template goes by handle: no resource library holds it by name
        ofn.hInstance = const_cast<dialog_template*>(t);
        ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE | OFN_EXPLORER | OFN_LONGNAMES;
    }
    // lpstrFile may afterwards point to grow_file's buffer, so the result is taken from the
    // structure and not from the local array.
    int ok = file_dialog_whole(&ofn, r->save, grow_file, nullptr);
    // a failure's reason is not reported: the caller sees no name
    if (!ok) {
        CommDlgExtendedError();
        return false;
    }
    *chosen = ofn.lpstrFile;
    // An empty name counts as no choice, even when the dialog reported success.
    return !chosen->empty();
}

}  // namespace

// workspace_file_dialog shows its dialog through this pointer alone, so a replacement gets the
// complete request and may change the command through it.
bool (*file_dialog_show)(file_dialog_request*, std::u16string*) = common_dialog;

// On false, which a null name also gives, both outputs are left untouched.
bool file_dialog_extension(const char16_t* name, const dialog_template** t,
                           intptr_t (**hook)(HWND, unsigned, WPARAM, LPARAM)) {
    struct row {
        const char16_t* name;
        const dialog_template* t;
        intptr_t (*hook)(HWND, unsigned, WPARAM, LPARAM);
    } rows[] = {{u"LoadExtension", &load_extension, load_hook},
                {u"CopyExtension", &copy_extension, copy_hook},
                {u"SaveExtension", &save_extension, save_hook}};
    for (const row& r : rows)
        if (name && std::u16string(name) == r.name) {
            *t = r.t;
            *hook = r.hook;
            return true;
        }
    return false;
}

// Null tells the caller that the command has no dialog; workspace_file_dialog then returns it with
// an empty path.
const file_dialog_mode* file_dialog_mode_of(int command) {
    for (const file_dialog_mode& m : modes)
        if (m.command == command) return &m;
    return nullptr;
}

// The extensions come separated by colons and each becomes a pattern after the heading: ".a:.b"
// gives "Workspaces", then "*.a;*.b;", then the entry for all files. Each pattern keeps its
// semicolon, the last one too.
void build_workspace_filter(const char16_t* extensions, char16_t out[FILTER_UNITS]) {
    static const char16_t head[] = u"Workspaces", all[] = u"All Files (*.*)\0*.*\0";
    constexpr size_t all_units = sizeof all / sizeof all[0];   // with the list's closing 0
    size_t o = 0;
    for (size_t i = 0; head[i]; i++) out[o++] = head[i];
    out[o++] = 0;
    // room for the patterns: 256 less the heading with its 0 and less "All Files (*.*)"
    long room = long(FILTER_UNITS) - long(o) - long(length16(all));
    bool cut = false;
    const char16_t* p = extensions ? extensions : u"";
    while (*p) {
        const char16_t* e = p;
        while (*p && *p != u':') p++;
        long n = long(p - e);
        if (*p) p++;
        // Skips the empty pieces left by doubled or leading colons, which would otherwise become a
        // bare star.
        if (n == 0) continue;
        // A pattern costs its text plus the star and the semicolon, so ".abc" takes 6 units. One
        // that doesn't fit ends the loop and drops the whole workspace entry, not just the
        // patterns from here on.
        if (n + 2 >= room) {
            cut = true;
            break;
        }
        out[o++] = u'*';
        for (long i = 0; i < n; i++) out[o++] = e[i];
        out[o++] = u';';
        room -= n + 2;
    }
    // Going back to 0 overwrites the heading and the patterns already written.
    if (cut) o = 0;   // only all files are offered
    else out[o++] = 0;
    for (size_t i = 0; i < all_units && o < FILTER_UNITS; i++) out[o++] = all[i];
    while (o < FILTER_UNITS) out[o++] = 0;
}

// The extension list is read on the first call; a later change to it does not reach the filter.
const char16_t* workspace_filter() {
    if (!ws_filter_built) {
        build_workspace_filter(ws_extension_list(), ws_filter);
        ws_filter_built = true;
    }
    return ws_filter;
}

// Joins the texts with a bar, so the session filter reads "Session (*.tse)|*.tse|All Files
// (*.*)|*.*".
std::u16string filter_text(const char16_t* filter) {
    std::u16string s;
    for (size_t i = 0; filter[i];) {
        size_t n = length16(filter + i);
        if (!s.empty()) s += u'|';
        s.append(filter + i, n);
        i += n + 1;
    }
    return s;
}

// Cuts after the last separator, with a drive letter set aside first. With ".tse" as default,
// "C:\ws\a" gives the file "a.tse" and the folder "C:\ws"; "a" alone gives "a.tse" in current_dir.
file_proposal split_proposal(const std::u16string& p, const std::u16string& default_extension,
                             const std::u16string& current_dir) {
    size_t drive = 0;
    if (p.size() >= 2 && p[1] == u':' && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')))
        drive = 2;
    size_t name_at = drive;
    for (size_t i = drive; i < p.size(); i++)
        if (is_separator(p[i])) name_at = i + 1;
    std::u16string name = p.substr(name_at), folder = p.substr(drive, name_at - drive);
    size_t dot = name.rfind(u'.');
    // ".x" alone and ".." carry no extension
    bool has_extension = dot != std::u16string::npos && !(dot == 0) && name != u"..";
    file_proposal r;
    // An empty name stays empty, so a proposal ending in a separator sets just the folder. "a."
    // counts as having an extension and is kept, while ".x" gets the default one appended.
    r.file = has_extension || name.empty() ? name : name + default_extension;
    if (drive) r.folder = p.substr(0, 2) + folder;
    else if (!folder.empty()) r.folder = folder;
    else r.folder = current_dir;
    // A lone "/" is kept, since without it the root folder would become an empty text.
    if (r.folder.size() > 1 && is_separator(r.folder.back())) r.folder.pop_back();
    return r;
}

// Tries the environment variable, then the user-dirs file, then the home folder. With none of them
// set the result is empty.
std::u16string documents_folder() {
    const char* home = getenv("HOME");
    std::string h = home ? home : "";
    std::string found;
    if (const char* d = getenv("XDG_DOCUMENTS_DIR")) found = d;
    if (found.empty()) {
        // the user-dirs file: XDG_DOCUMENTS_DIR="$HOME/Documents"
        const char* config = getenv("XDG_CONFIG_HOME");
        // An empty XDG_CONFIG_HOME counts as unset.
        std::string path = config && *config ? std::string(config) : h + "/.config";
        path += "/user-dirs.dirs";
        if (FILE* f = fopen(path.c_str(), "r")) {
            char line[1024];
            while (fgets(line, sizeof line, f)) {
                std::string l = line;
                // The name must start the line, so commented-out entries are passed over; 18 is
                // its length with the equals sign. When several lines match, the last one wins.
                if (l.compare(0, 18, "XDG_DOCUMENTS_DIR=") != 0) continue;
                std::string v = l.substr(18);
                while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
                if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
                // The file's values are not expanded by a shell, so a leading $HOME is replaced
                // here: with /home/u, "$HOME/Docs" becomes "/home/u/Docs".
                if (v.compare(0, 5, "$HOME") == 0) v = h + v.substr(5);
                found = v;
            }
            fclose(f);
        }
    }
    // a documents folder that is not there is no folder to start in
    if (!found.empty() && access(found.c_str(), F_OK) != 0) found.clear();
    return from_utf8((found.empty() ? h : found).c_str());
}

// An empty setting counts as a missing one and falls through to the next.
std::u16string file_dialog_caption(const char16_t* title) {
    std::u16string t;
    const char16_t* v = config_value_lookup(u"Captions\\FILEOPEN");
    if (v && *v) t = v;
    if (t.empty()) {
        v = config_value_lookup(u"Captions\\default");
        if (v && *v) t = v;
    }
    if (t.empty()) t = u"{TITLE}";
    if (t.size() > 1024) t.resize(1024);
    std::u16string out;
    // Replaces each {TITLE} in the template. The inserted title goes straight to the output and is
    // not scanned again, so braces in it do no harm.
    for (size_t i = 0; i < t.size();) {
        if (t.compare(i, 7, u"{TITLE}") == 0) {
            out += title;
            i += 7;
        } else {
            out += t[i++];
        }
    }
    if (out.size() > 511) out.resize(511);
    return out;
}

// The result can differ from the command passed in: the hook writes through r.command into this
// function's own parameter, which is returned at the end.
int workspace_file_dialog(HWND owner, char32_t* path_out, int command) {
    path_out[0] = 0;
    const file_dialog_mode* m = file_dialog_mode_of(command);
    if (!m) return command;
    // Cleared here as well as in the hook, because a suppressed or replaced dialog may not run the
    // hook and would leave an old answer standing.
    if (command == CMD_SAVE_WS) save_dialog_option = 0;
    if (m->filter == F_WORKSPACES) read_wsid();
    file_dialog_request r;
    r.owner = owner;
    r.caption = file_dialog_caption(m->caption);
    const char16_t* f = filter_of(m->filter);
    // Assigned with an explicit length, since the list contains zeros and a plain assignment would
    // stop after its first text.
    r.filter.assign(f, filter_units(f));
    std::u16string extension;
    file_proposal p = split_proposal(proposal_of(*m, &extension), extension, current_directory());
    r.file = p.file;
    r.folder = p.folder;
    r.save = m->save;
    r.has_template = m->dialog_template != nullptr;
    r.command = &command;
    r.template_name = m->dialog_template;
    std::u16string chosen;
    // suppressed, the dialog answers as cancelled, as every dialog does (the
    // layer's dialog also cancels when nobody can answer)
    if (popups_switched_off() || !file_dialog_show(&r, &chosen)) chosen.clear();
    // UTF-16 to 32-bit characters, pairs joined
    size_t o = 0;
    for (size_t i = 0; i < chosen.size(); i++) {
        char32_t c = chosen[i];
        // A high surrogate without its partner is passed on as it stands.
        if (utf16_high(c) && i + 1 < chosen.size() && utf16_low(chosen[i + 1]))
            c = utf16_join(c, chosen[++i]);
        // Tested before storing, so 259 characters fit and a 260th refuses the name. Setting o to
        // 0 then makes the path empty.
        if (o == DIALOG_PATH_CHARS - 1) {
            // a cut name would be another file: refused, as a cancel
            MessageBoxW(owner, u"The filename is too long", u"Tavrel APL-64", MB_OK | MB_ICONEXCLAMATION);
            o = 0;
            break;
        }
        path_out[o++] = c;
    }
    path_out[o] = 0;
    // Repaints at once what the closed dialog had covered, before the command goes on.
    if (owner) UpdateWindow(owner);
    return command;
}
