// TCPSocket properties: values parsed into a staging record, checked together
// against the object's record, applied, and read back.
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include "tcp_socket.h"
#include "error.h"
#include "../gui/gui_model.h"

namespace {

tcp_socket_record staged;

const char* const state_names[] = {"Null", "Open", "Bound", "Listening", "Server", "Client",
                                   "Connected", "IHaveClosed", "PartnerHasClosed", "Closed"};

struct word_value { const char* word; int32_t value; };
const word_value target_words[] = {{"open", TS_OPEN}, {"bound", TS_BOUND}, {"listen", TS_LISTENING},
                                   {"server", TS_SERVER}, {"client", TS_CLIENT}, {"closed", TS_CLOSED}};
const word_value style_words[] = {{"char", STYLE_CHAR}, {"apl", STYLE_APL}, {"raw", STYLE_RAW}};
const word_value type_words[] = {{"stream", 0}, {"udp", 1}, {"dgram", 1}};
const word_value encoding_words[] = {{"unicode", ENC_UNICODE}, {"morvane", ENC_MORVANE}, {"utf-8", ENC_UTF8},
                                     {"none", ENC_NONE}};

// Rules that infer a stream socket's TargetState, in the order tried.
struct target_rule { uint32_t mask; int32_t state; };
const target_rule target_rules[] = {
    {SF_REMOTEADDRNAME | SF_REMOTEPORTNAME, TS_CLIENT}, {SF_REMOTEADDR | SF_REMOTEPORTNAME, TS_CLIENT},
    {SF_REMOTEPORT | SF_REMOTEADDRNAME, TS_CLIENT},     {SF_REMOTEADDR | SF_REMOTEPORT, TS_CLIENT},
    {SF_LOCALPORT, TS_SERVER},                         {SF_LOCALADDRNAME | SF_LOCALPORTNAME, TS_SERVER},
    {SF_LOCALPORT | SF_LOCALADDRNAME, TS_SERVER},       {SF_LOCALADDR | SF_LOCALPORTNAME, TS_SERVER},
    {SF_LOCALADDR | SF_LOCALPORT, TS_SERVER},
};

// Encodings each style allows: bit e for Encoding e.
const uint8_t style_encodings[] = {1 << ENC_NONE | 1 << ENC_UTF8, 1 << ENC_MORVANE | 1 << ENC_UNICODE, 1 << ENC_NONE};

template <size_t N>
int32_t word_of(word value, const word_value (&table)[N], const char* refusal) {
    char t[256];
    tcp_text_of(value, t, sizeof t);
    for (const word_value& w : table)
        if (!strcmp(t, w.word)) return w.value;
    tcp_refuse(ERR_DOMAIN, refusal);
}

uint16_t port_of(word value) {
    bool ok = false;
    int64_t p = gui_is_text(value) ? -1 : gui_int_of(value, &ok);
    if (!ok || p < 0 || p > 65535) tcp_refuse(ERR_DOMAIN, "Port value out of range.");
    return htons(uint16_t(p));
}

uint32_t address_of(word value) {
    char t[256];
    tcp_text_of(value, t, sizeof t);
    uint32_t a;
    if (!tcp_parse_address(t, &a)) tcp_refuse(ERR_DOMAIN, "Invalid address.");
    return a;
}

void set_name(tcp_resolve_request* q, word value) {
    char t[256];
    uint32_t n = tcp_text_of(value, t, sizeof t);
    char* copy = static_cast<char*>(malloc(n + 1));
    if (!copy) signal_error(ERR_LIMIT, 0, 0, "tcpsock", __LINE__);
    memcpy(copy, t, n + 1);
    free(q->name);
    q->name = copy;
}

bool lookup_pending(const tcp_socket_record* r) {
    for (const tcp_resolve_request& q : r->names)
        if (q.handle) return true;
    return false;
}

}  // namespace

uint32_t tcp_text_of(word value, char* out, uint32_t cap) {
    if (!gui_is_text(value)) tcp_refuse(ERR_DOMAIN, "Invalid character.");
    char32_t t[256];
    uint64_t n = pocket_element_count(as_pocket(value));
    if (n > 255) n = 255;
    n = gui_text(value, t, n + 1);
    uint32_t k = 0;
    for (uint64_t i = 0; i < n && k + 1 < cap; i++) {
        if (t[i] > 255) tcp_refuse(ERR_DOMAIN, "Invalid character.");
        if (t[i] == U' ') continue;
        out[k++] = char(t[i] >= U'A' && t[i] <= U'Z' ? t[i] + 32 : t[i]);
    }
    out[k] = 0;
    return k;
}

