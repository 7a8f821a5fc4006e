// The edit and trace windows' status-bar parts, column ruler and tool-bar
// tooltips.
#include "editor_bars.h"
#include "session_fonts.h"
#include "session_frame.h"
#include "../gui/window_classes.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

// Gives the edit and trace windows their column ruler, the layout of their status bar and the tips
// of their tool bar. Mouse input on the ruler runs from ruler_window_proc through send_column to
// ruler_column_hook, which receives the ruler's parent window and a column; while the hook is
// unset, columns are dropped. The cell width and row height are read from the session font
// whenever they are needed, so a font change takes only a repaint to move the ticks. The drag
// state is one variable shared by all rulers, which works because a column is sent only while a
// ruler holds the mouse capture.
void (*ruler_column_hook)(HWND, int) = nullptr;

namespace {

constexpr int FIXED_PART = 400;   // pixels of the state part (and of the docked position part)

// Which windows show a tool-bar entry.
enum : uint8_t { ON_TRACE = 1, ON_EDIT = 2, ON_BOTH = 3 };
enum : uint8_t { TB_BUTTON, TB_SEPARATOR, TB_CHECK };
struct tool_entry {
    int command;
    uint8_t kind, shown_on;
    const char16_t* tip;
};
// A command may stand here twice with different tips: 304 quits the function in a trace window but
// saves and returns in an edit window, so a lookup needs the window's kind too. Entries with
// shown_on 0 match no window.
const tool_entry tools[] = {
    {300, TB_BUTTON, ON_TRACE, u"Execute expression"},
    {301, TB_BUTTON, ON_TRACE, u"Trace into expression"},
    {302, TB_BUTTON, ON_TRACE, u"Go back one line"},
    {303, TB_BUTTON, ON_TRACE, u"Skip current line"},
    {306, TB_BUTTON, ON_TRACE, u"Stop on next line of calling function"},
    {307, TB_BUTTON, ON_TRACE, u"Continue execution of this thread"},
    {311, TB_BUTTON, ON_TRACE, u"Continue execution of all threads"},
    {305, TB_BUTTON, ON_BOTH, u"Edit name"},
    {304, TB_BUTTON, ON_TRACE, u"Quit this function"},
    {308, TB_BUTTON, ON_TRACE, u"Interrupt"},
    {309, TB_BUTTON, ON_TRACE, u"Clear trace/stop/monitor for this object"},
    {317, TB_CHECK, ON_BOTH, u"Toggle line numbers"},
    {315, TB_BUTTON, ON_EDIT, u"Comment selected text"},
    {316, TB_BUTTON, ON_EDIT, u"Uncomment selected text"},
    {304, TB_BUTTON, ON_EDIT, u"Save changes and return"},
    {-999, TB_SEPARATOR, ON_BOTH, nullptr},
    {-2, TB_BUTTON, 0, nullptr}, {-3, TB_BUTTON, 0, nullptr}, {-4, TB_BUTTON, 0, nullptr},
    {-5, TB_BUTTON, 0, nullptr}, {-6, TB_BUTTON, 0, nullptr}, {-7, TB_BUTTON, 0, nullptr},
    {-8, TB_BUTTON, 0, nullptr}, {-9, TB_BUTTON, 0, nullptr}, {-10, TB_BUTTON, 0, nullptr},
    {313, TB_BUTTON, ON_BOTH, u"Search for next match"},
    {314, TB_BUTTON, ON_BOTH, u"Search for previous match"},
    {319, TB_CHECK, ON_BOTH, u"Search hidden text"},
    {323, TB_CHECK, ON_BOTH, u"Match case"},
    {-999, TB_SEPARATOR, ON_BOTH, nullptr},
    {320, TB_BUTTON, ON_EDIT, u"Refactor text as method"},
    {322, TB_BUTTON, ON_EDIT, u"Refactor text as field"},
    {321, TB_BUTTON, ON_EDIT, u"Refactor text as property"},
    {310, TB_BUTTON, ON_BOTH, nullptr},
};
static_assert(sizeof tools / sizeof tools[0] == 34);

// One row per family, in the order tried; the last form of a row is the fallback.
const int detail_families[2][4] = {{7, 6, 2, 0}, {15, 7, 5, 1}};

// The ruler's drag: the last column sent, -1 before the first.
int last_column = -1;

int ruler_height() { return session_row_height + 2; }

// Sends a column once per cell: with cells 8 wide, x 16 to 23 all give column 2 and only the first
// is sent. A drag can leave the window on the left, where x is negative and the column is held at
// 0; to the right there is no limit.
void send_column(HWND w, int x) {
    int column = x / (session_cell_width > 0 ? session_cell_width : 1);
    if (x < 0) column = 0;
    if (column == last_column) return;
    last_column = column;
    if (ruler_column_hook) ruler_column_hook(GetParent(w), column);
}

void paint_ticks(HWND w, HDC dc) {
    RECT c;
    GetClientRect(w, &c);
    int h = c.bottom, cw = session_cell_width > 0 ? session_cell_width : 1;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    // Each tick stands on the last pixel of its cell: 7, 15, 23 for a width of 8.
    for (int x = cw - 1; x < c.right; x += cw) {
        MoveToEx(dc, x, h - 2, nullptr);
        LineTo(dc, x, h * 3 / 4 - 2);
    }
    // The pen must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace

LRESULT ruler_window_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_ERASEBKGND: {
            RECT c;
            GetClientRect(w, &c);
            FillRect(HDC(wp), &c, HBRUSH(GetStockObject(WHITE_BRUSH)));
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            paint_ticks(w, dc);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
            // a drag already running keeps its own
            if (GetCapture() == w) return 0;
            SetCapture(w);
            // Forgets the previous drag, so that a press on the same column is sent again.
            last_column = -1;
            // The cast keeps the sign of the low word, which is negative left of the window.
            send_column(w, int16_t(lp & 0xFFFF));
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == w) send_column(w, int16_t(lp & 0xFFFF));
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == w) ReleaseCapture();
            return 0;
        case SESSION_FONT_MESSAGE:
            InvalidateRect(w, nullptr, 1);
            return 0;
        default: return DefWindowProcW(w, m, wp, lp);
    }
}

// Floating, edges[2] is not written, so callers must go by the count returned. Docked at client
// width 1000 the edges are 400, 600 and -1.
int status_bar_parts(bool floating, int client_width, int edges[3]) {
    edges[0] = FIXED_PART;
    if (floating) {
        edges[1] = -1;
        return 2;
    }
    edges[1] = client_width - FIXED_PART;
    edges[2] = -1;
    return 3;
}

// The last form is returned unmeasured, so it may still be too wide.
int status_detail_form(int family, int part_width, int (*text_width)(int, void*), void* data) {
    const int* forms = detail_families[family ? 1 : 0];
    for (int i = 0; i < 3; i++)
        if (text_width(forms[i], data) <= part_width) return forms[i];
    return forms[3];
}

HWND ruler_create(HWND window) {
    RECT c;
    GetClientRect(window, &c);
    HWND r = CreateWindowExW(0, instance_class_name(u"TavrelRuler"), u"", WS_CHILD, 0, 0, c.right, ruler_height(),
                             window, RULER_ID, 0, nullptr);
    // Created hidden, then shown without taking the activation from the current window.
    if (r) ShowWindow(r, SW_SHOWNA);
    return r;
}

const char16_t* toolbar_tip(int command, HWND window) {
    uint8_t kind = is_trace_window(window) ? ON_TRACE : ON_EDIT;
    for (const tool_entry& t : tools)
        if (t.command == command && (t.shown_on & kind)) return t.tip;
    return nullptr;
}
