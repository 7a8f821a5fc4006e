// Print jobs: an editor window, the session log, the object under the
// cursor, a list of objects; the print dialog, the printer's device context
// and geometry, the progress dialog, and one job at a time.
#include "print_job.h"
#include "utf16_text.h"

#include <cstring>
#include <ctime>
#include <algorithm>
#include <pwd.h>
#include <unistd.h>

#include "config_dialog.h"
#include "editor.h"
#include "explorer_frame.h"
#include "explorer_workspace.h"
#include "find_objects.h"
#include "edit_buffer.h"
#include "colour_sets.h"
#include "print_layout.h"
#include "print_pages.h"
#include "session_find.h"
#include "session_fonts.h"
#include "session_frame.h"
#include "session_log.h"
#include "status_window.h"
#include "../apl/dudav/src/config.h"
#include "../apl/dudav/src/editobj.h"
#include "../apl/dudav/src/error.h"
#include "../apl/dudav/src/error_trap.h"
#include "../apl/dudav/src/names.h"
#include "../apl/dudav/src/nspath.h"
#include "../apl/dudav/src/syntaxcolour.h"
#include "../apl/dudav/src/sysvars.h"
#include "../apl/dudav/src/util.h"
#include "../apl/dudav/src/syscmd.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/gdi/gdi_shapes.h"
#include "../platform/dialogs/questions.h"
#include "../platform/spooler/spooler.h"
#include "../platform/windows/controls.h"

