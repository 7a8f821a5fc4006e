// ⎕SR's key loop: the cursor moves between the listed fields and edits
// them until an exit key, a leaving rule, a time-out (⎕RTL), an interrupt,
// a GUI event or a resize of the form window ends the read. Edits are made
// on texts kept here and written into ⎕SM when the read ends, so that
// nothing in the workspace moves under the loop.
#include "sm_read.h"
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include "arrutil.h"
#include "casemap.h"
#include "display.h"
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "keycodes.h"
#include "root.h"
#include "screenstate.h"
#include "sm_date.h"
#include "sm_form.h"
#include "sm_format.h"
#include "sm_number.h"
#include "sm_screen.h"
#include "sysvars.h"

static const char SRC[] = "smread";

namespace {

constexpr int64_t B_LEAVE = 1, B_CHANGED = 2, B_INVALID = 4, B_WRAP = 8, B_ENTER = 16, B_SKIP = 64,
                  B_STAY = 128, B_FIRST = 256, B_PROTECTED = 512, B_NO_CURSOR = 2048, B_ROWS = 4096, B_FIXED_ENTRY = 8192,
                  B_TAB_WHEN_FULL = 16384, B_DROP_LAST = 32768, B_BLANK_FIRST = 65536;
constexpr int64_t R_TIMEOUT = 32, R_NO_KEY = 0x20000000;
constexpr int MAX_RTL_SECONDS = 60;
constexpr uint32_t ERR_FIELD_POSITION = 54;
constexpr int CUT_MAX = 256;

enum kind_t { K_CHAR, K_NUMBER, K_DATE };
enum row_state : uint8_t { ROW_KEPT, ROW_TEXT, ROW_STORED };

constexpr int MAX_PATH = 16;  // sub-forms within sub-forms a read reaches

struct entry {
    int32_t path[MAX_PATH];           // rows of ⎕SM and of the sub-forms on the way
    int path_length;
    int64_t row;                      // the row in its own form
    int64_t top, left, depth, width;  // absolute, not clipped
    int64_t clip_top, clip_left;      // the enclosing fields' first row and column
    int64_t clip_bottom, clip_right;  // the enclosing fields' and the screen's last row and column
    int64_t org_r, org_c;             // the origin of the field's own form on the screen
    uint32_t id;                      // its number in the field map, 0 when not shown
    int64_t type, behaviour, active;
    kind_t kind;
    int64_t rows, cols;  // the contents' extent in the text
    int64_t value_cols;  // a character value's own last length (the text may be wider)
    int64_t vs, hs;      // scroll origin
    int dec;
    char32_t* text;   // rows × cols
    uint8_t* state;   // numeric and date rows
    double* value;    // stored numbers and day numbers
    bool changed, scrolled, fixed_picture;
    char32_t mask[SM_PICTURE_MAX];  // a fixed picture's literal characters, 0 where a token stands
    int mask_length;
};

// Owned here and freed at the start of the next read: an error that leaves
// the loop cannot free them on its way out.
entry* entries = nullptr;
int64_t entry_count = 0;
int32_t* exit_codes = nullptr;
int64_t exit_count = 0;
uint8_t* changed_flags = nullptr;
char32_t cut_buffer[CUT_MAX];
int cut_length = 0;
double cut_number = 0;
bool cut_is_number = false;

// A number being typed into a field of fixed decimal entry: its digits are
// collected here and the value shown after each one.
struct number_entry {
    bool active;
    bool negative, point;
    int int_digits, frac_digits;
    char digits[80];  // the digits typed, the point among them
    int length;
};
number_entry ne;

// Where a read that timed out stopped, so that a read resumed from its
// result goes on typing as it was: insert mode, the fresh-field flag and a
// number being entered.
struct timeout_state {
    bool valid;
    int32_t path[MAX_PATH];
    int path_length;
    int64_t cr, cc;
    bool insert, fresh, modified;
    number_entry entry;
};
timeout_state kept;

struct read_state {
    int64_t cur, cr, cc;  // entry and cursor within its contents
    bool insert, beep_enabled, fresh, modified;
    int32_t pending;      // a key left for the next round, 0 none
    int64_t end_reason;   // −1 while reading
    int32_t last_key;
    // where the last mouse key was: the listed field under it (−1 none) and
    // the position within its contents
    int64_t mouse_entry, mouse_r, mouse_c;
    // a GUI event waits but the current field does not validate: it waits
    // until the next key
    bool events_held;
};
read_state rs;
jmp_buf* finish_point = nullptr;

int32_t code_of(const char32_t* name) {
    size_t end = 0;
    int error = 0;
    size_t n = 0;
    while (name[n]) n++;
    return key_code_from_name(name, n, &end, &error);
}

struct key_codes {
    int32_t ER, TB, BT, HT, TH, UC, DC, RC, LC, US, DS, RS, LS, UL, DL, RL, LL, HO, CT, PT, IN, II, DI, DP, DB,
        SR, RD, NS, NB, ST, EN, IF, SI;
};
key_codes K;
bool keys_ready = false;
void keys_init() {
    if (keys_ready) return;
    K = {code_of(U"ER"), code_of(U"TB"), code_of(U"BT"), code_of(U"HT"), code_of(U"TH"), code_of(U"UC"),
         code_of(U"DC"), code_of(U"RC"), code_of(U"LC"), code_of(U"US"), code_of(U"DS"), code_of(U"RS"),
         code_of(U"LS"), code_of(U"UL"), code_of(U"DL"), code_of(U"RL"), code_of(U"LL"), code_of(U"HO"),
         code_of(U"CT"), code_of(U"PT"), code_of(U"IN"), code_of(U"II"), code_of(U"DI"), code_of(U"DP"),
         code_of(U"DB"), code_of(U"SR"), code_of(U"RD"), code_of(U"NS"), code_of(U"NB"), code_of(U"ST"),
         code_of(U"EN"), code_of(U"IF"), code_of(U"SI")};
    keys_ready = true;
}

int64_t now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

pocket* form_now() { return as_pocket(*sysvar_slot_quiet(SV_SM)); }
word* right_items() { return static_cast<word*>(pocket_data(as_pocket(Rarg.pocket))); }
bool nested(pocket* p) { return pocket_kind_of(p) == KIND_NESTED_ARRAY; }

void* grow(void* p, size_t bytes) {
    void* q = realloc(p, bytes ? bytes : 1);
    if (!q) signal_error(ERR_WS_FULL, 0, 0, SRC, 101);
    return q;
}

void free_entries() {
    for (int64_t i = 0; i < entry_count; i++) {
        free(entries[i].text);
        free(entries[i].state);
        free(entries[i].value);
    }
    entry_count = 0;
}

// ---- loading the listed fields ----

// The form an entry's field belongs to: ⎕SM or a sub-form on its path.
pocket* entry_form(const entry& e) {
    pocket* form = form_now();
    for (int k = 0; k + 1 < e.path_length; k++)
        form = as_pocket(static_cast<word*>(pocket_data(form))[uint64_t(e.path[k]) * pocket_shape(form)[1]]);
    return form;
}

// The literal characters of a date field's picture; a picture with a "*"
// (a full name or a number without its zero) is free-form and has none.
void date_picture_mask(entry& e) {
    const char32_t* t = format_text(-422 - int(e.type));
    int n = t ? format_text_length(-422 - int(e.type)) : 0;
    char32_t pic[SM_PICTURE_MAX];
    if (n > SM_PICTURE_MAX) n = SM_PICTURE_MAX;
    for (int i = 0; i < n; i++) pic[i] = t[i];
    e.fixed_picture = true;
    e.mask_length = 0;
    auto at = [&](int i, const char32_t* token) {
        for (int k = 0; token[k]; k++)
            if (i + k >= n || pic[i + k] != token[k]) return false;
        return true;
    };
    for (int i = 0; i < n;) {
        int w = at(i, U"DD") ? 2 : at(i, U"DAY") ? 3 : at(i, U"MM") ? 2 : at(i, U"MON") ? 3 : at(i, U"YYYY") ? 4
              : at(i, U"YY") ? 2 : 0;
        if (pic[i] == U'*') {
            e.fixed_picture = false;
            e.mask_length = 0;
            return;
        }
        if (w) {
            for (int k = 0; k < w; k++) e.mask[i + k] = 0;
            i += w;
        } else {
            e.mask[i] = pic[i];
            i++;
        }
    }
    e.mask_length = n;
}

// Fields of the read's forms that are not listed (sub-forms among them)
// scrolled by a scroll group or to show the cursor: how far beyond their ⎕SM
// scroll columns, written into ⎕SM at the end.
struct group_shift {
    int32_t path[MAX_PATH];
    int path_length;
    int64_t dv, dh;
};
group_shift* shifts = nullptr;
int64_t shift_count = 0, shift_cap = 0;

bool same_path(const int32_t* a, int la, const int32_t* b, int lb) {
    return la == lb && memcmp(a, b, sizeof(int32_t) * size_t(la)) == 0;
}

void shift_of(const int32_t* path, int length, int64_t* dv, int64_t* dh) {
    for (int64_t k = 0; k < shift_count; k++)
        if (same_path(shifts[k].path, shifts[k].path_length, path, length)) {
            *dv = shifts[k].dv, *dh = shifts[k].dh;
            return;
        }
    *dv = *dh = 0;
}

// The shift of the field at path, made when it has none.
group_shift& shift_entry(const int32_t* path, int length) {
    int64_t k = 0;
    while (k < shift_count && !same_path(shifts[k].path, shifts[k].path_length, path, length)) k++;
    if (k == shift_count) {
        if (shift_count == shift_cap) {
            shift_cap = shift_cap * 2 + 8;
            shifts = static_cast<group_shift*>(grow(shifts, sizeof(group_shift) * size_t(shift_cap)));
        }
        shifts[k] = group_shift{};
        memcpy(shifts[k].path, path, sizeof(int32_t) * size_t(length));
        shifts[k].path_length = length;
        shift_count++;
    }
    return shifts[k];
}

// The position of an entry's field on the screen, from ⎕SM and the scrolls
// of the sub-forms on its way.
void place_entry(entry& e) {
    pocket* form = form_now();
    sm_field_info f;
    int64_t org_r = 0, org_c = 0, clip_top = 0, clip_left = 0;
    int64_t clip_bottom = sm_screen.rows - 1, clip_right = sm_screen.cols - 1;
    auto clip_by = [&](int64_t top, int64_t left, int64_t depth, int64_t width) {
        if (top > clip_top) clip_top = top;
        if (left > clip_left) clip_left = left;
        if (top + depth - 1 < clip_bottom) clip_bottom = top + depth - 1;
        if (left + width - 1 < clip_right) clip_right = left + width - 1;
    };
    for (int k = 0; k + 1 < e.path_length; k++) {
        sm_field_info_of(form, uint64_t(e.path[k]), &f);
        // a simple numeric sub-form holds numbers only, with no place for typed text
        if (!f.subform || pocket_kind_of(f.contents) != KIND_NESTED_ARRAY) signal_error(ERR_NONCE, 0, 0, SRC, 167);
        int64_t rows, cols, dv, dh;
        sm_subform_extent(f.contents, &rows, &cols);
        if (!f.depth) f.depth = rows;
        if (!f.width) f.width = cols;
        shift_of(e.path, k + 1, &dv, &dh);
        clip_by(org_r + f.top, org_c + f.left, f.depth, f.width);
        org_r += f.top - f.vscroll - dv;
        org_c += f.left - f.hscroll - dh;
        form = f.contents;
    }
    sm_field_info_of(form, uint64_t(e.row), &f);
    e.top = org_r + f.top, e.left = org_c + f.left;
    e.clip_top = clip_top, e.clip_left = clip_left;
    e.clip_bottom = clip_bottom, e.clip_right = clip_right;
    e.org_r = org_r, e.org_c = org_c;
}

void load_entry(entry& e, const int32_t* path, int length) {
    e = entry{};
    if (length > MAX_PATH) signal_error(ERR_LIMIT, 0, 0, SRC, 152);
    memcpy(e.path, path, sizeof(int32_t) * size_t(length));
    e.path_length = length;
    e.row = path[length - 1];
    place_entry(e);
    sm_field_info f;
    sm_field_info_of(sm_form_at_path(path, length), uint64_t(e.row), &f);
    e.depth = f.depth, e.width = f.width;
    e.type = f.type, e.behaviour = f.behaviour, e.active = f.active;
    e.vs = f.vscroll, e.hs = f.hscroll;
    // a sub-form field is read through its own fields
    if (f.subform) signal_error(ERR_NONCE, 0, 0, SRC, 190);
    pocket* p = f.contents;
    bool chars = pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(p));
    if (f.type < 5) {
        e.kind = K_CHAR;
        unsigned r = pocket_rank(p);
        e.rows = r == 2 ? int64_t(pocket_shape(p)[0]) : 1;
        e.value_cols = r == 0 ? 1 : int64_t(pocket_shape(p)[r - 1]);
        // the field's width, not a shorter value, bounds what is typed
        e.cols = chars && e.value_cols < f.width ? f.width : e.value_cols;
        e.text = static_cast<char32_t*>(grow(nullptr, sizeof(char32_t) * size_t(e.rows * e.cols)));
        // a field of type below 5 with numeric contents takes no typing: it shows blanks here
        for (int64_t i = 0; i < e.rows; i++)
            for (int64_t c = 0; c < e.cols; c++)
                e.text[i * e.cols + c] =
                    chars && c < e.value_cols ? char32_t(pocket_char(p, uint64_t(i * e.value_cols + c))) : U' ';
        if (!chars) e.kind = K_CHAR, e.behaviour |= B_PROTECTED;
        return;
    }
    e.kind = f.type >= 90 ? K_DATE : K_NUMBER;
    e.rows = int64_t(pocket_element_count(p));
    e.cols = e.width;
    e.dec = e.kind == K_NUMBER ? sm_field_decimals(p, f.type, f.width) : 0;
    e.hs = 0;
    e.text = static_cast<char32_t*>(grow(nullptr, sizeof(char32_t) * size_t(e.rows * e.cols)));
    e.state = static_cast<uint8_t*>(grow(nullptr, size_t(e.rows)));
    e.value = static_cast<double*>(grow(nullptr, sizeof(double) * size_t(e.rows)));
    memset(e.state, ROW_KEPT, size_t(e.rows));
    for (int64_t i = 0; i < e.rows; i++) {
        e.value[i] = 0;
        sm_element_text(f.contents, uint64_t(i), f.type, e.dec, e.width, e.text + i * e.cols);
    }
    if (e.kind == K_DATE) date_picture_mask(e);
}

