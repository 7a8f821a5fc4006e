// Scroll objects: a scroll-bar control whose range runs from 1 to the
// object's Range, with its Thumb, Step and PageSize, its orientation and
// edge from VScroll, HScroll and Align, and the Scroll and ThumbDrag events.
#include "ctl_lists.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "error.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int C_SCROLL = 12;
constexpr int ID_STYLE = 20, ID_ALIGN = 60, ID_THUMB = 130, ID_RANGE = 131, ID_STEP = 132, ID_VSCROLL = 133,
              ID_HSCROLL = 134, ID_PAGESIZE = 434;
constexpr int WE_SCROLL = 37, WE_THUMBDRAG = 440;
constexpr int SCROLL_FIRST = 1;   // every Scroll's range starts here
constexpr int RANGE_DEFAULT = 100, LINE_STEP_DEFAULT = 1, PAGE_STEP_DEFAULT = 10;
constexpr int SCROLL_BAR_MAX = 255;   // the largest VScroll or HScroll taken

// Align's keywords, by code.
const char* const align_names[] = {"None", "Top", "Left", "Right", "Bottom", "Center", "Centre", "TopLeft",
                                   "TopRight", "BottomLeft", "BottomRight", "Both", nullptr};
enum { AL_NONE, AL_TOP, AL_LEFT, AL_RIGHT, AL_BOTTOM };

// through the class refusal, so that a value an argument list gave is named by its place
[[noreturn]] void refuse(uint32_t e, int line) { gui_class_refuse(e, line); }

bool is_number(word v) {
    return v && is_pocket_word(v) && !gui_is_text(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY;
}

// A value kept as given: item i as a whole number, else otherwise.
int64_t kept(word v, uint64_t i, int64_t otherwise) {
    if (!is_number(v) || gui_count(v) <= i) return otherwise;
    return int64_t(gui_num_at(v, i));
}

int align_code(word v) {
    if (!v) return -1;
    for (int i = 0; align_names[i]; i++)
        if (gui_text_equals(v, align_names[i])) return i;
    return -1;
}

// The orientation and edge that VScroll, HScroll and Align give together:
// Align alone picks the orientation; without Align a bar is vertical at
// the right edge unless HScroll (or VScroll 0) asks for a horizontal one at
// the bottom.
struct shape {
    bool vertical;
    int align;
};

shape shape_from(word vscroll, word hscroll, word align) {
    int a = align_code(align);
    int64_t v = kept(vscroll, 0, 0), h = kept(hscroll, 0, 0);
    if (a >= 0 && !vscroll && !hscroll) return {a == AL_NONE || a == AL_LEFT || a == AL_RIGHT, a};
    // VScroll 0 asks for no vertical bar
    if (a < 0) return h || (vscroll && !v) ? shape{false, AL_BOTTOM} : shape{true, AL_RIGHT};
    return {!(hscroll && h < 0), a};
}

shape shape_of(int n) {
    return shape_from(gui_other_value(n, ID_VSCROLL), gui_other_value(n, ID_HSCROLL), gui_other_value(n, ID_ALIGN));
}

int64_t range_of(int n) { return kept(gui_other_value(n, ID_RANGE), 0, RANGE_DEFAULT); }

// The staged values of a ⎕WC or ⎕WS, checked against the object's.
struct staged_scroll {
    bool thumb = false, range = false, page = false, fixed = false;
    int64_t thumb_value = 0, range_value = 0, page_value = 0;
} staged;

int64_t one_whole(word v, int64_t low, int64_t high, uint32_t outside) {
    if (!is_number(v)) refuse(ERR_DOMAIN, __LINE__);
    if (pocket_rank(as_pocket(v)) > 1) refuse(ERR_RANK, __LINE__);
    if (gui_count(v) != 1) refuse(ERR_LENGTH, __LINE__);
    double x;
    if (!gui_real_at(v, 0, &x) || !gui_whole(x)) refuse(ERR_DOMAIN, __LINE__);
    if (x < double(low) || x > double(high)) refuse(outside, __LINE__);
    return int64_t(x);
}

SCROLLINFO info_of(HWND w) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(w, SB_CTL, &si);
    return si;
}