namespace {

// Set by run_job from its first step until its windows are enabled again. A job dispatches
// messages between pages, so a second print command can arrive on the same thread while the first
// is under way; run_job answers that one with a message and −1.
bool printing = false;
// job_body lays the pages out into this object and draws from it by reference, so it must not be
// replaced while pages are being drawn. It outlives the job: after a job dismissed at the dialog
// it still holds the result of the one before.
print_result last_result;
// Written by progress_proc and polled by on_page after each round of messages; run_job clears it
// at the start and sets it to 2 when an error ended the job.
int job_state = 0;  // 0 running, 2 cancelled
// Non-zero while the dialog exists. Whoever destroys the window clears it too, so that
// show_progress and run_job do not touch a dead handle.
HWND progress = 0;

const dialog_item progress_items[] = {
    {u"STATIC", u"", 1, 0, 10, 10, 300, 50},
    {u"BUTTON", u"Cancel", 2, WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 70, 80, 25},
};
const dialog_template progress_layout{u"Printing", 0, 330, 110, progress_items, 2};

// Cancel (control 2) and the close box do the same: they record the cancellation and remove the
// dialog. The drawing itself stops later, when on_page next returns false.
intptr_t progress_proc(HWND d, unsigned msg, WPARAM wp, LPARAM) {
    if ((msg == WM_COMMAND && (wp & 0xFFFF) == 2) || msg == WM_CLOSE) {
        job_state = 2;
        DestroyWindow(d);
        if (progress == d) progress = 0;
        return 1;
    }
    return 0;
}


// Widens byte by byte, which is right for ASCII such as digits and formatted dates but would split
// a multi-byte UTF-8 character.
std::u16string ascii(const char* s) { return std::u16string(s, s + strlen(s)); }

// A setting is off when it is missing, empty or begins with 0; other text turns it on, so "1" and
// "yes" both count as set.
bool flag(const char16_t* name) {
    const char16_t* v = config_value(name);
    return v && *v && *v != u'0';
}

// Gives each character of the source one colour code. The colourer gets pointers into src's own
// lines and codes, so the outer vector gets its full size first and neither may be resized until
// colour_text_lines returns.
void codes_of(print_source* src) {
    std::vector<colour_line> lines(src->lines.size());
    src->codes.assign(src->lines.size(), {});
    for (size_t i = 0; i < lines.size(); i++) {
        src->codes[i].assign(src->lines[i].size(), 0);
        lines[i] = {src->lines[i].data(), src->lines[i].size(), src->codes[i].data()};
    }
    colour_text_lines(lines.data(), lines.size(), COLOUR_KIND_FUNCTION);
}

// The callback through which the object reader delivers its lines; ctx is the vector to fill (the
// job record's lines), and the n characters are copied into it.
void put_line(void* ctx, const char32_t* text, size_t n) {
    static_cast<std::vector<std::u32string>*>(ctx)->emplace_back(text, n);
}

// Uses the local time zone. The picture has to yield fewer than 64 characters, terminator not
// counted.
std::u16string time_text(int64_t seconds, const char* picture) {
    time_t t = time_t(seconds);
    struct tm parts;
    localtime_r(&t, &parts);
    char b[64];
    strftime(b, sizeof b, picture, &parts);
    return ascii(b);
}

// Reaches on_page as a plain pointer through print_draw_runs, so it is kept in the job record,
// which stays put while pages are drawn.
struct page_progress {
    std::u16string name;
    int total;
};

// Everything a job holds that owns memory lives here, in the frame of the
// job's start: an error inside the job jumps back past the frames below it.
struct job_record {
    // run_job fills the first five fields by position, so their order must match its initialiser.
    // Mode 10 is a list of objects, 11 an edit window or a single object, 12 the session log.
    int mode;
    HWND owner;
    bool selection;
    void (*gather)(job_record*);   // the objects printed, into list
    void* ctx;
    print_fields fields;
    std::vector<print_source> list;
    std::u32string name;                  // the object being read
    std::vector<std::u32string> lines;    // and its lines as they come
    print_settings settings;
    page_progress progress;
    std::u16string doc;
    // The three handles stay 0 until made, and run_job releases whichever are set, also after an
    // error part way through.
    HDC dc = 0;
    HFONT font = 0;
    HGDIOBJ old_font = 0;
    // −1 until the print dialog is accepted, then 0 until something is drawn. The callers rely on
    // the difference: 0 brings up their "Cannot print object." box, −1 does not.
    int pages = -1;
};

// A named object of a list, read as the editor would open it; one it
// cannot open prints its kind line.
void object_source(job_record* j, const char16_t* full, print_fields* f) {
    print_source& src = j->list.emplace_back();
    src.name = full;
    // The namespace is all before the last dot: "A.B.Foo" gives "A.B", and a name without a dot
    // leaves nsname empty.
    size_t dot = src.name.rfind(u'.');
    if (dot != std::u16string::npos) src.nsname = src.name.substr(0, dot);
    // The name and the lines being read sit in the job record and not in locals, because an error
    // raised by the reader jumps past this frame without running its destructors.
    j->name.assign(src.name.begin(), src.name.end());
    pocket* node = lookup_name_text(j->name.data(), j->name.size(), ET_WCHAR32, 0);
    unsigned c = node ? sn_class(node) : 0;
    j->lines.clear();
    edit_object_lines out{put_line, nullptr, 0, &j->lines};
    edit_object_info info{};
    // A namespace is not even tried. For the rest, success takes both a return of 0 and a non-zero
    // kind.
    bool opened = c != NC_NAMESPACE && editor_objects.read &&
                  editor_objects.read(j->name.data(), j->name.size(), 0, &out, &info) == 0 && info.kind;
    if (!opened) {
        src.kind = PK_UNOPENED;
        src.kind_text = c == NC_NAMESPACE ? u"Namespace" : u"";
        return;
    }
    // Moving leaves j->lines in no promised state; the clear before the next read makes it usable
    // again.
    src.lines = std::move(j->lines);
    src.index_origin = int(index_origin());
    if (info.kind & EK_FUNCTION) {
        src.kind = PK_FUNCTION;
        codes_of(&src);
        // f is null for the second and later objects of a list, so the saved date, time and author
        // on the pages are those of the first object, when that is a function with a save record.
        if (f && info.saved && info.saved_at) {
            f->fixdate = time_text(info.saved_at, "%d/%m/%Y");
            f->fixtime = time_text(info.saved_at, "%H:%M:%S");
            f->author = utf16_of(std::u32string(info.saved_by, info.saved_by_length));
        }
    } else {
        src.kind = PK_OTHER;
        src.plain_index = 252;
    }
}

void job_fields(print_fields* f) {
    // Without a workspace name the field simply stays empty.
    if (pocket* id = wsid_value()) {
        const char32_t* t = static_cast<const char32_t*>(pocket_data(id));
        f->wsname = utf16_of(std::u32string(t, size_t(pocket_element_count(id))));
    }
    char16_t ns[1024] = {};
    current_space_name(ns, 1024, 0);
    f->nsname = ns;
    time_t now = time(nullptr);
    f->date = time_text(now, "%d/%m/%Y");
    f->time = time_text(now, "%H:%M:%S");
}

// The printer chosen on the pages, else the default.
HDC printer_dc() {
    std::vector<spooler_printer> printers = spooler_printers();
    // The configured name is compared with the spooler's list. A printer that is no longer listed,
    // or whose device context cannot be made, falls through to the first printer of the list; with
    // no printers at all the result is 0.
    const char16_t* wanted = config_value(u"Printing\\PrinterField");
    std::u16string name = wanted ? wanted : u"";
    for (const spooler_printer& p : printers)
        if (!name.empty() && std::u16string(p.name.begin(), p.name.end()) == name) {
            // The cached device settings belong to one printer, so they are used only when the
            // cache carries this printer's name.
            DEVMODEW dm = printer_cache_name == name ? printer_cache_devmode : spooler_default_devmode();
            if (HDC dc = spooler_create_dc(p.name, p.port, dm)) return dc;
        }
    if (printers.empty()) return 0;
    return spooler_create_dc(printers[0].name, printers[0].port, spooler_default_devmode());
}

// The result is in inches, whichever unit the setting uses: "5.08" with cm set gives 2.0. A
// missing or empty setting gives 0, and a non-ASCII character becomes a space, at which strtod
// stops reading.
double margin(const char16_t* name, bool cm) {
    const char16_t* v = config_value(name);
    std::string n;
    for (; v && *v; v++) n += char(*v < 0x80 ? *v : ' ');
    double x = n.empty() ? 0 : strtod(n.c_str(), nullptr);
    return cm ? x / 2.54 : x;
}

// Between pages: the progress shown, pending input let through. What the
// dispatch may run can fail, so nothing here holds memory across it.
void show_progress(const page_progress* pp, int page) {
    // No dialog means it was cancelled or could not be created; in the second case the job prints
    // on without one.
    if (!progress) return;
    std::u16string t = u"Printing " + pp->name + u"\nPage " + ascii(std::to_string(page).c_str()) + u" of " +
                       ascii(std::to_string(pp->total).c_str()) + u"\n";
    SetDlgItemTextW(progress, 1, t.c_str());
}

// Called by print_draw_runs with the page number and the record's page_progress. False asks it to
// stop, and the messages are drained before the answer so that a Cancel clicked during the last
// page counts at once.
bool on_page(int page, void* p) {
    show_progress(static_cast<page_progress*>(p), page);
    // pending input gets through: the progress dialog's Cancel among it
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return job_state != 2;
}

// The session, the Explorer and Find Objects stay still while a job runs.
void enable_windows(bool on) {
    for (HWND w : {session_frame, explorer_window, find_objects_window})
        if (w) EnableWindow(w, on ? 1 : 0);
}

// The job under its recovery point: the dialog, the device, the two
// passes, the pages. What it makes is kept in the record for its end.
void job_body(void* p) {
    auto* j = static_cast<job_record*>(p);
    // Dismissing the dialog leaves pages at −1, so the job ends without a message.
    if (!configuration_dialog(j->mode, j->owner ? j->owner : session_frame, j->selection)) return;
    job_fields(&j->fields);
    j->gather(j);
    // The device context goes straight into the record, so the early returns below need no
    // clean-up of their own.
    j->dc = printer_dc();
    j->pages = 0;
    if (!j->dc || j->list.empty()) return;
    int dpi_x = 0, dpi_y = 0, w = 0, h = 0, mx = 0, my = 0;
    spooler_dc_metrics(j->dc, &dpi_x, &dpi_y, &w, &h, &mx, &my);
    LOGFONTW lf;
    int points = printing_font_load(&lf);
    // A negative height asks for the character height without internal leading. Points become
    // device units at 72 to the inch: 10 points at 600 dpi give −(6000 / 72) = −83.
    lf.lfHeight = -(points * dpi_y / 72);
    j->font = CreateFontIndirectW(&lf);
    // The font must be selected before the metrics are read, or the widths would be those of the
    // device's default font. The old one is kept because a font should not be deleted while it is
    // still selected.
    j->old_font = j->font ? SelectObject(j->dc, j->font) : 0;
    TEXTMETRICW tm{};
    GetTextMetricsW(j->dc, &tm);
    // The fallback to 1 keeps the divisions below from dividing by zero.
    int cw = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1, lh = tm.tmHeight > 0 ? tm.tmHeight : 1;
    double l = 0, r = 0, t = 0, b = 0;
    if (flag(u"Printing\\UseMargins")) {
        bool cm = flag(u"Printing\\MarginCM");
        l = margin(u"Printing\\MarginLeft", cm), r = margin(u"Printing\\MarginRight", cm);
        t = margin(u"Printing\\MarginTop", cm), b = margin(u"Printing\\MarginBottom", cm);
    }
    print_geometry g;
    // Margins in inches are turned into device units and taken off the page. With w = 4800, 600
    // dpi, one inch on both sides and cells 50 wide, (4800 − 1200) / 50 = 72 characters fit.
    g.chars_per_line = int((w - (l + r) * dpi_x) / cw);
    g.lines_per_page = int((h - (t + b) * dpi_y) / lh);
    j->settings = print_settings_read();
    if (j->settings.in_colour) print_scheme_load();
    // Margins as large as the page leave no room for text. pages is already 0 here, so
    // print_window shows its box besides this status line.
    if (g.chars_per_line <= 0 || g.lines_per_page <= 0) {
        status_window_append(u"Unable to print using the current print settings.", 1);
        return;
    }
    // All pages are laid out before the document is started, so the progress dialog knows the
    // total and an empty result starts no document.
    print_result& res = last_result = print_job(j->list, j->mode == 10, g, j->settings, j->fields);
    for (const std::u16string& line : res.status) status_window_append(line.c_str(), 1);
    // list[0] exists, since an empty list returned above. For a list, the first object's name
    // stands for the whole job, here and as the document's title.
    j->progress = page_progress{print_object_name(j->list[0]), res.pages};
    progress = CreateDialogIndirectParamW(0, &progress_layout, j->owner ? j->owner : session_frame, progress_proc, 0);
    if (progress) {
        // the object's name may hold APL characters
        if (session_font_set[0]) SendMessageW(GetDlgItem(progress, 1), WM_SETFONT, WPARAM(session_font_set[0]), 0);
        ShowWindow(progress, SW_SHOW);
    }
    j->doc = j->progress.name.substr(0, 79);
    if (res.pages && StartDocW(j->dc, j->doc.c_str()) > 0) {
        // Moving the origin makes the left and top margins; the right and bottom ones exist only
        // through the smaller line and page sizes computed above.
        SetViewportOrgEx(j->dc, int(l * dpi_x), int(t * dpi_y), nullptr);
        j->pages = print_draw_runs(uintptr_t(j->dc), res, cw, lh, on_page, &j->progress);
        // A cancelled document is discarded and counts as 0 pages, even if some had been drawn.
        if (job_state == 2) AbortDoc(j->dc), j->pages = 0;
        else EndDoc(j->dc);
    }
}

// One job at a time; an error inside it ends it with its message.
int run_job(int mode, HWND owner, bool selection, void (*gather)(job_record*), void* ctx) {
    if (printing) {
        MessageBoxW(owner, u"Tavrel APL is already printing", u"Tavrel APL-64", MB_OK);
        return -1;
    }
    printing = true;
    job_state = 0;
    enable_windows(false);
    // The record lives outside the protected call, so its strings and vectors are destroyed
    // normally even when an error jumps out of job_body.
    job_record j{mode, owner, selection, gather, ctx};
    uint32_t error = 0;
    // Non-zero means job_body returned normally; on an error the code is left in error and control
    // still comes here, so the clean-up below runs in both cases.
    bool ok = protected_call(job_body, &j, &error) != 0;
    // a document still open is dropped with its device
    if (j.old_font) SelectObject(j.dc, j.old_font);
    if (j.font) DeleteObject(j.font);
    if (j.dc) spooler_delete_dc(j.dc);
    if (progress) DestroyWindow(progress), progress = 0;
    // Done before the error box below, so the windows are usable again and a new job may start by
    // the time it shows.
    enable_windows(true);
    printing = false;
    if (ok) return j.pages;
    job_state = 2;
    MessageBoxW(owner ? owner : session_frame,
                error == ERR_WS_FULL ? u"There is not enough free workspace to complete this operation.\r\n"
                                       u"Please free some workspace and retry"
                                     : u"An unexpected error occurred during this operation.",
                u"Tavrel APL Printing Error", MB_OK);
    return -1;
}

// A selection in the rows of a print source: whole rows first to last, or,
// with columns (to ≥ 0), from the start column on the first row to the end
// column on the last, or those columns on every row of a block.
struct selected_span {
    // Rows are inclusive, from is the first column kept and to the one after the last.
    long first, last, from = 0, to = -1;
    bool block = false;
};

// The edit window's selection as a span; false when nothing is selected.
bool edit_selection(const edit_text& t, selected_span* s) {
    // A row selection has its anchor inside it and its sign gives the direction: anchor 10 with
    // height 3 is rows 10 to 12, with height −3 rows 8 to 10.
    if (t.selection_height) {
        s->first = t.selection_height > 0 ? t.anchor : t.anchor + t.selection_height + 1;
        s->last = t.selection_height > 0 ? t.anchor + t.selection_height - 1 : t.anchor;
        return true;
    }
    if (!t.char_selection) return false;
    // The end that comes first in reading order becomes the start, whichever way the selection was
    // made.
    bool forward = t.select_row < t.cursor_row || (t.select_row == t.cursor_row && t.select_column <= t.cursor_column);
    s->first = forward ? t.select_row : t.cursor_row, s->last = forward ? t.cursor_row : t.select_row;
    s->from = forward ? t.select_column : t.cursor_column, s->to = forward ? t.cursor_column : t.select_column;
    s->block = t.block;
    // A block dragged down and to the left has its rows in order but its columns reversed. In a
    // running selection an end column left of the start column is normal, so that case is not
    // swapped.
    if (s->block && s->from > s->to) std::swap(s->from, s->to);
    return true;
}

// The session pane's selection as a span over a source whose row 0 is log
// row top (the log's rows count from its oldest line).
bool session_selection_span(long top, selected_span* s) {
    if (session_selection_empty()) return false;
    const session_selection_record& r = session_selection;
    bool forward = r.start_row < r.end_row || (r.start_row == r.end_row && r.start_column <= r.end_column);
    // first turns negative when the selection begins above the part of the log being printed;
    // selection_only clips it.
    s->first = (forward ? r.start_row : r.end_row) - top, s->last = (forward ? r.end_row : r.start_row) - top;
    s->from = forward ? r.start_column : r.end_column, s->to = forward ? r.end_column : r.start_column;
    s->block = r.block != 0;
    if (s->block && s->from > s->to) std::swap(s->from, s->to);
    return true;
}

// Keeps only the span's part of the source.
void selection_only(const selected_span& s, print_source* src) {
    long n = long(src->lines.size());
    long first = s.first < 0 ? 0 : s.first, last = s.last >= n ? n - 1 : s.last;
    // A span that misses the source altogether leaves the source whole.
    if (first > last) return;
    std::vector<std::u32string> lines;
    std::vector<std::vector<uint8_t>> codes;
    // A running span from row 2, column 2 to row 4, column 3 over "alpha", "beta", "gamma" keeps
    // "pha", "beta", "gam"; a block with the same bounds keeps one column of each row. Columns
    // beyond a short row's end are cut to its length.
    for (long r = first; r <= last; r++) {
        const std::u32string& l = src->lines[size_t(r)];
        size_t a = 0, b = l.size();
        // a selection reaching above the source leaves its top row whole
        if (s.to >= 0 && (s.block || r == s.first)) a = size_t(std::min<long>(s.from, long(l.size())));
        if (s.to >= 0 && (s.block || r == s.last)) b = size_t(std::min<long>(s.to, long(l.size())));
        if (b < a) b = a;
        lines.push_back(l.substr(a, b - a));
        // Codes are cut alongside the text. A source that was never coloured has none, so rows
        // without codes are skipped.
        if (size_t(r) < src->codes.size())
            codes.emplace_back(src->codes[size_t(r)].begin() + long(std::min(a, src->codes[size_t(r)].size())),
                               src->codes[size_t(r)].begin() + long(std::min(b, src->codes[size_t(r)].size())));
    }
    src->lines = std::move(lines);
    src->codes = std::move(codes);
    // Remembers which row of the full source the kept lines start at.
    src->first_line = first;
}

struct window_ctx {
    int key, mode;
};

void window_sources(job_record* j) {
    auto* c = static_cast<window_ctx*>(j->ctx);
    print_fields* f = &j->fields;
    // Looked up again because the print dialog has run since print_window was called and the
    // window may have gone. Returning leaves the list empty, and the job ends with 0 pages.
    if (c->mode != 12 && !editor_window_by_key(c->key)) return;
    print_source& src = j->list.emplace_back();
    if (c->mode == 12) {
        src.kind = PK_SESSION;
        src.plain_index = 250;
        // session_line_text counts back from the newest line, which is 0, so the loop runs
        // downwards to put the oldest printed line first.
        long oldest = flag(u"Printing\\PrintThisLog") ? session_lines_since_start() : session.line_count - 1;
        for (long n = oldest; n >= 0; n--) {
            size_t k = 0;
            const char32_t* t = session_line_text(n, &k);
            // A line without text still adds an empty row; dropping it would shift the rows the
            // selection is matched against.
            src.lines.emplace_back(t ? t : U"", t ? k : 0);
        }
        selected_span span;
        // The second argument converts log rows to source rows: with 100 log lines and oldest =
        // 19, top is 80 and log row 85 is source row 5.
        if (flag(u"Printing\\PrintSelText") && session_selection_span(session.line_count - 1 - oldest, &span))
            selection_only(span, &src);
        char16_t who[256] = {};
        if (passwd* pw = getpwuid(getuid())) {
            for (size_t i = 0; pw->pw_name[i] && i < 255; i++) who[i] = char16_t(pw->pw_name[i]);
        }
        f->author = who;
        return;
    }
    edit_window* w = editor_window_by_key(c->key);
    src.name = utf16_of(w->name);
    // A copy, so cutting it down to the selection leaves the window's own text as it is.
    src.lines = w->text.lines;
    src.index_origin = int(index_origin());
    if (w->text.kind & EK_FUNCTION) {
        src.kind = PK_FUNCTION;
        // Colouring comes before the selection is cut, so the colourer sees the whole function and
        // the codes are trimmed together with the text.
        if (w->syntax_mode == 1) codes_of(&src);
    } else {
        src.kind = PK_OTHER;
    }
    selected_span span;
    if (flag(u"Printing\\PrintSelText") && edit_selection(w->text, &span)) selection_only(span, &src);
    if (w->info.saved && w->info.saved_at) {
        f->fixdate = time_text(w->info.saved_at, "%d/%m/%Y");
        f->fixtime = time_text(w->info.saved_at, "%H:%M:%S");
        f->author = utf16_of(std::u32string(w->info.saved_by, w->info.saved_by_length));
    }
    size_t dot = src.name.rfind(u'.');
    if (dot != std::u16string::npos) src.nsname = src.name.substr(0, dot);
}

void list_sources(job_record* j) {
    const char16_t* names = static_cast<const char16_t*>(j->ctx);
    // The names follow one another, each ended by a null, and an empty name ends the list: "A",
    // "B", "". A null pointer prints nothing.
    for (const char16_t* n = names; n && *n; n += std::char_traits<char16_t>::length(n) + 1)
        object_source(j, n, j->list.empty() ? &j->fields : nullptr);
}

void one_source(job_record* j) {
    object_source(j, static_cast<const std::u16string*>(j->ctx)->c_str(), &j->fields);
}

}  // namespace