// The contents cell of an entry's ⎕SM row (valid until the next allocation).
pocket* f_contents(const entry& e) {
    pocket* form = entry_form(e);
    return as_pocket(static_cast<word*>(pocket_data(form))[uint64_t(e.row) * pocket_shape(form)[1]]);
}

// ---- painting the listed fields from their texts ----

int64_t visible_rows(const entry& e) {
    int64_t bottom = e.clip_bottom < sm_screen.rows - 1 ? e.clip_bottom : sm_screen.rows - 1;
    int64_t r = bottom - e.top + 1;
    return e.depth < r ? e.depth : r;
}
int64_t visible_cols(const entry& e) {
    int64_t right = e.clip_right < sm_screen.cols - 1 ? e.clip_right : sm_screen.cols - 1;
    int64_t c = right - e.left + 1;
    return e.width < c ? e.width : c;
}

void paint_entry(int64_t i, bool active) {
    entry& e = entries[i];
    pocket* form = entry_form(e);
    uint64_t form_cols = pocket_shape(form)[1];
    sm_cell hi = {0, 0, 0, 0, 0};
    bool highlight = active && e.active >= 0 && form_cols > 8;
    if (highlight) sm_cell_attributes(e.active, &hi);
    for (int64_t r = 0; r < visible_rows(e); r++) {
        for (int64_t c = 0; c < visible_cols(e); c++) {
            int64_t tr = r + e.vs, tc = c + (e.kind == K_CHAR ? e.hs : 0);
            bool inside = tr < e.rows && tc < e.cols && tr >= 0 && tc >= 0;
            uint64_t element = e.kind == K_CHAR ? uint64_t(tr * e.cols + tc) : uint64_t(tr);
            // fields lying on top keep their cells
            if (sm_field_map_at(e.top + r, e.left + c) != e.id) continue;
            sm_cell cell = sm_attribute_at(form, uint64_t(e.row), inside ? element : 0);
            if (highlight) cell.flags = hi.flags, cell.fg = hi.fg, cell.bg = hi.bg;
            char32_t ch = inside ? e.text[tr * e.cols + tc] : U' ';
            cell.ch = ch < 32 ? U' ' : ch;
            sm_screen.cells[(e.top + r) * sm_screen.cols + e.left + c] = cell;
        }
    }
}


// The hook through which painting and the field map see the read's scrolls
// of fields that are not listed.
void read_shift(const int32_t* path, int length, int64_t* dv, int64_t* dh) { shift_of(path, length, dv, dh); }

// The field map numbers every field shown; listed fields paint only where
// they are not covered.
void map_fields() {
    sm_scroll_shift = read_shift;
    sm_build_field_map(form_now());
    sm_scroll_shift = nullptr;
    uint32_t last;
    for (int64_t i = 0; i < entry_count; i++) entries[i].id = sm_field_number(entries[i].path, entries[i].path_length, &last);
}

// The whole screen again: the form with the read's scrolls, the listed
// fields from their texts at their places now.
void repaint_all() {
    for (int64_t i = 0; i < entry_count; i++) place_entry(entries[i]);
    sm_scroll_shift = read_shift;
    sm_paint_form(form_now());
    sm_scroll_shift = nullptr;
    map_fields();
    for (int64_t i = 0; i < entry_count; i++) paint_entry(i, false);
}

// Scrolls the field at path by (dv, dh): a listed field's own origin, or the
// shift of one that is not listed. True when the field is a sub-form (the
// fields inside it move).
bool scroll_one(const int32_t* path, int length, int64_t dv, int64_t dh) {
    for (int64_t j = 0; j < entry_count; j++) {
        entry& o = entries[j];
        if (!same_path(o.path, o.path_length, path, length)) continue;
        o.vs += dv;
        if (o.kind == K_CHAR) o.hs += dh;
        o.scrolled = true;
        return false;
    }
    group_shift& g = shift_entry(path, length);
    g.dv += dv;
    g.dh += dh;
    sm_field_info f;
    sm_field_info_of(sm_form_at_path(path, length), uint64_t(path[length - 1]), &f);
    return f.subform;
}

