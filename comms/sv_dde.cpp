// Shares in DDE conversations: the hidden DDE windows and their procedure,
// binding shares to conversations, settling links, and what a reference or
// an assignment of a shared name sends and waits for.
#include <cstring>

#include "display.h"
#include "elemread.h"
#include "error.h"
#include "idlewait.h"
#include "names.h"
#include "oo.h"
#include "status.h"
#include "sv_formats.h"
#include "sv_services.h"
#include "sv_share.h"
#include "sysvars.h"
#include "util.h"
#include "editobj.h"
#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"
#include "../platform/dialogs/questions.h"

namespace {

const char SRC[] = "svdde";

bool is_text(pocket* p) { return is_char_type(pocket_type(p)); }
uint32_t char_at(pocket* p, uint64_t k) { return element_char(pocket_data(p), pocket_type(p), k); }
constexpr uint16_t OPT_ACK = 0x8000, OPT_DEFER = 0x4000, OPT_RELEASE = 0x2000, OPT_RESPONSE = 0x1000;
constexpr uintptr_t ACK_POSITIVE = 0x8000;
constexpr unsigned REPOSTED = 1024;
// Tuned: the longest wait for servers to answer an initiate.
constexpr unsigned INITIATE_MS = 6000;
constexpr int EXEC_NONE = 0, EXEC_REFUSED = 1, EXEC_ACCEPTED = 2;

HWND listening = 0;
char16_t class_name[64];
// The initiate under way: the first server that answered.
bool initiating = false;
HWND answered_partner = 0, answered_own = 0;

[[noreturn]] void fail(uint32_t error, int line) { signal_error(error, 0, 0, SRC, line); }

void take_interrupt() {
    if (interrupts_allowed && weak_interrupt_waiting()) take_weak_interrupt(SRC, __LINE__);
}

const sv_format* format_at(word cursor) {
    return cursor >= 1 && cursor <= word(SV_FORMAT_COUNT) ? &sv_format_table[cursor - 1] : nullptr;
}
word cursor_of(uint32_t number) {
    const sv_format* f = number ? sv_format_of(number) : nullptr;
    return f ? word(f - sv_format_table + 1) : 0;
}

uint16_t block_word(HGLOBAL h, int k);

// A data or poke block is the receiver's to free only when its fRelease bit
// gives it over; otherwise the sender keeps it.
void release_received(HGLOBAL h) {
    if (h && (block_word(h, 0) & OPT_RELEASE)) GlobalFree(h);
}

uint16_t block_word(HGLOBAL h, int k) {
    uint16_t v = 0;
    if (GlobalSize(h) >= size_t(2 * k + 2)) {
        memcpy(&v, static_cast<uint8_t*>(GlobalLock(h)) + 2 * k, 2);
        GlobalUnlock(h);
    }
    return v;
}

HGLOBAL header_block(uint16_t options, uint16_t format, uint64_t data) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4 + data);
    if (!h) return 0;
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
    memcpy(p, &options, 2);
    memcpy(p + 2, &format, 2);
    GlobalUnlock(h);
    return h;
}

ATOM item_ref(pocket* s) {
    ATOM a = sv_atom(s, A_ITEM);
    if (!a) return 0;
    char16_t b[256];
    GlobalGetAtomNameW(a, b, 256);
    return GlobalAddAtomW(b);
}

HWND partner_of(pocket* s) {
    pocket* c = sv_conversation(s);
    return c ? HWND(pword(c, CV_PARTNER)) : 0;
}
HWND own_of(pocket* s) {
    pocket* c = sv_conversation(s);
    return c ? HWND(pword(c, CV_OWN)) : 0;
}

// Posts msg for the share's item to its partner (the item's reference passes).
void post_item(pocket* s, unsigned msg, uintptr_t lo, dde_param_kind lo_kind) {
    dde_post(partner_of(s), msg, own_of(s), lo, lo_kind, item_ref(s), DDE_ATOM);
}
void post_ack(HWND to, HWND from, bool positive, ATOM item_taken) {
    dde_post(to, WM_DDE_ACK, from, positive ? ACK_POSITIVE : 0, DDE_VALUE, item_taken, DDE_ATOM);
}

// ---- the windows ----
LRESULT dde_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);

