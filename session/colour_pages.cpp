// The page pictures of the colour-scheme dialog: loading them (or drawing
// them from the element layout when the program has none), recolouring the
// shown picture from the element table and finding the element under a pixel.
#include "colour_pages.h"

#include <cstring>

#include "colour_sets.h"
#include "../gui/dib_helpers.h"
#include "../gui/resource_loaders.h"
#include "../platform/imaging/dib.h"

// Shows the colour elements on four sample pages and finds the element drawn at a pixel. Each page
// has two bitmaps: the map keeps fixed colours that identify the elements, while the picture's
// colour table is rewritten with the colours in use. A position found in the map's table is used
// in the picture's table, so both must hold their entries in the same order. Loading takes the
// bitmaps from resources or draws both from the layouts below, and recolouring and hit tests do
// nothing until a page has them.
colour_page_record colour_pages[4] = {
    {u"Syntax", u"BM_SYNTAX", u"BM_SYNTAX", 0, 0, 0},
    {u"Variables", u"BM_VARS", u"BM_VARS", 1, 0, 0},
    {u"Session/Trace", u"BM_SESSION", u"BM_SESSION", 1, 0, 0},
    {u"Status", u"BM_STATUS", u"BM_STATUSM", 1, 0, 0},
};

namespace {

// A drawn page: lines of text runs, each run in one element's colours (-1
// plain text, in no element's). A run's background is its pair's
// background entry, else the page's own Background, else the paper.
struct run {
    // The row position in colour_elements, not the element's index value, so inserting or moving
    // rows in that table breaks these layouts.
    int element;
    // Null ends the line: runs left out of an initializer are zeroed, and drawing stops at the
    // first of them.
    const char* text;
};
constexpr int MAX_RUNS = 10;
struct page_line {
    run runs[MAX_RUNS];
};

const page_line syntax_lines[] = {
    {{{25, "[0]"}, {-1, " "}, {15, "r"}, {3, "<-"}, {15, "Report"}, {-1, " "}, {13, "data;total"}}},
    {{{25, "[1]"}, {-1, "  "}, {21, "# sums the rows"}}},
    {{{25, "[2]"}, {-1, "  "}, {23, ":If"}, {-1, " "}, {17, "0"}, {3, "<"}, {3, "#"}, {13, "data"}}},
    {{{25, "[3]"}, {-1, "    "}, {13, "total"}, {3, "<-"}, {37, "+/"}, {13, "data"}, {-1, " "}, {7, "#IO"}}},
    {{{25, "[4]"}, {-1, "    "}, {5, "#NL"}, {-1, " "}, {17, "2"}, {-1, " "}, {9, "#PP"}, {3, "<-"}, {17, "10"}}},
    {{{25, "[5]"}, {11, "done:"}, {-1, " "}, {19, "'Total: '"}, {-1, " "}, {39, "total"}}},
    {{{25, "[6]"}, {-1, "  "}, {27, "Fmt"}, {3, "<-"}, {-1, "{"}, {31, "_each"}, {-1, " "}, {29, "_and_"}, {-1, "}"}}},
    {{{25, "[7]"}, {-1, "  "}, {33, "Caption"}, {3, "<-"}, {35, "Posn"}, {-1, " "}, {1, "1 2)"}}},
    {{{25, "[8]"}, {-1, "  "}, {23, ":EndIf"}}},
};
const page_line variable_lines[] = {
    {{{-1, "      "}, {56, "'Hello world'"}}},
    {{{-1, "      "}, {50, "1 2 3 4.5 6"}}},
    {{{-1, "      "}, {48, "ABCD"}}},
    {{{-1, "      "}, {48, "EFGH"}}},
    {{{-1, "      "}, {52, "1 'a' (2 3)"}}},
    {{{-1, "      "}, {54, "'ab' 'cde'"}}},
    {{{-1, "      "}, {44, "#AV read only"}}},
    {{{-1, "      "}, {46, "#OR Fn"}}},
};
const page_line session_lines[] = {
    {{{59, "      )WSID"}}},
    {{{59, "is CLEAR WS"}}},
    {{{59, "      Report 1 2 3"}}},
    {{{59, "DOMAIN ERROR"}}},
    {{{61, "      total+1"}}},
    {{{-1, " "}}},
    {{{65, "Report[3] total<-+/data"}}},
    {{{63, "Main[2]   Report x"}}},
    {{{67, "[3]    total<-+/data"}}},
};
const page_line status_lines[] = {
    {{{70, "DOMAIN ERROR: Divide by zero"}}},
    {{{71, "Saved  Sat Dec 19 2026"}}},
    {{{72, "Warning: name clash"}}},
    {{{71, "Tracing Report[3]"}}},
};

struct page_layout {
    const page_line* lines;
    int count;
};
// Picked by page number, so the order must follow colour_pages.
const page_layout layouts[4] = {
    {syntax_lines, int(sizeof syntax_lines / sizeof syntax_lines[0])},
    {variable_lines, int(sizeof variable_lines / sizeof variable_lines[0])},
    {session_lines, int(sizeof session_lines / sizeof session_lines[0])},
    {status_lines, int(sizeof status_lines / sizeof status_lines[0])},
};

// tuned: one picture size for all pages, character cells of 7 by 16
constexpr int PICTURE_W = 320, PICTURE_H = 180, CELL_W = 7, LINE_H = 16, MARGIN = 4;
// Table entries 0 and 1 of a drawn page. Plain text is drawn with entry 0.
constexpr COLORREF NO_ELEMENT = 0x000000, PAPER = 0xFFFFFF;

// True for a foreground row directly followed by the background row of the same index. Positions
// 25 and 26 share index 130 and form a pair; 70 is followed by another foreground row and does
// not.
bool is_pair(int p) {
    return p >= 0 && p + 1 < COLOUR_ELEMENTS && (colour_elements[p].kind & CK_FG) &&
           (colour_elements[p + 1].kind & CK_BG) && colour_elements[p + 1].index == colour_elements[p].index;
}

// The page's background-only named element (Background), or -1.
int page_background(int page) {
    for (int i = 0; i < COLOUR_ELEMENTS; i++) {
        const colour_element& e = colour_elements[i];
        // The background rows of pairs have no name, so only a background standing by itself
        // matches: position 42 on page 0, 74 on page 3, none on pages 1 and 2.
        if (e.page == page && e.name && (e.kind & CK_BG)) return i;
    }
    return -1;
}

struct canvas {
    uint8_t* bits;
    size_t row_bytes;
    void put(int x, int y, uint8_t v) {
        if (x < 0 || y < 0 || x >= PICTURE_W || y >= PICTURE_H) return;
        // Rows are stored bottom up, so y 0 goes to the last row. At 8 bits a pixel is one byte, a
        // position in the colour table.
        bits[size_t(PICTURE_H - 1 - y) * row_bytes + size_t(x)] = v;
    }
    // x1 and y1 are exclusive, and put drops what falls outside the picture.
    void fill(int x0, int y0, int x1, int y1, uint8_t v) {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) put(x, y, v);
    }
};

