// Window texts from APL character values and back: whole, however long,
// since a caption read back must be the caption that was set.
#include "bar_objects.h"
#include "utf8form.h"
#include "menu_objects.h"
#include "gui_texts.h"
#include "accessibility.h"
#include <cstdlib>
#include "heap.h"
#include "names.h"
#include "error.h"
#include "gui_model.h"
#include "wndproc.h"

namespace {

bool is_char_type(int t) { return t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }

// Widens one character to 32 bits whatever width the array stores. The default branch reads
// four-byte items, so p must already be a character array; the callers here come through each_row,
// which checks that with is_char_array.
char32_t char_at(pocket* p, uint64_t i) {
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
        case ET_WCHAR8: return static_cast<const uint8_t*>(d)[i];
        case ET_WCHAR16: return static_cast<const char16_t*>(d)[i];
        default: return static_cast<const char32_t*>(d)[i];
    }
}

bool is_char_array(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(as_pocket(v)));
}

// Calls fn(row, first, count) for each row of a text: rows of a matrix,
// items of a nested vector, the whole of a scalar or vector.
template <typename F>
bool each_row(word v, F fn) {
    // Returns false for a value that is no text, and fn has then not been called at all. A scalar
    // or vector makes one call even when it is empty, a matrix one for each row; a character array
    // of rank 3 or more is refused.
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (is_char_array(v)) {
        if (pocket_rank(p) <= 1) {
            fn(p, 0, pocket_element_count(p));
            return true;
        }
        if (pocket_rank(p) != 2) return false;
        uint64_t r = pocket_shape(p)[0], c = pocket_shape(p)[1];
        // Items lie row by row: in a 2 by 5 matrix the second row starts at item 5 and is 5 long,
        // trailing blanks included.
        for (uint64_t i = 0; i < r; i++) fn(p, i * c, c);
        return true;
    }
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY || pocket_rank(p) > 1) return false;
    uint64_t n = pocket_element_count(p);
    // The items are all checked before the first is handed out, so a bad one further on cannot
    // leave a caller with half a text counted or written.
    for (uint64_t i = 0; i < n; i++) {
        word item = gui_items(v)[i];
        if (!is_char_array(item) || pocket_rank(as_pocket(item)) > 1) return false;
    }
    for (uint64_t i = 0; i < n; i++) {
        pocket* item = as_pocket(gui_items(v)[i]);
        fn(item, 0, pocket_element_count(item));
    }
    return true;
}

}  // namespace

// The count must agree with what text_to_wide_buffer writes: two units for a character beyond
// 0xFFFF, two for each break between rows, and one for the terminator. Rows 'ab' and 'c' give 3 +
// 2 + 1 = 6. A single empty row gives 0, and *rows then tells it (1) from a value that is no text
// (0).
uint64_t text_utf16_length(word v, uint64_t* rows) {
    uint64_t units = 0, count = 0;
    bool ok = each_row(v, [&](pocket* p, uint64_t first, uint64_t n) {
        count++;
        for (uint64_t i = 0; i < n; i++) units += char_at(p, first + i) > 0xFFFF ? 2 : 1;
    });
    if (rows) *rows = ok ? count : 0;
    if (!ok || !count) return 0;
    units += 2 * (count - 1);
    return units ? units + 1 : 0;
}

// capacity leaves out the NUL, so the buffer needs capacity + 1 units; with a capacity of 0
// nothing is written, not even the NUL. A surrogate pair or row break that does not fit whole is
// left off, and `full` then holds back all that follows, so nothing is added behind a gap.
uint64_t text_to_wide_buffer(word v, char16_t* buffer, uint64_t capacity) {
    uint64_t k = 0;
    bool first_row = true, full = false;
    each_row(v, [&](pocket* p, uint64_t first, uint64_t n) {
        if (full) return;
        if (!first_row) {
            if (capacity - k < 2) {
                full = true;
                return;
            }
            buffer[k++] = 13, buffer[k++] = 10;
        }
        first_row = false;
        for (uint64_t i = 0; i < n; i++) {
            char32_t c = char_at(p, first + i);
            if (c > 0xFFFF) {
                if (capacity - k < 2) {
                    full = true;
                    return;
                }
                k += utf16_encode_char(c, buffer + k);
            } else {
                if (k == capacity) {
                    full = true;
                    return;
                }
                buffer[k++] = char16_t(c);
            }
        }
    });
    if (capacity) buffer[k] = 0;
    return k;
}

