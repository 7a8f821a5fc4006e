// ⎕PROFILE's tables: the snapshot of the live tree with open intervals
// counted up to the query, the flat DATA merge, the TREE walk, and the
// result as a matrix or as the chosen columns.
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "heap.h"
#include "profile.h"
#include "root.h"
#include "arrutil.h"

namespace {

constexpr const char* SRC = "profile";

profile_module& S = profile_state;

struct profile_row {
    int32_t depth;
    int32_t line;           // -1 on function rows
    int32_t entries;
    int32_t excl_count, incl_count;
    double excl_ms, incl_ms;
    const char16_t* name;
};

// A query's scratch lives here until the next query, so that an error while
// the result is built (WS FULL) loses nothing.
profile_record* snapshot = nullptr;
profile_record* flat = nullptr;
profile_row* rows = nullptr;
int64_t row_count = 0, row_cap = 0;
int32_t* selection = nullptr;

void free_scratch() {
    profile_free_tree(snapshot);
    profile_free_tree(flat);
    free(rows);
    free(selection);
    selection = nullptr;
    snapshot = flat = nullptr;
    rows = nullptr;
    row_count = row_cap = 0;
}

profile_line_entry* lines_of(profile_record* r) { return static_cast<profile_line_entry*>(r->lines); }

bool bit_set(profile_record* r, int32_t i) { return (static_cast<uint8_t*>(r->lines)[i >> 3] >> (i & 7)) & 1; }

// ---- snapshot ----
void freeze(profile_line_entry* e, double now) {
    double t = e->active * now + e->time;
    e->time = t;
    e->inclusive = t;
    e->count2 = e->intervals;
}

// The walks below use the parent links, not recursion: a call tree is as
// deep as the APL calls were.

// Into `snapshot`: a copy of the live tree, each sibling list reversed (the
// live lists have the newest first) as each copy goes in front of its list.
void copy_tree(double now) {
    profile_record* r = S.roots;
    profile_record* to = nullptr;   // the copy of r's parent
    while (r) {
        profile_record* c = profile_record_new(r->name, to, r->key);
        profile_record** list = to ? &to->children : &snapshot;
        c->next = *list;
        *list = c;
        c->f = r->f;
        freeze(&c->f, now);
        profile_lines_reserve(c, r->line_count, false, 110);
        // a record whose function has no lines yet has no table at all
        if (r->line_count > 0) memcpy(c->lines, r->lines, size_t(r->line_count) * sizeof(profile_line_entry));
        for (int32_t i = 0; i < r->line_count; i++) freeze(&lines_of(c)[i], now);
        if (r->children) {
            to = c;
            r = r->children;
            continue;
        }
        while (r && !r->next) {
            r = r->parent;
            if (to) to = to->parent;
        }
        if (r) r = r->next;
    }
}

// Each record after its callees: its lines add to it, and it adds to the
// line of its caller it was entered from.
void sum_record(profile_record* r) {
    for (int32_t i = 0; i < r->line_count; i++) {
        profile_line_entry& e = lines_of(r)[i];
        r->f.intervals += e.intervals;
        r->f.time += e.time;
        r->f.count2 += e.count2;
        r->f.inclusive += e.inclusive;
    }
    profile_record* p = r->parent;
    if (!p) return;
    profile_line_entry* to = r->key >= 0 && r->key < p->line_count ? &lines_of(p)[r->key] : &p->f;
    to->count2 += r->f.count2;
    to->inclusive += r->f.inclusive;
}

void sum_up(profile_record* r) {
    while (r && r->children) r = r->children;
    while (r) {
        sum_record(r);
        if (r->next) {
            r = r->next;
            while (r->children) r = r->children;
        } else {
            r = r->parent;
        }
    }
}

// ---- DATA ----
profile_record* flat_record(const char16_t* name) {
    profile_record* m = flat;
    while (m && !profile_same_name(m->name, name)) m = m->next;
    if (m) return m;
    m = profile_record_new(name, nullptr, -1);
    m->next = flat;
    flat = m;
    return m;
}

// The flat record's path counts cover its lines.
void path_reserve(profile_record* m) {
    if (m->path_count >= m->line_count) return;
    void* p = realloc(m->path_lines, size_t(m->line_count) * sizeof(int32_t));
    if (!p) profile_out_of_memory(110);
    memset(static_cast<int32_t*>(p) + m->path_count, 0, size_t(m->line_count - m->path_count) * sizeof(int32_t));
    m->path_lines = static_cast<int32_t*>(p);
    m->path_count = m->line_count;
}

// The edge from r's caller to r: the caller's name and line it was entered from.
int32_t* path_edge(profile_record* r) {
    profile_record* p = r->parent;
    if (!p || r->key < 0 || r->key >= p->merged->path_count) return nullptr;
    return &p->merged->path_lines[r->key];
}

// A record adds to the flat record of its name: inclusive figures only where
// no caller on its path bears the name (and, for a line, where no callee on
// the path was entered from that line of a function of the name), so that
// recursion is not counted twice.
void merge_record(profile_record* r) {
    profile_record* m = flat_record(r->name);
    r->merged = m;
    profile_lines_reserve(m, r->line_count, S.coverage, 110);
    if (S.coverage) {
        for (int32_t i = 0; i < r->line_count / 8; i++)
            static_cast<uint8_t*>(m->lines)[i] |= static_cast<uint8_t*>(r->lines)[i];
        return;
    }
    path_reserve(m);
    if (int32_t* e = path_edge(r)) ++*e;
    m->f.hits += r->f.flat_hits;
    m->f.intervals += r->f.intervals;
    m->f.time += r->f.time;
    if (m->on_path == 0) {
        m->f.count2 += r->f.count2;
        m->f.inclusive += r->f.inclusive;
    }
    for (int32_t i = 0; i < r->line_count; i++) {
        profile_line_entry& from = lines_of(r)[i];
        profile_line_entry& to = lines_of(m)[i];
        to.hits += from.flat_hits;
        to.intervals += from.intervals;
        to.time += from.time;
        if (m->path_lines[i] == 0) {
            to.count2 += from.count2;
            to.inclusive += from.inclusive;
        }
    }
    m->on_path++;
}

void leave_record(profile_record* r) {
    if (S.coverage) return;
    r->merged->on_path--;
    if (int32_t* e = path_edge(r)) --*e;
}

// Depth first, each record before its callees, callees before siblings.
void merge(profile_record* r) {
    while (r) {
        merge_record(r);
        if (r->children) {
            r = r->children;
            continue;
        }
        leave_record(r);
        while (r && !r->next) {
            r = r->parent;
            if (r) leave_record(r);
        }
        if (r) r = r->next;
    }
}

// ---- rows ----
void add_row(int32_t depth, const char16_t* name, int32_t line, const profile_line_entry& e, int32_t entries) {
    if (row_count == row_cap) {
        int64_t cap = row_cap ? 2 * row_cap : 64;
        void* p = realloc(rows, size_t(cap) * sizeof(profile_row));
        if (!p) profile_out_of_memory(106);
        rows = static_cast<profile_row*>(p);
        row_cap = cap;
    }
    profile_row& w = rows[row_count++];
    w.depth = depth;
    w.name = name;
    w.line = line;
    if (S.coverage) {
        w.entries = 1;
        w.excl_count = w.incl_count = 0;
        w.excl_ms = w.incl_ms = 0;
        return;
    }
    w.entries = entries;
    w.excl_count = e.intervals;
    w.incl_count = e.count2;
    w.excl_ms = e.time * 1000;
    w.incl_ms = e.inclusive * 1000;
}

bool line_listed(profile_record* r, int32_t i) { return S.coverage ? bit_set(r, i) : lines_of(r)[i].count2 != 0; }

void line_row(profile_record* r, int32_t depth, int32_t i) {
    add_row(depth, r->name, i, S.coverage ? r->f : lines_of(r)[i], S.coverage ? 1 : lines_of(r)[i].hits);
}

int32_t next_listed_line(profile_record* r, int32_t from) {
    int32_t i = from;
    while (i < r->line_count && !line_listed(r, i)) i++;
    return i;
}

// DATA: a flat record's row and its lines' rows.
void flat_rows(profile_record* m) {
    add_row(0, m->name, -1, m->f, m->f.hits);
    for (int32_t i = next_listed_line(m, 0); i < m->line_count; i = next_listed_line(m, i + 1)) line_row(m, 1, i);
}

// TREE: a record's row, then each listed line's row followed by the callees
// entered from that line, two levels deeper. The walk keeps its position in
// each record as it goes down and up: the line being listed (in `on_path`)
// and the callee last listed under it (in `merged`).
void tree_rows(profile_record* list) {
    for (profile_record* top = list; top; top = top->next) {
        if (top->key != -1) continue;
        profile_record* r = top;
        int32_t depth = 0;
        add_row(depth, r->name, -1, r->f, r->f.hits);
        r->on_path = -1;
        r->merged = nullptr;
        while (r) {
            profile_record* c = nullptr;
            if (r->on_path >= 0) {
                c = r->merged ? r->merged->next : r->children;
                while (c && c->key != r->on_path) c = c->next;
            }
            if (c) {
                r->merged = c;
                r = c;
                depth += 2;
                add_row(depth, r->name, -1, r->f, r->f.hits);
                r->on_path = -1;
                r->merged = nullptr;
                continue;
            }
            int32_t i = next_listed_line(r, r->on_path + 1);
            if (i < r->line_count) {
                r->on_path = i;
                r->merged = nullptr;
                line_row(r, depth + 1, i);
                continue;
            }
            if (r == top) break;
            r = r->parent;
            depth -= 2;
        }
    }
}

// ---- the result ----
// The cell of row `row` in column `column` (TREE numbering: 0 depth ... 7).
double cell_number(const profile_row& w, int column) {
    switch (column) {
    case 0: return w.depth;
    case 2: return w.line;
    case 3: return w.entries;
    case 4: return w.excl_ms;
    case 5: return w.incl_ms;
    case 6: return w.excl_count;
    default: return w.incl_count;
    }
}

bool float_column(int column) { return column == 4 || column == 5; }
bool boolean_column(int column) { return S.coverage && column >= 3; }

word* result_items() { return static_cast<word*>(pocket_data(as_pocket(Rslt.pocket))); }

// A counted scalar for a matrix cell.
pocket* cell_scalar(const profile_row& w, int column) {
    double x = cell_number(w, column);
    if (column == 2 && w.line < 0) return add_ref(shared_empty_numeric());
    if (boolean_column(column)) return add_ref(x != 0 ? shared_one() : shared_zero());
    if (float_column(column)) return float_scalar(x);
    return scalar_int_array(int32_t(x));
}

// Column vectors: the result item that holds the names; -1 for the matrix.
int64_t names_item = -1;

word* name_cells() {
    if (names_item < 0) return result_items();
    return static_cast<word*>(pocket_data(as_pocket(result_items()[names_item])));
}

// The rows of one function follow its own row and share its name.
void name_cell(int64_t i, int64_t stride, int64_t at) {
    word* cells = name_cells();
    if (i > 0 && rows[i - 1].name == rows[i].name && is_pocket_word(cells[(i - 1) * stride + at])) {
        cells[i * stride + at] = as_word(add_ref(as_pocket(cells[(i - 1) * stride + at])));
        return;
    }
    pocket* v = wide_string_array(rows[i].name);
    name_cells()[i * stride + at] = as_word(v);   // the allocation may have moved the cells
}

void matrix_result(int first_column) {
    int64_t cols = 8 - first_column;
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc_matrix(ET_NESTED, uint64_t(row_count), uint64_t(cols)));
    memset(result_items(), 0, size_t(row_count * cols > 0 ? row_count * cols : 1) * sizeof(word));
    for (int64_t i = 0; i < row_count; i++) {
        for (int c = first_column; c < 8; c++) {
            int64_t at = c - first_column;
            if (c == 1) {
                names_item = -1;
                name_cell(i, cols, at);
                continue;
            }
            pocket* v = cell_scalar(rows[i], c);
            result_items()[i * cols + at] = as_word(v);
        }
    }
}

