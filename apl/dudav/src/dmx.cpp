// The ⎕DMX record of the current thread, filled at every APL error, and the
// record of the failing line (error_context) that ⎕DM and ⎕DMX.DM come from.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include "dmx.h"
#include "utf8form.h"
#include "sysprops.h"
#include "trap.h"
#include "arrutil.h"
#include "accessor.h"
#include "dfn.h"
#include "display.h"
#include "error.h"
#include "event.h"
#include "exec.h"
#include "names.h"
#include "sysvars.h"
#include "heap.h"
#include "host.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "status.h"

int (*dmx_catalogue_entry)(int32_t id, const char16_t** format, uint32_t* index,
                           uint32_t* category) = dmx_catalogue_lookup;

// No thread table yet: thread 0's record lives in a root slot of its own.
uint64_t* dmx_record_slot() { return &root_slot(RS_DMX_RECORD); }

void dmx_hold(temps_node* node) {
    word current = *dmx_record_slot();
    temps_push(node, is_pocket_word(current) ? add_ref(as_pocket(current)) : nullptr);
}

void dmx_reinstate(temps_node* held) {
    if (held->pocket && *dmx_record_slot() != held->pocket) {
        word old = *dmx_record_slot();
        *dmx_record_slot() = held->pocket;
        held->pocket = 0;
        dmx_retire(old);
    }
}

static size_t length16(const char16_t* s);
static bool surrogate_pair_at(const char16_t* s, size_t i, size_t n);

static pocket* dmx_record() {
    word v = *dmx_record_slot();
    return is_pocket_word(v) ? as_pocket(v) : nullptr;
}

static void set_pair(pocket* r, int w, uint32_t low, uint32_t high) {
    pword(r, w) = uint64_t(low) | uint64_t(high) << 32;
}

// ---- creating a record ----
// The whole record is reserved first (taken, then freed with the rover on
// it) so the allocations that follow cannot fail. All of it runs with
// interrupts held off: a pending interrupt taken by one of the allocations
// would abandon the record half-built (and the error's ⎕DMX with it); it
// stays pending for the next allocation outside the error path.

static void dmx_new(word* slot) {
    uint64_t message_words = pocket_size_words(ET_WCHAR16, 1, DMX_MESSAGE_CELLS);
    uint64_t location_words = pocket_size_words(ET_CHAR8, 1, DMX_LOCATION_BYTES);
    g_alloc_no_interrupt++;
    word* reserve = getspace(DMX_RECORD_WORDS + message_words + location_words);
    heap_free_block(reserve);
    g_heap.rover = reserve;

    word* b = getspace(DMX_RECORD_WORDS);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFFF)) | frame_tag_of(FC_MISC, MK_DMX_RECORD);
    b[3] = 0;
    b[4] = DMX_POCKET_FIELDS;
    memset(&b[5], 0, (DMX_RECORD_WORDS - 5) * sizeof(word));
    *slot = word(b);

    pocket* m = pocket_alloc(ET_WCHAR16, 1, DMX_MESSAGE_CELLS);
    m->flags |= FLAG_NO_SQUEEZE;
    memset(pocket_data(m), 0, DMX_MESSAGE_CELLS * 2);
    pword(as_pocket(*slot), DMX_MESSAGE) = as_word(m);

    pocket* l = pocket_alloc(ET_CHAR8, 1, DMX_LOCATION_BYTES);
    l->flags |= FLAG_NO_SQUEEZE;
    memset(pocket_data(l), 0, DMX_LOCATION_BYTES);
    pword(as_pocket(*slot), DMX_LOCATION) = as_word(l);
    g_alloc_no_interrupt--;
}

// The protected frame around the creation: a nested error abandons only it.
static jmp_buf* creation_point;
static temps_node* creation_temps;
static int creation_no_interrupt;

static void creation_failed(uint32_t) {
    if (g_heap.start && g_heap.current != WORKSPACE_HEAP) heap_switch(WORKSPACE_HEAP);
    if (error_services.session_cancel_input) error_services.session_cancel_input(-7);
    while (g_temps_head && g_temps_head != creation_temps) {
        release_slot(&g_temps_head->pocket);
        g_temps_head = g_temps_head->link;
    }
    g_alloc_no_interrupt = creation_no_interrupt;
    longjmp(*creation_point, 1);
}

// Runs make into the slot; an error inside (the heap full) comes back here
// and leaves the slot as make left it.
static void attempt(void (*make)(word*), word* slot) {
    jmp_buf point;
    jmp_buf* saved_point = creation_point;
    temps_node* saved_temps = creation_temps;
    error_hook_fn saved_hook = one_shot_error_hook;
    creation_point = &point;
    creation_temps = g_temps_head;
    creation_no_interrupt = g_alloc_no_interrupt;
    one_shot_error_hook = creation_failed;
    if (!setjmp(point)) make(slot);
    one_shot_error_hook = saved_hook;
    creation_point = saved_point;
    creation_temps = saved_temps;
}

// Builds a fresh record into the empty slot, which must be one the
// compactor updates; 0 when the heap had no room for it.
static int build_record(word* slot) {
    attempt(dmx_new, slot);
    word v = *slot;
    return is_pocket_word(v) && is_pocket_word(pword(as_pocket(v), DMX_MESSAGE)) &&
           is_pocket_word(pword(as_pocket(v), DMX_LOCATION));
}

// ---- the spare record ----
// An error finds the heap full as often as not (runaway recursion), so it
// must need no new block then. A record is made with each fresh workspace
// and thread; a record an error may not overwrite (a localised ⎕TRAP keeps
// it for later) gives way to the spare kept in its reserved field, and the
// spare keeps a blank context frame for the failing line's record in its
// context field. They are made where the heap has room again (a new
// workspace, each session line, a reading of ⎕DMX, a trap's cut-back), and
// a record that stops being current becomes its successor's spare.

static bool has_spare(pocket* r) { return is_pocket_word(pword(r, DMX_RESERVED)); }

static pocket* record_in(word* slot) { return is_pocket_word(*slot) ? as_pocket(*slot) : nullptr; }

// A blank context frame, for the failing line's record.
static void new_context_frame(word* slot) {
    word* b = getspace(CONTEXT_FRAME_WORDS);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFFF)) | frame_tag_of(FC_CONTEXT, CK_SESSION);
    memset(&b[3], 0, (CONTEXT_FRAME_WORDS - 3) * sizeof(word));
    *slot = word(b);
}

