// Index-of between inverted tables (8⌶ and 9200-9232): rows of column
// vectors compared column by column without building them, through a slot
// table of row hashes; the same kernel returns its slot table, its row
// hashes or a report of its choices. Also the major-cell slot tables
// 9170-9172 and the small-integer table 9174.
#include <nmmintrin.h>
#include <cstring>
#include <initializer_list>
#include "cpufeatures.h"
#include "error.h"
#include "heap.h"
#include "ix_rows.h"
#include "ibeam.h"
#include "ibeamx.h"
#include "magicdfn.h"
#include "root.h"
#include "sysvars.h"
#include "util.h"

namespace {

constexpr const char* SRC = "itix";
constexpr uint32_t HASH_SEED = 1999999973u;
const uint32_t MULTIPLIERS[64] = {
    0x8BE1CF, 0xA6DC21, 0xA67D05, 0xF3DCFD, 0x43ECD7, 0xA9668D, 0x1867BD, 0x30A505,
    0x704C3F, 0x073801, 0x8CE84D, 0x1D62F9, 0x584A1D, 0x2C7CC7, 0x2A42DF, 0xADF9B9,
    0xCCAD65, 0xA6673B, 0x1D410D, 0xCCFAA3, 0x082865, 0x465209, 0x724B77, 0x599E07,
    0xC5E9BD, 0x5FBA39, 0xC877BB, 0xCA0F39, 0x61D795, 0xBE73F9, 0x1686E9, 0x8E3C4B,
    0x772769, 0xF16E67, 0xD7A2CF, 0x732E0B, 0xE335DB, 0x4C686B, 0xCAA0E7, 0x00A4B9,
    0x72145F, 0xE99EA5, 0x659E6D, 0xA679F9, 0x8DD933, 0x8EBA67, 0xE71CB1, 0x29A61D,
    0xE8F313, 0xA8C727, 0x50C8D9, 0x5850B5, 0x5F1035, 0x78F4FD, 0x294F77, 0x470DB3,
    0xD89977, 0x925C01, 0x4DD54D, 0x66C167, 0x8A8629, 0x217E67, 0x09A343, 0x472193,
};

// Tests the SSE4.2 bit, the extension that brings the CRC-32C instruction. It decides between the
// CRC and the multiplier hash in fill_run and cells_slot_table.
bool cpu_has_crc() { return processor_features.leaf1[2] & CPU_LEAF1_ECX_SSE42; }

// CRC-32C steps as the processor's instruction makes them, in software when
// it has none, so that the tables come out the same.
uint32_t crc_byte(uint32_t h, uint8_t b) {
    h ^= b;
    // One bit per turn in reflected order: 0u - (h & 1) is all ones when the low bit is set and
    // zero otherwise, so the polynomial is folded in without a branch. There is no inversion
    // before or after, just as in the processor's instruction.
    for (int k = 0; k < 8; k++) h = (h >> 1) ^ (0x82F63B78u & (0u - (h & 1)));
    return h;
}
uint32_t crc_word(uint32_t h, const uint8_t* p) {
    // Lowest address first, the order in which the instruction takes the bytes of a little-endian
    // word.
    for (int k = 0; k < 4; k++) h = crc_byte(h, p[k]);
    return h;
}
// The target attribute enables SSE4.2 for this function alone, so it may be called only after the
// processor has been found to have it. The memcpy allows p to be unaligned, as column data often
// is.
__attribute__((target("sse4.2"))) uint32_t crc_word_hw(uint32_t h, const uint8_t* p) {
    uint32_t w;
    memcpy(&w, p, 4);
    return _mm_crc32_u32(h, w);
}
// Shared by the hash routines and read by crc4 at each step. fill_run, cells_slot_table and
// hash_from each set it before they hash, so a new route into crc4 has to set it too.
bool crc_hw = false;
uint32_t crc4(uint32_t h, const uint8_t* p) { return crc_hw ? crc_word_hw(h, p) : crc_word(h, p); }
// Words, then one byte step for each byte left.
uint32_t crc_bytes(uint32_t h, const uint8_t* p, uint64_t n) {
    uint64_t j = 0;
    for (; j + 4 <= n; j += 4) h = crc4(h, p + j);
    for (; j < n; j++) h = crc_byte(h, p[j]);
    return h;
}

// The default of 1 serves the 8-bit types and Booleans, whose bits the callers handle themselves.
// ET_CMPX would also get 1 here, which is why cells_slot_table supplies its 16 bytes separately.
unsigned elem_size(unsigned t) {
    switch (t) {
    case ET_INT16: case ET_WCHAR16: return 2;
    case ET_INT32: case ET_WCHAR32: return 4;
    case ET_FLOAT64: case ET_INT64: return 8;
    default: return 1;
    }
}
bool is_char(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }

// One column of one argument, read in place.
struct column {
    const uint8_t* data;
    unsigned type;        // own type (int8 for whole-byte Boolean rows)
    uint64_t width;       // elements per row
    uint64_t row_bytes;
    // Such columns are read bit by bit through widen; their row_bytes is not used as a stride.
    bool bits;            // Boolean elements, one bit each
};
struct pairing {
    unsigned common;      // common type
    uint64_t small;       // the smaller width
    uint64_t common_bytes;
    // Both sides have one non-Boolean type, so rows can be hashed and compared as bytes, over the
    // narrower side's common_bytes, without widening.
    bool raw;
};

// The element j of row r, as a value of the common type: a 64-bit pattern.
uint64_t widen(const column& c, uint64_t r, uint64_t j, unsigned common) {
    uint64_t i = r * c.width + j;
    int64_t v = 0;
    uint64_t u = 0;
    // Bits run from the most significant end: element 10 is in byte 1, shifted right by 5.
    if (c.bits) v = (c.data[i >> 3] >> (7 - (i & 7))) & 1;
    else {
        const uint8_t* p = c.data + i * elem_size(c.type);
        switch (c.type) {
        case ET_CHAR8: case ET_WCHAR8: u = *p; v = int64_t(u); break;
        case ET_WCHAR16: { uint16_t x; memcpy(&x, p, 2); u = x; v = x; break; }
        case ET_WCHAR32: { uint32_t x; memcpy(&x, p, 4); u = x; v = x; break; }
        case ET_INT8: v = int8_t(*p); break;
        case ET_INT16: { int16_t x; memcpy(&x, p, 2); v = x; break; }
        case ET_INT32: { int32_t x; memcpy(&x, p, 4); v = x; break; }
        case ET_INT64: memcpy(&v, p, 8); break;
        case ET_FLOAT64: {
            double d;
            memcpy(&d, p, 8);
            if (common == ET_FLOAT64) { memcpy(&u, &d, 8); return u; }
            v = int64_t(d);
            break;
        }
        }
    }
    if (common == ET_FLOAT64) {
        double d = double(v);
        memcpy(&u, &d, 8);
        return u;
    }
    uint64_t size = elem_size(common);
    return size == 8 ? uint64_t(v) : uint64_t(v) & ((uint64_t(1) << (size * 8)) - 1);
}

bool is_pad(const column& c, uint64_t r, uint64_t j) {
    // The column's own value is wanted here, so the common type is float for floats and the full
    // 64 bits for everything else, which cuts nothing off. Characters are padded with blanks (32),
    // numbers with zeros.
    uint64_t x = widen(c, r, j, c.type == ET_FLOAT64 ? ET_FLOAT64 : ET_INT64);
    return is_char(c.type) ? x == 32 : x == 0;
}

// The run: both arguments' columns and their pairings.
struct itix_run {
    uint64_t cols, n, m;
    column* a;
    column* w;
    pairing* p;
    bool all_same, left_wider, left_narrower, all_int_vectors, crc;
};

uint32_t row_hash(const itix_run& x, const column* side, uint64_t r) {
    uint32_t h = HASH_SEED;
    for (uint64_t k = 0; k < x.cols; k++) {
        const column& c = side[k];
        const pairing& q = x.p[k];
        const uint8_t* row = c.data + r * c.row_bytes;
        if (x.all_same || q.raw) {
            // Only the first common_bytes are hashed, so a wider row and its narrower counterpart
            // hash alike; what lies beyond is left to padding_ok.
            if (x.crc) h = crc_bytes(h, row, q.common_bytes);
            else if (x.all_same) {
                // When all columns are raw, each column's sum starts from the running hash and is
                // then added to it, unlike the plain XOR used below. all_same must therefore be
                // settled over all columns before the first row is hashed, as fill_run does.
                uint32_t s = h;
                for (uint64_t j = 0; j < q.common_bytes; j++) s ^= MULTIPLIERS[j % 64] * row[j];
                h += s;
            } else {
                for (uint64_t j = 0; j < q.common_bytes; j++) h ^= MULTIPLIERS[j % 64] * row[j];
            }
            continue;
        }
        uint64_t size = elem_size(q.common);
        if (!x.crc && c.type == q.common && !c.bits) {
            for (uint64_t j = 0; j < q.small * size; j++) h ^= MULTIPLIERS[j % 64] * row[j];
            continue;
        }
        for (uint64_t e = 0; e < q.small; e++) {
            uint64_t v = widen(c, r, e, q.common);
            uint8_t b[8];
            memcpy(b, &v, 8);
            if (x.crc) h = crc_bytes(h, b, size);
            else for (uint64_t j = 0; j < size; j++) h ^= MULTIPLIERS[j % 64] * b[j];
        }
    }
    return h;
}

// Row ra is always one of ⍺'s, since that is what the slot table holds. wa is ⍵'s columns when
// looking up, or ⍺'s own when the table is being filled.
bool rows_equal(const itix_run& x, uint64_t ra, const column* wa, uint64_t rw) {
    for (uint64_t k = 0; k < x.cols; k++) {
        const column& c = x.a[k];
        const column& d = wa[k];
        const pairing& q = x.p[k];
        if (q.raw || (c.type == d.type && !c.bits && !d.bits)) {
            if (memcmp(c.data + ra * c.row_bytes, d.data + rw * d.row_bytes, q.common_bytes)) return false;
            continue;
        }
        // Types that differ are compared as widened patterns over the shared width: a Boolean 1
        // and an int16 1 both give 1.
        for (uint64_t e = 0; e < q.small; e++)
            if (widen(c, ra, e, q.common) != widen(d, rw, e, q.common)) return false;
    }
    return true;
}

// Every element of row r beyond the other side's width is a pad.
bool padding_ok(const itix_run& x, const column* side, const column* other, uint64_t r) {
    // Runs only over columns where this side is wider. With widths 3 and 2, the row 'ab ' passes
    // and can match 'ab', while 'abc' fails and can match nothing on the other side.
    for (uint64_t k = 0; k < x.cols; k++)
        for (uint64_t j = other[k].width; j < side[k].width; j++)
            if (!is_pad(side[k], r, j)) return false;
    return true;
}

pocket* item_of(pocket* v, uint64_t i) {
    // An item that is not an array gives nullptr, which rank_of turns into rank 0, so that
    // validate rejects it with RANK ERROR before reading its shape.
    word w = static_cast<const word*>(pocket_data(v))[i];
    return is_pocket_word(w) && pocket_is_array(as_pocket(w)) ? as_pocket(w) : nullptr;
}
unsigned rank_of(pocket* c) { return c ? pocket_rank(c) : 0; }

// The checks of both arguments, in their order; the work words describe
// the columns (read again after any allocation).
void validate(uint64_t* cols, uint64_t* n, uint64_t* m) {
    // Once this returns, the later code may rely on at least one column, on columns paired by rank
    // (1 or 2), on n rows in each column of ⍺ and m in each of ⍵, and on simple columns of
    // supported types with characters facing only characters.
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 23, 0, SRC, 275);
    pocket* a = as_pocket(Larg.pocket);
    pocket* w = as_pocket(Rarg.pocket);
    if (!is_pocket_word(Rarg.pocket) || pocket_kind_of(a) != KIND_NESTED_ARRAY || pocket_kind_of(w) != KIND_NESTED_ARRAY)
        signal_error(ERR_DOMAIN, 0, 0, SRC, 276);
    if (pocket_rank(w) != 1 || pocket_rank(a) != 1) signal_error(ERR_RANK, 0, 0, SRC, 277);
    *cols = a->w[0];
    if (*cols == 0 || w->w[0] != *cols) signal_error(ERR_LENGTH, 0, 0, SRC, 279);
    pocket* a0 = item_of(a, 0);
    if (rank_of(a0) == 0) signal_error(ERR_RANK, 0, 0, SRC, 280);
    pocket* w0 = item_of(w, 0);
    if (rank_of(w0) == 0) signal_error(ERR_RANK, 0, 0, SRC, 281);
    *n = a0->w[0];
    *m = w0->w[0];
    for (uint64_t k = 0; k < *cols; k++) {
        pocket* ca = item_of(a, k);
        pocket* cw = item_of(w, k);
        unsigned ra = rank_of(ca), rw = rank_of(cw);
        // The rank test has to come before the shape reads below, because ca or cw may be nullptr.
        if (ra < 1 || ra > 2 || rw < 1 || rw > 2 || ra != rw) signal_error(ERR_RANK, 0, 0, SRC, 301);
        if (ca->w[0] != *n) signal_error(ERR_LENGTH, 0, 0, SRC, 302);
        if (cw->w[0] != *m) signal_error(ERR_LENGTH, 0, 0, SRC, 303);
        unsigned ta = pocket_type(ca), tw = pocket_type(cw);
        if (pocket_kind_of(ca) != KIND_SIMPLE_ARRAY || ta == ET_RATS) signal_error(ERR_DOMAIN, 0, 0, SRC, 306);
        if (pocket_kind_of(cw) != KIND_SIMPLE_ARRAY || tw == ET_RATS) signal_error(ERR_DOMAIN, 0, 0, SRC, 307);
        if (is_char(ta) != is_char(tw)) signal_error(ERR_DOMAIN, 0, 0, SRC, 308);
        if (ta == ET_CMPX || ta == ET_DECF_DPD || tw == ET_CMPX || tw == ET_DECF_DPD)
            signal_error(ERR_DOMAIN, 0, 0, SRC, 309);
        // A Boolean matrix must be one bit wide or have rows that start on byte boundaries: widths
        // 1, 8 and 16 pass, 12 is NONCE ERROR. Boolean vectors have width 1 and need no test.
        if (ta == ET_BOOLEAN && ra == 2 && ca->w[1] != 1 && ca->w[1] % 8) signal_error(ERR_NONCE, 0, 0, SRC, 313);
        if (tw == ET_BOOLEAN && rw == 2 && cw->w[1] != 1 && cw->w[1] % 8) signal_error(ERR_NONCE, 0, 0, SRC, 314);
    }
}

