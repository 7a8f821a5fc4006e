// Whether the workspace serves COM clients: what refuses a load or a clear
// while OLE clients are attached.
#pragma once

// The first OLEServer or ActiveXControl registered as a live server; 0 when none.
int first_live_server_object();
void live_servers_install();