// The blank context frame of the current record's spare, taken out of it;
// nullptr when there is none.
static word* take_spare_context() {
    pocket* r = dmx_record();
    if (!r || !has_spare(r)) return nullptr;
    word* field = &pword(as_pocket(pword(r, DMX_RESERVED)), DMX_CONTEXT);
    word v = *field;
    if (!is_pocket_word(v) || as_pocket(v)->ref_count != 1 || frame_class_of(as_pocket(v)) != FC_CONTEXT)
        return nullptr;
    *field = 0;
    return reinterpret_cast<word*>(v);
}

// Completes the record in the slot (one the compactor updates): the record,
// its spare and the spare's blank context frame, each made when missing.
// Quietly stops where the heap has no room.
static void reserve_in(word* slot) {
    if (!record_in(slot) && !build_record(slot)) return;
    if (!has_spare(record_in(slot))) {
        temps_node spare;
        temps_push(&spare, nullptr);
        if (build_record(&spare.pocket)) {
            pword(record_in(slot), DMX_RESERVED) = spare.pocket;
            spare.pocket = 0;
        }
        temps_pop(&spare);
        release_slot(&spare.pocket);
        if (!has_spare(record_in(slot))) return;
    }
    if (is_pocket_word(pword(as_pocket(pword(record_in(slot), DMX_RESERVED)), DMX_CONTEXT))) return;
    temps_node frame;
    temps_push(&frame, nullptr);
    attempt(new_context_frame, &frame.pocket);
    if (is_pocket_word(frame.pocket)) {
        pword(as_pocket(pword(record_in(slot), DMX_RESERVED)), DMX_CONTEXT) = frame.pocket;
        frame.pocket = 0;
    }
    temps_pop(&frame);
    release_slot(&frame.pocket);
}

void dmx_reserve() { reserve_in(dmx_record_slot()); }

uint64_t dmx_thread_record() {
    temps_node r;
    temps_push(&r, nullptr);
    reserve_in(&r.pocket);
    temps_pop(&r);
    return r.pocket;
}

void dmx_retire(word old) {
    pocket* r = dmx_record();
    if (!is_pocket_word(old) || !r || has_spare(r) || as_pocket(old) == r || as_pocket(old)->ref_count != 1 ||
        pocket_kind_of(as_pocket(old)) != KIND_INTERP_RECORD) {
        release_word(old);
        return;
    }
    pocket* o = as_pocket(old);
    if (has_spare(o)) {
        pword(r, DMX_RESERVED) = pword(o, DMX_RESERVED);
        pword(o, DMX_RESERVED) = 0;
        release_word(old);
        return;
    }
    // what it described goes now; its buffers wait for the next error
    release_slot(&pword(o, DMX_NAMESPACE));
    release_slot(&pword(o, DMX_SIGNALLED_EM));
    release_slot(&pword(o, DMX_CONTEXT));
    release_slot(&pword(o, DMX_VENDOR));
    for (int w = DMX_OSKIND_EN; w < DMX_RECORD_WORDS; w++) pword(o, w) = 0;
    pword(dmx_record(), DMX_RESERVED) = old;
}

// Returns 1 when a record stands in the slot afterwards. The spare goes
// first: taking it allocates nothing.
static int replace_dmx_record() {
    word* slot = dmx_record_slot();
    pocket* old = dmx_record();
    if (old && has_spare(old)) {
        word spare = pword(old, DMX_RESERVED);
        pword(old, DMX_RESERVED) = 0;
        *slot = spare;
        release_word(as_word(old));
        return 1;
    }
    release_slot(slot);
    return build_record(slot);
}

void dmx_set_error(int32_t n) {
    if (n == -1) {
        release_slot(dmx_record_slot());
        return;
    }
    if (replace_dmx_record()) set_pair(dmx_record(), DMX_OSKIND_EN, 0, uint32_t(n));
}

// ---- formatting the message ----

static size_t put(char16_t* out, size_t at, size_t cap, char16_t c) {
    if (at + 1 < cap) out[at] = c;
    return at + 1;
}

static size_t put_ascii(char16_t* out, size_t at, size_t cap, const char* s) {
    while (*s) at = put(out, at, cap, char16_t(uint8_t(*s++)));
    return at;
}

// A printf subset over 16-bit text: %ls (16-bit text), %s, %c, %d %i %u %x
// with an optional l, and %%. Returns the full length, writing at most cap-1
// characters and a terminator.
static size_t format16(char16_t* out, size_t cap, const char16_t* fmt, va_list args) {
    size_t at = 0;
    char digits[32];
    for (const char16_t* p = fmt; *p; p++) {
        if (*p != u'%') {
            at = put(out, at, cap, *p);
            continue;
        }
        bool is_long = false;
        p++;
        while (*p == u'l') {
            is_long = true;
            p++;
        }
        switch (*p) {
        case u'%': at = put(out, at, cap, u'%'); break;
        case u's':
            if (is_long) {
                const char16_t* s = va_arg(args, const char16_t*);
                for (; s && *s; s++) at = put(out, at, cap, *s);
            } else {
                const char* s = va_arg(args, const char*);
                at = put_ascii(out, at, cap, s ? s : "");
            }
            break;
        case u'c': at = put(out, at, cap, char16_t(va_arg(args, int))); break;
        case u'd':
        case u'i':
            if (is_long) snprintf(digits, sizeof digits, "%ld", va_arg(args, long));
            else snprintf(digits, sizeof digits, "%d", va_arg(args, int));
            at = put_ascii(out, at, cap, digits);
            break;
        case u'u':
        case u'x':
            if (is_long) snprintf(digits, sizeof digits, *p == u'u' ? "%lu" : "%lx", va_arg(args, unsigned long));
            else snprintf(digits, sizeof digits, *p == u'u' ? "%u" : "%x", va_arg(args, unsigned));
            at = put_ascii(out, at, cap, digits);
            break;
        case 0: p--; break;
        default: at = put(out, at, cap, *p); break;
        }
    }
    if (cap) out[at < cap ? at : cap - 1] = 0;
    return at;
}

// Static, so the error path needs no buffer with a destructor.
constexpr size_t MESSAGE_WORK_CELLS = 4096;  // tuned: longest message kept whole
static char16_t message_work[MESSAGE_WORK_CELLS];

// Replaces the message buffer by one of the given cells under the protected
// frame; returns 0 when the allocation failed and the old buffer stays.
static int grow_message(uint64_t cells) {
    jmp_buf point;
    jmp_buf* saved_point = creation_point;
    temps_node* saved_temps = creation_temps;
    error_hook_fn saved_hook = one_shot_error_hook;
    creation_point = &point;
    creation_temps = g_temps_head;
    creation_no_interrupt = g_alloc_no_interrupt;
    one_shot_error_hook = creation_failed;
    int failed = setjmp(point);
    if (!failed) {
        pocket* g = pocket_alloc(ET_WCHAR16, 1, cells);
        g->flags |= FLAG_NO_SQUEEZE;
        word* field = &pword(dmx_record(), DMX_MESSAGE);
        release_slot(field);
        *field = as_word(g);
    }
    one_shot_error_hook = saved_hook;
    creation_point = saved_point;
    creation_temps = saved_temps;
    return !failed;
}