// Range, page and thumb go to the control from the record, the thumb last
// and within the range.
void apply_all(int n, HWND w) {
    int64_t range = range_of(n), thumb = kept(gui_other_value(n, ID_THUMB), 0, SCROLL_FIRST);
    int64_t page = kept(gui_other_value(n, ID_PAGESIZE), 0, 0);
    gui_quiet_change++;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, SCROLL_FIRST, int(range), unsigned(page),
                  int(thumb < range ? thumb : range), 0};
    SetScrollInfo(w, SB_CTL, &si, 1);
    gui_quiet_change--;
}

void thumb_to(int n, HWND w, int64_t pos) {
    SCROLLINFO si = info_of(w);
    if (pos > si.nMax) pos = si.nMax;
    if (pos != si.nPos) {
        gui_quiet_change++;
        SetScrollPos(w, SB_CTL, int(pos), 1);
        gui_quiet_change--;
    }
    gui_other_store(n, ID_THUMB, int_scalar_from_i64(GetScrollPos(w, SB_CTL)));
}


}  // namespace

bool scroll_is_vertical(int n) { return shape_of(n).vertical; }

int scroll_align(int n) { return shape_of(n).align; }

uint32_t scroll_style(int n) { return WS_TABSTOP | (shape_of(n).vertical ? SBS_VERT : 0); }

int scroll_other_check(int id, word v) {
    switch (id) {
        case ID_STYLE:
            // a scroll bar has no styles to choose from
            if (is_pocket_word(v) && pocket_element_count(as_pocket(v))) {
                int i;
                static const char* const none[] = {nullptr};
                return gui_keyword_check(v, none, &i, "Invalid Style Type: ");
            }
            return 0;
        default: return 0;
    }
}

namespace {

void scroll_read(int id, word v, staged_scroll& into) {
    switch (id) {
        case ID_THUMB:
            into.thumb = true;
            into.thumb_value = one_whole(v, INT32_MIN, INT32_MAX, ERR_DOMAIN);
            break;
        case ID_RANGE:
            into.range = true;
            into.range_value = one_whole(v, 0, 32767, ERR_DOMAIN);
            break;
        case ID_PAGESIZE:
            into.page = true;
            into.page_value = one_whole(v, 0, 32767, ERR_DOMAIN);
            break;
        case ID_VSCROLL: case ID_HSCROLL:
            one_whole(v, -2, SCROLL_BAR_MAX, ERR_NONCE);
            into.fixed = true;
            break;
        case ID_ALIGN: into.fixed = true; break;
        case ID_STEP:
            // a line step and a page step
            if (!is_number(v)) refuse(ERR_DOMAIN, __LINE__);
            if (pocket_rank(as_pocket(v)) > 1) refuse(ERR_RANK, __LINE__);
            if (gui_count(v) != 2) refuse(ERR_LENGTH, __LINE__);
            for (uint64_t i = 0; i < 2; i++)
                if (int64_t x; !gui_whole_at(v, i, -32768, 32767, &x)) refuse(ERR_DOMAIN, __LINE__);
            break;
        default: break;
    }
}

}  // namespace

void scroll_stage(int id, word v) {
    if (id < 0) {
        staged = staged_scroll{};
        return;
    }
    scroll_read(id, v, staged);
}

void scroll_check(int id, word v) {
    staged_scroll scratch;
    scroll_read(id, v, scratch);
}

void scroll_commit(int n) {
    bool made = n > 0 && gui_record(n);
    // the orientation and edge are the window's from its making
    if (made && staged.fixed) refuse(ERR_NONCE, __LINE__);
    int64_t range = staged.range ? staged.range_value : made ? range_of(n) : RANGE_DEFAULT;
    if (range < SCROLL_FIRST) refuse(ERR_DOMAIN, __LINE__);
    if (staged.thumb && staged.thumb_value > range) refuse(ERR_DOMAIN, __LINE__);
    if (staged.page && staged.page_value > range) refuse(ERR_DOMAIN, __LINE__);
}

