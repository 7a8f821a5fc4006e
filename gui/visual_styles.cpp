// The theme cache, the start-up activation of visual styles and the themed
// drawing operations; without styles (as on this layer) nothing is drawn.
#include "visual_styles.h"
#include "../platform/uxtheme/uxtheme.h"
#include "config.h"
#include "ibeam.h"

namespace {

// Opens themes on first use and keeps them in one table, through which the drawing functions get
// their handle. The first request also settles whether styles are on: the configuration is read
// and the activation context is made active before any theme is opened. That decision stays for
// the whole run, while themes_close empties the table and drops the pen so that both are made
// afresh on the next drawing. Without a theme nothing is painted.
enum theme_class { TH_HEADER, TH_BUTTON, TH_WINDOW, TH_COMBOBOX, TH_SPIN, TH_STATUS, TH_EDIT, TH_COUNT };
// In the order of theme_class, which indexes both this table and the handles below.
const char16_t* const class_names[TH_COUNT] = {u"HEADER", u"BUTTON", u"WINDOW", u"COMBOBOX",
                                               u"SPIN", u"STATUS", u"EDIT"};
// A null entry is a theme not open yet, or one that could not be opened.
HTHEME themes[TH_COUNT];
HPEN edge_pen = 0;
int styles_state = -1;   // unknown until first asked

// Parts and states of the themes drawn here.
constexpr int BP_PUSHBUTTON = 1, BP_RADIOBUTTON = 2, BP_CHECKBOX = 3;
constexpr int PBS_NORMAL = 1, PBS_HOT = 2, PBS_PRESSED = 3;
constexpr int HP_HEADERITEM = 1, HIS_NORMAL = 1, HIS_HOT = 2, HIS_PRESSED = 3;
constexpr int CP_DROPDOWNBUTTON = 1, CBXS_NORMAL = 1, CBXS_HOT = 2, CBXS_DISABLED = 4;
constexpr int EP_EDITBORDER_NOSCROLL = 6, SP_PANE = 1, TMT_EDGEFILLCOLOR = 3808;
constexpr int GLYPH_EDGE = 21, TEXT_EDGE = 22, SIDE_INSET = 4;   // pixels of a check box's layout

// A configured "XPLookAndFeel" that is not a number reads as 0.
bool styles_wanted() {
    const char16_t* v = config_value(u"XPLookAndFeel");
    // Styles are on unless the configuration turns them off, so a missing or empty value counts as
    // yes.
    if (!v || !*v) return true;
    long n = 0;
    for (const char16_t* c = v; *c; c++) {
        // A sign or a letter anywhere among the digits read turns styles off: "-1" and "2a" both
        // give false.
        if (*c < u'0' || *c > u'9') return false;
        n = n * 10 + (*c - u'0');
        // Stops before n can overflow; by now the value is known not to be 0.
        if (n > 1000000) break;
    }
    return n != 0;
}

HTHEME theme(HWND window, theme_class c) {
    // Also makes sure the activation context is in place before OpenThemeData is called.
    if (!gui_styles_active()) return 0;
    if (!themes[c]) themes[c] = OpenThemeData(window, class_names[c]);   // tried again while none
    return themes[c];
}

bool windows7_or_later() { return true; }   // the layer reports a current system

bool check_or_radio(HWND window, HDC dc, int part, const RECT& rect, bool checked, bool hot, int alignment,
                    const char16_t* text, bool parent_background) {
    HTHEME t = theme(window, TH_BUTTON);
    if (!t) return false;
    // Painted first, because the themed parts may be partly transparent and would otherwise leave
    // old pixels showing.
    if (parent_background) DrawThemeParentBackground(window, dc, &rect);
    RECT glyph, box;
    theme_check_boxes(rect, alignment, &glyph, &box);
    // Unchecked is 1, or 2 when hot; checked is 5, or 6 when hot. The same numbers serve both the
    // check box and the radio button.
    int state = (checked ? 5 : 1) + (hot ? 1 : 0);
    if (text && *text) DrawThemeText(t, dc, part, state, text, -1, 0x24 /* single line, v-centred */, 0, &box);
    // Only the glyph decides the result; a failure to draw the text is not reported.
    return DrawThemeBackground(t, dc, part, state, &glyph, nullptr) == S_OK_THEME;
}

}  // namespace