HWND new_dde_window() {
    if (!class_name[0]) {
        char t[64];
        snprintf(t, sizeof t, "Tavrel_dde_class%p", static_cast<void*>(&listening));
        for (int i = 0;; i++)
            if (!(class_name[i] = char16_t(t[i]))) break;
    }
    message_queue_semaphore();  // this thread's queue, pumped by every wait from now on
    WNDCLASSW wc{};
    wc.lpfnWndProc = dde_proc;
    wc.lpszClassName = class_name;
    if (!GetClassInfoW(0, class_name, &wc) && !RegisterClassW(&wc)) return 0;
    return CreateWindowExW(0, class_name, u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
}

// ---- finding shares ----
pocket* find_conversation(HWND partner, HWND own) {
    for (pocket* s = sv_first(); s; s = sv_next(s))
        if (pocket* c = sv_conversation(s))
            if (HWND(pword(c, CV_PARTNER)) == partner && HWND(pword(c, CV_OWN)) == own) return c;
    return nullptr;
}

// The last share on the list for the item that is unbound (when bind) or
// bound to the conversation of the windows.
pocket* candidate(ATOM item, HWND partner, HWND own, bool bind) {
    pocket* found = nullptr;
    for (pocket* s = sv_first(); s; s = sv_next(s)) {
        if (sv_atom(s, A_ITEM) != item || sv_flag(s, F_RETRACTING)) continue;
        pocket* c = sv_conversation(s);
        if (c ? HWND(pword(c, CV_PARTNER)) == partner && HWND(pword(c, CV_OWN)) == own : bind) found = s;
    }
    return found;
}

void bind(pocket* s, HWND partner, HWND own) {
    uint64_t serial = sv_serial(s);
    pocket* c = find_conversation(partner, own);
    if (c) {
        add_ref(c);
    } else {
        c = alloc_ref_pocket(CV_WORDS, PH_SV_CONVERSATION);
        pword(c, CV_PARTNER) = word(partner);
        pword(c, CV_OWN) = word(own);
        pword(c, CV_WAIT_TERMINATE) = 1;
        s = sv_by_serial(serial);
    }
    pword(s, SV_CONV) = as_word(c);
    sv_byte(s, B_STATE) = 10;
    sv_change_flag = true;
}

pocket* match(ATOM item, HWND partner, HWND own) {
    pocket* s = candidate(item, partner, own, true);
    if (s && !sv_conversation(s)) {
        uint64_t serial = sv_serial(s);
        bind(s, partner, own);
        s = sv_by_serial(serial);
    }
    return s;
}
pocket* find(ATOM item, HWND partner, HWND own) { return candidate(item, partner, own, false); }

bool apl_partner(pocket* s) { return sv_cursor(s) == 1 || sv_slot(s, SLOT_ADVISE, S_FORMAT) == 1; }

// ---- waiting ----
struct saved_registers {
    temps_node l, r, res;
};
void save_registers(saved_registers* k) {
    temps_push(&k->l, nullptr);
    temps_push(&k->r, nullptr);
    temps_push(&k->res, nullptr);
    k->l.pocket = Larg.pocket;
    k->r.pocket = Rarg.pocket;
    k->res.pocket = Rslt.pocket;
    for (reg_slot* g : {&Larg, &Rarg, &Rslt}) *g = reg_slot{0, 0, 0};
}
void restore_registers(saved_registers* k) {
    temps_pop(&k->res);
    temps_pop(&k->r);
    temps_pop(&k->l);
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    Larg.pocket = k->l.pocket;
    Rarg.pocket = k->r.pocket;
    Rslt.pocket = k->res.pocket;
}

void wait_idle(uint64_t serial) {
    pocket* s;
    while ((s = sv_by_serial(serial)) && sv_byte(s, B_CONT) != K_IDLE && sv_conversation(s)) sv_pump_once();
    if (s && !sv_conversation(s)) sv_byte(s, B_CONT) = K_IDLE;
}
void set_continuation(uint64_t serial, uint8_t k) {
    wait_idle(serial);
    if (pocket* s = sv_by_serial(serial)) sv_byte(s, B_CONT) = k;
}

// ---- errors inside the window procedure are caught there ----
struct trapped_call {
    void (*fn)(uint64_t serial, void* arg);
    uint64_t serial;
    void* arg;
};
void trapped_step(void* ctx) {
    auto* t = static_cast<trapped_call*>(ctx);
    t->fn(t->serial, t->arg);
}
// 0, or the error that ended fn.
uint32_t run_trapped(void (*fn)(uint64_t, void*), uint64_t serial, void* arg) {
    trapped_call t{fn, serial, arg};
    return edit_run_trapped(trapped_step, &t);
}

// ---- values out ----
// The block of the value in a format; 0 when the format cannot write or
// the value cannot be written in it.
struct block_request {
    const sv_format* format;
    uint16_t options;
    HGLOBAL block;
};
void make_block(uint64_t serial, void* arg) {
    auto* b = static_cast<block_request*>(arg);
    pocket* s = sv_by_serial(serial);
    if (!s || !is_pocket_word(pword(s, SV_VALUE)) || !b->format->measure_out) return;
    temps_node v;
    temps_push(&v, add_ref(as_pocket(pword(s, SV_VALUE))));
    uint64_t n = b->format->measure_out(&v.pocket);
    HGLOBAL h = header_block(b->options, uint16_t(b->format->number), n);
    if (!h) {
        temps_pop(&v);
        release_slot(&v.pocket);
        fail(ERR_LIMIT, __LINE__);
    }
    b->format->write_out(&v.pocket, static_cast<uint8_t*>(GlobalLock(h)) + 4, n);
    GlobalUnlock(h);
    temps_pop(&v);
    release_slot(&v.pocket);
    b->block = h;
}

void run_continuation(uint64_t serial, bool positive);

void send_value(uint64_t serial) {
    pocket* s = sv_by_serial(serial);
    if (!s) return;
    int slot = sv_flag(s, F_SLOT_TO_SEND);
    sv_flag(s, F_SLOT_TO_SEND) = SLOT_ADVISE;
    bool client = sv_byte(s, B_LINK) == 2 || sv_byte(s, B_LINK) == 3;
    if (client) {
        slot = SLOT_POKE;
        sv_slot(s, slot, S_FORMAT) = uint8_t(sv_cursor(s));
        sv_slot(s, slot, S_ACTIVE) = 1;
        sv_slot(s, slot, S_ACK) = 1;
        sv_slot(s, slot, S_DEFERRED) = 0;
    }
    const sv_format* f = format_at(sv_slot(s, slot, S_FORMAT));
    if (!client && sv_slot(s, slot, S_DEFERRED) && f) {
        // a notice: the partner asks for the value when it wants it
        bool ack = sv_slot(s, slot, S_ACK);
        set_continuation(serial, K_NOTICE_REPLY);
        if (!(s = sv_by_serial(serial))) return;
        HGLOBAL h = header_block(uint16_t((ack ? OPT_ACK : 0) | OPT_RELEASE), uint16_t(f->number), 0);
        post_item(s, WM_DDE_DATA, h, DDE_BLOCK);
        if (!ack) run_continuation(serial, true);
        return;
    }
    if (!sv_slot(s, slot, S_ACTIVE) || !f) return;
    bool ack = sv_slot(s, slot, S_ACK);
    uint16_t options = client ? OPT_RELEASE
                              : uint16_t((ack ? OPT_ACK : 0) | OPT_RELEASE | (slot == SLOT_REQUEST ? OPT_RESPONSE : 0));
    block_request b{f, options, 0};
    make_block(serial, &b);
    set_continuation(serial, client ? K_POKE_DATA_REPLY : K_DATA_REPLY);
    if (!(s = sv_by_serial(serial)) || !sv_conversation(s)) {
        GlobalFree(b.block);
        return;
    }
    post_item(s, client ? WM_DDE_POKE : WM_DDE_DATA, b.block, DDE_BLOCK);
    if (!ack) run_continuation(serial, true);
}

// An assignment of a share without item: the text goes as a command.
void send_execute(uint64_t serial) {
    pocket* s = sv_by_serial(serial);
    word v = pword(s, SV_VALUE);
    pocket* p = is_pocket_word(v) ? as_pocket(v) : nullptr;
    if (!p || pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !is_text(p) || pocket_rank(p) > 1)
        fail(ERR_DOMAIN, __LINE__);
    uint64_t n = pocket_element_count(p);
    // characters above 255 would be cut to their low byte: refused instead
    for (uint64_t k = 0; k < n; k++)
        if (char_at(p, k) > 255) fail(ERR_DOMAIN, __LINE__);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 1);
    if (!h) fail(ERR_LIMIT, __LINE__);
    uint8_t* d = static_cast<uint8_t*>(GlobalLock(h));
    for (uint64_t k = 0; k < n; k++) d[k] = uint8_t(char_at(p, k));
    GlobalUnlock(h);
    sv_byte(s, B_EXEC) = EXEC_NONE;
    dde_post(partner_of(s), WM_DDE_EXECUTE, own_of(s), 0, DDE_VALUE, h, DDE_BLOCK);
    saved_registers k;
    save_registers(&k);
    while ((s = sv_by_serial(serial)) && sv_conversation(s) && sv_byte(s, B_EXEC) == EXEC_NONE) sv_pump_once();
    restore_registers(&k);
    if (!s) fail(ERR_VALUE, __LINE__);
    if (sv_byte(s, B_EXEC) == EXEC_NONE) sv_byte(s, B_EXEC) = EXEC_REFUSED;
    sv_byte(s, B_STATE) = 5;
    release_slot(&pword(s, SV_VALUE));
    sv_change_flag = true;
}

