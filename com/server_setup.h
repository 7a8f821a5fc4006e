// Exported objects' COM side once set up: class objects, and the object that
// serves each client by the RunMode.
#pragma once
#include "../platform/com/com_types.h"

// An instance keeps its namespace through its object, as a value kept with
// it under an id no property uses; letting it go closes the instance.
constexpr int SERVER_KEPT_NAMESPACE_ID = 100001;

// Set while an instance's GUI object is made: no class object is registered.
extern int creating_instance;

// The object that serves a new client of object n, its inner unknown in
// *out (not counted); 0 when none can be had.
int server_instance_for(int n, IUnknown** out, IUnknown* outer);

// Makes room for a copy of the namespace (read before anything moves): a block of twice its size in bytes and 2048 words
// more is taken and left free where the next allocations look first. False,
// never an error, when the namespace is empty or the workspace has no room.
struct pocket;
bool server_reserve_space(pocket* ns);

// The workspace's library file has been written again: what was read from
// the one before goes (the servers' copies, the DISPIDs clients were told),
// the workspace's OLEClients read the new one, and the old record is unloaded
// once nobody else holds it.
void server_libraries_written();

// Fills the OLEServer module's hooks: set-up, release and event DISPIDs.
void server_setup_install();