// Scrolls the field at path and the other fields of its form with the same
// vertical (⎕SM column 12) or horizontal (column 13) group; true when a
// sub-form moved. Fields that are not listed are repainted here unless
// `repaint` is false.
bool scroll_with_group(const int32_t* at, int length, int64_t dv, int64_t dh, bool repaint) {
    int32_t path[MAX_PATH];
    memcpy(path, at, sizeof(int32_t) * size_t(length));
    bool moved = scroll_one(path, length, dv, dh);
    pocket* form = sm_form_at_path(path, length);
    if (pocket_shape(form)[1] < 12) return moved;
    sm_field_info f;
    int32_t own = path[length - 1];
    sm_field_info_of(form, uint64_t(own), &f);
    int64_t vg = f.vgroup, hg = f.hgroup;
    if (!vg && !hg) return moved;
    uint64_t rows = pocket_shape(form)[0];
    for (uint64_t r = 0; r < rows; r++) {
        if (int64_t(r) == own) continue;
        form = sm_form_at_path(path, length);
        sm_field_info_of(form, r, &f);
        int64_t rv = vg && f.vgroup == vg ? dv : 0, rh = hg && f.hgroup == hg ? dh : 0;
        if (!rv && !rh) continue;
        path[length - 1] = int32_t(r);
        bool listed = false;
        for (int64_t j = 0; j < entry_count && !listed; j++)
            if (same_path(entries[j].path, entries[j].path_length, path, length)) {
                scroll_one(path, length, rv, rh);
                paint_entry(j, false);
                listed = true;
            }
        if (listed) continue;
        if (scroll_one(path, length, rv, rh)) moved = true;
        if (!repaint || moved) continue;
        // the field alone, in the cells the map gives it and its own fields
        int64_t org_r = 0, org_c = 0, clip[4] = {0, 0, sm_screen.rows - 1, sm_screen.cols - 1};
        for (int64_t j = 0; j < entry_count; j++)
            if (same_path(entries[j].path, entries[j].path_length - 1, path, length - 1)) {
                const entry& e = entries[j];
                org_r = e.org_r, org_c = e.org_c;
                clip[0] = e.clip_top, clip[1] = e.clip_left, clip[2] = e.clip_bottom, clip[3] = e.clip_right;
                break;
            }
        uint32_t last, id = sm_field_number(path, length, &last);
        sm_scroll_shift = read_shift;
        sm_paint_field_owned(path, length, org_r, org_c, clip, id, last);
        sm_scroll_shift = nullptr;
    }
    return moved;
}

// The window of the field at path on the screen (its form's origin moved by
// the scrolls of the sub-forms on the way), and the part of it the
// enclosing fields and the screen show.
void field_window(const int32_t* path, int length, int64_t win[4], int64_t vis[4]) {
    pocket* form = form_now();
    int64_t org_r = 0, org_c = 0;
    vis[0] = 0, vis[1] = 0, vis[2] = sm_screen.rows - 1, vis[3] = sm_screen.cols - 1;
    for (int k = 0; k < length; k++) {
        sm_field_info f;
        sm_field_info_of(form, uint64_t(path[k]), &f);
        if (f.subform && (!f.depth || !f.width)) {
            int64_t rows, cols;
            sm_subform_extent(f.contents, &rows, &cols);
            if (!f.depth) f.depth = rows;
            if (!f.width) f.width = cols;
        }
        win[0] = org_r + f.top, win[1] = org_c + f.left;
        win[2] = win[0] + f.depth - 1, win[3] = win[1] + f.width - 1;
        if (win[0] > vis[0]) vis[0] = win[0];
        if (win[1] > vis[1]) vis[1] = win[1];
        if (win[2] < vis[2]) vis[2] = win[2];
        if (win[3] < vis[3]) vis[3] = win[3];
        if (k + 1 == length) return;
        int64_t dv, dh;
        shift_of(path, k + 1, &dv, &dh);
        org_r += f.top - f.vscroll - dv;
        org_c += f.left - f.hscroll - dh;
        form = f.contents;
    }
}

// The least scroll that brings position p into first … last; 0 when inside.
int64_t least_scroll(int64_t p, int64_t first, int64_t last) {
    if (p < first) return p - first;
    if (p > last) return p - last;
    return 0;
}

// Brings the cursor into view: the field's own contents scroll first, into
// the part of its window that shows (the whole window when none does), then
// each enclosing sub-form's, innermost first, with its scroll group. A
// position that still lies off the screen is FIELD POSITION ERROR.
void scroll_to_cursor() {
    entry& e = entries[rs.cur];
    int64_t win[4], vis[4];
    field_window(e.path, e.path_length, win, vis);
    bool rows_show = vis[0] <= vis[2], cols_show = vis[1] <= vis[3];
    int64_t r = e.top + rs.cr - e.vs, c = e.left + rs.cc - (e.kind == K_CHAR ? e.hs : 0);
    int64_t dv = rows_show ? least_scroll(r, vis[0], vis[2]) : least_scroll(r, win[0], win[2]);
    int64_t dh = e.kind != K_CHAR ? 0 : cols_show ? least_scroll(c, vis[1], vis[3]) : least_scroll(c, win[1], win[3]);
    // the contents' first row and column stay the first that can show
    if (e.vs + dv < 0) dv = -e.vs;
    if (e.hs + dh < 0) dh = -e.hs;
    if (dv || dh) {
        if (scroll_with_group(e.path, e.path_length, dv, dh, true)) repaint_all();
        r -= dv, c -= dh;
    }
    bool moved = false;
    for (int k = e.path_length - 1; k >= 1; k--) {
        field_window(e.path, k, win, vis);
        int64_t sv = least_scroll(r, vis[0] <= vis[2] ? vis[0] : win[0], vis[0] <= vis[2] ? vis[2] : win[2]);
        int64_t sh = least_scroll(c, vis[1] <= vis[3] ? vis[1] : win[1], vis[1] <= vis[3] ? vis[3] : win[3]);
        if (!sv && !sh) continue;
        scroll_with_group(e.path, k, sv, sh, false);
        r -= sv, c -= sh;
        moved = true;
    }
    if (moved) repaint_all();
    if (r < 0 || c < 0 || r >= sm_screen.rows || c >= sm_screen.cols) signal_error(ERR_FIELD_POSITION, 0, 0, SRC, 420);
}

void show() {
    if (!sm_window.show) return;
    entry& e = entries[rs.cur];
    scroll_to_cursor();
    // behaviour 1024 takes the highlight off a field before the cursor enters it
    paint_entry(rs.cur, !(e.behaviour & 1024));
    int row = int(e.top + rs.cr - e.vs), col = int(e.left + rs.cc - (e.kind == K_CHAR ? e.hs : 0));
    int mode = (e.behaviour & B_NO_CURSOR) ? 0 : rs.insert ? 2 : 1;
    screen_set_cursor(row, col);
    sm_window.show(&sm_screen, row, col, mode);
}

void beep() {
    if (rs.beep_enabled && sm_window.beep) sm_window.beep();
}

[[noreturn]] void end_read(int64_t reason) {
    rs.end_reason = reason;
    longjmp(*finish_point, 1);  // the loop's own recovery point in sr_read_round
}

// ---- the mouse ----

constexpr int32_t MOUSE_D1 = -56, MOUSE_D5 = -60, MOUSE_U5 = -65;
bool mouse_key(int32_t k) { return k <= MOUSE_D1 && k >= MOUSE_U5; }
bool mouse_down(int32_t k) { return k <= MOUSE_D1 && k >= MOUSE_D5; }

// The listed field under the mouse, looked for from the one after the
// current field round to it: its window must hold the cell, no field may
// cover it there, and its contents must have a position there.
void locate_mouse() {
    rs.mouse_entry = -1;
    rs.mouse_r = rs.mouse_c = 0;
    int row, col;
    if (!sm_window.mouse_at || !sm_window.mouse_at(&row, &col)) return;
    for (int64_t k = 1; k <= entry_count; k++) {
        int64_t j = (rs.cur + k) % entry_count;
        const entry& e = entries[j];
        if (row < e.top || col < e.left || row >= e.top + visible_rows(e) || col >= e.left + visible_cols(e)) continue;
        if (sm_field_map_at(row, col) != e.id) continue;
        int64_t tr = row - e.top + e.vs, tc = col - e.left + (e.kind == K_CHAR ? e.hs : 0);
        if (tr < 0 || tc < 0 || tr >= e.rows || tc >= e.cols) continue;
        rs.mouse_entry = j, rs.mouse_r = tr, rs.mouse_c = tc;
        return;
    }
}

// ---- validation ----

