// MDI: the MDICLIENT class keeps the active child and the window menu, and
// makes, activates, arranges and destroys its children on request; the
// default frame and child procedures route the frame's and children's
// messages to it.
#include <algorithm>
#include <map>

#include "window_rec.h"
#include "menu.h"

namespace {

// Runs an MDI client from one record per client window, filled at WM_CREATE and erased at
// WM_NCDESTROY. Requests to change the active child, whether from messages, a new child, focus or
// a click, end in activate; next_active finds a successor when the active child leaves. The
// children are not stored: mdi_children reads them from the z-order at each call, so raising or
// lowering a window changes what WM_MDINEXT picks. Keys travel from TranslateMDISysAccel to the
// active child as WM_SYSCOMMAND, and DefMDIChildProcW turns next and previous into WM_MDINEXT for
// the client.
struct client_state {
    HWND active = 0;
    unsigned first_id = 0;
    uintptr_t window_menu = 0, frame_menu = 0;
    int next_cascade = 0;
};
// An entry here is also the test for being an MDI client. Indexing with [] adds a missing entry,
// so code that merely asks must use count.
std::map<HWND, client_state> clients;

// The client's children that are MDI children, top of the z-order first.
std::vector<HWND> mdi_children(HWND client) {
    std::vector<HWND> out;
    // Other windows inside the client lack the extended style that create_child gives, and are
    // passed over.
    for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_MDICHILD) out.push_back(c);
    return out;
}

constexpr int CASCADE_STEP = 24;  // tuned: the caption height plus a frame

// The old child is told first, then the record changes, then the new child is raised and told.
// Both get the same WM_MDIACTIVATE pair, the one leaving and the one arriving.
void activate(HWND client, HWND child) {
    client_state& s = clients[client];
    HWND old = s.active;
    if (old == child) return;
    if (old && IsWindow(old)) {
        SendMessageW(old, WM_NCACTIVATE, 0, 0);
        SendMessageW(old, WM_MDIACTIVATE, WPARAM(old), LPARAM(child));
    }
    // The old child's handlers have just run and may have destroyed the new one, so it is tested
    // here. Storing it before the calls below makes a nested request for the same child return at
    // once.
    s.active = child && IsWindow(child) ? child : 0;
    if (!s.active) return;
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A maximised child hands its state to the one that replaces it.
    if (old && IsWindow(old) && IsZoomed(old) && !IsZoomed(child)) {
        ShowWindow(old, SW_RESTORE);
        ShowWindow(child, SW_SHOWMAXIMIZED);
    }
    SendMessageW(child, WM_NCACTIVATE, 1, 0);
    SendMessageW(child, WM_MDIACTIVATE, WPARAM(old), LPARAM(child));
    HWND frame = GetParent(client);
    // Focus moves just when the frame's top-level window is the active one, so a change in the
    // background does not take the keyboard. Focus already inside the child stays where it is.
    if (frame && GetActiveWindow() == GetAncestor(frame, GA_ROOT)) {
        HWND f = GetFocus();
        if (!f || !(f == child || IsChild(child, f))) SetFocus(child);
    }
}

// Takes the highest visible child. The leaving one still exists at this point and is often on top,
// so it has to be skipped by name.
void next_active(HWND client, HWND leaving) {
    for (HWND c : mdi_children(client))
        if (c != leaving && IsWindowVisible(c)) {
            activate(client, c);
            return;
        }
    // With no successor the record is cleared and no activation messages are sent.
    clients[client].active = 0;
}

HWND create_child(HWND client, const MDICREATESTRUCTW* mc) {
    if (!mc) return 0;
    client_state& s = clients[client];
    RECT cr;
    GetClientRect(client, &cr);
    int x = mc->x, y = mc->y, cx = mc->cx, cy = mc->cy;
    // A default x decides for both coordinates; y is then ignored.
    if (x == CW_USEDEFAULT) {
        x = y = s.next_cascade;
        // In a client 240 high the offsets run 0, 24, 48, 72, 96 and then 0 again. The lower bound
        // of one step keeps the divisor above zero in a very flat client.
        s.next_cascade = (s.next_cascade + CASCADE_STEP) % std::max(CASCADE_STEP, cr.bottom / 2);
    }
    // A default width sets the height too: a client of 800 by 600 gives 600 by 450.
    if (cx == CW_USEDEFAULT) cx = cr.right * 3 / 4, cy = cr.bottom * 3 / 4;
    uint32_t style = mc->style | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_CAPTION |
                     WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    bool maximise = style & WS_MAXIMIZE;
    // Counted before the window exists, so it does not count itself: with first_id 1000 and two
    // children present the new one gets 1002.
    unsigned id = s.first_id + unsigned(mdi_children(client).size());
    // Visible and maximised are held back until the window exists and ShowWindow can apply them.
    // The child finds the MDICREATESTRUCTW through lpCreateParams.
    HWND w = CreateWindowExW(WS_EX_MDICHILD, mc->szClass, mc->szTitle, style & ~(WS_VISIBLE | WS_MAXIMIZE), x, y, cx,
                             cy, client, id, mc->hOwner, const_cast<MDICREATESTRUCTW*>(mc));
    if (!w) return 0;
    // A new child is always shown and made the active one.
    ShowWindow(w, maximise ? SW_SHOWMAXIMIZED : SW_SHOW);
    if (IsWindow(w)) activate(client, w);
    // Showing and activating run the child's own handlers, which may destroy it; the caller then
    // gets 0.
    return IsWindow(w) ? w : 0;
}