// The context stays active after the return. Failing to create it and failing to activate it give
// the same -1.
int activate_manifest_context() {
    HACTCTX c = CreateActCtxW(u"MANIFEST");
    if (!c) return -1;
    return ActivateActCtx(c) ? 0 : -1;
}

bool gui_styles_active() {
    // Runs once: both outcomes are kept, so a failed activation is not tried again. The manifest
    // is not touched when the configuration says no.
    if (styles_state < 0) styles_state = styles_wanted() && activate_manifest_context() == 0 ? 1 : 0;
    return styles_state == 1;
}

void themes_close() {
    for (HTHEME& t : themes) {
        if (t) CloseThemeData(t);
        t = 0;
    }
    // The pen's colour may come from the header theme, so it goes out of date together with the
    // themes.
    if (edge_pen) DeleteObject(edge_pen);
    edge_pen = 0;
}

// For a given rectangle from 0 to 100, alignment 0 puts the glyph at 4 to 21 and the text at 22 to
// 96; alignment 2 puts the glyph at 79 to 96 and the text at 4 to 78. With other alignments both
// boxes are the whole rectangle less the side insets.
void theme_check_boxes(const RECT& given, int alignment, RECT* glyph, RECT* text) {
    RECT r{given.left + SIDE_INSET, given.top, given.right - SIDE_INSET, given.bottom};
    *glyph = *text = r;
    if (alignment == 0 || alignment == 3) {
        glyph->right = given.left + GLYPH_EDGE;
        text->left = given.left + TEXT_EDGE;
    } else if (alignment == 2) {
        glyph->left = given.right - GLYPH_EDGE;
        text->right = given.right - TEXT_EDGE;
    }
}

// One pixel is added at the right and bottom, and one more at the bottom in mode 1: 0, 0, 80, 20
// becomes 0, 0, 81, 21, or 0, 0, 81, 22.
RECT theme_header_item_rect(const RECT& given, uint32_t mode) {
    RECT r{given.left, given.top, given.right + 1, given.bottom + 1};
    if (windows7_or_later() && mode == 1) r.bottom++;
    return r;
}

bool theme_draw_push_button(HWND window, HDC dc, bool hot, bool pressed, const RECT& rect, const char16_t* text,
                            HFONT font, bool parent_background) {
    HTHEME t = theme(window, TH_BUTTON);
    if (!t) return false;
    if (parent_background) DrawThemeParentBackground(window, dc, &rect);
    // Hot is tested before pressed, so a button that is both gets the hot look.
    int state = hot ? PBS_HOT : pressed ? PBS_PRESSED : PBS_NORMAL;
    if (DrawThemeBackground(t, dc, BP_PUSHBUTTON, state, &rect, nullptr) != S_OK_THEME) return false;
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    if (text) DrawThemeText(t, dc, BP_PUSHBUTTON, state, text, -1, 0x25 /* single line, centred */, 0, &rect);
    // The caller's font goes back into the device context, which must not be left holding one it
    // did not select.
    SelectObject(dc, old);
    return true;
}

// The unnamed parameter is the focus flag of the declaration; it has no effect on the drawing.
bool theme_draw_check(HWND window, HDC dc, const RECT& rect, bool checked, bool hot, int alignment, bool,
                      const char16_t* text, bool parent_background) {
    return check_or_radio(window, dc, BP_CHECKBOX, rect, checked, hot, alignment, text, parent_background);
}

bool theme_draw_radio(HWND window, HDC dc, const RECT& rect, bool checked, bool hot, int alignment, bool,
                      const char16_t* text, bool parent_background) {
    return check_or_radio(window, dc, BP_RADIOBUTTON, rect, checked, hot, alignment, text, parent_background);
}

