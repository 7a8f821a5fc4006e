// RTFPrintSetup of a RichEdit: the print dialog filled from a Printer's or the
// default printer's settings and the message's range, copies and collation, and its choices.
#include <cstring>
#include <string>
#include <vector>

#include "ctl_views.h"
#include "error.h"
#include "gui_model.h"
#include "printer_object.h"
#include "rtf_print_request.h"
#include "status.h"
#include "../platform/dialogs/print_dialog.h"
#include "../platform/spooler/spooler.h"

namespace {

[[noreturn]] void refuse(int line) { signal_error(ERR_DOMAIN, 0, 0, "riched", line); }

constexpr size_t NAMES_CAP = 800;   // device, driver and port joined

// What the dialog gave, in plain storage so that no error crosses a destructor.
struct setup_answer {
    int ok = 0;
    char16_t names[NAMES_CAP] = {};
    uint32_t flags = 0;
    long from = 0, to = 0, max = 0, copies = 1;
};

constexpr size_t NAME_CAP = 256;

// The printer the dialog opens on: its names and the device mode it keeps.
struct printer_choice {
    char16_t device[NAME_CAP] = {}, port[NAME_CAP] = {}, driver[NAME_CAP] = {};
    DEVMODEW dm{};
};

void copy_name(char16_t* to, const std::string& from) {
    size_t k = std::min(from.size(), NAME_CAP - 1);
    for (size_t i = 0; i < k; i++) to[i] = char16_t(static_cast<unsigned char>(from[i]));
    to[k] = 0;
}

std::string narrow(const char16_t* s) {
    std::string out;
    for (; *s; s++) out += char(*s);
    return out;
}

// A Printer's printer and settings, or the default printer's; false when there is none.
bool choose_printer(int printer, printer_choice* out) {
    std::string device, port;
    DEVMODEW dm = spooler_default_devmode();
    std::vector<spooler_printer> all = spooler_printers();
    if (printer) {
        if (!printer_object_settings(printer, &device, &port, &dm)) return false;
    } else {
        if (all.empty()) return false;
        device = all[0].name, port = all[0].port;
    }
    // the driver's name is the printer's own information
    std::string driver = SPOOLER_DRIVER_NAME;
    for (const spooler_printer& p : all)
        if (p.name == device) driver = p.driver;
    copy_name(out->device, device), copy_name(out->port, port), copy_name(out->driver, driver);
    out->dm = dm;
    return true;
}

// The pages of a RichEdit's text on the printer chosen (a Printer's own
// context, else one made for the count); -1 when a layout fails, -2 without a context.
long page_count(HWND w, const printer_choice& c, int printer) {
    if (printer) {
        HDC dc = printer_object_dc(printer);
        return dc ? rtf_page_count_on(w, dc) : -2;
    }
    HDC dc = spooler_create_dc(narrow(c.device), narrow(c.port), c.dm);
    if (!dc) return -2;
    long pages = rtf_page_count_on(w, dc);
    spooler_delete_dc(dc);
    return pages;
}

void run_dialog(HWND owner, const rtf_range& r, long copies, bool collate, const printer_choice& c, setup_answer* out) {
    PRINTDLGW pd{};
    pd.lStructSize = 120;
    pd.hwndOwner = uintptr_t(owner);
    pd.Flags = r.kind == 1 ? PD_SELECTION : r.kind == 2 ? PD_PAGENUMS : PD_ALLPAGES;
    if (collate) pd.Flags |= PD_COLLATE;
    pd.nFromPage = uint16_t(r.from), pd.nToPage = uint16_t(r.to);
    pd.nMinPage = 1, pd.nMaxPage = uint16_t(r.max > 0 ? r.max : r.to);
    pd.nCopies = uint16_t(copies);
    // the printer's device mode as it is, carrying the copies and collation the dialog shows
    DEVMODEW dm = c.dm;
    dm.dmFields |= DM_COPIES;
    dm.dmCopies = int16_t(copies);
    // collation both ways: a kept device mode that collates must not outvote the message
    dm.dmFields |= DM_COLLATE;
    dm.dmCollate = (pd.Flags & PD_COLLATE) ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    pd.hDevMode = GlobalAlloc(GHND, sizeof dm);
    if (pd.hDevMode) memcpy(GlobalLock(pd.hDevMode), &dm, sizeof dm), GlobalUnlock(pd.hDevMode);
    pd.Flags |= PD_USEDEVMODECOPIESANDCOLLATE;
    pd.hDevNames = print_devnames_block(c.driver, c.device, c.port);
    if (!pd.nFromPage && !pd.nToPage) pd.nFromPage = pd.nToPage = 1;
    if (pd.nMaxPage < pd.nMinPage) pd.nMaxPage = pd.nMinPage;
    out->ok = pd.hDevMode && pd.hDevNames && PrintDlgW(&pd);
    if (out->ok) {
        auto* chosen = static_cast<const DEVMODEW*>(GlobalLock(pd.hDevMode));
        pd.nCopies = uint16_t(chosen->dmCopies);
        if (chosen->dmCollate == DMCOLLATE_TRUE) pd.Flags |= PD_COLLATE;
        else pd.Flags &= ~PD_COLLATE;
        GlobalUnlock(pd.hDevMode);
        auto* block = static_cast<const char16_t*>(GlobalLock(pd.hDevNames));
        DEVNAMES dn;
        memcpy(&dn, block, sizeof dn);
        std::u16string joined = std::u16string(block + dn.wDeviceOffset) + u"," + (block + dn.wDriverOffset) + u"," +
                                (block + dn.wOutputOffset);
        GlobalUnlock(pd.hDevNames);
        size_t k = std::min(joined.size(), NAMES_CAP - 1);
        memcpy(out->names, joined.data(), k * sizeof(char16_t));
        out->flags = pd.Flags;
        out->from = pd.nFromPage, out->to = pd.nToPage, out->max = pd.nMaxPage, out->copies = pd.nCopies;
    }
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
}

void put(temps_node* list, uint64_t i, pocket* v) {
    word* cell = &gui_items(list->pocket)[i];
    release_slot(cell);
    *cell = as_word(v);
}

pocket* nested(uint64_t n) {
    pocket* p = pocket_alloc(ET_NESTED, 1, n);
    for (uint64_t i = 0; i < n; i++) gui_items(as_word(p))[i] = as_word(add_ref(shared_zero()));
    return p;
}

pocket* range_value(const setup_answer& a) {
    if (a.flags & PD_SELECTION) return gui_text_value(u"Selection");
    if (!(a.flags & PD_PAGENUMS)) return gui_text_value(u"All");
    temps_node out;
    temps_push(&out, nested(4));
    put(&out, 0, gui_text_value(u"Pages"));
    put(&out, 1, int_scalar_from_i64(a.from));
    put(&out, 2, int_scalar_from_i64(a.to));
    put(&out, 3, int_scalar_from_i64(a.max));
    temps_pop(&out);
    return as_pocket(out.pocket);
}

}  // namespace

