// ⎕SVO ⎕SVC ⎕SVR ⎕SVS: the name rows, the offers, access control, the
// queries and retraction; the list of shares and their release.
#include <cstring>
#include <unistd.h>

#include "display.h"
#include "utf8form.h"
#include "elemread.h"
#include "error.h"
#include "event.h"
#include "names.h"
#include "nspath.h"
#include "oo.h"
#include "root.h"
#include "status.h"
#include "sv_services.h"
#include "sv_share.h"
#include "sysvars.h"
#include "tokens.h"
#include "clipboard_values.h"

const uint8_t sv_mirror[16] = {0, 2, 1, 3, 8, 10, 9, 11, 4, 6, 5, 7, 12, 14, 13, 15};
bool sv_change_flag = false;
int sv_posted_count = 0, sv_reposted_count = 0;

namespace {

const char SRC[] = "svshare";
constexpr int CODE_SVC = 175, CODE_SVO = 176, CODE_SVR = 178, CODE_SVS = 179;
// Tuned: the longest name row taken (name and surrogate).
constexpr uint64_t ROW_MAX = 512;
constexpr char32_t EXECUTE_SURROGATE = U'⍎';

uint64_t next_serial = 1;

[[noreturn]] void fail(uint32_t error, int line) { signal_error(error, 0, 0, SRC, line); }

// ---- rows of a character argument ----
struct rows_of {
    uint64_t rows, width;
};

rows_of char_rows(word w) {
    if (!is_pocket_word(w)) fail(ERR_DOMAIN, __LINE__);
    pocket* p = as_pocket(w);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !is_char_type(pocket_type(p))) {
        // an empty numeric vector names nothing: still not a name
        fail(ERR_DOMAIN, __LINE__);
    }
    if (pocket_rank(p) > 2) fail(ERR_RANK, __LINE__);
    if (pocket_rank(p) == 2) return {p->w[0], p->w[1]};
    return {1, pocket_element_count(p)};
}

// Row r of the character array in the slot, into out (ROW_MAX at most).
uint64_t row_text(word w, rows_of shape, uint64_t r, char32_t* out) {
    if (shape.width > ROW_MAX) fail(ERR_LIMIT, __LINE__);
    pocket* p = as_pocket(w);
    for (uint64_t k = 0; k < shape.width; k++)
        out[k] = element_char(pocket_data(p), pocket_type(p), r * shape.width + k);
    return shape.width;
}

bool is_blank(char32_t c) { return c == U' '; }

struct name_row {
    uint64_t name_at, name_len, sur_at, sur_len;
};


// The parts of a name row; DOMAIN ERROR for a blank row, a bad name or a
// NUL in the surrogate. The name itself is checked when it is looked up.
name_row split_row(const char32_t* t, uint64_t n) {
    uint64_t i = 0;
    while (i < n && is_blank(t[i])) i++;
    if (i == n) fail(ERR_DOMAIN, __LINE__);
    name_row r{i, 0, 0, 0};
    while (i < n && !is_blank(t[i])) i++;
    r.name_len = i - r.name_at;
    while (i < n && is_blank(t[i])) i++;
    uint64_t e = n;
    while (e > i && is_blank(t[e - 1])) e--;
    r.sur_at = i;
    r.sur_len = e - i;
    for (uint64_t k = r.sur_at; k < e; k++)
        if (t[k] == 0) fail(ERR_DOMAIN, __LINE__);
    const char32_t* nm = t + r.name_at;
    uint64_t len = r.name_len;
    // #, ## and ⎕SE must lead a path; no other system name can be shared
    bool hash = (len == 1 && nm[0] == U'#') || (len == 2 && nm[0] == U'#' && nm[1] == U'#');
    bool session = len >= 3 && nm[0] == U'⎕' && (nm[1] == U'S' || nm[1] == U's') && (nm[2] == U'E' || nm[2] == U'e');
    if (hash || (nm[0] == U'⎕' && (!session || len < 5 || nm[3] != U'.'))) fail(ERR_DOMAIN, __LINE__);
    if (nm[len - 1] == U'.') fail(ERR_DOMAIN, __LINE__);
    return r;
}