void scroll_made(int n, HWND w) {
    apply_all(n, w);
    // the record holds what the window has, so that members read it without asking
    shape sh = shape_of(n);
    if (!gui_other_value(n, ID_RANGE)) gui_other_store(n, ID_RANGE, int_scalar_from_i64(RANGE_DEFAULT));
    if (kept(gui_other_value(n, ID_THUMB), 0, -1) != GetScrollPos(w, SB_CTL))
        gui_other_store(n, ID_THUMB, int_scalar_from_i64(GetScrollPos(w, SB_CTL)));
    if (!gui_other_value(n, ID_STEP)) {
        pocket* r = pocket_alloc(ET_INT32, 1, 2);
        static_cast<int32_t*>(pocket_data(r))[0] = LINE_STEP_DEFAULT;
        static_cast<int32_t*>(pocket_data(r))[1] = PAGE_STEP_DEFAULT;
        gui_other_store(n, ID_STEP, r);
    }
    if (!gui_other_value(n, ID_PAGESIZE)) gui_other_store(n, ID_PAGESIZE, int_scalar_from_i64(0));
    for (int id : {ID_VSCROLL, ID_HSCROLL, ID_ALIGN})
        if (!gui_other_value(n, id)) {
            pocket* v = id == ID_ALIGN ? gui_text_value(sh.align == AL_BOTTOM ? u"Bottom" : u"Right")
                                       : int_scalar_from_i64((id == ID_VSCROLL) == sh.vertical ? -1 : 0);
            gui_other_store(n, id, v);
        }
}

void scroll_other_set(int n, int id) {
    HWND w = HWND(gui_window_handle(n));
    if (!w || (id != ID_THUMB && id != ID_RANGE && id != ID_PAGESIZE)) return;
    apply_all(n, w);
    // a Thumb given with a Range waits for it (it comes later); a smaller
    // range or a page pulls the thumb in for good
    if (id != ID_THUMB && kept(gui_other_value(n, ID_THUMB), 0, SCROLL_FIRST) != GetScrollPos(w, SB_CTL))
        gui_other_store(n, ID_THUMB, int_scalar_from_i64(GetScrollPos(w, SB_CTL)));
}

pocket* scroll_answer(int n, int id) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return nullptr;
    switch (id) {
        case ID_THUMB: return int_scalar_from_i64(GetScrollPos(w, SB_CTL));
        case ID_RANGE: return int_scalar_from_i64(info_of(w).nMax);
        case ID_PAGESIZE: return int_scalar_from_i64(info_of(w).nPage);
        default: return nullptr;
    }
}

int64_t scroll_target(int n, HWND w, int code, int64_t position) {
    SCROLLINFO si = info_of(w);
    word step = gui_other_value(n, ID_STEP);
    int64_t line = kept(step, 0, LINE_STEP_DEFAULT), page = kept(step, 1, PAGE_STEP_DEFAULT), target;
    switch (code) {
        case 0: return position;   // the thumb goes where it was put
        case -1: target = si.nPos - line; break;
        case 1: target = si.nPos + line; break;
        case -2: target = si.nPos - page; break;
        case 2: target = si.nPos + page; break;
        case -3: target = si.nMin; break;
        case 3: target = si.nMax; break;
        default: return si.nPos;
    }
    // the last place leaves a page in view
    int64_t last = si.nMax - (si.nPage ? int64_t(si.nPage) - 1 : 0);
    if (last < si.nMin) last = si.nMin;
    return target < si.nMin ? si.nMin : target > last ? last : target;
}

void scroll_object_message(HWND control, WPARAM wp) {
    int n = gui_wndproc_object(control);
    if (!n || gui_quiet_change) return;
    unsigned request = unsigned(wp & 0xFFFF);
    if (request == SB_THUMBTRACK) {
        wndproc_raise(n, WE_THUMBDRAG, {int64_t((wp >> 16) & 0xFFFF)});
        return;
    }
    int code = scroll_event_code(request);
    if (code == 99) return;
    int64_t target = scroll_target(n, control, code, int64_t((wp >> 16) & 0xFFFF));
    int action = wndproc_raise(n, WE_SCROLL, {code, target});
    if (!IsWindow(control) || gui_wndproc_object(control) != n) return;
    // a handler that takes Scroll moves the thumb by its default processing
    if (!wndproc_taken(action)) thumb_to(n, control, target);
}

bool scroll_default(int n, int event, word message) {
    HWND w = HWND(gui_window_handle(n));
    if (!w || event != WE_SCROLL) return false;
    auto item = [&](uint64_t k) -> int64_t {
        if (!is_pocket_word(message) || pocket_kind_of(as_pocket(message)) != KIND_NESTED_ARRAY ||
            gui_count(message) <= k)
            return 0;
        bool ok;
        int64_t x = gui_int_of(gui_items(message)[k], &ok);
        return ok ? x : 0;
    };
    int64_t code = item(2), position = item(3);
    if (code < -3 || code > 3) return true;
    thumb_to(n, w, scroll_target(n, w, int(code), position));
    return true;
}