// ---- values in ----
struct decode_request {
    HGLOBAL block;
};
void decode(uint64_t serial, void* arg) {
    HGLOBAL h = static_cast<decode_request*>(arg)->block;
    pocket* s = sv_by_serial(serial);
    if (!s) return;
    release_slot(&pword(s, SV_VALUE));
    if (!h) return;
    const sv_format* f = sv_format_of(block_word(h, 1));
    if (!f || !f->measure_in) {
        status_printf2("Partner responded in unknown format");
        fail(ERR_NONCE, __LINE__);
    }
    size_t size = GlobalSize(h);
    const uint8_t* data = static_cast<const uint8_t*>(GlobalLock(h)) + 4;
    sv_descriptor d{};
    f->measure_in(&d, data, size - 4);
    if (!d.words) {
        GlobalUnlock(h);
        fail(ERR_VALUE, __LINE__);
    }
    // the block lies outside the heap: building may move the heap, not it
    pocket* v = f->build_in(data, size - 4, &d);
    GlobalUnlock(h);
    s = sv_by_serial(serial);
    if (!s) {
        release_word(as_word(v));
        return;
    }
    pword(s, SV_VALUE) = as_word(v);
}

// Data or a poke for the share. The block is the share's to free.
void receive_data(uint64_t serial, HGLOBAL h, HWND w, unsigned msg, HWND partner, ATOM item) {
    pocket* s = sv_by_serial(serial);
    uint16_t options = block_word(h, 0);
    if (msg == WM_DDE_POKE) options = uint16_t((options | OPT_ACK) & ~OPT_RESPONSE);
    bool response = options & OPT_RESPONSE;
    if (response) {
        if (sv_byte(s, B_LINK) == 1) {
            sv_byte(s, B_LINK) = 3;
            sv_byte(s, B_CONT) = K_IDLE;
        }
    } else if ((is_pocket_word(pword(s, SV_VALUE)) && sv_byte(s, B_CONT) == K_FETCH_REPLY) ||
               (sv_byte(s, B_STATE) == 5 && (sv_byte(s, B_EFFECTIVE) & 4))) {
        // kept unanswered until the value here has been read
        pocket* c = sv_conversation(s);
        sv_byte(s, B_PENDING) = 2;
        pword(c, CV_SAVED_WINDOW) = word(w);
        pword(c, CV_SAVED_MSG) = msg;
        pword(c, CV_SAVED_PARTNER) = word(partner);
        pword(c, CV_SAVED_LO) = word(h);
        pword(c, CV_SAVED_HI) = item;
        return;
    }
    bool advise_link = !response && sv_byte(s, B_LINK) == 2;
    uint32_t error = 0;
    if (advise_link) {
        release_slot(&pword(s, SV_VALUE));
    } else {
        decode_request d{h};
        error = run_trapped(decode, serial, &d);
    }
    release_received(h);
    s = sv_by_serial(serial);
    if (error) {
        if (options & OPT_ACK) post_ack(partner, w, false, item);
        else if (item) GlobalDeleteAtom(item);
        if (s) sv_byte(s, B_CONT) = K_IDLE;
        return;
    }
    if (!s) {
        if (item) GlobalDeleteAtom(item);
        return;
    }
    if (!response) {
        sv_byte(s, B_STATE) = 5;
        if (sv_byte(s, B_LINK) == 0) sv_flag(s, F_NOTIFY_READ) = 1;
    }
    if (options & OPT_ACK) post_ack(partner, w, true, item);
    else if (item) GlobalDeleteAtom(item);
    sv_change_flag = true;
}