column describe(pocket* c) {
    // The data pointer goes straight into the pocket, so a description holds only until the next
    // allocation. A vector counts as a matrix one element wide.
    column d{static_cast<const uint8_t*>(pocket_data(c)), pocket_type(c), pocket_rank(c) == 2 ? c->w[1] : 1, 0,
             pocket_type(c) == ET_BOOLEAN};
    d.row_bytes = d.bits ? (d.width == 1 ? 1 : d.width / 8) : d.width * elem_size(d.type);
    return d;
}

void fill_run(itix_run& x, int method) {
    pocket* a = as_pocket(Larg.pocket);
    pocket* w = as_pocket(Rarg.pocket);
    x.all_same = true;
    x.left_wider = x.left_narrower = false;
    x.all_int_vectors = true;
    for (uint64_t k = 0; k < x.cols; k++) {
        pocket* ca = item_of(a, k);
        pocket* cw = item_of(w, k);
        column da = describe(ca), dw = describe(cw);
        // two Boolean matrices of one whole-byte width: rows of bytes
        if (da.bits && dw.bits && pocket_rank(ca) == 2 && da.width == dw.width && da.width % 8 == 0) {
            // Eight bits become one int8 element, which lets the pair be treated as raw bytes.
            // Both widths shrink alike, so no padding question arises: width 16 becomes 2 on each
            // side.
            da = column{da.data, ET_INT8, da.width / 8, da.width / 8, false};
            dw = column{dw.data, ET_INT8, dw.width / 8, dw.width / 8, false};
        }
        unsigned ta = da.type == ET_BOOLEAN ? ET_INT8 : da.type, tw = dw.type == ET_BOOLEAN ? ET_INT8 : dw.type;
        pairing q;
        // The larger type code is taken as the common type, so this depends on the numeric order
        // of the ET_ constants. Booleans count as int8 for the purpose.
        q.common = ta > tw ? ta : tw;
        q.small = da.width < dw.width ? da.width : dw.width;
        q.common_bytes = da.row_bytes < dw.row_bytes ? da.row_bytes : dw.row_bytes;
        q.raw = da.type == dw.type && da.type != ET_BOOLEAN;
        x.a[k] = da;
        x.w[k] = dw;
        x.p[k] = q;
        x.all_same = x.all_same && q.raw;
        x.left_wider = x.left_wider || da.width > dw.width;
        x.left_narrower = x.left_narrower || da.width < dw.width;
        auto int_vec = [](pocket* c) {
            unsigned t = pocket_type(c);
            return pocket_rank(c) == 1 && (t == ET_INT8 || t == ET_INT16 || t == ET_INT32);
        };
        x.all_int_vectors = x.all_int_vectors && int_vec(ca) && int_vec(cw);
    }
    // Method 2 asks for the multiplier hash even where CRC is available; the other methods use CRC
    // when the processor has it.
    x.crc = method != 2 && cpu_has_crc();
    crc_hw = x.crc;
}