// Column c as a vector in item k of the result.
void column_vector(int64_t k, int c) {
    if (c == 1) {
        pocket* v = pocket_alloc(ET_NESTED, 1, uint64_t(row_count));
        memset(pocket_data(v), 0, size_t(row_count ? row_count : 1) * sizeof(word));
        result_items()[k] = as_word(v);
        names_item = k;
        for (int64_t i = 0; i < row_count; i++) name_cell(i, 1, 0);
        return;
    }
    unsigned type = boolean_column(c) ? ET_BOOLEAN : float_column(c) ? ET_FLOAT64 : ET_INT32;
    pocket* v = pocket_alloc(type, 1, uint64_t(row_count));
    void* d = pocket_data(v);
    if (type == ET_BOOLEAN) {
        memset(d, 0, size_t((row_count + 7) / 8));
        for (int64_t i = 0; i < row_count; i++)
            if (cell_number(rows[i], c) != 0) static_cast<uint8_t*>(d)[i >> 3] |= uint8_t(128u >> (i & 7));
    } else {
        for (int64_t i = 0; i < row_count; i++) {
            if (type == ET_FLOAT64) static_cast<double*>(d)[i] = cell_number(rows[i], c);
            else static_cast<int32_t*>(d)[i] = int32_t(cell_number(rows[i], c));
        }
    }
    result_items()[k] = as_word(v);
}

}  // namespace

