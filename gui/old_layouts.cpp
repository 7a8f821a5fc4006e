// GUI object records saved in the older layouts (kind-5 object pockets with
// link words and a data area, and their property records) brought to the
// current sizes and encodings while an image loads or an object revives.
#include "old_layouts.h"
#include <algorithm>
#include <cstring>
#include "gui_model.h"
#include "heap.h"
#include "names.h"
#include "nspath.h"
#include "si.h"
#include "sysvars.h"
#include "ws_gui_upgrade.h"

namespace {

// Brings saved object records up to the current layout. A record holds its links from word 5 on,
// as many as word 4 says, and then a data area that starts with the kind and class.
// gui_object_revive goes down a tree of objects: each record is upgraded, then its children, and
// then the metafile, grid and handler fixups run on it. A rebuild puts a new pocket in the object
// table, so code that goes on afterwards fetches the pocket again by object number.
// gui_old_layouts_install connects the separate passes over instances and image lists.
constexpr uint64_t OBJECT_FLAGS = 0x5085, PROPERTY_FLAGS = 0x50E5;
constexpr unsigned FUNCTION_KIND = KIND_TOKEN_POCKET;
constexpr int PROPERTY_SLOTS = 6;
constexpr uint64_t PROPERTY_AREA_WORD = 11, PROPERTY_AREA_BYTES = 32;   // bytes 88-119
constexpr int ACTION_FN_VALUE = 101;
constexpr int KIND_METAFILE = 32, KIND_IMAGE_LIST = 54, CLASS_GRID = 43, GRID_LINKS = 50;
// Handler list entries.
constexpr int E_NEXT = 3, E_VALUE = 6, E_ACTION = 8;

// Tuned to the record layouts: link words per class and data words per kind.
int link_count_of(int cls) {
    switch (cls) {
        case GC_ROOT: return 8;
        case CLASS_GRID: return GRID_LINKS;
        default: return 10;
    }
}

int required_data_words(int kind, int) {
    // A record with fewer data words than this is rebuilt by gui_record_upgrade; the class plays
    // no part.
    switch (kind) {
        case 3: case 16: case KIND_IMAGE_LIST: return 6;
        case KIND_METAFILE: return 7;
        case 24: return 9;
        default: return 13;
    }
}

bool has_property_area(int cls) {
    switch (cls) {
        case 0: case 1: case 3: case 11: case 24: case 25: case 32: case 35: case 36: case 37: case 41: case 42:
        case 43: case 44: case 59: case 75: return true;
        default: return false;
    }
}

// Object numbers start at 1, so object 1 sits in item 0. The answer is null when the table lacks
// the expected shape or the number is out of range, which is also how release_instance_objects
// finds the end.
word* entry_cell(int i) {
    word t = root_slot(RS_GUI_OBJECTS);
    if (!is_pocket_word(t) || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY || i < 1) return nullptr;
    if (pocket_element_count(as_pocket(t)) <= uint64_t(T_OBJECTS)) return nullptr;
    word o = gui_items(t)[T_OBJECTS];
    if (!is_pocket_word(o) || pocket_kind_of(as_pocket(o)) != KIND_NESTED_ARRAY) return nullptr;
    if (uint64_t(i) > pocket_element_count(as_pocket(o))) return nullptr;
    return &gui_items(o)[i - 1];
}

pocket* cell_pocket(word* cell) { return cell && is_pocket_word(*cell) ? as_pocket(*cell) : nullptr; }

uint64_t links_of(pocket* p) { return pword(p, 4); }

void set_word(pocket* p, uint64_t at, pocket* v) { store_counted(&pword(p, at), as_word(v)); }

pocket* nested_of_zeros(uint64_t n) {
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    // Each item holds its own reference to the shared zero, so that it can be released when
    // another value replaces it.
    for (uint64_t k = 0; k < n; k++) gui_items(as_word(v))[k] = as_word(add_ref(shared_zero()));
    return v;
}

// A fresh object pocket of the current layout: links and data zero, data
// bytes 0 and 1 the kind and class.
pocket* new_object_pocket(int kind, int cls) {
    uint64_t n = uint64_t(link_count_of(cls)), d = uint64_t(required_data_words(kind, cls));
    word* b = getspace(5 + n + d);
    b[1] = 1;
    b[2] = OBJECT_FLAGS;
    memset(b + 3, 0, (2 + n + d) * sizeof(word));
    // The link count must be in place before old_record_data is used, as that finds the data area
    // by it. A default record has 5 + 10 + 13 = 28 words.
    b[4] = n;
    pocket* p = reinterpret_cast<pocket*>(b);
    old_record_data(p)[0] = uint8_t(kind);
    old_record_data(p)[1] = uint8_t(cls);
    return p;
}

pocket* new_property_record(int cls) {
    // Without the area the record is 11 words long, so the area, where a class has one, begins at
    // word 11.
    uint64_t words = 5 + PROPERTY_SLOTS + (has_property_area(cls) ? PROPERTY_AREA_BYTES / 8 : 0);
    word* b = getspace(words);
    b[1] = 1;
    b[2] = PROPERTY_FLAGS;
    memset(b + 3, 0, (words - 3) * sizeof(word));
    b[4] = PROPERTY_SLOTS;
    return reinterpret_cast<pocket*>(b);
}

bool has_area(pocket* r) {
    return r && (r->flags & 0xFFFF) == PROPERTY_FLAGS &&
           pocket_block_words(r) >= PROPERTY_AREA_WORD + PROPERTY_AREA_BYTES / 8;
}

// The pocket an owner leads to whose word 5 names the object.
word* owner_slot(pocket* owner) {
    // Three shapes of owner: a namespace reference leads to the GUI word of its target, a system
    // variable to the pocket in its slot, and anything else to the pocket in its own word 5. A
    // broken chain gives null.
    if ((owner->flags & 0xFFFF) == NS_REF_FLAGS) {
        pocket* ns = is_pocket_word(pword(owner, REF_TARGET)) ? as_pocket(pword(owner, REF_TARGET)) : nullptr;
        return ns ? &pword(ns, NS_GUI) : nullptr;
    }
    word* holder;
    if ((owner->flags & 0xF000) == 0xF000) {
        holder = sysvar_slot_quiet(int((owner->flags >> 4) & 0x3F));
    } else {
        holder = &pword(owner, 5);
    }
    if (!holder || !is_pocket_word(*holder)) return nullptr;
    return &pword(as_pocket(*holder), 5);
}

// The neighbours of the old pocket come to the new one.
void repoint_neighbours(pocket* old, pocket* nw) {
    // Word 9 is the first child, word 3 the next sibling, word 5 the previous one and word 7 the
    // parent. A child without a parent link is left so.
    for (word c = pword(old, 9); is_pocket_word(c); c = pword(as_pocket(c), 3))
        if (pword(as_pocket(c), 7)) set_word(as_pocket(c), 7, nw);
    if (is_pocket_word(pword(old, 5))) set_word(as_pocket(pword(old, 5)), 3, nw);
    word parent = pword(old, 7);
    // The parent names only its first child, so its link changes only when the old pocket was that
    // one.
    if (is_pocket_word(parent) && pword(as_pocket(parent), 9) == as_word(old)) set_word(as_pocket(parent), 9, nw);
    if (is_pocket_word(pword(old, 3))) set_word(as_pocket(pword(old, 3)), 5, nw);
    // Read from the new pocket, so the links must have been copied before this runs.
    word owner = pword(nw, 6);
    if (!is_pocket_word(owner)) return;
    // only a word that named the old pocket is re-pointed: an owner of another
    // shape keeps what it holds
    word* slot = owner_slot(as_pocket(owner));
    if (slot && *slot == as_word(old)) store_counted(slot, as_word(nw));
}

// Frames of record type 0 that hold exactly the old pocket hold the new one.
void repoint_frames(pocket* old, pocket* nw) {
    for (word f = si_head; is_pocket_word(f); f = pword(as_pocket(f), 3)) {
        pocket* fr = as_pocket(f);
        if ((fr->flags & 0xFFF) != 5 || pword(fr, 4) != 1 || pword(fr, 5) != as_word(old)) continue;
        set_word(fr, 5, nw);
    }
}

// A copy of A without its first item, of A's element type.
pocket* without_first(pocket* a, uint64_t n) {
    // n must be at least 1, since n - 1 would wrap at 0; handler_values_upgrade passes over empty
    // arrays first. A value that is no array gives an empty nested vector.
    unsigned type = pocket_is_array(a) ? pocket_type(a) : ET_NESTED;
    pocket* v = pocket_alloc(type, 1, n - 1);
    if (n < 2) return v;
    if (type == ET_NESTED || type == ET_REFERENCE) {
        word* from = static_cast<word*>(pocket_data(a));
        for (uint64_t k = 1; k < n; k++) gui_items(as_word(v))[k - 1] = as_word(add_ref(as_pocket(from[k])));
    } else if (type == ET_BOOLEAN) {
        const uint8_t* from = static_cast<const uint8_t*>(pocket_data(a));
        uint8_t* to = static_cast<uint8_t*>(pocket_data(v));
        // Bits are packed from the high end of each byte: item 8, mask 0x80 of byte 1, moves to
        // mask 0x01 of byte 0. Zeros are written too, so nothing depends on what the new vector
        // held.
        for (uint64_t k = 1; k < n; k++) {
            bool bit = from[k >> 3] & (0x80 >> (k & 7));
            if (bit) to[(k - 1) >> 3] |= uint8_t(0x80 >> ((k - 1) & 7));
            else to[(k - 1) >> 3] &= uint8_t(~(0x80 >> ((k - 1) & 7)));
        }
    } else {
        uint64_t bytes = element_type_table[type].bytes;
        memcpy(pocket_data(v), static_cast<const uint8_t*>(pocket_data(a)) + bytes, bytes * (n - 1));
    }
    return v;
}

}  // namespace