void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
    Rslt.accessor = 0;
}

// The descriptors live in a work pocket: three records per column.
constexpr uint64_t RECORD_WORDS = (sizeof(column) * 2 + sizeof(pairing) + 7) / 8;

void itix_ibeam(int mode, int method) {
    uint64_t cols, n, m;
    validate(&cols, &n, &m);
    bool same = Larg.pocket == Rarg.pocket;
    if (mode == 0) {
        // integer vector columns: the rows as one matrix each way
        itix_run probe{cols, n, m, nullptr, nullptr, nullptr, true, false, false, true, false};
        pocket* a = as_pocket(Larg.pocket);
        pocket* w = as_pocket(Rarg.pocket);
        for (uint64_t k = 0; k < cols; k++)
            for (pocket* c : {item_of(a, k), item_of(w, k)}) {
                unsigned t = pocket_type(c);
                if (pocket_rank(c) != 1 || (t != ET_INT8 && t != ET_INT16 && t != ET_INT32)) probe.all_int_vectors = false;
            }
        if (probe.all_int_vectors) {
            bool ml2 = current_ml() >= 2;
            // The half axis puts the new dimension first, so columns (1 2 3)(4 5 6) become the
            // rows 1 4, 2 5 and 3 6. Mix is written ⊃ from ⎕ML 2 up and ↑ below that, hence the
            // two texts.
            if (same) magic_run_dfn(0, ml2 ? "{⍳⍨⊃[⎕io-0.5]⍵}" : "{⍳⍨↑[⎕io-0.5]⍵}");
            magic_run_dfn(0, ml2 ? "{(⊃[⎕io-0.5]⍺)⍳ ⊃[⎕io-0.5]⍵}" : "{(↑[⎕io-0.5]⍺)⍳ ↑[⎕io-0.5]⍵}");
        }
    }
    if (mode == 2 && n >= 4294967295u) signal_error(ERR_NONCE, 0, 0, SRC, 592);
    int64_t io = index_origin();
    uint64_t bits = 0;
    while (bits < 64 && (uint64_t(1) << bits) <= (n ? n - 1 : 0)) bits++;
    // A power of two of at least 2×n, so half the slots or more stay empty and every probe ends.
    // For n = 1000, bits is 10 and slots 2048; n of 0 or 1 falls back to the minimum of 256.
    uint64_t slots = uint64_t(1) << (bits + 1);
    if (slots < 256) slots = 256;
    temps_node work;
    temps_push(&work, nullptr);
    work.pocket = as_word(pocket_alloc(ET_INT64, 1, cols * RECORD_WORDS + slots));
    pocket* result = nullptr;
    // The largest answer is n + ⎕IO, given for a row not found, so that sum decides whether int32
    // is enough or doubles are needed.
    if (mode == 0) result = pocket_alloc(n + uint64_t(io) <= 2147483647u ? ET_INT32 : ET_FLOAT64, 1, m);
    else if (mode == 1) result = pocket_alloc(ET_INT32, 1, slots);
    else if (mode == 2) result = pocket_alloc(ET_INT32, 1, n);
    else result = pocket_alloc(ET_INT32, 1, 7);
    set_result(result);
    // Addresses are taken only now, after both allocations, as an allocation may move the work
    // pocket or the arguments. For the same reason fill_run runs last and the result is read back
    // from Rslt.
    uint64_t* base = static_cast<uint64_t*>(pocket_data(as_pocket(work.pocket)));
    // The work pocket holds ⍺'s column records, ⍵'s column records, the pairings, and then the
    // slots.
    int64_t* table = reinterpret_cast<int64_t*>(base + cols * RECORD_WORDS);
    itix_run x{cols, n, m, reinterpret_cast<column*>(base), reinterpret_cast<column*>(base) + cols,
               reinterpret_cast<pairing*>(reinterpret_cast<column*>(base) + 2 * cols), false, false, false, false, false};
    fill_run(x, method);
    result = as_pocket(Rslt.pocket);
    if (mode == 3) {
        int32_t* r = static_cast<int32_t*>(pocket_data(result));
        int32_t report[7] = {cpu_has_crc(), 1, 0, x.crc ? method : 2, x.all_same, x.left_wider, x.left_narrower};
        memcpy(r, report, sizeof report);
    } else if (mode == 2) {
        int32_t* r = static_cast<int32_t*>(pocket_data(result));
        // The 32 hash bits are returned as a signed integer, so a hash with its top bit set shows
        // as negative.
        for (uint64_t i = 0; i < n; i++) r[i] = int32_t(row_hash(x, x.a, i));
    } else {
        uint64_t mask = slots - 1;
        // Slots hold row numbers from 0, so -1 can mark an empty one.
        for (uint64_t s = 0; s < slots; s++) table[s] = -1;
        // Only index-of has an answer per row. In mode 1 this does nothing, and the table itself
        // is copied out at the end.
        auto put = [&](uint64_t i, double v) {
            if (mode != 0) return;
            if (pocket_type(result) == ET_INT32) static_cast<int32_t*>(pocket_data(result))[i] = int32_t(v);
            else static_cast<double*>(pocket_data(result))[i] = v;
        };
        // the slot row i of ⍺ reaches: an equal row's, or the empty one
        auto find = [&](const column* side, uint64_t r, uint64_t* at) {
            // Linear probing, wrapped by the mask, which works because slots is a power of two.
            // The loop ends at an empty slot or at an equal row, so the caller can insert at the
            // slot returned when the result is negative.
            uint64_t s = row_hash(x, side, r) & mask;
            while (table[s] >= 0 && !rows_equal(x, uint64_t(table[s]), side, r)) s = (s + 1) & mask;
            *at = s;
            return table[s];
        };
        if (same) {
            // With one array on both sides, a single pass looks up and inserts. Rows A B A with
            // ⎕IO 1 give 1 2 1: the third finds slot entry 0 and reports the first occurrence.
            for (uint64_t i = 0; i < n; i++) {
                uint64_t s;
                int64_t hit = find(x.a, i, &s);
                if (hit < 0) table[s] = hit = int64_t(i);
                put(i, double(hit + io));
            }
        } else {
            for (uint64_t i = 0; i < n; i++) {
                // A row with anything but padding beyond ⍵'s width cannot equal a row of ⍵, so it
                // is never entered, and it leaves no trace in the table mode 1 returns.
                if (x.left_wider && !padding_ok(x, x.a, x.w, i)) continue;
                uint64_t s;
                // Inserting only into an empty slot keeps the first of several equal rows.
                if (find(x.a, i, &s) < 0) table[s] = int64_t(i);
            }
            if (mode == 0)
                for (uint64_t j = 0; j < m; j++) {
                    // The lookup compares just the shared width, so a longer row of ⍵ with real
                    // data past it must be turned away here, or it would match a row that is
                    // merely its beginning. It gets the not-found answer.
                    if (x.left_narrower && !padding_ok(x, x.w, x.a, j)) {
                        put(j, double(n + uint64_t(io)));
                        continue;
                    }
                    uint64_t s;
                    int64_t hit = find(x.w, j, &s);
                    put(j, double((hit < 0 ? int64_t(n) : hit) + io));
                }
        }
        if (mode == 1) {
            int32_t* r = static_cast<int32_t*>(pocket_data(result));
            for (uint64_t s = 0; s < slots; s++) r[s] = int32_t(table[s]);
        }
    }
    temps_pop(&work);
    release_slot(&work.pocket);
}

