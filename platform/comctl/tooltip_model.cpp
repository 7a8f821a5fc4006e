// The tooltips_class32 model: tools added, deleted, counted and listed, and
// a tool's text, its own or asked of its window by TTN_GETDISPINFOW.
#include "tooltip_model.h"
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// One tool as TTM_ADDTOOLW stored it; hwnd and id together identify it. With callback set, text
// stays empty and text_of asks hwnd for the words at each request.
struct tool {
    unsigned flags;
    HWND hwnd;
    uintptr_t id;
    RECT rect;
    bool callback;
    std::u16string text;
    LPARAM data;
};

struct tip_state {
    std::vector<tool> tools;
    int max_width = -1;
    unsigned icon = 0;
    std::u16string title;
};

std::map<HWND, tip_state> tips;

tool* find(tip_state& s, const TOOLINFOW* t) {
    for (tool& x : s.tools)
        if (x.hwnd == t->hwnd && x.id == t->uId) return &x;
    return nullptr;
}

// The tool's text into out (room units with the terminating zero).
void text_of(HWND w, const tool& t, char16_t* out, size_t room) {
    // A room of zero must stop here, or room - 1 below would wrap to a huge count.
    if (!out || room == 0) return;
    std::u16string text = t.text;
    if (t.callback) {
        NMTTDISPINFOW d{};
        d.hdr = NMHDR{w, t.id, TTN_GETDISPINFOW};
        d.lParam = t.data;
        // The window answers before SendMessageW returns, and its handler may add or delete tools,
        // so t must not be read after this call.
        SendMessageW(t.hwnd, WM_NOTIFY, t.id, LPARAM(&d));
        // A pointer in the answer wins over the built-in buffer; since d starts zeroed, an
        // unanswered request gives an empty text.
        const char16_t* given = d.lpszText && d.lpszText != LPSTR_TEXTCALLBACKW ? d.lpszText : d.szText;
        text.clear();
        for (size_t i = 0; given[i] && i < 4096; i++) text += given[i];
    }
    // One unit is kept for the zero: with room 5, "Close" becomes "Clos".
    size_t n = std::min(text.size(), room - 1);
    text.copy(out, n);
    out[n] = 0;
}

LRESULT tip_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // The first message of a window creates its state. Map references survive inserts, so s stays
    // valid when a nested message adds another window.
    tip_state& s = tips[w];
    auto* t = reinterpret_cast<TOOLINFOW*>(lp);
    switch (msg) {
        case TTM_ADDTOOLW: {
            if (!t) return 0;
            tool x{t->uFlags, t->hwnd, t->uId, t->rect, t->lpszText == LPSTR_TEXTCALLBACKW, u"", t->lParam};
            // Values below 0x10000 are resource identifiers, not pointers, and must not be read as
            // a string; such a tool keeps an empty text.
            if (!x.callback && t->lpszText && uintptr_t(t->lpszText) >= 0x10000) x.text = t->lpszText;
            // Adding a known hwnd and id replaces the tool in place, so its index and the count
            // stay the same.
            if (tool* old = find(s, t)) *old = x;
            else s.tools.push_back(x);
            return 1;
        }
        case TTM_DELTOOLW:
            if (t)
                for (size_t i = 0; i < s.tools.size(); i++)
                    if (s.tools[i].hwnd == t->hwnd && s.tools[i].id == t->uId) {
                        s.tools.erase(s.tools.begin() + long(i));
                        break;
                    }
            return 0;
        case TTM_GETTOOLCOUNT: return LRESULT(s.tools.size());
        case TTM_ENUMTOOLSW: {
            if (!t || wp >= s.tools.size()) return 0;
            const tool& x = s.tools[wp];
            // The text is not handed out here; lpszText keeps what the caller put there.
            t->uFlags = x.flags, t->hwnd = x.hwnd, t->uId = x.id, t->rect = x.rect, t->lParam = x.data;
            return 1;
        }
        case TTM_GETTEXTW: {
            tool* x = t ? find(s, t) : nullptr;
            if (!x) {
                if (t && t->lpszText && wp) t->lpszText[0] = 0;
                return 0;
            }
            // A wp of zero means the caller gave no size, and 80 units are assumed.
            text_of(w, *x, t->lpszText, wp ? size_t(wp) : 80);
            return 0;
        }
        case TTM_SETMAXTIPWIDTH: {
            int before = s.max_width;
            s.max_width = int(lp);
            return before;
        }
        case TTM_SETTITLEW:
            s.icon = unsigned(wp);
            s.title = lp ? reinterpret_cast<const char16_t*>(lp) : u"";
            return 1;
        case TTM_GETTITLE: {
            auto* g = reinterpret_cast<TTGETTITLE*>(lp);
            if (!g) return 0;
            g->uTitleBitmap = s.icon;
            if (g->pszTitle && g->cch) {
                // The test for a nonzero cch keeps this subtraction from wrapping; a cch of 1
                // yields just the zero.
                size_t n = std::min(s.title.size(), size_t(g->cch) - 1);
                s.title.copy(g->pszTitle, n);
                g->pszTitle[n] = 0;
            }
            return 1;
        }
        case TTM_SETDELAYTIME: return 0;
        case WM_MOUSEACTIVATE: return 3;   // never activated
        // The erase destroys what s refers to, so nothing after it may use s.
        case WM_NCDESTROY: tips.erase(w); return DefWindowProcW(w, msg, wp, lp);
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

}  // namespace

WNDPROC tooltip_class_proc() { return tip_proc; }