// The symbol node of the row's name, found or made (not counted): VALUE
// ERROR for a path element that is not a namespace.
pocket* row_node(const char32_t* t, const name_row& r) {
    bool path_failed;
    pocket* node = lookup_name_text(t + r.name_at, r.name_len, ET_WCHAR32, 1, &path_failed);
    // a well-formed path through something that is no namespace has no value there
    if (!node) fail(path_failed ? ERR_VALUE : ERR_DOMAIN, __LINE__);
    return node;
}

// The item atom of a row: its surrogate, else the name's last part; 0 for ⍎.
ATOM item_atom(const char32_t* t, const name_row& r) {
    const char32_t* s = t + r.sur_at;
    uint64_t n = r.sur_len;
    if (n == 1 && s[0] == EXECUTE_SURROGATE) return 0;
    if (!n) {
        s = t + r.name_at;
        n = r.name_len;
        for (uint64_t k = r.name_len; k > 0; k--)
            if (t[r.name_at + k - 1] == U'.') {
                s = t + r.name_at + k;
                n = r.name_len - k;
                break;
            }
    }
    char16_t u[2 * ROW_MAX + 1];
    uint64_t m = 0;
    for (uint64_t k = 0; k < n; k++) {
        char32_t c = s[k];
        m += utf16_encode_char(c, u + m);
    }
    u[m] = 0;
    ATOM a = GlobalAddAtomW(u);
    if (!a) fail(ERR_LIMIT, __LINE__);
    return a;
}

// ---- the share of a name ----
pocket* share_of(pocket* node) {
    if (sn_class(node) != NC_VARIABLE) return nullptr;
    word v = sn_value(node);
    if (!is_pocket_word(v)) return nullptr;
    pocket* p = as_pocket(v);
    return pocket_kind_of(p) == KIND_PLACEHOLDER && placeholder_subtype(p) == PH_SV_SHARE ? p : nullptr;
}

int coupling(pocket* node) {
    pocket* s = share_of(node);
    return s ? (sv_conversation(s) ? 2 : 1) : 0;
}

// 0 not shareable, 1 a share without partner, 2 coupled, 3 made now.
int prepare_share(pocket* node, ATOM item) {
    unsigned c = sn_class(node);
    if (c != NC_UNDEFINED && c != NC_VARIABLE) return 0;
    word v = sn_value(node);
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER) {
        if (placeholder_subtype(as_pocket(v)) != PH_SV_SHARE) return 0;
        return sv_conversation(as_pocket(v)) ? 2 : 1;
    }
    temps_node held;
    temps_push(&held, add_ref(node));
    pocket* s = alloc_ref_pocket(SV_WORDS, PH_SV_SHARE);  // its count is the list's
    node = as_pocket(held.pocket);
    temps_pop(&held);
    pword(s, SV_NEXT) = root_slot(RS_SV_TABLE);
    root_slot(RS_SV_TABLE) = as_word(s);
    pword(s, SV_VALUE) = sn_value(node);  // the name's count passes to the share
    sn_value(node) = as_word(add_ref(s));
    sn_set_class(node, NC_VARIABLE);
    pword(s, SV_NAME) = held.pocket;      // the count taken above
    pword(s, SV_SERIAL) = next_serial++;
    sv_atom(s, A_ITEM) = item;
    return 3;
}

// The name takes back the share's value and lets the share go.
void give_back(pocket* node) {
    pocket* s = share_of(node);
    if (!s) return;
    word v = pword(s, SV_VALUE);
    if (is_pocket_word(v)) add_ref(as_pocket(v));
    sn_value(node) = v;
    if (!v) sn_set_class(node, NC_UNDEFINED);
    release_word(as_word(s));
}

bool same_atoms(pocket* a, pocket* b) {
    return sv_atom(a, A_ITEM) == sv_atom(b, A_ITEM) && sv_atom(a, A_TOPIC) == sv_atom(b, A_TOPIC) &&
           sv_atom(a, A_APP) == sv_atom(b, A_APP);
}

char32_t upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

