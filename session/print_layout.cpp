// The layout of printed code: banners, pieces of wrapped lines, numbers,
// colours by index, and pages counted by a measuring pass.
#include "print_layout.h"
#include "utf16_text.h"

#include <cstdlib>
#include <cstring>

#include "colour_sets.h"
#include "../apl/dudav/src/config.h"
#include "../apl/dudav/src/syntaxcolour.h"
#include "../platform/gdi/gdi.h"
#include "../platform/spooler/spooler.h"

namespace {

// Lays out objects to print as coloured runs on numbered pages, and draws such runs on a device
// context. A job walks its sources twice through the same code: a measuring pass that records no
// runs and yields the page total, then a drawing pass whose banners can insert that total. Both
// passes advance the line and page counters alike, which keeps the total true. They share one
// print_fields, whose page and object values change as the walk moves on, so a banner has to be
// expanded at the point where it is placed. Drawing relies on the runs arriving in page order.
bool flag(const char16_t* name) {
    const char16_t* v = config_value(name);
    return v && *v && *v != u'0';
}

std::u16string text(const char16_t* name) {
    const char16_t* v = config_value(name);
    return v ? std::u16string(v) : std::u16string();
}

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// Folds the case of a only, so b must be written in upper case: "Cr" matches u"CR", but nothing
// typed would match u"cr".
bool same_name(const std::u16string& a, const char16_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; i++)
        if (upper(a[i]) != b[i]) return false;
    return i == a.size() && !b[i];
}