static void store_message(const char16_t* text, size_t n) {
    pocket* m = as_pocket(pword(dmx_record(), DMX_MESSAGE));
    uint64_t cells = pocket_shape(m)[0];
    if (n + 1 > cells) {
        // Grow by doubling; a failure leaves the fixed text in the old buffer.
        while (cells < n + 1) cells *= 2;
        if (!grow_message(cells)) {
            text = u"An error occurred retrieving the error message.";
            n = 0;
            while (text[n]) n++;
        }
        m = as_pocket(pword(dmx_record(), DMX_MESSAGE));
        cells = pocket_shape(m)[0];
        if (n + 1 > cells) n = cells - 1;
    }
    char16_t* d = static_cast<char16_t*>(pocket_data(m));
    memcpy(d, text, n * 2);
    memset(d + n, 0, (cells - n) * 2);
}

// The message of id (its catalogue text; "%ls" for id 0) formatted with
// args into the record's message buffer, which grows to hold it.
static void dmx_message_format(int32_t message_id, va_list args) {
    const char16_t* format = u"%ls";
    uint32_t index, category;
    if (message_id && !(dmx_catalogue_entry && dmx_catalogue_entry(message_id, &format, &index, &category)))
        return;
    if (!format) return;
    va_list copy;
    va_copy(copy, args);
    size_t n = format16(message_work, MESSAGE_WORK_CELLS, format, copy);
    va_end(copy);
    if (n >= MESSAGE_WORK_CELLS) n = MESSAGE_WORK_CELLS - 1;
    store_message(message_work, n);
}

// ---- recording an error ----

static bool is_simple_char_array(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(p);
    return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
}

// The default Vendor is entry 15 of the interned-constant list, read only
// when the list has that entry: a list of 15 entries ends at entry 14.
static word default_vendor() {
    word list = root_slot(RS_CONST_LIST);
    if (!is_pocket_word(list)) return 0;
    pocket* l = as_pocket(list);
    if (pocket_kind_of(l) != KIND_POCKET_LIST || ((l->flags >> 4) & 0xFFF) <= 15) return 0;
    word v = pocket_item(l, 15);
    if (is_pocket_word(v)) add_ref(as_pocket(v));
    return v;
}

// A ⎕SIGNAL specification (name/value rows, already checked) sets the
// Message and EM of the record; the other values stand in the namespace form.
static bool is_spec_matrix(pocket* p) {
    return pocket_kind_of(p) == KIND_NESTED_ARRAY && pocket_rank(p) == 2 && pocket_shape(p)[1] == 2;
}

static bool name_is(pocket* p, const char* name) {
    if (!is_simple_char_array(p) || pocket_rank(p) > 1) return false;
    uint64_t n = pocket_rank(p) ? pocket_shape(p)[0] : 1;
    if (n != strlen(name)) return false;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c;
        switch (pocket_type(p)) {
        case ET_CHAR8: case ET_WCHAR8: c = static_cast<uint8_t*>(pocket_data(p))[i]; break;
        case ET_WCHAR16: c = static_cast<uint16_t*>(pocket_data(p))[i]; break;
        default: c = static_cast<uint32_t*>(pocket_data(p))[i]; break;
        }
        if (c != uint8_t(name[i])) return false;
    }
    return true;
}

static void apply_signalled_spec(word spec) {
    pocket* m = as_pocket(spec);
    uint64_t rows = pocket_shape(m)[0];
    for (uint64_t i = 0; i < rows; i++) {
        m = as_pocket(spec);
        word* it = static_cast<word*>(pocket_data(m));
        pocket* name = as_pocket(it[2 * i]);
        pocket* value = as_pocket(it[2 * i + 1]);
        if (!is_simple_char_array(value)) continue;
        if (name_is(name, "EM")) {
            word* em = &pword(dmx_record(), DMX_SIGNALLED_EM);
            release_slot(em);
            *em = as_word(add_ref(value));
        } else if (name_is(name, "Message")) {
            uint64_t n = pocket_rank(value) ? pocket_shape(value)[0] : 1;
            if (n >= MESSAGE_WORK_CELLS) n = MESSAGE_WORK_CELLS - 1;
            for (uint64_t k = 0; k < n; k++) {
                switch (pocket_type(value)) {
                case ET_CHAR8: case ET_WCHAR8: message_work[k] = static_cast<uint8_t*>(pocket_data(value))[k]; break;
                case ET_WCHAR16: message_work[k] = static_cast<uint16_t*>(pocket_data(value))[k]; break;
                default: message_work[k] = char16_t(static_cast<uint32_t*>(pocket_data(value))[k]); break;
                }
            }
            store_message(message_work, n);
        }
    }
}

