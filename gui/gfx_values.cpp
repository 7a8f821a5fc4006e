// The values of graphical objects read out of the workspace into plain
// lists: points in every accepted shape, per-item numbers and colours, and
// texts. Reading checks shapes and types; item counts are checked later.
#include "gfx_objects.h"

#include "coords.h"
#include "error.h"
#include "gui_model.h"
#include "image_object.h"
#include "nspath.h"

namespace {

// Control doesn't come back from here, so the readers below test and carry on without an else. A
// reader can signal when its target is already cleared or half filled.
[[noreturn]] void fail(int code, int line) { signal_error(code, 0, 0, "grafx", line); }

// The pocket test comes first because as_pocket needs a pocket word. Complex numbers are turned
// down although their type may count as numeric, since the lists hold one double per element.
bool is_num(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC) &&
           pocket_type(p) != ET_CMPX;
}
bool is_nested(word v) { return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY; }
// No check of its own: the word must already be known to be a pocket.
unsigned rank_of(word v) { return pocket_rank(as_pocket(v)); }

void numbers(word v, std::vector<double>* out) {
    out->clear();
    // An empty simple value of any type, text included, gives an empty list instead of DOMAIN
    // ERROR. Rank isn't looked at here; elements come out in storage order.
    if (gui_count(v) == 0 && !is_nested(v)) return;
    if (!is_num(v)) fail(ERR_DOMAIN, __LINE__);
    for (uint64_t i = 0, n = gui_count(v); i < n; i++) out->push_back(gui_num_at(v, i));
}

// One point set: (Y vector)(X vector), a (y x) vector, or a matrix of (y x) rows.
void pairs(word v, gfx_pairs* out) {
    out->clear();
    // Nested means exactly two items, all the Ys and then all the Xs. Both must be simple, real
    // and at most vectors.
    if (is_nested(v)) {
        if (rank_of(v) > 1) fail(ERR_RANK, __LINE__);
        if (gui_count(v) != 2) fail(ERR_LENGTH, __LINE__);
        word ys = gui_items(v)[0], xs = gui_items(v)[1];
        if (!is_num(ys) || !is_num(xs)) fail(ERR_DOMAIN, __LINE__);
        if (rank_of(ys) > 1 || rank_of(xs) > 1) fail(ERR_RANK, __LINE__);
        uint64_t ny = gui_count(ys), nx = gui_count(xs);
        // A one-element side is repeated along the other: Y of 5 with X of 1 2 3 gives (5,1) (5,2)
        // (5,3). Two against three is refused.
        if (ny != nx && ny != 1 && nx != 1) fail(ERR_LENGTH, __LINE__);
        uint64_t n = ny > nx ? ny : nx;
        // One against zero passes the length test and leaves n at 1, which would read element 0 of
        // the empty side. An empty side therefore makes the whole set empty.
        if (ny == 0 || nx == 0) n = 0;
        for (uint64_t i = 0; i < n; i++)
            out->push_back({gui_num_at(ys, ny == 1 ? 0 : i), gui_num_at(xs, nx == 1 ? 0 : i)});
        return;
    }
    // Empty text gets past this test and is judged by its rank like an empty numeric value.
    if (!is_num(v) && gui_count(v)) fail(ERR_DOMAIN, __LINE__);
    if (!is_pocket_word(v)) fail(ERR_DOMAIN, __LINE__);
    unsigned r = rank_of(v);
    if (r > 2) fail(ERR_RANK, __LINE__);
    if (r == 2) {
        // A matrix without elements is no points whatever its column count, so 0 by 5 is accepted
        // while 3 by 3 is a LENGTH ERROR.
        if (pocket_shape(as_pocket(v))[1] != 2) {
            if (gui_count(v) == 0) return;
            fail(ERR_LENGTH, __LINE__);
        }
        // Row i sits at elements 2i and 2i+1: the 2 by 2 matrix 10 20 30 40 gives (10,20) and
        // (30,40).
        for (uint64_t i = 0, n = pocket_shape(as_pocket(v))[0]; i < n; i++)
            out->push_back({gui_num_at(v, 2 * i), gui_num_at(v, 2 * i + 1)});
        return;
    }
    if (r == 0) fail(ERR_RANK, __LINE__);
    if (gui_count(v) == 0) return;
    // A simple vector is one point, y then x, so four numbers in a row aren't read as two points.
    if (gui_count(v) != 2) fail(ERR_LENGTH, __LINE__);
    out->push_back({gui_num_at(v, 0), gui_num_at(v, 1)});
}

