// RTFPrintSetup of a RichEdit: the print dialog filled from the default
// printer and the message's range, copies and collation, and its choices.
#include <cstring>
#include <string>
#include <vector>

#include "ctl_views.h"
#include "error.h"
#include "gui_model.h"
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

std::u16string wide(const std::string& s) {
    std::u16string w;
    for (unsigned char c : s) w += char16_t(c);
    return w;
}

// The default printer's names; false when there is none.
bool default_printer(std::u16string* device, std::u16string* port) {
    std::vector<spooler_printer> all = spooler_printers();
    if (all.empty()) return false;
    *device = wide(all[0].name), *port = wide(all[0].port);
    return true;
}

// The pages of the text on the default printer, or -1 without one (or when layout fails).
long default_page_count(HWND w) {
    std::u16string device, port;
    if (!default_printer(&device, &port)) return -1;
    std::string d(device.begin(), device.end()), p(port.begin(), port.end());
    HDC dc = spooler_create_dc(d, p, spooler_default_devmode());
    if (!dc) return -1;
    long pages = rtf_page_count_on(w, dc);
    spooler_delete_dc(dc);
    return pages;
}

void run_dialog(HWND owner, const rtf_range& r, long copies, bool collate, setup_answer* out) {
    std::u16string device, port;
    if (!default_printer(&device, &port)) return;
    PRINTDLGW pd{};
    pd.lStructSize = 120;
    pd.hwndOwner = uintptr_t(owner);
    pd.Flags = r.kind == 1 ? PD_SELECTION : r.kind == 2 ? PD_PAGENUMS : PD_ALLPAGES;
    if (collate) pd.Flags |= PD_COLLATE;
    pd.nFromPage = uint16_t(r.from), pd.nToPage = uint16_t(r.to);
    pd.nMinPage = 1, pd.nMaxPage = uint16_t(r.max > 0 ? r.max : r.to);
    pd.nCopies = uint16_t(copies);
    // the device mode carries the copies and collation the dialog shows
    DEVMODEW dm = spooler_default_devmode();
    dm.dmFields |= DM_COPIES;
    dm.dmCopies = int16_t(copies);
    if (pd.Flags & PD_COLLATE) dm.dmFields |= DM_COLLATE, dm.dmCollate = DMCOLLATE_TRUE;
    pd.hDevMode = GlobalAlloc(GHND, sizeof dm);
    if (pd.hDevMode) memcpy(GlobalLock(pd.hDevMode), &dm, sizeof dm), GlobalUnlock(pd.hDevMode);
    pd.Flags |= PD_USEDEVMODECOPIESANDCOLLATE;
    pd.hDevNames = print_devnames_block(PRINT_DRIVER_NAME, device.c_str(), port.c_str());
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
    long copies = long(view_message_int(message, 3, 1));
    bool collate = view_message_int(message, 4, 0) != 0;
    if (copies < 0 || copies > 32767) refuse(__LINE__);
    if (r.kind == 2 && r.max == -1) {
        // the whole text's page count is both the last page and the to-page
        long pages = default_page_count(w);
        if (pages < 0) {
            status_printf2("No printers installed.");
            refuse(__LINE__);
        }
        r.max = r.to = pages;
        if (r.to < r.from) refuse(__LINE__);
    }
    setup_answer a;
    run_dialog(HWND(gui_window_handle(n)), r, copies, collate, &a);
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