uint8_t* old_record_data(pocket* p) { return reinterpret_cast<uint8_t*>(&pword(p, 5 + links_of(p))); }

uint64_t old_record_data_words(pocket* p) { return pocket_block_words(p) - links_of(p) - 5; }

bool is_old_object_pocket(pocket* p) { return p && pocket_kind_of(p) == KIND_INTERP_RECORD && ((p->flags >> 12) & 0xF) == 5; }

void (*old_layout_object_rect)(int object, RECT* out) = nullptr;

void gui_object_rebuild(int i, int repoint) {
    pocket* p = cell_pocket(entry_cell(i));
    if (!is_old_object_pocket(p)) return;
    temps_node old, nw, rec;
    // The extra reference keeps the old pocket alive after the table's cell has been given the new
    // one.
    temps_push(&old, add_ref(p));
    int kind = old_record_data(p)[0], cls = old_record_data(p)[1];
    // For these two kinds the kind and not the class sets the size. The class byte this puts in
    // the new pocket is overwritten when the old data is copied.
    int sizing = kind == GC_OCXCONTROL || kind == GC_VBXCONTROL ? kind : cls;
    temps_push(&nw, new_object_pocket(kind, sizing));
    temps_push(&rec, new_property_record(sizing));
    // The vector is hung on the record before the next allocation, so it is reachable through rec
    // while first is made.
    pocket* values = nested_of_zeros(9);
    store_counted(&pword(as_pocket(rec.pocket), 5), as_word(values));
    release_word(as_word(values));
    pocket* first = nested_of_zeros(6);
    word* item0 = &gui_items(pword(as_pocket(rec.pocket), 5))[0];
    // The slot takes over the only reference to first, so the zero there is released by hand and
    // nothing is counted up.
    release_word(*item0);
    *item0 = as_word(first);
    // no allocation from here on: the pockets stay where they are
    pocket* o = as_pocket(old.pocket);
    pocket* n = as_pocket(nw.pocket);
    pocket* r = as_pocket(rec.pocket);
    // The smaller count rules: a grid going from 10 to 50 links keeps its ten, and the other forty
    // stay zero.
    uint64_t m = std::min(links_of(o), links_of(n));
    for (uint64_t k = 5; k < 5 + m; k++)
        if (pword(o, k)) store_counted(&pword(n, k), pword(o, k));
    // The loop above has just brought over the old property record; this replaces it, and the old
    // record's words are then copied into the fresh one.
    set_word(n, 8, r);   // the fresh property record always
    word old_props = pword(o, 8);
    if (is_pocket_word(old_props)) {
        pocket* op = as_pocket(old_props);
        uint64_t s = std::min(pword(op, 4), pword(r, 4));
        for (uint64_t k = 5; k < 5 + s && k < pocket_block_words(op); k++)
            if (pword(op, k)) store_counted(&pword(r, k), pword(op, k));
    }
    // The next sibling lies below the counted links, so the loop from word 5 does not reach it.
    if (pword(o, 3)) store_counted(&pword(n, 3), pword(o, 3));
    // A record growing from 6 to 13 data words gets 48 bytes copied, and the rest keeps its zeros.
    uint64_t bytes = 8 * std::min(old_record_data_words(o), old_record_data_words(n));
    memcpy(old_record_data(n), old_record_data(o), bytes);
    // This must come before the table's cell changes hands and after the links are copied, as it
    // reads the old pocket's links and the new one's owner.
    repoint_neighbours(o, n);
    store_counted(entry_cell(i), as_word(n));
    if (repoint) repoint_frames(o, n);
    temps_pop(&rec);
    temps_pop(&nw);
    temps_pop(&old);
    release_slot(&rec.pocket);
    release_slot(&nw.pocket);
    release_slot(&old.pocket);
}

