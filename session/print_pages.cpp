// The print settings pages' handler and the printing font's stored form.
#include "print_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apl_edit.h"
#include "colour_sets.h"
#include "config_lookup.h"
#include "config_values.h"
#include "../apl/dudav/src/config.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/font_dialog.h"
#include "../platform/dialogs/print_dialog.h"
#include "../platform/settings/registry_store.h"
#include "../platform/spooler/spooler.h"
#include "../platform/windows/controls.h"

// Keeps the controls of the print settings pages consistent with each other, and loads and stores
// the printing font. One handler is called with a control id at a time: a negative code means that
// the control is being filled, any other that it was used. Several choices made here are noted by
// setting the changed flag of their config slots, while a chosen font is stored at once. The
// margin unit and the cached printer settings are globals, so they carry over from one call to the
// next.
int print_margin_unit = 0;
// Names the printer that printer_cache_devmode belongs to. Empty means that the cache holds for
// none, as printer_properties never looks up an empty name.
std::u16string printer_cache_name;
DEVMODEW printer_cache_devmode{};

namespace {

constexpr int SCHEME = 240, IN_COLOUR = 243, USE_MARGINS = 267, INCH = 256, CM = 257, WRAP_TEXT = 260,
              WRAP_SPACES = 261, LEAD_TEXT = 258, LEAD_SPACES = 259, FONT_LABEL = 269, PRINTERS = 274, PORT = 273,
              RANGE_ALL = 270, RANGE_LOG = 271, RANGE_SELECTION = 272;
// The handler's margin test spells these ids out again, so both places must change together.
constexpr int MARGINS[4] = {249, 251, 253, 255};
// Each pair is a check box and the text field it enables.
constexpr int TEXTS[5][2] = {{262, 245}, {263, 247}, {280, 281}, {282, 283}, {284, 285}};

bool checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
void enable(HWND page, int id, bool on) {
    if (HWND c = GetDlgItem(page, id)) EnableWindow(c, on ? 1 : 0);
}
void mark(int id) {
    // An id without a slot is passed over.
    if (config_slot* s = config_slot_of(id)) s->changed = true;
}
int stored(int id) {
    config_slot* s = config_slot_of(id);
    return s ? s->value : 0;
}
// A setting stored as empty text counts as not set.
bool has(const char16_t* name) {
    const char16_t* v = config_value(name);
    return v && *v;
}

// Names that start with "_" are kept out of the list.
void scheme_list_add(const char16_t* name, void* list) {
    if (name[0] != u'_') SendMessageW(HWND(list), CB_ADDSTRING, 0, LPARAM(name));
}

// Rewrites the four margin fields in the other unit: "2.54" in centimetres becomes "1.00" in
// inches. The result is rounded to two decimals, so going back and forth can drift: 1.00 cm gives
// 0.39 and then 0.99.
void convert_margins(HWND page, bool to_inches) {
    for (int id : MARGINS) {
        char16_t t[64] = {};
        GetDlgItemTextW(page, id, t, 64);
        char n[64];
        size_t k = 0;
        // strtod needs narrow text. A character outside ASCII becomes "?", which ends the number
        // there; a field without a number is read as 0 and rewritten as "0.00".
        for (; t[k] && k < 63; k++) n[k] = char(t[k] < 0x80 ? t[k] : '?');
        n[k] = 0;
        double v = strtod(n, nullptr);
        v = to_inches ? v / 2.54 : v * 2.54;
        char b[64];
        snprintf(b, sizeof b, "%1.2f", v);
        char16_t w[64];
        for (k = 0; b[k]; k++) w[k] = char16_t(b[k]);
        w[k] = 0;
        SetDlgItemTextW(page, id, w);
        mark(id);
    }
    mark(INCH);
    mark(CM);
}

void range_buttons(HWND page, int id, int code, int mode, bool selection) {
    bool fill = code < 0;
    // Checking one button clears the other two by hand. All three are marked since each one's
    // state may have changed, except in mode 13.
    if (!fill && checked(page, id)) {
        for (int other : {RANGE_ALL, RANGE_LOG, RANGE_SELECTION})
            if (other != id) CheckDlgButton(page, other, BST_UNCHECKED);
        if (mode != 13)
            for (int r : {RANGE_ALL, RANGE_LOG, RANGE_SELECTION}) mark(r);
    }
    // At least one range is on after filling: the log in mode 12, else everything.
    if (fill && !checked(page, RANGE_ALL) && !checked(page, RANGE_LOG) && !checked(page, RANGE_SELECTION))
        CheckDlgButton(page, mode == 12 ? RANGE_LOG : RANGE_ALL, BST_CHECKED);
    if (mode >= 10 && mode <= 12 && !selection) {
        enable(page, RANGE_SELECTION, false);
        // A disabled button must not stay the chosen one, so the choice falls back to the mode's
        // default.
        if (checked(page, RANGE_SELECTION)) {
            CheckDlgButton(page, RANGE_SELECTION, BST_UNCHECKED);
            CheckDlgButton(page, mode == 12 ? RANGE_LOG : RANGE_ALL, BST_CHECKED);
        }
    }
}

std::u16string list_choice(HWND list) {
    LRESULT i = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (i < 0) return u"";
    LRESULT n = SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(i), 0);
    // CB_GETLBTEXT also writes a closing 0, which needs the extra unit; the resize below takes it
    // off again.
    std::u16string t(size_t(n < 0 ? 0 : n) + 1, 0);
    SendMessageW(list, CB_GETLBTEXT, WPARAM(i), LPARAM(t.data()));
    t.resize(size_t(n < 0 ? 0 : n));
    return t;
}