// Whether the current row of a numeric or date field reads; with store the
// value replaces the row, shown again in the field's layout.
bool field_valid(int64_t i, bool store) {
    entry& e = entries[i];
    if (!rs.beep_enabled || e.kind == K_CHAR) return true;
    int64_t r = i == rs.cur ? rs.cr : 0;
    for (int64_t k = 0; k < e.rows; k++) {
        if (i == rs.cur && k != r) continue;
        if (e.state[k] != ROW_TEXT) continue;
        const char32_t* t = e.text + k * e.cols;
        if (e.kind == K_DATE) {
            int64_t day;
            if (!sm_read_date(t, int(e.cols), int(e.type), &day)) return false;
            if (!store) continue;
            e.value[k] = double(day);
            e.state[k] = ROW_STORED;
            static char32_t shown[SM_DATE_TEXT_MAX];
            int n = sm_format_date(day, int(e.type), shown);
            for (int64_t c = 0; c < e.cols; c++) t = nullptr, e.text[k * e.cols + c] = c < n ? shown[c] : U' ';
            if (n > e.cols)
                for (int64_t c = 0; c < e.cols; c++) e.text[k * e.cols + c] = U'*';
            continue;
        }
        double v;
        int id, fd;
        if (!sm_read_number(t, int(e.cols), int(e.type), &v, &id, &fd)) return false;
        int pp = current_pp();
        bool too_long = e.type < 10 ? id + fd > pp : id > pp - int(e.type % 10);
        if (too_long) {
            // the places beyond what ⎕PP holds are marked
            int limit = e.type < 10 ? pp : pp - int(e.type % 10), seen = 0;
            char32_t point = sm_punctuation_of(int(e.type)).point;
            bool after_point = false;
            for (int64_t c = 0; c < e.cols; c++) {
                char32_t& ch = e.text[k * e.cols + c];
                if (ch == point) after_point = true;
                if (ch < U'0' || ch > U'9' || (after_point && e.type >= 10)) continue;
                if (++seen > limit) ch = U'_';
            }
            return false;
        }
        if (!store) continue;
        e.value[k] = v;
        e.state[k] = ROW_STORED;
        // a number needing more decimals than the field shows keeps them in the value
        static char32_t shown[1024];
        int64_t w = e.cols < 1024 ? e.cols : 1024;
        int dec = e.dec;
        if (e.type < 10) {
            int need = sm_float_decimals(v, pp);
            if (need > dec) dec = need;
            while (dec > e.dec && sm_number_width(v, dec, int(e.type)) > w) dec--;
        }
        int n = sm_number_width(v, dec, int(e.type)) <= w ? sm_write_number(v, dec, int(e.type), shown) : -1;
        for (int64_t c = 0; c < w; c++) e.text[k * e.cols + c] = n < 0 ? U'*' : c < w - n ? U' ' : shown[c - (w - n)];
    }
    return true;
}

int64_t leave_bits(const entry& e, bool invalid, bool wrap) {
    int64_t b = e.behaviour, r = 0;
    if (b & B_LEAVE) r |= 1;
    if ((b & B_CHANGED) && rs.modified) r |= 2;
    if (invalid && (b & B_INVALID)) r |= 4;
    if (wrap && (b & B_WRAP)) r |= 8;
    return r;
}

// ---- date pictures: the cursor passes over literal characters ----

bool literal_at(const entry& e, int64_t c) { return e.kind == K_DATE && c >= 0 && c < e.mask_length && e.mask[c]; }

// From column c in direction dc, the first column that is no literal of the
// picture, putting each literal passed back into the row; −1 when none.
int64_t past_literals(int64_t c, int dc) {
    entry& e = entries[rs.cur];
    while (c >= 0 && c < e.cols && literal_at(e, c)) {
        e.text[rs.cr * e.cols + c] = e.mask[c];
        c += dc;
    }
    return c >= 0 && c < e.cols ? c : -1;
}

// Puts every literal of the picture back into the cursor's row.
void restore_literals() {
    entry& e = entries[rs.cur];
    for (int64_t c = 0; c < e.cols; c++)
        if (literal_at(e, c)) e.text[rs.cr * e.cols + c] = e.mask[c];
}

// ---- fixed decimal entry: the cursor ----

bool fixed_entry(const entry& e) { return e.kind == K_NUMBER && (e.behaviour & B_FIXED_ENTRY); }

// The decimals the field shows: its type's, or what the values and the
// number being typed need.
int entry_decimals(const entry& e) {
    if (e.type >= 10) return int(e.type % 10);
    return ne.active && ne.frac_digits > e.dec ? ne.frac_digits : e.dec;
}

// The column just right of the units digit, moved on by what is typed
// after the point.
void place_entry_cursor() {
    const entry& e = entries[rs.cur];
    int64_t c = e.cols - 1 - entry_decimals(e);
    if (ne.active) c += (ne.point ? 1 : 0) + ne.frac_digits;
    rs.cc = c < 0 ? 0 : c >= e.cols ? e.cols - 1 : c;
}

void end_number_entry() { ne.active = false; }

// ---- moving ----

void enter(int64_t to, int64_t row, int64_t col, int wrap) {
    bool other = to != rs.cur || wrap != 0;
    entry& e = entries[rs.cur];
    if (other) {
        if (rs.modified) changed_flags[rs.cur] = 1;
        bool valid = field_valid(rs.cur, true);
        if (!valid) {
            if (!(e.behaviour & B_INVALID) || !rs.beep_enabled) {
                beep();
                return;
            }
            end_read(leave_bits(e, true, wrap != 0 && !(e.behaviour & B_ROWS)) | 4);
        }
        if (rs.beep_enabled) {
            int64_t r = leave_bits(e, false, wrap != 0 && !(e.behaviour & B_ROWS));
            if (r) end_read(r);
        }
    }
    end_number_entry();
    paint_entry(rs.cur, false);
    if (to != rs.cur) {
        rs.modified = false;
        rs.insert = false;
    }
    rs.cur = to;
    entry& n = entries[to];
    // no target: the first position shown
    if (row < 0) row = n.vs, col = n.kind == K_CHAR ? n.hs : 0;
    if (n.behaviour & B_FIRST) col = 0;
    rs.cr = row < 0 ? 0 : row >= n.rows ? n.rows - 1 : row;
    rs.cc = col < 0 ? 0 : col >= n.cols ? n.cols - 1 : col;
    if (fixed_entry(n)) place_entry_cursor();
    if (literal_at(n, rs.cc)) {
        int64_t c = past_literals(rs.cc, 1);
        rs.cc = c >= 0 ? c : rs.cc;
    }
    if (other) {
        rs.fresh = true;
        if (rs.beep_enabled && (n.behaviour & B_ENTER)) end_read(16);
    }
}

// The next listed field in list order that the cursor may enter (dir ±1);
// wrap tells whether the end of the list was passed.
int64_t next_enterable(int64_t from, int dir, int* wrap) {
    *wrap = 0;
    for (int64_t k = 1; k <= entry_count; k++) {
        int64_t i = from + dir * k;
        if (i >= entry_count || i < 0) *wrap = dir > 0 ? 1 : 2;
        i = ((i % entry_count) + entry_count) % entry_count;
        if (!(entries[i].behaviour & B_SKIP)) return i;
    }
    return from;
}

void tab(int dir) {
    int wrap;
    int64_t to = next_enterable(rs.cur, dir, &wrap);
    enter(to, -1, -1, wrap);
}

// Screen position of the cursor.
int64_t screen_row() { return entries[rs.cur].top + rs.cr - entries[rs.cur].vs; }
int64_t screen_col() {
    const entry& e = entries[rs.cur];
    return e.left + rs.cc - (e.kind == K_CHAR ? e.hs : 0);
}

// Another listed field in the arrow's direction: it must lie on the
// cursor's column (up, down) or row (left, right).
bool move_to_neighbour(int dr, int dc) {
    int64_t sr = screen_row(), sc = screen_col();
    int dir = (dr < 0 || dc < 0) ? -1 : 1;
    for (int64_t k = 1; k < entry_count; k++) {
        int64_t i = ((rs.cur + dir * k) % entry_count + entry_count) % entry_count;
        const entry& e = entries[i];
        if (e.behaviour & B_SKIP) continue;
        int64_t first_r = e.top, last_r = e.top + visible_rows(e) - 1;
        int64_t first_c = e.left, last_c = e.left + visible_cols(e) - 1;
        int64_t r, c;
        if (dr) {
            if (sc < first_c || sc > last_c) continue;
            r = dr > 0 ? (sr + 1 > first_r ? sr + 1 : first_r) : (sr - 1 < last_r ? sr - 1 : last_r);
            if (r < first_r || r > last_r) continue;
            c = sc;
        } else {
            if (sr < first_r || sr > last_r) continue;
            c = dc > 0 ? (sc + 1 > first_c ? sc + 1 : first_c) : (sc - 1 < last_c ? sc - 1 : last_c);
            if (c < first_c || c > last_c) continue;
            r = sr;
        }
        int64_t row = r - e.top + e.vs, col = c - e.left + (e.kind == K_CHAR ? e.hs : 0);
        if (row >= e.rows) continue;
        enter(i, row, col, 0);
        return true;
    }
    return false;
}

void arrow(int dr, int dc, bool typed) {
    entry& e = entries[rs.cur];
    // a fixed decimal entry has no columns to move over
    if (fixed_entry(e) && dc) dc = dc > 0 ? int(e.cols) : -int(e.cols);
    if (dr && e.kind != K_CHAR && !field_valid(rs.cur, true)) {
        if (!(e.behaviour & B_INVALID)) return;
        end_read(leave_bits(e, true, false) | 4);
    }
    int64_t r = rs.cr + dr, c = rs.cc + dc;
    if (dc && e.kind == K_DATE && e.fixed_picture && c >= 0 && c < e.cols) c = past_literals(c, dc);
    if (r >= 0 && r < e.rows && c >= 0 && c < e.cols) {
        if (dr && (e.behaviour & B_ROWS)) {
            // a row field's rows are records: moving to another counts as leaving
            if (!field_valid(rs.cur, true) && !(e.behaviour & B_INVALID)) return beep();
            int64_t bits = leave_bits(e, false, false);
            if (rs.beep_enabled && bits) end_read(bits);
        }
        if (dr) end_number_entry();
        rs.cr = r, rs.cc = c;
        rs.fresh = false;
        if (fixed_entry(e)) place_entry_cursor();
        return;
    }
    if (!typed) return;
    if ((e.behaviour & B_STAY) || move_to_neighbour(dr, dc)) {
        if (e.behaviour & B_STAY) beep();
        return;
    }
    if (rs.beep_enabled) {
        int64_t bits = leave_bits(e, !field_valid(rs.cur, false), true);
        if (bits) end_read(bits);
    }
    beep();
}