// The two colour slots are four bytes apart: 58 and 62, or 19 and 23. The caller must make sure
// that the record reaches that far. A second run finds no 0xFF and changes nothing.
void colour_modes_upgrade(uint8_t* record) {
    int kind = record[0], at;
    switch (kind) {
        case 0: case 1: case 38: case 40: at = 58; break;
        case 8: case 9: at = 19; break;
        default: return;
    }
    // an RGB colour of the older layouts carried mode 0xFF
    for (int slot : {at, at + 4})
        if (record[slot] == 0xFF) record[slot] = 1;
}

int metafile_size_upgrade(int i) {
    pocket* p = cell_pocket(entry_cell(i));
    if (!is_old_object_pocket(p) || old_record_data(p)[0] != KIND_METAFILE) return 1;
    // The size is written at bytes 39 to 46, which a shorter record may lack; a rebuilt metafile
    // record has 56 bytes.
    gui_object_rebuild(i, 0);
    p = cell_pocket(entry_cell(i));
    int holder = 0;
    if (i == 1) {
        holder = 1;
    } else if (is_pocket_word(pword(p, 7))) {
        int32_t own;
        // The parent's object number starts at byte 7, which is not aligned, hence the memcpy.
        memcpy(&own, old_record_data(as_pocket(pword(p, 7))) + 7, 4);
        holder = own;
    }
    RECT r{0, 0, 0, 0};
    if (old_layout_object_rect) old_layout_object_rect(holder, &r);
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    memcpy(old_record_data(p) + 39, &w, 4);
    memcpy(old_record_data(p) + 43, &h, 4);
    return 1;
}