// The pen is shared and belongs to this cache, so callers must not delete it. It is white when the
// theme is missing or has no such colour, and keeps its colour until themes_close.
HPEN header_edge_pen(HWND window) {
    if (!edge_pen) {
        COLORREF c = RGB(255, 255, 255);
        if (HTHEME t = theme(window, TH_HEADER))
            if (GetThemeColor(t, 1, 1, TMT_EDGEFILLCOLOR, &c) != S_OK_THEME) c = RGB(255, 255, 255);
        edge_pen = CreatePen(PS_SOLID, 1, c);
    }
    return edge_pen;
}

bool header_theme_colour(HWND window, COLORREF* colour, int property) {
    HTHEME t = theme(window, TH_HEADER);
    if (!t) return false;
    // A theme without this colour still counts as success, with white as the answer; false means
    // there is no theme, and colour is then left alone.
    if (GetThemeColor(t, 1, 1, property, colour) != S_OK_THEME) *colour = RGB(255, 255, 255);
    return true;
}

bool theme_draw_header_item(HWND window, HDC dc, const RECT& rect, bool pressed, bool hot) {
    HTHEME t = theme(window, TH_HEADER);
    if (!t) return false;
    RECT r = theme_header_item_rect(rect, visual_style_mode);
    int state = hot ? HIS_HOT : pressed ? HIS_PRESSED : HIS_NORMAL;
    bool drew = DrawThemeBackground(t, dc, HP_HEADERITEM, state, &r, nullptr) == S_OK_THEME;
    if (drew && windows7_or_later() && visual_style_mode == 2) {
        // In mode 2 a line is drawn along the bottom row inside the widened rectangle. The old pen
        // is selected back, so the cached one is free to be deleted later.
        HGDIOBJ old = SelectObject(dc, header_edge_pen(window));
        MoveToEx(dc, r.left, r.bottom - 1, nullptr);
        LineTo(dc, r.right, r.bottom - 1);
        SelectObject(dc, old);
    }
    return drew;
}

bool theme_draw_header_text(HWND window, HDC dc, const RECT& rect, uint32_t flags, const char16_t* text, int count) {
    HTHEME t = theme(window, TH_HEADER);
    if (!t) return false;
    RECT r = theme_header_item_rect(rect, visual_style_mode);
    return DrawThemeText(t, dc, 1, 1, text, count, flags, 0, &r) == S_OK_THEME;
}

// The result is 1 with or without a theme. Hot again comes before pressed.
int theme_draw_header_background(HWND window, HDC dc, const RECT& rect, bool hot, bool pressed) {
    if (HTHEME t = theme(window, TH_HEADER))
        DrawThemeBackground(t, dc, 1, hot ? 2 : pressed ? 3 : 1, &rect, nullptr);
    return 1;
}

bool theme_draw_combo_button(HWND window, HDC dc, const RECT& rect, bool enabled, bool hot) {
    HTHEME t = theme(window, TH_COMBOBOX);
    if (!t) return false;
    // Moved one pixel left and made two pixels shorter: 100, 0, 120, 20 is drawn as 99, 1, 119,
    // 19.
    RECT r{rect.left - 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    int state = hot ? CBXS_HOT : enabled ? CBXS_NORMAL : CBXS_DISABLED;
    return DrawThemeBackground(t, dc, CP_DROPDOWNBUTTON, state, &r, nullptr) == S_OK_THEME;
}

int theme_draw_edit_border(HWND window, HDC dc, const RECT& rect, bool hot, bool focused) {
    if (HTHEME t = theme(window, TH_EDIT)) {
        DrawThemeParentBackground(window, dc, &rect);
        // Focus comes before hot, so a focused field looks the same with the mouse over it.
        DrawThemeBackground(t, dc, EP_EDITBORDER_NOSCROLL, focused ? 3 : hot ? 2 : 1, &rect, nullptr);
    }
    return 1;
}

bool theme_draw_status_pane(HWND window, HDC dc, const RECT& rect) {
    HTHEME t = theme(window, TH_STATUS);
    return t && DrawThemeBackground(t, dc, SP_PANE, 0, &rect, nullptr) == S_OK_THEME;
}