// ---- editing ----

char32_t* row_text() { return entries[rs.cur].text + rs.cr * entries[rs.cur].cols; }

void touch_row() {
    entry& e = entries[rs.cur];
    if (e.kind != K_CHAR) e.state[rs.cr] = ROW_TEXT;
    e.changed = true;
    rs.modified = true;
    rs.fresh = false;
}

// Shows row r's value in the field's layout; a typed minus or point that
// the value does not show yet is drawn in.
void show_entry_row(entry& e, int64_t r) {
    char32_t* t = e.text + r * e.cols;
    static char32_t shown[1024];
    int dec = entry_decimals(e);
    double v = e.value[r];
    int n = sm_number_width(v, dec, int(e.type)) <= e.cols && e.cols < 1024 ? sm_write_number(v, dec, int(e.type), shown) : -1;
    for (int64_t c = 0; c < e.cols; c++) t[c] = n < 0 ? U'*' : c < e.cols - n ? U' ' : shown[c - (e.cols - n)];
    if (n >= 0 && ne.active && ne.negative && v == 0 && e.cols - n - 1 >= 0) t[e.cols - n - 1] = U'-';
}

// One character of a fixed decimal entry; false when refused.
bool type_entry_char(entry& e, char32_t ch) {
    if (ch == U'¯') ch = U'-';
    char32_t point = sm_punctuation_of(int(e.type)).point;
    bool digit = ch >= U'0' && ch <= U'9';
    if (!digit && ch != point && ch != U'-') return false;
    number_entry n = ne;
    if (!n.active) {
        n = number_entry{};
        n.active = true;
    } else if (ch == U'-' || n.int_digits + n.frac_digits >= current_pp() || (ch == point && n.point)) {
        return false;
    }
    if (ch == U'-') {
        if (n.length) return false;
        n.negative = true;
    } else if (ch == point) {
        n.point = true;
        n.digits[n.length++] = '.';
    } else if (!n.point) {
        n.int_digits++;
        n.digits[n.length++] = char(ch);
    } else {
        if (e.type >= 50 && n.frac_digits >= e.type % 10) return false;
        n.frac_digits++;
        n.digits[n.length++] = char(ch);
    }
    if (n.length >= int(sizeof n.digits) - 1) return false;
    if (e.type >= 50 && n.int_digits + e.type % 10 > current_pp()) return false;
    int text_width = n.int_digits + n.frac_digits + (n.point ? 1 : 0) + (n.negative ? 1 : 0);
    if (text_width > e.cols) return false;
    n.digits[n.length] = 0;
    double v = n.length ? strtod(n.digits, nullptr) : 0;
    ne = n;
    e.value[rs.cr] = n.negative ? -v : v;
    e.state[rs.cr] = ROW_STORED;
    show_entry_row(e, rs.cr);
    touch_row();
    e.state[rs.cr] = ROW_STORED;
    place_entry_cursor();
    bool full = text_width >= e.cols || (e.type >= 50 && n.frac_digits >= e.type % 10 && e.type % 10 > 0);
    if (full && (e.behaviour & B_TAB_WHEN_FULL)) rs.pending = K.TB;
    return true;
}

// Drops the last character typed into the entry.
void drop_entry_char(entry& e) {
    if (!ne.active || ne.length == 0) return beep();
    char last = ne.digits[--ne.length];
    if (last == '.') ne.point = false;
    else if (ne.point) ne.frac_digits--;
    else ne.int_digits--;
    ne.digits[ne.length] = 0;
    double v = ne.length ? strtod(ne.digits, nullptr) : 0;
    e.value[rs.cr] = ne.negative ? -v : v;
    show_entry_row(e, rs.cr);
    touch_row();
    e.state[rs.cr] = ROW_STORED;
    place_entry_cursor();
}

// The value of row r of a numeric field: stored, or as ⎕SM holds it.
double row_value(const entry& e, int64_t r) {
    if (e.state[r] == ROW_STORED) return e.value[r];
    pocket* c = f_contents(e);
    if (pocket_kind_of(c) == KIND_NESTED_ARRAY) {
        pocket* item = as_pocket(static_cast<word*>(pocket_data(c))[r]);
        return element_double(pocket_data(item), pocket_type(item), 0, 0);
    }
    return element_double(pocket_data(c), pocket_type(c), uint64_t(r), 0);
}

// Blanks from the cursor to the end of the row, or of the contents.
void blank_rest(bool row_only) {
    entry& e = entries[rs.cur];
    int64_t from = rs.cr * e.cols + rs.cc, to = row_only || e.kind != K_CHAR ? (rs.cr + 1) * e.cols : e.rows * e.cols;
    for (int64_t i = from; i < to; i++) e.text[i] = U' ';
}

bool insert_blank_at_cursor() {
    entry& e = entries[rs.cur];
    char32_t* t = row_text();
    if (t[e.cols - 1] != U' ' && !(e.behaviour & B_DROP_LAST)) return false;
    for (int64_t c = e.cols - 1; c > rs.cc; c--) t[c] = t[c - 1];
    t[rs.cc] = U' ';
    return true;
}

void delete_at_cursor() {
    entry& e = entries[rs.cur];
    char32_t* t = row_text();
    for (int64_t c = rs.cc; c + 1 < e.cols; c++) t[c] = t[c + 1];
    t[e.cols - 1] = U' ';
}

bool numeric_char(const entry& e, char32_t* ch) {
    if (*ch == U'¯') *ch = U'-';
    sm_punctuation p = sm_punctuation_of(int(e.type));
    return (*ch >= U'0' && *ch <= U'9') || *ch == p.point || (p.separator && *ch == p.separator) || *ch == U'-' ||
           *ch == U' ';
}

void type_char(char32_t ch) {
    entry& e = entries[rs.cur];
    if (e.behaviour & B_PROTECTED) return beep();
    if (fixed_entry(e)) {
        if (!type_entry_char(e, ch)) beep();
        return;
    }
    if (e.kind == K_CHAR) {
        if (e.type == 3) ch = char_to_upper(ch);
        if (e.type == 4) ch = char_to_lower(ch);
    } else if (e.kind == K_NUMBER && !numeric_char(e, &ch)) {
        return beep();
    }
    if (rs.insert) {
        if (!insert_blank_at_cursor()) return beep();
    } else if ((e.behaviour & B_BLANK_FIRST) && rs.fresh) {
        blank_rest((e.behaviour & B_ROWS) != 0);
    }
    if (e.kind == K_DATE && e.fixed_picture) restore_literals();
    row_text()[rs.cc] = ch;
    touch_row();
    int64_t next = rs.cc + 1 < e.cols ? (e.fixed_picture ? past_literals(rs.cc + 1, 1) : rs.cc + 1) : -1;
    if (next >= 0) rs.cc = next;
    else if (e.behaviour & B_TAB_WHEN_FULL) rs.pending = K.TB;
}

void cut() {
    entry& e = entries[rs.cur];
    if (e.behaviour & B_PROTECTED) return beep();
    if (fixed_entry(e)) {
        // the whole number: its text and value; the field shows 0
        cut_number = row_value(e, rs.cr);
        cut_is_number = true;
        char32_t* t = row_text();
        cut_length = 0;
        for (int64_t c = 0; c < e.cols && cut_length < CUT_MAX; c++)
            if (t[c] != U' ' || cut_length) cut_buffer[cut_length++] = t[c];
        end_number_entry();
        e.value[rs.cr] = 0;
        e.state[rs.cr] = ROW_STORED;
        show_entry_row(e, rs.cr);
        touch_row();
        e.state[rs.cr] = ROW_STORED;
        place_entry_cursor();
        return;
    }
    char32_t* t = row_text();
    cut_length = 0;
    for (int64_t c = rs.cc; c < e.cols && cut_length < CUT_MAX; c++) cut_buffer[cut_length++] = t[c];
    cut_is_number = false;
    if (e.kind != K_CHAR) {
        while (cut_length && cut_buffer[cut_length - 1] == U' ') cut_length--;
        int lead = 0;
        while (lead < cut_length && cut_buffer[lead] == U' ') lead++;
        for (int k = lead; k < cut_length; k++) cut_buffer[k - lead] = cut_buffer[k];
        cut_length -= lead;
        int id, fd;
        if (e.kind == K_NUMBER && sm_read_number(cut_buffer, cut_length, int(e.type), &cut_number, &id, &fd))
            cut_is_number = true;
        if (e.kind == K_DATE) {
            int64_t day;
            if (field_valid(rs.cur, true) && e.state[rs.cr] != ROW_TEXT) cut_number = row_value(e, rs.cr), cut_is_number = true;
            else if (sm_read_date(row_text(), int(e.cols), int(e.type), &day)) cut_number = double(day), cut_is_number = true;
        }
    }
    blank_rest(true);
    touch_row();
}

