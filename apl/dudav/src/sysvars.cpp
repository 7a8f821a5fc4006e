// The system-variable store: the slot of each id in its home (the namespace's
// block, the session holder, the workspace holder), the checks of every
// assignment, the CLEAR WS values with their parameters, ⎕WSID's two forms and
// the readers the primitives use.
#include "sysvars.h"
#include "arrutil.h"
#include <cstring>
#include "accessor.h"
#include "config.h"
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "syscmd.h"
#include "text.h"
#include "util.h"
#include "elemread.h"

void (*rl_assign_hook)() = nullptr;
void (*rl_set_state_hook)(int, int) = nullptr;
word (*rl_value_hook)() = nullptr;
void (*trap_assign_validate_hook)() = nullptr;
word (*trap_init_hook)() = nullptr;
word (*trap_value_hook)() = nullptr;
void (*sm_assign_hook)() = nullptr;
void (*using_assign_hook)() = nullptr;
void (*avu_new_value_hook)() = nullptr;
word (*avu_current_hook)() = nullptr;
word (*dmx_current_hook)() = nullptr;
word (*sm_value_hook)() = nullptr;

static const char SRC[] = "quadvar";

// ---- homes ----
enum home_code : uint8_t { H_BLOCK, H_SESSION, H_WS, H_THREAD, H_DMX, H_SYNTAX };
// The item is an index into the word vector its home holds, so ⎕PP, id 4, is word 4 of the block,
// while ⎕ML, id 15, is word 3. For the H_DMX and H_SYNTAX homes the item is not used to find a
// slot. Ids 14 and 21 both point at item 5 of the workspace holder.
struct sysvar_place { uint8_t home, item; };
// ⎕TNAME belongs to the running thread; while the interpreter runs a single
// thread, item 7 of the workspace holder is that thread's slot.
static const sysvar_place places[SYSVAR_IDS] = {
    {H_BLOCK, 0},   {H_BLOCK, 1},  {H_BLOCK, 2},  {H_WS, 0},      {H_BLOCK, 4},  {H_SESSION, 0},
    {H_BLOCK, 5},   {H_BLOCK, 6},  {H_WS, 3},     {H_WS, 2},      {H_WS, 4},     {H_SYNTAX, 0},
    {H_SYNTAX, 0},  {H_SESSION, 1}, {H_WS, 5},    {H_BLOCK, 3},   {H_SESSION, 2}, {H_BLOCK, 7},
    {H_BLOCK, 8},   {H_BLOCK, 9},  {H_THREAD, 7}, {H_WS, 5},      {H_WS, 6},     {H_DMX, 0},
};

// Names by id, for naming slots; id 14 has none.
static const char16_t* const sysvar_id_names[SYSVAR_IDS] = {
    u"CT",   u"DIV",  u"IO",    u"LX",  u"PP",    u"PW", u"RL",  u"RTL",
    u"TRAP", u"SM",   u"WSID",  nullptr, nullptr, u"SE", nullptr, u"ML",
    u"PATH", u"WX",   u"USING", u"AVU", u"TNAME", u"FR", u"DCT", u"DMX",
};

// Gives an address inside the holder's pocket, or nullptr when the root slot is empty, the pocket
// is not a vector, or the vector is too short for the item. The address goes stale as soon as the
// holder is copied or moved, so callers fetch it again after anything that allocates.
static word* holder_item(int root, unsigned item) {
    word h = root_slot(root);
    if (!is_pocket_word(h)) return nullptr;
    pocket* p = as_pocket(h);
    if (pocket_rank(p) != 1 || item >= pocket_shape(p)[0]) return nullptr;
    return static_cast<word*>(pocket_data(p)) + item;
}

word* sysvar_slot_quiet(int id) {
    if (id < 0 || id >= SYSVAR_IDS) return nullptr;
    const sysvar_place& pl = places[id];
    switch (pl.home) {
        case H_BLOCK: return holder_item(RS_SYSVAR_RECORD, pl.item);
        case H_SESSION: return holder_item(RS_SESSION_HOLDER, pl.item);
        case H_WS: case H_THREAD: return holder_item(RS_WS_HOLDER, pl.item);
        case H_DMX: return dmx_record_slot();
        default: return nullptr;
    }
}

word* sysvar_slot(int id) {
    if (id == SV_QUAD || id == SV_QUOTE_QUAD) signal_error(ERR_SYNTAX, 0, 0, SRC, 566);
    return sysvar_slot_quiet(id);
}

// Fits the quiet lookup to the unsigned id of the names code's hook. An id outside the table
// yields nullptr through the range check there, with no error raised.
static word* cell_hook(unsigned id) { return sysvar_slot_quiet(int(id)); }

// Must agree with the places table, because store_new_value decides from it whether the block has
// to be made private first. The default also takes in ids 11, 12, 14 and 23, which do not live in
// the block. Where that difference matters, sysvar_block_item gives -1 for them.
int sysvar_home(int id) {
    switch (id) {
        case SV_PW: case SV_SE: case SV_PATH: return 0;
        case SV_LX: case SV_TRAP: case SV_SM: case SV_WSID: case SV_TNAME: case SV_FR: case SV_DCT: return 1;
        default: return 2;
    }
}