// units counts the terminator, hence the capacity of units - 1 below. With no units the value may
// still be an empty text (an empty row, a matrix without rows), which gets a block holding just a
// NUL. A number or a nested vector without items gives null, as does a failed malloc.
char16_t* gui_text16_alloc(word v, uint64_t* length) {
    *length = 0;
    uint64_t rows = 0;
    uint64_t units = text_utf16_length(v, &rows);
    if (!units && !rows && !is_char_array(v)) return nullptr;
    auto* out = static_cast<char16_t*>(malloc((units + 1) * sizeof(char16_t)));
    if (!out) return nullptr;
    *length = units ? text_to_wide_buffer(v, out, units - 1) : 0;
    out[*length] = 0;
    return out;
}

// The characters are first gathered in `chars`, outside the pocket heap, so that their number m is
// known before the result is allocated; each surrogate pair makes m one less than n. Without
// `lines` a CR LF stays in the text. If the copy cannot be allocated, an empty text comes back.
pocket* edit_text_value(const char16_t* text, uint64_t n, bool lines, bool as_matrix, bool scalar_for_one) {
    // surrogate pairs become single characters
    auto* chars = static_cast<char32_t*>(malloc((n + 1) * sizeof(char32_t)));
    uint64_t m = 0;
    for (uint64_t i = 0; chars && i < n; i++) {
        char32_t c = text[i];
        if (utf16_high(c) && i + 1 < n && utf16_low(text[i + 1]))
            c = utf16_join(c, text[++i]);
        chars[m++] = c;
    }
    if (!chars) return add_ref(shared_empty_char());
    if (!lines) {
        pocket* p = pocket_alloc(ET_WCHAR32, m == 1 && scalar_for_one ? 0 : 1, m);
        for (uint64_t i = 0; i < m; i++) static_cast<char32_t*>(pocket_data(p))[i] = chars[i];
        free(chars);
        return p;
    }
    // lines at every CR LF
    uint64_t count = 1, longest = 0, len = 0;
    // A CR or LF alone is an ordinary character. 'ab', CR LF, 'c' gives count 2 and longest 2; a
    // text that ends in CR LF has an empty last line, which is counted too.
    for (uint64_t i = 0; i < m; i++) {
        if (chars[i] == 13 && i + 1 < m && chars[i + 1] == 10) {
            count++, i++;
            if (len > longest) longest = len;
            len = 0;
        } else {
            len++;
        }
    }
    if (len > longest) longest = len;
    pocket* out;
    if (as_matrix) {
        out = pocket_alloc_matrix(ET_WCHAR32, count, longest);
        auto* d = static_cast<char32_t*>(pocket_data(out));
        // Blanks go in first because the loop below writes just the characters a line has, which
        // leaves shorter lines padded on the right.
        for (uint64_t i = 0; i < count * longest; i++) d[i] = U' ';
        uint64_t row = 0, col = 0;
        for (uint64_t i = 0; i < m; i++) {
            if (chars[i] == 13 && i + 1 < m && chars[i + 1] == 10) {
                row++, col = 0, i++;
                continue;
            }
            d[row * longest + col++] = chars[i];
        }
        free(chars);
        return out;
    }
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, count));
    for (uint64_t i = 0; i < count; i++) gui_items(hold.pocket)[i] = as_word(add_ref(shared_zero()));
    uint64_t start = 0, row = 0;
    // Runs to m itself so that the last line, which no CR LF ends, is stored as well. This gives
    // as many lines as the count that sized the vector.
    for (uint64_t i = 0; i <= m; i++) {
        bool end = i == m || (chars[i] == 13 && i + 1 < m && chars[i + 1] == 10);
        if (!end) continue;
        pocket* line = pocket_alloc(ET_WCHAR32, 1, i - start);
        for (uint64_t j = start; j < i; j++) static_cast<char32_t*>(pocket_data(line))[j - start] = chars[j];
        word* cell = &gui_items(hold.pocket)[row++];
        release_slot(cell);
        *cell = as_word(line);
        start = i + 2;
        i++;
    }
    free(chars);
    temps_pop(&hold);
    return as_pocket(hold.pocket);
}