int grid_links_upgrade(int i) {
    pocket* p = cell_pocket(entry_cell(i));
    if (is_old_object_pocket(p) && old_record_data(p)[0] == 1 && old_record_data(p)[1] == CLASS_GRID &&
        links_of(p) != GRID_LINKS)
        gui_object_rebuild(i, 0);
    return 1;
}

int handler_values_upgrade(int i) {
    pocket* p = cell_pocket(entry_cell(i));
    // The handler list hangs on word 10, the sixth link.
    if (!is_old_object_pocket(p) || links_of(p) < 6) return 1;
    temps_node entry;
    temps_push(&entry, nullptr);
    for (word e = pword(p, 10); is_pocket_word(e); e = pword(as_pocket(entry.pocket), E_NEXT)) {
        // The next entry gets its reference before the previous one is released, so it cannot go
        // away with it. Holding it in the temps list keeps it reachable through the allocations
        // below.
        as_pocket(e)->ref_count++;
        release_slot(&entry.pocket);
        entry.pocket = e;
        pocket* en = as_pocket(e);
        word fv = pword(en, E_VALUE);
        // Only entries with action 101, its top bit ignored, and a function as value are changed.
        // The value becomes a pair: the function's array less its first item, and the path of its
        // space.
        if ((pword(en, E_ACTION) & ~(uint64_t(1) << 63)) != ACTION_FN_VALUE || !is_pocket_word(fv) ||
            pocket_kind_of(as_pocket(fv)) != FUNCTION_KIND)
            continue;
        word aw = pword(as_pocket(fv), 3);
        if (!is_pocket_word(aw)) continue;   // no array: left as it is
        pocket* a = as_pocket(aw);
        uint64_t n = 1;
        // A namespace or a reference to one counts as a single item, as does anything else that is
        // no array.
        if (!((a->flags & 0xFFFF) == NS_REF_FLAGS || (is_namespace_pocket(a) && !(ns_flags(a) & 1))))
            n = pocket_is_array(a) ? pocket_element_count(a) : 1;
        if (n == 0) continue;                 // an empty array: left as it is
        temps_node pair, item;
        temps_push(&pair, nested_of_zeros(2));
        // The array is reached again from the entry, because making the pair may have moved the
        // pockets.
        temps_push(&item, without_first(as_pocket(pword(as_pocket(pword(as_pocket(entry.pocket), E_VALUE)), 3)), n));
        store_counted(&gui_items(pair.pocket)[0], item.pocket);
        word space = pword(as_pocket(pword(as_pocket(entry.pocket), E_VALUE)), 5);
        temps_node path;
        temps_push(&path, nullptr);
        if (is_pocket_word(space)) {
            // The path is taken with the function's space as the current one, inside a frame of
            // its own, so the caller's current space comes back afterwards.
            push_space_frame();
            set_current_space(space);
            path.pocket = as_word(space_path_vector(current_space()));
            pop_space_frame();
            store_counted(&gui_items(pair.pocket)[1], path.pocket);
        } else {
            store_counted(&gui_items(pair.pocket)[1], as_word(shared_empty_char()));
        }
        store_counted(&pword(as_pocket(entry.pocket), E_VALUE), pair.pocket);
        temps_pop(&path);
        temps_pop(&item);
        temps_pop(&pair);
        release_slot(&path.pocket);
        release_slot(&item.pocket);
        release_slot(&pair.pocket);
    }
    temps_pop(&entry);
    release_slot(&entry.pocket);
    return 1;
}