// Compared as global atoms are: without regard to case.
bool text_is(const char32_t* t, uint64_t n, const char16_t* what) {
    uint64_t k = 0;
    for (; k < n && what[k]; k++)
        if (upper(t[k]) != upper(what[k])) return false;
    return k == n && !what[k];
}


bool wsid_is(const char32_t* t, uint64_t n) {
    word w = wsid_without_extension();
    if (!is_pocket_word(w)) return n == 0;
    pocket* p = as_pocket(w);
    if (pocket_element_count(p) != n) return false;
    for (uint64_t k = 0; k < n; k++)
        if (upper(t[k]) != upper(element_char(pocket_data(p), pocket_type(p), k))) return false;
    return true;
}

ATOM text_atom(const char32_t* t, uint64_t n) {
    char16_t u[ROW_MAX + 1];
    uint64_t m = 0;
    for (uint64_t k = 0; k < n && m < ROW_MAX; k++) u[m++] = char16_t(t[k] < 0x10000 ? t[k] : 0xFFFD);
    u[m] = 0;
    ATOM a = GlobalAddAtomW(u);
    if (!a) fail(n ? ERR_LIMIT : ERR_DOMAIN, __LINE__);
    return a;
}

void client_offer(word* node_slot, ATOM item, const char32_t* app, uint64_t app_n, const char32_t* topic,
                  uint64_t topic_n) {
    temps_node held;
    temps_push(&held, add_ref(as_pocket(*node_slot)));
    pocket* node;
    int r;
    while ((r = prepare_share(as_pocket(held.pocket), item)) == 1) give_back(as_pocket(held.pocket));
    node = as_pocket(held.pocket);
    if (r == 0) {
        temps_pop(&held);
        release_slot(&held.pocket);
        if (item) GlobalDeleteAtom(item);
        return;
    }
    ATOM a = text_atom(app, app_n), t = text_atom(topic, topic_n);
    pocket* s = share_of(node);
    if (r == 2) {
        bool same = sv_atom(s, A_ITEM) == item && sv_atom(s, A_APP) == a && sv_atom(s, A_TOPIC) == t;
        GlobalDeleteAtom(a);
        GlobalDeleteAtom(t);
        if (item) GlobalDeleteAtom(item);
        temps_pop(&held);
        release_slot(&held.pocket);
        if (!same) fail(ERR_DOMAIN, __LINE__);
        return;
    }
    sv_atom(s, A_APP) = a;
    sv_atom(s, A_TOPIC) = t;
    uint64_t serial = sv_serial(s);
    temps_pop(&held);
    release_slot(&held.pocket);
    sv_wait_posted();
    s = sv_by_serial(serial);
    if (!s) return;
    for (pocket* o = sv_first(); o; o = sv_next(o))
        if (o != s && same_atoms(o, s)) return;  // offered already: this one waits
    if (!sv_initiate(s)) return;
    s = sv_by_serial(serial);
    if (!s || !sv_atom(s, A_ITEM) || !sv_conversation(s)) return;
    while ((s = sv_by_serial(serial)) && sv_byte(s, B_LINK) == 1 && sv_conversation(s)) sv_pump_once();
    if (s && sv_byte(s, B_LINK) == 0) sv_drop_conversation(s);
}

// One "DDE:" row for the name held in the slot: a server offer without
// "|", else a client offer to application|topic.
void dde_offer(word* node_slot, const char32_t* t, uint64_t n, ATOM item) {
    while (n && is_blank(t[n - 1])) n--;
    uint64_t bar = 0;
    while (bar < n && t[bar] != U'|') bar++;
    if (bar == n) {
        pocket* node = as_pocket(*node_slot);
        if (sn_class(node) != NC_VARIABLE || !sn_value(node)) {
            if (item) GlobalDeleteAtom(item);
            if (sn_class(node) == NC_UNDEFINED || sn_class(node) == NC_VARIABLE) fail(ERR_VALUE, __LINE__);
            return;
        }
        if (prepare_share(node, item) != 3 && item) GlobalDeleteAtom(item);
        sv_listening_window();
        return;
    }
    const char32_t* topic = t + bar + 1;
    uint64_t topic_n = n - bar - 1;
    // a workspace cannot share with itself
    if ((text_is(t, bar, u"Tavrel") || text_is(t, bar, own_program_name())) && wsid_is(topic, topic_n)) {
        if (item) GlobalDeleteAtom(item);
        fail(ERR_DOMAIN, __LINE__);
    }
    client_offer(node_slot, item, t, bar, topic, topic_n);
}