void show_port(HWND page) {
    std::u16string name = list_choice(GetDlgItem(page, PRINTERS));
    for (const spooler_printer& p : spooler_printers())
        if (std::u16string(p.name.begin(), p.name.end()) == name)
            SetDlgItemTextW(page, PORT, std::u16string(p.port.begin(), p.port.end()).c_str());
}

// The chosen printer's properties, from the cached settings when they are
// this printer's; OK keeps them for the printer.
void printer_properties(HWND page) {
    std::u16string name = list_choice(GetDlgItem(page, PRINTERS));
    if (name.empty()) return;
    HGLOBAL dm = GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVMODEW));
    if (!dm) return;
    if (auto* d = static_cast<DEVMODEW*>(GlobalLock(dm))) {
        *d = printer_cache_name == name ? printer_cache_devmode : spooler_default_devmode();
        GlobalUnlock(dm);
    }
    // The built-in driver name stands unless the spooler lists the printer with its own.
    std::u16string port, driver(SPOOLER_DRIVER_NAME, SPOOLER_DRIVER_NAME + strlen(SPOOLER_DRIVER_NAME));
    for (const spooler_printer& p : spooler_printers())
        if (std::u16string(p.name.begin(), p.name.end()) == name) {
            port.assign(p.port.begin(), p.port.end());
            driver.assign(p.driver.begin(), p.driver.end());
        }
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = page;
    pd.hDevMode = dm;
    pd.hDevNames = print_devnames_block(driver.c_str(), name.c_str(), port.c_str());
    if (PrintDlgW(&pd))
        if (auto* d = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode))) {
            // The cache and its name change together, and not at all when the dialog is cancelled.
            printer_cache_devmode = *d;
            printer_cache_name = name;
            GlobalUnlock(pd.hDevMode);
        }
    // The dialog may replace the blocks it was given, so the handles are freed from pd and not
    // from dm.
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
}

