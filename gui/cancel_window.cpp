// The "TavrelCancel" window: its controls laid out one under another, a
// Cancel button that raises the weak interrupt, a pulsing or stepped
// progress bar, and no way to close or resize it but through its owner.
#include "cancel_window.h"
#include "../platform/windows/controls.h"
#include "util.h"
#include "window_classes.h"

namespace {

constexpr unsigned MSG_COMMAND = 0x0111, MSG_SYSCOMMAND = 0x0112, MSG_CTLCOLORSTATIC = 0x0138;
constexpr unsigned PBM_SETPOS_ = 0x402, PBM_STEPIT_ = 0x405, PBM_SETSTEP_ = 0x404, PBM_GETPOS_ = 0x408,
                   PBM_GETRANGE_ = 0x407, PBM_SETRANGE32_ = 0x406;
constexpr uint32_t BS_DEFPUSHBUTTON_ = 1, PBS_SMOOTH_ = 1, SC_CLOSE_ = 0xF060;
constexpr int HTCLIENT_ = 1, HTLEFT_ = 10, HTBOTTOMRIGHT_ = 17;
constexpr uintptr_t PULSE_TIMER = 1;
constexpr unsigned PULSE_DEFAULT_MS = 1000;   // tuned
// Layout in pixels.
constexpr int WIDTH = 400, MARGIN = 10, CONTROL_WIDTH = 380, CONTROL_HEIGHT = 20, BUTTON_X = 160,
              BUTTON_WIDTH = 80, ROW = 30, BUTTON_ROW = 40;

// a copy: the suffixed name is built in a buffer the interpreter's thread shares
char16_t class_name[64] = {};
HBRUSH face_brush = 0;   // kept for the window's text line

// Searches direct children only and answers 0 when the window was made without that control, so
// callers test the result and do nothing for an option that was not asked for.
HWND control(HWND w, int id) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWLP_ID) == id) return c;
    return 0;
}

// The system's own controls, stood in once where the layer has none.
void ensure_class(const char16_t* name) {
    WNDCLASSW wc{};
    if (GetClassInfoW(0, name, &wc)) return;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

void pulse(HWND w) {
    HWND bar = control(w, CW_PROGRESS_ID);
    if (!bar) return;
    LRESULT pos = SendMessageW(bar, PBM_GETPOS_, 0, 0);
    // With wParam 0 the bar answers its high limit. Below it the bar advances one step, at it the
    // bar starts over: a limit of 3 shows 0, 1, 2, 3, 0.
    LRESULT high = SendMessageW(bar, PBM_GETRANGE_, 0, 0);
    if (pos < high) SendMessageW(bar, PBM_STEPIT_, 0, 0);
    else SendMessageW(bar, PBM_SETPOS_, 0, 0);
}

LRESULT cancel_wndproc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            // Runs inside CreateWindowExW, before any control exists. The timer id is therefore in
            // the description before its window field is, and a pulse without a progress bar finds
            // no control and does nothing.
            auto* d = static_cast<cancel_window_description*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
            if (d && (d->options & CW_PULSE))
                d->timer = SetTimer(w, PULSE_TIMER, d->pulse_ms ? d->pulse_ms : PULSE_DEFAULT_MS, nullptr);
            return 0;
        }
        case WM_NCHITTEST: {
            // the border does not size it
            LRESULT hit = DefWindowProcW(w, msg, wp, lp);
            // Codes 10 to 17 are the sizing edges and corners; reported as client area they start
            // no resize. The caption's code passes through, so the window can still be dragged.
            return hit >= HTLEFT_ && hit <= HTBOTTOMRIGHT_ ? HTCLIENT_ : hit;
        }
        case MSG_COMMAND:
            // The low word is the control's id, the high word a notification code that is ignored.
            // The click only raises the interrupt; the window stays up until its owner removes it.
            if ((wp & 0xFFFF) == CW_CANCEL_ID && weak_interrupt_action) weak_interrupt_action();
            return 0;
        case MSG_SYSCOMMAND:
            // The system uses the low four bits of the command itself, so they are masked off
            // before comparing.
            if ((wp & 0xFFF0) == SC_CLOSE_) return 0;
            return DefWindowProcW(w, msg, wp, lp);
        // DefWindowProcW would destroy the window here.
        case WM_CLOSE: return 0;
        case WM_TIMER:
            if (wp == PULSE_TIMER) pulse(w);
            return 0;
        case CWM_PULSE: pulse(w); return 0;
        case MSG_CTLCOLORSTATIC:
            SetBkColor(HDC(wp), GetSysColor(COLOR_BTNFACE));
            // The system goes on using the returned brush and does not free it, so one brush is
            // made at first need and serves every later request.
            if (!face_brush) face_brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            return LRESULT(face_brush);
        case CWM_SET_TEXT:
            if (HWND t = control(w, CW_TEXT_ID)) SetWindowTextW(t, reinterpret_cast<const char16_t*>(lp));
            return 0;
        case CWM_SET_RANGE:
            if (HWND b = control(w, CW_PROGRESS_ID)) {
                // Range before position: with a range of 0 to 100, setting 150 ahead of a new
                // limit of 200 would be cut to 100.
                SendMessageW(b, PBM_SETRANGE32_, 0, lp);
                SendMessageW(b, PBM_SETPOS_, wp, 0);
            }
            return 0;
        // DestroyWindow works only on the thread that made the window; another thread sends this
        // message instead.
        case CWM_DESTROY: DestroyWindow(w); return 0;
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