bool printing_active() { return printing; }

// The reference stays valid, but a later job replaces what it refers to.
const print_result& print_last_result() { return last_result; }

HWND print_progress_window() { return progress; }

int print_window(int key, int mode) {
    bool selection = false;
    if (mode == 11) {
        edit_window* w = editor_window_by_key(key);
        if (!w) return -1;
        // A character selection whose two ends coincide is empty and does not count.
        selection = w->text.selection_height != 0 ||
                    (w->text.char_selection && (w->text.select_row != w->text.cursor_row ||
                                                w->text.select_column != w->text.cursor_column));
    } else if (mode == 12) {
        // a block counts only when it spans columns
        selection = !session_selection_empty() &&
                    (!session_selection.block || session_selection.start_column != session_selection.end_column);
    }
    // Lives in this frame, which is enough because run_job returns only when the job is over.
    window_ctx c{key, mode};
    int pages = run_job(mode, session_frame, selection, window_sources, &c);
    // −1 gets no box here: the dialog was dismissed, or run_job has already shown its own message.
    if (pages == 0) MessageBoxW(session_frame, u"Cannot print object.", u"Printer Error", MB_OK | MB_ICONHAND);
    return pages;
}

int print_object_list(HWND owner, const char16_t* names) {
    // The cast only fits the untyped context; list_sources reads the names as const again.
    return run_job(10, owner, false, list_sources, const_cast<char16_t*>(names));
}

