// The Bitmap, Icon and Cursor classes: pictures made from Bits, CMap, CBits
// and Mask or from File, rebuilt when those change, resized, read back as
// arrays (always from the picture itself), written to files and encoded as
// PNG or GIF; and I-beam 2032, a Bitmap from an image file's bytes.
#include "image_objects.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "heap.h"
#include "ibeam.h"
#include "image_arrays.h"
#include "image_files.h"
#include "image_list.h"
#include "window_pictures.h"
#include "oo.h"
#include "root.h"
#include "util.h"
#include "../platform/imaging/bmp_file.h"
#include "../platform/imaging/codec.h"
#include "../platform/imaging/scaler.h"
#include "../platform/gdi/gdi_icons.h"
#include "../platform/resources/resources.h"

namespace {

// Keeps the picture of each Bitmap, Icon and Cursor object as memory blocks in a slot, found by
// object number and checked by serial. The class hooks drive it: stage collects the values of one
// call, then a commit checks them and either makes a picture into made, when n is 0 and no object
// exists yet, or changes object n's slot; created moves made into the new slot. Reading back,
// writing and encoding start at realise, which finds the slot or builds it again from what the
// object has stored. Slots own their blocks, so DIB, mask and icon handles given out are borrowed.
constexpr int GC_BITMAP = 25, GC_ICON = 26, GC_CURSOR = 27, GC_IMAGELIST = 54;
constexpr int32_t MSG_TEXT = 37;   // "%ls": the message as given
constexpr double MAX_SIDE = 32767;   // tuned: the largest side of a picture a Size asks for
enum : int { ID_SIZE = 19, ID_FILE = 46, ID_BITS = 47, ID_CMAP = 48, ID_MASK = 49, ID_HOTSPOT = 50, ID_STYLE = 52,
             ID_KEEPBITS = 55, ID_CBITS = 345 };
// Private entries, reached by no property name: with KeepBits 0 the picture's
// own bytes stay with the object, so that a saved workspace can make it again.
enum : int { ID_KEPT_DIB = 1 << 16, ID_KEPT_MASK = (1 << 16) + 1 };
// Indexes into staged, staged_given and commit's h array. The order must be that of STAGED_IDS,
// which stage searches to turn a property id into an index.
enum : int { S_SIZE, S_FILE, S_BITS, S_CMAP, S_MASK, S_HOTSPOT, S_KEEP, S_CBITS, S_STYLE, S_COUNT };
const int STAGED_IDS[S_COUNT] = {ID_SIZE, ID_FILE, ID_BITS, ID_CMAP, ID_MASK, ID_HOTSPOT, ID_KEEPBITS, ID_CBITS, ID_STYLE};
enum : int { EV_FILEREAD = 90, EV_FILEWRITE = 91, EV_MAKEPNG = 260, EV_MAKEGIF = 261 };

// The slot owns dib, mask and icon. Copying it copies bare handles, so one of the two copies must
// then be cleared without freeing, as created does with made.
struct image_slot {
    int32_t serial = 0;
    HGLOBAL dib = 0, mask = 0;
    int hot_x = 0, hot_y = 0;
    bool live = false;
    HICON icon = 0;   // made from dib and mask when first asked for
};
// Growing the vector may move the slots, so an image_slot pointer taken earlier is not valid after
// a slot_take.
std::vector<image_slot> slots;   // by object number

// The values given to one ⎕WC or ⎕WS, read by the commit that follows at once.
word staged[S_COUNT];
// stage takes no reference to the values it notes; commit takes one for each before it does
// anything else.
bool staged_given[S_COUNT];
image_slot made;                 // the picture a creation made, for its object
HGLOBAL bytes_picture = 0;       // I-beam 2032's picture for the Bitmap it makes
std::vector<uint8_t> encoded;    // MakePNG's and MakeGIF's bytes, until copied

void slot_free(image_slot* s) {
    if (s->icon) DestroyIcon(s->icon);
    if (s->dib) GlobalFree(s->dib);
    if (s->mask) GlobalFree(s->mask);
    *s = image_slot{};
}

// An unset KeepBits counts as 0, so by default the object keeps the picture's own bytes and not
// its arrays.
bool keeps_bits(int n) {
    bool ok;
    word v = gui_other_value(n, ID_KEEPBITS);
    return v && gui_int_of(v, &ok) == 1;
}

bool large_style(int n) {
    word v = gui_other_value(n, ID_STYLE);
    return v && gui_text_equals(v, "Large");
}

bool parent_is_imagelist(int n) {
    int32_t* h = n ? gui_head(n) : nullptr;
    return h && gui_class_of(h[H_PARENT]) == GC_IMAGELIST;
}

// ---- pictures from arrays ----

// Icons: the colour count by CMap's rows, else by the values of Bits.
int icon_colours(word bits, word cmap) {
    uint64_t rows, cols;
    image_matrix_shape(cmap, &rows, &cols);
    // A CMap of 17 rows asks for 256 colours even when Bits uses only two of them. One without
    // rows still counts as given and yields 2.
    if (cmap) {
        if (rows <= 2) return 2;
        if (rows <= 16) return 16;
        if (rows <= 256) return 256;
        signal_error(ERR_DOMAIN, 0, 0, "bitmaps", __LINE__);
    }
    int64_t top = image_check_bits(bits, true);
    // The highest index decides: up to 1 gives 2 colours, 2 to 15 give 16, and 16 or more gives
    // 256.
    return top > 15 ? 256 : top <= 1 ? 2 : 16;
}

// CBits win when both are given. A Bitmap takes its colour count from the highest index in Bits,
// the other classes from icon_colours, where a CMap goes first. The block returned belongs to the
// caller.
HGLOBAL picture_of_arrays(int cls, word cbits, word bits, word cmap) {
    if (cbits) return image_dib_from_cbits(cbits);
    if (!bits) return 0;
    int colours = cls == GC_BITMAP ? image_colours_of_index(image_check_bits(bits, true)) : icon_colours(bits, cmap);
    return image_dib_from_bits(bits, cmap, colours);
}

// Rows go with the height and columns with the width: a picture 16 wide and 32 high needs a Mask
// of 32 rows and 16 columns. A result of 0 is no failure to the callers, since a slot without a
// mask is shown opaque.
HGLOBAL mask_of_array(word mask, HGLOBAL colour) {
    if (!mask || !colour) return 0;
    uint64_t rows, cols;
    image_matrix_shape(mask, &rows, &cols);
    dib_layout l;
    bool ok = dib_layout_of(static_cast<uint8_t*>(GlobalLock(colour)), GlobalSize(colour), &l);
    GlobalUnlock(colour);
    // a mask of another size than the picture is none
    if (!ok || rows != uint64_t(l.height) || cols != uint64_t(l.width)) return 0;
    HGLOBAL m = image_dib_from_bits(mask, 0, 2);
    if (m) {
        auto* d = static_cast<uint8_t*>(GlobalLock(m));
        // A 2-colour DIB has its palette straight after the 40-byte header, 4 bytes an entry.
        // Entry 0 is made black (opaque) and entry 1 white (transparent), whatever colours the
        // block was built with.
        memset(d + 40, 0, 4);
        memset(d + 44, 0xFF, 3);
        GlobalUnlock(m);
    }
    return m;
}

// ---- the slots ----

image_slot* slot_of(int n) {
    // A slot is the object's only when it is live and has the object's serial, because a later
    // object can take the same number. nullptr also comes for an object that has had no slot yet;
    // callers that want the picture built in that case use realise.
    int32_t* h = gui_head(n);
    if (!h || n < 1 || size_t(n) >= slots.size()) return nullptr;
    image_slot* s = &slots[size_t(n)];
    if (s->live && s->serial == h[H_SERIAL]) return s;
    return nullptr;
}

image_slot* slot_take(int n) {
    if (size_t(n) >= slots.size()) slots.resize(size_t(n) + 1);
    image_slot* s = &slots[size_t(n)];
    // Whatever the slot held is freed here, and the caller gets an empty live slot. file_read
    // therefore loads its new picture before it comes here, so that a failed load costs nothing.
    slot_free(s);
    s->serial = gui_head(n)[H_SERIAL];
    s->live = true;
    return s;
}

// The outputs are set only on success. They follow the order of the value, y before x, so for a
// Size a is the height and b the width.
bool pair_of(word v, double* a, double* b) {
    if (!is_pocket_word(v) || gui_count(v) != 2 || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY ||
        !(element_type_table[pocket_type(as_pocket(v))].class_bits & ETC_NUMERIC))
        return false;
    *a = gui_num_at(v, 0);
    *b = gui_num_at(v, 1);
    return true;
}

// A cursor's hot spot (y x) taken when an int holds each; a number past that names no point.
void hot_spot_of(word v, int* hot_x, int* hot_y) {
    // Converting a double outside int's range is undefined in C++, so the test comes first. Its
    // open bounds allow for truncation: -2147483648.5 becomes -2147483648, which still fits, and a
    // NaN fails the comparisons. When the test fails the hot spot keeps the value it had.
    double y, x;
    if (pair_of(v, &y, &x) && x > -2147483649.0 && x < 2147483648.0 && y > -2147483649.0 && y < 2147483648.0)
        *hot_x = int(x), *hot_y = int(y);
}

// A block from the bytes kept under a private id, 0 when none are kept.
HGLOBAL kept_block(int n, int id) {
    word v = gui_other_value(n, id);
    if (!is_pocket_word(v) || pocket_type(as_pocket(v)) != ET_INT8 || !gui_count(v)) return 0;
    size_t size = size_t(gui_count(v));
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!g) return 0;
    memcpy(GlobalLock(g), pocket_data(as_pocket(v)), size);
    GlobalUnlock(g);
    return g;
}