void itix_8() { itix_ibeam(0, 0); }

// ---- the major-cell slot tables (9170-9172) ----

// Cells hashed whole: CRC words with the last 1 to 3 bytes as one
// zero-extended word, or the byte hash.
uint32_t hash_from(uint32_t h, const uint8_t* p, uint64_t n, bool crc) {
    crc_hw = crc;
    if (!crc) {
        for (uint64_t j = 0; j < n; j++) h ^= MULTIPLIERS[j % 64] * p[j];
        return h;
    }
    uint64_t j = 0;
    for (; j + 4 <= n; j += 4) h = crc4(h, p + j);
    // Here the tail is one CRC word padded with zeros, whereas crc_bytes makes a step per byte.
    // The two agree only for lengths divisible by 4, so they are not interchangeable.
    if (j < n) {
        uint8_t w[4] = {0, 0, 0, 0};
        memcpy(w, p + j, n - j);
        h = crc4(h, w);
    }
    return h;
}

uint32_t cell_hash(const uint8_t* p, uint64_t n, bool crc) { return hash_from(HASH_SEED, p, n, crc); }

bool cells_eligible(unsigned t) {
    switch (t) {
    case ET_CHAR8: case ET_BOOLEAN: case ET_INT8: case ET_INT16: case ET_INT32:
    case ET_WCHAR8: case ET_WCHAR16: case ET_WCHAR32:
        return true;
    // Cells are compared as bytes, which has no tolerance; floats and complex numbers are
    // therefore taken only when ⎕CT is 0.
    case ET_FLOAT64: case ET_CMPX: return current_ct() == 0;
    default: return false;
    }
}