void request_in(pocket* s, word cursor) {
    sv_cursor(s) = cursor;
    post_item(s, WM_DDE_REQUEST, format_at(cursor) ? format_at(cursor)->number : 0, DDE_VALUE);
}
void advise_in(pocket* s, word cursor, uint16_t options) {
    HGLOBAL h = header_block(options, uint16_t(format_at(cursor)->number), 0);
    sv_slot(s, SLOT_ADVISE, S_FORMAT) = uint8_t(cursor);
    post_item(s, WM_DDE_ADVISE, h, DDE_BLOCK);
}
bool poke_in(uint64_t serial, word cursor) {
    pocket* s = sv_by_serial(serial);
    sv_cursor(s) = cursor;
    block_request b{format_at(cursor), OPT_RELEASE, 0};
    if (run_trapped(make_block, serial, &b) || !b.block) return false;
    s = sv_by_serial(serial);
    sv_slot(s, SLOT_POKE, S_FORMAT) = uint8_t(cursor);
    sv_slot(s, SLOT_POKE, S_ACTIVE) = 1;
    sv_slot(s, SLOT_POKE, S_ACK) = 1;
    post_item(s, WM_DDE_POKE, b.block, DDE_BLOCK);
    return true;
}

// The next format a step may try: one with a clipboard number.
word next_cursor(word c) {
    for (c++; format_at(c); c++)
        if (format_at(c)->number) return c;
    return 0;
}

void end_link(pocket* s) {
    sv_cursor(s) = 0;
    sv_byte(s, B_CONT) = K_IDLE;
    sv_byte(s, B_LINK) = 0;
    sv_change_flag = true;
}

// Pokes the value in the formats from the cursor on until one is taken.
void poke_from(uint64_t serial, word c) {
    for (; c; c = next_cursor(c)) {
        if (poke_in(serial, c)) return;
    }
    if (pocket* s = sv_by_serial(serial)) end_link(s);
}

void run_continuation(uint64_t serial, bool positive) {
    pocket* s = sv_by_serial(serial);
    if (!s) return;
    uint8_t k = sv_byte(s, B_CONT);
    sv_byte(s, B_CONT) = K_IDLE;
    switch (k) {
    case K_ADVISE_REPLY: {
        if (!sv_cursor(s)) sv_cursor(s) = 1;
        if (positive) {
            sv_byte(s, B_LINK) = 2;
            sv_byte(s, B_STATE) = 5;
            sv_slot(s, SLOT_ADVISE, S_FORMAT) = uint8_t(sv_cursor(s));
            if (apl_partner(s)) sv_send_access(s);
            sv_change_flag = true;
            return;
        }
        word c = next_cursor(sv_cursor(s));
        sv_byte(s, B_CONT) = c ? K_ADVISE_REPLY : K_REQUEST_REPLY;
        if (c) {
            sv_cursor(s) = c;
            advise_in(s, c, OPT_ACK);
        } else {
            sv_slot(s, SLOT_ADVISE, S_FORMAT) = 0;
            request_in(s, next_cursor(0));
        }
        return;
    }
    case K_REQUEST_REPLY: {
        // a partner that answers a request with no data has refused it
        if (positive) status_printf2("DDE partner acknowledged a request without data");
        word c = next_cursor(sv_cursor(s));
        if (c) {
            sv_byte(s, B_CONT) = K_REQUEST_REPLY;
            request_in(s, c);
        } else if (is_pocket_word(pword(s, SV_VALUE))) {
            sv_byte(s, B_CONT) = K_POKE_REPLY;
            poke_from(serial, next_cursor(0));
        } else {
            end_link(s);
        }
        return;
    }
    case K_POKE_REPLY:
        sv_slot(s, SLOT_POKE, S_ACTIVE) = 0;
        if (positive) {
            sv_byte(s, B_LINK) = 3;
            return;
        }
        sv_byte(s, B_CONT) = K_POKE_REPLY;
        poke_from(serial, next_cursor(sv_cursor(s)));
        return;
    case K_FETCH_REPLY: {
        if (positive) status_printf2("DDE partner acknowledged a request without data");
        if (sv_byte(s, B_LINK) != 2) return;  // the waiting reference ends without a value
        word refused = sv_cursor(s);
        word c = next_cursor(refused);
        if (c) {
            sv_byte(s, B_CONT) = K_FETCH_REPLY;
            request_in(s, c);
            return;
        }
        sv_byte(s, B_LINK) = 0;
        sv_byte(s, B_EFFECTIVE) = sv_byte(s, B_OWN);
        sv_byte(s, B_PARTNER) = 0;
        sv_drop_conversation(s);
        sv_change_flag = true;
        return;
    }
    case K_DATA_REPLY:
        if (positive && sv_byte(s, B_STATE) != 3) {
            sv_byte(s, B_STATE) = 3;
            sv_change_flag = true;
        }
        return;
    case K_POKE_DATA_REPLY:
        sv_slot(s, SLOT_POKE, S_ACTIVE) = 0;
        if (positive && sv_slot(s, SLOT_POKE, S_FORMAT) != 1) {
            if (sv_byte(s, B_LINK) == 3) sv_byte(s, B_STATE) = 5;
            else if (sv_byte(s, B_STATE) == 10) sv_byte(s, B_STATE) = 3;
            sv_change_flag = true;
        }
        return;
    default: return;
    }
}