// A set of Points that holds several: a nested vector whose first item is a matrix or nested.
bool several_sets(word v) {
    // Only the first item decides. (1 2 3)(4 5 6) starts with a simple vector and is one set of Ys
    // and Xs; a matrix in first place makes every item a set of its own, each read by pairs in
    // whichever shape it has.
    if (!is_nested(v) || rank_of(v) != 1 || gui_count(v) == 0) return false;
    word first = gui_items(v)[0];
    return is_nested(first) || (is_pocket_word(first) && rank_of(first) == 2);
}

void list(word v, gfx_list* out) {
    *out = gfx_list{};
    // Set even when the value turns out empty, so kind 0 keeps meaning absent. A reader that wants
    // a usable value has to test the contents too, as gfx_object_is_opaque does for BCol.
    out->kind = 1;
    if (is_nested(v)) {
        if (rank_of(v) > 1) fail(ERR_RANK, __LINE__);
        out->kind = rank_of(v) == 0 ? 3 : 2;
        for (uint64_t i = 0, n = gui_count(v); i < n; i++) {
            word item = gui_items(v)[i];
            // One level of nesting is the limit: an item holds the numbers for one drawn item.
            if (is_nested(item)) fail(ERR_DOMAIN, __LINE__);
            out->items.emplace_back();
            numbers(item, &out->items.back());
        }
        return;
    }
    if (rank_of(v) > 1) fail(ERR_RANK, __LINE__);
    // Keeps a scalar apart from a one-element vector, which nums alone would show alike.
    out->scalar = rank_of(v) == 0;
    numbers(v, &out->nums);
}

// Text lines of a character scalar, vector or matrix.
void lines_of(word v, std::vector<std::u16string>* out) {
    if (!gui_is_text(v)) fail(ERR_DOMAIN, __LINE__);
    unsigned r = rank_of(v);
    if (r > 2) fail(ERR_RANK, __LINE__);
    pocket* p = as_pocket(v);
    // A scalar or vector is one line of all its characters, so an empty vector still gives one
    // empty line, while a matrix with no rows gives none. In a 2 by 3 matrix the second line
    // starts at element 3.
    uint64_t cols = r == 2 ? pocket_shape(p)[1] : gui_count(v);
    uint64_t rows = r == 2 ? pocket_shape(p)[0] : 1;
    const void* d = pocket_data(p);
    out->clear();
    for (uint64_t i = 0; i < rows; i++) {
        out->emplace_back();
        for (uint64_t j = 0, k = i * cols; j < cols; j++, k++) {
            char32_t c;
            // The element type sets the width at which the data is indexed; types other than the
            // two wide ones are read as bytes.
            switch (pocket_type(p)) {
                case ET_WCHAR16: c = static_cast<const char16_t*>(d)[k]; break;
                case ET_WCHAR32: c = static_cast<const char32_t*>(d)[k]; break;
                default: c = static_cast<const uint8_t*>(d)[k]; break;
            }
            // characters beyond 16 bits have no cell of their own here
            out->back().push_back(c > 0xFFFF ? u'?' : char16_t(c));
        }
    }
}

// The Bitmap, Icon or Metafile a name or reference gives; 0 for anything else.
int picture_object(word v) {
    int k = gui_object_of_value(v);
    // A number without a live object behind it has no head and counts as no picture.
    int cls = k && gui_head(k) ? gui_head(k)[H_CLASS] : -1;
    return cls == GFX_BITMAP || cls == GFX_ICON || cls == GFX_METAFILE ? k : 0;
}

