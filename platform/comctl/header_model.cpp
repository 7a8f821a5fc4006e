// The header control: columns with width, text, format, image and order;
// column clicks and divider drags reported to the parent as WM_NOTIFY.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "view_controls.h"

namespace {

struct column {
    int width = 50, fmt = HDF_LEFT | HDF_STRING, image = 0, order = 0;
    std::u16string text;
    LPARAM param = 0;
};

struct header_state {
    std::vector<column> columns;
    uintptr_t image_list = 0;
    int tracking = -1, track_from = 0, track_width = 0;  // the divider being dragged
};
std::map<HWND, header_state> headers;

LRESULT notify(HWND w, int code, int item, int button, HDITEMW* it) {
    NMHEADERW nm{};
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = it;
    return comctl_notify(w, unsigned(code), &nm.hdr);
}

void apply(column& c, const HDITEMW& v) {
    if (v.mask & HDI_WIDTH) c.width = std::max(0, v.cxy);
    if (v.mask & HDI_TEXT) c.text = v.pszText && v.pszText != LPSTR_TEXTCALLBACKW ? v.pszText : u"";
    if (v.mask & HDI_FORMAT) c.fmt = v.fmt;
    if (v.mask & HDI_IMAGE) c.image = v.iImage;
    if (v.mask & HDI_LPARAM) c.param = v.lParam;
    if (v.mask & HDI_ORDER) c.order = v.iOrder;
}

// Left edges of the columns in display order, by column index.
std::vector<int> lefts(const header_state& h) {
    std::vector<int> idx(h.columns.size());
    for (size_t i = 0; i < idx.size(); i++) idx[i] = int(i);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return h.columns[size_t(a)].order < h.columns[size_t(b)].order; });
    std::vector<int> out(h.columns.size());
    int x = 0;
    for (int i : idx) {
        out[size_t(i)] = x;
        x += h.columns[size_t(i)].width;
    }
    return out;
}

void renumber(header_state& h) {
    // orders stay a permutation of the indices
    std::vector<int> idx(h.columns.size());
    for (size_t i = 0; i < idx.size(); i++) idx[i] = int(i);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return h.columns[size_t(a)].order < h.columns[size_t(b)].order; });
    for (size_t k = 0; k < idx.size(); k++) h.columns[size_t(idx[k])].order = int(k);
}

int hit(HWND w, HDHITTESTINFO* t) {
    header_state& h = headers[w];
    RECT r;
    GetClientRect(w, &r);
    t->iItem = -1;
    t->flags = HHT_NOWHERE;
    if (t->pt.y < 0 || t->pt.y >= std::max(int(r.bottom), HEADER_HEIGHT)) return -1;
    std::vector<int> left = lefts(h);
    for (size_t i = 0; i < h.columns.size(); i++) {
        int right = left[i] + h.columns[i].width;
        if (std::abs(t->pt.x - right) <= HEADER_DIVIDER_SLACK) {
            t->iItem = int(i), t->flags = HHT_ONDIVIDER;
            return int(i);
        }
    }
    for (size_t i = 0; i < h.columns.size(); i++)
        if (t->pt.x >= left[i] && t->pt.x < left[i] + h.columns[i].width) {
            t->iItem = int(i), t->flags = HHT_ONHEADER;
            return int(i);
        }
    return -1;
}