int print_object_at_cursor(HWND owner) {
    size_t n = 0;
    const char32_t* line = session_line_text(session.current_line, &n);
    std::u32string name;
    if (line) {
        long c = session.caret_column;
        // With the caret just past a name, or on the space after it, the character to its left is
        // taken: "foo" with the caret at 3 looks at column 2.
        if (c > 0 && (size_t(c) >= n || line[c] == U' ')) c--;
        name = edit_name_at(std::u32string(line, n), c);
    }
    pocket* node = name.empty() ? nullptr : lookup_name_text(name.data(), name.size(), ET_WCHAR32, 0);
    if (!node || sn_class(node) == NC_UNDEFINED) {
        MessageBoxW(owner, u"Cursor does not select an object", u"Tavrel APL-64", MB_OK);
        return -1;
    }
    // Called first for the size, which includes the terminating null, then to fill the string: a
    // result of "Foo" needs 4, and the resize drops the null again.
    uint64_t need = write_qualified_name(node, nullptr, 0);
    std::u16string full(size_t(need), 0);
    write_qualified_name(node, full.data(), need);
    full.resize(need ? size_t(need) - 1 : 0);
    unsigned c = sn_class(node);
    // Refused before the print dialog opens; in a list, a namespace prints its kind line instead.
    if (c == NC_NAMESPACE) {
        MessageBoxW(owner, (u"Cannot print object " + full + u" (Namespace).").c_str(), u"Invalid object",
                    MB_OK | MB_ICONHAND);
        return -1;
    }
    int pages = run_job(11, owner, false, one_source, &full);
    if (pages == 0) MessageBoxW(owner, u"Cannot print object.", u"Printer Error", MB_OK | MB_ICONHAND);
    return pages;
}

namespace {
std::u16string function_names() {
    std::u16string names;
    pocket* space = current_space();
    for (pocket* node = explorer_next_name(space, nullptr); node;
         node = explorer_next_name(space, node)) {
        unsigned c = sn_class(node);
        // Variables and nested namespaces are passed over; functions and operators are kept in the
        // order explorer_next_name gives them.
        if (c != NC_FUNCTION && c != NC_OPERATOR) continue;
        uint64_t need = write_qualified_name(node, nullptr, 0);
        std::u16string full(size_t(need), 0);
        write_qualified_name(node, full.data(), need);
        full.resize(need ? size_t(need) - 1 : 0);
        names += full;
        // The null is part of the string and separates the names for list_sources.
        names += u'\0';
    }
    return names;
}
}  // namespace

int print_namespace_functions(HWND owner) {
    std::u16string names = function_names();
    // With no functions in the current space, 0 comes back without a dialog or a message.
    if (names.empty()) return 0;
    // Adds the empty name that ends the list.
    names += u'\0';
    return print_object_list(owner, names.c_str());
}