// The printer-font chooser: the default printer's fonts, from the stored font.
void choose_font(HWND page) {
    LOGFONTW lf;
    int points = printing_font_load(&lf);
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = page;
    cf.lpLogFont = &lf;
    // The dialog counts in tenths of a point: 12 goes in as 120. On the way back the division
    // drops a fraction, so 125 is stored as 12.
    cf.iPointSize = points * 10;
    cf.Flags = CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT;
    if (!ChooseFontW(&cf)) return;
    printing_font_save(lf, cf.iPointSize / 10);
    SetDlgItemTextW(page, FONT_LABEL, printing_font_description().c_str());
}

}  // namespace

int printing_font_load(LOGFONTW* lf) {
    uint8_t v[96];
    // The record is 4 bytes of point size followed by a 92-byte LOGFONTW. Any other result, such
    // as for a font never stored, leads to the defaults below.
    if (settings_read_binary(u"Printing\\Font", v, sizeof v) == sizeof v) {
        int32_t points;
        memcpy(&points, v, 4);
        memcpy(lf, v + 4, sizeof *lf);
        // Stored bytes may lack the closing 0 that later reads of the face name depend on.
        lf->lfFaceName[LF_FACESIZE - 1] = 0;
        return points;
    }
    *lf = LOGFONTW{};
    lf->lfHeight = -20;
    lf->lfWeight = 300;
    lf->lfCharSet = 2;  // the symbol set: the layer names no other for the APL font
    lf->lfOutPrecision = 3;
    lf->lfClipPrecision = 2;
    lf->lfQuality = 1;
    const char16_t* face = config_value_lookup(u"apl_font");
    if (!face || !*face) face = u"Tavrel Mono";
    // Copies at most 31 characters; the zeroed structure supplies the closing 0.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; i++) lf->lfFaceName[i] = face[i];
    return 12;
}

bool printing_font_save(const LOGFONTW& lf, int points) {
    // The 96-byte record and its offsets depend on this size, for loading as well as saving.
    static_assert(sizeof(LOGFONTW) == 92);
    uint8_t v[96];
    int32_t p = points;
    memcpy(v, &p, 4);
    memcpy(v + 4, &lf, sizeof lf);
    return settings_write_binary(u"Printing\\Font", v, sizeof v) != 0;
}

std::u16string printing_font_description() {
    LOGFONTW lf;
    int points = printing_font_load(&lf);
    std::string n = std::to_string(points);
    // Gives for example "Tavrel Mono ,  12".
    std::u16string d = std::u16string(lf.lfFaceName) + u" ,  " + std::u16string(n.begin(), n.end());
    return d.substr(0, 255);
}

void printer_list_fill(HWND list, HWND label) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    std::vector<spooler_printer> printers = spooler_printers();
    for (const spooler_printer& p : printers) {
        std::u16string n(p.name.begin(), p.name.end());
        SendMessageW(list, CB_ADDSTRING, 0, LPARAM(n.c_str()));
    }
    const char16_t* wanted = config_value(u"Printing\\PrinterField");
    // The stored printer comes first, then the first one listed, else an empty name.
    std::u16string name = wanted && *wanted ? std::u16string(wanted)
                          : printers.empty() ? std::u16string()
                                             : std::u16string(printers[0].name.begin(), printers[0].name.end());
    LRESULT at = SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str()));
    // A stored printer that is no longer listed gives -1 here, which clears the selection, and the
    // port label keeps its text.
    SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
    for (const spooler_printer& p : printers)
        if (std::u16string(p.name.begin(), p.name.end()) == name && label)
            SetWindowTextW(label, std::u16string(p.port.begin(), p.port.end()).c_str());
}