void profile_table(bool tree, pocket* columns, double now) {
    free_scratch();
    int first_column = tree ? 0 : 1;
    int ncols = 8 - first_column;
    // the left argument is checked before any work
    int64_t nsel = 0;
    if (columns) {
        if (pocket_rank(columns) != 1) signal_error(ERR_RANK, 0, 0, SRC, 2045);
        nsel = int64_t(pocket_shape(columns)[0]);
        selection = static_cast<int32_t*>(malloc(size_t(nsel + 1) * sizeof(int32_t)));
        if (!selection) profile_out_of_memory(106);
        bool numeric = pocket_kind_of(columns) == KIND_SIMPLE_ARRAY &&
                       (element_type_table[pocket_type(columns)].class_bits & ETC_NUMERIC);
        if (nsel && !numeric) signal_error(ERR_DOMAIN, 0, 0, SRC, 1505);
        if (nsel) array_to_int_buffer(columns, selection, uint64_t(nsel));
        for (int64_t i = 0; i < nsel; i++)
            if (selection[i] < 1 || selection[i] > ncols) signal_error(ERR_DOMAIN, 0, 0, SRC, 1505);
        if (nsel == 0) {
            release_register(Rslt);
            Rslt.pocket = as_word(add_ref(shared_empty_numeric()));
            return;
        }
    }
    profile_record* source = S.roots;
    if (!S.coverage) {
        copy_tree(now);
        sum_up(snapshot);
        source = snapshot;
    }
    if (tree) {
        tree_rows(source);
    } else {
        // the copies keep the oldest first; the flat list puts each new name in front
        merge(source);
        for (profile_record* m = flat; m; m = m->next) flat_rows(m);
    }
    if (!columns) {
        matrix_result(first_column);
    } else {
        release_register(Rslt);
        Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, uint64_t(nsel)));
        memset(result_items(), 0, size_t(nsel) * sizeof(word));
        for (int64_t k = 0; k < nsel; k++) column_vector(k, selection[k] - 1 + first_column);
    }
    free_scratch();
}