// ---- the server side ----
// An atom of the initiate names this text (0 names anything).
bool names_us(ATOM a, const char16_t* what) {
    if (!a) return true;
    ATOM t = GlobalAddAtomW(what);
    if (t) GlobalDeleteAtom(t);
    return t == a;
}

std::u16string wsid_text() {
    std::u16string s;
    word w = wsid_without_extension();
    if (is_pocket_word(w)) {
        pocket* p = as_pocket(w);
        for (uint64_t k = 0; k < pocket_element_count(p) && k < 255; k++) {
            uint32_t c = char_at(p, k);
            s += char16_t(c < 0x10000 ? c : 0xFFFD);
        }
    }
    return s;
}

void accept_initiate(HWND initiator, ATOM app, ATOM topic) {
    std::u16string ws = wsid_text();
    if (!(names_us(app, u"Tavrel") || names_us(app, own_program_name()))) return;
    if (!ws.empty() ? !names_us(topic, ws.c_str()) : topic != 0) return;
    HWND w = new_dde_window();
    if (!w) return;
    dde_send_initiate_ack(initiator, w, GlobalAddAtomW(u"Tavrel"), ws.empty() ? 0 : GlobalAddAtomW(ws.c_str()));
}

void serve_request(uint64_t serial, word cursor) {
    pocket* s = sv_by_serial(serial);
    sv_slot(s, SLOT_REQUEST, S_ACTIVE) = 1;
    sv_slot(s, SLOT_REQUEST, S_FORMAT) = uint8_t(cursor);
    sv_slot(s, SLOT_REQUEST, S_DEFERRED) = 0;
    sv_flag(s, F_SLOT_TO_SEND) = SLOT_REQUEST;
    bool at_once = sv_slot(s, SLOT_ADVISE, S_ACTIVE) && !sv_slot(s, SLOT_ADVISE, S_DEFERRED) &&
                   sv_byte(s, B_PARTNER) == 9 && sv_byte(s, B_STATE) == 3;
    sv_slot(s, SLOT_REQUEST, S_ACK) = at_once ? 0 : 1;
    uint8_t st = sv_byte(s, B_STATE);
    if (!at_once && (st == 3 || st == 5) && (sv_byte(s, B_EFFECTIVE) & 1)) {
        sv_byte(s, B_PENDING) = 1;  // answered after the next assignment here
        return;
    }
    send_value(serial);
}
void serve_request_step(uint64_t serial, void* arg) { serve_request(serial, *static_cast<word*>(arg)); }

void partner_terminated(HWND partner, HWND own) {
    for (bool more = true; more;) {
        more = false;
        for (pocket* s = sv_first(); s; s = sv_next(s)) {
            pocket* c = sv_conversation(s);
            if (!c || HWND(pword(c, CV_PARTNER)) != partner || HWND(pword(c, CV_OWN)) != own) continue;
            pword(c, CV_WAIT_TERMINATE) = 0;
            if (sv_byte(s, B_EXEC) == EXEC_NONE && !sv_atom(s, A_ITEM)) sv_byte(s, B_EXEC) = EXEC_REFUSED;
            sv_byte(s, B_EFFECTIVE) = sv_byte(s, B_OWN);
            sv_byte(s, B_PARTNER) = 0;
            sv_byte(s, B_LINK) = 0;
            sv_slot(s, SLOT_ADVISE, S_ACTIVE) = 0;
            if (sv_byte(s, B_CONT) == K_UNADVISE_REPLY) sv_byte(s, B_CONT) = K_IDLE;
            // it has gone: nothing more is sent to it
            if (c->ref_count == 1) pword(c, CV_PARTNER) = 0;
            sv_drop_conversation(s);
            sv_change_flag = true;
            more = true;  // dropping may free pockets: the list is walked again
            break;
        }
    }
    if (own != listening && own && !find_conversation(partner, own)) DestroyWindow(own);
}

void release_posted(uint64_t serial) {
    sv_posted_count--;
    pocket* s = sv_by_serial(serial);
    if (s) sv_unshare(s);
}

