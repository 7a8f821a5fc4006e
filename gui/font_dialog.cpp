// The font dialog behind ChooseFont, and FontList: the typefaces the
// drawing layer has, each as a font description.
#include <cstring>

#include "error.h"
#include "gui_fonts.h"
#include "gui_model.h"
#include "win_wrappers.h"
#include "../platform/dialogs/font_dialog.h"

namespace {

constexpr int EV_FONT_OK = 241, EV_FONT_CANCEL = 242;

int count_face(const LOGFONTW*, const TEXTMETRICW*, uint32_t, intptr_t counter) {
    ++*reinterpret_cast<int*>(counter);
    return 1;
}

struct face_fill {
    temps_node* list;
    int at, count;
};

pocket* face_description(const LOGFONTW& lf) {
    temps_node items[8];
    int64_t numbers[7] = {lf.lfHeight, (lf.lfPitchAndFamily & 3) == FIXED_PITCH ? 1 : 0, lf.lfItalic ? 1 : 0,
                          lf.lfUnderline ? 1 : 0, lf.lfWeight, lf.lfEscapement, lf.lfCharSet};
    char16_t face[LF_FACESIZE + 1] = {};
    memcpy(face, lf.lfFaceName, sizeof lf.lfFaceName);
    temps_push(&items[0], face[0] ? gui_text_value(face) : add_ref(shared_empty_char()));
    for (int i = 0; i < 7; i++) temps_push(&items[i + 1], int_scalar_from_i64(numbers[i]));
    pocket* v = pocket_alloc(ET_NESTED, 1, 8);
    for (int i = 7; i >= 0; i--) temps_pop(&items[i]);
    for (int i = 0; i < 8; i++) gui_items(as_word(v))[i] = items[i].pocket;
    return v;
}

int fill_face(const LOGFONTW* lf, const TEXTMETRICW*, uint32_t, intptr_t data) {
    auto* f = reinterpret_cast<face_fill*>(data);
    if (f->at >= f->count) return 0;   // a face more than counted: left out
    pocket* d = face_description(*lf);
    word* cell = &gui_items(f->list->pocket)[f->at++];
    release_slot(cell);
    *cell = as_word(d);
    return 1;
}

// The window the dialog belongs to: the outermost window object's, else the root's.
HWND owner_of(int n) {
    HWND owner = 0;
    for (int k = n, guard = 0; k > 1 && guard < 1 << 20; guard++) {
        int32_t* h = gui_head(k);
        if (!h) break;
        if (HWND w = HWND(gui_window_handle(k))) owner = w;
        if (h[H_PARENT] == k) break;
        k = h[H_PARENT];
    }
    return owner ? owner : HWND(gui_window_handle(1));
}

int64_t item_int(word message, uint64_t i, int64_t otherwise) {
    if (gui_count(message) <= i) return otherwise;
    bool ok;
    int64_t x = gui_int_of(gui_items(message)[i], &ok);
    return ok ? x : otherwise;
}

// An RGB triple, or a negative system colour; black otherwise.
COLORREF colour_of(word message, uint64_t i) {
    if (gui_count(message) <= i) return 0;
    word c = gui_items(message)[i];
    if (!is_pocket_word(c)) return 0;
    if (gui_count(c) == 3 && pocket_kind_of(as_pocket(c)) == KIND_SIMPLE_ARRAY && !gui_is_text(c)) {
        double rgb[3];
        for (int k = 0; k < 3; k++) {
            rgb[k] = gui_num_at(c, uint64_t(k));
            if (!(rgb[k] >= 0 && rgb[k] <= 255)) return 0;
        }
        return RGB(int(rgb[0]), int(rgb[1]), int(rgb[2]));
    }
    if (gui_count(c) == 1 && !gui_is_text(c)) {
        // a system colour: -1 is colour 0
        double x = gui_num_at(c, 0);
        if (x < 0 && x > -1e6) return GetSysColor(-int(x) - 1);
    }
    return 0;
}

pocket* colour_triple(COLORREF c) {
    int32_t rgb[3] = {int32_t(c & 255), int32_t((c >> 8) & 255), int32_t((c >> 16) & 255)};
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 1, 3);
    memcpy(pocket_data(p), rgb, sizeof rgb);
    return p;
}