void dmx_record_error(uint32_t en, int32_t message_id, uint64_t extra, const char* source_file,
                      int source_line, uint64_t signalled, va_list args) {
    temps_node hold;
    temps_push(&hold, as_pocket(signalled));
    if (is_pocket_word(signalled)) add_ref(as_pocket(signalled));
    pocket* r = dmx_record();
    bool usable = r && pword(r, DMX_SAVED_COUNT) == 0 && is_pocket_word(pword(r, DMX_MESSAGE)) &&
                  is_pocket_word(pword(r, DMX_LOCATION));
    if (!usable) {
        if (!replace_dmx_record()) {
            temps_pop(&hold);
            release_slot(&hold.pocket);
            return;
        }
    }
    // No allocation below until the message: r stays valid.
    r = dmx_record();
    if (en == 90 && message_id == 0) message_id = 97;
    const char16_t* format = nullptr;
    uint32_t index = 0, category = 0;
    if (message_id && dmx_catalogue_entry) dmx_catalogue_entry(message_id, &format, &index, &category);
    set_pair(r, DMX_OSKIND_EN, uint32_t(extra), en);
    set_pair(r, DMX_INDEX_OSCODE, index, uint32_t(extra >> 32));
    set_pair(r, DMX_CATEGORY_LINE, category, uint32_t(source_line));
    pword(r, DMX_MESSAGE_ID) = uint32_t(message_id);

    release_slot(&pword(r, DMX_CONTEXT));
    word context = root_slot(RS_ERROR_CONTEXT);
    if (is_pocket_word(context)) add_ref(as_pocket(context));
    pword(r, DMX_CONTEXT) = context;
    release_slot(&pword(r, DMX_NAMESPACE));
    release_slot(&pword(r, DMX_SIGNALLED_EM));
    release_slot(&pword(r, DMX_VENDOR));
    pword(r, DMX_VENDOR) = default_vendor();

    pocket* l = as_pocket(pword(r, DMX_LOCATION));
    char* loc = static_cast<char*>(pocket_data(l));
    uint64_t loc_cap = pocket_shape(l)[0];
    size_t n = 0;
    for (; source_file && source_file[n] && n + 1 < loc_cap && n < 63; n++) loc[n] = source_file[n];
    loc[n] = 0;
    static_cast<char16_t*>(pocket_data(as_pocket(pword(r, DMX_MESSAGE))))[0] = 0;

    // The signalled value decides the message.
    word s = hold.pocket;
    if (!is_pocket_word(s)) {
        if (message_id && format) dmx_message_format(message_id, args);
    } else if ((as_pocket(s)->flags & 0xFFFF) == 0x58D5) {
        add_ref(as_pocket(s));
        pword(r, DMX_NAMESPACE) = s;
    } else if (is_simple_char_array(as_pocket(s))) {
        add_ref(as_pocket(s));
        pword(r, DMX_SIGNALLED_EM) = s;
    } else if (is_spec_matrix(as_pocket(s))) {
        apply_signalled_spec(s);
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

// ---- ⎕SIGNAL's specification form ----
// The rows are checked here; the record takes their values when the signal
// is recorded (the matrix travels as the signalled value), and the ⎕DMX
// namespace built from that record shows them.

constexpr int32_t MSG_UNEXPECTED_NAME = 10, MSG_DUPLICATE_NAME = 11, MSG_UNEXPECTED_VALUE = 12;

static const char16_t* const dmx_names[] = {u"Message", u"EN", u"ENX", u"InternalLocation", u"HelpURL",
                                            u"OSError", u"DM", u"Category", u"Vendor", u"EM"};
constexpr int DMX_NAME_COUNT = 10;

// The property row of a name given as a character array; -1 when none.
static int dmx_name_row(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !is_char_type(pocket_type(p)) || pocket_rank(p) > 1) return -1;
    uint64_t n = pocket_element_count(p);
    temps_node h;
    temps_push(&h, add_ref(p));
    accessor a;
    acc_init_target(&a, &h.pocket, ET_WCHAR32);
    char32_t text[32];
    uint64_t k = 0;
    for (; k < n && k < 31; k++) {
        a.routine(&a);
        text[k] = char32_t(a.value.u32);
    }
    temps_pop(&h);
    release_word(h.pocket);
    if (n > 31) return -1;
    for (int r = 0; r < DMX_NAME_COUNT; r++) {
        const char16_t* s = dmx_names[r];
        uint64_t i = 0;
        while (i < n && s[i] && char32_t(s[i]) == text[i]) i++;
        if (i == n && !s[i]) return r;
    }
    return -1;
}

[[noreturn]] static void bad_value(uint32_t n) { signal_error(n, MSG_UNEXPECTED_VALUE, 0, "dmx.c", 880); }

static void check_char_scalar_or_vector(pocket* v) {
    if (pocket_kind_of(v) != KIND_SIMPLE_ARRAY || !is_char_type(pocket_type(v))) {
        if (pocket_element_count(v) == 0 && pocket_kind_of(v) == KIND_SIMPLE_ARRAY) return;  // '' may come as ⍬
        bad_value(ERR_DOMAIN);
    }
    if (pocket_rank(v) > 1) bad_value(ERR_RANK);
}

static void check_numeric_scalar(pocket* v) {
    if (pocket_kind_of(v) != KIND_SIMPLE_ARRAY || is_char_type(pocket_type(v))) bad_value(ERR_DOMAIN);
    if (pocket_rank(v) != 0) bad_value(ERR_RANK);
}

uint64_t dmx_create(temps_node* matrix) {
    uint64_t rows = pocket_shape(as_pocket(matrix->pocket))[0];
    uint64_t event = EVENT_EMPTY;
    uint32_t seen = 0;
    temps_node name, value;
    temps_push(&name, nullptr);
    temps_push(&value, nullptr);
    for (uint64_t i = 0; i < rows; i++) {
        array_item_at(&name.pocket, as_pocket(matrix->pocket), 2 * i);
        array_item_at(&value.pocket, as_pocket(matrix->pocket), 2 * i + 1);
        int row = dmx_name_row(as_pocket(name.pocket));
        if (row < 0 || row == 3 || row == 6) signal_error(ERR_DOMAIN, MSG_UNEXPECTED_NAME, 0, "dmx.c", 860);
        if (seen & (1u << row)) signal_error(ERR_DOMAIN, MSG_DUPLICATE_NAME, 0, "dmx.c", 900);
        seen |= 1u << row;
        pocket* v = as_pocket(value.pocket);
        switch (row) {
        case 1: event = event_number_of(v); break;
        case 2: check_numeric_scalar(v); break;
        case 5: {
            if (pocket_kind_of(v) != KIND_NESTED_ARRAY || pocket_rank(v) != 1 || pocket_element_count(v) != 3)
                bad_value(pocket_rank(v) > 1 ? ERR_RANK : ERR_DOMAIN);
            word* it = static_cast<word*>(pocket_data(v));
            check_numeric_scalar(as_pocket(it[0]));
            check_numeric_scalar(as_pocket(it[1]));
            check_char_scalar_or_vector(as_pocket(it[2]));
            break;
        }
        default: check_char_scalar_or_vector(v); break;
        }
        release_slot(&name.pocket);
        release_slot(&value.pocket);
        name.accessor = value.accessor = 0;
    }
    temps_pop(&value);
    temps_pop(&name);
    return event;
}

// ---- the failing line ----

// The name a dfn level answers with: a named dfn's own; an unnamed one's
// that of the function whose line holds it, none when that line is a
// session or execute line (a function found further down is not its owner).
static pocket* dfn_level_name(pocket* f) {
    if (dfn_frame_function(f) != f) {
        for (pocket* g = frame_link(f); g; g = frame_link(g)) {
            if (is_dfn_frame(g) || frame_class_of(g) == FC_BASE) break;
            if (!is_level_frame(g)) continue;
            if (frame_kind(g) != CK_PENDENT) return nullptr;
            break;
        }
    }
    return level_name_node(f);
}

void build_error_context() {
    word* b = take_spare_context();
    if (!b) b = getspace(CONTEXT_FRAME_WORDS);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFFF)) | frame_tag_of(FC_CONTEXT, CK_SESSION);
    memset(&b[3], 0, (CONTEXT_FRAME_WORDS - 3) * sizeof(word));
    pocket* ctx = as_pocket(word(b));

    // The failing code starts as the current line; each context frame passed
    // on the way to the attributed level gives its caller's position instead.
    word code = code_register.pocket;
    word cursor = code_register.cursor;
    word names = name_table_register;
    word pending = next_token_register;
    pocket* target = si_find_function_frame();
    pocket* f = si_top();
    for (; f && f != target; f = frame_link(f)) {
        if (frame_class_of(f) != FC_CONTEXT) continue;
        code = pword(f, CF_CODE);
        cursor = cursor_from_offset(code, pword(f, CF_CURSOR));
        names = pword(f, CF_NAME_TABLE);
        pending = pword(f, CF_NEXT_TOKEN);
    }
    if (!is_pocket_word(code) || !is_pocket_word(names)) {
        word drop = word(b);
        _relpref(&drop);
        return;
    }

    unsigned kind = CK_SESSION;
    bool execute_passed = false;
    pocket* name_node = nullptr;
    dfn_scope_memo scope = {0, false, nullptr};
    for (; f; f = frame_link(f)) {
        // a line typed above a suspended dfn is the session's
        if (is_dfn_frame(f) && (dfn_flags(f) & DFN_SUSPENDED)) {
            kind = CK_SUSPENDED;
            break;
        }
        pocket* answers = dfn_frame_function ? frame_function_walk(f, &scope) : nullptr;
        // a dfn that answers for itself (named) or for the function holding it
        if (is_dfn_frame(f) && !execute_passed && answers) {
            kind = CK_PENDENT;
            pword(ctx, CF_LINE) = word(dfn_frame_line(f));
            name_node = dfn_level_name(f);
            break;
        }
        if (!is_level_frame(f)) continue;
        unsigned k = frame_kind(f);
        if (k == CK_SESSION || k == CK_IMMEDIATE || k == CK_SUSPENDED) {
            kind = k;
            break;
        }
        if (k == CK_EXECUTE) {
            execute_passed = true;
            continue;
        }
        if (k == CK_PENDENT) {
            kind = k;
            pword(ctx, CF_LINE) = pword(f, CF_LINE);
            name_node = level_name_node(f);
            break;
        }
    }
    if (execute_passed) {
        kind = CK_EXECUTE;
        name_node = nullptr;
    }
    set_frame_kind(ctx, kind);
    if (name_node) pword(ctx, CF_FUNCTION) = as_word(add_ref(name_node));

    pocket* cp = as_pocket(code);
    // a function's code body counts positions from the start of its record
    word data = word(pocket_kind_of(cp) == KIND_POCKET_LIST ? pw(cp) + 3
                     : pocket_kind_of(cp) == KIND_CODE_BODY  ? pw(cp)
                                                            : pocket_data(cp));
    word position = cursor < data ? 1 : cursor - data + 1 + (pending ? 1 : 0);
    pword(ctx, CF_CODE) = as_word(add_ref(cp));
    pword(ctx, CF_CURSOR) = position;
    pword(ctx, CF_NAME_TABLE) = as_word(add_ref(as_pocket(names)));
    pword(ctx, CF_WORD4) = root_slot(RS_PENDING_SIGNAL);
    root_slot(RS_PENDING_SIGNAL) = 0;
    release_slot(&root_slot(RS_ERROR_CONTEXT));
    root_slot(RS_ERROR_CONTEXT) = word(b);
}