// ---- the procedure ----
void handle(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    uintptr_t lo = 0, hi = 0;
    UnpackDDElParam(msg, lp, &lo, &hi);
    HWND partner = HWND(wp);
    if (msg >= WM_DDE_DATA + REPOSTED && msg <= WM_DDE_POKE + REPOSTED) {
        sv_reposted_count--;
        msg -= REPOSTED;
    }
    ATOM item = ATOM(hi);
    switch (msg) {
    case WM_DDE_INITIATE:
        if (w == listening) accept_initiate(partner, ATOM(lo), ATOM(hi));
        return;
    case WM_DDE_TERMINATE:
        partner_terminated(partner, w);
        return;
    case WM_DDE_ACK: {
        if (initiating && w == listening) {
            if (!answered_partner) {
                answered_partner = partner;
                answered_own = w;
            } else {
                // a second server: it is let go
                dde_post(partner, WM_DDE_TERMINATE, w, 0, DDE_VALUE, 0, DDE_VALUE);
            }
            if (lo) GlobalDeleteAtom(ATOM(lo));
            if (hi) GlobalDeleteAtom(ATOM(hi));
            return;
        }
        if (hi > 0xFFFF) {
            // an execute's answer: its command comes back
            GlobalFree(HGLOBAL(hi));
            pocket* c = find_conversation(partner, w);
            for (pocket* x = sv_first(); x; x = sv_next(x))
                if (c && !sv_atom(x, A_ITEM) && sv_conversation(x) == c && sv_byte(x, B_EXEC) == EXEC_NONE)
                    sv_byte(x, B_EXEC) = (lo & ACK_POSITIVE) ? EXEC_ACCEPTED : EXEC_REFUSED;
            return;
        }
        pocket* s = find(item, partner, w);
        if (item) GlobalDeleteAtom(item);
        if (s) run_continuation(sv_serial(s), lo & ACK_POSITIVE);
        return;
    }
    case WM_DDE_ADVISE: {
        HGLOBAL h = HGLOBAL(lo);
        uint16_t options = block_word(h, 0);
        word cursor = cursor_of(block_word(h, 1));
        GlobalFree(h);
        pocket* s = item ? match(item, partner, w) : nullptr;
        bool ok = false;
        if (s && sv_atom(s, A_TOPIC)) {
            sv_drop_conversation(s);  // a client's share is not advised
        } else if (s && cursor && format_at(cursor)->measure_out && !sv_slot(s, SLOT_ADVISE, S_ACTIVE)) {
            ok = true;
            sv_slot(s, SLOT_ADVISE, S_ACTIVE) = 1;
            sv_slot(s, SLOT_ADVISE, S_ACK) = (options & OPT_ACK) ? 1 : 0;
            sv_slot(s, SLOT_ADVISE, S_DEFERRED) = (options & OPT_DEFER) ? 1 : 0;
            sv_slot(s, SLOT_ADVISE, S_FORMAT) = uint8_t(cursor);
            sv_cursor(s) = cursor;
            sv_byte(s, B_PARTNER) = (options & OPT_DEFER) ? 0 : 9;
            sv_byte(s, B_EFFECTIVE) = sv_byte(s, B_OWN) | sv_byte(s, B_PARTNER);
            sv_change_flag = true;
        }
        post_ack(partner, w, ok, item);
        if (ok && apl_partner(s)) sv_send_access(s);
        return;
    }
    case WM_DDE_UNADVISE: {
        pocket* s = find(item, partner, w);
        word cursor = cursor_of(uint32_t(lo));
        bool ok = s && (lo == 0 || !cursor || sv_slot(s, SLOT_ADVISE, S_FORMAT) == cursor);
        post_ack(partner, w, ok, item);
        if (ok) {
            sv_byte(s, B_EFFECTIVE) = sv_byte(s, B_OWN);
            sv_slot(s, SLOT_ADVISE, S_ACTIVE) = 0;
            sv_byte(s, B_PARTNER) = 0;
            sv_drop_conversation(s);
            sv_change_flag = true;
        }
        return;
    }
    case WM_DDE_REQUEST: {
        word cursor = cursor_of(uint32_t(lo));
        pocket* s = item ? match(item, partner, w) : nullptr;
        if (!s || !cursor || !format_at(cursor)->measure_out || !is_pocket_word(pword(s, SV_VALUE))) {
            post_ack(partner, w, false, item);
            return;
        }
        if (item) GlobalDeleteAtom(item);
        uint64_t serial = sv_serial(s);
        if (run_trapped(serve_request_step, serial, &cursor)) {
            if ((s = sv_by_serial(serial))) {
                sv_byte(s, B_CONT) = K_IDLE;
                post_ack(partner, w, false, item_ref(s));
            }
        }
        return;
    }
    case WM_DDE_DATA:
    case WM_DDE_POKE: {
        HGLOBAL h = HGLOBAL(lo);
        pocket* s = item ? match(item, partner, w) : nullptr;
        const sv_format* f = h ? sv_format_of(block_word(h, 1)) : nullptr;
        // a block shorter than its header names no format and is refused
        if (!s || !h || !f || (GlobalSize(h) > 4 && !f->measure_in)) {
            release_received(h);
            post_ack(partner, w, false, item);
            return;
        }
        receive_data(sv_serial(s), h, w, msg, partner, item);
        return;
    }
    case WM_DDE_EXECUTE:
        // commands are never carried out here
        dde_post(partner, WM_DDE_ACK, w, 0, DDE_VALUE, hi, DDE_BLOCK);
        return;
    case MSG_SV_ACCESS:
    case MSG_SV_STATE: {
        pocket* s = find(item, partner, w);
        if (item) GlobalDeleteAtom(item);
        if (!s) return;
        uint8_t code = sv_mirror[lo & 15];
        if (msg == MSG_SV_ACCESS) {
            sv_byte(s, B_PARTNER) = code;
            sv_byte(s, B_EFFECTIVE) = sv_byte(s, B_OWN) | code;
        } else {
            sv_byte(s, B_STATE) = code;
        }
        sv_change_flag = true;
        return;
    }
    case MSG_SV_RELEASE:
        release_posted(uint64_t(wp));
        return;
    default: return;
    }
}

