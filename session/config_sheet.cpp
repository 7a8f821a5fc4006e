// The Configuration dialog as a window: the page templates (each control
// numbered by its parameter row), the one page procedure, and the property
// sheet that holds the pages, answered on a terminal as a form view.
#include "config_sheet.h"

#include <map>
#include <string_view>
#include <vector>

#include "config_dialog.h"
#include "config_pages.h"
#include "../apl/dudav/src/options.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/form_view.h"
#include "../platform/windows/controls.h"

namespace {

// What a template control is; the row's kind decides for most.
enum ctl { AUTO, PUSH, RADIO, LIST, COMBO, MULTI, LABEL, REPORT };
// One control of a page. An entry that gives just an id leaves as at AUTO and text null, so its
// parameter row supplies both the control type and the caption.
struct placed {
    int id;
    ctl as = AUTO;
    const char16_t* text = nullptr;  // caption or label; the row's name when null
};

// The order of the entries is the order of the controls down the page, since page_items stacks
// them as it walks the list. The result is a reference, so both the map and the empty fallback are
// static and outlive the call.
const std::vector<placed>& page_controls(const std::u16string& name) {
    static const std::map<std::u16string, std::vector<placed>> pages = {
        {u"General",
         {{180}, {177}, {181, PUSH, u"Browse..."}, {125}, {127}, {702, AUTO, u"Use a configuration file"},
          {700, LIST, u".NET version"}, {701, MULTI, u"Configuration text"}, {703, LABEL, u""}}},
        {u"UnicodeKeyboard", {{601}, {600, LIST}, {602}, {603, PUSH, u"Configure..."}}},
        {u"SPECIALKEYS", {{505}}},
        {u"SAVEDRESPONSES", {{520, REPORT}, {521, PUSH, u"Select All"}, {522, PUSH, u"Delete"}}},
        {u"Workspace",
         {{162, MULTI}, {170, AUTO, u"%IO"}, {171, AUTO, u"%ML"}, {172, AUTO, u"%PP"}, {221}, {173, AUTO, u"%PW"},
          {174, AUTO, u"%RL"}, {176, AUTO, u"%RTL"}, {175, AUTO, u"%DIV"}, {169, AUTO, u"%WX"}, {182, AUTO, u"%FR"},
          {213}}},
        {u"HELP", {{450}, {800, AUTO, u"Show ⎕DMX on error"}, {801, AUTO, u"Include the line of the error"},
                   {802}, {803}, {452}}},
        {u"Windows",
         {{129}, {130}, {131}, {132}, {133}, {134}, {135}, {136}, {137}, {138}, {139}, {140}, {141}, {142}, {143},
          {144}, {226}, {227}, {168}}},
        {u"Session",
         {{178}, {179}, {223}, {149}, {151}, {163, MULTI}, {161, COMBO}, {164, MULTI}, {165, COMBO}}},
        {u"Log", {{305}, {300}, {306, PUSH, u"Browse..."}, {301}, {302}, {303}, {304}}},
        {u"Tracer",
         {{160}, {145}, {202}, {147}, {148}, {166}, {214}, {167}, {224}, {225}, {121}, {200}, {201}, {203}, {212},
          {204}, {211}, {216}, {217}, {207}, {208}, {209}, {215}, {210}, {420}, {421}, {422, LIST}, {810, LIST},
          {811, LIST}}},
        {u"Intellisense",
         {{400}, {401}, {402}, {403}, {404}, {405}, {406}, {413}, {407}, {408}, {409}, {410}, {411}, {412}, {414}}},
        {u"QOLT", {{510}, {512}, {513}, {514}}},
        {u"UCMD", {{511}}},
        {u"OBJECTSYNTAX", {{1102}, {1101}, {1104}, {150}}},
        {u"Printp1",
         {{243}, {240, LIST}, {286}, {287}, {269, LABEL, u""}, {246, PUSH, u"Font..."}, {260, RADIO},
          {258}, {261, RADIO}, {259}}},
        {u"Margins", {{267}, {256, RADIO, u"Inches"}, {257, RADIO, u"Centimetres"}, {249}, {251}, {253}, {255}}},
        {u"Headfooter",
         {{262}, {245}, {263}, {247}, {280}, {281}, {282}, {283}, {284}, {285}}},
        {u"Printnorm",
         {{274, LIST}, {273, LABEL, u""}, {276, PUSH, u"Properties..."}, {270, RADIO, u"All"},
          {272, RADIO, u"Selection"}}},
        {u"Printsession",
         {{274, LIST}, {273, LABEL, u""}, {276, PUSH, u"Properties..."}, {270, RADIO, u"Entire log"},
          {271, RADIO, u"This session"}, {272, RADIO, u"Selection"}}},
        {u"Printexplorer", {{274, LIST}, {273, LABEL, u""}, {276, PUSH, u"Properties..."}}},
        {u"Printsetup", {{274, LIST}, {273, LABEL, u""}, {276, PUSH, u"Properties..."}}},
    };
    // An unknown template name gives this empty list, and so a page without controls rather than a
    // failure.
    static const std::vector<placed> none;
    auto it = pages.find(name);
    return it == pages.end() ? none : it->second;
}

constexpr int PAGE_W = 400, LABEL_W = 150, FIELD_X = 160, FIELD_W = 230, ROW_H = 22;  // tuned: one row per control
// A private message that a page posts to itself from PSN_SETACTIVE, handled below once that
// notification has returned.
constexpr unsigned WM_REMEMBER_PAGE = WM_USER + 77;

// Shared between config_sheet_run, which sets it before the pages are made, and the page
// procedure, which clears it on PSN_RESET. It alone does not mean OK: the end of config_sheet_run
// also looks at the sheet's state.
bool accepted = false;

// The page's controls as a template: a label before each field.
std::vector<dialog_item> page_items(const std::u16string& name) {
    std::vector<dialog_item> items;
    int y = 8;
    for (const placed& p : page_controls(name)) {
        const parameter_record* r = parameter_record_by_id(p.id);
        // The entry's own text wins, then the row's name, then an empty string. A text of u"" is
        // not null, so it counts as given and keeps the row's name from showing, as with control
        // 703.
        const char16_t* label = p.text ? p.text : r && r->name && *r->name ? r->name : u"";
        int kind = r ? r->kind : PK_CONTROL_ONLY;
        ctl as = p.as;
        // Only AUTO entries are resolved from the kind; one that names its control keeps it
        // whatever the row says. An id without a row counts as PK_CONTROL_ONLY and falls to the
        // default, an edit field.
        if (as == AUTO) {
            switch (kind) {
                case PK_CHECK: case PK_CHECK_PLAIN: case PK_DOTNET_CHECK: as = PUSH; break;  // check boxes below
                case PK_HOT_KEY: as = PUSH; break;  // a hot-key placeholder
                case PK_LIST: as = LIST; break;
                case PK_PAGE_OWNED: as = p.id == 800 ? PUSH : LIST; break;
                default: as = MULTI; break;
            }
        }
        // This tests p.as and not the resolved as, because by now check boxes, hot keys and real
        // buttons are all PUSH. A hot key stays out of the test and so becomes a plain push
        // button.
        bool check = p.as == AUTO && (kind == PK_CHECK || kind == PK_CHECK_PLAIN || kind == PK_DOTNET_CHECK ||
                                      (kind == PK_PAGE_OWNED && p.id == 800));
        if (p.id == 702 || p.id == 801) check = true;
        // a label written with % names a system variable: numbered 199
        int label_id = label[0] == u'%' ? 199 : -1;
        switch (as) {
            case PUSH:
                if (check) items.push_back({u"BUTTON", label, p.id, WS_TABSTOP | BS_AUTOCHECKBOX, 10, y, 380, 20});
                else items.push_back({u"BUTTON", label, p.id, WS_TABSTOP | BS_PUSHBUTTON, 10, y, 120, 20});
                break;
            case RADIO: items.push_back({u"BUTTON", label, p.id, WS_TABSTOP | BS_AUTORADIOBUTTON, 10, y, 380, 20}); break;
            case LABEL: items.push_back({u"STATIC", label, p.id, 0, 10, y, 380, 20}); break;
            case REPORT:
                items.push_back({u"SysListView32", u"", p.id, WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 10, y, 380, 120});
                // The list is 120 high where a row is 22, so 100 is added here and ROW_H below:
                // the next control starts 122 further down, just clear of the list.
                y += 100;
                break;
            case LIST:
            case COMBO:
                items.push_back({u"STATIC", label, label_id, 0, 10, y, LABEL_W, 20});
                // The height of 160 covers the dropped list as well as the closed field, so it may
                // exceed ROW_H without pushing the next row down. LIST allows a choice from the
                // list only, while COMBO also lets the user type.
                items.push_back({u"COMBOBOX", u"", p.id,
                                 WS_TABSTOP | WS_VSCROLL | (as == LIST ? CBS_DROPDOWNLIST : CBS_DROPDOWN), FIELD_X, y,
                                 FIELD_W, 160});
                break;
            default:
                items.push_back({u"STATIC", label, label_id, 0, 10, y, LABEL_W, 20});
                // lists show one item per line
                items.push_back({u"EDIT", u"", p.id,
                                 WS_TABSTOP | ES_AUTOHSCROLL |
                                     (kind == PK_TEXT || kind == PK_FILE || p.id == 701 ? ES_MULTILINE | ES_WANTRETURN : 0),
                                 FIELD_X, y, FIELD_W, 20});
                break;
        }
        y += ROW_H;
    }
    return items;
}

// One grey brush for every page's disabled fields, made once.
HBRUSH grey_brush() {
    static HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    return brush;
}

// Class names are compared in the two spellings the controls may report. A longer name is cut to
// fit the buffer and then matches neither.
bool is_edit(HWND c) {
    char16_t name[16] = {};
    GetClassNameW(c, name, 16);
    return std::u16string_view(name) == u"EDIT" || std::u16string_view(name) == u"Edit";
}

// The one procedure behind every page. It keeps no state per page: the window handle tells the
// config_pages functions which page is meant.
intptr_t config_page_proc(HWND page, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC: {
            // a disabled field reads as grey; the edit asks as a static while disabled
            HWND c = HWND(lp);
            // Labels and enabled fields also ask for their colours here; returning 0 leaves them
            // with the default ones. Only a disabled edit goes on to the grey brush.
            if (!c || IsWindowEnabled(c) || !is_edit(c)) return 0;
            SetBkColor(HDC(wp), GetSysColor(COLOR_BTNFACE));
            SetTextColor(HDC(wp), GetSysColor(COLOR_BTNSHADOW));
            return intptr_t(grey_brush());
        }
        case WM_INITDIALOG:
            config_page_init(page);
            return 1;
        case WM_DESTROY:
            config_page_close(page);
            return 0;
        case WM_REMEMBER_PAGE: {
            // The sheet is asked for the index, since the page does not know its own place. A
            // negative answer means the sheet does not hold this page, and the remembered one is
            // then kept.
            LRESULT i = SendMessageW(GetParent(page), PSM_HWNDTOINDEX, WPARAM(page), 0);
            if (i >= 0) config_remembered_page = int(i);
            return 1;
        }
        case WM_COMMAND: {
            // The low word is the control and the high word its notification: 0x030000B4 gives id
            // 180 and code 768.
            int id = int(wp & 0xFFFF), code = int((wp >> 16) & 0xFFFF);
            // These codes count as a change by the user, so the sheet is told that the page has
            // something to apply. Other codes, such as focus moves, still reach
            // config_page_command below but do not mark the page.
            if (code == 0 || code == 1 || code == 5 || code == 6 || code == 768 || code == 1001)
                SendMessageW(GetParent(page), PSM_CHANGED, WPARAM(page), 0);
            config_page_command(page, id, code);
            return 1;
        }
        case WM_NOTIFY: {
            auto* n = reinterpret_cast<const NMHDR*>(lp);
            if (!n) return 0;
            switch (int(n->code)) {
                case PSN_SETACTIVE: PostMessageW(page, WM_REMEMBER_PAGE, 0, 0); return 0;
                // A refused value answers with the code that keeps the sheet open on this page, so
                // the user can correct it.
                case PSN_APPLY: return config_page_apply(page) ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
                case PSN_RESET: accepted = false; return 0;
                default: return 0;
            }
        }
        default: return 0;
    }
}