// A nested Style or FStyle: each item is what a whole value may be, a
// name or reference of a picture object, numbers or nothing; a nested item
// is refused. Its faults wait for the item count, which is checked first.
void style_items(word v, gfx_list* l, std::vector<int>* objects, std::vector<int>* faults) {
    if (rank_of(v) > 1) fail(ERR_RANK, __LINE__);
    *l = gfx_list{};
    l->kind = rank_of(v) == 0 ? 3 : 2;
    // a name is resolved through the workspace, which may move the value
    temps_node hv;
    // The reference keeps the value alive and the temps entry lets it be found if it moves. From
    // here on it must be reached through hv.pocket, with the item fetched anew on each turn, not
    // through v.
    temps_push(&hv, add_ref(as_pocket(v)));
    for (uint64_t i = 0, n = gui_count(hv.pocket); i < n; i++) {
        word item = gui_items(hv.pocket)[i];
        // Items, objects and faults each gain one entry per item, faulty or empty ones included,
        // so one index serves all three. The caller clears the two vectors beforehand.
        l->items.emplace_back();
        int object = 0, fault = 0;
        bool empty = is_pocket_word(item) && pocket_is_array(as_pocket(item)) && rank_of(item) <= 1 && !gui_count(item);
        // Faults are noted, not signalled, so the loop runs to its end and the temps entry is
        // popped. The last branch sees only real numeric items, which numbers accepts without
        // signalling.
        if (!is_pocket_word(item) || is_nested(item)) fault = ERR_DOMAIN;
        else if (empty) {
        } else if (gui_is_text(item) || (is_pocket_word(item) && !is_num(item))) object = picture_object(item);
        else if (rank_of(item) > 1) fault = ERR_RANK;
        else numbers(item, &l->items.back());
        objects->push_back(object);
        faults->push_back(fault);
    }
    // Taken off the temps list before the reference added above is given up.
    temps_pop(&hv);
    release_slot(&hv.pocket);
}

}  // namespace

int gfx_id(const char16_t* name) { return gui_property_id(name); }

void gfx_clear_value(int id, gfx_data* d) {
    static const int points = gfx_id(u"Points"), radius = gfx_id(u"Radius");
    // The class isn't known here, so Size and Radius drop both of their forms, pairs and list. The
    // multi and text_kind fields keep their old values and mean something only while has_points or
    // has_text is set.
    if (id == points) d->has_points = false, d->points.clear();
    else if (id == GID_SIZE) d->has_size = false, d->size.clear(), d->marker_size = gfx_list{};
    else if (id == radius) d->has_radius = false, d->radius_pairs.clear(), d->circle_radius = gfx_list{};
    else if (id == GID_TEXT) d->has_text = false, d->texts.clear();
}