// ---- the block ----
// In an instance the holder is the word of the level whose code runs.
word* (*sysvar_attach_holder_hook)() = nullptr;

word* sysvar_block_holder() {
    if (sysvar_attach_holder_hook) return sysvar_attach_holder_hook();
    pocket* ns = current_space();
    return ns ? &pword(ns, NS_SYSVARS) : nullptr;
}

// The block is shared by reference count between namespaces; root slot 13 and
// the current namespace's word 6 are its own holders. Anyone else sharing it
// means it must be copied before an item changes, and the copy installed in
// the current namespace (or the running level of an instance).
void sysvar_block_own() {
    word* slot = &root_slot(RS_SYSVAR_RECORD);
    if (!is_pocket_word(*slot)) return;
    word* holder = sysvar_block_holder();
    // One count belongs to the root slot, and a second to the holder if it has the same block.
    // With both in place own is 2, so a count of 3 means another namespace shares the block and a
    // copy is due. If the holder has a different block, or there is none, a count of 2 is already
    // sharing.
    uint64_t own = 1 + (holder && *holder == *slot ? 1 : 0);
    if (as_pocket(*slot)->ref_count > own) array_unshare(slot);
    // The copy allocates, which can move the namespace that contains the holder word, so its
    // address is asked for again.
    holder = sysvar_block_holder();  // after the copy
    // After a copy the root slot has the new block while the holder still has the shared one. The
    // new block is counted and installed before the old one is released, so the holder never
    // points at a block that has been given up.
    if (!holder || *holder == *slot) return;
    word old = *holder;
    *holder = as_word(add_ref(as_pocket(*slot)));
    release_word(old);
}

// ---- limits and CLEAR WS values ----
struct limit_row {
    int id;
    const char16_t* parameter;
    // The range serves twice: it bounds the configuration parameter in read_parameters_once and
    // the user's value in ranged_int. The clear value is only the built-in default until the
    // parameters have been read.
    int64_t clear_value, smallest, largest;
};
// Not const, because read_parameters_once overwrites the clear values. The range alone does not
// settle every row: ⎕FR accepts just its two ends, and an assignment of 2 to ⎕WX is refused
// although it lies within 0 to 3. Those cases are tested where the values are handled.
static limit_row limits[] = {
    {SV_DIV, u"DEFAULT_DIV", 0, 0, 1},
    {SV_IO, u"DEFAULT_IO", 1, 0, 1},
    {SV_PP, u"DEFAULT_PP", 10, 1, 34},
    {SV_PW, u"SESSION_COLS", 76, 42, 32767},
    {SV_RL, u"DEFAULT_RL", 16807, 1, 2147483646},
    {SV_RTL, u"DEFAULT_RTL", 0, 0, 32767},
    {SV_ML, u"DEFAULT_ML", 1, 0, 3},
    {SV_WX, u"DEFAULT_WX", 3, 0, 3},
    {SV_FR, u"DEFAULT_FR", 645, 645, 1287},
};
constexpr int LIMIT_ROWS = int(sizeof limits / sizeof limits[0]);
static bool parameters_read = false;

// Only for ids that have a row, since any other id ends in a system error. sysvar_clear_value is
// the tolerant form and answers -1 instead.
static const limit_row& limit_of(int id) {
    for (const limit_row& r : limits)
        if (r.id == id) return r;
    system_error(901);
}

int64_t sysvar_clear_value(int id) {
    for (const limit_row& r : limits)
        if (r.id == id) return r.clear_value;
    return -1;
}

// Gives the stored name with its extension, unlike reading ⎕WSID, which may cut it off. For an
// enclosed name the inner vector is returned. The value from wsid_value is not counted, so a count
// is added for the result register.
static void ibeam_wsid() {
    release_register(Rslt);
    pocket* v = wsid_value();
    Rslt.pocket = v ? as_word(add_ref(v)) : as_word(add_ref(shared_empty_char()));
}

// Once per process: the CLEAR WS values from the parameters, and the store's
// services made known to the names code and the I-beam table.
static void read_parameters_once() {
    if (parameters_read) return;
    // Set before the work starts, so a nested call returns at once. Until the first assignment
    // gets here, sysvar_clear_value still answers with the built-in defaults.
    parameters_read = true;
    for (int i = LIMIT_ROWS - 1; i >= 0; i--) {
        limit_row& r = limits[i];
        int64_t v;
        // the parameter counts session columns; ⎕PW is one less
        if (r.id == SV_PW)
            v = int64_t(config_int_value(r.parameter, int(r.clear_value + 1), int(r.smallest + 1),
                                         int(r.largest + 1))) - 1;
        else
            v = config_int_value(r.parameter, int(r.clear_value), int(r.smallest), int(r.largest));
        // A parameter outside the range is ignored and the built-in value stays. The next test
        // does the same for a ⎕FR parameter such as 700, which is within the range but is neither
        // of the two permitted values. For ⎕PW the default 76 is offered to the lookup as 77 with
        // limits 43 and 32768, and one is taken off the answer.
        if (v < r.smallest || v > r.largest) continue;
        if (r.id == SV_FR && v != 645 && v != 1287) continue;
        r.clear_value = v;
    }
    system_variable_cell_hook = cell_hook;
    ibeam_install(3600, ibeam_wsid);
    ibeam_install(3601, workspace_extensions_list);
    ibeam_install(3602, file_extensions_list);
    syscmd_install_services();
}