constexpr int SHEET_W = 440, SHEET_H = 560;  // tuned: room for the longest page

}  // namespace

// The template only points into items, which lives until this function returns; that is enough
// because the controls are created during the call. The result is null when the dialog cannot be
// made.
HWND config_page_create(HWND sheet, const config_page_entry& e) {
    std::vector<dialog_item> items = page_items(e.template_name);
    dialog_template t{e.title, WS_CHILD, PAGE_W, 500, items.data(), int(items.size())};
    return CreateDialogIndirectParamW(0, &t, sheet, config_page_proc, 0);
}

bool config_sheet_run(HWND owner, const std::u16string& caption, const std::vector<config_page_entry>& pages,
                      int start) {
    view_controls_register(WC_PROPSHEETW);
    // The sheet is made without WS_VISIBLE and shown only once its pages are in. Being hidden
    // again later is what marks the end of the run.
    HWND sheet = CreateWindowExW(0, WC_PROPSHEETW, caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                 CW_USEDEFAULT, CW_USEDEFAULT, SHEET_W, SHEET_H, owner, 0, 0, nullptr);
    if (!sheet) return false;
    // Set anew for each run, or an earlier Cancel would make this one report failure too.
    accepted = true;
    // A page that cannot be made is left out, so start counts among the pages that were added.
    for (const config_page_entry& e : pages)
        if (HWND p = config_page_create(sheet, e)) SendMessageW(sheet, PSM_ADDPAGE, 0, LPARAM(p));
    // No page at index 0 means that none was added. The caller gets the same false as for a
    // cancelled dialog.
    if (!SendMessageW(sheet, PSM_INDEXTOHWND, 0, 0)) {
        DestroyWindow(sheet);
        return false;
    }
    if (start > 0) SendMessageW(sheet, PSM_SETCURSEL, WPARAM(start), 0);
    ShowWindow(sheet, SW_SHOW);
    // each page took the focus as it was made: the start page has it
    if (HWND first = HWND(SendMessageW(sheet, PSM_INDEXTOHWND, WPARAM(start > 0 ? start : 0), 0))) {
        // The focus is cleared first so that form_view_start begins from the start page and not
        // from the page made last.
        SetFocus(0);
        form_view_start(first);
    }
    // the sheet is modal: it runs until OK or Cancel hides it
    form_view_run(sheet);
    // The answer is yes only if no page saw a reset, the window still exists and it has been
    // hidden. This must be read before the sheet is destroyed below.
    bool ok = accepted && IsWindow(sheet) && !(GetWindowLongPtrW(sheet, GWL_STYLE) & WS_VISIBLE);
    // OK hides the sheet only once every page accepted; otherwise it was cancelled
    if (IsWindow(sheet)) DestroyWindow(sheet);
    return ok;
}
