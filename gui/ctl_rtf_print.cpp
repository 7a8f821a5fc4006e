// RTFPrint of a RichEdit: its text laid out page by page on a printer, and
// the pages (or the selected characters) of the range asked for printed.
#include <cstdio>

#include "coords.h"
#include "ctl_views.h"
#include "error.h"
#include "gui_model.h"
#include "printer_object.h"
#include "rtf_print_request.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/spooler/spooler.h"

namespace {

constexpr int C_PRINTER = 24;
constexpr int TWIPS = 1440;   // twips an inch

[[noreturn]] void refuse(int line) { signal_error(ERR_DOMAIN, 0, 0, "riched", line); }

bool text_is(word v, const char* ascii) {
    if (!v || !gui_is_text(v) || pocket_rank(as_pocket(v)) > 1) return false;
    char32_t t[16];
    uint64_t n = gui_count(v);
    if (n >= 16) return false;
    gui_text(v, t, 16);
    uint64_t i = 0;
    for (; i < n && ascii[i]; i++) {
        char32_t a = t[i] >= U'a' && t[i] <= U'z' ? t[i] - 32 : t[i];
        char32_t b = ascii[i] >= 'a' && ascii[i] <= 'z' ? char32_t(ascii[i] - 32) : char32_t(ascii[i]);
        if (a != b) return false;
    }
    return i == n && !ascii[i];
}

// The page area of the device in twips.
RECT page_twips(HDC dc) {
    int dx = 0, dy = 0, w = 0, h = 0, mx, my;
    if (!spooler_dc_metrics(dc, &dx, &dy, &w, &h, &mx, &my) || dx <= 0 || dy <= 0) return RECT{0, 0, 0, 0};
    return RECT{0, 0, int(int64_t(w) * TWIPS / dx), int(int64_t(h) * TWIPS / dy)};
}

// The page area: the page's height, and the RichEdit's PageWidth where it has one.
RECT area_twips(HWND w, HDC dc) {
    RECT r = page_twips(dc);
    static const int id = gui_property_id(u"PageWidth");
    if (int n = gui_object_of_handle(uintptr_t(w)); n && gui_other_value(n, id)) {
        bool ok;
        int64_t width = gui_int_of(gui_other_value(n, id), &ok);
        if (ok && width > 0 && width <= INT32_MAX) r.right = int(width);
    }
    return r;
}

long layout(HWND w, HDC dc, long from, long to, bool render) {
    RECT area = area_twips(w, dc);
    FORMATRANGE f{dc, dc, area, area, {from, to}};
    return long(SendMessageW(w, EM_FORMATRANGE, render ? 1 : 0, LPARAM(&f)));
}

long text_length(HWND w) {
    GETTEXTLENGTHEX g{GTL_NUMCHARS, CP_UNICODE};
    return long(SendMessageW(w, EM_GETTEXTLENGTHEX, WPARAM(&g), 0));
}

// The characters start..stop printed a page at a time; the first page is
// open already, and the last is left open for the caller to end.
void print_characters(HWND w, HDC dc, long start, long stop) {
    bool first = true;
    for (long at = start; at < stop;) {
        if (!first) StartPage(dc);
        first = false;
        long next = layout(w, dc, at, stop, true);
        if (next <= at) break;   // nothing fitted: no page would ever end it
        at = next;
        if (at < stop) EndPage(dc);
    }
    SendMessageW(w, EM_FORMATRANGE, 0, 0);
}

void print_range_on(HWND w, HDC dc, const rtf_range& r) {
    long size = text_length(w);
    long start = 0, stop = size;
    if (r.kind == 1) {
        CHARRANGE sel{0, 0};
        SendMessageW(w, EM_EXGETSEL, 0, LPARAM(&sel));
        start = sel.cpMin, stop = std::min(long(sel.cpMax), size);
    } else if (r.kind == 2) {
        // measured without drawing: the pages before the first, then those asked for
        long page = 1;
        for (; page < r.from && start < size; page++) start = layout(w, dc, start, size, false);
        stop = start;
        for (; page <= r.to && stop < size; page++) stop = layout(w, dc, stop, size, false);
    }
    print_characters(w, dc, start, stop);
}

// A printer by name ("name" or "name,port"; the default printer for no
// value), copies and collation in its settings; 0 when there is no such printer.
HDC printer_dc(word v, long copies, bool collate) {
    char32_t t[256];
    char name[256] = "", port[256] = "";
    if (v) {
        if (!gui_is_text(v) || pocket_rank(as_pocket(v)) > 1 || gui_count(v) >= 256) return 0;
        uint64_t k = gui_text(v, t, 256), i = 0;
        size_t a = 0, b = 0;
        for (; i < k && t[i] != U','; i++) name[a++] = t[i] < 128 ? char(t[i]) : '?';
        name[a] = 0;
        for (i++; i < k; i++) port[b++] = t[i] < 128 ? char(t[i]) : '?';
        port[b] = 0;
    } else {
        std::vector<spooler_printer> all = spooler_printers();
        if (all.empty()) return 0;
        snprintf(name, sizeof name, "%s", all[0].name.c_str());
        snprintf(port, sizeof port, "%s", all[0].port.c_str());
    }
    DEVMODEW dm = spooler_default_devmode();
    dm.dmFields |= DM_COPIES | DM_COLLATE;
    dm.dmCopies = int16_t(copies);
    dm.dmCollate = collate ? 1 : 0;
    return spooler_create_dc(name, port, dm);
}

}  // namespace

