// The ImageList class: its size, its mask colour and its pictures, kept here
// by object number and serial as 32-bit packed bitmaps with masks.
#include "image_list.h"

#include <cstring>
#include <vector>

#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "../platform/imaging/scaler.h"

namespace {

constexpr int GC_IMAGELIST = 54;
enum : int { ID_SIZE = 19, ID_IMAGECOUNT = 302, ID_MASKCOL = 385 };
constexpr int DEFAULT_SIDE = 16;

struct picture {
    HGLOBAL dib = 0, mask = 0;
};
struct list_slot {
    int32_t serial = 0;
    bool live = false;
    int width = DEFAULT_SIDE, height = DEFAULT_SIDE;
    std::vector<picture> pictures;
};
std::vector<list_slot> slots;
word staged_size = 0;
bool size_given = false;
int made_w = DEFAULT_SIDE, made_h = DEFAULT_SIDE;

void clear(list_slot* s) {
    for (picture& p : s->pictures) {
        if (p.dib) GlobalFree(p.dib);
        if (p.mask) GlobalFree(p.mask);
    }
    *s = list_slot{};
}

list_slot* slot_of(int n) {
    int32_t* h = gui_head(n);
    if (!h || n < 1 || size_t(n) >= slots.size()) return nullptr;
    list_slot* s = &slots[size_t(n)];
    return s->live && s->serial == h[H_SERIAL] ? s : nullptr;
}

bool pair_of(word v, int* a, int* b) {
    if (!is_pocket_word(v) || gui_count(v) != 2 || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY ||
        !(element_type_table[pocket_type(as_pocket(v))].class_bits & ETC_NUMERIC))
        return false;
    double x = gui_num_at(v, 0), y = gui_num_at(v, 1);
    if (x < 0 || y < 0 || x > 2147483647.0 || y > 2147483647.0) signal_error(ERR_LIMIT, 0, 0, "qwind1", __LINE__);
    *a = int(x), *b = int(y);
    return true;
}

void stage(int id, word v) {
    if (id < 0) {
        size_given = false, staged_size = 0;
        return;
    }
    if (id == ID_SIZE) size_given = true, staged_size = v;
}

void commit(int n) {
    if (!size_given) return;
    int h, w;
    if (!pair_of(staged_size, &h, &w) || !h || !w) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (n == 0) {
        made_w = w, made_h = h;
        return;
    }
    // a new size empties the list, as a new image list would be
    if (list_slot* s = slot_of(n)) {
        int32_t serial = s->serial;
        clear(s);
        s->serial = serial, s->live = true, s->width = w, s->height = h;
    }
}

void created(int n) {
    if (size_t(n) >= slots.size()) slots.resize(size_t(n) + 1);
    list_slot* s = &slots[size_t(n)];
    clear(s);
    s->serial = gui_head(n)[H_SERIAL];
    s->live = true;
    s->width = made_w, s->height = made_h;
    made_w = made_h = DEFAULT_SIDE;
}

void destroyed(int n) {
    if (n > 0 && size_t(n) < slots.size()) clear(&slots[size_t(n)]);
}

pocket* get(int n, int id) {
    list_slot* s = slot_of(n);
    if (!s) return nullptr;
    switch (id) {
        case ID_IMAGECOUNT: return int_scalar_from_i64(int64_t(s->pictures.size()));
        case ID_SIZE: return gui_float_pair(s->height, s->width);
        default: return nullptr;
    }
}

const gui_class_hook list_row = {stage, commit, created, get, nullptr, destroyed, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr};

// The mask colour of the list, or -1 when it has none.
int64_t mask_colour(int n) {
    word v = gui_other_value(n, ID_MASKCOL);
    if (!v || gui_count(v) != 3) return -1;
    return int64_t(gui_num_at(v, 0)) << 16 | int64_t(gui_num_at(v, 1)) << 8 | int64_t(gui_num_at(v, 2));
}

HGLOBAL mask_of(const std::vector<uint32_t>& px, int w, int h, const std::vector<uint8_t>& clear) {
    HGLOBAL m = dib_alloc(w, h, 1, 2);
    if (!m) return 0;
    auto* d = static_cast<uint8_t*>(GlobalLock(m));
    memset(d + 44, 0xFF, 3);
    size_t rb = dib_row_bytes(w, 1);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (clear[size_t(y) * size_t(w) + size_t(x)]) d[48 + size_t(h - 1 - y) * rb + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    GlobalUnlock(m);
    (void)px;
    return m;
}

bool argb_of(HGLOBAL dib, std::vector<uint32_t>* px, int* w, int* h) {
    if (!dib) return false;
    bool ok = dib_to_argb(static_cast<uint8_t*>(GlobalLock(dib)), GlobalSize(dib), px, w, h);
    GlobalUnlock(dib);
    return ok;
}

}  // namespace

int imagelist_count(int n) {
    list_slot* s = slot_of(n);
    return s ? int(s->pictures.size()) : 0;
}

bool imagelist_picture(int n, int i, HGLOBAL* dib, HGLOBAL* mask) {
    list_slot* s = slot_of(n);
    if (!s || i < 0 || size_t(i) >= s->pictures.size()) return false;
    *dib = s->pictures[size_t(i)].dib;
    *mask = s->pictures[size_t(i)].mask;
    return true;
}

void imagelist_size(int n, int* width, int* height) {
    list_slot* s = slot_of(n);
    *width = s ? s->width : 0;
    *height = s ? s->height : 0;
}

void imagelist_add(int n, HGLOBAL dib, HGLOBAL mask, bool icon) {
    list_slot* s = slot_of(n);
    std::vector<uint32_t> px, mpx;
    int w, h, mw = 0, mh = 0;
    if (!s || !argb_of(dib, &px, &w, &h)) return;
    bool has_mask = argb_of(mask, &mpx, &mw, &mh) && mw == w && mh == h;
    int64_t key = icon ? -1 : mask_colour(n);
    // icons are scaled to the list's size; bitmaps are cut into pictures of its width
    if (icon && (w != s->width || h != s->height)) {
        std::vector<uint32_t> scaled(size_t(s->width) * size_t(s->height)), smask(scaled.size());
        argb_scale(px.data(), w, h, scaled.data(), s->width, s->height);
        if (has_mask) argb_scale(mpx.data(), w, h, smask.data(), s->width, s->height), mpx.swap(smask);
        px.swap(scaled);
        w = s->width, h = s->height;
    }
    int count = icon ? 1 : w / s->width;
    for (int k = 0; k < count; k++) {
        std::vector<uint32_t> cut(size_t(s->width) * size_t(s->height), 0);
        std::vector<uint8_t> clear(cut.size(), 0);
        for (int y = 0; y < s->height && y < h; y++)
            for (int x = 0; x < s->width; x++) {
                size_t from = size_t(y) * size_t(w) + size_t(k * s->width + x), to = size_t(y) * size_t(s->width) + size_t(x);
                cut[to] = px[from];
                clear[to] = (has_mask && (mpx[from] & 0xFFFFFF)) || (key >= 0 && int64_t(px[from] & 0xFFFFFF) == key);
            }
        picture p;
        p.dib = dib_from_argb(cut.data(), s->width, s->height, 32);
        bool any = false;
        for (uint8_t c : clear) any |= c != 0;
        if (any) p.mask = mask_of(cut, s->width, s->height, clear);
        if (p.dib) s->pictures.push_back(p);
    }
}

uintptr_t imagelist_handle(int n) {
    list_slot* s = slot_of(n);
    return s ? uintptr_t(uint32_t(s->serial)) << 32 | uint32_t(n) : 0;
}

int imagelist_of_handle(uintptr_t handle) {
    int n = int(uint32_t(handle));
    return handle && imagelist_handle(n) == handle ? n : 0;
}

void image_lists_reset() {
    for (list_slot& s : slots) clear(&s);
    slots.clear();
}

void image_lists_install() { gui_class_hook_set(GC_IMAGELIST, &list_row); }