// ---- printing after an error ----

int dmx_output_setting = -1;
namespace {
// One Status line of the text and its suffix.
void status_line(const char16_t* text, const char16_t* suffix) {
    constexpr size_t CELLS = 1024;
    char16_t line[CELLS + 1];
    size_t n = 0;
    for (const char16_t* t : {text, suffix})
        for (; *t && n < CELLS; t++) line[n++] = *t;
    line[n] = 0;
    status_write(line, STATUS_ERROR);
}
}  // namespace
const char16_t* (*net_exception_text_hook)() = nullptr;

// Absent, empty or not a number: 2.
static int read_output_setting() {
    const char16_t* v = config_lookup_wide(u"DMXOUTPUTONERROR");
    if (!v || !v[0]) return 2;
    int n = 0;
    for (; *v >= u'0' && *v <= u'9'; v++)
        if (n < 100000) n = n * 10 + (*v - u'0');
    return *v ? 2 : n;
}

static size_t length16(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

// Static so the error report's path holds nothing with a destructor.
constexpr size_t NET_TEXT_CELLS = 256;  // longer exception texts are cut, "..." added
static char16_t net_text[NET_TEXT_CELLS + 4];
static char16_t os_suffix[300];

// On this platform the OS error code of either kind is an errno value.
static void format_os_suffix(uint32_t code) {
    const char* t = strerror(int(code));
    size_t n = 0;
    auto add = [&](char16_t c) {
        if (n + 1 < sizeof os_suffix / sizeof os_suffix[0]) os_suffix[n++] = c;
    };
    add(u' ');
    add(u'(');
    add(u'"');
    for (; t && *t; t++) add(char16_t(uint8_t(*t)));
    add(u'"');
    add(u')');
    os_suffix[n] = 0;
}

uint32_t dmx_output_on_error() {
    if (dmx_output_setting < 0) dmx_output_setting = read_output_setting();
    pocket* r = dmx_record();
    if (!r || !is_pocket_word(pword(r, DMX_MESSAGE))) return 0;
    uint32_t index = uint32_t(pword(r, DMX_INDEX_OSCODE));
    uint32_t os_code = uint32_t(pword(r, DMX_INDEX_OSCODE) >> 32);
    uint32_t en = uint32_t(pword(r, DMX_OSKIND_EN) >> 32);
    int setting = dmx_output_setting;
    if (setting == 0) return index;

    const char16_t* text = static_cast<const char16_t*>(pocket_data(as_pocket(pword(r, DMX_MESSAGE))));
    if (en == 90 && net_exception_text_hook) {
        if (const char16_t* t = net_exception_text_hook()) {
            size_t n = length16(t);
            if (n > NET_TEXT_CELLS) {
                memcpy(net_text, t, NET_TEXT_CELLS * 2);
                memcpy(net_text + NET_TEXT_CELLS, u"...", 4 * 2);
            } else {
                memcpy(net_text, t, (n + 1) * 2);
            }
            text = net_text;
        }
    }
    if (!text[0]) return index;

    // The session line is written before anything else: the record's buffer
    // stays put while nothing allocates.
    if (setting & 2) {
        host_output_counted(u": ", ET_WCHAR16, 2);
        // a character beyond the 16-bit range goes out whole
        size_t n = length16(text);
        for (size_t i = 0; i < n;) {
            size_t j = i;
            while (j < n && !surrogate_pair_at(text, j, n)) j++;
            if (j > i) host_output_counted(text + i, ET_WCHAR16, j - i);
            if (j < n) {
                uint32_t c = utf16_join(text[j], text[j + 1]);
                host_output_counted(&c, ET_WCHAR32, 1);
                j += 2;
            }
            i = j;
        }
    }
    if (os_code) {
        format_os_suffix(os_code);
        if (setting & 1) status_line(text, os_suffix);
        if ((setting & 2) && output_callback)
            for (const char16_t* s = os_suffix; *s; s++) output_callback(*s);
    } else if (setting & 1) {
        status_line(text, u"");
    }
    return index;
}

// ---- ⎕DMX as a namespace ----
// Built on the first reference after an error: a namespace under the root
// whose names hold the properties computed from the record at that moment, so
// a reference kept in a variable goes on describing the error it was taken
// after. The record keeps the namespace until the next error.

// The help site of the messages; the path carries the version and category.
constexpr const char* DMX_HELP_HOST = "https://help.tavrel.invalid";   // tuned: the site's address
constexpr int DMX_VERSION_MAJOR = 15, DMX_VERSION_MINOR = 0;
constexpr size_t DMX_HELP_URL_MAX = 2048;
static char help_url_text[DMX_HELP_URL_MAX + 1];

// The HelpURL of a record: "" when it has no message index.
static const char* help_url_of(pocket* r) {
    help_url_text[0] = 0;
    if (!r) return help_url_text;
    uint32_t index = uint32_t(pword(r, DMX_INDEX_OSCODE));
    if (!index) return help_url_text;
    int n = snprintf(help_url_text, sizeof help_url_text, "%s/dmx/%i.%i/", DMX_HELP_HOST, DMX_VERSION_MAJOR,
                     DMX_VERSION_MINOR);
    size_t at = n < 0 ? 0 : size_t(n);
    // the category name encoded for an address; stops while room for an
    // escape and the index remains
    for (const char16_t* c = dmx_category_name(uint32_t(pword(r, DMX_CATEGORY_LINE))); *c; c++) {
        if (at + 4 >= DMX_HELP_URL_MAX - 16) break;
        char16_t ch = *c;
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
            help_url_text[at++] = char(ch);
        else if (ch != ' ')
            at += size_t(snprintf(help_url_text + at, DMX_HELP_URL_MAX - at, "%%%02x", unsigned(ch)));
    }
    snprintf(help_url_text + at, DMX_HELP_URL_MAX - at, "/%u", index);
    return help_url_text;
}

const char* dmx_help_url() {
    pocket* r = dmx_record();
    if (!r || !is_pocket_word(pword(r, DMX_MESSAGE))) return "";
    return help_url_of(r);
}

static bool surrogate_pair_at(const char16_t* s, size_t i, size_t n) {
    return i + 1 < n && utf16_high(s[i]) && utf16_low(s[i + 1]);
}

// UTF-16 text: a character beyond the 16-bit range (a surrogate pair) is
// one item.
static pocket* text16_array(const char16_t* s, size_t n) {
    size_t pairs = 0;
    for (size_t i = 0; i < n; i++)
        if (surrogate_pair_at(s, i, n)) pairs++, i++;
    if (!pairs) {
        pocket* p = pocket_alloc(ET_WCHAR16, 1, n);
        memcpy(pocket_data(p), s, n * 2);
        squeeze_array(p);
        return p;
    }
    pocket* p = pocket_alloc(ET_WCHAR32, 1, n - pairs);
    uint32_t* d = static_cast<uint32_t*>(pocket_data(p));
    for (size_t i = 0, o = 0; i < n; i++, o++) {
        d[o] = s[i];
        if (surrogate_pair_at(s, i, n)) {
            d[o] = utf16_join(s[i], s[i + 1]);
            i++;
        }
    }
    return p;
}

// 8-bit text as the ordinary character vector a user sees, so it mixes
// with the other text primitives take.
static pocket* text8_array(const char* s) { return narrow_string_array(s); }

static pocket* pair_array(pocket* a, pocket* b) {
    temps_node ha, hb;
    temps_push(&ha, a);
    temps_push(&hb, b);
    pocket* v = pocket_alloc(ET_NESTED, 1, 2);
    word* it = static_cast<word*>(pocket_data(v));
    it[0] = ha.pocket;
    it[1] = hb.pocket;
    temps_pop(&hb);
    temps_pop(&ha);
    return v;
}

// Static: a text is copied out of the record before anything allocates.
static char16_t property_text[MESSAGE_WORK_CELLS];

// The value of property row (1-10) of record r (the thread's or a snapshot
// of it); counted. Each case reads r before it allocates.
static pocket* dmx_property(pocket* r, int row) {
    uint32_t en = uint32_t(pword(r, DMX_OSKIND_EN) >> 32);
    switch (row) {
    case 1: {  // Message
        pocket* m = as_pocket(pword(r, DMX_MESSAGE));
        uint64_t cells = pocket_shape(m)[0];
        const char16_t* t = static_cast<const char16_t*>(pocket_data(m));
        size_t n = 0;
        while (n < cells && n < MESSAGE_WORK_CELLS && t[n]) property_text[n] = t[n], n++;
        return text16_array(property_text, n);
    }
    case 2: return scalar_int_array(int32_t(en));
    case 3: return scalar_int_array(int32_t(uint32_t(pword(r, DMX_INDEX_OSCODE))));
    case 4: {  // InternalLocation: the file after its last separator, and the line
        const char* file = static_cast<const char*>(pocket_data(as_pocket(pword(r, DMX_LOCATION))));
        const char* base = file;
        for (const char* c = file; *c; c++)
            if (*c == '/' || *c == '\\') base = c + 1;
        char name[DMX_LOCATION_BYTES];
        snprintf(name, sizeof name, "%s", base);
        int32_t line = int32_t(uint32_t(pword(r, DMX_CATEGORY_LINE) >> 32));
        temps_node ht;
        temps_push(&ht, text8_array(name));
        pocket* n = scalar_int_array(line);
        temps_pop(&ht);
        return pair_array(as_pocket(ht.pocket), n);
    }
    case 5: return text8_array(help_url_of(r));
    case 6: {  // OSError: kind, code, text
        uint32_t kind = uint32_t(pword(r, DMX_OSKIND_EN));
        uint32_t code = uint32_t(pword(r, DMX_INDEX_OSCODE) >> 32);
        temps_node hk, hc;
        temps_push(&hk, scalar_int_array(int32_t(kind)));
        temps_push(&hc, scalar_int_array(int32_t(code)));
        temps_node ht;
        temps_push(&ht, text8_array(code ? strerror(int(code)) : ""));
        pocket* v = pocket_alloc(ET_NESTED, 1, 3);
        word* it = static_cast<word*>(pocket_data(v));
        it[0] = hk.pocket;
        it[1] = hc.pocket;
        it[2] = ht.pocket;
        temps_pop(&ht);
        temps_pop(&hc);
        temps_pop(&hk);
        return v;
    }
    case 7: {  // DM, from the error context
        word ctx = pword(r, DMX_CONTEXT);
        if (!is_pocket_word(ctx)) return add_ref(shared_empty_numeric());
        return build_diagnostic_message(as_pocket(ctx), en, r);
    }
    case 8: {
        const char16_t* c = dmx_category_name(uint32_t(pword(r, DMX_CATEGORY_LINE)));
        return text16_array(c, length16(c));
    }
    case 9: {
        word v = pword(r, DMX_VENDOR);
        return is_pocket_word(v) ? add_ref(as_pocket(v)) : add_ref(shared_empty_char());
    }
    default: {  // 10 EM
        word s = pword(r, DMX_SIGNALLED_EM);
        if (is_pocket_word(s)) return add_ref(as_pocket(s));
        if (!en) return add_ref(shared_empty_char());
        const char16_t* t = error_message_text(en);
        return text16_array(t, length16(t));
    }
    }
}

pocket* dmx_current_property(int row) {
    dmx_reserve();
    pocket* r = dmx_record();
    if (!r || !is_pocket_word(pword(r, DMX_MESSAGE))) return add_ref(shared_empty_char());
    return dmx_property(r, row);
}

static const int property_rows[] = {1, 2, 10, 3, 4, 5, 6, 7, 8, 9};

// The value a ⎕SIGNAL specification gave for a property the record keeps no
// text of (ENX, OSError, HelpURL, Category, Vendor), counted; nullptr when
// the specification of r's error gave none.
static pocket* signalled_value(pocket* r, int row) {
    static const char* const given[] = {"ENX", "OSError", "HelpURL", "Category", "Vendor"};
    static const int given_rows[] = {3, 6, 5, 8, 9};
    const char* g = nullptr;
    for (int i = 0; i < 5; i++)
        if (given_rows[i] == row) g = given[i];
    word context = r ? pword(r, DMX_CONTEXT) : 0;
    if (!g || !is_pocket_word(context)) return nullptr;
    word spec = pword(as_pocket(context), CF_WORD4);
    if (!is_pocket_word(spec) || !is_spec_matrix(as_pocket(spec))) return nullptr;
    uint64_t rows = pocket_shape(as_pocket(spec))[0];
    word* it = static_cast<word*>(pocket_data(as_pocket(spec)));
    for (uint64_t i = 0; i < rows; i++)
        if (name_is(as_pocket(it[2 * i]), g)) return add_ref(as_pocket(it[2 * i + 1]));
    return nullptr;
}

// The running thread's record, made (EN 0) when no error has filled one yet.
static pocket* current_record() {
    dmx_reserve();
    pocket* r = dmx_record();
    if (!r || !is_pocket_word(pword(r, DMX_MESSAGE))) {
        // one that cannot be made reports why in the record that could
        if (!replace_dmx_record()) signal_error(ERR_WS_FULL, 0, 0, "dmx.c", 1);
    }
    return dmx_record();
}

static bool is_dmx_record(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_INTERP_RECORD &&
           frame_class_of(as_pocket(v)) == FC_MISC && frame_kind(as_pocket(v)) == MK_DMX_RECORD &&
           is_pocket_word(pword(as_pocket(v), DMX_MESSAGE)) && is_pocket_word(pword(as_pocket(v), DMX_LOCATION));
}

// A field of ⎕DMX read now from its owner: the snapshot the namespace was
// built on, or with no owner the running thread's current record.
pocket* dmx_owner_property(word owner, int row) {
    if (row < 1 || row > 10) signal_error(ERR_DOMAIN, 0, 0, "dmx.c", __LINE__);
    pocket* r = is_dmx_record(owner) ? as_pocket(owner) : current_record();
    if (pocket* v = signalled_value(r, row)) return v;
    return dmx_property(r, row);
}

bool dmx_space_has_snapshot(pocket* ns) {
    if (!is_pocket_word(ns_cell(ns, NS_TREE))) return false;
    pocket* node = symbol_lookup_in_tree(as_pocket(ns_cell(ns, NS_TREE)), u"EN", 2, ET_WCHAR16, true);
    if (!node || system_property_index(sn_value(node)) < 0) return false;
    return is_dmx_record(system_property_owner(sn_value(node)));
}

// An unshared copy of a character buffer, for a snapshot: the thread's own
// buffers are written over in place by the next error.
static pocket* buffer_copy(pocket* p) {
    temps_node h;
    temps_push(&h, add_ref(p));
    uint64_t n = pocket_shape(p)[0];
    unsigned type = pocket_type(p);
    size_t cell = type == ET_WCHAR32 ? 4 : type == ET_WCHAR16 ? 2 : 1;
    pocket* c = pocket_alloc(type, 1, n);
    c->flags |= FLAG_NO_SQUEEZE;
    memcpy(pocket_data(c), pocket_data(as_pocket(h.pocket)), n * cell);
    temps_pop(&h);
    release_slot(&h.pocket);
    return c;
}

// A snapshot of the thread's record into the slot (one the compactor
// updates): its number fields copied, its buffers copied, the arrays it
// points at shared (nothing changes them in place); no namespace, spare or
// saved count of its own.
static void take_snapshot(word* slot) {
    word* b = getspace(DMX_RECORD_WORDS);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFFF)) | frame_tag_of(FC_MISC, MK_DMX_RECORD);
    b[3] = 0;
    b[4] = DMX_POCKET_FIELDS;
    memset(&b[5], 0, DMX_POCKET_FIELDS * sizeof(word));
    pocket* r = dmx_record();
    for (int w = DMX_OSKIND_EN; w < DMX_RECORD_WORDS; w++) b[w] = pword(r, w);
    b[DMX_SAVED_COUNT] = 0;
    *slot = word(b);
    for (int w : {DMX_SIGNALLED_EM, DMX_CONTEXT, DMX_VENDOR}) {
        word v = pword(dmx_record(), w);
        if (is_pocket_word(v)) pword(as_pocket(*slot), w) = as_word(add_ref(as_pocket(v)));
    }
    for (int w : {DMX_MESSAGE, DMX_LOCATION}) {
        pocket* c = buffer_copy(as_pocket(pword(dmx_record(), w)));
        pword(as_pocket(*slot), w) = as_word(c);
    }
}