void arrange(HWND client, bool tile, unsigned how) {
    std::vector<HWND> kids;
    for (HWND c : mdi_children(client))
        if (IsWindowVisible(c) && !IsIconic(c)) kids.push_back(c);
    // Tiling divides by the number of children, so an empty list must leave here.
    if (kids.empty()) return;
    RECT cr;
    GetClientRect(client, &cr);
    HDWP d = BeginDeferWindowPos(int(kids.size()));
    int n = int(kids.size());
    for (int i = 0; i < n; i++) {
        // The bottom child is placed first and the top one last. In a cascade of three the top
        // child lands at 48, 48, and the captions behind it stay visible.
        HWND c = kids[size_t(n - 1 - i)];
        if (IsZoomed(c)) ShowWindow(c, SW_RESTORE);
        if (tile) {
            // Horizontal tiling makes full-width rows, the other kind full-height columns.
            // Division drops the remainder: 600 over 7 rows gives 85 each and leaves 5 pixels
            // free.
            int span = how == MDITILE_HORIZONTAL ? cr.bottom / n : cr.right / n;
            if (how == MDITILE_HORIZONTAL) d = DeferWindowPos(d, c, 0, 0, i * span, cr.right, span, SWP_NOZORDER | SWP_NOACTIVATE);
            else d = DeferWindowPos(d, c, 0, i * span, 0, span, cr.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            d = DeferWindowPos(d, c, 0, i * CASCADE_STEP, i * CASCADE_STEP, cr.right * 3 / 4, cr.bottom * 3 / 4,
                               SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    EndDeferWindowPos(d);
}

LRESULT mdiclient_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            client_state s;
            // Without creation data first_id stays 0, which turns off the choice of a child by
            // command id in DefFrameProcW.
            if (cs && cs->lpCreateParams) {
                auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams);
                s.first_id = ccs->idFirstChild;
                s.window_menu = ccs->hWindowMenu;
            }
            clients[w] = s;
            return 0;
        }
        case WM_NCDESTROY: clients.erase(w); break;
        case WM_MDICREATE: return LRESULT(create_child(w, reinterpret_cast<const MDICREATESTRUCTW*>(lp)));
        case WM_MDIDESTROY: {
            HWND c = HWND(wp);
            if (!IsChild(w, c)) return 0;
            // The successor is activated while the leaving child still exists, so that child can
            // still receive its deactivation messages. Its WM_DESTROY then finds it no longer
            // active.
            if (clients[w].active == c) next_active(w, c);
            DestroyWindow(c);
            return 0;
        }
        case WM_MDIACTIVATE:
            if (IsChild(w, HWND(wp))) activate(w, HWND(wp));
            return 0;
        case WM_MDIGETACTIVE: {
            HWND a = clients[w].active;
            if (lp) *reinterpret_cast<int*>(lp) = a && IsZoomed(a);
            return LRESULT(a);
        }
        case WM_MDIMAXIMIZE:
            if (IsChild(w, HWND(wp))) ShowWindow(HWND(wp), SW_SHOWMAXIMIZED);
            return 0;
        case WM_MDIRESTORE:
            if (IsChild(w, HWND(wp))) ShowWindow(HWND(wp), SW_RESTORE);
            return 0;
        case WM_MDINEXT: {
            std::vector<HWND> kids = mdi_children(w);
            if (kids.size() < 2) return 0;
            HWND from = wp ? HWND(wp) : clients[w].active;
            // Next: the bottom one comes to the top; previous: the top one goes down.
            if (lp) activate(w, kids.back());
            else {
                // From the order A, B, C with A active, B is raised and A sent to the bottom,
                // giving B, C, A. Previous raises the bottom one, A, and restores the first order.
                activate(w, kids[1]);
                SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
            return 0;
        }
        // The mask keeps the direction bit and drops other tiling flags.
        case WM_MDITILE: arrange(w, true, unsigned(wp) & 1); return 1;
        case WM_MDICASCADE: arrange(w, false, 0); return 1;
        case WM_MDIICONARRANGE: ArrangeIconicWindows(w); return 0;   // its children are the MDI children
        case WM_MDISETMENU: {
            client_state& s = clients[w];
            uintptr_t old = s.frame_menu;
            // A null handle leaves that menu as it was; the answer is the earlier frame menu.
            if (wp) s.frame_menu = uintptr_t(wp);
            if (lp) s.window_menu = uintptr_t(lp);
            // the frame shows the menu bar it is given
            if (wp && GetParent(w)) SetMenu(GetParent(w), HMENU(wp));
            return LRESULT(old);
        }
        case WM_MDIREFRESHMENU: return LRESULT(clients[w].frame_menu);
        case WM_SETFOCUS: {
            HWND a = clients[w].active;
            // The client hands the focus on to its active child, except when that child is
            // minimised.
            if (a && IsWindow(a) && !IsIconic(a)) SetFocus(a);
            return 0;
        }
        case WM_SIZE: {
            // A maximised child keeps filling the client.
            HWND a = clients[w].active;
            if (a && IsZoomed(a)) {
                RECT cr;
                GetClientRect(w, &cr);
                SetWindowPos(a, 0, 0, 0, cr.right, cr.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
            }
            break;
        }
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

HWND client_of_child(HWND child) {
    HWND p = GetParent(child);
    // Null when the parent is not an MDI client, and DefMDIChildProcW then acts as the plain
    // default procedure.
    return p && clients.count(p) ? p : 0;
}

}  // namespace

WNDPROC mdiclient_class_proc() { return mdiclient_proc; }

LRESULT DefFrameProcW(HWND frame, HWND client, unsigned msg, WPARAM wp, LPARAM lp) {
    if (client && IsWindow(client)) switch (msg) {
            case WM_SIZE: {
                RECT cr;
                GetClientRect(frame, &cr);
                // The client is stretched over the frame's whole client area. A frame that keeps
                // room for other bars has to place the client itself and not pass WM_SIZE here.
                MoveWindow(client, 0, 0, cr.right, cr.bottom, 1);
                return 0;
            }
            case WM_SETFOCUS: SetFocus(client); return 0;
            case WM_COMMAND: {
                client_state& s = clients[client];
                unsigned id = unsigned(wp & 0xFFFF);
                // Ids below first_id are the frame's own commands. An id that matches no child
                // also goes on to the default procedure.
                if (id >= s.first_id && s.first_id) {
                    std::vector<HWND> kids = mdi_children(client);
                    for (HWND c : kids)
                        if (unsigned(GetWindowLongPtrW(c, GWLP_ID)) == id) {
                            SendMessageW(client, WM_MDIACTIVATE, WPARAM(c), 0);
                            return 0;
                        }
                }
                break;
            }
            default: break;
        }
    return DefWindowProcW(frame, msg, wp, lp);
}

int TranslateMDISysAccel(HWND client, const MSG* m) {
    if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN) || !clients.count(client)) return 0;
    // GetKeyState is negative while a key is down, so this asks for Ctrl held and Alt up.
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return 0;
    HWND active = clients[client].active;
    if (!active || !IsWindow(active) || !IsWindowEnabled(active)) return 0;
    unsigned command = 0;
    // Function key codes are consecutive, so F4 is three past F1 and F6 five past.
    constexpr WPARAM F4 = VK_F1 + 3, F6 = VK_F1 + 5;
    if (m->wParam == F4) command = SC_CLOSE;
    else if (m->wParam == F6 || m->wParam == VK_TAB)
        command = GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW;
    if (!command) return 0;
    SendMessageW(active, WM_SYSCOMMAND, command, 0);
    // 1 tells the message loop that the key is used up and must not be translated or dispatched.
    return 1;
}

LRESULT DefMDIChildProcW(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    HWND client = client_of_child(w);
    if (client) switch (msg) {
            case WM_CHILDACTIVATE: activate(client, w); return 0;
            case WM_SETFOCUS:
                if (clients[client].active != w) activate(client, w);
                break;
            // Closing goes through the client, so a successor is chosen before the window is
            // destroyed.
            case WM_CLOSE: SendMessageW(client, WM_MDIDESTROY, WPARAM(w), 0); return 0;
            case WM_SYSCOMMAND:
                // The low four bits of a WM_SYSCOMMAND value are used by the system and must be
                // masked off before comparing.
                if ((wp & 0xFFF0) == SC_NEXTWINDOW || (wp & 0xFFF0) == SC_PREVWINDOW) {
                    SendMessageW(client, WM_MDINEXT, WPARAM(w), (wp & 0xFFF0) == SC_PREVWINDOW ? 1 : 0);
                    return 0;
                }
                break;
            case WM_MOUSEACTIVATE:
            case WM_LBUTTONDOWN:
                if (clients[client].active != w) activate(client, w);
                break;
            case WM_DESTROY:
                // Covers a child destroyed directly, without WM_MDIDESTROY; otherwise the record
                // would keep a dead handle.
                if (clients[client].active == w) next_active(client, w);
                break;
            default: break;
        }
    return DefWindowProcW(w, msg, wp, lp);
}

HWND CreateMDIWindowW(const char16_t* cls, const char16_t* title, uint32_t style, int x, int y, int cx, int cy,
                      HWND client, uintptr_t instance, LPARAM lp) {
    MDICREATESTRUCTW mc{cls, title, instance, x, y, cx, cy, style, lp};
    // The record lives on this stack frame, which is enough because SendMessageW returns after the
    // child has been made.
    return HWND(SendMessageW(client, WM_MDICREATE, 0, LPARAM(&mc)));
}