// A character as strokes of a 5 by 9 box, chosen by its code: text-like
// marks, not letters.
void glyph(canvas* c, int x, int y, char ch, uint8_t ink) {
    if (ch == ' ') return;
    // Six bits choose six strokes. For 'r', code 114, 114 * 37 + 11 is 4229, whose low six bits
    // are 5: the left and top strokes.
    unsigned bits = (unsigned(uint8_t(ch)) * 37u + 11u) & 63u;
    // With fewer than two strokes chosen, the middle bar and the centre stem are added, so a
    // visible character has at least two.
    if (__builtin_popcount(bits) < 2) bits |= 8 | 32;
    int left = x + 1, top = y + 3;
    if (bits & 1) c->fill(left, top, left + 1, top + 9, ink);
    if (bits & 2) c->fill(left + 4, top, left + 5, top + 9, ink);
    if (bits & 4) c->fill(left, top, left + 5, top + 1, ink);
    if (bits & 8) c->fill(left, top + 4, left + 5, top + 5, ink);
    if (bits & 16) c->fill(left, top + 8, left + 5, top + 9, ink);
    if (bits & 32) c->fill(left + 2, top, left + 3, top + 9, ink);
}

int table_find(const COLORREF* table, int n, COLORREF c) {
    // The top byte is ignored on both sides, and the first of equal entries wins.
    for (int i = 0; i < n; i++)
        if ((table[i] & 0xFFFFFF) == (c & 0xFFFFFF)) return i;
    return -1;
}