// A null block gives an empty vector, which kept_block reads as nothing kept. The allocation comes
// before the lock, so an error in it leaves no block locked.
pocket* bytes_of_block(HGLOBAL g) {
    size_t size = g ? GlobalSize(g) : 0;
    pocket* p = pocket_alloc(ET_INT8, 1, size);
    if (size) {
        memcpy(pocket_data(p), GlobalLock(g), size);
        GlobalUnlock(g);
    }
    return p;
}

// A slot for an object met without one (a workspace that came in): made
// again from the arrays it kept, the picture it kept without them, or the
// file it names, quietly.
image_slot* realise(int n) {
    // The sources are tried in turn: the kept block while KeepBits is 0, then CBits or Bits, then
    // File. The slot is live even when none of them gives a picture, so dib can be 0 in the
    // result, and a file that could not be loaded is not tried again at each call. nullptr is for
    // objects of other classes.
    if (image_slot* s = slot_of(n)) return s;
    int cls = gui_class_of(n);
    if (cls != GC_BITMAP && cls != GC_ICON && cls != GC_CURSOR) return nullptr;
    image_slot* s = slot_take(n);
    if (cls == GC_CURSOR) hot_spot_of(gui_other_value(n, ID_HOTSPOT), &s->hot_x, &s->hot_y);
    if (cls == GC_ICON) s->hot_x = s->hot_y = 16;
    if (HGLOBAL kept = keeps_bits(n) ? 0 : kept_block(n, ID_KEPT_DIB)) {
        s->dib = kept;
        s->mask = kept_block(n, ID_KEPT_MASK);
        return s;
    }
    word cbits = gui_other_value(n, ID_CBITS), bits = gui_other_value(n, ID_BITS);
    uint64_t r, c;
    image_matrix_shape(cbits, &r, &c);
    // An empty array, such as release_arrays leaves behind, counts as not given; otherwise it
    // would keep the File below from being tried.
    if (!r || !c) cbits = 0;
    image_matrix_shape(bits, &r, &c);
    if (!r || !c) bits = 0;
    if (cbits || bits) {
        s->dib = picture_of_arrays(cls, cbits, bits, gui_other_value(n, ID_CMAP));
        s = slot_of(n);
        if (cls != GC_BITMAP) s->mask = mask_of_array(gui_other_value(n, ID_MASK), s->dib);
    } else if (word file = gui_other_value(n, ID_FILE)) {
        icon_picture p;
        if (image_file_load(cls, file, !parent_is_imagelist(n), 0, 0, &p) >= 0) {
            s->dib = p.colour, s->mask = p.mask;
            s->hot_x = p.hot_x, s->hot_y = p.hot_y;
        }
    }
    return s;
}