// The namespace's names hold placeholders owned by a snapshot of the record
// taken now, so a reference kept in a variable goes on describing the error
// it was taken after while ⎕DMX itself moves on with the next error.
static word dmx_current() {
    pocket* r = current_record();
    if (is_pocket_word(pword(r, DMX_NAMESPACE))) return pword(r, DMX_NAMESPACE);

    temps_node snap;
    temps_push(&snap, nullptr);
    take_snapshot(&snap.pocket);
    push_space_frame();
    if (root_slot(RS_ROOT_SPACE)) set_current_space(root_slot(RS_ROOT_SPACE));
    temps_node ns;
    temps_push(&ns, new_namespace(nullptr));
    // the session shows it as its table of messages, not as a namespace
    ns_flags(as_pocket(ns.pocket)) |= NSF_DMX;
    set_current_space(ns.pocket);
    for (int i = 0; i < 10; i++) system_property_define(property_rows[i], snap.pocket);
    pop_space_frame();
    temps_pop(&ns);
    temps_pop(&snap);
    release_slot(&snap.pocket);
    r = dmx_record();
    release_slot(&pword(r, DMX_NAMESPACE));
    pword(r, DMX_NAMESPACE) = ns.pocket;
    return ns.pocket;
}

// The value of property row in a ⎕DMX namespace, read now (counted), or nullptr.
static pocket* space_property(pocket* ns, int row) {
    if (!is_pocket_word(ns_cell(ns, NS_TREE))) return nullptr;
    const char16_t* name = dmx_names[row - 1];
    pocket* node = symbol_lookup_in_tree(as_pocket(ns_cell(ns, NS_TREE)), name, length16(name), ET_WCHAR16, true);
    if (!node || !is_pocket_word(sn_value(node))) return nullptr;
    word v = sn_value(node);
    if (system_property_index(v) >= 0) return system_property_value(as_pocket(v));
    return add_ref(as_pocket(v));
}