void free_page(colour_page_record* r) {
    if (r->picture) GlobalFree(r->picture);
    // One handle may stand in both fields and must not be freed twice.
    if (r->map && r->map != r->picture) GlobalFree(r->map);
    r->picture = r->map = 0;
}

// The map's colour-table position of an element's map colour (0 when absent).
int map_position(int page, COLORREF map_colour) {
    const colour_page_record& r = colour_pages[page];
    COLORREF table[256] = {};
    auto* m = static_cast<const uint8_t*>(GlobalLock(r.map));
    int n = m ? dib_get_colours(m, GlobalSize(r.map), table) : 0;
    GlobalUnlock(r.map);
    int at = table_find(table, n, map_colour);
    return at < 0 ? 0 : at;
}

}  // namespace

// The caller owns the returned handle and frees it with GlobalFree; 0 means a bad page number or a
// failed allocation.
HGLOBAL colour_page_drawn(int page) {
    if (page < 0 || page > 3) return 0;
    HGLOBAL h = dib_alloc(PICTURE_W, PICTURE_H, 8, 256);
    if (!h) return 0;
    auto* d = static_cast<uint8_t*>(GlobalLock(h));
    dib_layout l;
    if (!dib_layout_of(d, GlobalSize(h), &l)) {
        GlobalUnlock(h);
        GlobalFree(h);
        return 0;
    }
    COLORREF table[256] = {};
    int n = 0;
    table[n++] = NO_ELEMENT;
    table[n++] = PAPER;
    // Each distinct map colour gets one entry. On page 3 the error, information, warning and
    // background colours take entries 2 to 5. On page 0 the background is white and shares entry 1
    // with the paper.
    for (const colour_element& e : colour_elements)
        if (e.page == page && (e.kind & (CK_FG | CK_BG)) && table_find(table, n, e.map_colour) < 0 && n < 256)
            table[n++] = e.map_colour & 0xFFFFFF;
    dib_set_colours(d, GlobalSize(h), table);
    canvas c{d + l.bits_offset, l.row_bytes};
    int back = page_background(page);
    uint8_t paper = uint8_t(table_find(table, n, back >= 0 ? colour_elements[back].map_colour : PAPER));
    c.fill(0, 0, PICTURE_W, PICTURE_H, paper);
    const page_layout& pl = layouts[page];
    for (int i = 0; i < pl.count; i++) {
        int x = MARGIN, y = MARGIN + i * LINE_H;
        for (const run& r : pl.lines[i].runs) {
            if (!r.text) break;
            uint8_t ink = 0, under = paper;
            if (r.element >= 0) {
                // A layout may name only elements of its own page: just those colours were entered
                // above, and a missing one would turn -1 into position 255.
                ink = uint8_t(table_find(table, n, colour_elements[r.element].map_colour));
                if (is_pair(r.element))
                    under = uint8_t(table_find(table, n, colour_elements[r.element + 1].map_colour));
            }
            int len = int(strlen(r.text));
            c.fill(x, y, x + len * CELL_W, y + LINE_H, under);
            for (int k = 0; k < len; k++) glyph(&c, x + k * CELL_W, y, r.text[k], ink);
            x += len * CELL_W;
        }
    }
    GlobalUnlock(h);
    return h;
}

