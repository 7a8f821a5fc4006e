// Opening the Configuration dialog: its pages, caption and start page, and
// what OK does.
#include "config_dialog.h"
#include "config_lookup.h"

#include <unistd.h>

#include "config_pages.h"
#include "config_sheet.h"
#include "session_frame.h"
#include "config_values.h"
#include "../apl/dudav/src/options.h"

// Runs one configuration sheet at a time: the mode picks the page set and the caption, the values
// are loaded before the sheet runs and freed after it. Only an accepted sheet saves the values and
// has the session options read again. The open flag spans the whole run, so a call made meanwhile
// returns 0 at once.
int config_remembered_page = 0;
bool (*config_sheet_runner)(HWND owner, const std::u16string& caption, const std::vector<config_page_entry>& pages,
                            int start) = config_sheet_run;

namespace {

bool open = false;

// Shared by the four print modes, in the same order; only the Printer page differs in its template
// and in standing first or last.
const config_page_entry SETUP{u"Printp1", u"Setup"}, MARGINS{u"Margins", u"Margins"},
    HEADFOOTER{u"Headfooter", u"Header/Footer"};

}  // namespace

std::vector<config_page_entry> config_page_set(int mode) {
    switch (mode) {
        case 10: return {SETUP, MARGINS, HEADFOOTER, {u"Printexplorer", u"Printer"}};
        case 11: return {{u"Printnorm", u"Printer"}, SETUP, MARGINS, HEADFOOTER};
        case 12: return {{u"Printsession", u"Printer"}, SETUP, MARGINS, HEADFOOTER};
        case 13: return {SETUP, MARGINS, HEADFOOTER, {u"Printsetup", u"Printer"}};
        default:
            return {{u"General", u"General"},         {u"UnicodeKeyboard", u"Unicode Input"},
                    {u"SPECIALKEYS", u"Keyboard Shortcuts"}, {u"SAVEDRESPONSES", u"Saved Responses"},
                    {u"Workspace", u"Workspace"},     {u"HELP", u"Help / DMX"},
                    {u"Windows", u"Windows"},         {u"Session", u"Session"},
                    {u"Log", u"Log"},                 {u"Tracer", u"Trace/Edit"},
                    {u"Intellisense", u"Auto Complete"}, {u"QOLT", u"QOLT"},
                    {u"UCMD", u"User Commands"},      {u"OBJECTSYNTAX", u"Object Syntax"}};
    }
}

std::u16string config_caption(int mode) {
    if (mode == 13) return u"Tavrel APL-64 Print Configuration";
    if (mode >= 10 && mode <= 12) return u"Tavrel APL-64 Print";
    return u"Tavrel APL-64 Configuration";
}

bool configuration_dialog_open() { return open; }

int configuration_dialog(int mode, HWND owner, bool selection) {
    if (open) return 0;
    open = true;
    config_values_load();
    config_dialog_mode = mode;
    config_selection_available = selection;
    HWND focus = mode >= 10 ? GetFocus() : 0;
    // Print Setup keeps the session and its windows still while it is up
    bool frozen = mode == 13 && session_frame && IsWindowEnabled(session_frame);
    if (frozen) EnableWindow(session_frame, 0);
    std::vector<config_page_entry> pages = config_page_set(mode);
    int start;
    if (mode == 2) {
        // An index into the default set of config_page_set, so moving that page there means
        // changing this number.
        start = config_remembered_page = 2;  // Keyboard Shortcuts
    } else if (config_remembered_page < int(pages.size())) {
        start = config_remembered_page;
    } else {
        // The remembered index may come from a longer set: page 5 of the 14 configuration pages
        // does not exist among the four print pages, so those start at 0.
        start = config_remembered_page = 0;
    }
    // the pages' file dialogs may move the current directory
    char here[4096];
    bool kept = getcwd(here, sizeof here) != nullptr;
    bool accepted = config_sheet_runner && config_sheet_runner(owner, config_caption(mode), pages, start);
    if (kept && chdir(here) != 0) kept = false;
    if (accepted) {
        // Saving comes before the reload, which would otherwise read the old settings, and before
        // the values are freed.
        config_values_save(mode);
        reload_session_options();
    }
    config_values_free();
    open = false;
    if (frozen) EnableWindow(session_frame, 1);
    // Focus goes back only after the session window is enabled again, since a disabled window
    // cannot take it.
    if (focus) SetFocus(focus);
    return accepted ? 1 : 0;
}