namespace {

constexpr uint32_t BS_MULTILINE = 0x2000;

bool holds_line_feed(word v) {
    bool found = false;
    each_row(v, [&](pocket* p, uint64_t first, uint64_t n) {
        for (uint64_t i = 0; i < n && !found; i++) found = char_at(p, first + i) == 10;
    });
    return found;
}

// The record's text written to the control; false when the control refused it.
bool text_write(int n, int prop) {
    // An object without a window counts as written, so its new text is never refused.
    HWND w = HWND(gui_window_handle(n));
    if (!w) {
        bar_objects_sync(n, prop);   // a band or tool button shows its caption
        gui_menu_sync(n, prop);   // a menu entry shows its caption
        return true;
    }
    int cls = gui_head(n)[H_CLASS];
    if (cls == GC_BUTTON && prop == PX_CAPTION) button_multiline_fit(n, w);
    if (cls == GC_LABEL && prop == PX_CAPTION && !gui_high_accessibility()) {
        // the Label paints the record's caption: only its look changes
        InvalidateRect(w, nullptr, 1);
        return true;
    }
    uint64_t len = 0;
    char16_t* t = gui_given(n, prop) ? gui_text16_alloc(gui_value(n, REC_PROPS + prop), &len) : nullptr;
    gui_quiet_change++;   // the program's own change raises no event
    int done = SetWindowTextW(w, t ? t : u"");
    gui_quiet_change--;
    free(t);
    // only a multi-line Edit holds a whole new text to its limit
    bool multi = cls == GC_EDIT && prop == PX_TEXT && gui_given(n, PX_STYLE) &&
                 gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), "Multi");
    return !multi || done;
}

}  // namespace

void button_multiline_fit(int n, HWND w) {
    word caption = gui_given(n, PX_CAPTION) ? gui_value(n, REC_PROPS + PX_CAPTION) : 0;
    auto style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    uint32_t want = caption && holds_line_feed(caption) ? style | BS_MULTILINE : style & ~BS_MULTILINE;
    if (want != style) SetWindowLongPtrW(w, GWL_STYLE, intptr_t(want));
}

// Takes over the count of `counted`. The new value goes into the record before text_write runs,
// since that reads the text from the record; the old one is held with a count of its own so that
// it can be put back.
void text_apply(int n, int prop, pocket* counted) {
    temps_node now, old;
    temps_push(&now, counted);
    bool was_given = gui_given(n, prop);
    temps_push(&old, was_given ? add_ref(as_pocket(gui_value(n, REC_PROPS + prop))) : nullptr);
    gui_store(n, REC_PROPS + prop, add_ref(as_pocket(now.pocket)));
    gui_set_given(n, prop, true);
    bool written = text_write(n, prop);
    if (!written) {
        // the old value back, in the record and in the control
        gui_store(n, REC_PROPS + prop, old.pocket ? add_ref(as_pocket(old.pocket)) : add_ref(shared_empty_char()));
        gui_set_given(n, prop, was_given);
        text_write(n, prop);
    }
    // Both counts are given back before the error is signalled, which is the last step.
    temps_pop(&old);
    temps_pop(&now);
    release_slot(&old.pocket);
    release_slot(&now.pocket);
    if (!written) signal_error(ERR_LIMIT, 0, 0, "textproc", __LINE__);
}