static pocket* dmx_space_of(word value) {
    if (!is_pocket_word(value)) return nullptr;
    pocket* ns = space_of_ref(value);
    return ns && is_namespace_pocket(ns) ? ns : nullptr;
}

pocket* dmx_property_text(word value, int row) {
    if (row > 10) signal_error(ERR_DOMAIN, 0, 0, "dmx.c", __LINE__);
    pocket* ns = dmx_space_of(value);
    if (row < 1 || !ns) return nullptr;
    pocket* v = space_property(ns, row);
    if (!v || is_simple_char_array(v)) return v;
    word w = as_word(v);
    release_word(w);
    return nullptr;
}

// A simple numeric scalar's value; 0 for anything else.
static int64_t scalar_number(word v) {
    if (!is_pocket_word(v)) return 0;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) != 1) return 0;
    return element_as_integer(p, pocket_type(p), 0);
}

// Each field is read once, with the namespace held while others are made.
static word held_property(temps_node* ns, temps_node* into, int row) {
    release_slot(&into->pocket);
    into->pocket = as_word(space_property(as_pocket(ns->pocket), row));
    return into->pocket;
}

pocket* dmx_display_table(word value) {
    pocket* space = dmx_space_of(value);
    if (!space) return pocket_alloc_matrix(ET_CHAR8, 0, 2);
    temps_node hns, hv, ht;
    temps_push(&hns, add_ref(space));
    temps_push(&hv, nullptr);
    bool with_os = false, empty = !scalar_number(held_property(&hns, &hv, 2));
    if (!empty) {
        word os = held_property(&hns, &hv, 6);
        with_os = is_pocket_word(os) && pocket_kind_of(as_pocket(os)) == KIND_NESTED_ARRAY &&
                  pocket_element_count(as_pocket(os)) == 3 &&
                  scalar_number(static_cast<word*>(pocket_data(as_pocket(os)))[1]) != 0;
    }
    static const char* const labels[3] = {"EM", "Message", "OSError"};
    static const int rows_of[3] = {10, 1, 6};
    uint64_t rows = empty ? 0 : with_os ? 3 : 2;
    temps_push(&ht, pocket_alloc_matrix(rows ? ET_NESTED : ET_CHAR8, rows, 2));
    if (rows) memset(pocket_data(as_pocket(ht.pocket)), 0, rows * 2 * sizeof(word));
    for (uint64_t i = 0; i < rows; i++) {
        pocket* label = text8_array(labels[i]);
        word* it = static_cast<word*>(pocket_data(as_pocket(ht.pocket)));
        it[2 * i] = as_word(label);
        word v = held_property(&hns, &hv, rows_of[i]);
        it = static_cast<word*>(pocket_data(as_pocket(ht.pocket)));
        it[2 * i + 1] = as_word(add_ref(is_pocket_word(v) ? as_pocket(v) : shared_empty_char()));
    }
    temps_pop(&ht);
    temps_pop(&hv);
    temps_pop(&hns);
    release_slot(&hv.pocket);
    release_slot(&hns.pocket);
    return as_pocket(ht.pocket);
}