// ---- values ----
static pocket* kept_int32(int32_t v) {
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 0, 1);
    p->w[0] = 0;
    memcpy(pocket_data(p), &v, sizeof v);
    return p;
}
// The element type is part of the contract: current_ct takes the data only from an ET_FLOAT64
// array and current_dct only from an ET_DECF_DPD one. A value stored in another type would be read
// as the default tolerance, not as what was assigned.
static pocket* kept_float(double v) {
    pocket* p = pocket_alloc_unsqueezable(ET_FLOAT64, 0, 1);
    memcpy(pocket_data(p), &v, sizeof v);
    return p;
}
static pocket* kept_decimal(const decQuad& v) {
    pocket* p = pocket_alloc_unsqueezable(ET_DECF_DPD, 0, 1);
    memcpy(pocket_data(p), &v, sizeof v);
    return p;
}
static word shared_bit(int b) { return as_word(add_ref(b ? shared_one() : shared_zero())); }

// The common store step: the value in new_value_register replaces the slot's.
static void store_new_value(int id) {
    // The block is made private before the slot is looked up. The copy has a new address, and a
    // slot fetched earlier would lie in the block that other namespaces still use.
    if (sysvar_home(id) == 2) sysvar_block_own();
    word* slot = sysvar_slot_quiet(id);
    // The value stays in the register until now, because the register is kept current if pockets
    // move during the copy above. Its count then passes to the slot, so the register is emptied
    // without a release. With no slot to receive it, the value is released here.
    word v = new_value_register;
    new_value_register = 0;
    if (!slot) { release_word(v); return; }
    // The old value goes last, once the slot already holds the new one, so that the slot does not
    // point to a released pocket in between.
    word old = *slot;
    *slot = v;
    release_word(old);
}

void sysvar_store_as_is(int id, word v) {
    release_slot(&new_value_register);
    new_value_register = v;
    store_new_value(id);
}
static void store_built(int id, pocket* p) {
    release_slot(&new_value_register);
    new_value_register = as_word(p);
    store_new_value(id);
}

static bool rarg_given() { return is_pocket_word(Rarg.pocket); }
static pocket* rarg() { return as_pocket(Rarg.pocket); }
// A pocket that is not an array counts as rank 0, so it passes the rank checks and meets its
// refusal, if there is one, in a later type check or conversion.
static unsigned rarg_rank() { return pocket_is_array(rarg()) ? pocket_rank(rarg()) : 0; }

// V read as one element of the target type; LENGTH ERROR at line unless there
// is exactly one.
static acc_value one_element(unsigned target, int length_line) {
    acc_init_target(&right_accessor, &Rarg.pocket, target);
    if (right_accessor.count != 1) signal_error(ERR_LENGTH, 0, 0, SRC, length_line);
    return right_accessor.value;
}

// The element count is checked before the range. For ⎕PP, 34 is accepted and 35 is a DOMAIN ERROR;
// for ⎕PW the smallest accepted value is 42. The id must have a row in limits.
static int32_t ranged_int(int id, int length_line, int domain_line) {
    int32_t v = one_element(ET_INT32, length_line).i32;
    const limit_row& r = limit_of(id);
    if (v < r.smallest || v > r.largest) signal_error(ERR_DOMAIN, 0, 0, SRC, domain_line);
    return v;
}

// ---- ⎕WSID ----
constexpr int WSID_MAX = 260;   // names of 260 characters or more are refused

// An empty parameter counts as unset. The text may list several extensions separated by ":", each
// with its dot. The first is the one added to a new name, while a match with any of them is cut
// off when ⎕WSID is read.
static const char16_t* ws_extension_text() {
    const char16_t* t = config_value(u"WSEXT");
    return t && *t ? t : u".tws";
}
static const char16_t* cf_extension_text() {
    const char16_t* t = config_value(u"CFEXT");
    return t && *t ? t : u".tcf";
}

static bool is_separator(uint32_t c) { return c == '\\' || c == '/' || c == ':'; }

// Start of the last path component of a name.
static int last_component(const uint32_t* s, int n) {
    // For C:\work\plan the result is 8, the index of the p. A name without a separator gives 0,
    // and one that ends in a separator gives n, an empty last component.
    int i = n;
    while (i > 0 && !is_separator(s[i - 1])) i--;
    return i;
}

// The default workspace extension (the first item of the list) when the
// name's last component has no "." and the name does not end in a separator.
static int path_needs_extension(const uint32_t* s, int n, uint32_t* ext) {
    if (n == 0 || is_separator(s[n - 1])) return 0;
    // Only the last component is searched, so a dot in a directory does not count: data.v2/plan
    // still gets the extension, while plan.old does not.
    for (int i = last_component(s, n); i < n; i++)
        if (s[i] == '.') return 0;
    const char16_t* e = ws_extension_text();
    int k = 0;
    while (e[k] && e[k] != u':' && k < WSID_MAX) {
        ext[k] = e[k];
        k++;
    }
    return k;
}