LRESULT dde_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if ((msg >= WM_DDE_INITIATE && msg <= WM_DDE_EXECUTE) || msg == MSG_SV_ACCESS || msg == MSG_SV_STATE ||
        msg == MSG_SV_RELEASE || (msg >= WM_DDE_DATA + REPOSTED && msg <= WM_DDE_POKE + REPOSTED)) {
        handle(w, msg, wp, lp);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

// ---- reference ----
// The share's value for a reference; counted.
word fetch(uint64_t serial) {
    pocket* s = sv_by_serial(serial);
    if (sv_flag(s, F_NOTIFY_READ)) {
        if (apl_partner(s)) post_item(s, MSG_SV_STATE, 3, DDE_VALUE);
        sv_flag(s, F_NOTIFY_READ) = 0;
    }
    // a wait for the partner's value ends in VALUE ERROR when the share or
    // its conversation goes meanwhile: the value held is the old one
    bool waited = false;
    while ((s = sv_by_serial(serial)) && sv_conversation(s) && sv_byte(s, B_STATE) != 5 &&
           (sv_byte(s, B_EFFECTIVE) & 2)) {
        waited = true;
        sv_pump_once();
    }
    if (!s || (waited && !sv_conversation(s))) fail(ERR_VALUE, __LINE__);
    uint8_t st = sv_byte(s, B_STATE) == 5 ? 3 : sv_byte(s, B_STATE);
    sv_byte(s, B_STATE) = sv_byte(s, B_LINK) == 3 ? 5 : st;
    if (sv_byte(s, B_PENDING) == 1) {
        sv_byte(s, B_PENDING) = 0;
        uint8_t now = sv_byte(s, B_STATE);
        if ((now == 3 || now == 5) && (sv_byte(s, B_EFFECTIVE) & 1)) {
            sv_byte(s, B_PENDING) = 1;
        } else {
            if (sv_atom(s, A_ITEM)) send_value(serial);
            sv_change_flag = true;
        }
    } else if (sv_byte(s, B_PENDING) == 2) {
        pocket* c = sv_conversation(s);
        sv_byte(s, B_PENDING) = 0;
        if (c) {
            unsigned m = unsigned(pword(c, CV_SAVED_MSG));
            PostMessageW(HWND(pword(c, CV_SAVED_WINDOW)), m + REPOSTED, WPARAM(pword(c, CV_SAVED_PARTNER)),
                         PackDDElParam(m, uintptr_t(pword(c, CV_SAVED_LO)), uintptr_t(pword(c, CV_SAVED_HI))));
            pword(c, CV_SAVED_MSG) = 0;
            sv_reposted_count++;
        }
    }
    if (!(s = sv_by_serial(serial))) fail(ERR_VALUE, __LINE__);
    if (sv_atom(s, A_ITEM)) {
        if (sv_byte(s, B_LINK) == 3) release_slot(&pword(s, SV_VALUE));
        if (!is_pocket_word(pword(s, SV_VALUE)) && sv_conversation(s)) {
            set_continuation(serial, K_FETCH_REPLY);
            if (!(s = sv_by_serial(serial)) || !sv_conversation(s)) fail(ERR_VALUE, __LINE__);
            request_in(s, sv_cursor(s) ? sv_cursor(s) : 1);
            while ((s = sv_by_serial(serial)) && sv_conversation(s) && !is_pocket_word(pword(s, SV_VALUE)) &&
                   sv_byte(s, B_CONT) == K_FETCH_REPLY)
                sv_pump_once();
            if (s) sv_byte(s, B_CONT) = K_IDLE;
        }
    } else if (!is_pocket_word(pword(s, SV_VALUE))) {
        if (sv_byte(s, B_EXEC) == EXEC_REFUSED) pword(s, SV_VALUE) = as_word(add_ref(shared_zero()));
        if (sv_byte(s, B_EXEC) == EXEC_ACCEPTED) pword(s, SV_VALUE) = as_word(add_ref(shared_one()));
    }
    if (!s || !is_pocket_word(pword(s, SV_VALUE))) fail(ERR_VALUE, __LINE__);
    temps_node v;
    temps_push(&v, add_ref(as_pocket(pword(s, SV_VALUE))));
    while (sv_reposted_count > 0) sv_pump_once();
    temps_pop(&v);
    return v.pocket;
}

}  // namespace

HWND sv_listening_window() {
    if (!listening) {
        listening = new_dde_window();
        if (listening) {
            dde_bus_start();  // without the bus only this process's windows take part
            dde_bus_listen(listening, true);
        }
    }
    return listening;
}

void sv_pump_once() {
    take_interrupt();
    dde_bus_poll();
    MSG m;
    if (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
        return;
    }
    int sem = message_queue_semaphore();
    if (idle_wait(&sem, 1, 0) == 0) wait_semaphore_take(sem);
    take_interrupt();
}

void sv_wait_posted() {
    while (sv_posted_count > 0 || sv_reposted_count > 0) sv_pump_once();
}

bool sv_initiate(pocket* share) {
    uint64_t serial = sv_serial(share);
    HWND l = sv_listening_window();
    if (!l) fail(ERR_LIMIT, __LINE__);
    ATOM app = sv_atom(share, A_APP), topic = sv_atom(share, A_TOPIC);
    initiating = true;
    answered_partner = answered_own = 0;
    dde_broadcast_initiate(l, app, topic, INITIATE_MS);
    initiating = false;
    pocket* s = sv_by_serial(serial);
    if (!s) return false;
    if (answered_partner) {
        bind(s, answered_partner, answered_own);
        // the listening window now carries the conversation: a new one listens
        dde_bus_listen(listening, false);
        listening = 0;
        if (!sv_listening_window()) fail(ERR_LIMIT, __LINE__);
    } else {
        pocket* reuse = nullptr;
        for (pocket* o = sv_first(); o; o = sv_next(o))
            if (o != s && sv_conversation(o) && sv_atom(o, A_APP) == app && sv_atom(o, A_TOPIC) == topic) reuse = o;
        if (!reuse) return false;
        bind(s, HWND(pword(sv_conversation(reuse), CV_PARTNER)), HWND(pword(sv_conversation(reuse), CV_OWN)));
    }
    s = sv_by_serial(serial);
    if (sv_atom(s, A_ITEM)) sv_start_advise(s);
    return true;
}