int instance_objects_release(int i, int) {
    word* cell = entry_cell(i);
    pocket* p = cell_pocket(cell);
    // The owner is in word 6, so two links are needed. Records whose flag bits 4 to 11 are 8, as
    // new_object_pocket sets them, are passed over.
    if (!p || pocket_kind_of(p) != KIND_INTERP_RECORD || ((p->flags >> 4) & 0xFF) == 8 || links_of(p) < 2) return 0;
    word owner = pword(p, 6);
    if (!is_pocket_word(owner)) return 0;
    pocket* o = as_pocket(owner);
    if ((o->flags & 0xFFFF) == NS_REF_FLAGS) {
        o = is_pocket_word(pword(o, REF_TARGET)) ? as_pocket(pword(o, REF_TARGET)) : nullptr;
    } else if (pocket_kind_of(o) == KIND_PLACEHOLDER) {
        if (((o->flags >> 4) & 0xFFF) != 0x1A) return 0;
        o = is_pocket_word(pword(o, 3)) ? as_pocket(pword(o, 3)) : nullptr;
    }
    // The length is tested before the flags word is read, and only an owner marked as an instance
    // loses its object.
    if (!o || pocket_block_words(o) <= uint64_t(NS_FLAGS) || !(pword(o, NS_FLAGS) & NSF_INSTANCE)) return 0;
    // the entry becomes free
    store_counted(cell, as_word(shared_zero()));
    return 0;
}

pocket* image_list_flags_upgrade(pocket* p) {
    if ((p->flags & 0xFFFF) != NS_RECORD_FLAGS || pocket_block_words(p) <= uint64_t(NS_GUI)) return p;
    word g = pword(p, NS_GUI);
    if (!is_pocket_word(g) || !is_old_object_pocket(as_pocket(g))) return p;
    uint8_t* d = old_record_data(as_pocket(g));
    if (old_record_data_words(as_pocket(g)) < 1 || d[0] != KIND_IMAGE_LIST) return p;
    uint32_t flags;
    memcpy(&flags, d + 2, 4);
    // Bits 2 and 3 are cleared and bit 2 then takes the value of bit 0: 9 becomes 5, and 5 stays 5
    // on another run.
    flags = (flags & ~uint32_t(0xC)) | ((flags & 1) << 2);
    memcpy(d + 2, &flags, 4);
    return p;
}

void property_area_copy(int i, pocket* old) {
    pocket* p = cell_pocket(entry_cell(i));
    // The property record is in word 8, the fourth link.
    if (!is_old_object_pocket(p) || !is_old_object_pocket(old) || links_of(p) < 4 || links_of(old) < 4) return;
    word from = pword(old, 8), to = pword(p, 8);
    if (!is_pocket_word(from) || !is_pocket_word(to) || !has_area(as_pocket(from)) || !has_area(as_pocket(to))) return;
    memcpy(&pword(as_pocket(to), PROPERTY_AREA_WORD), &pword(as_pocket(from), PROPERTY_AREA_WORD), PROPERTY_AREA_BYTES);
}