bool tcp_parse_address(const char* t, uint32_t* addr) {
    in_addr a;
    // inet_aton takes every form inet_addr does and tells the all-ones address from failure
    if (inet_aton(t, &a)) {
        *addr = a.s_addr;
        return true;
    }
    if (!*t || !strcmp(t, "inaddr_any")) {
        *addr = 0;
        return true;
    }
    if (!strcmp(t, "inaddr_broadcast")) {
        *addr = 0xFFFFFFFF;
        return true;
    }
    return false;
}

pocket* tcp_dotted_address(uint32_t addr) {
    if (!addr) return add_ref(shared_empty_char());
    char t[INET_ADDRSTRLEN];
    in_addr a;
    a.s_addr = addr;
    if (!inet_ntop(AF_INET, &a, t, sizeof t)) tcp_refuse(ERR_DOMAIN, "Can't convert address to dotted form.");
    return narrow_string_array(t);
}

void tcp_stage_property(int id, word value) {
    if (id < 0) {
        // a new set of values begins
        tcp_release_names(&staged);
        memset(&staged, 0, sizeof staged);
        staged.socket = staged.held_listener = -1;
        return;
    }
    uint32_t flag = 0;
    switch (id) {
        case TP_LOCALADDR: staged.local_addr = address_of(value), flag = SF_LOCALADDR; break;
        case TP_REMOTEADDR: staged.remote_addr = address_of(value), flag = SF_REMOTEADDR; break;
        case TP_LOCALPORT: staged.local_port = port_of(value), flag = SF_LOCALPORT; break;
        case TP_REMOTEPORT: staged.remote_port = port_of(value), flag = SF_REMOTEPORT; break;
        case TP_STYLE: staged.style = word_of(value, style_words, "Invalid SocketStyle."), flag = SF_STYLE; break;
        case TP_LOCALADDRNAME: set_name(&staged.names[NAME_LOCALADDR], value), flag = SF_LOCALADDRNAME; break;
        case TP_LOCALPORTNAME: set_name(&staged.names[NAME_LOCALPORT], value), flag = SF_LOCALPORTNAME; break;
        case TP_REMOTEADDRNAME: set_name(&staged.names[NAME_REMOTEADDR], value), flag = SF_REMOTEADDRNAME; break;
        case TP_REMOTEPORTNAME: set_name(&staged.names[NAME_REMOTEPORT], value), flag = SF_REMOTEPORTNAME; break;
        case TP_SOCKETTYPE: staged.socket_type = word_of(value, type_words, "Invalid SocketType."), flag = SF_SOCKETTYPE; break;
        case TP_SOCKETNUMBER: {
            bool ok = false;
            int64_t s = gui_is_text(value) ? -1 : gui_int_of(value, &ok);
            if (!ok || s == -1 || !tcp_holder_of(s)) tcp_refuse(ERR_DOMAIN, "Invalid SocketNumber.");
            staged.socket = s, flag = SF_SOCKETNUMBER;
            break;
        }
        case TP_CURRENTSTATE: tcp_refuse(ERR_DOMAIN, "CurrentState is a read only property.");
        case TP_TARGETSTATE: staged.target = word_of(value, target_words, "Invalid TargetState."), flag = SF_TARGETSTATE; break;
        case TP_ENCODING: staged.encoding = word_of(value, encoding_words, "Invalid Encoding."), flag = SF_ENCODING; break;
        default: return;
    }
    staged.flags |= flag;
}