pocket* rich_edit_print_setup(int n, HWND w, word message) {
    rtf_range r = rtf_range_read(view_message_item(message, 2));
    printer_choice c;
    bool have = choose_printer(r.printer, &c);
    // copies and collation default to the device's
    bool kept_copies = have && (c.dm.dmFields & DM_COPIES) && c.dm.dmCopies > 0;
    bool kept_collate = have && (c.dm.dmFields & DM_COLLATE) && c.dm.dmCollate == DMCOLLATE_TRUE;
    long copies = long(view_message_int(message, 3, kept_copies ? c.dm.dmCopies : 1));
    bool collate = view_message_int(message, 4, kept_collate ? 1 : 0) != 0;
    if (copies < 0 || copies > 32767) refuse(__LINE__);
    if (r.kind == 2 && (r.max == -1 || r.counted)) {
        // -1: this text's page count is the last page and the to-page; a RichEdit given: its count the last page
        HWND counted = r.counted ? HWND(gui_window_handle(r.counted)) : w;
        if (!counted) refuse(__LINE__);
        long pages = have ? page_count(counted, c, r.printer) : -2;
        if (pages == -2) status_printf2("No printers installed.");
        if (pages < 0) refuse(__LINE__);
        if (r.max == -1) r.to = pages;
        r.max = pages;
        if (r.to < r.from) refuse(__LINE__);
    }
    if (!have) return add_ref(shared_empty_char());   // no printer to choose among
    setup_answer a;
    run_dialog(HWND(gui_window_handle(n)), r, copies, collate, c, &a);
    if (!a.ok) return add_ref(shared_empty_char());
    temps_node out;
    temps_push(&out, nested(4));
    put(&out, 0, gui_text_value(a.names));
    put(&out, 1, range_value(a));
    put(&out, 2, int_scalar_from_i64(a.copies));
    put(&out, 3, int_scalar_from_i64((a.flags & PD_COLLATE) ? 1 : 0));
    temps_pop(&out);
    return as_pocket(out.pocket);
}
