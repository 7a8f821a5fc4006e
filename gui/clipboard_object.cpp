// The Clipboard class: its properties put text, rich text, pictures,
// palettes and arrays on the clipboard, all the formats of one ⎕WC or ⎕WS
// together, and read them back from whatever the clipboard holds now.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "image_arrays.h"
#include "image_objects.h"
#include "metafile_object.h"
#include "metafile_records.h"
#include "root.h"
#include "clipboard_value_hooks.h"
#include "clipboard_viewer.h"
#include "../platform/clipboard/clipboard_pictures.h"
#include "../platform/gdi/gdi_dib.h"
#include "../platform/imaging/wmf_file.h"

namespace {

constexpr int GC_CLIPBOARD = 29, GC_BITMAP = 25, GC_METAFILE = 32;
enum : int { ID_FORMATS = 180, ID_TEXT = 181, ID_BITS = 182, ID_CMAP = 183, ID_BITMAP = 184, ID_CBITS = 185,
             ID_METAFILE = 186, ID_METAFILEOBJ = 187, ID_PICTURE = 188, ID_ARRAY = 189, ID_RTFTEXT = 225 };
enum : int { C_TEXT, C_RTF, C_BITMAP, C_PICTURE, C_BITS, C_CMAP, C_CBITS, C_METAFILE, C_METAFILEOBJ, C_ARRAY, C_COUNT };
// Entry i is the property id of slot i, so the order must follow the C_ enumeration. C_ARRAY stays
// last because commit takes the slots before it as those that need the clipboard opened.
const int IDS[C_COUNT] = {ID_TEXT, ID_RTFTEXT,  ID_BITMAP,   ID_PICTURE,      ID_BITS,
                          ID_CMAP, ID_CBITS,    ID_METAFILE, ID_METAFILEOBJ,  ID_ARRAY};

// Values wait here between stage and commit without a reference of their own; commit takes the
// references. given tells a property that was set from one that was not.
word staged[C_COUNT];
bool given[C_COUNT];

unsigned rtf_format() {
    static unsigned f = RegisterClipboardFormatW(u"Rich Text Format");
    return f;
}

// ---- putting ----

void put_block(unsigned format, const void* p, size_t n) {
    // GHND gives a moveable, zeroed block, the kind the clipboard takes. Empty data still gets one
    // byte, so that the format can be offered.
    HGLOBAL h = GlobalAlloc(GHND, n ? n : 1);
    if (!h) return;
    if (n) memcpy(GlobalLock(h), p, n), GlobalUnlock(h);
    // Once this succeeds the system owns the block, which is why it is not freed here.
    SetClipboardData(format, h);
}

void put_text(word v) {
    uint64_t n;
    char16_t* t = gui_text16_alloc(v, &n);
    if (!t) return;
    // The terminating zero goes along: five characters make 12 bytes.
    put_block(CF_UNICODETEXT, t, (n + 1) * 2);
    free(t);
}

// Exactly the characters, one byte each, in a block of twice their count.
uint32_t char_code(word v, uint64_t i) {
    const void* d = pocket_data(as_pocket(v));
    switch (pocket_type(as_pocket(v))) {
        case ET_CHAR8: case ET_WCHAR8: return static_cast<const uint8_t*>(d)[i];
        case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
        case ET_WCHAR32: return static_cast<const uint32_t*>(d)[i];
        // One past the last Unicode code point, so an element that is no character fails commit's
        // test for codes above 255.
        default: return 0x110000;
    }
}

void put_rtf(word v) {
    uint64_t n = gui_count(v);
    // The block is zeroed, so the unused half ends the text: 10 characters take 20 bytes, and
    // rtf_value stops at the first zero and reads 10 back.
    HGLOBAL h = GlobalAlloc(GHND, n ? 2 * n : 1);
    if (!h) return;
    auto* b = static_cast<uint8_t*>(GlobalLock(h));
    // commit has already refused codes above 255, so the narrowing loses nothing.
    for (uint64_t i = 0; i < n; i++) b[i] = uint8_t(char_code(v, i));
    GlobalUnlock(h);
    SetClipboardData(rtf_format(), h);
}

// Gives 0 when the DIB cannot be laid out or has no colour table; callers then put no palette on
// the clipboard. The caller owns the palette until the clipboard takes it.
HPALETTE palette_of_dib(HGLOBAL dib) {
    auto* d = static_cast<uint8_t*>(GlobalLock(dib));
    dib_layout l;
    HPALETTE p = 0;
    if (dib_layout_of(d, GlobalSize(dib), &l) && l.colours) {
        // LOGPALETTE declares a single entry, so this struct repeats its layout with room for 256.
        // 0x300 is the version CreatePalette expects.
        struct {
            uint16_t v, n;
            PALETTEENTRY e[256];
        } lp{0x300, uint16_t(l.colours), {}};
        for (uint32_t i = 0; i < l.colours; i++) {
            // A DIB's colour table follows its header in four-byte entries of blue, green, red and
            // a spare byte, so red is read from t[2].
            const uint8_t* t = d + l.header + 4 * i;
            lp.e[i] = {t[2], t[1], t[0], 0};
        }
        p = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    }
    GlobalUnlock(dib);
    return p;
}

HBITMAP device_bitmap_of(HGLOBAL dib) {
    std::vector<uint32_t> px;
    int w, h;
    bool ok = dib_to_argb(static_cast<uint8_t*>(GlobalLock(dib)), GlobalSize(dib), &px, &w, &h);
    GlobalUnlock(dib);
    // CreateBitmap copies the pixels, so the vector may go when the function returns. A DIB that
    // cannot be decoded gives 0.
    return ok ? CreateBitmap(w, h, 1, 32, px.data()) : 0;
}

void put_bitmap_object(word v) {
    int k = gui_object_of_value(v);
    int32_t* h = k ? gui_head(k) : nullptr;
    // A value that names no object, or one of another class, is passed over without an error.
    if (!h || h[H_CLASS] != GC_BITMAP) return;
    HGLOBAL dib = image_object_dib(k);
    if (!dib) return;
    if (HBITMAP b = device_bitmap_of(dib)) SetClipboardData(CF_BITMAP, b);
    if (HPALETTE p = palette_of_dib(dib)) SetClipboardData(CF_PALETTE, p);
    // The clipboard takes over what it is given, so it gets a copy and the DIB from
    // image_object_dib is left alone.
    if (HGLOBAL c = global_copy(dib)) SetClipboardData(CF_DIB, c);
}

// A Metafile object's picture as a metafile picture: its extent in 0.01 mm
// and a copy of the metafile, which the clipboard deletes with the block.
void put_metafile_object(word v) {
    int k = gui_object_of_value(v);
    int32_t* h = k ? gui_head(k) : nullptr;
    if (!h || h[H_CLASS] != GC_METAFILE) return;
    HMETAFILE mf = metafile_close(k);
    if (!mf) return;
    int w = 0, ht = 0;
    metafile_extent(k, &w, &ht);
    // An inch is 2540 hundredths of a millimetre, so an extent of WMF_SCREEN_DPI units gives 2540.
    // Multiplying before dividing keeps the precision that an integer quotient would lose.
    METAFILEPICT pict{MM_ANISOTROPIC, w * 2540 / WMF_SCREEN_DPI, ht * 2540 / WMF_SCREEN_DPI, CopyMetaFileW(mf, nullptr)};
    if (!pict.hMF) return;
    HGLOBAL b = GlobalAlloc(GHND, sizeof pict);
    if (!b) {
        // No block will carry the copy to the clipboard, so it has to be deleted here.
        DeleteMetaFile(pict.hMF);
        return;
    }
    memcpy(GlobalLock(b), &pict, sizeof pict);
    GlobalUnlock(b);
    SetClipboardData(CF_METAFILEPICT, b);
}

// The drawing records of the metafile on the clipboard; an empty matrix without one.
pocket* metafile_value() {
    HMETAFILE copy = 0;
    if (OpenClipboard(0)) {
        if (HGLOBAL b = GetClipboardData(CF_METAFILEPICT); b && GlobalSize(b) >= sizeof(METAFILEPICT)) {
            METAFILEPICT pict;
            memcpy(&pict, GlobalLock(b), sizeof pict);
            GlobalUnlock(b);
            // The metafile in the block belongs to the clipboard, so it is copied while the
            // clipboard is still open.
            copy = CopyMetaFileW(pict.hMF, nullptr);
        }
        CloseClipboard();
    }
    if (!copy) return pocket_alloc_matrix(ET_INT8, 0, 0);
    // the copy goes before the records are made into arrays, which may signal
    static HMETAFILE held = 0;
    // When metafile_to_records signals, control does not come back to the delete below. The static
    // handle lets the next call delete that copy, so at most one is left over.
    if (held) DeleteMetaFile(held);
    held = copy;
    pocket* v = metafile_to_records(held);
    DeleteMetaFile(held);
    held = 0;
    return v;
}

// Bits, CMap and CBits as the image checks left them.
void put_pictures(word bits, word cmap, word cbits, int64_t top) {
    // Bits with CMap make one DIB that yields both palette and bitmap. This case returns early, so
    // CBits given as well are not looked at.
    if (bits && cmap) {
        HGLOBAL dib = image_dib_from_bits(bits, cmap, image_colours_of_index(top));
        if (!dib) return;
        if (HPALETTE p = palette_of_dib(dib)) SetClipboardData(CF_PALETTE, p);
        if (HBITMAP b = device_bitmap_of(dib)) SetClipboardData(CF_BITMAP, b);
        GlobalFree(dib);
        return;
    }
    if (cmap) {
        // a palette of the colour count its rows need
        uint64_t rows, cols;
        image_matrix_shape(cmap, &rows, &cols);
        // The highest index is one less than the rows: 16 rows ask for the colours that index 15
        // needs. An answer of 0 falls back to 256.
        int n = image_colours_of_index(int64_t(rows) - 1);
        // Building a DIB needs a picture as well as a colour map. A blank 8 by 8 one serves, its
        // 64 bits being the 8 bytes cleared below; only the palette made from it is kept.
        word mark = as_word(pocket_alloc_matrix(ET_BOOLEAN, 8, 8));
        memset(pocket_data(as_pocket(mark)), 0, 8);
        HGLOBAL dib = image_dib_from_bits(mark, cmap, n ? n : 256);
        release_slot(&mark);
        if (dib) {
            if (HPALETTE p = palette_of_dib(dib)) SetClipboardData(CF_PALETTE, p);
            GlobalFree(dib);
        }
    }
    // Reached without Bits and CMap together. When both Bits and CBits are given, CBits come
    // second and their bitmap replaces the first, since the clipboard holds one item per format.
    for (word v : {bits, cbits}) {
        if (!v) continue;
        HGLOBAL dib = v == bits ? image_dib_from_bits(bits, 0, image_colours_of_index(top)) : image_dib_from_cbits(cbits);
        if (!dib) continue;
        if (HBITMAP b = device_bitmap_of(dib)) SetClipboardData(CF_BITMAP, b);
        GlobalFree(dib);
    }
}

// ---- staging ----

void stage(int id, word v) {
    // A negative id starts a new round by forgetting whatever was staged before.
    if (id < 0) {
        for (int i = 0; i < C_COUNT; i++) staged[i] = 0, given[i] = false;
        return;
    }
    for (int i = 0; i < C_COUNT; i++)
        if (IDS[i] == id) staged[i] = v, given[i] = true;
}

bool is_char_value(word v) {
    return is_pocket_word(v) && (gui_is_text(v) || (pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY &&
                                                    (element_type_table[pocket_type(as_pocket(v))].class_bits & ETC_CHAR)));
}

// Accepts characters up to a matrix, or a nested vector whose items are character scalars or
// vectors. A character array of rank 3 gives RANK, a number among the items DOMAIN. The tests run
// in this order because rank and items may be read only once the word is known to be a pocket.
void check_text(word v) {
    if (is_char_value(v)) {
        if (pocket_rank(as_pocket(v)) > 2) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
        return;
    }
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (pocket_rank(as_pocket(v)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    for (uint64_t i = 0; i < gui_count(v); i++) {
        word item = gui_items(v)[i];
        if (!is_char_value(item)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        if (pocket_rank(as_pocket(item)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    }
}

// Runs after the properties have been staged and handles them as one change: it holds the values,
// checks them, and only then empties and fills the clipboard.
void commit(int) {
    // Each staged array gets a reference and a temps node, so it stays alive, and reachable
    // through its node, during the calls below. Values that are not pockets leave a null slot.
    temps_node h[C_COUNT];
    for (int i = 0; i < C_COUNT; i++)
        temps_push(&h[i], given[i] && is_pocket_word(staged[i]) ? add_ref(as_pocket(staged[i])) : nullptr);
    bool any = false;
    for (int i = 0; i < C_COUNT; i++) any |= given[i];
    if (!any) {
        // The nodes are popped in the reverse of the order they were pushed in.
        for (int i = C_COUNT - 1; i >= 0; i--) temps_pop(&h[i]);
        return;
    }
    // everything is checked before the clipboard changes
    if (h[C_TEXT].pocket) check_text(h[C_TEXT].pocket);
    if (word r = h[C_RTF].pocket) {
        if (!is_char_value(r)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        if (pocket_rank(as_pocket(r)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
        for (uint64_t i = 0; i < gui_count(r); i++)
            if (char_code(r, i) > 255) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    }
    // The result for Bits feeds the CMap check, so Bits must be checked first. -1 stands for no
    // Bits.
    int64_t top = -1;
    if (h[C_BITS].pocket) top = image_check_bits(h[C_BITS].pocket, true);
    if (h[C_CBITS].pocket) image_check_bits(h[C_CBITS].pocket, false);
    if (h[C_CMAP].pocket) image_check_cmap(h[C_CMAP].pocket, top);
    // Array has its own route further down, so setting it alone does not open or empty the
    // clipboard here.
    bool others = false;
    for (int i = 0; i < C_ARRAY; i++) others |= given[i];
    if (others) {
        if (!OpenClipboard(0)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        // Emptied once, before the first put: emptying it later would throw away formats already
        // added.
        EmptyClipboard();
        if (h[C_TEXT].pocket) put_text(h[C_TEXT].pocket);
        if (h[C_RTF].pocket) put_rtf(h[C_RTF].pocket);
        if (h[C_BITMAP].pocket) put_bitmap_object(h[C_BITMAP].pocket);
        // Bitmap and Picture fill the same formats, so when both are given Picture, coming second,
        // replaces what they share.
        if (h[C_PICTURE].pocket) put_bitmap_object(h[C_PICTURE].pocket);
        if (h[C_METAFILE].pocket) put_metafile_object(h[C_METAFILE].pocket);
        if (h[C_METAFILEOBJ].pocket) put_metafile_object(h[C_METAFILEOBJ].pocket);
        if (h[C_BITS].pocket || h[C_CMAP].pocket || h[C_CBITS].pocket)
            put_pictures(h[C_BITS].pocket, h[C_CMAP].pocket, h[C_CBITS].pocket, top);
        CloseClipboard();
    }
    if (h[C_ARRAY].pocket) {
        // Called only after the clipboard is closed again. A nonzero answer is an error number and
        // is signalled as it stands; it is LIMIT while no layer has filled the table.
        int e = clipboard_value_offer(h[C_ARRAY].pocket);
        if (e) signal_error(uint32_t(e), 0, 0, "qwind1", __LINE__);
    }
    for (int i = C_COUNT - 1; i >= 0; i--) temps_pop(&h[i]);
    for (int i = 0; i < C_COUNT; i++) release_slot(&h[i].pocket);
}

// ---- reading ----

pocket* empty_matrix() { return pocket_alloc_matrix(ET_INT8, 0, 0); }

// A block's bytes copied out before the clipboard closes (a process-heap
// copy the caller frees), at most its own size.
uint8_t* copy_block(unsigned format, size_t* n) {
    *n = 0;
    // Null means that the clipboard could not be opened, the format is absent or memory ran out. A
    // block of size 0 still gives a pointer, with n at 0.
    if (!OpenClipboard(0)) return nullptr;
    HGLOBAL h = GetClipboardData(format);
    uint8_t* out = nullptr;
    if (h) {
        size_t size = GlobalSize(h);
        out = static_cast<uint8_t*>(malloc(size ? size : 1));
        // The handle stays the clipboard's, so its bytes must be copied before CloseClipboard and
        // the handle is not freed.
        if (out) memcpy(out, GlobalLock(h), size), GlobalUnlock(h), *n = size;
    }
    CloseClipboard();
    return out;
}

pocket* text_value() {
    size_t n;
    uint8_t* b = copy_block(CF_UNICODETEXT, &n);
    if (!b) return add_ref(shared_empty_char());
    auto* t = reinterpret_cast<char16_t*>(b);
    size_t units = 0;
    while (units < n / 2 && t[units]) units++;
    // the block is freed first: the value's allocation may signal
    char16_t* copy = static_cast<char16_t*>(malloc((units + 1) * 2));
    if (copy) memcpy(copy, t, units * 2);
    free(b);
    if (!copy) return add_ref(shared_empty_char());
    // one line is a simple vector
    bool lines = false;
    // Only a CR directly followed by LF makes several lines; either alone does not. Writing i + 1
    // < units rather than units - 1 keeps an empty text from wrapping round.
    for (size_t i = 0; i + 1 < units && !lines; i++) lines = copy[i] == u'\r' && copy[i + 1] == u'\n';
    pocket* v = edit_text_value(copy, units, lines, false, false);
    free(copy);
    return v;
}

pocket* rtf_value() {
    size_t n;
    uint8_t* b = copy_block(rtf_format(), &n);
    if (!b) return add_ref(shared_empty_char());
    size_t k = 0;
    while (k < n && b[k]) k++;
    pocket* v = nullptr;
    // nothing here signals before the copy is freed
    char* chars = static_cast<char*>(malloc(k + 1));
    if (chars) memcpy(chars, b, k);
    free(b);
    if (!chars) return add_ref(shared_empty_char());
    v = pocket_alloc(ET_CHAR8, 1, k);
    memcpy(pocket_data(v), chars, k);
    free(chars);
    return v;
}

pocket* picture_value(int id) {
    size_t n;
    // CMap prefers the clipboard's palette. Without one it falls through to the colour table of
    // the DIB, as the other ids do.
    if (id == ID_CMAP) {
        if (!OpenClipboard(0)) return empty_matrix();
        HPALETTE p = IsClipboardFormatAvailable(CF_PALETTE) ? GetClipboardData(CF_PALETTE) : 0;
        unsigned count = p ? GetPaletteEntries(p, 0, 0, nullptr) : 0;
        PALETTEENTRY e[256];
        // The count comes from whoever made the palette, so it is capped at the buffer's size.
        if (count > 256) count = 256;
        if (p) GetPaletteEntries(p, 0, count, e);
        CloseClipboard();
        if (p) {
            // A level runs from 0 to 255 and would not fit a signed byte, hence 16-bit elements.
            pocket* v = pocket_alloc_matrix(ET_INT16, count, 3);
            v->flags |= FLAG_NO_SQUEEZE;
            auto* o = static_cast<int16_t*>(pocket_data(v));
            for (unsigned i = 0; i < count; i++) o[3 * i] = e[i].peRed, o[3 * i + 1] = e[i].peGreen, o[3 * i + 2] = e[i].peBlue;
            return v;
        }
    }
    uint8_t* b = copy_block(CF_DIB, &n);
    if (!b) return empty_matrix();
    // the copy lies outside the workspace: allocating moves nothing of it
    pocket* v = id == ID_BITS ? image_bits_of_dib(b, n) : id == ID_CBITS ? image_cbits_of_dib(b, n) : image_cmap_of_dib(b, n);
    free(b);
    return v ? v : empty_matrix();
}

pocket* formats_value() {
    // The names added below are seven different ones and add drops repeats, so eight places are
    // enough. A bitmap and a DIB together, for instance, still list Bits and CBits once.
    const char16_t* names[8];
    int count = 0;
    auto add = [&](const char16_t* s) {
        for (int i = 0; i < count; i++)
            if (!std::u16string(names[i]).compare(s)) return;
        names[count++] = s;
    };
    if (OpenClipboard(0)) {
        for (unsigned f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
            if (f == CF_TEXT || f == CF_UNICODETEXT) add(u"Text");
            else if (f == CF_BITMAP || f == CF_DIB) add(u"Bits"), add(u"CBits");
            else if (f == CF_METAFILEPICT) add(u"Metafile");
            else if (f == CF_PALETTE) add(u"CMap");
            else if (f == rtf_format()) add(u"RTFText");
            else if (clipboard_value_format(f)) add(u"Array");
        }
        CloseClipboard();
    }
    if (!count) return add_ref(shared_empty_char());
    temps_node out;
    temps_push(&out, pocket_alloc(ET_NESTED, 1, uint64_t(count)));
    // The cells get counted zeros first, so the array is well formed while the texts are being
    // allocated.
    for (int i = 0; i < count; i++) gui_items(out.pocket)[i] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < count; i++) {
        pocket* t = gui_text_value(names[i]);
        // The cell's address is taken after the text has been made, because allocating may move
        // the array; out.pocket is read afresh for that reason.
        word* cell = &gui_items(out.pocket)[i];
        release_slot(cell);
        *cell = as_word(t);
    }
    temps_pop(&out);
    return as_pocket(out.pocket);
}

pocket* get(int, int id) {
    switch (id) {
        case ID_TEXT: return text_value();
        case ID_RTFTEXT: return rtf_value();
        case ID_BITS: case ID_CBITS: case ID_CMAP: return picture_value(id);
        case ID_FORMATS: return formats_value();
        // These two can be set but not read. signal_error does not return, so control does not run
        // on into the metafile case.
        case ID_BITMAP: case ID_PICTURE: signal_error(ERR_DOMAIN, 0, 0, "clip", __LINE__);
        case ID_METAFILE: case ID_METAFILEOBJ: return metafile_value();
        case ID_ARRAY: {
            pocket* v = clipboard_value_read();
            if (!v) signal_error(ERR_DOMAIN, 0, 0, "clip", __LINE__);
            return v;
        }
        default: return nullptr;
    }
}

// each Clipboard object hears of changes through the one viewer
void created(int) { start_clipboard_viewer(); }

const gui_class_hook clipboard_row = {stage, commit, created, get, nullptr, nullptr, clipboard_viewer_keeps_waiting,
                                      nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

void clipboard_object_install() {
    // Registers the rich text format at installation; later calls return the number kept in the
    // static.
    rtf_format();
    // what lies on the clipboard when the process ends is freed with it
    static bool at_exit = false;
    // atexit returns 0 on success, so the flag is set only then: repeated installs register the
    // reset once, and a failed try is made again.
    if (!at_exit) at_exit = !atexit(clipboard_reset);
    gui_class_hook_set(GC_CLIPBOARD, &clipboard_row);
}