static void assign_wsid() {
    // Twice the limit, because the extension is written behind the name before the total is
    // checked. The name has at most 259 characters and the extension at most 260, so at most 519
    // of the 520 places are used.
    uint32_t name[2 * WSID_MAX];
    int n = 0, enclose = 0;
    if (!rarg_given()) {
        const char* t = "CLEAR WS";
        for (; t[n]; n++) name[n] = uint8_t(t[n]);
    } else {
        if (rarg_rank() > 1) signal_error(ERR_RANK, 0, 0, SRC, 346);
        acc_init_target(&right_accessor, &Rarg.pocket, ET_WCHAR32);
        // Refused before the copying loop, which relies on this bound to stay inside the buffer.
        if (right_accessor.count >= uint64_t(WSID_MAX)) signal_error(ERR_LENGTH, 53, 0, SRC, 349);
        n = int(right_accessor.count);
        for (int i = 0; i < n; i++) {
            right_accessor.routine(&right_accessor);
            name[i] = right_accessor.value.u32;
        }
        int k = path_needs_extension(name, n, name + n);
        // The limit covers the name with its extension: with .tws, a name of 255 characters makes
        // 259 and passes, and one of 256 makes 260 and is refused.
        if (n + k >= WSID_MAX) signal_error(ERR_LENGTH, 53, 0, SRC, 369);
        // The enclosed form marks a name to which nothing was added, so reading returns it whole.
        // With the default extension, plan is stored as the plain vector plan.tws and read back as
        // plan, while an assigned plan.tws is stored enclosed and read back as plan.tws. An empty
        // name stays a plain vector.
        enclose = k == 0 && n > 0;
        n += k;
    }
    pocket* v = pocket_alloc(ET_WCHAR32, 1, uint64_t(n));
    memcpy(pocket_data(v), name, size_t(n) * 4);
    if (enclose) {
        // The vector waits in the register while its box is allocated, since that allocation may
        // move it. Its count then passes into the box, and the register is cleared without a
        // release so that store_built does not drop it.
        release_slot(&new_value_register);
        new_value_register = as_word(v);
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        static_cast<word*>(pocket_data(box))[0] = new_value_register;
        new_value_register = 0;
        v = box;
    }
    store_built(SV_WSID, v);
}

// An attached development environment hears a new name as its windows are
// next brought up to date (nivo_windows_sync).
void set_wsid_vector(pocket* v) {
    store_built(SV_WSID, v);
}

// The item of the enclosed form, else the slot itself.
static word* wsid_vector_cell(bool* enclosed) {
    word* slot = sysvar_slot_quiet(SV_WSID);
    *enclosed = false;
    // An empty slot is returned as it is, so callers test both the address and the word in it. The
    // address may lie in the holder or inside the box, and in either case it must be fetched again
    // after an allocation.
    if (!slot || !is_pocket_word(*slot)) return slot;
    pocket* p = as_pocket(*slot);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY && pocket_rank(p) == 0) {
        *enclosed = true;
        return static_cast<word*>(pocket_data(p));
    }
    return slot;
}

pocket* wsid_value() {
    bool enclosed;
    word* cell = wsid_vector_cell(&enclosed);
    if (!cell || !is_pocket_word(*cell)) return nullptr;
    pocket* v = as_pocket(*cell);
    // Only a simple character array is widened. Any other stored value comes back unchanged, which
    // is why wsid_without_extension tests the type before it reads the data as 32-bit characters.
    if (is_simple_char_array(v) && pocket_type(v) != ET_WCHAR32) {
        // converted in a temporaries node: the holder may move meanwhile
        temps_node hold;
        temps_push(&hold, add_ref(v));
        char_array_convert(&hold.pocket, ET_WCHAR32, false);
        temps_pop(&hold);
        // The address is looked up a second time because of that move. The count taken for the
        // node now belongs to the cell, and the narrower vector loses the cell's count.
        cell = wsid_vector_cell(&enclosed);
        word old = *cell;
        *cell = hold.pocket;
        release_word(old);
        v = as_pocket(*cell);
    }
    return v;
}

word wsid_without_extension() {
    pocket* v = wsid_value();
    if (!v) return 0;
    bool enclosed;
    wsid_vector_cell(&enclosed);
    // An enclosed name carries what the user typed, so it is returned whole. The plain results of
    // this function are the stored vector itself, not counted.
    if (enclosed || pocket_type(v) != ET_WCHAR32) return as_word(v);
    uint64_t n = array_element_count(v);
    const uint32_t* s = static_cast<const uint32_t*>(pocket_data(v));
    if (n == 0 || n >= uint64_t(WSID_MAX)) return as_word(v);
    for (uint64_t i = 0; i < n; i++)
        if (s[i] == 0x2337) return as_word(v);
    // The last dot of the last component starts the candidate extension. In data.v2/plan.tws, 16
    // characters long, the component starts at 8 and the dot is at 12, so 4 characters are
    // compared with each list entry and the result is data.v2/plan.
    int first = last_component(s, int(n)), dot = -1;
    for (int i = int(n) - 1; i >= first; i--)
        if (s[i] == '.') { dot = i; break; }
    if (dot < 0) return as_word(v);
    const char16_t* list = ws_extension_text();
    int cut = -1;
    while (*list && cut < 0) {
        int k = 0;
        while (list[k] && list[k] != u':') k++;
        // Lengths are compared first, so the loop below never reads past the end of the name.
        // Letters match regardless of case. If no entry matches, cut stays -1 and the name keeps
        // its ending, as plan.bak does under the default list.
        if (k > 0 && k == int(n) - dot) {
            int j = 0;
            while (j < k && fold_upper(list[j]) == fold_upper(s[dot + j])) j++;
            if (j == k) cut = dot;
        }
        list += k;
        if (*list == u':') list++;
    }
    if (cut < 0) return as_word(v);
    // The allocation may move the stored name and narrow it again, so it is
    // fetched afresh (which may allocate in turn) while the result is held.
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_WCHAR32, 1, uint64_t(cut)));
    v = wsid_value();
    pocket* r = as_pocket(hold.pocket);
    memcpy(pocket_data(r), pocket_data(v), size_t(cut) * 4);
    temps_pop(&hold);
    // The other paths return a stored vector without a count, and this new one follows suit with a
    // count of 0. A caller that wants to keep the result must count it.
    r->ref_count = 0;
    return as_word(r);
}