namespace {

void release_instance_objects() {
    // A freed entry holds a zero but still has a cell, so the loop runs on to the end of the
    // table.
    for (int i = 1; entry_cell(i); i++) instance_objects_release(i, 0);
}

void image_list_walk() {
    heap_for_each_pocket([](pocket* p, void*) { image_list_flags_upgrade(p); }, nullptr);
}

void window_object_rect(int object, RECT* out) {
    // Without a window the caller's rectangle keeps its zeros.
    HWND w = object ? HWND(gui_window_handle(object)) : 0;
    if (w) GetClientRect(w, out);
}

}  // namespace

void gui_old_layouts_install() {
    old_layout_object_rect = window_object_rect;
    gui_old_instances_hook = release_instance_objects;
    gui_old_image_lists_hook = image_list_walk;
}

void gui_record_upgrade(int i) {
    pocket* p = cell_pocket(entry_cell(i));
    if (!is_old_object_pocket(p)) return;
    temps_node old;
    // Held over the rebuild, because the property area is copied from the old pocket at the end.
    temps_push(&old, add_ref(p));
    int kind = old_record_data(p)[0], cls = old_record_data(p)[1];
    if (old_record_data_words(p) < uint64_t(required_data_words(kind, cls))) gui_object_rebuild(i, 1);
    p = cell_pocket(entry_cell(i));
    // a record too short for its colour slots has none to convert
    int kind_now = old_record_data(p)[0];
    // The last colour slot must fit whole: 23 + 4 = 27 bytes for kinds 8 and 9, 62 + 4 = 66 for
    // the others.
    uint64_t colour_end = kind_now == 8 || kind_now == 9 ? 27 : 66;
    if (8 * old_record_data_words(p) >= colour_end) colour_modes_upgrade(old_record_data(p));
    // The pocket differs only after a rebuild, which leaves the 32-byte area of the fresh property
    // record zero.
    if (p != as_pocket(old.pocket)) property_area_copy(i, as_pocket(old.pocket));
    temps_pop(&old);
    release_slot(&old.pocket);
}

void revived_object_fixups(int i) {
    pocket* p = cell_pocket(entry_cell(i));
    if (!is_old_object_pocket(p)) return;
    uint64_t words = old_record_data_words(p);
    // A metafile record just rebuilt to seven words falls in this range too, so its size is still
    // filled in.
    if (old_record_data(p)[0] == KIND_METAFILE && words >= 3 && words <= 13) metafile_size_upgrade(i);
    grid_links_upgrade(i);
    handler_values_upgrade(i);
}

namespace {

// The object number a child pocket names for itself, when the table's
// entry of that number holds it.
int own_number(word child) {
    pocket* c = as_pocket(child);
    if (!is_old_object_pocket(c) || old_record_data_words(c) < 2) return 0;
    int32_t own;
    memcpy(&own, old_record_data(c) + 7, 4);
    // Number and table must agree: a number out of range, or one whose entry holds another pocket,
    // gives 0.
    word* cell = entry_cell(own);
    return cell && *cell == child ? own : 0;
}

void revive(int i, int depth) {
    // The record itself comes first: a rebuild points the children at the new pocket, and the walk
    // below then starts from that one.
    gui_record_upgrade(i);
    // the table's object count bounds both the depth and each list: a
    // damaged image's cycle ends there
    int limit = gui_object_limit() + 1;
    pocket* p = cell_pocket(entry_cell(i));
    if (depth < limit && is_old_object_pocket(p) && links_of(p) >= 5) {
        word c = pword(p, 9);
        for (int seen = 0; is_pocket_word(c) && seen < limit; seen++) {
            int k = own_number(c);
            // An unusable number ends the walk, as the next sibling could not be fetched from the
            // table.
            if (!k || k == i) break;
            revive(k, depth + 1);
            // the child's pocket may be new: its next sibling from the table
            c = pword(cell_pocket(entry_cell(k)), 3);
        }
    }
    revived_object_fixups(i);
}

}  // namespace

void gui_object_revive(int i) { revive(i, 0); }
