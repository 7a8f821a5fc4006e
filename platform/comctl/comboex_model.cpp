// The ComboBoxEx32 class: a combo box child showing items whose text, image
// and indent the ComboEx keeps or asks its parent for (CBEN_GETDISPINFOW).
#include <map>
#include <string>
#include <vector>

#include "lists_bars.h"

namespace {

struct ex_item {
    bool text_callback = false;
    std::u16string text;
    int image = 0, selected_image = 0, overlay = 0, indent = 0;
    LPARAM data = 0;
};
struct ex_state {
    HWND combo = 0;
    std::vector<ex_item> items;
    uintptr_t image_list = 0;
    uint32_t ex_style = 0;
};
std::map<HWND, ex_state> exes;

constexpr unsigned TEXT_ROOM = 260;   // units a text asked of the parent may fill

// The parts of item i that mask asks for, from the item or, where it is
// supplied on request, from the parent.
void item_parts(HWND w, const ex_item& it, int i, unsigned mask, COMBOBOXEXITEMW* out, std::u16string* text) {
    NMCOMBOBOXEXW nm{};
    char16_t buffer[TEXT_ROOM] = {0};
    nm.ceItem.iItem = i;
    nm.ceItem.lParam = it.data;
    nm.ceItem.iImage = it.image;
    nm.ceItem.iSelectedImage = it.selected_image;
    nm.ceItem.iOverlay = it.overlay;
    nm.ceItem.iIndent = it.indent;
    unsigned ask = 0;
    if ((mask & CBEIF_TEXT) && it.text_callback) ask |= CBEIF_TEXT;
    if ((mask & CBEIF_IMAGE) && it.image == I_IMAGECALLBACK) ask |= CBEIF_IMAGE;
    if ((mask & CBEIF_SELECTEDIMAGE) && it.selected_image == I_IMAGECALLBACK) ask |= CBEIF_SELECTEDIMAGE;
    if ((mask & CBEIF_OVERLAY) && it.overlay == I_IMAGECALLBACK) ask |= CBEIF_OVERLAY;
    if ((mask & CBEIF_INDENT) && it.indent == I_INDENTCALLBACK) ask |= CBEIF_INDENT;
    if (ask) {
        nm.ceItem.mask = ask;
        nm.ceItem.pszText = buffer;
        nm.ceItem.cchTextMax = int(TEXT_ROOM);
        comctl_notify(w, CBEN_GETDISPINFOW, &nm.hdr);
    }
    if (text) {
        if (!(mask & CBEIF_TEXT)) text->clear();
        else if (!it.text_callback) *text = it.text;
        else if (nm.ceItem.pszText && nm.ceItem.pszText != LPSTR_TEXTCALLBACKW) *text = nm.ceItem.pszText;
        else text->clear();
    }
    if (out) {
        out->iImage = nm.ceItem.iImage;
        out->iSelectedImage = nm.ceItem.iSelectedImage;
        out->iOverlay = nm.ceItem.iOverlay;
        out->iIndent = nm.ceItem.iIndent;
        out->lParam = it.data;
    }
}

void take_parts(ex_item& it, const COMBOBOXEXITEMW* in) {
    if (in->mask & CBEIF_TEXT) {
        it.text_callback = in->pszText == LPSTR_TEXTCALLBACKW;
        it.text = it.text_callback || !in->pszText ? u"" : in->pszText;
    }
    if (in->mask & CBEIF_IMAGE) it.image = in->iImage;
    if (in->mask & CBEIF_SELECTEDIMAGE) it.selected_image = in->iSelectedImage;
    if (in->mask & CBEIF_OVERLAY) it.overlay = in->iOverlay;
    if (in->mask & CBEIF_INDENT) it.indent = in->iIndent;
    if (in->mask & CBEIF_LPARAM) it.data = in->lParam;
}

// The combo box child's texts follow the items' (callbacks asked anew).
void refresh_text(HWND w, ex_state& s, int i) {
    std::u16string t;
    item_parts(w, s.items[size_t(i)], i, CBEIF_TEXT, nullptr, &t);
    auto it = exes.find(w);
    if (it == exes.end()) return;
    HWND combo = it->second.combo;
    int cur = int(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    SendMessageW(combo, CB_DELETESTRING, WPARAM(i), 0);
    SendMessageW(combo, CB_INSERTSTRING, WPARAM(i), LPARAM(t.c_str()));
    if (cur == i) SendMessageW(combo, CB_SETCURSEL, WPARAM(i), 0);
}

LRESULT ex_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        ex_state s;
        // the combo box takes the ComboEx's kind of list and its drop-down height
        uint32_t style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE)) & (CBS_TYPEMASK | CBS_AUTOHSCROLL);
        s.combo = CreateWindowExW(0, u"ComboBox", cs && cs->lpszName && uintptr_t(cs->lpszName) >= 0x10000 ? cs->lpszName : u"",
                                  WS_CHILD | WS_VISIBLE | style, 0, 0, cs ? cs->cx : 100, cs ? cs->cy : 100, w, 0, 0,
                                  nullptr);
        if (!s.combo) return -1;
        exes[w] = s;
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        exes.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    auto found = exes.find(w);
    if (found == exes.end()) return DefWindowProcW(w, msg, wp, lp);
    ex_state& s = found->second;
    HWND combo = s.combo;
    int n = int(s.items.size());
    switch (msg) {
        case CBEM_INSERTITEMW: {
            auto* in = reinterpret_cast<const COMBOBOXEXITEMW*>(lp);
            if (!in) return -1;
            int at = in->iItem < 0 || in->iItem > n ? n : int(in->iItem);
            ex_item it;
            take_parts(it, in);
            try {
                s.items.insert(s.items.begin() + at, it);
            } catch (...) {
                return -1;
            }
            std::u16string t;
            item_parts(w, it, at, CBEIF_TEXT, nullptr, &t);
            auto again = exes.find(w);
            if (again == exes.end()) return -1;
            if (SendMessageW(combo, CB_INSERTSTRING, WPARAM(at), LPARAM(t.c_str())) < 0) {
                again->second.items.erase(again->second.items.begin() + at);
                return -1;
            }
            return at;
        }
        case CBEM_SETITEMW: {
            auto* in = reinterpret_cast<const COMBOBOXEXITEMW*>(lp);
            if (!in || in->iItem < 0 || in->iItem >= n) return 0;
            take_parts(s.items[size_t(in->iItem)], in);
            refresh_text(w, s, int(in->iItem));
            return 1;
        }
        case CBEM_GETITEMW: {
            auto* out = reinterpret_cast<COMBOBOXEXITEMW*>(lp);
            if (!out) return 0;
            int i = int(out->iItem == -1 ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : out->iItem);
            if (i < 0 || i >= n) return 0;
            std::u16string t;
            ex_item it = s.items[size_t(i)];
            item_parts(w, it, i, out->mask, out, &t);
            if ((out->mask & CBEIF_TEXT) && out->pszText && out->cchTextMax > 0) {
                size_t k = std::min(t.size(), size_t(out->cchTextMax - 1));
                for (size_t j = 0; j < k; j++) out->pszText[j] = t[j];
                out->pszText[k] = 0;
            }
            return 1;
        }
        case CB_DELETESTRING:
            if (intptr_t(wp) < 0 || int(wp) >= n) return CB_ERR;
            s.items.erase(s.items.begin() + int(wp));
            return SendMessageW(combo, CB_DELETESTRING, wp, 0);
        case CB_RESETCONTENT:
            s.items.clear();
            return SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        case CB_ADDSTRING: case CB_INSERTSTRING: return CB_ERR;   // items come as CBEM_INSERTITEMW
        case CBEM_GETCOMBOCONTROL: return LRESULT(combo);
        case CBEM_GETEDITCONTROL: {
            HWND e = GetWindow(combo, GW_CHILD);
            for (; e; e = GetWindow(e, GW_HWNDNEXT))
                if (GetWindowLongPtrW(e, GWLP_ID) == LPARAM(COMBO_EDIT_ID)) return LRESULT(e);
            return 0;
        }
        case CBEM_SETIMAGELIST: {
            uintptr_t old = s.image_list;
            s.image_list = uintptr_t(lp);
            return LRESULT(old);
        }
        case CBEM_GETIMAGELIST: return LRESULT(s.image_list);
        case CBEM_SETEXTENDEDSTYLE: {
            // a mask of 0 sets the whole word
            uint32_t old = s.ex_style, mask = wp ? uint32_t(wp) : ~0u;
            s.ex_style = (old & ~mask) | (uint32_t(lp) & mask);
            return old;
        }
        case CBEM_GETEXTENDEDSTYLE: return s.ex_style;
        case WM_SETTEXT: case WM_GETTEXT: case WM_GETTEXTLENGTH: return SendMessageW(combo, msg, wp, lp);
        case WM_COMMAND:
            // the combo box's notifications reach the parent as the ComboEx's
            if (HWND(lp) == combo) comctl_command(w, unsigned(wp >> 16));
            return 0;
        case WM_SETFOCUS: SetFocus(combo); return 0;
        case WM_KEYDOWN: return SendMessageW(combo, msg, wp, lp);
        default: break;
    }
    if (msg >= CB_GETEDITSEL && msg <= CB_FINDSTRINGEXACT) return SendMessageW(combo, msg, wp, lp);
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC comboex_class_proc() { return ex_proc; }