// Tests the id against each group in turn rather than choosing one branch, because an id can
// belong to several: INCH takes part in both the unit choice and the enabling of margins.
void print_page_handler(HWND page, int id, int code, int mode, bool selection) {
    bool fill = code < 0;
    if (id == SCHEME && fill) {
        if (HWND list = GetDlgItem(page, SCHEME)) {
            SendMessageW(list, CB_RESETCONTENT, 0, 0);
            scheme_for_each(scheme_list_add, reinterpret_cast<void*>(list));
            const char16_t* name = print_scheme_load();
            LRESULT at = SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
            SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
        }
    }
    if (id == SCHEME || id == IN_COLOUR) enable(page, SCHEME, checked(page, IN_COLOUR));
    // texts printed with the page take APL typing
    if (fill && (id == LEAD_TEXT || id == LEAD_SPACES)) subclass_edit_control(GetDlgItem(page, id));
    for (const auto& t : TEXTS)
        if (fill && id == t[1]) subclass_edit_control(GetDlgItem(page, id));
    // Either id of a pair refreshes the field's state, so it doesn't matter which of the two is
    // filled first.
    for (const auto& t : TEXTS)
        if (id == t[0] || id == t[1]) enable(page, t[1], checked(page, t[0]));
    if (id == WRAP_TEXT || id == WRAP_SPACES) {
        // With neither way of wrapping stored, blanks are the default, and both are marked because
        // this choice is not in the settings yet.
        if (fill && !has(u"Printing\\WrapWithText") && !has(u"Printing\\WrapWithSpaces")) {
            CheckDlgButton(page, WRAP_SPACES, BST_CHECKED);
            CheckDlgButton(page, WRAP_TEXT, BST_UNCHECKED);
            mark(WRAP_TEXT), mark(WRAP_SPACES);
        } else if (!fill) {
            // exactly one is on
            CheckDlgButton(page, id == WRAP_TEXT ? WRAP_SPACES : WRAP_TEXT, checked(page, id) ? BST_UNCHECKED : BST_CHECKED);
            mark(WRAP_TEXT), mark(WRAP_SPACES);
        }
        enable(page, LEAD_TEXT, checked(page, WRAP_TEXT));
        enable(page, LEAD_SPACES, checked(page, WRAP_SPACES));
    }
    if (id == INCH || id == CM) {
        if (fill && id == INCH) {
            // 0 is centimetres and 1 is inches. Centimetres win if both are stored, and -1 stands
            // for neither, which becomes inches.
            int unit = stored(CM) ? 0 : stored(INCH) ? 1 : -1;
            if (unit < 0) {
                if (print_margin_unit != 1) mark(INCH), mark(CM);
                unit = 1;
            }
            print_margin_unit = unit;
            CheckDlgButton(page, INCH, unit ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(page, CM, unit ? BST_UNCHECKED : BST_CHECKED);
        } else if (!fill && checked(page, id)) {
            int unit = id == INCH;
            CheckDlgButton(page, id == INCH ? CM : INCH, BST_UNCHECKED);
            // Converts only when the unit really changes; clicking the button that is already on
            // would otherwise scale the margins a second time.
            if (unit != print_margin_unit) convert_margins(page, unit == 1);
            print_margin_unit = unit;
        }
    }
    if (id == USE_MARGINS || id == INCH || id == CM || id == 249 || id == 251 || id == 253 || id == 255) {
        bool on = checked(page, USE_MARGINS);
        for (int m : MARGINS) enable(page, m, on);
        enable(page, INCH, on);
        enable(page, CM, on);
    }
    if (id == FONT_LABEL || (fill && id == 246))
        if (HWND l = GetDlgItem(page, FONT_LABEL)) SetWindowTextW(l, printing_font_description().c_str());
    if (id == PRINTERS) {
        if (fill) {
            printer_list_fill(GetDlgItem(page, PRINTERS), GetDlgItem(page, PORT));
        } else {
            // another printer: the cached settings were the other one's
            if (list_choice(GetDlgItem(page, PRINTERS)) != printer_cache_name) printer_cache_name.clear();
            show_port(page);
        }
    }
    if (id == 276 && !fill) printer_properties(page);
    if (id == 246 && !fill) choose_font(page);
    // no printer to make a device of: no printer fonts to choose from
    if (id == FONT_LABEL && fill) enable(page, 246, !spooler_printers().empty());
    if (id == RANGE_ALL || id == RANGE_LOG || id == RANGE_SELECTION) range_buttons(page, id, code, mode, selection);
}
