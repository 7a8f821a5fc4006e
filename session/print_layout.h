// Printing code and the session with syntax colours: banner templates
// (header, footer, separators), wrapping lines into pieces, line numbers,
// and the page layout of a job, measured first so that banners know the
// page total. What is printed is kept as coloured runs for the device.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct print_settings {
    bool in_colour = false, line_nums_fns = false, line_nums_vars = false;
    bool wrap_with_text = false, wrap_with_spaces = true;
    std::u16string wrap_lead_text;
    int wrap_lead_spaces = 0;
    bool do_header = false, do_footer = false;
    std::u16string header, footer;
    bool do_sep_fn = false, do_sep_var = false, do_sep_other = false;
    std::u16string sep_fn, sep_var, sep_other;
};
// The "Printing\" settings as stored.
print_settings print_settings_read();

// The values banner fields insert.
struct print_fields {
    std::u16string wsname, nsname, objname, date, time, fixdate, fixtime, author;
    int page = 0, total = 0;
};

struct banner_line {
    std::u16string text;
    bool rule = false;  // a solid line drawn through the middle of this line
};
constexpr size_t BANNER_TEMPLATE_UNITS = 2050, BANNER_LINE_UNITS = 2049;
std::vector<banner_line> banner_expand(const std::u16string& tmpl, const print_fields& f, int width);

// Where a piece of a line longer than w ends (from start): after a blank,
// before "(" or "⋄", ";" as a blank on line 0, else at a run of code 19 or 20,
// else at the width.
size_t print_wrap_point(const char32_t* line, size_t n, size_t start, int w, const uint8_t* codes, size_t ncodes,
                        bool header_line);
// "[n]" padded with blanks and cut to 6 characters.
std::u16string print_line_number(long number);

// One thing to print: a function window (syntax codes per line), another
// object's window, the session log, or an object that could not be opened.
enum print_kind { PK_FUNCTION, PK_OTHER, PK_SESSION, PK_UNOPENED };
struct print_source {
    print_kind kind = PK_FUNCTION;
    std::u16string name, kind_text, nsname;
    std::vector<std::u32string> lines;
    std::vector<std::vector<uint8_t>> codes;  // syntax colour codes (functions)
    int index_origin = 1;
    bool not_ordinary = false;  // a function window holding no ordinary function
    uint8_t plain_index = 252;  // the colour index of windows without syntax colouring
    long first_line = 0;        // the number of lines[0] (a selection starts further on)
};

// The name a job, its progress and the OBJNAME field give the object:
// "Session Log", a function's first line, else its name ("Unknown" for one
// that could not be opened and has none).
std::u16string print_object_name(const print_source& src);

struct print_run {
    int page, line, column;
    std::u16string text;
    uint8_t index;      // colour index; 0 black on white
    uint32_t fg, bg;    // colour values as drawn
    bool rule;          // a horizontal line through this line
};
struct print_geometry {
    int chars_per_line = 80, lines_per_page = 60;
};
struct print_result {
    int pages = 0;
    std::vector<print_run> runs;  // only from the printing pass
    std::vector<std::u16string> status;  // lines written to the Status window
};
// Measures the job, then prints it with the page total; list mode puts each
// object's separator before it and starts an object on a new page when it
// does not fit in what is left.
print_result print_job(const std::vector<print_source>& list, bool list_mode, const print_geometry& g,
                       const print_settings& s, print_fields fields);
// The runs drawn on a printer's pages as text; the page count.
// page_hook, when given, is told each page before it starts; false cancels.
int print_draw_runs(uintptr_t dc, const print_result& r, int char_width, int line_height,
                    bool (*page_hook)(int page, void* data) = nullptr, void* data = nullptr);
