// The Explorer's toolbar builder, its rebar and the tooltip texts of its
// commands, shared by the Explorer and Find Objects.
#include "explorer_bars.h"
#include <cstdlib>
#include <cstring>
#include "../gui/hwnd_data.h"
#include "../gui/visual_styles.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/menu.h"

namespace {

struct command_text {
    unsigned command;
    const char16_t* text;
};
const command_text COMMAND_TEXTS[] = {
    {22, u"List parent"},        {501, u"Large Icons"},       {502, u"Small Icons"},
    {503, u"List"},              {504, u"Details"},           {505, u"Sort by name"},
    {507, u"Sort by size"},      {508, u"Sort by timestamp"}, {506, u"Sort by class"},
    {509, u"Sort by type"},      {14, u"Copy to new namespace"}, {12, u"Delete"},
    {20, u"Find object in workspace"}, {21, u"Properties"},   {23, u"Create New Namespace"},
};

constexpr int32_t REBAR_SLOT_OLD_PROC = 99;
constexpr int TOOLBAR_HEIGHT = 32;

LRESULT rebar_wrapper(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC own = reinterpret_cast<WNDPROC>(hwnd_data_find(w, REBAR_SLOT_OLD_PROC));
    if (msg == WM_INITMENUPOPUP) return SendMessageW(GetParent(w), msg, wp, lp);
    if (msg == WM_DESTROY) {
        window_unsubclass(w, REBAR_SLOT_OLD_PROC);
        return own ? CallWindowProcW(own, w, msg, wp, lp) : 0;
    }
    return own ? CallWindowProcW(own, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

HWND toolbar_build(HWND parent, HWND rebar, const TBBUTTON* group1, int n1, const TBBUTTON* group2, int n2,
                   const TBBUTTON* group3, int n3, uint32_t style, bool captions) {
    RECT r{0, 0, 0, 0};
    GetClientRect(parent, &r);
    uint32_t s = WS_CHILD | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER | TBSTYLE_TOOLTIPS |
                 (rebar ? TBSTYLE_FLAT : 0) | (style & ~WS_VISIBLE);
    HWND tb = CreateWindowExW(0, u"ToolbarWindow32", u"", s, 0, 0, r.right - r.left, TOOLBAR_HEIGHT,
                              rebar ? rebar : parent, EXPLORER_TOOLBAR_ID, 0, nullptr);
    if (!tb) return 0;
    SendMessageW(tb, TB_SETBUTTONSIZE, 0, MAKELPARAM(16, 16));
    SendMessageW(tb, TB_AUTOSIZE, 0, 0);
    SendMessageW(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    int v = int(SendMessageW(tb, TB_LOADIMAGES, IDB_VIEW_SMALL_COLOR, 0));
    int st = int(SendMessageW(tb, TB_LOADIMAGES, IDB_STD_SMALL_COLOR, 0));
    int n = n1 + n2 + n3;
    TBBUTTON* all = static_cast<TBBUTTON*>(calloc(size_t(n ? n : 1), sizeof(TBBUTTON)));
    if (!all) {
        DestroyWindow(tb);
        return 0;
    }
    int k = 0;
    for (int i = 0; i < n1; i++, k++) (all[k] = group1[i]).iBitmap += v;
    for (int i = 0; i < n2; i++, k++) (all[k] = group2[i]).iBitmap += st;
    for (int i = 0; i < n3; i++, k++) (all[k] = group3[i]).iBitmap += v;
    if (captions) {
        // one double-zero-terminated list of every caption, in order
        size_t units = 1;
        for (int i = 0; i < n; i++)
            if (const char16_t* c = reinterpret_cast<const char16_t*>(all[i].dwData))
                units += std::char_traits<char16_t>::length(c) + 1;
        char16_t* list = static_cast<char16_t*>(calloc(units + 1, sizeof(char16_t)));
        size_t at = 0;
        int index = 0;
        for (int i = 0; list && i < n; i++) {
            const char16_t* c = reinterpret_cast<const char16_t*>(all[i].dwData);
            if (!c || (all[i].fsStyle & BTNS_SEP)) continue;
            all[i].iString = index++;
            size_t len = std::char_traits<char16_t>::length(c);
            memcpy(list + at, c, len * sizeof(char16_t));
            at += len + 1;
        }
        if (list && rebar) SendMessageW(tb, TB_ADDSTRINGW, 0, LPARAM(list));
        free(list);
    }
    SendMessageW(tb, TB_ADDBUTTONSW, WPARAM(n), LPARAM(all));
    free(all);
    SendMessageW(tb, TB_AUTOSIZE, 0, 0);
    if (style & WS_VISIBLE) ShowWindow(tb, SW_SHOW);
    return tb;
}

HWND rebar_create(HWND parent) {
    int major = 0, minor = 0;
    common_controls_version(&major, &minor);
    if (!(major > 4 || (major == 4 && minor > 70))) return 0;
    HWND rb = CreateWindowExW(0, u"ReBarWindow32", u"",
                              WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | RBS_BANDBORDERS | RBS_VARHEIGHT | CCS_NODIVIDER,
                              0, 0, 0, 40, parent, 0, 0, nullptr);
    if (rb) window_subclass(rb, REBAR_SLOT_OLD_PROC, rebar_wrapper);
    return rb;
}

bool rebar_insert_band(HWND rebar, HWND child, uint32_t band_style, int min_child_height, unsigned id, int index) {
    REBARBANDINFOW b{};
    b.cbSize = gui_styles_active() ? REBARBANDINFOW_V6_SIZE : REBARBANDINFOW_V3_SIZE;
    b.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID;
    b.fStyle = band_style | RBBS_GRIPPERALWAYS;
    b.hwndChild = child;
    b.cxMinChild = 0;
    b.cyMinChild = unsigned(min_child_height);
    b.wID = id;
    return SendMessageW(rebar, RB_INSERTBANDW, WPARAM(index), LPARAM(&b)) != 0;
}

int rebar_band_of_id(HWND rebar, unsigned id) {
    int n = rebar ? int(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0)) : 0;
    for (int i = n - 1; i >= 0; i--) {
        REBARBANDINFOW b{};
        b.cbSize = REBARBANDINFOW_V6_SIZE;
        b.fMask = RBBIM_ID;
        if (SendMessageW(rebar, RB_GETBANDINFOW, WPARAM(i), LPARAM(&b)) && b.wID == id) return i;
    }
    return -1;
}

const char16_t* explorer_command_text(unsigned command) {
    for (const command_text& c : COMMAND_TEXTS)
        if (c.command == command) return c.text;
    return u"";
}

void command_tooltip_text(NMTTDISPINFOW* request) {
    if (!request) return;
    static char16_t text[256];
    uintptr_t id = request->hdr.idFrom;
    if (request->uFlags & TTF_IDISHWND) id = uintptr_t(GetWindowLongPtrW(HWND(id), GWLP_ID));
    const char16_t* t = explorer_command_text(unsigned(id));
    size_t n = 0;
    for (; t[n] && n < 255; n++) text[n] = t[n];
    text[n] = 0;
    request->lpszText = text;
}