// ---- ⎕LX, ⎕PATH and ⎕TNAME ----
static void assign_lx() {
    uint64_t n = 0;
    if (rarg_given()) {
        if (rarg_rank() > 1) signal_error(ERR_RANK, 0, 0, SRC, 326);
        // A scalar becomes a vector of one element. Without an argument n stays 0 and an empty
        // vector is stored, which is the CLEAR WS value.
        n = pocket_is_array(rarg()) ? array_element_count(rarg()) : 1;
    }
    release_slot(&new_value_register);
    new_value_register = as_word(pocket_alloc(ET_WCHAR32, 1, n));
    if (n) {
        acc_init_target(&right_accessor, &Rarg.pocket, ET_WCHAR32);
        uint32_t* d = static_cast<uint32_t*>(pocket_data(as_pocket(new_value_register)));
        for (uint64_t i = 0; i < n; i++) {
            right_accessor.routine(&right_accessor);
            d[i] = right_accessor.value.u32;
        }
    }
    store_new_value(SV_LX);
}

static void assign_path() {
    if (!rarg_given()) { store_built(SV_PATH, add_ref(shared_empty_char())); return; }
    if (!is_simple_char_array(rarg())) signal_error(ERR_DOMAIN, 0, 0, SRC, 456);
    unsigned rank = pocket_rank(rarg());
    if (rank > 1) signal_error(ERR_RANK, 0, 0, SRC, 478);
    uint64_t n = rank == 0 ? 1 : pocket_shape(rarg())[0];
    // An error raised part way through an assignment can leave a value in the register, so it is
    // released before each reuse.
    release_slot(&new_value_register);
    new_value_register = as_word(pocket_alloc(ET_WCHAR16, 1, n));
    acc_init_target(&right_accessor, &Rarg.pocket, ET_WCHAR32);
    uint16_t* d = static_cast<uint16_t*>(pocket_data(as_pocket(new_value_register)));
    for (uint64_t i = 0; i < n; i++) {
        right_accessor.routine(&right_accessor);
        uint32_t c = right_accessor.value.u32;
        // The elements are read as 32-bit characters although 16 are stored, so that a character
        // beyond 0xFFFF is refused and not silently cut down. The error leaves the partly filled
        // vector in the register, and ⎕PATH keeps its old value.
        if (c > 0xFFFF) signal_error(ERR_DOMAIN, 0, 0, SRC, 468);
        d[i] = uint16_t(c);
    }
    store_new_value(SV_PATH);
}

static void assign_tname() {
    if (!rarg_given()) { store_built(SV_TNAME, add_ref(shared_empty_char())); return; }
    if (!is_simple_char_array(rarg())) signal_error(ERR_DOMAIN, 0, 0, SRC, 437);
    if (pocket_rank(rarg()) > 1) signal_error(ERR_RANK, 0, 0, SRC, 438);
    // The argument itself is stored with one more count, not a copy, and a scalar stays a scalar,
    // whereas assign_lx and assign_path build a vector.
    store_built(SV_TNAME, add_ref(rarg()));
}

// ---- ⎕RL ----
static void assign_rl() {
    // Done here because this function can write to the slot directly, without passing through
    // store_new_value.
    sysvar_block_own();
    word* slot = sysvar_slot_quiet(SV_RL);
    if (!slot) return;
    if (rarg_given() && is_pocket_word(*slot)) {
        pocket* old = as_pocket(*slot);
        // A vector of three items is dropped before a new value is assigned. With the hook
        // installed, the empty slot then receives the CLEAR WS seed and the generator state is
        // reset, so the hook starts from a filled slot and not from the old record.
        if (pocket_is_array(old) && pocket_rank(old) == 1 && pocket_shape(old)[0] == 3) release_slot(slot);
    }
    if (rarg_given() && rl_assign_hook) {
        if (!is_pocket_word(*slot)) {
            *slot = as_word(kept_int32(int32_t(limit_of(SV_RL).clear_value)));
            if (rl_set_state_hook) rl_set_state_hook(0, 1);
        }
        rl_assign_hook();
        return;
    }
    // Reached when there is no argument or no hook to take it. The seed is stored as a plain
    // integer, and the state hook, if installed, is told as well, so that the generator does not
    // run on with its former state.
    int32_t seed = rarg_given() ? ranged_int(SV_RL, 228, 234) : int32_t(limit_of(SV_RL).clear_value);
    store_built(SV_RL, kept_int32(seed));
    if (rl_set_state_hook) rl_set_state_hook(0, 1);
}

