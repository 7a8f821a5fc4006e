// Scaffolding shared by the GUI, window-layer and drawing unit tests: the
// message pump, window text, property values, a parent form, pictures.
#ifndef TAVREL_WINDOW_TEST_SUPPORT_H
#define TAVREL_WINDOW_TEST_SUPPORT_H

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/menu_objects.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/winapi.h"
#include "heap.h"
#include "test_support.h"

namespace window_test_support {

// The start every GUI fixture shares: a fresh workspace, no window left from
// an earlier test, the class table made. A fixture of another kind calls it
// where one of its tests needs GUI objects.
inline void gui_fresh_start() {
    test_support::fresh_workspace();
    gui_windows_reset();
    gui_table_check();
}
struct gui_test : ::testing::Test {
    void SetUp() override { gui_fresh_start(); }
};

// Runs every posted message, translating keys to characters on the way.
inline void pump() {
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

inline HWND window(int n) { return HWND(gui_window_handle(n)); }

// Presses and releases vk (typing ch) and runs what that posted.
inline void key(int vk, char16_t ch = 0) {
    platform_inject_key(vk, true, ch);
    platform_inject_key(vk, false);
    pump();
}

inline std::u16string window_text(HWND w) {
    int n = GetWindowTextLengthW(w);
    std::u16string t(size_t(n) + 1, 0);
    GetWindowTextW(w, t.data(), n + 1);
    t.resize(size_t(n));
    return t;
}

// Stores a counted value as property prop of object n and marks it given.
inline void give(int n, int prop, pocket* counted) {
    gui_store(n, REC_PROPS + prop, counted);
    gui_set_given(n, prop, true);
}

inline pocket* pair(double a, double b) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, 2);
    static_cast<double*>(pocket_data(p))[0] = a;
    static_cast<double*>(pocket_data(p))[1] = b;
    return p;
}

// An object of class cls under parent, placed in pixels, with its window.
inline int pixel_object(int cls, int parent, double y, double x, double h, double w) {
    int n = gui_new_record(cls, parent, nullptr);
    give(n, PX_COORD, gui_text_value(u"Pixel"));
    give(n, PX_POSN, pair(y, x));
    give(n, PX_SIZE, pair(h, w));
    gui_window_make(n);
    return n;
}

// A fresh window layer with one visible top-level form of a class run by
// proc; 0 when the class or the window cannot be made.
inline HWND parent_form(WNDPROC proc, const char16_t* cls) {
    platform_windows_reset();
    platform_reset_facts();
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = cls;
    if (RegisterClassW(&wc) == 0) return 0;
    return CreateWindowExW(0, cls, u"F", WS_OVERLAPPED | WS_VISIBLE, 100, 100, 400, 300, 0, 0, 0, nullptr);
}

// A visible form window of class cls run by the GUI's form procedure and
// tied to object 2; 0 when the class cannot be registered.
inline HWND tied_form(const char16_t* cls) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = gui_form_wndproc;
    wc.lpszClassName = cls;
    if (RegisterClassW(&wc) == 0) return 0;
    HWND form = CreateWindowExW(0, cls, u"F", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, 0, 0, 0, nullptr);
    gui_wndproc_tie(form, 2, GC_FORM, nullptr);
    return form;
}

// A white memory picture read back as rows of characters: '.' white,
// '#' black, 'o' red, other for any other colour.
struct Canvas {
    HDC dc;
    HBITMAP bmp;
    int w, h;
    char other;
    Canvas(int width, int height, char other_colour = '-') : w(width), h(height), other(other_colour) {
        dc = CreateCompatibleDC(0);
        bmp = CreateCompatibleBitmap(dc, w, h);
        SelectObject(dc, bmp);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas() {
        // a test's own pen or brush may still be selected: let it go first
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    std::string picture() {
        std::string out;
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                COLORREF c = GetPixel(dc, x, y);
                out += c == RGB(255, 255, 255) ? '.' : c == RGB(0, 0, 0) ? '#' : c == RGB(255, 0, 0) ? 'o' : other;
            }
            out += '\n';
        }
        return out;
    }
};

// The expected picture: one line per row.
inline std::string rows(std::initializer_list<const char*> r) {
    std::string out;
    for (const char* s : r) out += std::string(s) + "\n";
    return out;
}

// An object made as ⎕WC makes it, its Select bound to the command's name.
inline int made_with_command(int cls, int parent, const char16_t* caption = nullptr,
                             const char16_t* command = nullptr) {
    int n = gui_new_record(cls, parent, nullptr);
    if (caption) give(n, PX_CAPTION, gui_text_value(caption));
    if (command) {
        temps_node list;
        temps_push(&list, pocket_alloc(ET_NESTED, 1, 0));
        pocket* spec = test_support::nest({gui_text_value(u"Select"), gui_text_value(command)});
        EXPECT_EQ(gui_parse_event_value(as_word(spec), &list), 0);
        test_support::release(spec);
        gui_store(n, REC_HANDLERS, add_ref(as_pocket(list.pocket)));
        temps_pop(&list);
        release_slot(&list.pocket);
    }
    gui_window_make(n);
    if (const gui_class_hook* h = gui_class_hook_of(cls); h && h->created) h->created(n);
    return n;
}

// A menu item bound to a session command by its number: the entry made for
// "[Cut]" is given the command's number (not every command has a bracketed name).
inline int item_bound_to(int parent, const char16_t* caption, int command) {
    int n = made_with_command(GC_MENUITEM, parent, caption, u"[Cut]");
    word entry = gui_items(gui_value(n, REC_HANDLERS))[0];
    word* value = &gui_items(entry)[2];
    release_slot(value);
    *value = as_word(int_scalar_from_i64(command));
    return n;
}

}  // namespace window_test_support

#endif
