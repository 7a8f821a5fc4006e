// Times measuring and printing a function of the given lines in colour on
// the stand-in printer (syntax codes computed once beforehand), best of five,
// in milliseconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include "../../apl/dudav/src/syntaxcolour.h"
#include "../../platform/spooler/spooler.h"
#include "../../session/print_layout.h"

namespace {

// Decodes UTF-8 into one char32_t for each character, so that a line's length and its colour codes
// count characters and not bytes. For example E2 8D B5 has n = 3 and starts as 2; then 2 << 6 |
// 0x0D is 0x8D, and 0x8D << 6 | 0x35 is 0x2375.
std::u32string widen(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t v = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        // The second test stops at the end of the string, so a sequence cut short there gives the
        // bits read so far.
        for (int k = 1; k < n && i + k < s.size(); k++) v = (v << 6) | (s[i + k] & 0x3F);
        out += v;
        i += n;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    print_source f;
    std::ifstream in(argv[1]);
    for (std::string l; std::getline(in, l);) f.lines.push_back(widen(l));
    f.codes.resize(f.lines.size());
    std::vector<colour_line> cl(f.lines.size());
    for (size_t i = 0; i < f.lines.size(); i++) {
        // The codes must have their full size before the next line takes their address: cl holds
        // raw pointers into f, so neither f.lines nor f.codes may be resized until
        // colour_text_lines has filled them.
        f.codes[i].resize(f.lines[i].size());
        cl[i] = {f.lines[i].data(), f.lines[i].size(), f.codes[i].data()};
    }
    colour_text_lines(cl.data(), cl.size(), COLOUR_KIND_FUNCTION);
    print_settings s;
    s.in_colour = true;
    s.line_nums_fns = true;
    s.do_header = true;
    s.header = u"{OB}{RJ}Page {CP} of {TP}";
    setenv("TAVREL_PRINTERS", "Stand-in,LPT1", 1);
    double best = 1e9;
    int pages = 0;
    for (int round = 0; round < 5; round++) {
        // Resetting the spooler comes before the clock starts, so clearing the previous round's
        // output is not counted.
        spooler_reset();
        auto t = std::chrono::steady_clock::now();
        print_result r = print_job({f}, false, print_geometry{60, 60}, s, print_fields{});
        // With this variable set, the time covers print_job alone and the page count comes from
        // its result; no device context is made.
        if (getenv("PRINT_BENCH_LAYOUT_ONLY")) {
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
            if (ms < best) best = ms;
            pages = r.pages;
            continue;
        }
        // the driver's draft resolution: the stand-in keeps every page's pixels
        DEVMODEW dm = spooler_default_devmode();
        dm.dmPrintQuality = dm.dmYResolution = 75;
        HDC dc = spooler_create_dc("Stand-in", "LPT1", dm);
        StartDocW(dc, u"bench");
        pages = print_draw_runs(uintptr_t(dc), r, 8, 16);
        EndDoc(dc);
        spooler_delete_dc(dc);
        // The clock is read after the context is deleted, so the round includes layout, drawing,
        // ending the document and teardown.
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
        if (ms < best) best = ms;
    }
    printf("tavrel: measure and print %zu lines in colour (%d pages), ms: %.2f\n", f.lines.size(), pages, best);
    return 0;
}