// ---- the assignment ----
void sysvar_assign(int id) {
    read_parameters_once();
    bool given = rarg_given();
    switch (id) {
        case SV_CT: {
            double v = 1e-14;
            if (given) {
                v = one_element(ET_FLOAT64, 282).f64;
                // Written as a negation so that a NaN, for which both comparisons are false, is
                // refused too.
                if (!(v >= 0 && v <= 0x1p-32)) signal_error(ERR_DOMAIN, 0, 0, SRC, 285);
            }
            store_built(id, kept_float(v));
            return;
        }
        case SV_DIV: case SV_IO: {
            int b;
            // The shared zero and one are recognised by their address, which spares the accessor
            // for the commonest arguments. The value stored is again one of these two shared
            // pockets, with a count added.
            if (!given) b = int(limit_of(id).clear_value);
            else if (Rarg.pocket == g_root[RW_ZERO] || Rarg.pocket == g_root[RW_ONE]) b = Rarg.pocket == g_root[RW_ONE];
            else b = one_element(ET_BOOLEAN, 264).u8 != 0;
            release_slot(&new_value_register);
            new_value_register = shared_bit(b);
            store_new_value(id);
            return;
        }
        case SV_PP: case SV_PW: case SV_RTL: case SV_ML: {
            int32_t v = given ? ranged_int(id, 228, 234) : int32_t(limit_of(id).clear_value);
            store_built(id, kept_int32(v));
            return;
        }
        case SV_LX: assign_lx(); return;
        case SV_RL: assign_rl(); return;
        case SV_TRAP:
            if (given) {
                // A hook here must leave its counted value in new_value_register, because the
                // store after it moves whatever it finds there into the slot. The ⎕SM, ⎕USING and
                // ⎕AVU hooks work under the same rule.
                if (trap_assign_validate_hook) trap_assign_validate_hook();
                else {
                    release_slot(&new_value_register);
                    new_value_register = as_word(add_ref(rarg()));
                }
            } else {
                release_slot(&new_value_register);
                new_value_register = trap_init_hook ? trap_init_hook() : as_word(add_ref(shared_empty_numeric()));
            }
            store_new_value(id);
            return;
        case SV_SM:
            if (sm_assign_hook) sm_assign_hook();
            else {
                release_slot(&new_value_register);
                new_value_register = as_word(add_ref(given ? rarg() : shared_empty_numeric()));
            }
            store_new_value(id);
            return;
        case SV_WSID: assign_wsid(); return;
        case SV_SE:
            if (given) signal_error(ERR_SYNTAX, 0, 0, SRC, 446);
            // the session namespace is the core's own: a new one is made here
            create_session_space();
            return;
        case SV_PATH: assign_path(); return;
        case SV_WX: {
            int32_t v = int32_t(limit_of(id).clear_value);
            if (given) {
                if (Rarg.pocket == g_root[RW_ZERO] || Rarg.pocket == g_root[RW_ONE]) v = Rarg.pocket == g_root[RW_ONE];
                else {
                    v = one_element(ET_INT32, 494).i32;
                    if (v > 3 || v < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 502);
                    // The table's range for ⎕WX includes 2, so this value needs its own refusal.
                    // sysvar_stored_value_sound singles it out in the same way.
                    if (v == 2) signal_error(ERR_DOMAIN, 0, 0, SRC, 503);
                }
            }
            store_built(id, kept_int32(v));
            return;
        }
        case SV_USING: {
            word nodes = root_slot(RS_SYSVAR_NAMES);
            if (!is_pocket_word(nodes) || ((as_pocket(nodes)->flags >> 4) & 0xFFF) < 24)
                signal_error(ERR_NONCE, 0, 0, SRC, 430);
            if (using_assign_hook) using_assign_hook();
            else {
                release_slot(&new_value_register);
                new_value_register = as_word(add_ref(given ? rarg() : shared_empty_numeric()));
            }
            store_new_value(id);
            return;
        }
        case SV_AVU:
            // The hook serves both an assignment and CLEAR. Without it, a given value is refused,
            // and CLEAR leaves the slot as it is and raises no error.
            if (avu_new_value_hook) {
                avu_new_value_hook();
                store_new_value(id);
            } else if (given) {
                signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
            }
            return;
        case SV_TNAME: assign_tname(); return;
        case SV_FR: {
            int32_t v = int32_t(limit_of(id).clear_value);
            if (given) {
                v = one_element(ET_INT32, 311).i32;
                if (v != 645 && v != 1287) signal_error(ERR_DOMAIN, 0, 0, SRC, 314);
            }
            store_built(id, kept_int32(v));
            // The scalar functions follow the new value only when the workspace heap is current.
            // An assignment made while another heap is current changes the stored value alone.
            if (current_heap_number() == WORKSPACE_HEAP) set_float_representation(uint32_t(v));
            return;
        }
        case SV_DCT: {
            decQuad v = dq_from_string("1E-28");
            if (given) {
                v = one_element(ET_DECF_DPD, 296).dec;
                // This is exactly 2 to the power -32, the same upper bound as for ⎕CT, written out
                // in decimal so that no rounding shifts the limit. NaN is tested separately, since
                // a comparison gives it no place in the order.
                decQuad top = dq_from_string("23283064365386962890625E-32");
                if (dq_is_nan(v) || dq_is_negative(v) || dq_compare(v, top) > 0)
                    signal_error(ERR_DOMAIN, 0, 0, SRC, 300);
            }
            store_built(id, kept_decimal(v));
            return;
        }
        case SV_DMX:
            if (given) signal_error(ERR_NONCE, 0, 0, SRC, 512);
            return;
        default: return;
    }
}

