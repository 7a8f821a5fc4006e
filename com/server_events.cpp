// 4 ⎕NQ on an exported object: the event goes to each connected client in
// turn, newest first, unless the container froze the object's events.
#include "server_events.h"
#include "connection_points.h"
#include "live_servers.h"
#include "ole_client.h"
#include "server_end.h"
#include "server_iids.h"
#include "server_objects.h"
#include "server_setup.h"
#include "../gui/gui_model.h"

DISPID (*server_event_dispid_hook)(int n, const char16_t* name) = nullptr;
extern bool (*nq_server_event_hook)(bool wanted);   // quad_nq.cpp

namespace {

bool is_server_object(int n) {
    int c = gui_class_of(n);
    return c == GC_OLESERVER || c == GC_ACTIVEXCONTROL;
}

// The connection that follows the one with this cookie: the list runs newest
// first, so it is the one with the largest smaller cookie. Found afresh after
// each call, since a client may unadvise while its call runs.
point_connection* connection_after(connection_point* p, uint32_t cookie) {
    point_connection* best = nullptr;
    for (point_connection* c = p->connections; c; c = c->next)
        if (c->cookie < cookie && (!best || c->cookie > best->cookie)) best = c;
    return best;
}

constexpr int EVENT_NAME_UNITS = 256;

// 4 ⎕NQ whose object is an exported one: fires the named event. false when
// the message is for another object, which the ordinary path then serves.
bool nq_fire(bool wanted) {
    word m = Rarg.pocket;
    if (!is_pocket_word(m) || pocket_kind_of(as_pocket(m)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(m)) != 1 ||
        pocket_element_count(as_pocket(m)) < 2)
        return false;
    int n = gui_object_of_value(gui_items(m)[0]);
    if (!n || !is_server_object(n)) return false;
    word e = gui_items(m)[1];
    if (!gui_is_text(e) || pocket_rank(as_pocket(e)) > 1) return false;
    uint64_t k = pocket_element_count(as_pocket(e));
    if (k == 0 || k >= EVENT_NAME_UNITS) return false;
    char32_t t[EVENT_NAME_UNITS];
    gui_text(e, t, EVENT_NAME_UNITS);
    char16_t name[EVENT_NAME_UNITS];
    for (uint64_t i = 0; i < k; i++) name[i] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    name[k] = 0;
    DISPID id = server_event_dispid_hook ? server_event_dispid_hook(n, name) : -1;
    if (id == -1) return false;
    release_register(Larg);
    fire_server_event(n, name, id);
    (void)wanted;
    return true;
}

}  // namespace

HRESULT fire_server_event(int n, const char16_t* name, DISPID id) {
    if (!is_server_object(n)) return 0;
    IUnknown* u = server_object_unknown(n);
    void* got = nullptr;
    if (!u || FAILED(u->QueryInterface(IID_IConnectionPoint, &got)) || !got) return 0;
    connection_point* p = as_connection_point(got);
    HRESULT result = 0;
    // frozen events are dropped, not kept for later
    if (p && !p->events_frozen) {
        point_connection* c = p->connections;
        while (c) {
            uint32_t cookie = c->cookie;   // c may be gone once its call returns
            if (c->sink) {
                release_register(Rslt);
                word out = 0;
                result = ole_call_member(n, static_cast<IDispatch*>(static_cast<void*>(c->sink)), name, id,
                                         DISPATCH_METHOD, &Rarg.pocket, 2, &out,
                                         2 | CALL_ARGS_HELD | CALL_RESULT_ONLY);
                if (SUCCEEDED(result) && out) Rslt.pocket = out;
                else if (out) release_slot(&out);
            }
            c = connection_after(p, cookie);
        }
    }
    static_cast<IUnknown*>(got)->Release();
    return result;
}

void server_events_install() {
    nq_server_event_hook = nq_fire;
    server_end_install();
    server_setup_install();
    live_servers_install();
}