// FontOK or FontCancel with the dialog's value.
void raise_font_event(int n, int event, temps_node* value) {
    temps_node msg;
    temps_push(&msg, pocket_alloc(ET_NESTED, 1, 3));
    for (int i = 0; i < 2; i++) gui_items(msg.pocket)[i] = as_word(add_ref(shared_zero()));
    gui_items(msg.pocket)[2] = as_word(add_ref(as_pocket(value->pocket)));
    gui_queue_message(n, event, &msg);
    temps_pop(&msg);
    release_slot(&msg.pocket);
}

}  // namespace

pocket* font_list_value(int n) {
    (void)n;   // the one screen: every object's device context has the same faces
    HDC dc = CreateCompatibleDC(0);
    int count = 0;
    EnumFontsW(dc, nullptr, count_face, reinterpret_cast<intptr_t>(&count));
    temps_node list;
    temps_push(&list, pocket_alloc(ET_NESTED, 1, uint64_t(count)));
    for (int i = 0; i < count; i++) gui_items(list.pocket)[i] = as_word(add_ref(shared_zero()));
    face_fill f{&list, 0, count};
    EnumFontsW(dc, nullptr, fill_face, reinterpret_cast<intptr_t>(&f));
    DeleteDC(dc);
    temps_pop(&list);
    return as_pocket(list.pocket);
}

pocket* choose_font_method(int n, word message) {
    bool apply = item_int(message, 3, 0) != 0;
    bool truetype = item_int(message, 5, 0) != 0, fixed = item_int(message, 6, 0) != 0;
    COLORREF colour = colour_of(message, 7);
    // the dialog starts from the font the object shows
    HFONT initial = object_font(n);
    LOGFONTW lf{};
    bool have = initial && GetObjectW(initial, sizeof lf, &lf) > 0;
    if (have && lf.lfHeight > 0) {
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, initial);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        DeleteDC(dc);
        lf.lfHeight = tm.tmInternalLeading - lf.lfHeight;
    }
    HDC screen = CreateCompatibleDC(0);
    CHOOSEFONTW cf{};
    cf.lStructSize = 104;
    cf.hwndOwner = owner_of(n);
    cf.hDC = screen;
    cf.lpLogFont = &lf;
    cf.Flags = CF_EFFECTS | CF_SCREENFONTS | (have ? CF_INITTOLOGFONTSTRUCT : 0) | (truetype ? CF_TTONLY : 0) |
               (fixed ? CF_FIXEDPITCHONLY : 0);
    cf.rgbColors = colour;
    bool chosen = ChooseFontW(&cf) != 0;
    HFONT made = 0;
    if (chosen) {
        // tenths of a point to pixels on the screen, half away from zero
        int tenths = points_to_pixels(cf.iPointSize, screen);
        lf.lfHeight = -((tenths + (tenths >= 0 ? 5 : -5)) / 10);
        made = CreateFontIndirectW(&lf);
        chosen = made != 0;
    }
    DeleteDC(screen);
    temps_node value;
    if (chosen) {
        temps_node items[2];
        temps_push(&items[0], font_description_of_handle(n, made));
        temps_push(&items[1], colour_triple(cf.rgbColors));
        pocket* v = pocket_alloc(ET_NESTED, 1, 2);
        temps_pop(&items[1]);
        temps_pop(&items[0]);
        gui_items(as_word(v))[0] = items[0].pocket;
        gui_items(as_word(v))[1] = items[1].pocket;
        temps_push(&value, v);
        if (apply) object_font_take(n, made);
        DeleteObject(made);
    } else {
        temps_push(&value, int_scalar_from_i64(0));
    }
    raise_font_event(n, chosen ? EV_FONT_OK : EV_FONT_CANCEL, &value);
    temps_pop(&value);
    release_slot(&value.pocket);
    return int_scalar_from_i64(chosen ? 1 : 0);
}
