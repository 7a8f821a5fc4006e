// Times a Find search that finds nothing over the lines of a file (NX from
// the top, no wrap), best of five, in milliseconds; with and without case.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include "../../session/find_lines.h"
#include "../../session/find_state.h"

namespace {

// Loads the file named by the first argument as UTF-32 lines, then prints the shortest of five
// timed searches for each of three option sets. main fills this vector before best_ms runs, and
// the callbacks in best_ms read it directly. Reading and decoding the file stay outside the timed
// part.
std::vector<std::u32string> lines;

// Decodes UTF-8: the lead byte gives the length and top bits, and each later byte adds six. E2 82
// AC gives 2, then 0x82, then 0x20AC. A sequence cut off by the end of the line stops at the last
// byte present.
std::u32string widen(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t v = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n && i + k < s.size(); k++) v = (v << 6) | (s[i + k] & 0x3F);
        out += v;
        i += n;
    }
    return out;
}

double best_ms(uint32_t options, const char32_t* text) {
    find_state_init(false);
    search_options_set(options, 0xFFFFFFFFu);
    search_set_string(text);
    find_lines t = {};
    // Lambdas without captures convert to plain function pointers, which is why the lines are held
    // at file level.
    t.count = [](void*) { return long(lines.size()); };
    t.line = [](void*, long r, size_t* n) -> const char32_t* {
        *n = lines[size_t(r)].size();
        return lines[size_t(r)].data();
    };
    double best = 1e9;
    for (int i = 0; i < 5; i++) {
        find_match m;
        auto a = std::chrono::steady_clock::now();
        int r = editor_search(&t, true, 1, 0, 0, false, &m);
        auto b = std::chrono::steady_clock::now();
        if (r != 0) fprintf(stderr, "unexpected match\n");
        double ms = std::chrono::duration<double, std::milli>(b - a).count();
        if (ms < best) best = ms;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ifstream f(argv[1]);
    std::string l;
    while (std::getline(f, l)) lines.push_back(widen(l));
    printf("tavrel Find over %zu lines, match case, ms: %.2f\n", lines.size(), best_ms(1, U"zqxj"));
    printf("tavrel Find over %zu lines, any case, ms: %.2f\n", lines.size(), best_ms(0, U"zqxj"));
    printf("tavrel Find over %zu lines, regular expression z.x, ms: %.2f\n", lines.size(), best_ms(4 | 1, U"z.xj"));
    return 0;
}