namespace {

// New values N against the object's record R (R == N while an object is made).
void validate(const tcp_socket_record* N, tcp_socket_record* R) {
    uint32_t both = R->flags & N->flags, all = R->flags | N->flags;
    if (both) {
        if (both & SF_SOCKETNUMBER) tcp_refuse(ERR_DOMAIN, "Changing SocketNumber illegal.");
        if ((both & SF_LOCAL) && R->current >= TS_BOUND) tcp_refuse(ERR_DOMAIN, "Changes illegal after socket is bound.");
        if ((both & SF_ENCODING) && N->encoding != R->encoding) tcp_refuse(ERR_DOMAIN, "Changing SocketEncoding illegal.");
        if (R->socket_type == 0 && (both & SF_REMOTE) && R->current >= TS_BOUND)
            tcp_refuse(ERR_DOMAIN, "Changes illegal after socket is bound.");
    }
    // a socket that exists keeps its type, whether or not it was given at first
    if ((N->flags & SF_SOCKETTYPE) && N != R && N->socket_type != R->socket_type)
        tcp_refuse(ERR_DOMAIN, "Changing SocketType illegal.");
    int32_t type = N->flags & SF_SOCKETTYPE ? N->socket_type : R->socket_type;
    int32_t style = N->flags & SF_STYLE ? N->style : R->style;
    int32_t encoding = N->flags & SF_ENCODING ? N->encoding : R->encoding;
    if ((all & SF_LOCAL) && (all & SF_REMOTE)) tcp_refuse(ERR_DOMAIN, "Can't set both local and remote values.");
    if ((N->flags & SF_TARGETSTATE) && (N->target < R->target || N->target < R->current))
        tcp_refuse(ERR_DOMAIN, "Can't reduce TargetState.");
    if (!(all & SF_TARGETSTATE)) {
        if (type == 1) {
            R->target = all & SF_LOCALPORT ? TS_BOUND : TS_OPEN;
        } else {
            for (const target_rule& rule : target_rules)
                if ((all & rule.mask) == rule.mask) {
                    R->target = rule.state;
                    break;
                }
        }
    }
    if (R->target == TS_NULL) tcp_refuse(ERR_DOMAIN, "Can't set TargetState to Null.");
    if (type == 1 && style == STYLE_APL) tcp_refuse(ERR_DOMAIN, "SocketStyle APL not valid for UDP socket.");
    if (style == STYLE_APL && !(all & SF_ENCODING)) {
        R->encoding = ENC_MORVANE;
    } else if (style < 0 || style > 2 || !((style_encodings[style] >> encoding) & 1)) {
        tcp_refuse(ERR_DOMAIN, "SocketStyle not compatible with SocketEncoding.");
    }
    R->flags = all;
}

}  // namespace

void tcp_commit(int n) {
    if (!n) {
        // an object being made: its values are checked on their own
        if (!(staged.flags & SF_SOCKETNUMBER)) validate(&staged, &staged);
        return;
    }
    tcp_socket_record* r = tcp_record(n);
    if (!r || !staged.flags) return;
    validate(&staged, r);
    uint32_t f = staged.flags;
    if (f & SF_LOCALADDR) r->local_addr = staged.local_addr;
    if (f & SF_LOCALPORT) r->local_port = staged.local_port;
    if (f & SF_REMOTEADDR) r->remote_addr = staged.remote_addr;
    if (f & SF_REMOTEPORT) r->remote_port = staged.remote_port;
    if (f & SF_STYLE) r->style = staged.style;
    if (f & SF_SOCKETTYPE) r->socket_type = staged.socket_type;
    if (f & SF_ENCODING) r->encoding = staged.encoding;
    for (int k = 0; k < NAME_COUNT; k++)
        if (staged.names[k].name) {
            free(r->names[k].name);
            r->names[k].name = staged.names[k].name;
            staged.names[k].name = nullptr;
        }
    staged.flags = 0;
    if (f & SF_TARGETSTATE) {
        r->target = staged.target;
        tcp_run_state_machine(n);
    }
}

void tcp_take_staged(tcp_socket_record* r) {
    int object = r->object;
    int32_t serial = r->serial;
    *r = staged;
    r->object = object;
    r->serial = serial;
    memset(&staged, 0, sizeof staged);
    staged.socket = staged.held_listener = -1;
}

void tcp_release_names(tcp_socket_record* r) {
    for (tcp_resolve_request& q : r->names) {
        if (q.handle) ws::WSACancelAsyncRequest(q.handle);
        q.handle = 0;
        free(q.name);
        free(q.buffer);
        q.name = q.buffer = nullptr;
    }
}