void paste() {
    entry& e = entries[rs.cur];
    if (e.behaviour & B_PROTECTED) return beep();
    if (e.kind == K_NUMBER && !cut_is_number) return beep();
    if (fixed_entry(e)) {
        end_number_entry();
        e.value[rs.cr] = cut_number;
        e.state[rs.cr] = ROW_STORED;
        show_entry_row(e, rs.cr);
        touch_row();
        e.state[rs.cr] = ROW_STORED;
        place_entry_cursor();
        return;
    }
    if (e.kind == K_DATE && cut_is_number && cut_number >= 0 && cut_number == double(int64_t(cut_number)) &&
        cut_number <= double(SM_LAST_DAY)) {
        e.value[rs.cr] = cut_number;
        static char32_t shown[SM_DATE_TEXT_MAX];
        int n = sm_format_date(int64_t(cut_number), int(e.type), shown);
        for (int64_t c = 0; c < e.cols; c++) row_text()[c] = n > e.cols ? U'*' : c < n ? shown[c] : U' ';
        touch_row();
        e.state[rs.cr] = ROW_STORED;
        return;
    }
    if ((e.behaviour & B_BLANK_FIRST) && rs.fresh) blank_rest((e.behaviour & B_ROWS) != 0);
    char32_t* t = row_text();
    int64_t room = 0;
    for (int64_t c = e.cols - 1; c >= rs.cc && t[c] == U' '; c--) room++;
    if (cut_length == 0 || cut_length > room) return beep();
    for (int64_t c = e.cols - 1; c >= rs.cc + cut_length; c--) t[c] = t[c - cut_length];
    for (int k = 0; k < cut_length; k++) t[rs.cc + k] = cut_buffer[k];
    touch_row();
}

// ---- the ending test and the key dispatch ----

bool is_exit_key(int32_t code) {
    if (exit_count == 0) return true;
    for (int64_t i = 0; i < exit_count; i++)
        if (exit_codes[i] == code) return true;
    return false;
}

// Ends the read on an ending key (its own reason bits in key_bits) once the
// current field validates or may stay invalid.
void exit_by_key(int64_t key_bits = 0) {
    entry& e = entries[rs.cur];
    bool valid = field_valid(rs.cur, true);
    if (!valid && !(e.behaviour & B_INVALID)) return beep();
    int64_t r = leave_bits(e, !valid, false) | key_bits;
    end_read(r ? r : int64_t(0x80000000));
}

void dispatch(int32_t k) {
    if (mouse_key(k)) {
        // button 1 down moves to the position clicked; the others do nothing
        if (k == MOUSE_D1 && rs.mouse_entry >= 0) enter(rs.mouse_entry, rs.mouse_r, rs.mouse_c, 0);
        return;
    }
    entry& e = entries[rs.cur];
    if (k > 0) return type_char(char32_t(k));
    // keys that move inside the field end its freshness
    if (k == K.HO || k == K.NS || k == K.NB || k == K.ST || k == K.EN || k == K.UL || k == K.DL || k == K.RL ||
        k == K.LL || k == K.US || k == K.DS || k == K.RS || k == K.LS)
        rs.fresh = false;
    if (k == K.TB || k == K.HT) return tab(1);
    if (k == K.BT || k == K.TH) return tab(-1);
    if (k == K.UC) return arrow(-1, 0, true);
    if (k == K.DC) return arrow(1, 0, true);
    if (k == K.RC) return arrow(0, 1, true);
    if (k == K.LC) return arrow(0, -1, true);
    if (k == K.NS) return rs.cc + 1 < e.cols ? void(rs.cc++) : beep();
    if (k == K.NB) return rs.cc > 0 ? void(rs.cc--) : beep();
    if (k == K.HO) {
        rs.cr = e.vs;
        rs.cc = e.kind == K_CHAR ? e.hs : 0;
        return;
    }
    if (k == K.ER) {
        if (rs.cr + 1 < e.rows) arrow(1, -rs.cc, false);
        return;
    }
    if (k == K.UL || k == K.DL || k == K.US || k == K.DS) {
        int64_t vr = visible_rows(e) > 1 ? visible_rows(e) - 1 : 1;
        int64_t target = k == K.UL ? 0 : k == K.DL ? e.rows - 1 : k == K.US ? rs.cr - vr : rs.cr + vr;
        if (target < 0) target = 0;
        if (target >= e.rows) target = e.rows - 1;
        if (target != rs.cr) arrow(int(target - rs.cr), 0, false);
        return;
    }
    if (fixed_entry(e) && (k == K.LL || k == K.ST || k == K.RL || k == K.EN || k == K.LS || k == K.RS)) return beep();
    if (fixed_entry(e) && k == K.DI) return (e.behaviour & B_PROTECTED) ? beep() : drop_entry_char(e);
    if (fixed_entry(e) && (k == K.DP || k == K.DB || k == K.II)) return beep();
    if (k == K.LL || k == K.ST) {
        rs.cc = 0;
        return;
    }
    if (k == K.RL || k == K.EN) {
        rs.cc = e.cols - 1;
        return;
    }
    if (k == K.LS || k == K.RS) {
        int64_t vc = visible_cols(e) > 1 ? visible_cols(e) - 1 : 1;
        int64_t target = rs.cc + (k == K.RS ? vc : -vc);
        rs.cc = target < 0 ? 0 : target >= e.cols ? e.cols - 1 : target;
        return;
    }
    if (k == K.IN) {
        if (!rs.insert && e.kind == K_DATE && e.fixed_picture) return beep();
        rs.insert = !rs.insert;
        return;
    }
    if (k == K.IF) {
        rs.insert = false;
        return;
    }
    bool fixed = e.kind == K_DATE && e.fixed_picture;
    if (k == K.II || k == K.DI) {
        if ((e.behaviour & B_PROTECTED) || fixed) return beep();
        if (k == K.II && !insert_blank_at_cursor()) return beep();
        if (k == K.DI) delete_at_cursor();
        touch_row();
        return;
    }
    if (k == K.DP) return type_char(U' ');
    if (k == K.DB) {
        if (e.behaviour & B_PROTECTED) return beep();
        if (rs.cc == 0) return beep();
        rs.cc--;
        if (rs.insert) delete_at_cursor();
        else row_text()[rs.cc] = U' ';
        touch_row();
        return;
    }
    if (k == K.CT) return cut();
    if (k == K.PT) return paste();
    if (k == K.SR || k == K.RD) {
        if (sm_window.open) sm_window.open();
        return;
    }
    if (k < 0) beep();
}

// ---- the end of the read: ⎕SM and the result ----

// The new contents of an entry whose text changed.
pocket* new_contents(const entry& e, temps_node* held) {
    pocket* old = as_pocket(held->pocket);
    if (e.kind == K_CHAR) {
        unsigned rank = pocket_rank(old);
        uint64_t shape[2] = {0, 0};
        for (unsigned k = 0; k < rank; k++) shape[k] = pocket_shape(old)[k];
        // the value keeps its length and grows as far as characters were typed past it
        int64_t cols = e.value_cols;
        for (int64_t i = 0; i < e.rows; i++)
            for (int64_t c = e.cols; c > cols; c--)
                if (e.text[i * e.cols + c - 1] != U' ') {
                    cols = c;
                    break;
                }
        if (cols != e.value_cols) {
            if (rank == 0) rank = 1;
            shape[rank - 1] = uint64_t(cols);
        }
        pocket* q = pocket_alloc_shaped(ET_WCHAR32, rank, shape);
        for (int64_t i = 0; i < e.rows; i++)
            memcpy(static_cast<char32_t*>(pocket_data(q)) + i * cols, e.text + i * e.cols, sizeof(char32_t) * size_t(cols));
        squeeze_array(q);
        return q;
    }
    bool all_numbers = !nested(old);
    for (int64_t i = 0; i < e.rows; i++)
        if (e.state[i] == ROW_TEXT) all_numbers = false;
    if (all_numbers) {
        unsigned rank = pocket_rank(old);
        uint64_t shape[2] = {0, 0};
        for (unsigned k = 0; k < rank; k++) shape[k] = pocket_shape(old)[k];
        pocket* q = pocket_alloc_shaped(ET_FLOAT64, rank, shape);
        old = as_pocket(held->pocket);
        double* d = static_cast<double*>(pocket_data(q));
        for (int64_t i = 0; i < e.rows; i++)
            d[i] = e.state[i] == ROW_STORED ? e.value[i] : element_double(pocket_data(old), pocket_type(old), uint64_t(i), 0);
        squeeze_array(q);
        return q;
    }
    // some rows do not read: a nested vector of numbers and texts
    temps_node out;
    temps_push(&out, pocket_alloc(ET_NESTED, 1, uint64_t(e.rows)));
    memset(pocket_data(as_pocket(out.pocket)), 0, sizeof(word) * size_t(e.rows));
    temps_node item;
    temps_push(&item, nullptr);
    for (int64_t i = 0; i < e.rows; i++) {
        if (e.state[i] == ROW_TEXT) {
            pocket* t = pocket_alloc(ET_WCHAR32, 1, uint64_t(e.cols));
            memcpy(pocket_data(t), e.text + i * e.cols, sizeof(char32_t) * size_t(e.cols));
            squeeze_array(t);
            item.pocket = as_word(t);
        } else if (e.state[i] == ROW_STORED) {
            pocket* t = float_scalar(e.value[i]);
            squeeze_array(t);
            item.pocket = as_word(t);
        } else {
            array_item_at(&item.pocket, as_pocket(held->pocket), uint64_t(i));
        }
        static_cast<word*>(pocket_data(as_pocket(out.pocket)))[i] = item.pocket;
        item.pocket = 0;
    }
    temps_pop(&item);
    temps_pop(&out);
    return as_pocket(out.pocket);
}