// Checks every name row before anything is done; the count of rows.
uint64_t check_name_rows() {
    rows_of shape = char_rows(Rarg.pocket);
    char32_t t[ROW_MAX];
    for (uint64_t r = 0; r < shape.rows; r++) {
        uint64_t n = row_text(Rarg.pocket, shape, r, t);
        split_row(t, n);
    }
    return shape.rows;
}

bool names_are_matrix() { return pocket_rank(as_pocket(Rarg.pocket)) == 2; }

// A result of one 8-bit integer per name.
pocket* new_counts(uint64_t n) { return pocket_alloc(ET_INT8, 1, n); }

// Four Booleans per name: a vector for one name given as a vector, else a matrix.
pocket* new_rows4(uint64_t n, bool matrix) {
    pocket* p = matrix ? pocket_alloc_matrix(ET_BOOLEAN, n, 4) : pocket_alloc(ET_BOOLEAN, 1, 4);
    memset(pocket_data(p), 0, (n * 4 + 7) / 8);
    return p;
}
void put_code(pocket* p, uint64_t row, unsigned code) {
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    for (unsigned b = 0; b < 4; b++) {
        uint64_t i = row * 4 + b;
        if (code & (8 >> b)) d[i >> 3] |= uint8_t(0x80 >> (i & 7));
    }
}

void set_result(temps_node* held) {
    temps_pop(held);
    release_register(Rslt);
    Rslt.pocket = held->pocket;
}

// For each name row: the node, handed to act with its row text.
template <typename F> void each_name(temps_node* result, F act) {
    rows_of shape = char_rows(Rarg.pocket);
    char32_t t[ROW_MAX];
    for (uint64_t r = 0; r < shape.rows; r++) {
        uint64_t n = row_text(Rarg.pocket, shape, r, t);
        name_row nr = split_row(t, n);
        pocket* node = row_node(t, nr);
        act(r, node, t, nr, result);
    }
}

// ---- the system functions ----
void svo_monadic() {
    uint64_t n = check_name_rows();
    temps_node result;
    temps_push(&result, new_counts(n));
    each_name(&result, [](uint64_t r, pocket* node, const char32_t*, const name_row&, temps_node* res) {
        static_cast<int8_t*>(pocket_data(as_pocket(res->pocket)))[r] = int8_t(coupling(node));
    });
    set_result(&result);
}

void svo_dyadic() {
    uint64_t n = check_name_rows();
    rows_of lshape = char_rows(Larg.pocket);
    if (lshape.rows != 1 && lshape.rows != n) fail(ERR_LENGTH, __LINE__);
    temps_node result;
    temps_push(&result, new_counts(n));
    rows_of shape = char_rows(Rarg.pocket);
    char32_t t[ROW_MAX], p[ROW_MAX];
    for (uint64_t r = 0; r < shape.rows; r++) {
        uint64_t tn = row_text(Rarg.pocket, shape, r, t);
        name_row nr = split_row(t, tn);
        uint64_t pn = row_text(Larg.pocket, lshape, lshape.rows == 1 ? 0 : r, p);
        temps_node node;
        temps_push(&node, add_ref(row_node(t, nr)));
        if (pn >= 4 && p[0] == U'D' && p[1] == U'D' && p[2] == U'E' && p[3] == U':') {
            ATOM item = item_atom(t, nr);
            dde_offer(&node.pocket, p + 4, pn - 4, item);
        }
        static_cast<int8_t*>(pocket_data(as_pocket(result.pocket)))[r] = int8_t(coupling(as_pocket(node.pocket)));
        temps_pop(&node);
        release_slot(&node.pocket);
    }
    set_result(&result);
    sv_raise_change();
}