void tcp_start_resolution(tcp_socket_record* r) {
    struct step { int name; uint32_t given, instead; };
    const step steps[] = {{NAME_LOCALADDR, SF_LOCALADDRNAME, SF_LOCALADDR}, {NAME_REMOTEADDR, SF_REMOTEADDRNAME, SF_REMOTEADDR},
                          {NAME_LOCALPORT, SF_LOCALPORTNAME, SF_LOCALPORT}, {NAME_REMOTEPORT, SF_REMOTEPORTNAME, SF_REMOTEPORT}};
    for (const step& s : steps) {
        if (!(r->flags & s.given) || (r->flags & s.instead)) continue;
        tcp_resolve_request& q = r->names[s.name];
        if (!q.buffer) q.buffer = static_cast<char*>(calloc(1, TCP_RESOLVE_BYTES));
        if (!q.buffer) signal_error(ERR_LIMIT, 0, 0, "tcpsock", __LINE__);
        unsigned msg = 2048 + unsigned(s.name);
        bool host = s.name == NAME_LOCALADDR || s.name == NAME_REMOTEADDR;
        q.handle = host ? ws::WSAAsyncGetHostByName(tcp_window(), msg, q.name, q.buffer, TCP_RESOLVE_BYTES)
                        : ws::WSAAsyncGetServByName(tcp_window(), msg, q.name, r->socket_type ? "udp" : "tcp",
                                                    q.buffer, TCP_RESOLVE_BYTES);
        if (!q.handle) {
            tcp_socket_failed(r->socket, host ? "WSAAsyncGetHostByName" : "WSAAsyncGetServByName");
            return;
        }
    }
}

pocket* tcp_get_property(int n, int id) {
    tcp_socket_record* r = tcp_record(n);
    if (!r) return nullptr;
    int type;
    if (r->socket >= 0 && ws::socket_type(r->socket, &type) != 0) r->target = r->current = TS_CLOSED;
    uint32_t a;
    uint16_t p;
    switch (id) {
        case TP_LOCALADDR: case TP_LOCALPORT:
            if (r->socket < 0 || ws::getsockname(r->socket, &a, &p)) a = r->local_addr, p = r->local_port;
            return id == TP_LOCALADDR ? tcp_dotted_address(a) : int_scalar_from_i64(ntohs(p));
        case TP_REMOTEADDR: case TP_REMOTEPORT:
            if (r->socket < 0 || ws::getpeername(r->socket, &a, &p)) a = r->remote_addr, p = r->remote_port;
            return id == TP_REMOTEADDR ? tcp_dotted_address(a) : int_scalar_from_i64(ntohs(p));
        case TP_STYLE:
            if (r->style < 0 || r->style > 2) tcp_refuse(ERR_DOMAIN, "TCPSocket has illegal SocketStyle.");
            return narrow_string_array(r->style == STYLE_CHAR ? "Char" : r->style == STYLE_APL ? "Apl" : "Raw");
        case TP_LOCALADDRNAME: case TP_LOCALPORTNAME: case TP_REMOTEADDRNAME: case TP_REMOTEPORTNAME: {
            const char* name = r->names[id == TP_LOCALADDRNAME ? NAME_LOCALADDR : id == TP_LOCALPORTNAME ? NAME_LOCALPORT
                                        : id == TP_REMOTEADDRNAME ? NAME_REMOTEADDR : NAME_REMOTEPORT].name;
            return name ? narrow_string_array(name) : add_ref(shared_empty_char());
        }
        case TP_SOCKETTYPE:
            if (r->socket_type < 0 || r->socket_type > 1) tcp_refuse(ERR_DOMAIN, "TCPSocket has illegal SocketType.");
            return narrow_string_array(r->socket_type ? "Udp" : "Stream");
        case TP_SOCKETNUMBER:
            if (r->current == TS_NULL) tcp_refuse(ERR_DOMAIN, "Socket not open yet.");
            return int_scalar_from_i64(int32_t(r->socket));
        case TP_CURRENTSTATE: return narrow_string_array(state_names[r->current]);
        case TP_TARGETSTATE: return narrow_string_array(state_names[r->target]);
        case TP_ENCODING: {
            static const char* const names[] = {"None", "Morvane", "Unicode", "UTF-8"};
            if (r->encoding < 0 || r->encoding > 3) tcp_refuse(ERR_DOMAIN, "TCPSocket has illegal Encoding.");
            return narrow_string_array(names[r->encoding]);
        }
        default: return nullptr;
    }
}

bool tcp_lookup_pending(const tcp_socket_record* r) { return lookup_pending(r); }