rtf_range rtf_range_read(word v) {
    rtf_range r;
    if (!v) return r;
    word head = v;
    bool vector = is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY;
    if (vector) head = gui_count(v) ? gui_items(v)[0] : 0;
    if (text_is(head, "All")) return r;
    if (text_is(head, "Selection")) return r.kind = 1, r;
    if (!text_is(head, "Pages") || !vector || gui_count(v) < 3) refuse(__LINE__);
    r.kind = 2;
    r.from = long(view_message_int(v, 1, 0));
    r.to = long(view_message_int(v, 2, 0));
    // a fourth item is the last page, or a Printer (the device) or a RichEdit (its page count)
    if (word m = view_message_item(v, 3); m && !gui_is_text(m) && !gui_object_of_value(m)) {
        r.max = long(view_message_int(v, 3, 0));
    } else if (m) {
        int k = gui_object_of_value(m);
        if (k && gui_class_of(k) == C_PRINTER) r.printer = k;
        else if (k && gui_class_of(k) == VC_RICHEDIT) r.counted = k;
        else refuse(__LINE__);
    }
    if (r.from < 1 || r.to < r.from) refuse(__LINE__);
    return r;
}

long rtf_page_count_on(HWND w, HDC dc) {
    long size = text_length(w), pages = 0;
    for (long at = 0; at < size; pages++) {
        long next = layout(w, dc, at, size, false);
        if (next < 0) return -1;
        if (next <= at) break;   // no progress: the rest would never fit
        at = next;
    }
    SendMessageW(w, EM_FORMATRANGE, 0, 0);
    return pages;
}

int rich_edit_print(int n, HWND w, word message) {
    rtf_range r = rtf_range_read(view_message_item(message, 3));
    long copies = long(view_message_int(message, 4, 1));
    bool collate = view_message_int(message, 5, 0) != 0;
    if (copies < 0 || copies > 32767) refuse(__LINE__);
    int printer = 0;
    HDC dc = 0;
    if (word p = view_message_item(message, 2); p && is_pocket_word(p) && pocket_element_count(as_pocket(p))) {
        // a printer's name is no object name (it may hold blanks and commas): tried first
        dc = printer_dc(p, copies ? copies : 1, collate);
        if (!dc) {
            printer = gui_object_of_value(p);
            if (!printer || gui_class_of(printer) != C_PRINTER) refuse(__LINE__);
        }
    }
    if (printer) {
        // the Printer's document: its page is started first, and it ends the last
        if (!printer_begin_page(printer)) refuse(__LINE__);
        print_range_on(w, printer_object_dc(printer), r);
        return 1;
    }
    if (!dc && !(dc = printer_dc(0, copies ? copies : 1, collate))) refuse(__LINE__);
    if (!StartDocW(dc, u"RichEdit")) {
        spooler_delete_dc(dc);
        refuse(__LINE__);
    }
    StartPage(dc);
    print_range_on(w, dc, r);
    EndPage(dc);
    EndDoc(dc);
    spooler_delete_dc(dc);
    (void)n;
    return 1;
}