// ---- reading ----
word sysvar_value_by_id(int id) {
    // An installed hook takes precedence over the slot. Without one the stored word is returned,
    // uncounted, and 0 stands for a missing home. The lookup goes through sysvar_slot, so ids 11
    // and 12 raise SYNTAX ERROR here.
    switch (id) {
        case SV_RL: if (rl_value_hook) return rl_value_hook(); break;
        case SV_TRAP: if (trap_value_hook) return trap_value_hook(); break;
        case SV_WSID: return wsid_without_extension();
        case SV_AVU: if (avu_current_hook) return avu_current_hook(); break;
        case SV_DMX: if (dmx_current_hook) return dmx_current_hook(); break;
        case SV_SM: if (sm_value_hook) return sm_value_hook(); break;
        default: break;
    }
    word* slot = sysvar_slot(id);
    return slot ? *slot : 0;
}

// Also serves ids in the session and workspace holders. Every other home falls through to the
// workspace holder, where ⎕DMX, ⎕ and ⍞ would land on item 0, the slot of ⎕LX, so those ids must
// not be passed.
static pocket* block_item(int id) {
    word* s = holder_item(places[id].home == H_SESSION ? RS_SESSION_HOLDER
                          : places[id].home == H_BLOCK ? RS_SYSVAR_RECORD : RS_WS_HOLDER,
                          places[id].item);
    return s && is_pocket_word(*s) ? as_pocket(*s) : nullptr;
}

// Values stored here are canonical, but a loaded workspace may hold others.
static int64_t item_int(int id) {
    pocket* p = block_item(id);
    int64_t v;
    if (p && array_first_int(p, &v)) return v;
    return sysvar_clear_value(id);
}

int current_io() { return index_origin(); }
int current_pp() { return int(item_int(SV_PP)); }
int current_pw() { return int(item_int(SV_PW)); }
int current_ml() { return int(item_int(SV_ML)); }
int current_rtl() { return int(item_int(SV_RTL)); }
int current_wx() { return int(item_int(SV_WX)); }

// A number system variable id as seen in namespace ns; here when ns has none of its own.
static int space_int(pocket* ns, int id, int here) {
    // A variable outside the block has one value for all namespaces, so the caller's reading
    // applies. The same holds for a namespace without a usable block.
    if (!ns || places[id].home != H_BLOCK) return here;
    word r = pword(ns, NS_SYSVARS);
    if (!is_pocket_word(r)) return here;
    pocket* p = as_pocket(r);
    if (pocket_rank(p) != 1 || places[id].item >= pocket_shape(p)[0]) return here;
    word v = static_cast<word*>(pocket_data(p))[places[id].item];
    int64_t x;
    if (is_pocket_word(v) && array_first_int(as_pocket(v), &x)) return int(x);
    // The namespace has its own block, but the item in it does not read as an integer. The CLEAR
    // WS value is used then, not the value of the current namespace.
    return int(sysvar_clear_value(id));
}
int space_wx(pocket* ns) { return space_int(ns, SV_WX, current_wx()); }
void sysvar_set_wx(bool on) {
    temps_node kept;
    temps_push(&kept, nullptr);
    kept.pocket = Rarg.pocket;   // the caller's, counted, kept across the assignment
    // The count added here is the one release_register drops afterwards. The caller's word is put
    // back only after that release, which would otherwise take a count from the caller's value.
    Rarg.pocket = as_word(add_ref(as_pocket(g_root[on ? RW_ONE : RW_ZERO])));
    sysvar_assign(SV_WX);
    release_register(Rarg);
    Rarg.pocket = kept.pocket;
    temps_pop(&kept);
}
int current_fr() { return int(item_int(SV_FR)); }

double current_ct() {
    pocket* p = block_item(SV_CT);
    if (p && pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_type(p) == ET_FLOAT64)
        return *static_cast<const double*>(pocket_data(p));
    return 1e-14;
}

void current_dct(decQuad* out) {
    pocket* p = block_item(SV_DCT);
    if (p && pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_type(p) == ET_DECF_DPD)
        memcpy(out, pocket_data(p), sizeof *out);
    else
        *out = dq_from_string("1E-28");
}

// ---- values a loaded image holds ----
static bool first_number(pocket* p, double* out) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) > 1 || pocket_element_count(p) != 1) return false;
    // characters read as NaN: no number
    *out = element_double(pocket_data(p), pocket_type(p), 0, __builtin_nan(""));
    // A NaN is not equal to itself, so characters and stored NaNs are both reported as no number.
    return *out == *out;
}