// Replaces one property in d and leaves the rest; an id that matches no branch changes nothing.
// Flags are set and old contents cleared before the value is checked, so after a signalled error d
// may be half updated.
void gfx_read_value(int cls, int id, word v, gfx_data* d) {
    static const int points = gfx_id(u"Points"), radius = gfx_id(u"Radius"), fillcol = gfx_id(u"FillCol"),
                     lstyle = gfx_id(u"LStyle"), lwidth = gfx_id(u"LWidth"), fstyle = gfx_id(u"FStyle"),
                     start = gfx_id(u"Start"), end = gfx_id(u"End"), arcmode = gfx_id(u"ArcMode"),
                     halign = gfx_id(u"HAlign"), valign = gfx_id(u"VAlign"), ontop = gfx_id(u"OnTop"),
                     radius_mode = gfx_id(u"RadiusMode"), draw_mode = gfx_id(u"DrawMode");
    if (cls == GC_IMAGE && (id == 165 || id == 166)) return image_pictures_read(v, d);
    if (id == points) {
        d->has_points = true;
        d->points.clear();
        // For other classes a nested value goes straight to pairs, which refuses items that are
        // matrices or nested.
        d->multi = (cls == GC_POLY || cls == GC_MARKER) && several_sets(v);
        if (!d->multi) {
            // A single set is stored as points[0], even when it has no points, so both forms are
            // walked the same way.
            d->points.emplace_back();
            return pairs(v, &d->points.back());
        }
        for (uint64_t i = 0, n = gui_count(v); i < n; i++) {
            d->points.emplace_back();
            pairs(gui_items(v)[i], &d->points.back());
        }
    } else if (id == GID_SIZE) {
        d->has_size = true;
        // A Marker's Size is a list of numbers per item; the other classes give (y x) pairs.
        // Radius splits the same way for a Circle.
        if (cls == GC_MARKER) return list(v, &d->marker_size);
        pairs(v, &d->size);
    } else if (id == radius) {
        d->has_radius = true;
        if (cls == GC_CIRCLE) return list(v, &d->circle_radius);
        pairs(v, &d->radius_pairs);
    } else if (id == GID_TEXT) {
        d->has_text = true;
        d->texts.clear();
        if (is_nested(v)) {
            if (rank_of(v) > 1) fail(ERR_RANK, __LINE__);
            d->text_kind = 4;
            // Each item becomes one text, and a matrix item gives that text several lines. A plain
            // matrix further down is likewise one text with a line per row.
            for (uint64_t i = 0, n = gui_count(v); i < n; i++) {
                d->texts.emplace_back();
                lines_of(gui_items(v)[i], &d->texts.back());
            }
            return;
        }
        if (!gui_is_text(v)) fail(ERR_DOMAIN, __LINE__);
        unsigned r = rank_of(v);
        if (r > 2) fail(ERR_RANK, __LINE__);
        d->text_kind = r == 0 ? 2 : r == 1 ? 1 : 3;
        d->texts.emplace_back();
        lines_of(v, &d->texts.back());
    } else if (id == GID_FCOL) {
        list(v, &d->fcol);
    } else if (id == GID_BCOL) {
        list(v, &d->bcol);
    } else if (id == fillcol) {
        list(v, &d->fillcol);
    } else if (id == lstyle) {
        list(v, &d->lstyle);
    } else if (id == lwidth) {
        list(v, &d->lwidth);
    } else if (id == fstyle) {
        // an object's name fills as a picture: kept as "no number"
        d->fstyle_object = 0;
        // A previous nested value would otherwise leave its per-item entries behind when the new
        // one is simple.
        d->fstyle_objects.clear();
        d->fstyle_faults.clear();
        if (is_nested(v)) return style_items(v, &d->fstyle, &d->fstyle_objects, &d->fstyle_faults);
        if (gui_is_text(v) || (is_pocket_word(v) && !is_num(v) && !is_nested(v))) {
            // a picture object fills; its style value is ¯2
            d->fstyle = gfx_list{};
            // When no picture is found the list stays at kind 0, so FStyle reads as absent and no
            // error is signalled.
            if ((d->fstyle_object = picture_object(v))) d->fstyle.kind = 1, d->fstyle.scalar = true, d->fstyle.nums = {-2};
            return;
        }
        list(v, &d->fstyle);
    } else if (id == start) {
        list(v, &d->start);
    } else if (id == end) {
        list(v, &d->end);
    } else if (id == arcmode) {
        list(v, &d->arcmode);
    } else if (id == halign) {
        list(v, &d->halign);
    } else if (id == valign) {
        list(v, &d->valign);
    } else if (id == GID_STYLE) {
        d->style_object = 0;
        d->style_objects.clear();
        d->style_faults.clear();
        if (is_nested(v)) return style_items(v, &d->style, &d->style_objects, &d->style_faults);
        // an empty vector, numeric or text, is no style, as an unset one reads
        bool empty = is_pocket_word(v) && pocket_is_array(as_pocket(v)) && pocket_rank(as_pocket(v)) <= 1 && !gui_count(v);
        // Unlike FStyle, a picture here leaves no number behind: style stays at kind 0 and
        // style_object alone tells of it.
        if (empty || gui_is_text(v) || (is_pocket_word(v) && !is_num(v) && !is_nested(v))) {
            d->style = gfx_list{};
            d->style_object = picture_object(v);
            return;
        }
        list(v, &d->style);
    } else if (id == ontop) {
        bool ok;
        int64_t k = gui_int_of(v, &ok);
        if (!ok || k < 0 || k > 2) fail(ERR_DOMAIN, __LINE__);
        d->ontop = int(k);
    } else if (id == draw_mode) {
        bool ok;
        int64_t k = gui_int_of(v, &ok);
        // The upper bound keeps the cast to int from changing the value.
        if (!ok || k < 0 || k > INT32_MAX) fail(ERR_DOMAIN, __LINE__);
        d->draw_mode = int(k);
    } else if (id == radius_mode) {
        bool ok;
        int64_t k = gui_int_of(v, &ok);
        if (!ok || k < -1 || k > 1) fail(ERR_DOMAIN, __LINE__);
        // Stored shifted, ¯1 0 1 as 1 2 3, so that the initial 0 of the field still tells an unset
        // RadiusMode from one given as 0.
        d->radius_mode = int(k) + 2;
    }
}