// The slot table of ⍺'s major cells (filled with n, built only when ⍺ and ⍵
// are one array); nothing when the search would not take the arguments.
void cells_slot_table(int method) {
    // Each plain return before set_result leaves Rslt as it was.
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 23, 0, "ibeamx", 4400);
    pocket* a = as_pocket(Larg.pocket);
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(a) || !pocket_is_array(as_pocket(Rarg.pocket))) return;
    pocket* w = as_pocket(Rarg.pocket);
    unsigned t = pocket_type(a), r = pocket_rank(a), rw = pocket_rank(w);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || pocket_type(w) != t || !cells_eligible(t) || r < 1 || rw < r - 1) return;
    uint64_t n = a->w[0], items = 1;
    for (unsigned k = 1; k < r; k++) {
        // Matches ⍺'s cell shape against the last axes of ⍵: with shapes 5 3 4 and 2 3 4, k = 1
        // reads w[1]. When ⍵ is a single cell of shape 3 4, rw - r wraps around in unsigned
        // arithmetic and adding k brings it back to 0.
        if (w->w[rw - r + k] != a->w[k]) return;
        items *= a->w[k];
    }
    uint64_t m = 1;
    for (unsigned k = 0; k + r - 1 < rw; k++) m *= w->w[k];
    if (n == 0 || m == 0 || items == 0) return;
    uint64_t cell;
    if (t == ET_BOOLEAN) {
        // Cells that are not whole bytes cannot be addressed or compared with memcmp.
        if (items % 8) return;
        cell = items / 8;
    } else {
        cell = items * (t == ET_CMPX ? 16 : elem_size(t));
    }
    // The | 64 forces bits to 7 or more, so the table has at least 256 slots: n = 10 gives 73, 7
    // bits and 256 slots, while n = 1000 gives 2048.
    unsigned bits = 0;
    while (bits < 64 && (uint64_t(1) << bits) <= ((n - 1) | 64)) bits++;
    uint64_t slots = uint64_t(1) << (bits + 1);
    bool crc = method != 2 && cpu_has_crc();
    crc_hw = crc;
    pocket* z = pocket_alloc(ET_INT32, 1, slots);
    set_result(z);
    int32_t* s = static_cast<int32_t*>(pocket_data(z));
    // Cell numbers end at n - 1, so n marks an empty slot.
    for (uint64_t k = 0; k < slots; k++) s[k] = int32_t(n);
    if (Larg.pocket != Rarg.pocket) return;
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(as_pocket(Larg.pocket)));
    for (uint64_t i = 0; i < n; i++) {
        // The empty test comes first in the loop because cell n would lie past the data. Equal
        // cells stop at the slot already taken, so the first one stays.
        uint64_t at = cell_hash(d + i * cell, cell, crc) & (slots - 1);
        while (uint64_t(s[at]) != n && memcmp(d + uint64_t(s[at]) * cell, d + i * cell, cell))
            at = (at + 1) & (slots - 1);
        if (uint64_t(s[at]) == n) s[at] = int32_t(i);
    }
}