// The arrays kept as given go when KeepBits is 0: the picture answers for them.
void release_arrays(int n) {
    // A shared empty array takes the place of each one dropped, and only where a non-empty one is
    // stored, so a property that was never given stays absent.
    if (keeps_bits(n)) return;
    int cls = gui_class_of(n);
    const int bitmap_ids[] = {ID_BITS, ID_CMAP, ID_CBITS}, icon_ids[] = {ID_BITS, ID_CMAP, ID_MASK};
    for (int id : cls == GC_BITMAP ? bitmap_ids : icon_ids)
        if (word v = gui_other_value(n, id); v && gui_count(v)) gui_other_store(n, id, add_ref(shared_empty_numeric()));
}

// With KeepBits 0 the picture as it now is goes with the object instead of its arrays.
void keep_picture(int n) {
    // With KeepBits 1 the private entries are emptied, but only if they exist, so an object that
    // kept its arrays from the start does not gain them. With 0 both blocks are stored again in
    // full at each call, a missing mask as an empty vector.
    bool kept = gui_other_value(n, ID_KEPT_DIB) != 0;
    if (keeps_bits(n) || !slot_of(n)) {
        if (kept) gui_other_store(n, ID_KEPT_DIB, bytes_of_block(0)), gui_other_store(n, ID_KEPT_MASK, bytes_of_block(0));
        return;
    }
    gui_other_store(n, ID_KEPT_DIB, bytes_of_block(slot_of(n)->dib));
    // the slots live outside the workspace: the allocation moves nothing of theirs
    gui_other_store(n, ID_KEPT_MASK, bytes_of_block(slot_of(n)->mask));
}

[[noreturn]] void missing_file() { signal_not_found(); }

// A loader's result as the creation table signals it.
void load_result_check(int r) {
    // -3 becomes a DOMAIN ERROR and any other negative result the not-found signal; 0 and above
    // pass.
    if (r == -3) signal_error(ERR_DOMAIN, 0, 0, "bitmaps", __LINE__);
    if (r < 0) missing_file();
}

// ---- staging and committing ----

void stage(int id, word v) {
    // A negative id opens a new round and clears every entry, so that values of an earlier call
    // cannot reach this commit. An id missing from STAGED_IDS is ignored.
    if (id < 0) {
        for (int i = 0; i < S_COUNT; i++) staged[i] = 0, staged_given[i] = false;
        return;
    }
    for (int i = 0; i < S_COUNT; i++)
        if (STAGED_IDS[i] == id) staged[i] = v, staged_given[i] = true;
}


