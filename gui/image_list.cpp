// The ImageList class: its size, its mask colour and its pictures, kept here
// by object number and serial as 32-bit packed bitmaps with masks; Bits
// (with CMap and Mask) gives the pictures a new list starts with.
#include "image_list.h"

#include <cstring>
#include <vector>

#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "image_arrays.h"
#include "../platform/imaging/scaler.h"

namespace {

// Each image list has a slot, indexed by object number, that holds its size and owns its picture
// handles. Given properties are staged, then commit checks them and either leaves the size for the
// list about to be made or empties and refills an existing one; created sets up the slot and fills
// it from Bits. Pictures enter through add, which scales icons and cuts bitmaps into pieces of the
// list's size. Lookups go through slot_of, which rejects a slot whose serial is not the object's,
// so a slot must be live and carry its serial before add can find it.
constexpr int GC_IMAGELIST = 54;
enum : int { ID_SIZE = 19, ID_IMAGECOUNT = 302, ID_BITS = 47, ID_CMAP = 48, ID_MASK = 49, ID_MASKCOL = 385 };
constexpr int DEFAULT_SIDE = 16;

// The slot owns both handles until clear frees them. A mask of 0 stands for a picture without one.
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
word staged_size = 0, staged_bits = 0, staged_cmap = 0, staged_mask = 0;
bool size_given = false, bits_given = false, cmap_given = false, mask_given = false;
// Carries the Size from commit, which runs with object number 0 for a new list, to created, which
// uses it and puts the default back for the next list.
int made_w = DEFAULT_SIDE, made_h = DEFAULT_SIDE;

// Resets serial, live and size as well as freeing the pictures, so a caller that keeps the list
// has to put those back.
void clear(list_slot* s) {
    for (picture& p : s->pictures) {
        if (p.dib) GlobalFree(p.dib);
        if (p.mask) GlobalFree(p.mask);
    }
    *s = list_slot{};
}

// The pointer goes into the slots vector and does not survive created, which may resize it.
list_slot* slot_of(int n) {
    int32_t* h = gui_head(n);
    if (!h || n < 1 || size_t(n) >= slots.size()) return nullptr;
    list_slot* s = &slots[size_t(n)];
    return s->live && s->serial == h[H_SERIAL] ? s : nullptr;
}

// Numbers outside 0 to 2147483647 signal LIMIT ERROR instead of returning false. Fractions are cut
// off: 16.9 becomes 16 and 0.5 becomes 0, so callers test for zero themselves.
bool pair_of(word v, int* a, int* b) {
    if (!is_pocket_word(v) || gui_count(v) != 2 || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY ||
        !(element_type_table[pocket_type(as_pocket(v))].class_bits & ETC_NUMERIC))
        return false;
    double x = gui_num_at(v, 0), y = gui_num_at(v, 1);
    if (x < 0 || y < 0 || x > 2147483647.0 || y > 2147483647.0) signal_error(ERR_LIMIT, 0, 0, "qwind1", __LINE__);
    *a = int(x), *b = int(y);
    return true;
}

// A negative id forgets everything staged. The flags are separate from the values so that a
// property given as 0 differs from one not given. The words are stored without adding a reference.
void stage(int id, word v) {
    if (id < 0) {
        size_given = bits_given = cmap_given = mask_given = false;
        staged_size = staged_bits = staged_cmap = staged_mask = 0;
        return;
    }
    if (id == ID_SIZE) size_given = true, staged_size = v;
    if (id == ID_BITS) bits_given = true, staged_bits = v;
    if (id == ID_CMAP) cmap_given = true, staged_cmap = v;
    if (id == ID_MASK) mask_given = true, staged_mask = v;
}

bool nested_vector(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && pocket_rank(as_pocket(v)) <= 1;
}

// An empty vector, as ⎕WG reads an ungiven array: no matrices at all.
bool no_arrays(word v) {
    return !v || (is_pocket_word(v) && pocket_rank(as_pocket(v)) < 2 && !pocket_element_count(as_pocket(v)));
}

// The matrices of Bits or Mask: a matrix, or a vector of matrices.
uint64_t matrix_count(word v) { return no_arrays(v) ? 0 : nested_vector(v) ? pocket_element_count(as_pocket(v)) : 1; }
word matrix_at(word v, uint64_t i) { return nested_vector(v) ? gui_items(v)[i] : v; }

// The image checks of an ImageList's arrays: every matrix of Bits shaped
// like the first, every one of Mask like those; the highest index, -1 without Bits.
int64_t check_arrays(word bits, word cmap, word mask) {
    int64_t top = -1;
    uint64_t rows = 0, cols = 0;
    for (uint64_t i = 0, k = matrix_count(bits); i < k; i++) {
        word m = matrix_at(bits, i);
        int64_t t = image_check_bits(m, true);
        uint64_t r, c;
        image_matrix_shape(m, &r, &c);
        if (i && (r != rows || c != cols)) signal_error(ERR_LENGTH, 0, 0, "grafx", __LINE__);
        rows = r, cols = c;
        if (t > top) top = t;
    }
    // The colour map needs a row for the highest index of all the matrices, so this waits for the
    // loop to end: with highest indices 3 and 200 it must reach 200.
    if (!no_arrays(cmap)) image_check_cmap(cmap, top);
    for (uint64_t i = 0, k = matrix_count(mask); i < k; i++) {
        word m = matrix_at(mask, i);
        image_check_mask(m);
        uint64_t r, c;
        image_matrix_shape(m, &r, &c);
        if (bits && (r != rows || c != cols)) signal_error(ERR_LENGTH, 0, 0, "grafx", __LINE__);
    }
    return top;
}

// For object number 0 there is no kept value to fall back on, so a property not given is 0.
word given_or_kept(int n, bool given, word staged_value, int id) {
    return given ? staged_value : n ? gui_other_value(n, id) : 0;
}

void add_bits(int n, word bits, word cmap);

void commit(int n) {
    word bits = given_or_kept(n, bits_given, staged_bits, ID_BITS);
    word cmap = given_or_kept(n, cmap_given, staged_cmap, ID_CMAP);
    word mask = given_or_kept(n, mask_given, staged_mask, ID_MASK);
    // One new array is checked together with the kept others: a CMap given alone still has to
    // cover the Bits already there.
    if (bits_given || cmap_given || mask_given) check_arrays(bits, cmap, mask);
    // Without a Size, new arrays are only checked; the pictures in the list stay as they are.
    if (!size_given) return;
    int h, w;
    if (!pair_of(staged_size, &h, &w) || !h || !w) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (n == 0) {
        made_w = w, made_h = h;
        return;
    }
    // a new size empties the list, as a new image list would be
    if (list_slot* s = slot_of(n)) {
        // clear wipes the serial and the live flag, and add_bits reaches the slot through slot_of,
        // so both are restored before any picture is added.
        int32_t serial = s->serial;
        clear(s);
        s->serial = serial, s->live = true, s->width = w, s->height = h;
        add_bits(n, bits, cmap);
    }
}

void created(int n) {
    if (size_t(n) >= slots.size()) slots.resize(size_t(n) + 1);
    list_slot* s = &slots[size_t(n)];
    // Frees whatever an earlier object of the same number left in the slot.
    clear(s);
    s->serial = gui_head(n)[H_SERIAL];
    s->live = true;
    s->width = made_w, s->height = made_h;
    made_w = made_h = DEFAULT_SIDE;
    add_bits(n, gui_other_value(n, ID_BITS), gui_other_value(n, ID_CMAP));
}

void destroyed(int n) {
    if (n > 0 && size_t(n) < slots.size()) clear(&slots[size_t(n)]);
}

pocket* get(int n, int id) {
    list_slot* s = slot_of(n);
    if (!s) return nullptr;
    switch (id) {
        case ID_IMAGECOUNT: return int_scalar_from_i64(int64_t(s->pictures.size()));
        // Size has the height first, the same order in which commit reads it.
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
    // Packed like the low 24 bits of a pixel, so add can compare directly: 255 0 128 gives
    // 0xFF0080. The -1 for no colour can match no pixel.
    return int64_t(gui_num_at(v, 0)) << 16 | int64_t(gui_num_at(v, 1)) << 8 | int64_t(gui_num_at(v, 2));
}

HGLOBAL mask_of(const std::vector<uint32_t>& px, int w, int h, const std::vector<uint8_t>& clear) {
    HGLOBAL m = dib_alloc(w, h, 1, 2);
    if (!m) return 0;
    auto* d = static_cast<uint8_t*>(GlobalLock(m));
    // The 40-byte header is followed by two 4-byte colours, so byte 44 starts colour 1, made white
    // here, and the pixels start at byte 48.
    memset(d + 44, 0xFF, 3);
    size_t rb = dib_row_bytes(w, 1);
    // Rows are stored bottom up and the leftmost pixel is the highest bit: x = 10 sets 0x20 in
    // byte 1 of its row.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (clear[size_t(y) * size_t(w) + size_t(x)]) d[48 + size_t(h - 1 - y) * rb + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    GlobalUnlock(m);
    (void)px;
    return m;
}

// A zero handle gives false, which lets add be called without a mask.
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

// The handles remain the list's own: the caller must not free them, and they end when the list is
// resized or destroyed.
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

namespace {

void add(int n, HGLOBAL dib, HGLOBAL mask, bool icon, bool at_least_one);

// A new list's pictures from its Bits, one or more a matrix as a Bitmap's
// would be, in colours the highest index of them all needs.
void add_bits(int n, word bits, word cmap) {
    uint64_t k = matrix_count(bits);
    if (!k) return;
    int64_t top = check_arrays(bits, cmap, 0);
    // One colour count serves all the matrices, taken from the highest index found in any of them.
    int colours = image_colours_of_index(top);
    for (uint64_t i = 0; i < k; i++) {
        uint64_t r, c;
        image_matrix_shape(matrix_at(bits, i), &r, &c);
        if (!r || !c) continue;
        HGLOBAL dib = image_dib_from_bits(matrix_at(bits, i), cmap, colours);
        if (!dib) continue;
        add(n, dib, 0, false, true);
        // add has copied the pixels into bitmaps of its own, so this one is no longer needed.
        GlobalFree(dib);
    }
}

}  // namespace

// A bitmap narrower than the list's width adds nothing here, unlike one from Bits.
void imagelist_add(int n, HGLOBAL dib, HGLOBAL mask, bool icon) { add(n, dib, mask, icon, false); }

namespace {

void add(int n, HGLOBAL dib, HGLOBAL mask, bool icon, bool at_least_one) {
    list_slot* s = slot_of(n);
    std::vector<uint32_t> px, mpx;
    int w, h, mw = 0, mh = 0;
    if (!s || !argb_of(dib, &px, &w, &h)) return;
    // A mask whose size differs from the picture's is ignored, since both are read with the same
    // index below.
    bool has_mask = argb_of(mask, &mpx, &mw, &mh) && mw == w && mh == h;
    int64_t key = icon ? -1 : mask_colour(n);
    // icons are scaled to the list's size; bitmaps are cut into pictures of its width
    if (icon && (w != s->width || h != s->height)) {
        std::vector<uint32_t> scaled(size_t(s->width) * size_t(s->height)), smask(scaled.size());
        argb_scale(px.data(), w, h, scaled.data(), s->width, s->height);
        // Scaled while w and h still hold the old size, which the mask shares; they change only
        // after both scalings.
        if (has_mask) argb_scale(mpx.data(), w, h, smask.data(), s->width, s->height), mpx.swap(smask);
        px.swap(scaled);
        w = s->width, h = s->height;
    }
    // Columns beyond the last whole picture are dropped: 50 wide at width 16 gives 3 pictures and
    // loses 2 columns. The width is never 0, as commit and imagelist_remake let no zero size
    // through.
    int count = icon ? 1 : w / s->width;
    if (!count && at_least_one) count = 1;   // a narrower picture fills the left of one
    for (int k = 0; k < count; k++) {
        // Starts as zeros, so whatever a smaller bitmap does not cover stays 0 and is not marked
        // in the mask; rows below the list's height are left out.
        std::vector<uint32_t> cut(size_t(s->width) * size_t(s->height), 0);
        std::vector<uint8_t> clear(cut.size(), 0);
        for (int y = 0; y < s->height && y < h; y++)
            for (int x = 0; x < s->width && k * s->width + x < w; x++) {
                // With w = 48, width 16, k = 2, x = 3 and y = 1, from is 48 + 35 = 83 and to is 16
                // + 3 = 19.
                size_t from = size_t(y) * size_t(w) + size_t(k * s->width + x), to = size_t(y) * size_t(s->width) + size_t(x);
                cut[to] = px[from];
                // A pixel is clear when its mask pixel is not black or its colour is the mask
                // colour; alpha is left out of both tests.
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

}  // namespace

// Does nothing while the list still has its slot. A rebuilt list has the kept Size and the
// pictures of its Bits; those that came through imagelist_add do not return.
void imagelist_remake(int n) {
    int32_t* h = gui_head(n);
    if (!h || h[H_CLASS] != GC_IMAGELIST || slot_of(n)) return;
    int height = DEFAULT_SIDE, width = DEFAULT_SIDE;
    // the Size kept was checked when it was given
    if (word v = gui_other_value(n, ID_SIZE); v && pair_of(v, &height, &width) && height && width)
        made_w = width, made_h = height;
    created(n);
}

// The serial fills the upper 32 bits and the object number the lower: serial 5 and number 3 give
// 0x500000003. The result is 0 without a live list.
uintptr_t imagelist_handle(int n) {
    list_slot* s = slot_of(n);
    return s ? uintptr_t(uint32_t(s->serial)) << 32 | uint32_t(n) : 0;
}

int imagelist_of_handle(uintptr_t handle) {
    int n = int(uint32_t(handle));
    // The handle is rebuilt from its number and compared whole, so one from a destroyed list, or
    // from an earlier object of that number with another serial, gives 0.
    return handle && imagelist_handle(n) == handle ? n : 0;
}

void image_lists_reset() {
    // The slots have no destructor that frees handles, so each is cleared before the vector drops
    // them.
    for (list_slot& s : slots) clear(&s);
    slots.clear();
}

void image_lists_install() { gui_class_hook_set(GC_IMAGELIST, &list_row); }