void store_cell(temps_node* form, uint64_t index, pocket* value) {
    word* cells = static_cast<word*>(pocket_data(as_pocket(form->pocket)));
    release_slot(&cells[index]);
    cells[index] = as_word(value);
}

// Writes the edited fields and scroll origins into a private copy of ⎕SM.
// A copy of the form in *m with cell (path, col) replaced by the value in
// *v, copying every sub-form on the way; the copy is left in *m.
void set_in_copy(temps_node* m, const int32_t* path, int length, uint64_t col, temps_node* v) {
    pocket* f = as_pocket(m->pocket);
    uint64_t rows = pocket_shape(f)[0], cols = pocket_shape(f)[1];
    if (length == 1 && col >= cols) return;  // a column this form does not have
    temps_node copy;
    uint64_t shape[2] = {rows, cols};
    temps_push(&copy, pocket_alloc_shaped(ET_NESTED, 2, shape));
    f = as_pocket(m->pocket);
    word* src = static_cast<word*>(pocket_data(f));
    word* dst = static_cast<word*>(pocket_data(as_pocket(copy.pocket)));
    for (uint64_t i = 0; i < rows * cols; i++) {
        dst[i] = src[i];
        if (is_pocket_word(src[i])) add_ref(as_pocket(src[i]));
    }
    uint64_t base = uint64_t(path[0]) * cols;
    if (length == 1) {
        store_cell(&copy, base + col, as_pocket(v->pocket));
        v->pocket = 0;
    } else {
        temps_node sub;
        temps_push(&sub, add_ref(as_pocket(static_cast<word*>(pocket_data(as_pocket(copy.pocket)))[base])));
        set_in_copy(&sub, path + 1, length - 1, col, v);
        temps_pop(&sub);
        store_cell(&copy, base, as_pocket(sub.pocket));
    }
    temps_pop(&copy);
    release_slot(&m->pocket);
    m->pocket = copy.pocket;
}

// Puts a value (taken from *v) into ⎕SM at the field of the path, column col.
void store_at_path(const int32_t* path, int length, uint64_t col, temps_node* v) {
    temps_node m;
    temps_push(&m, add_ref(form_now()));
    set_in_copy(&m, path, length, col, v);
    release_slot(&v->pocket);
    temps_pop(&m);
    word* slot = sysvar_slot_quiet(SV_SM);
    release_slot(slot);
    *slot = m.pocket;
}

void store_in_form(const entry& e, uint64_t col, temps_node* v) { store_at_path(e.path, e.path_length, col, v); }

// Writes the edited fields and scroll origins into ⎕SM (copied, with the
// sub-forms on the way).
void write_back() {
    for (int64_t i = 0; i < entry_count; i++) {
        const entry& e = entries[i];
        temps_node v;
        temps_push(&v, nullptr);
        if (e.changed) {
            temps_node old;
            temps_push(&old, add_ref(f_contents(e)));
            v.pocket = as_word(new_contents(e, &old));
            temps_pop(&old);
            release_slot(&old.pocket);
            store_in_form(e, 0, &v);
        }
        if (e.scrolled) {
            v.pocket = as_word(int_scalar_from_i64(e.vs + 1));
            store_in_form(e, 9, &v);
            v.pocket = as_word(int_scalar_from_i64(e.hs + 1));
            store_in_form(e, 10, &v);
        }
        temps_pop(&v);
    }
    // fields a scroll group moved: their scroll columns grow by the moves
    for (int64_t k = 0; k < shift_count; k++) {
        const group_shift& g = shifts[k];
        pocket* form = form_now();
        for (int l = 0; l + 1 < g.path_length; l++)
            form = as_pocket(static_cast<word*>(pocket_data(form))[uint64_t(g.path[l]) * pocket_shape(form)[1]]);
        sm_field_info f;
        sm_field_info_of(form, uint64_t(g.path[g.path_length - 1]), &f);
        int64_t vs = f.vscroll + g.dv + 1, hs = f.hscroll + g.dh + 1;
        temps_node v;
        temps_push(&v, nullptr);
        v.pocket = as_word(int_scalar_from_i64(vs));
        store_at_path(g.path, g.path_length, 9, &v);
        v.pocket = as_word(int_scalar_from_i64(hs));
        store_at_path(g.path, g.path_length, 10, &v);
        temps_pop(&v);
    }
    shift_count = 0;
}

// The changed flags, with the current field's own change.
pocket* changed_vector() {
    pocket* p = pocket_alloc(ET_INT32, 1, uint64_t(entry_count));
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int64_t i = 0; i < entry_count; i++) d[i] = changed_flags[i];
    if (rs.modified) d[rs.cur] = 1;
    squeeze_array(p);
    return p;
}

// Item i of the result vector in the node.
void result_item(temps_node* r, uint64_t i, pocket* v) {
    static_cast<word*>(pocket_data(as_pocket(r->pocket)))[i] = as_word(v);
}

void build_result(int64_t reason_word) {
    bool no_key = (reason_word & R_NO_KEY) || (reason_word & R_TIMEOUT) || rs.last_key == 0;
    // a mouse key adds the field under the mouse and the position there
    uint64_t items = !no_key && mouse_key(rs.last_key) ? 9 : 6;
    temps_node r;
    temps_push(&r, pocket_alloc(ET_NESTED, 1, items));
    memset(pocket_data(as_pocket(r.pocket)), 0, sizeof(word) * items);
    temps_node id;
    temps_push(&id, nullptr);
    pocket* right = as_pocket(Rarg.pocket);
    array_item_at(&id.pocket, right, uint64_t(rs.cur));
    result_item(&r, 0, as_pocket(id.pocket));
    id.pocket = 0;
    temps_pop(&id);
    result_item(&r, 1, int_scalar_from_i64(rs.cr + 1));
    result_item(&r, 2, int_scalar_from_i64(rs.cc + 1));
    result_item(&r, 3, no_key ? add_ref(shared_empty_char()) : ucs4_string_array(key_name_of_code(rs.last_key)));
    int64_t reason = reason_word == int64_t(0x80000000) ? 0 : reason_word & ~R_NO_KEY;
    result_item(&r, 4, int_scalar_from_i64(reason));
    result_item(&r, 5, changed_vector());
    if (items == 9) {
        if (rs.mouse_entry >= 0) {
            temps_node at;
            temps_push(&at, nullptr);
            array_item_at(&at.pocket, as_pocket(Rarg.pocket), uint64_t(rs.mouse_entry));
            result_item(&r, 6, as_pocket(at.pocket));
            at.pocket = 0;
            temps_pop(&at);
        } else {
            result_item(&r, 6, int_scalar_from_i64(0));  // no listed field under the mouse
        }
        result_item(&r, 7, int_scalar_from_i64(rs.mouse_entry >= 0 ? rs.mouse_r + 1 : 0));
        result_item(&r, 8, int_scalar_from_i64(rs.mouse_entry >= 0 ? rs.mouse_c + 1 : 0));
    }
    temps_pop(&r);
    release_register(Rslt);
    Rslt.pocket = r.pocket;
}

}  // namespace

namespace {

double number_of(pocket* p, uint64_t i) { return element_double(pocket_data(p), pocket_type(p), i, 0); }
bool numbers(pocket* p) { return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && !is_char_type(pocket_type(p)); }

// Item 1 of the left argument: one character per key, or key names.
void take_exit_keys(pocket* keys) {
    uint64_t n = pocket_element_count(keys);
    exit_codes = static_cast<int32_t*>(grow(exit_codes, sizeof(int32_t) * (n + 1)));
    exit_count = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (!nested(keys)) {
            exit_codes[exit_count++] = int32_t(pocket_char(keys, i));
            continue;
        }
        pocket* name = as_pocket(static_cast<word*>(pocket_data(keys))[i]);
        char32_t text[64];
        uint64_t len = pocket_element_count(name);
        for (uint64_t k = 0; k < len && k < 64; k++) text[k] = char32_t(pocket_char(name, k));
        size_t end = 0;
        int error = 0;
        exit_codes[exit_count++] = key_code_from_name(text, len < 64 ? len : 64, &end, &error);
    }
}