void sv_start_advise(pocket* s) {
    sv_cursor(s) = 1;
    sv_byte(s, B_LINK) = 1;
    sv_byte(s, B_CONT) = K_ADVISE_REPLY;
    advise_in(s, 1, OPT_ACK | OPT_DEFER);
}

bool sv_partner_is_apl(pocket* s) { return apl_partner(s); }

void sv_delete_atom(ATOM a) {
    if (!a || !GlobalDeleteAtom(a) || debug_check_level() < 2) return;
    // the text keeps its wording as users and their scripts know it
    int answer = MessageBoxW(0,
                             u"Partner application has incorrectly\ndeleted a global atom\nAswering YES will abort and "
                             u"save an RIROREZ file\nAnswering NO will ignore the situation and continue\nDo you wish "
                             u"to abort?",
                             u"DDE ERROR", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    if (answer == IDYES) system_error(181);
}

void sv_send_access(pocket* s) { post_item(s, MSG_SV_ACCESS, sv_byte(s, B_OWN), DDE_VALUE); }

void sv_drop_conversation(pocket* s) { release_slot(&pword(s, SV_CONV)); }

void sv_reference(word* slot) {
    pocket* s = as_pocket(*slot);
    word v;
    if (!sv_conversation(s)) {
        v = pword(s, SV_VALUE);
        if (!is_pocket_word(v)) fail(ERR_VALUE, __LINE__);
        add_ref(as_pocket(v));
    } else {
        saved_registers k;
        save_registers(&k);
        v = fetch(sv_serial(s));
        restore_registers(&k);
    }
    word old = *slot;
    *slot = v;
    release_word(old);
}

void sv_fetch_pending(pocket* s) {
    word v = fetch(sv_serial(s));
    release_word(v);
}

void sv_assign(pocket* node) {
    temps_node held;
    temps_push(&held, add_ref(node));
    pocket* s = as_pocket(sn_value(node));
    uint64_t serial = sv_serial(s);
    saved_registers k;
    save_registers(&k);
    wait_idle(serial);
    s = sv_by_serial(serial);
    if (s && sv_conversation(s)) {
        sv_flag(s, F_NOTIFY_READ) = 0;
        while ((s = sv_by_serial(serial)) && sv_conversation(s) && sv_byte(s, B_STATE) == 10 &&
               (sv_byte(s, B_EFFECTIVE) & 8))
            sv_pump_once();
        if (s) {
            sv_byte(s, B_STATE) = 10;
            if (sv_byte(s, B_PENDING) == 2) {
                // the value waiting unread is taken and dropped
                pocket* c = sv_conversation(s);
                if (c && pword(c, CV_SAVED_MSG)) {
                    release_received(HGLOBAL(pword(c, CV_SAVED_LO)));
                    post_ack(HWND(pword(c, CV_SAVED_PARTNER)), HWND(pword(c, CV_SAVED_WINDOW)), true,
                             ATOM(pword(c, CV_SAVED_HI)));
                    pword(c, CV_SAVED_MSG) = 0;
                }
            }
            // a request kept waiting is answered by the value sent below
            sv_byte(s, B_PENDING) = 0;
        }
    }
    restore_registers(&k);
    temps_pop(&held);
    release_slot(&held.pocket);
    s = sv_by_serial(serial);
    if (!s) fail(ERR_VALUE, __LINE__);
    add_ref(as_pocket(Rarg.pocket));
    word old = pword(s, SV_VALUE);
    pword(s, SV_VALUE) = Rarg.pocket;
    release_word(old);
    sv_change_flag = true;
    s = sv_by_serial(serial);
    if (s && sv_conversation(s)) {
        if (sv_atom(s, A_ITEM)) send_value(serial);
        else send_execute(serial);
    }
}

void sv_unshare(pocket* s) {
    uint64_t serial = sv_serial(s);
    if (sv_byte(s, B_LINK) == 2 && sv_conversation(s)) {
        post_item(s, WM_DDE_UNADVISE, 0, DDE_VALUE);
        sv_byte(s, B_LINK) = 0;
        set_continuation(serial, K_UNADVISE_REPLY);
        while ((s = sv_by_serial(serial)) && sv_conversation(s) && sv_byte(s, B_CONT) == K_UNADVISE_REPLY)
            sv_pump_once();
        if (!s) return;
    }
    for (int a : {A_ITEM, A_APP, A_TOPIC}) {
        ATOM atom = sv_atom(s, a);
        sv_atom(s, a) = 0;
        sv_delete_atom(atom);
        if (!(s = sv_by_serial(serial))) return;
    }
    release_slot(&pword(s, SV_NAME));
    release_slot(&pword(s, SV_VALUE));
    sv_drop_conversation(sv_by_serial(serial));
    s = sv_by_serial(serial);
    // out of the list: the list's reference goes last
    word* link = &root_slot(RS_SV_TABLE);
    while (is_pocket_word(*link) && as_pocket(*link) != s) link = &pword(as_pocket(*link), SV_NEXT);
    if (!is_pocket_word(*link)) return;
    *link = pword(s, SV_NEXT);
    pword(s, SV_NEXT) = 0;
    release_word(as_word(s));
    sv_change_flag = true;
}

void sv_raise_change() {
    if (!sv_change_flag) return;
    sv_change_flag = false;
    if (is_pocket_word(root_slot(RS_GUI_OBJECTS)) && gui_record(1)) gui_post_event(1, 50, 0);
}

void sv_dde_reset() {
    if (listening && IsWindow(listening)) DestroyWindow(listening);
    if (listening) dde_bus_listen(listening, false);
    listening = 0;
    sv_posted_count = sv_reposted_count = 0;
    sv_change_flag = false;
}