HWND child(HWND parent, const char16_t* cls, const char16_t* text, uint32_t style, int id, int x, int y, int cx,
           int cy) {
    ensure_class(cls);
    // For a child window the menu argument carries its id, which control() later looks for.
    HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent, uintptr_t(id), 0,
                             nullptr);
    if (c) SendMessageW(c, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
    return c;
}

}  // namespace

bool cancel_window_register() {
    // the name is kept only while the class is there: the classes can all go
    WNDCLASSW known{};
    if (class_name[0] && !GetClassInfoW(0, class_name, &known)) class_name[0] = 0;
    if (!class_name[0]) {
        WNDCLASSW wc{};
        wc.style = 0x800;   // CS_SAVEBITS
        wc.lpfnWndProc = cancel_wndproc;
        // A system colour is given as its index plus one, so that index 0 is not taken for no
        // brush.
        wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
        wc.lpszClassName = u"TavrelCancel";
        if (register_class_from_record(&wc))
            for (size_t i = 0; i + 1 < sizeof class_name / sizeof *class_name && wc.lpszClassName[i]; i++)
                class_name[i] = wc.lpszClassName[i];
    }
    return class_name[0] != 0;
}

// The description must not be null, and must last through the call, as WM_CREATE writes to it too.
// On failure the answer is 0 and its window field is left as it was.
HWND cancel_window_create(cancel_window_description* d) {
    if (!cancel_window_register()) return 0;
    uint32_t style = WS_OVERLAPPEDWINDOW | d->style;
    HWND w = CreateWindowExW(WS_EX_TOPMOST, class_name, d->title ? d->title : u"", style, CW_USEDEFAULT,
                             CW_USEDEFAULT, 200, 200, 0, 0, 0, d);
    if (!w) return 0;
    // y is the bottom edge of the last control placed, height the client height so far. With bar,
    // text and button, y goes 0, 30, 60, the button sits at 70 to 90, and height is 30 + 30 + 40 =
    // 100.
    int y = 0, height = 0;
    if (d->options & CW_PROGRESS) {
        if (HWND b = child(w, u"msctls_progress32", u"", PBS_SMOOTH_, CW_PROGRESS_ID, MARGIN, MARGIN, CONTROL_WIDTH,
                           CONTROL_HEIGHT))
            SendMessageW(b, PBM_SETSTEP_, 1, 0);
        y = MARGIN + CONTROL_HEIGHT;
        height += ROW;
    }
    if (d->options & CW_TEXT) {
        child(w, u"Static", u"", 0, CW_TEXT_ID, MARGIN, y + MARGIN, CONTROL_WIDTH, CONTROL_HEIGHT);
        y += MARGIN + CONTROL_HEIGHT;
        height += ROW;
    }
    if (!(d->options & CW_NO_CANCEL)) {
        child(w, u"Button", u"&Cancel", BS_DEFPUSHBUTTON_, CW_CANCEL_ID, BUTTON_X, y + MARGIN, BUTTON_WIDTH,
              CONTROL_HEIGHT);
        height += BUTTON_ROW;
    }
    // the client area fits the controls; its top-left corner stays
    RECT at;
    GetWindowRect(w, &at);
    RECT r{0, 0, WIDTH, height};
    // The rectangle grows outwards by the frame, so left and top turn negative and the size must
    // be taken as differences. The 0 says there is no menu bar.
    AdjustWindowRectEx(&r, uint32_t(GetWindowLongPtrW(w, GWL_STYLE)), 0, uint32_t(GetWindowLongPtrW(w, GWL_EXSTYLE)));
    MoveWindow(w, at.left, at.top, r.right - r.left, r.bottom - r.top, 1);
    // Shown only once laid out and sized, and without being activated, so the keyboard focus stays
    // where it was.
    if (!(d->options & CW_HIDDEN)) ShowWindow(w, SW_SHOWNA);
    d->window = w;
    return w;
}