LRESULT header_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCCREATE: headers[w] = header_state{}; break;
        case WM_NCDESTROY: headers.erase(w); break;
        case HDM_GETITEMCOUNT: return LRESULT(headers[w].columns.size());
        case HDM_INSERTITEMW: {
            auto* v = reinterpret_cast<const HDITEMW*>(lp);
            header_state& h = headers[w];
            if (!v || int(wp) < 0) return -1;
            size_t at = std::min(size_t(wp), h.columns.size());
            for (column& c : h.columns)
                if (c.order >= int(at)) c.order++;
            column c;
            c.order = int(at);
            apply(c, *v);
            h.columns.insert(h.columns.begin() + long(at), c);
            renumber(h);
            InvalidateRect(w, nullptr, 1);
            return LRESULT(at);
        }
        case HDM_DELETEITEM: {
            header_state& h = headers[w];
            if (wp >= h.columns.size()) return 0;
            h.columns.erase(h.columns.begin() + long(wp));
            renumber(h);
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case HDM_GETITEMW: {
            header_state& h = headers[w];
            auto* v = reinterpret_cast<HDITEMW*>(lp);
            if (!v || wp >= h.columns.size()) return 0;
            const column& c = h.columns[wp];
            if (v->mask & HDI_WIDTH) v->cxy = c.width;
            if (v->mask & HDI_FORMAT) v->fmt = c.fmt;
            if (v->mask & HDI_IMAGE) v->iImage = c.image;
            if (v->mask & HDI_LPARAM) v->lParam = c.param;
            if (v->mask & HDI_ORDER) v->iOrder = c.order;
            if ((v->mask & HDI_TEXT) && v->pszText && v->cchTextMax > 0) {
                size_t n = std::min(c.text.size(), size_t(v->cchTextMax - 1));
                memcpy(v->pszText, c.text.data(), n * 2);
                v->pszText[n] = 0;
            }
            return 1;
        }
        case HDM_SETITEMW: {
            header_state& h = headers[w];
            auto* v = reinterpret_cast<const HDITEMW*>(lp);
            if (!v || wp >= h.columns.size()) return 0;
            HDITEMW copy = *v;
            if (notify(w, HDN_ITEMCHANGINGW, int(wp), 0, &copy)) return 0;
            HDITEMW rest = *v;
            rest.mask &= ~HDI_ORDER;
            apply(h.columns[wp], rest);
            if (v->mask & HDI_ORDER) {
                // the column takes its place; the others close up around it
                std::vector<size_t> shown(h.columns.size());
                for (size_t i = 0; i < shown.size(); i++) shown[size_t(h.columns[i].order)] = i;
                shown.erase(std::find(shown.begin(), shown.end(), size_t(wp)));
                size_t want = size_t(std::clamp(v->iOrder, 0, int(shown.size())));
                shown.insert(shown.begin() + long(want), size_t(wp));
                for (size_t k = 0; k < shown.size(); k++) h.columns[shown[k]].order = int(k);
            }
            notify(w, HDN_ITEMCHANGEDW, int(wp), 0, &copy);
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case HDM_GETITEMRECT: {
            header_state& h = headers[w];
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r || wp >= h.columns.size()) return 0;
            int left = lefts(h)[wp];
            *r = RECT{left, 0, left + h.columns[wp].width, HEADER_HEIGHT};
            return 1;
        }
        case HDM_HITTEST: return hit(w, reinterpret_cast<HDHITTESTINFO*>(lp));
        case HDM_SETIMAGELIST: {
            uintptr_t old = headers[w].image_list;
            headers[w].image_list = uintptr_t(lp);
            return LRESULT(old);
        }
        case HDM_GETIMAGELIST: return LRESULT(headers[w].image_list);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            HDHITTESTINFO t{{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)}, 0, -1};
            int i = hit(w, &t);
            if (i < 0) return 0;
            header_state& h = headers[w];
            if (t.flags & HHT_ONDIVIDER) {
                if (msg == WM_LBUTTONDBLCLK) {
                    notify(w, HDN_DIVIDERDBLCLICKW, i, 0, nullptr);
                    return 0;
                }
                HDITEMW v{HDI_WIDTH, h.columns[size_t(i)].width};
                if (notify(w, HDN_BEGINTRACKW, i, 0, &v)) return 0;
                h.tracking = i, h.track_from = t.pt.x, h.track_width = h.columns[size_t(i)].width;
                SetCapture(w);
                return 0;
            }
            notify(w, msg == WM_LBUTTONDOWN ? HDN_ITEMCLICKW : HDN_ITEMDBLCLICKW, i, 0, nullptr);
            return 0;
        }
        case WM_LBUTTONUP: {
            header_state& h = headers[w];
            if (h.tracking < 0 || GetCapture() != w) return 0;
            int i = h.tracking;
            h.tracking = -1;
            ReleaseCapture();
            int x = int16_t(lp & 0xFFFF);
            HDITEMW v{HDI_WIDTH, std::max(0, h.track_width + x - h.track_from)};
            notify(w, HDN_ENDTRACKW, i, 0, &v);
            SendMessageW(w, HDM_SETITEMW, WPARAM(i), LPARAM(&v));
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC header_class_proc() { return header_proc; }
