// The workspace preconditions' view of the exported servers: a server whose
// class object or running object is registered has clients that may reach it.
#include "live_servers.h"
#include "ole_server.h"
#include "ws_precond.h"
#include "../gui/gui_model.h"

int first_live_server_object() {
    for (int n = 2, end = gui_object_limit(); n < end; n++) {
        const server_part* p = ole_server_part(n);
        if (p && p->server && p->server->registration) return n;
    }
    return 0;
}

void live_servers_install() { ole_client_count_hook = first_live_server_object; }