std::u16string number(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

std::u16string print_object_name(const print_source& src) {
    if (src.kind == PK_SESSION) return u"Session Log";
    if (src.kind == PK_UNOPENED) return src.name.empty() ? u"Unknown" : src.name;
    // A function without lines falls through to its window name.
    if (src.kind == PK_FUNCTION && !src.lines.empty()) return utf16_of(src.lines[0]);
    return src.name;
}

print_settings print_settings_read() {
    print_settings s;
    s.in_colour = flag(u"Printing\\InColour");
    s.line_nums_fns = flag(u"Printing\\LineNumsFns");
    s.line_nums_vars = flag(u"Printing\\LineNumsVars");
    s.wrap_with_text = flag(u"Printing\\WrapWithText");
    s.wrap_with_spaces = flag(u"Printing\\WrapWithSpaces");
    s.wrap_lead_text = text(u"Printing\\WrapLeadText");
    std::u16string lead = text(u"Printing\\WrapLeadSpaces");
    // The digits are narrowed for atoi, so a missing setting or one without a leading number
    // counts as 0.
    s.wrap_lead_spaces = atoi(std::string(lead.begin(), lead.end()).c_str());
    s.do_header = flag(u"Printing\\DoHeader");
    s.do_footer = flag(u"Printing\\DoFooter");
    s.header = text(u"Printing\\HeaderText");
    s.footer = text(u"Printing\\FooterText");
    s.do_sep_fn = flag(u"Printing\\DoSepFn");
    s.do_sep_var = flag(u"Printing\\DoSepVar");
    s.do_sep_other = flag(u"Printing\\DoSepOther");
    s.sep_fn = text(u"Printing\\SepFnText");
    s.sep_var = text(u"Printing\\SepVarText");
    s.sep_other = text(u"Printing\\SepOtherText");
    return s;
}

// Walks the template once, gathering text in line and pushing it at each CR, rule or overflow. An
// empty template gives no lines at all, so a banner switched on without text takes no room on the
// page.
std::vector<banner_line> banner_expand(const std::u16string& whole, const print_fields& f, int width) {
    std::u16string tmpl = whole.substr(0, BANNER_TEMPLATE_UNITS);
    // A width of 80 caps lines at 80; a width of 0 or less falls back to the buffer size.
    size_t cap = width > 0 && size_t(width) < BANNER_LINE_UNITS ? size_t(width) : BANNER_LINE_UNITS;
    std::vector<banner_line> out;
    std::u16string line;
    long justify_at = -1;
    bool skipping = false;  // a field overflowed: resume after the next CR
    auto finish = [&] {
        // The padding goes in at the mark and not in front of the line. With a cap of 80,
        // "Page{RJ}3" holds 5 characters and a mark at 4, so 75 blanks are put before the "3",
        // which ends in the last column.
        if (justify_at >= 0 && line.size() < cap) line.insert(size_t(justify_at), cap - line.size(), u' ');
        if (line.size() > cap) line.resize(cap);
        out.push_back({line, false});
        line.clear();
        justify_at = -1;
    };
    for (size_t i = 0; i < tmpl.size(); i++) {
        char16_t c = tmpl[i];
        if (c != u'{') {
            if (!skipping) line += c;
            continue;
        }
        // A doubled brace stands for one literal "{" and opens no field.
        if (i + 1 < tmpl.size() && tmpl[i + 1] == u'{') {
            if (!skipping) line += u'{';
            i++;
            continue;
        }
        size_t close = tmpl.find(u'}', i + 1);
        // The rest of the template is dropped, but text gathered so far is still pushed after the
        // loop.
        if (close == std::u16string::npos) break;  // a missing "}" inserts nothing
        std::u16string name = tmpl.substr(i + 1, close - i - 1);
        // Blanks around the name are ignored, so "{ CR }" works; a name of nothing but blanks
        // becomes empty.
        size_t a = name.find_first_not_of(u' '), b = name.find_last_not_of(u' ');
        name = a == std::u16string::npos ? std::u16string() : name.substr(a, b - a + 1);
        i = close;
        if (same_name(name, u"CARRIAGERETURN") || same_name(name, u"CR")) {
            // The overflow has already pushed its line, so this CR just ends the skipping;
            // finishing here would add an empty line.
            if (skipping) skipping = false;
            else finish();
            // A CR at the very end also opens an empty last line: "A{CR}" gives "A" and "".
            if (close + 1 == tmpl.size()) out.push_back({u"", false});
            continue;
        }
        if (skipping) continue;
        if (same_name(name, u"HORIZONTALLINE") || same_name(name, u"HL")) {
            // A rule takes a line of its own, so pending text is closed first: "A{HL}B" gives
            // three lines.
            if (!line.empty() || justify_at >= 0) finish();
            out.push_back({u"", true});
            continue;
        }
        if (same_name(name, u"RIGHTJUSTIFY") || same_name(name, u"RJ")) {
            // A later mark on the same line replaces an earlier one.
            justify_at = long(line.size());
            continue;
        }
        // Stays empty for an unknown field name, which therefore vanishes from the output.
        std::u16string value;
        if (same_name(name, u"WSNAME") || same_name(name, u"WS")) value = f.wsname;
        else if (same_name(name, u"NSNAME") || same_name(name, u"NS")) value = f.nsname.empty() ? u"#" : f.nsname;
        else if (same_name(name, u"OBJNAME") || same_name(name, u"OB")) value = f.objname;
        else if (same_name(name, u"PRINTDATE") || same_name(name, u"PD")) value = f.date;
        else if (same_name(name, u"PRINTTIME") || same_name(name, u"PT")) value = f.time;
        else if (same_name(name, u"FIXDATE") || same_name(name, u"FD")) value = f.fixdate;
        else if (same_name(name, u"FIXTIME") || same_name(name, u"FT")) value = f.fixtime;
        else if (same_name(name, u"CURRENTPAGE") || same_name(name, u"CP")) value = number(f.page);
        else if (same_name(name, u"TOTALPAGES") || same_name(name, u"TP")) value = number(f.total);
        else if (same_name(name, u"AUTHOR") || same_name(name, u"AU")) value = f.author;
        value = value.substr(0, BANNER_TEMPLATE_UNITS);
        // Tested against the buffer size and not the page width: a line that is merely too wide is
        // cut in finish while the template goes on.
        if (line.size() + value.size() > BANNER_LINE_UNITS) {
            // cut at the buffer's end; the line ends and the rest waits for a CR
            line += value.substr(0, BANNER_LINE_UNITS - line.size());
            finish();
            skipping = true;
            continue;
        }
        line += value;
    }
    if (!line.empty() || justify_at >= 0) finish();
    return out;
}

// Looks backwards from the width to about half of it for a good break. With s 0 and w 10 it tries
// positions 10 down to 5: a blank at 7 gives 8 and stays on this piece, while "(" at 7 gives 7 and
// starts the next. The result is greater than s whenever text is left, which the caller's loop
// needs to come to an end. w must be at least 1.
size_t print_wrap_point(const char32_t* line, size_t n, size_t s, int w, const uint8_t* codes, size_t ncodes,
                        bool header_line) {
    size_t limit = s + size_t(w);
    if (limit >= n) return n;
    size_t low = s + size_t(w - 1) / 2;
    for (size_t i = limit; i > low; i--) {
        char32_t c = line[i];
        // A blank exactly at the limit starts the next piece, since taking it along would exceed
        // the width.
        if (c == U' ' || (c == U';' && header_line)) return i == limit ? limit : i + 1;
        if (c == U'(' || c == U'⋄') return i;
    }
    if (codes) {
        for (size_t i = limit; i > low; i--) {
            if (i >= ncodes || (codes[i] != 19 && codes[i] != 20)) continue;
            // the piece never runs past the width
            if (i + 1 >= ncodes || codes[i + 1] != codes[i]) return i == limit ? limit : i + 1;
            // The run crosses the limit, so the break goes before its start. With s 0 and w 10, a
            // run over 6 to 14 gives 6; a run that already fills the piece from s is cut at the
            // limit.
            size_t k = i;
            while (k > s && codes[k - 1] == codes[i]) k--;
            return k > s ? k : limit;
        }
    }
    return limit;
}

// The fixed 6 characters match the column where print_lines starts numbered text. Short numbers
// are padded, as in "[7]   ", and 12345 loses its closing bracket.
std::u16string print_line_number(long n) {
    std::string s = "[" + std::to_string(n) + "]";
    s.resize(6, ' ');
    return std::u16string(s.begin(), s.end());
}

namespace {

// The cursor of one pass. start_page must come first, then room before each body line, and
// end_page to close a page. Fields are held by reference and start_page writes the page number
// into them, so a trial layout needs its own copy.
struct layout {
    const print_geometry& g;
    const print_settings& s;
    print_fields& f;
    bool drawing;          // false while measuring
    bool banners = true;   // off while measuring one object of a list
    print_result* out;
    int page = 1, line = 0, body_end = 0, body_start = 0;
    bool stopped = false;

    void emit(const std::u16string& t, uint8_t index, bool colour_set_syntax, int column, bool rule) {
        // Callers advance line themselves, so leaving here while measuring doesn't alter the page
        // count.
        if (!drawing) return;
        uint32_t fg = 0, bg = 0xFFFFFF;
        if (s.in_colour && index) {
            const colour_set* set = colour_set_of(colour_set_syntax ? SET_PRINT : SET_CURRENT);
            fg = colour_set_fg(set, index), bg = colour_set_bg(set, index);
        }
        out->runs.push_back({page, line, column, t, index, fg, bg, rule});
    }
    int footer_lines() {
        if (!banners || !s.do_footer) return 0;
        return int(banner_expand(s.footer, f, g.chars_per_line).size());
    }
    void banner(const std::u16string& t) {
        for (const banner_line& b : banner_expand(t, f, g.chars_per_line)) {
            emit(b.text, 0, false, 0, b.rule);
            line++;
        }
    }
    bool start_page() {
        f.page = page;
        line = 0;
        if (banners && s.do_header) banner(s.header);
        body_end = g.lines_per_page - footer_lines();
        body_start = line;
        // Banners that leave no body line would make room turn pages for ever, so the pass is
        // stopped instead.
        if (body_end - line < 1) stopped = true;
        return !stopped;
    }
    void end_page() {
        if (banners && s.do_footer) {
            // The height is worked out again because the object fields may have changed since the
            // page began.
            line = g.lines_per_page - footer_lines();
            banner(s.footer);
        }
        page++;
    }
    // The next output line, on a new page when this one is full.
    bool room() {
        if (line < body_end) return true;
        end_page();
        return start_page();
    }
};

uint8_t index_at(const print_source& src, size_t li, size_t c) {
    if (src.kind != PK_FUNCTION) return src.plain_index;
    // both sides lvalues: a temporary on one side would copy the line's codes on every call
    static const std::vector<uint8_t> none;
    const std::vector<uint8_t>& codes = li < src.codes.size() ? src.codes[li] : none;
    // Text beyond the stored codes takes the colour of the line's last code when that is 1, 2 or
    // 54, else index 0. With codes {5, 1}, position 7 is coloured as code 1.
    if (c < codes.size()) return code_colour_table[codes[c]];
    uint8_t last = codes.empty() ? 0 : codes.back();
    return last == 1 || last == 2 || last == 54 ? code_colour_table[last] : 0;
}

// Prints (or counts) one object's lines; the number of output lines.
int print_lines(layout& L, const print_source& src) {
    // Counted apart from L.line, which restarts on each page, so a trial run can return an
    // object's whole height.
    int used = 0;
    bool syntax = src.kind == PK_FUNCTION;
    if (src.kind == PK_UNOPENED) {
        if (!L.room()) return used;
        std::u16string t = u"  (" + (src.kind_text.empty() ? std::u16string(u"Unknown") : src.kind_text) + u")  ";
        if (t.size() > size_t(L.g.chars_per_line)) t.resize(size_t(L.g.chars_per_line));
        L.emit(t, 0, false, 0, false);
        L.line++;
        return 1;
    }
    // The session log is never numbered.
    bool numbered = src.kind == PK_FUNCTION ? L.s.line_nums_fns : src.kind == PK_OTHER && L.s.line_nums_vars;
    int cpl = L.g.chars_per_line;
    for (size_t li = 0; li < src.lines.size() && !L.stopped; li++) {
        const std::u32string& text = src.lines[li];
        const std::vector<uint8_t>* codes = syntax && li < src.codes.size() ? &src.codes[li] : nullptr;
        size_t at = 0;
        bool first = true;
        // The body runs at least once, so an empty source line still takes an output line.
        do {
            if (!L.room()) return used;
            int column = 0, width = cpl;
            if (first && numbered) {
                // A function's first line is [0] when first_line is 0; other objects add the index
                // origin, so theirs is [1] with origin 1.
                long n = src.first_line + (src.kind == PK_FUNCTION ? long(li) : long(li) + src.index_origin);
                L.emit(print_line_number(n), L.s.in_colour ? 0x82 : 0, syntax, 0, false);
                column = 6, width = cpl - 6;
            } else if (!first) {
                std::u16string lead;
                // Text wins over blanks when both settings are on, and is cut to half the line so
                // that code still fits beside it. Continuation pieces start after this lead, not
                // below column 6.
                if (L.s.wrap_with_text) lead = L.s.wrap_lead_text.substr(0, size_t(cpl / 2));
                else if (L.s.wrap_with_spaces)
                    lead.assign(size_t(L.s.wrap_lead_spaces > cpl ? cpl / 2 : L.s.wrap_lead_spaces), u' ');
                column = int(lead.size()), width = cpl - column;
                if (width > 0 && !lead.empty()) L.emit(lead, 0, syntax, 0, false);
            }
            // Reached when a numbered line is 6 characters or narrower, or when the lead uses up
            // the width. Going on would break print_wrap_point's need for a positive width. This
            // object ends here, but the job goes on to the next.
            if (width <= 0) {
                L.out->status.push_back(u"Unable to print using the current print settings.");
                return used;
            }
            size_t end = print_wrap_point(text.data(), text.size(), at, width, codes ? codes->data() : nullptr,
                                          codes ? codes->size() : 0, li == 0 && syntax);
            // A piece is held to 4096 characters; what is left follows as another wrapped piece.
            if (end > at + 4096) end = at + 4096;
            if (L.drawing) {
                // runs of one colour index each
                size_t k = at;
                while (k < end) {
                    uint8_t index = L.s.in_colour ? index_at(src, li, k) : 0;
                    size_t e = k + 1;
                    while (e < end && (L.s.in_colour ? index_at(src, li, e) : 0) == index) e++;
                    // Columns count char32_t positions, while the run's text is UTF-16, so a
                    // character stored as a surrogate pair still moves the column by one.
                    L.emit(utf16_of(text.substr(k, e - k)), index, syntax, column + int(k - at), false);
                    k = e;
                }
            }
            L.line++;
            used++;
            at = end;
            first = false;
        } while (at < text.size());
    }
    return used;
}

// Null means that the separator is switched off. An empty text is not null, but expands to no
// lines.
const std::u16string* separator_of(const print_settings& s, const print_source& src) {
    switch (src.kind) {
        case PK_FUNCTION:
            if (src.not_ordinary) return s.do_sep_other ? &s.sep_other : nullptr;
            return s.do_sep_fn ? &s.sep_fn : nullptr;
        case PK_UNOPENED: return s.do_sep_other ? &s.sep_other : nullptr;
        default: return s.do_sep_var ? &s.sep_var : nullptr;
    }
}

void object_fields(print_fields& f, const print_source& src) {
    f.objname = print_object_name(src);
    f.nsname = src.nsname;
}

int run_pass(const std::vector<print_source>& list, bool list_mode, const print_geometry& g, const print_settings& s,
             print_fields& f, bool drawing, print_result* out) {
    layout L{g, s, f, drawing, true, out};
    if (list.empty()) return 0;
    // Set before the first page starts, because its header may name the object.
    object_fields(f, list[0]);
    if (!L.start_page()) return 0;
    for (size_t k = 0; k < list.size() && !L.stopped; k++) {
        const print_source& src = list[k];
        object_fields(f, src);
        if (list_mode) {
            const std::u16string* sep = separator_of(s, src);
            int sep_lines = sep ? int(banner_expand(*sep, f, g.chars_per_line).size()) : 0;
            // the object's own lines, measured without banners
            print_result none;
            print_settings plain = s;
            plain.do_header = plain.do_footer = false;
            // So tall that the trial never turns a page, which makes the count the object's full
            // height at this width.
            print_geometry tall{g.chars_per_line, 1 << 30};
            // The trial's start_page sets the page to 1; on a copy, the real page number survives.
            print_fields ff = f;
            layout M{tall, plain, ff, false, false, &none};
            M.start_page();
            int own = src.kind == PK_UNOPENED ? 1 : print_lines(M, src);
            // With 7 lines left, a separator of 2 and an object of 6 move to a new page. On a page
            // whose body is still unused nothing moves, so an object taller than a page starts
            // there and flows on, without leaving an empty page behind.
            if (L.line > L.body_start && sep_lines + own > L.body_end - L.line) {
                L.end_page();
                if (!L.start_page()) break;
            }
            if (sep)
                for (const banner_line& b : banner_expand(*sep, f, g.chars_per_line)) {
                    if (!L.room()) break;
                    L.emit(b.text, 0, false, 0, b.rule);
                    L.line++;
                }
        }
        print_lines(L, src);
    }
    if (!L.stopped) L.end_page();
    // end_page has already stepped to the page after the last one.
    return L.page - 1;
}

}  // namespace

print_result print_job(const std::vector<print_source>& list, bool list_mode, const print_geometry& g,
                       const print_settings& s, print_fields fields) {
    code_colour_table_init();
    print_result r;
    print_settings measuring = s;
    measuring.in_colour = false;  // colour is off while measuring
    fields.total = 0;
    int total = run_pass(list, list_mode, g, measuring, fields, false, &r);
    // A first pass that returned 12 lets "{CP} of {TP}" print "3 of 12" on the third page.
    fields.total = total;
    // The second pass reports the same trouble again, so the first pass's messages would appear
    // twice.
    r.status.clear();
    r.pages = run_pass(list, list_mode, g, s, fields, true, &r);
    return r;
}

// Opens and closes pages but not the document: StartDoc and EndDoc are left to the caller. Returns
// the last page finished, which is 0 when the hook refuses the first one.
int print_draw_runs(uintptr_t dc_value, const print_result& r, int char_width, int line_height,
                    bool (*page_hook)(int page, void* data), void* data) {
    HDC dc = HDC(dc_value);
    int page = 0;
    for (const print_run& run : r.runs) {
        // A change of page number ends one page and starts the next, so runs out of page order
        // would split a page.
        if (run.page != page) {
            if (page) EndPage(dc);
            // the progress dialog's Cancel ends the job between pages
            if (page_hook && !page_hook(run.page, data)) return page;
            StartPage(dc);
            page = run.page;
        }
        int y = run.line * line_height;
        if (run.rule) {
            // a solid line 8 units thick through the middle of the line
            RECT bar{0, y + line_height / 2 - 4, 0x7FFF, y + line_height / 2 + 4};
            HBRUSH b = CreateSolidBrush(0);
            FillRect(dc, &bar, b);
            DeleteObject(b);
            continue;
        }
        SetTextColor(dc, run.fg);
        // the page is white already: only other backgrounds are filled
        SetBkMode(dc, run.bg == 0xFFFFFF ? TRANSPARENT : OPAQUE);
        SetBkColor(dc, run.bg);
        TextOutW(dc, run.column * char_width, y, run.text.data(), int(run.text.size()));
    }
    if (page) EndPage(dc);
    return page;
}
