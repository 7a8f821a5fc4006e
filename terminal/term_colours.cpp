// Colour values turned into what the terminal shows.
#include "term_colours.h"

#include <cstdlib>
#include <cstring>

namespace {

// Negative until term_truecolour first runs, then 0 or 1, so later changes to the environment go
// unnoticed.
int truecolour = -1;
constexpr int LEVELS[6] = {0, 95, 135, 175, 215, 255};

// The strict comparison leaves a tie with the lower level: 115 is 20 away from both 95 and 135 and
// gives index 1.
int nearest_level(int v) {
    int best = 0;
    for (int i = 1; i < 6; i++)
        if (abs(LEVELS[i] - v) < abs(LEVELS[best] - v)) best = i;
    return best;
}

// The squared distance; no root is taken, since results are only compared with each other.
long distance(int r, int g, int b, int r2, int g2, int b2) {
    return long(r - r2) * (r - r2) + long(g - g2) * (g - g2) + long(b - b2) * (b - b2);
}

}  // namespace

bool term_truecolour() {
    if (truecolour < 0) {
        const char* c = getenv("COLORTERM");
        truecolour = c && (!strcmp(c, "truecolor") || !strcmp(c, "24bit"));
    }
    return truecolour != 0;
}

uint8_t term_nearest_256(uint32_t colour) {
    int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    int ri = nearest_level(r), gi = nearest_level(g), bi = nearest_level(b);
    int best = 16 + 36 * ri + 6 * gi + bi;
    long d = distance(r, g, b, LEVELS[ri], LEVELS[gi], LEVELS[bi]);
    // the grey ramp 232..254 (255 stands for the terminal's own colour)
    for (int k = 0; k < 23; k++) {
        int v = 8 + 10 * k;
        long e = distance(r, g, b, v, v, v);
        // A grey must be strictly nearer to replace the cube entry: 128,128,128 first gets 102
        // (135 each, distance 147), then 244 (grey 128, distance 0).
        if (e < d) d = e, best = 232 + k;
    }
    return uint8_t(best);
}

void term_cell_colour(term_cell* c, uint32_t colour, bool background) {
    // Red and blue change places, as the cell keeps red in the high byte: 0x0000FF becomes
    // 0xFF0000.
    uint32_t rgb = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    if (term_truecolour()) {
        if (background) c->bg_rgb = rgb, c->attr |= TERM_RGB_BG;
        else c->fg_rgb = rgb, c->attr |= TERM_RGB_FG;
    } else {
        uint8_t i = term_nearest_256(colour);
        // Clearing the flag keeps an earlier 24-bit colour from still being marked as the cell's
        // background.
        if (background) c->bg = i, c->attr &= uint8_t(~TERM_RGB_BG);
        else c->fg = i, c->attr &= uint8_t(~TERM_RGB_FG);
    }
}