// Item 2 of the left argument: where an earlier read stopped.
void take_context(pocket* ctx, int io, bool after_event) {
    uint64_t n = pocket_element_count(ctx);
    if (n == 0) return;
    temps_node held, item;
    temps_push(&held, add_ref(ctx));
    temps_push(&item, nullptr);
    auto at = [&](uint64_t i) -> pocket* {
        release_slot(&item.pocket);
        array_item_at(&item.pocket, as_pocket(held.pocket), i);
        return as_pocket(item.pocket);
    };
    pocket* id = at(0);
    uint64_t k = pocket_element_count(id);
    if (!numbers(id) || k == 0 || k > MAX_PATH) signal_error(ERR_INDEX, 0, 0, SRC, 690);
    int64_t found = -1;
    for (int64_t i = 0; i < entry_count && found < 0; i++) {
        bool same = entries[i].path_length == int(k);
        for (uint64_t j = 0; same && j < k; j++) same = entries[i].path[j] == int64_t(number_of(id, j)) - io;
        if (same) found = i;
    }
    if (found < 0) signal_error(ERR_INDEX, 0, 0, SRC, 695);
    // from there, the first field the cursor may enter
    int wrap;
    int64_t start = entries[found].behaviour & B_SKIP ? next_enterable(found, 1, &wrap) : found;
    rs.cur = start;
    rs.cr = entries[start].vs;
    rs.cc = entries[start].kind == K_CHAR ? entries[start].hs : 0;
    if (n >= 3 && start == found) {
        pocket* r = at(1);
        int64_t cr = numbers(r) && pocket_element_count(r) ? int64_t(number_of(r, 0)) - 1 : 0;
        pocket* c = at(2);
        int64_t cc = numbers(c) && pocket_element_count(c) ? int64_t(number_of(c, 0)) - 1 : 0;
        const entry& e = entries[start];
        rs.cr = cr < 0 ? 0 : cr >= e.rows ? e.rows - 1 : cr;
        rs.cc = cc < 0 ? 0 : cc >= e.cols ? e.cols - 1 : cc;
    }
    if (n >= 4) {
        pocket* k = at(3);
        uint64_t len = pocket_element_count(k);
        if (len && pocket_kind_of(k) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(k)) && len < 64) {
            char32_t text[64];
            for (uint64_t i = 0; i < len; i++) text[i] = char32_t(pocket_char(k, i));
            size_t end = 0;
            int error = 0;
            int32_t code = key_code_from_name(text, len, &end, &error);
            // a single character that is no key name is that character
            if ((error || end != len) && len == 1) code = int32_t(text[0]), error = 0, end = 1;
            if (!error && end == len) rs.pending = code;
        }
    }
    if (n >= 5 && kept.valid) {
        pocket* reason = at(4);
        int64_t r = numbers(reason) && pocket_element_count(reason) ? int64_t(number_of(reason, 0)) : 0;
        const entry& e = entries[rs.cur];
        bool same = ((r & R_TIMEOUT) || after_event) && kept.path_length == e.path_length && kept.cr == rs.cr &&
                    kept.cc == rs.cc;
        for (int j = 0; same && j < e.path_length; j++) same = kept.path[j] == e.path[j];
        if (same) {
            rs.insert = kept.insert;
            rs.fresh = kept.fresh;
            ne = kept.entry;
            // after an event the field is still the one being changed
            if (after_event) rs.modified = kept.modified;
        }
    }
    if (n >= 6) {
        pocket* f = at(5);
        for (int64_t i = 0; i < entry_count; i++) changed_flags[i] = number_of(f, uint64_t(i)) != 0;
    }
    release_slot(&item.pocket);
    temps_pop(&item);
    release_slot(&held.pocket);
    temps_pop(&held);
}

void timed_out() {
    bool valid = field_valid(rs.cur, true);
    end_read(R_TIMEOUT | (valid ? 0 : 4));
}

// The event keys: an event whose action serves it and the read goes on, and
// one whose action ends the read.
constexpr int32_t KEY_EVENT = -90, KEY_EVENT_ENDS = -91;

// A GUI event waiting ends the round (it is served between rounds) when the
// current field may be left as it is; the next timer's time lowers *wait.
void check_events(int64_t* wait) {
    if (!sr_gui.event_waiting || rs.events_held) return;
    uint64_t due = 0;
    int k = sr_gui.event_waiting(&due);
    if (k) {
        rs.last_key = k == 2 ? KEY_EVENT_ENDS : KEY_EVENT;
        exit_by_key(SR_REASON_EVENT);
        rs.events_held = true;  // refused: the field is invalid
        show();
        return;
    }
    if (!due) return;
    int64_t until = int64_t(due) - now_ms();
    if (until < 0) until = 0;
    if (*wait < 0 || until < *wait) *wait = until;
}

void key_loop(int64_t deadline) {
    show();
    for (;;) {
        if (rs.pending) {
            int32_t code = rs.pending;
            rs.pending = 0;
            rs.last_key = code;
            dispatch(code);
            show();
            continue;
        }
        int64_t wait = -1;
        if (deadline) {
            wait = deadline - now_ms();
            if (wait <= 0) timed_out();
        }
        check_events(&wait);
        int why = 0, rows = 0, cols = 0;
        int32_t code = sm_window.next_code(wait, &why, &rows, &cols);
        if (why == 1) {
            // a timer's time came: its event is looked for first
            if (deadline && now_ms() >= deadline) timed_out();
            continue;
        }
        if (why == 2) end_read(R_NO_KEY);
        if (why == 3) {
            // the form window's new size: the screen is rebuilt at it and shown whole
            sm_screen_resize(rows, cols);
            term_state.screen_rows = rows, term_state.screen_cols = cols;
            term_state.max_row = rows - 1, term_state.max_col = cols - 1;
            repaint_all();
            if (sm_window.open) sm_window.open();
            bool valid = field_valid(rs.cur, true);
            end_read(R_NO_KEY | (valid ? 0 : 4));
        }
        rs.beep_enabled = true;
        rs.events_held = false;
        rs.last_key = code;
        if (mouse_key(code)) locate_mouse();
        if (is_exit_key(code)) exit_by_key();
        else if (mouse_down(code) && rs.mouse_entry >= 0 && (entries[rs.mouse_entry].behaviour & B_SKIP)) exit_by_key(64);
        else dispatch(code);
        show();
    }
}

// The ⎕RTL limit of a read that GUI events split into rounds.
int64_t read_deadline = 0;

}  // namespace

int64_t sr_read_round(temps_node* resumed) {
    keys_init();
    free_entries();
    shift_count = 0;
    pocket* right = as_pocket(Rarg.pocket);
    uint64_t n = pocket_element_count(right);
    entries = static_cast<entry*>(grow(entries, sizeof(entry) * (n ? n : 1)));
    changed_flags = static_cast<uint8_t*>(grow(changed_flags, n ? n : 1));
    memset(changed_flags, 0, n);
    int io = current_io();
    for (uint64_t i = 0; i < n; i++) {
        right = as_pocket(Rarg.pocket);
        int32_t path[MAX_PATH];
        int length = 1;
        if (nested(right)) {
            pocket* id = as_pocket(right_items()[i]);
            uint64_t k = pocket_element_count(id);
            if (k > MAX_PATH) signal_error(ERR_LIMIT, 0, 0, SRC, 780);
            length = int(k);
            for (uint64_t j = 0; j < k; j++) path[j] = int32_t(number_of(id, j)) - io;
        } else {
            path[0] = int32_t(number_of(right, i)) - io;
        }
        load_entry(entries[i], path, length);
        entry_count = int64_t(i + 1);
    }
    rs = read_state{};
    rs.mouse_entry = -1;
    ne = number_entry{};
    rs.fresh = true;
    rs.end_reason = -1;
    exit_codes = static_cast<int32_t*>(grow(exit_codes, sizeof(int32_t) * 3));
    exit_codes[0] = code_of(U"QT"), exit_codes[1] = K.ER, exit_codes[2] = code_of(U"EP");
    exit_count = 3;
    int wrap;
    rs.cur = entries[0].behaviour & B_SKIP ? next_enterable(0, 1, &wrap) : 0;
    rs.cr = entries[rs.cur].vs;
    rs.cc = entries[rs.cur].kind == K_CHAR ? entries[rs.cur].hs : 0;
    if (is_pocket_word(Larg.pocket)) {
        temps_node item;
        temps_push(&item, nullptr);
        array_item_at(&item.pocket, as_pocket(Larg.pocket), 0);
        take_exit_keys(as_pocket(item.pocket));
        release_slot(&item.pocket);
        if (pocket_element_count(as_pocket(Larg.pocket)) == 2) {
            array_item_at(&item.pocket, as_pocket(Larg.pocket), 1);
            if (!resumed) take_context(as_pocket(item.pocket), io, false);
            release_slot(&item.pocket);
        }
        temps_pop(&item);
    }
    if (resumed) take_context(as_pocket(resumed->pocket), io, true);

    // the screen: the form as ⎕SM holds it, the listed fields from their texts
    sm_screen_resize(term_state.screen_rows < SM_MAX_SCREEN_ROWS ? term_state.screen_rows : SM_MAX_SCREEN_ROWS,
                     term_state.screen_cols);
    // the read starts where something can be typed, past a date picture's literals
    if (literal_at(entries[rs.cur], rs.cc)) {
        int64_t c = past_literals(rs.cc, 1);
        if (c >= 0) rs.cc = c;
    }
    repaint_all();
    // after an event the window is still shown, and the time limit runs on
    if (sm_window.open && !resumed) sm_window.open();
    int rtl = current_rtl();
    if (rtl > MAX_RTL_SECONDS) rtl = MAX_RTL_SECONDS;
    if (!resumed) read_deadline = rtl > 0 ? now_ms() + int64_t(rtl) * 1000 : 0;
    int64_t deadline = read_deadline;

    jmp_buf done;
    finish_point = &done;
    if (!setjmp(done)) {
        if (sm_window.next_code) key_loop(deadline);
        rs.end_reason = R_NO_KEY;  // no form window to read keys in
    }
    finish_point = nullptr;
    int64_t reason = rs.end_reason;
    kept.valid = false;
    // a read resumed after a time-out or an event types on as it was
    if (reason & (R_TIMEOUT | R_NO_KEY | SR_REASON_EVENT)) {
        const entry& e = entries[rs.cur];
        kept = timeout_state{true, {}, e.path_length, rs.cr, rs.cc, rs.insert, rs.fresh, rs.modified, ne};
        memcpy(kept.path, e.path, sizeof(int32_t) * size_t(e.path_length));
    }
    end_number_entry();
    if (rs.modified) changed_flags[rs.cur] = 1;
    paint_entry(rs.cur, false);  // the form is kept without the read's highlight
    write_back();
    build_result(reason);
    return reason;
}

void sr_read_close() {
    if (sm_window.close) sm_window.close();
}