// The checks of the staged values (held in h), in the order the image checks take them.
void check_staged(int cls, const temps_node* h) {
    // The first check that fails decides which error is signalled, so the order of the checks is
    // part of the behaviour. All of them run before commit touches a picture.
    if (h[S_KEEP].pocket) {
        bool ok;
        int64_t k = gui_int_of(h[S_KEEP].pocket, &ok);
        if (!ok || (k != 0 && k != 1)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    }
    double a, b;
    // Sides of 0 pass. A negative side, or anything but two numbers, is a DOMAIN ERROR, while
    // 40000 10 gets through here and meets the limit test next.
    if (h[S_SIZE].pocket && (!pair_of(h[S_SIZE].pocket, &a, &b) || a < 0 || b < 0))
        signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    // no device bitmap is made that large
    if (h[S_SIZE].pocket && (a > MAX_SIDE || b > MAX_SIDE)) signal_error(ERR_LIMIT, 0, 0, "qwind1", __LINE__);
    if (h[S_HOTSPOT].pocket && !pair_of(h[S_HOTSPOT].pocket, &a, &b)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (h[S_FILE].pocket && !image_file_value_valid(h[S_FILE].pocket)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (word st = h[S_STYLE].pocket) {
        if (!gui_is_text(st)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        if (pocket_rank(as_pocket(st)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
        if (!gui_text_equals(st, "Large") && !gui_text_equals(st, "Small")) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    }
    // top is the highest index in Bits, or -1 when Bits is not given, and the CMap is checked
    // against it. A Mask given to a Bitmap is not looked at.
    int64_t top = -1;
    if (h[S_BITS].pocket) top = image_check_bits(h[S_BITS].pocket, true);
    if (h[S_CBITS].pocket) image_check_bits(h[S_CBITS].pocket, false);
    if (h[S_CMAP].pocket) image_check_cmap(h[S_CMAP].pocket, top);
    if (h[S_MASK].pocket && cls != GC_BITMAP) image_check_mask(h[S_MASK].pocket);
}

bool non_empty(word v) {
    uint64_t r, c;
    image_matrix_shape(v, &r, &c);
    return r && c;
}

// size has passed check_staged, so the result of pair_of needs no test here. Fractions are
// dropped: 20.7 30 makes a picture 20 high and 30 wide. The old block is freed only once the
// scaled one exists, so after an error the slot still has its picture.
void scale_to(image_slot* s, word size) {
    double a, b;
    pair_of(size, &a, &b);
    int h = int(a), w = int(b);
    if (!s->dib) return;
    auto* d = static_cast<uint8_t*>(GlobalLock(s->dib));
    dib_layout l;
    bool same = dib_layout_of(d, GlobalSize(s->dib), &l) && l.width == w && l.height == h;
    HGLOBAL scaled = same ? 0 : dib_scale(d, GlobalSize(s->dib), w, h);
    GlobalUnlock(s->dib);
    if (same) return;
    if (!scaled) signal_error(ERR_LIMIT, 0, 0, "qwind1", __LINE__);
    GlobalFree(s->dib);
    s->dib = scaled;
}

// ⎕WC: the picture is made before the object exists, so that a picture that
// cannot be made leaves nothing behind.
void create_picture(int cls, const temps_node* h) {
    // A creation that failed after this function, but before created ran, has left its picture in
    // made; it is freed now.
    slot_free(&made);
    if (bytes_picture) {
        made.dib = bytes_picture;
        // made owns the block from here on. Clearing the variable keeps bitmap_from_bytes_ibeam
        // and its error hook from freeing it a second time.
        bytes_picture = 0;
        return;
    }
    word cbits = h[S_CBITS].pocket, bits = h[S_BITS].pocket;
    // A Bitmap must end up with a picture. The arrays go before File, and with neither, or when
    // the arrays make no block, the creation stops with the not-found signal.
    if (cls == GC_BITMAP) {
        if (cbits || bits) {
            made.dib = picture_of_arrays(cls, cbits, bits, h[S_CMAP].pocket);
            if (!made.dib) missing_file();
        } else if (h[S_FILE].pocket) {
            icon_picture p;
            int r = image_file_load(cls, h[S_FILE].pocket, true, 0, 0, &p);
            load_result_check(r);
            made.dib = p.colour;
            if (p.mask) GlobalFree(p.mask);
        } else {
            missing_file();
        }
        if (h[S_SIZE].pocket) scale_to(&made, h[S_SIZE].pocket);
        return;
    }
    // For a Cursor, CBits count only beside non-empty Bits, while an Icon can be made from CBits
    // alone. Unlike a Bitmap, both classes can be created from no source at all and then simply
    // have no picture.
    if (cls == GC_CURSOR && !non_empty(bits)) cbits = 0;
    if ((cbits && non_empty(cbits)) || non_empty(bits)) {
        made.dib = picture_of_arrays(cls, non_empty(cbits) ? cbits : 0, bits, h[S_CMAP].pocket);
        made.mask = mask_of_array(h[S_MASK].pocket, made.dib);
    } else if (h[S_FILE].pocket) {
        double a = 0, b = 0;
        // Size goes before Style. Its order is y x while the loader call below puts the width
        // first, hence b before a: Size 32 48 asks for an image 48 wide and 32 high.
        if (cls == GC_ICON && h[S_SIZE].pocket) pair_of(h[S_SIZE].pocket, &a, &b);
        else if (cls == GC_ICON && h[S_STYLE].pocket && gui_text_equals(h[S_STYLE].pocket, "Large")) a = b = ICON_LOAD_LARGE;
        icon_picture p;
        int r = image_file_load(cls, h[S_FILE].pocket, false, int(b), int(a), &p);
        load_result_check(r);
        made.dib = p.colour, made.mask = p.mask;
        made.hot_x = p.hot_x, made.hot_y = p.hot_y;
    }
    // An Icon's hot spot is 16 16 whatever its file says. A Cursor keeps the one from its file
    // unless HotSpot is given.
    if (cls == GC_ICON) made.hot_x = made.hot_y = 16;
    if (cls == GC_CURSOR && h[S_HOTSPOT].pocket) hot_spot_of(h[S_HOTSPOT].pocket, &made.hot_x, &made.hot_y);
}

// ⎕WS: the arrays not given come from the picture as it is.
void change_picture(int cls, int n, const temps_node* h) {
    image_slot* s = realise(n);
    if (!s) return;
    // the handle made from the old picture goes; the next ask makes it anew
    if (s->icon) DestroyIcon(s->icon), s->icon = 0;
    if (h[S_SIZE].pocket) {
        // An Icon can be given a Size when it is made, to choose the image loaded from its file,
        // but not afterwards.
        if (cls != GC_BITMAP) signal_error(ERR_NONCE, 0, 0, "qwind1", __LINE__);
        scale_to(s, h[S_SIZE].pocket);
    }
    if (cls == GC_CURSOR && h[S_HOTSPOT].pocket) hot_spot_of(h[S_HOTSPOT].pocket, &s->hot_x, &s->hot_y);
    bool arrays = h[S_BITS].pocket || h[S_CMAP].pocket || h[S_CBITS].pocket || h[S_MASK].pocket;
    if (!arrays) return;
    temps_node bits, cmap;
    temps_push(&bits, h[S_BITS].pocket ? add_ref(as_pocket(h[S_BITS].pocket)) : nullptr);
    temps_push(&cmap, h[S_CMAP].pocket ? add_ref(as_pocket(h[S_CMAP].pocket)) : nullptr);
    bool colours_given = h[S_BITS].pocket || h[S_CMAP].pocket || h[S_CBITS].pocket;
    // CBits replace the whole picture, so nothing is read back beside them. Otherwise the missing
    // half of the Bits and CMap pair comes from the present picture: with CMap alone, the same
    // pixels get new colours. With Mask alone the picture's block is left as it is.
    if (s->dib && !h[S_CBITS].pocket && colours_given) {
        auto* d = static_cast<uint8_t*>(GlobalLock(s->dib));
        size_t size = GlobalSize(s->dib);
        if (!bits.pocket) bits.pocket = as_word(image_bits_of_dib(d, size));
        d = static_cast<uint8_t*>(GlobalLock(s->dib));
        if (!cmap.pocket && bits.pocket) cmap.pocket = as_word(image_cmap_of_dib(d, size));
        // GlobalLock counts its calls, and the block was locked twice above, so it takes two
        // unlocks to release it.
        GlobalUnlock(s->dib);
        GlobalUnlock(s->dib);
    }
    HGLOBAL dib = 0;
    if (h[S_CBITS].pocket) {
        dib = image_dib_from_cbits(h[S_CBITS].pocket);
    } else if (bits.pocket && non_empty(bits.pocket)) {
        // the CMap given or kept must cover the indices in use
        if (cmap.pocket && !h[S_BITS].pocket) image_check_cmap(cmap.pocket, -1);
        dib = picture_of_arrays(cls, 0, bits.pocket, cmap.pocket);
    }
    s = slot_of(n);
    // Bits given as an empty array make no block, and then the old picture stays.
    if (dib) {
        if (s->dib) GlobalFree(s->dib);
        s->dib = dib;
    }
    // A new picture without a Mask keeps the old mask only when the sizes agree: an icon of 32 by
    // 32 given Bits of 16 by 16 loses its mask and becomes opaque. A Mask that is given replaces
    // the old one in any case; if its size is wrong, mask_of_array returns 0 and the picture is
    // opaque too.
    if (cls != GC_BITMAP && (h[S_MASK].pocket || dib)) {
        HGLOBAL m = h[S_MASK].pocket ? mask_of_array(h[S_MASK].pocket, s->dib) : 0;
        if (h[S_MASK].pocket || (m == 0 && s->mask)) {
            // a mask no longer the picture's size goes
            dib_layout a, b;
            bool keep = !h[S_MASK].pocket && s->mask && s->dib &&
                        dib_layout_of(static_cast<uint8_t*>(GlobalLock(s->dib)), GlobalSize(s->dib), &a) &&
                        dib_layout_of(static_cast<uint8_t*>(GlobalLock(s->mask)), GlobalSize(s->mask), &b) &&
                        a.width == b.width && a.height == b.height;
            if (s->dib) GlobalUnlock(s->dib);
            if (s->mask) GlobalUnlock(s->mask);
            if (!keep) {
                if (s->mask) GlobalFree(s->mask);
                s->mask = m;
            } else if (m) {
                GlobalFree(m);
            }
        }
    }
    // The nodes are popped in the reverse order of their pushes, and only then are their
    // references released.
    temps_pop(&cmap);
    temps_pop(&bits);
    release_slot(&cmap.pocket);
    release_slot(&bits.pocket);
}

// Each staged value is held by a reference of its own until the end, so that stores and
// allocations on the way cannot free it. A value not given is null in h, which is what the tests
// on h rely on. With n 0 the window update and the kept bytes have to wait for created, when there
// is a slot to work on.
void commit(int cls, int n) {
    temps_node h[S_COUNT];
    for (int i = 0; i < S_COUNT; i++)
        temps_push(&h[i], staged_given[i] && is_pocket_word(staged[i]) ? add_ref(as_pocket(staged[i])) : nullptr);
    check_staged(cls, h);
    if (n == 0) create_picture(cls, h);
    else change_picture(cls, n, h);
    if (n) picture_object_changed(n), keep_picture(n);
    for (int i = S_COUNT - 1; i >= 0; i--) temps_pop(&h[i]);
    for (int i = 0; i < S_COUNT; i++) release_slot(&h[i].pocket);
}

// The class is passed in because with n 0 there is no object yet that could be asked for it.
void bitmap_commit(int n) { commit(GC_BITMAP, n); }
void icon_commit(int n) { commit(GC_ICON, n); }
void cursor_commit(int n) { commit(GC_CURSOR, n); }

void created(int n) {
    image_slot* s = slot_take(n);
    // Copying made over the slot also overwrites the serial that slot_take has just set, so it is
    // saved and put back; without it slot_of would not recognise the slot. made is then cleared
    // without freeing, as the slot owns the handles now.
    int32_t serial = s->serial;
    *s = made;
    s->serial = serial;
    s->live = true;
    made = image_slot{};
    // a picture made under an ImageList keeps straight colours and joins its list
    int32_t* head = gui_head(n);
    word file = gui_other_value(n, ID_FILE);
    // create_picture runs before there is an object with a parent, so it loaded the file with true
    // as third argument. A Bitmap that stands in an ImageList and came from File is loaded again
    // with false, and the first block gives way only if that succeeds.
    if (parent_is_imagelist(n) && head[H_CLASS] == GC_BITMAP && file && !gui_other_value(n, ID_BITS) &&
        !gui_other_value(n, ID_CBITS)) {
        icon_picture p;
        if (image_file_load(GC_BITMAP, file, false, 0, 0, &p) >= 0 && p.colour) {
            if (s->dib) GlobalFree(s->dib);
            s->dib = p.colour;
        }
        if (p.mask) GlobalFree(p.mask);
    }
    if (parent_is_imagelist(n) && s->dib) imagelist_add(head[H_PARENT], s->dib, s->mask, head[H_CLASS] != GC_BITMAP);
    release_arrays(n);
    keep_picture(n);
}

void destroyed(int n) {
    // Freeing an empty slot changes nothing, so an object that never got a picture needs no test
    // of its own.
    if (n > 0 && size_t(n) < slots.size()) slot_free(&slots[size_t(n)]);
}

// ---- reading back ----

pocket* empty_matrix() { return pocket_alloc_matrix(ET_INT8, 0, 0); }

// Bits of an Icon's or Cursor's picture: deeper pictures through an exact 8-bit palette.
pocket* icon_bits(HGLOBAL dib, bool cmap) {
    auto* d = static_cast<uint8_t*>(GlobalLock(dib));
    size_t n = GlobalSize(dib);
    dib_layout l;
    // Above 8 bits a pixel there are no palette indices to return, so the picture is reduced
    // first. Bits and CMap are asked for in separate calls and each reduces anew; they fit
    // together only as long as the same block gives the same palette.
    bool deep = dib_layout_of(d, n, &l) && l.bpp > 8;
    HGLOBAL reduced = deep ? dib_reduce_to_8bit(d, n) : 0;
    GlobalUnlock(dib);
    // A picture that cannot be reduced answers with a 0 by 3 CMap and 0 by 0 Bits instead of an
    // error.
    if (deep && !reduced) return cmap ? pocket_alloc_matrix(ET_INT16, 0, 3) : empty_matrix();
    HGLOBAL use = reduced ? reduced : dib;
    d = static_cast<uint8_t*>(GlobalLock(use));
    n = GlobalSize(use);
    // the allocation may move nothing of ours: the block lies outside the workspace
    pocket* p = cmap ? image_cmap_of_dib(d, n) : image_bits_of_dib(d, n);
    GlobalUnlock(use);
    // Only the reduced copy is freed; dib still belongs to the slot.
    if (reduced) GlobalFree(reduced);
    return p ? p : empty_matrix();
}

// Since the answers come from the block, a Bitmap that was scaled gives the Bits of the scaled
// picture and not those it was made from. nullptr means that the picture has no answer for this
// property.
pocket* get(int n, int id) {
    int cls = gui_class_of(n);
    image_slot* s = realise(n);
    HGLOBAL dib = s ? s->dib : 0;
    switch (id) {
        case ID_BITS: case ID_CMAP: case ID_CBITS: {
            if (!dib) return id == ID_CMAP ? pocket_alloc_matrix(ET_INT16, 0, 3) : empty_matrix();
            // CBits hold colours and not indices, so they need no palette, and for an Icon or
            // Cursor they are read the same way as for a Bitmap.
            if (cls != GC_BITMAP && id != ID_CBITS) return icon_bits(dib, id == ID_CMAP);
            auto* d = static_cast<uint8_t*>(GlobalLock(dib));
            size_t size = GlobalSize(dib);
            pocket* p = id == ID_BITS ? image_bits_of_dib(d, size)
                        : id == ID_CMAP ? image_cmap_of_dib(d, size)
                                        : image_cbits_of_dib(d, size);
            GlobalUnlock(dib);
            return p ? p : empty_matrix();
        }
        case ID_MASK: {
            if (cls == GC_BITMAP) return nullptr;
            if (s && s->mask) {
                auto* d = static_cast<uint8_t*>(GlobalLock(s->mask));
                pocket* p = image_bits_of_dib(d, GlobalSize(s->mask));
                GlobalUnlock(s->mask);
                if (p) return p;
            }
            // no mask: all opaque, the picture's size or 32 × 32
            uint64_t rows = 32, cols = 32;
            dib_layout l;
            if (dib && dib_layout_of(static_cast<uint8_t*>(GlobalLock(dib)), GlobalSize(dib), &l))
                rows = uint64_t(l.height), cols = uint64_t(l.width);
            if (dib) GlobalUnlock(dib);
            pocket* p = pocket_alloc_matrix(ET_BOOLEAN, rows, cols);
            // Boolean elements are packed eight to a byte: 5 by 5 is 25 bits, cleared as (25 + 7)
            // / 8 = 4 bytes.
            memset(pocket_data(p), 0, (rows * cols + 7) / 8);
            return p;
        }
        case ID_SIZE: {
            dib_layout l;
            if (!dib || !dib_layout_of(static_cast<uint8_t*>(GlobalLock(dib)), GlobalSize(dib), &l)) {
                if (dib) GlobalUnlock(dib);
                // 0 0 is the answer only when no Size is stored with the object either.
                return gui_other_value(n, ID_SIZE) ? nullptr : gui_float_pair(0, 0);
            }
            GlobalUnlock(dib);
            return gui_float_pair(l.height, l.width);
        }
        case ID_HOTSPOT: return s ? gui_float_pair(s->hot_y, s->hot_x) : nullptr;
        case ID_KEEPBITS: return int_scalar_from_i64(keeps_bits(n) ? 1 : 0);
        case ID_STYLE: return cls == GC_ICON && !gui_other_value(n, ID_STYLE) ? gui_text_value(u"Small") : nullptr;
        default: return nullptr;
    }
}

// ---- methods ----

// The picture's file bytes for FileWrite into `encoded`; false when there is nothing to write.
bool file_bytes(int cls, image_slot* s) {
    encoded.clear();
    if (!s || !s->dib) return cls == GC_BITMAP;   // a Bitmap without a picture writes nothing, quietly
    auto* d = static_cast<uint8_t*>(GlobalLock(s->dib));
    size_t n = GlobalSize(s->dib);
    if (cls == GC_BITMAP) {
        encoded = bmp_file_bytes(d, n);
        GlobalUnlock(s->dib);
        return true;
    }
    dib_layout l;
    // Icons and Cursors are written with at most 8 bits a pixel, so a deeper picture has to be
    // reduced or the write is refused.
    HGLOBAL reduced = dib_layout_of(d, n, &l) && l.bpp > 8 ? dib_reduce_to_8bit(d, n) : 0;
    if (l.bpp > 8 && !reduced) {
        GlobalUnlock(s->dib);
        return false;
    }
    const uint8_t* pic = reduced ? static_cast<uint8_t*>(GlobalLock(reduced)) : d;
    size_t pn = reduced ? GlobalSize(reduced) : n;
    const uint8_t* m = s->mask ? static_cast<uint8_t*>(GlobalLock(s->mask)) : nullptr;
    // In the file's header the type is 1 for icons and 2 for cursors.
    encoded = icon_file_bytes(pic, pn, m, s->mask ? GlobalSize(s->mask) : 0, cls == GC_ICON ? 1 : 2, s->hot_x, s->hot_y);
    if (s->mask) GlobalUnlock(s->mask);
    if (reduced) GlobalUnlock(reduced), GlobalFree(reduced);
    GlobalUnlock(s->dib);
    return !encoded.empty();
}

// If the allocation raises an error, the bytes are still in encoded, where the next use clears
// them, and not in a local vector that might never be destroyed. shrink_to_fit then gives the
// memory back, which clear alone would keep.
pocket* bytes_value() {
    pocket* v = pocket_alloc(ET_INT8, 1, encoded.size());
    memcpy(pocket_data(v), encoded.data(), encoded.size());
    encoded.clear();
    encoded.shrink_to_fit();
    return v;
}

void file_write(int cls, int n) {
    image_slot* s = realise(n);
    if (!file_bytes(cls, s)) signal_error(ERR_DOMAIN, 0, 0, "bitmaps", __LINE__);
    // file_bytes reports success for a Bitmap without a picture, so this case has to leave before
    // the write.
    if (cls == GC_BITMAP && (!s || !s->dib)) return;
    word file = gui_other_value(n, ID_FILE);
    // A missing File counts as 2 and ends in the plain DOMAIN ERROR, while 1 gets the message
    // about the file type and 0 is success.
    int r = file ? image_file_write(cls, file, encoded.data(), encoded.size()) : 2;
    encoded.clear();
    if (r == 1)
        signal_error(ERR_DOMAIN, MSG_TEXT, 0, "bitmaps", __LINE__, u"This object cannot be saved to this type of file");
    if (r) signal_error(ERR_DOMAIN, 0, 0, "bitmaps", __LINE__);
}

// FileRead: the old picture stays unless a new one was loaded.
void file_read(int cls, int n) {
    word file = gui_other_value(n, ID_FILE);
    if (!file) missing_file();
    icon_picture p;
    int large = cls == GC_ICON && large_style(n) ? ICON_LOAD_LARGE : 0;
    int r = image_file_load(cls, file, !parent_is_imagelist(n), large, large, &p);
    // A load can succeed without giving a colour block. Nothing else holds p yet, so it is freed
    // before the error leaves this function.
    if (r < 0 || !p.colour) {
        icon_picture_free(&p);
        missing_file();
    }
    // slot_take frees the old picture together with its cached icon, so the next image_object_icon
    // makes one from the new blocks.
    image_slot* s = slot_take(n);
    s->dib = p.colour;
    s->mask = p.mask;
    if (cls == GC_CURSOR) s->hot_x = p.hot_x, s->hot_y = p.hot_y;
    else if (cls == GC_ICON) s->hot_x = s->hot_y = 16;
    release_arrays(n);
    picture_object_changed(n);
}

pocket* method(int n, int event, word, int* handled) {
    int cls = gui_class_of(n);
    switch (event) {
        case EV_FILEREAD: *handled = 1; file_read(cls, n); return nullptr;
        case EV_FILEWRITE: *handled = 1; file_write(cls, n); return nullptr;
        case EV_MAKEPNG: case EV_MAKEGIF: {
            // handled stays unset here, so MakePNG and MakeGIF count as handled for a Bitmap only.
            if (cls != GC_BITMAP) return nullptr;
            *handled = 1;
            image_encoder_lookup();
            image_slot* s = realise(n);
            bool gif = event == EV_MAKEGIF;
            encoded.clear();
            if (s && s->dib && (gif ? image_encoder_gif.found : image_encoder_png.found)) {
                auto* d = static_cast<uint8_t*>(GlobalLock(s->dib));
                encoded = gif ? gif_encode_dib(d, GlobalSize(s->dib)) : png_encode_dib(d, GlobalSize(s->dib));
                GlobalUnlock(s->dib);
            }
            // No picture, no encoder and a failed encoding all end here: MakeGIF signals a LIMIT
            // ERROR, MakePNG returns nothing.
            if (encoded.empty()) {
                if (gif) signal_error(ERR_LIMIT, 0, 0, "qdq", __LINE__);
                return nullptr;
            }
            return bytes_value();
        }
        default: return nullptr;
    }
}

const gui_class_hook bitmap_row = {stage, bitmap_commit, created, get, method, destroyed, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr};
const gui_class_hook icon_row = {stage, icon_commit, created, get, method, destroyed, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr};
const gui_class_hook cursor_row = {stage, cursor_commit, created, get, method, destroyed, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr};

// ---- I-beam 2032 ----

error_hook_fn outer_error_hook = nullptr;

// Runs when an error ends the making of the Bitmap. The block is freed only if create_picture has
// not taken it. This hook stood in the place of the outer one, so it puts that back and calls it
// too.
void drop_bytes_picture(uint32_t code) {
    if (bytes_picture) GlobalFree(bytes_picture);
    bytes_picture = 0;
    one_shot_error_hook = outer_error_hook;
    if (outer_error_hook) outer_error_hook(code);
}

// Hands the decoded picture to ⎕NEW through bytes_picture, which create_picture takes before it
// looks at any property. The bytes are read straight out of Rarg, so they must be decoded before
// Rarg is released.
void bitmap_from_bytes_ibeam() {
    word r = Rarg.pocket;
    if (!is_pocket_word(r) || pocket_kind_of(as_pocket(r)) != KIND_SIMPLE_ARRAY || pocket_rank(as_pocket(r)) != 1 ||
        pocket_type(as_pocket(r)) != ET_INT8)
        signal_error(ERR_DOMAIN, 0, 0, "bitmaps", __LINE__);
    HGLOBAL dib = dib_from_image_bytes(static_cast<const uint8_t*>(pocket_data(as_pocket(r))),
                                       size_t(pocket_element_count(as_pocket(r))), true);
    if (!dib) signal_error(ERR_DOMAIN, 0, 0, "bitmaps", __LINE__);
    if (bytes_picture) GlobalFree(bytes_picture);
    bytes_picture = dib;
    outer_error_hook = one_shot_error_hook;
    one_shot_error_hook = drop_bytes_picture;
    // ⎕NEW of the class by name: an unnamed Bitmap made from the picture
    temps_node box;
    temps_push(&box, pocket_alloc(ET_NESTED, 1, 1));
    gui_items(box.pocket)[0] = as_word(gui_text_value(u"Bitmap"));
    temps_pop(&box);
    release_register(Rarg);
    // Rarg takes over the box's reference, which is why box is popped above but not released.
    Rarg.pocket = box.pocket;
    quad_new();
    one_shot_error_hook = outer_error_hook;
    // Still set only if no creation took the block.
    if (bytes_picture) GlobalFree(bytes_picture);
    bytes_picture = 0;
}

}  // namespace

namespace {
// Holds the encoder's vector in a frame no error crosses.
uint8_t* encoded_copy(HGLOBAL dib, bool gif, uint64_t* count) {
    auto* d = static_cast<uint8_t*>(GlobalLock(dib));
    std::vector<uint8_t> e = gif ? gif_encode_dib(d, GlobalSize(dib)) : png_encode_dib(d, GlobalSize(dib));
    GlobalUnlock(dib);
    if (e.empty()) return nullptr;
    // Allocated with malloc because the bytes outlive this frame and pass to the caller. If malloc
    // fails the result is nullptr and count keeps the 0 that bitmap_object_encode put there.
    auto* b = static_cast<uint8_t*>(malloc(e.size()));
    if (b) memcpy(b, e.data(), e.size()), *count = e.size();
    return b;
}
}  // namespace

uint8_t* bitmap_object_encode(int n, bool gif, uint64_t* count) {
    *count = 0;
    if (gui_class_of(n) != GC_BITMAP) return nullptr;
    image_encoder_lookup();
    if (!(gif ? image_encoder_gif.found : image_encoder_png.found)) return nullptr;
    image_slot* s = realise(n);
    return s && s->dib ? encoded_copy(s->dib, gif, count) : nullptr;
}

// The block stays the slot's: callers must not free it, and it is good only until the picture is
// next changed or its object destroyed.
HGLOBAL image_object_dib(int n) {
    image_slot* s = realise(n);
    return s ? s->dib : 0;
}

HGLOBAL image_object_mask(int n) {
    image_slot* s = realise(n);
    return s ? s->mask : 0;
}

HICON image_object_icon(int n) {
    image_slot* s = realise(n);
    int32_t* h = gui_head(n);
    if (!s || !s->dib || !h || h[H_CLASS] == GC_BITMAP) return 0;
    // The handle is made once and then shared by later calls. change_picture and slot_free destroy
    // it, so callers only borrow it.
    if (s->icon) return s->icon;
    std::vector<uint32_t> px, mpx;
    int w, hh, mw = 0, mh = 0;
    bool ok = dib_to_argb(static_cast<uint8_t*>(GlobalLock(s->dib)), GlobalSize(s->dib), &px, &w, &hh);
    GlobalUnlock(s->dib);
    if (!ok) return 0;
    // A missing, unreadable or differently sized mask is replaced by an all-black one, and black
    // in an icon's mask means opaque.
    if (!s->mask || !dib_to_argb(static_cast<uint8_t*>(GlobalLock(s->mask)), GlobalSize(s->mask), &mpx, &mw, &mh) ||
        mw != w || mh != hh)
        mpx.assign(px.size(), 0xFF000000);   // opaque
    if (s->mask) GlobalUnlock(s->mask);
    HBITMAP colour = CreateBitmap(w, hh, 1, 32, px.data()), mask = CreateBitmap(w, hh, 1, 32, mpx.data());
    ICONINFO info{h[H_CLASS] == GC_ICON, uint32_t(s->hot_x), uint32_t(s->hot_y), mask, colour};
    s->icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies of both bitmaps, so these can go at once.
    DeleteObject(colour);
    DeleteObject(mask);
    return s->icon;
}

// Each call makes a new 32-bit bitmap, which the caller has to delete. It is a copy, so what is
// drawn on it reaches the object only through bitmap_store_drawn.
HBITMAP bitmap_object_surface(int n) {
    HGLOBAL dib = image_object_dib(n);
    if (!dib) return 0;
    std::vector<uint32_t> px;
    int w, h;
    bool ok = dib_to_argb(static_cast<uint8_t*>(GlobalLock(dib)), GlobalSize(dib), &px, &w, &h);
    GlobalUnlock(dib);
    return ok ? CreateBitmap(w, h, 1, 32, px.data()) : 0;
}

void bitmap_store_drawn(int n, HBITMAP drawn) {
    image_slot* s = realise(n);
    int w, h;
    const std::vector<uint32_t>* px = gdi_bitmap_pixels(drawn, &w, &h);
    if (!s || !px) return;
    dib_layout l;
    // A 32-bit picture stays 32-bit and any other becomes 24-bit, so an 8-bit Bitmap has no
    // palette of its own after it was drawn on. The new block is made before the old one is freed,
    // so a failure leaves the picture as it was.
    bool deep = s->dib && dib_layout_of(static_cast<uint8_t*>(GlobalLock(s->dib)), GlobalSize(s->dib), &l) && l.bpp == 32;
    if (s->dib) GlobalUnlock(s->dib);
    HGLOBAL d = dib_from_argb(px->data(), w, h, deep ? 32 : 24);
    if (!d) return;
    if (s->dib) GlobalFree(s->dib);
    s->dib = d;
    picture_object_changed(n);
    keep_picture(n);
}

// Pictures can be waiting in made and bytes_picture as well as in the slots, so all three are
// emptied. Clearing the slots also keeps a later object with the same number and serial from
// finding an old picture.
void image_objects_reset() {
    for (image_slot& s : slots) slot_free(&s);
    slots.clear();
    slot_free(&made);
    if (bytes_picture) GlobalFree(bytes_picture);
    bytes_picture = 0;
}

void image_objects_install() {
    gui_class_hook_set(GC_BITMAP, &bitmap_row);
    gui_class_hook_set(GC_ICON, &icon_row);
    gui_class_hook_set(GC_CURSOR, &cursor_row);
    ibeam_install(2032, bitmap_from_bytes_ibeam);
}