bool colour_pages_load() {
    colour_pages_free();
    bool ok = true;
    for (int p = 0; p < 4; p++) {
        colour_page_record& r = colour_pages[p];
        r.picture = load_themed_bitmap(r.picture_name, r.load_flag, false);
        r.map = load_themed_bitmap(r.map_name, r.load_flag, false);
        // One missing bitmap replaces both, since a drawn map beside a loaded picture need not
        // agree with it in table order.
        if (!r.picture || !r.map) {
            free_page(&r);
            // Two separate drawings, so that recolouring the picture leaves the map's colours
            // intact for later lookups.
            r.picture = colour_page_drawn(p);
            r.map = colour_page_drawn(p);
        }
        if (!r.picture || !r.map) {
            free_page(&r);
            ok = false;
        }
    }
    return ok;
}

void colour_pages_free() {
    for (colour_page_record& r : colour_pages) free_page(&r);
}

// Looks at page 0 only, so it can be true after colour_pages_load returned false because of
// another page.
bool colour_pages_loaded() { return colour_pages[0].picture != 0; }

void colour_page_recolour(int page) {
    if (page < 0 || page > 3 || !colour_pages[page].picture || !colour_pages[page].map) return;
    colour_page_record& r = colour_pages[page];
    COLORREF map[256] = {}, shown[256] = {};
    auto* m = static_cast<const uint8_t*>(GlobalLock(r.map));
    int mn = dib_get_colours(m, GlobalSize(r.map), map);
    GlobalUnlock(r.map);
    auto* d = static_cast<uint8_t*>(GlobalLock(r.picture));
    // Starting from the picture's present table lets entries that belong to no element keep their
    // colours.
    int n = dib_get_colours(d, GlobalSize(r.picture), shown);
    for (const colour_element& e : colour_elements) {
        if (e.page != page || !(e.kind & (CK_FG | CK_BG))) continue;
        int at = table_find(map, mn, e.map_colour);
        if (at < 0) at = 0;
        // When two elements share a map colour the later row wins here, while colour_page_hit
        // returns the first.
        if (at < n) shown[at] = e.colour & 0xFFFFFF;
    }
    if (n) dib_set_colours(d, GlobalSize(r.picture), shown);
    GlobalUnlock(r.picture);
}

// Changes a single table entry and leaves the pixels alone, so the rest of the page keeps the
// colours it has.
void colour_page_set_element(int page, int position) {
    if (page < 0 || page > 3 || position < 0 || position >= COLOUR_ELEMENTS || !colour_pages[page].picture) return;
    const colour_element& e = colour_elements[position];
    int at = map_position(page, e.map_colour);
    HGLOBAL h = colour_pages[page].picture;
    dib_set_colour(static_cast<uint8_t*>(GlobalLock(h)), GlobalSize(h), at, e.colour & 0xFFFFFF);
    GlobalUnlock(h);
}

int colour_page_hit(int page, int x, int y) {
    if (page < 0 || page > 3 || !colour_pages[page].map) return -1;
    HGLOBAL h = colour_pages[page].map;
    // Read from the map, because in the picture two elements may have been given the same colour.
    int64_t c = dib_pixel_colour(static_cast<const uint8_t*>(GlobalLock(h)), GlobalSize(h), x, y);
    GlobalUnlock(h);
    if (c < 0) return -1;
    // On a drawn page plain black text gives -1. White paper gives position 42 on page 0, where
    // white is the Background's map colour, but -1 on pages 1 and 2.
    for (int i = 0; i < COLOUR_ELEMENTS; i++) {
        const colour_element& e = colour_elements[i];
        if (e.page == page && (e.kind & (CK_FG | CK_BG)) && (e.map_colour & 0xFFFFFF) == (uint32_t(c) & 0xFFFFFF))
            return i;
    }
    return -1;
}

void colour_page_size(int page, int* width, int* height) {
    *width = *height = 0;
    // A missing page leaves both sizes at 0, as does a bitmap whose layout cannot be read.
    if (page < 0 || page > 3 || !colour_pages[page].picture) return;
    HGLOBAL h = colour_pages[page].picture;
    dib_layout l;
    if (dib_layout_of(static_cast<const uint8_t*>(GlobalLock(h)), GlobalSize(h), &l)) *width = l.width, *height = l.height;
    GlobalUnlock(h);
}