// ---- the small-integer slot table or bitmap (9174) ----

// Items of exactly 4 bytes as signed 32-bit values: n items, their bytes at
// d; false when the array has no such items.
bool four_byte_items(pocket* p, uint64_t* n, uint64_t* cell_items) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) == 0) return false;
    unsigned t = pocket_type(p);
    uint64_t c = 1;
    for (unsigned k = 1; k < pocket_rank(p); k++) c *= p->w[k];
    // Accepts cells that fill 4 bytes: an int32 item, 2 int16 items, 4 one-byte items or 32
    // Booleans. Types outside the list count as 0 bytes and fail.
    uint64_t bytes = t == ET_BOOLEAN ? (c % 8 ? 0 : c / 8) : (is_char(t) || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_WCHAR32 ? c * elem_size(t) : 0);
    *n = p->w[0];
    *cell_items = c;
    return bytes == 4;
}

int32_t item32(pocket* p, uint64_t i) {
    int32_t v;
    // Copies the raw bytes whatever the element type, so a row of four characters is treated as
    // one signed integer.
    memcpy(&v, static_cast<const uint8_t*>(pocket_data(p)) + 4 * i, 4);
    return v;
}

void small_int_table() {
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 23, 0, "ibeamx", 4400);
    pocket* tab = as_pocket(Rarg.pocket);
    pocket* probe = as_pocket(Larg.pocket);
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(tab) || !pocket_is_array(probe)) return;
    uint64_t n, c, pn, pc;
    if (!four_byte_items(tab, &n, &c) || n == 0) return;
    bool same = Larg.pocket == Rarg.pocket;
    unsigned tt = pocket_type(tab), pt = pocket_type(probe);
    if (pocket_kind_of(probe) != KIND_SIMPLE_ARRAY) return;
    // An int32 vector as table also accepts int8 or int16 in ⍺, whose values are widened when the
    // range is taken.
    bool mixed = c == 1 && tt == ET_INT32 && (pt == ET_INT8 || pt == ET_INT16);
    if (pt != tt && !mixed) return;
    if (!mixed && !four_byte_items(probe, &pn, &pc)) return;
    int64_t io = index_origin();
    int64_t slots = -1;  // unbounded: never hashed
    if (int64_t(n) + io <= 2147483647) {
        unsigned bits = 0;
        while (bits < 64 && (uint64_t(1) << bits) <= ((n - 1) | 64)) bits++;
        slots = int64_t(1) << (bits + 1);
    }
    int64_t lo = item32(tab, 0), hi = lo;
    for (uint64_t i = 1; i < n; i++) {
        int64_t v = item32(tab, i);
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    // Weighs the 4-byte slots against the bytes a bitmap of the range would need. With n = 1000
    // there are 2048 slots, 8192 bytes, so hashing starts at a range of 65536; anything narrower
    // gets the bitmap.
    auto hashed = [&] { return slots >= 0 && 4 * slots < (hi - lo + 8) / 8; };
    bool hash = hashed();
    // ⍺'s values can only widen the range, so a decision to hash stands, but a choice of bitmap
    // has to be tested again.
    if (!hash && !same) {
        uint64_t m = probe->w[0];
        for (uint64_t i = 0; i < m; i++) {
            int64_t v = mixed ? (pt == ET_INT8 ? static_cast<const int8_t*>(pocket_data(probe))[i]
                                               : static_cast<const int16_t*>(pocket_data(probe))[i])
                              : item32(probe, i);
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        hash = hashed();
    }
    if (!hash) {
        // presence bitmap, most significant bit first, from 8×⌊min÷8⌋
        uint64_t nbits = uint64_t(8 * ((hi - lo) / 8) + 16);
        pocket* z = pocket_alloc(ET_BOOLEAN, 1, nbits);
        set_result(z);
        uint8_t* b = static_cast<uint8_t*>(pocket_data(z));
        // A cleared bit means the value is present, so everything starts as ones, and the bitmap
        // stays that way unless ⍺ and ⍵ are one array.
        memset(b, 0xFF, (nbits + 7) / 8);
        if (same) {
            tab = as_pocket(Rarg.pocket);
            int64_t base = lo >> 3;
            for (uint64_t i = 0; i < n; i++) {
                int64_t v = item32(tab, i);
                // The arithmetic shift rounds down, so negative values work too: ¯3 has byte
                // number ¯1 before the base is taken off, and bit 5. For 20 with base 0, the bit
                // 0x08 of byte 2 is cleared.
                b[(v >> 3) - base] &= uint8_t(~(0x80 >> (v & 7)));
            }
        }
        return;
    }
    // The empty mark must be a value ⍵ does not contain: the smallest int32, else the largest. If
    // both occur, marker is -1 and the slots hold row numbers instead of values, with n for empty.
    int32_t marker = lo != INT32_MIN ? INT32_MIN : hi == INT32_MAX ? -1 : INT32_MAX;
    int32_t empty = marker == -1 ? int32_t(n) : marker;
    pocket* z = pocket_alloc(ET_INT32, 1, uint64_t(slots));
    set_result(z);
    int32_t* s = static_cast<int32_t*>(pocket_data(z));
    for (int64_t k = 0; k < slots; k++) s[k] = empty;
    if (!same) return;
    tab = as_pocket(Rarg.pocket);
    uint32_t mask = uint32_t(slots - 1);
    for (uint64_t i = 0; i < n; i++) {
        int32_t v = item32(tab, i);
        // The low bits of the wrapped product choose the slot. With at least twice as many slots
        // as items, the probing below meets an empty slot or the same value.
        uint32_t at = (uint32_t(v) * 0xA92D9B4Fu) & mask;
        for (;;) {
            if (s[at] == empty) {
                s[at] = marker == -1 ? int32_t(i) : v;
                break;
            }
            // A repeated value ends the probe without a store, so when the slots hold row numbers
            // the first row remains.
            if ((marker == -1 ? item32(tab, uint64_t(s[at])) : s[at]) == v) break;
            at = (at + 1) & mask;
        }
    }
}

void search_ibeam(int32_t number) {
    // The last digit is the method and the tens digit the mode: 9212 is mode 1, the slot table,
    // with method 2.
    if (number >= 9200) return itix_ibeam((number - 9200) / 10, number % 10);
    if (number >= 9170 && number <= 9172) return cells_slot_table(number - 9170);
    if (number == 9174) return small_int_table();
    if (number == 9186) return ix_rows_columns_ibeam();
    // the inspection numbers read a left argument: one must be given
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 23, 0, "ibeamx", 4400);
    if (number >= 9180 && number <= 9185) {
        // Even numbers run the search and odd ones return its hash table, both with method 0 to 2:
        // 9184 and 9185 are method 2.
        if (number % 2 == 0) ix_rows_index_of((number - 9180) / 2);
        else ix_rows_hash_table((number - 9181) / 2);
        return;
    }
    signal_error(ERR_DOMAIN, 61, 0, "ibeamx", 4401, int(number));
}

}  // namespace

uint32_t ix_hash_seed() { return HASH_SEED; }
bool ix_crc_available() { return cpu_has_crc(); }
// The hash passed in is the running value, so calls can be chained. With crc true the hardware
// step is used without asking the processor, so the caller must have checked ix_crc_available
// first.
uint32_t ix_hash_bytes(uint32_t h, const uint8_t* p, uint64_t n, bool crc) { return hash_from(h, p, n, crc); }

void itix_ibeams_install() {
    ibeam_install(8, itix_8);
    ibeamx_search_kernel = search_ibeam;
}