bool sysvar_stored_value_sound(int id, pocket* p) {
    double v;
    if (!first_number(p, &v)) return true;
    if (id == SV_CT) return v >= 0 && v <= 0x1p-32;
    if (id == SV_FR) return v == 645 || v == 1287;
    if (id == SV_WX && v == 2) return false;
    // The number must also be whole: 10.5 for ⎕PP lies in range but converts to 10 and fails the
    // comparison. ⎕RL is exempt from its row, and an id without a row, such as ⎕DCT, is accepted.
    for (const limit_row& r : limits)
        // the range first: beyond 64 bits the conversion itself is undefined
        if (r.id == id && id != SV_RL) return v >= double(r.smallest) && v <= double(r.largest) && v == double(int64_t(v));
    return true;
}

int sysvar_block_item(int id) { return places[id].home == H_BLOCK ? places[id].item : -1; }

bool sysvar_holder_place(int id, int* root_slot, unsigned* item) {
    if (places[id].home != H_SESSION && places[id].home != H_WS) return false;
    *root_slot = places[id].home == H_SESSION ? RS_SESSION_HOLDER : RS_WS_HOLDER;
    *item = places[id].item;
    return true;
}

// ---- names of slots ----
pocket* sysvar_name_of_slot(const word* address) {
    // Finds the name by comparing addresses, so the address must be current. Item 5 of the
    // workspace holder belongs to two ids, but id 14 has no name and is passed over, which leaves
    // ⎕FR as the answer.
    for (int id = 0; id < SYSVAR_IDS; id++) {
        // the thread's values are not named by place
        uint8_t h = places[id].home;
        if (h == H_SYNTAX || h == H_THREAD || h == H_DMX || !sysvar_id_names[id]) continue;
        if (sysvar_slot_quiet(id) != address) continue;
        // Room for the quad, the five letters of the longest name and the closing zero, which
        // makes 7 of the 8 places. A longer name in the table would need a larger array.
        char16_t text[8] = u"⎕";
        str16_copy(text + 1, sysvar_id_names[id]);
        return wide_string_array(text);
    }
    return nullptr;
}

void sysvar_slot_names() {
    // These names are handed out in the order in which nameless slots turn up, not by position.
    // With full holders they fall to items 1, 7 and 8 of the workspace holder. Reordering the
    // homes, or adding a nameless slot ahead of these, would shift the names.
    static const char16_t* const unnamed[4] = {u"⎕MAP", u"⎕TNAME", u"⎕DMX", u"Unknown"};
    static const int homes[3] = {RS_SESSION_HOLDER, RS_WS_HOLDER, RS_SYSVAR_RECORD};
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, 3));
    int k = 0;
    for (int h = 0; h < 3; h++) {
        word hw = root_slot(homes[h]);
        uint64_t n = is_pocket_word(hw) && pocket_rank(as_pocket(hw)) == 1 ? pocket_shape(as_pocket(hw))[0] : 0;
        pocket* inner = pocket_alloc(ET_NESTED, 1, n);
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[h] = as_word(inner);
        for (uint64_t i = 0; i < n; i++) {
            pocket* name = sysvar_name_of_slot(holder_item(homes[h], unsigned(i)));
            if (!name) name = wide_string_array(unnamed[k < 3 ? k++ : 3]);
            // Building the name may move the pockets, so both the outer and the inner array are
            // reached afresh from the result register for every item.
            word outer_item = static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[h];
            static_cast<word*>(pocket_data(as_pocket(outer_item)))[i] = as_word(name);
        }
    }
}

// ---- extension lists ----
static void extension_list(const char16_t* list) {
    uint64_t count = 0;
    // Counts one item more than there are colons, so .tws:.old gives 2. An empty text still gives
    // one empty item, and two colons in a row give an empty item between them.
    for (const char16_t* t = list;; t++) {
        if (*t == u':' || !*t) count++;
        if (!*t) break;
    }
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, count));
    const char16_t* t = list;
    for (uint64_t i = 0; i < count; i++) {
        uint64_t k = 0;
        while (t[k] && t[k] != u':') k++;
        pocket* item = pocket_alloc(ET_WCHAR32, 1, k);
        for (uint64_t j = 0; j < k; j++) static_cast<uint32_t*>(pocket_data(item))[j] = t[j];
        // The result's data is addressed only after the item has been allocated and filled,
        // because the allocation may have moved it.
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[i] = as_word(item);
        t += k;
        if (*t == u':') t++;
    }
}

// The parameter text is copied out first: the lookup's buffer lasts only
// until its next call.
static void extension_list_of(const char16_t* text) {
    char16_t copy[1024];
    uint64_t n = 0;
    // A text of more than 1023 characters is cut there, which leaves the last place for the
    // closing zero.
    while (text[n] && n + 1 < 1024) { copy[n] = text[n]; n++; }
    copy[n] = 0;
    extension_list(copy);
}
void workspace_extensions_list() { extension_list_of(ws_extension_text()); }
void file_extensions_list() { extension_list_of(cf_extension_text()); }