static const int dmx_reader_installed = (dmx_current_hook = dmx_current, 0);

// A new workspace, and a turn to the next line (nothing running holds the
// heap), give the record its spare.
static event_hook_fn previous_event_hook;
static void dmx_event(uint32_t code) {
    if (code == EVENT_NEW_WORKSPACE || code == EVENT_NEXT_LINE) dmx_reserve();
    previous_event_hook(code);
}
static const int dmx_event_installed =
    (previous_event_hook = event_hook_table[EH_INTERPRETER_MAIN], event_hook_table[EH_INTERPRETER_MAIN] = dmx_event, 0);

// The display of a ⎕DMX namespace: its table takes the namespace's place.
static void dmx_display(word* slot) {
    pocket* t = dmx_display_table(*slot);
    word old = *slot;
    *slot = as_word(t);
    release_slot(&old);
}
static const int dmx_display_installed = (dmx_display_hook = dmx_display, 0);

// ⎕DM: the diagnostic message of the last error (message, line, caret line);
// empty before any error.
static void quad_dm() {
    pocket* r = dmx_record();
    pocket* v = r && (pword(r, DMX_OSKIND_EN) >> 32) ? dmx_property(r, 7) : add_ref(shared_empty_char());
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}
static const int quad_dm_installed = (niladic_services[NL_DM] = quad_dm, 0);