// What each row's share shows: the effective access or the state.
template <bool STATE> void four_bits() {
    uint64_t n = check_name_rows();
    temps_node result;
    temps_push(&result, new_rows4(n, names_are_matrix()));
    each_name(&result, [](uint64_t r, pocket* node, const char32_t*, const name_row&, temps_node* res) {
        pocket* s = share_of(node);
        if (!s) return;
        unsigned code = STATE ? (sv_conversation(s) ? sv_byte(s, B_STATE) : 0) : sv_byte(s, B_EFFECTIVE);
        put_code(as_pocket(res->pocket), r, code);
    });
    set_result(&result);
}
void svc_monadic() { four_bits<false>(); }
void svs_monadic() { four_bits<true>(); }

void svc_dyadic() {
    uint64_t n = check_name_rows();
    word l = Larg.pocket;
    if (!is_pocket_word(l) || pocket_kind_of(as_pocket(l)) != KIND_SIMPLE_ARRAY) fail(ERR_DOMAIN, __LINE__);
    pocket* lp = as_pocket(l);
    if (pocket_rank(lp) > 2) fail(ERR_RANK, __LINE__);
    uint64_t cols = pocket_rank(lp) ? lp->w[pocket_rank(lp) - 1] : 1;
    uint64_t lrows = pocket_rank(lp) == 2 ? lp->w[0] : 1;
    if (cols != 4) fail(ERR_LENGTH, __LINE__);
    if (lrows != 1 && lrows != n) fail(ERR_LENGTH, __LINE__);
    for (uint64_t k = 0; k < lrows * 4; k++) {
        double v = element_double(pocket_data(lp), pocket_type(lp), k, -1);
        if (v != 0 && v != 1) fail(ERR_DOMAIN, __LINE__);
    }
    temps_node result;
    temps_push(&result, new_rows4(n, names_are_matrix()));
    each_name(&result, [lrows](uint64_t r, pocket* node, const char32_t*, const name_row&, temps_node* res) {
        pocket* s = share_of(node);
        if (!s) return;
        pocket* lp = as_pocket(Larg.pocket);
        unsigned code = 0;
        for (unsigned b = 0; b < 4; b++)
            if (element_double(pocket_data(lp), pocket_type(lp), (lrows == 1 ? 0 : r) * 4 + b, 0) == 1) code |= 8 >> b;
        sv_byte(s, B_OWN) = uint8_t(code);
        sv_byte(s, B_EFFECTIVE) = uint8_t(code | sv_byte(s, B_PARTNER));
        sv_change_flag = true;
        put_code(as_pocket(res->pocket), r, sv_byte(s, B_EFFECTIVE));
        if (sv_conversation(s) && sv_partner_is_apl(s)) sv_send_access(s);
    });
    set_result(&result);
    sv_raise_change();
}

void svr_monadic() {
    uint64_t n = check_name_rows();
    temps_node result;
    temps_push(&result, new_counts(n));
    each_name(&result, [](uint64_t r, pocket* node, const char32_t* t, const name_row& nr, temps_node* res) {
        static_cast<int8_t*>(pocket_data(as_pocket(res->pocket)))[r] = int8_t(coupling(node));
        pocket* s = share_of(node);
        if (!s) return;
        if (sv_byte(s, B_STATE) == 5 && sv_conversation(s)) {
            sv_fetch_pending(s);
            node = row_node(t, nr);
        }
        give_back(node);
    });
    set_result(&result);
    sv_wait_posted();
    sv_raise_change();
}

// The share's count fell to the list's own: it is retracted from the
// window's queue (never here: this runs while pockets are being freed).
int share_finaliser(pocket* p) {
    if (p->ref_count == 0) return 0;
    uint8_t& retracting = sv_flag(p, F_RETRACTING);
    if (retracting) return 1;
    retracting = 1;
    HWND w = sv_listening_window();
    if (w && PostMessageW(w, MSG_SV_RELEASE, WPARAM(sv_serial(p)), 0)) sv_posted_count++;
    return 1;
}

int conversation_finaliser(pocket* p) {
    if (p->ref_count) return 1;
    HWND partner = HWND(pword(p, CV_PARTNER)), own = HWND(pword(p, CV_OWN));
    if (partner) dde_post(partner, WM_DDE_TERMINATE, own, 0, DDE_VALUE, 0, DDE_VALUE);
    if (own && own != sv_listening_window()) DestroyWindow(own);
    return 0;
}

bool any_shared() { return sv_first() != nullptr; }

void module_event(uint32_t code) {
    if (code == EVENT_DISCARD_WORKSPACE || code == EVENT_NEW_WORKSPACE) {
        // the shares go with the heap: their partners are told
        for (pocket* s = sv_first(); s; s = sv_next(s))
            if (pocket* c = sv_conversation(s)) {
                HWND partner = HWND(pword(c, CV_PARTNER)), own = HWND(pword(c, CV_OWN));
                if (partner) dde_post(partner, WM_DDE_TERMINATE, own, 0, DDE_VALUE, 0, DDE_VALUE);
                pword(c, CV_PARTNER) = 0;
            }
        if (code == EVENT_DISCARD_WORKSPACE) root_slot(RS_SV_TABLE) = 0;
        sv_dde_reset();
    }
    if (code == EVENT_NEXT_LINE && (sv_posted_count || sv_reposted_count)) sv_wait_posted();
    if (code == EVENT_NEXT_LINE) sv_raise_change();
    clipboard_module_event(code);
}

void reference_service(word* slot) { sv_reference(slot); }
void assign_service(pocket* node) { sv_assign(node); }

word held_service(pocket* node) {
    word v = pword(as_pocket(sn_value(node)), SV_VALUE);
    if (!is_pocket_word(v)) {
        status_printf2("attempt to index assign to an array known only to the partner");
        fail(ERR_NONCE, __LINE__);
    }
    return v;
}

// "application|topic!item", each name as far as the buffer allows.
size_t link_text_service(pocket* s, char16_t* buf, size_t size, size_t n) {
    if (size == 0) return 0;
    static const char16_t after[] = {u'|', u'!', 0};
    for (int a = A_APP; a <= A_ITEM && n + 1 < size; a++) {
        if (ATOM atom = sv_atom(s, a)) n += GlobalGetAtomNameW(atom, buf + n, int(size - n));
        if (after[a] && n + 1 < size) buf[n++] = after[a];
    }
    buf[n < size ? n : size - 1] = 0;
    return n;
}

}  // namespace

// This program's own name: the file name without folder and extension.
const char16_t* own_program_name() {
    static char16_t name[256];
    if (!name[0]) {
        char path[4096];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        path[n > 0 ? n : 0] = 0;
        const char* b = strrchr(path, '/');
        b = b ? b + 1 : path;
        size_t k = 0;
        for (; b[k] && b[k] != '.' && k < 255; k++) name[k] = char16_t(uint8_t(b[k]));
        name[k] = 0;
        if (!k) name[0] = u'?';
    }
    return name;
}

pocket* sv_by_serial(uint64_t serial) {
    for (pocket* s = sv_first(); s; s = sv_next(s))
        if (sv_serial(s) == serial) return s;
    return nullptr;
}

void sv_shares_install() {
    monadic_handler_table[CODE_SVO] = svo_monadic;
    dyadic_handler_table[CODE_SVO] = svo_dyadic;
    monadic_handler_table[CODE_SVC] = svc_monadic;
    dyadic_handler_table[CODE_SVC] = svc_dyadic;
    monadic_handler_table[CODE_SVR] = svr_monadic;
    monadic_handler_table[CODE_SVS] = svs_monadic;
    placeholder_release_rule[PH_SV_SHARE] = {1, share_finaliser};
    placeholder_release_rule[PH_SV_CONVERSATION] = {0, conversation_finaliser};
    sv_services.reference = reference_service;
    sv_services.assign = assign_service;
    sv_services.any_shared = any_shared;
    sv_services.cached_value = held_service;
    sv_services.link_text = link_text_service;
    event_hook_table[EH_SHARED_VARIABLES] = module_event;
}
