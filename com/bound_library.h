// The binder's COM kinds: OCX and in-process server files made from the
// host library, and registration of out-of-process servers.
#pragma once
#include <cstdint>

#include "bound.h"

// The stub copied to the target: the host library in the installation folder.
#define BOUND_STUB_NAME "libtavrel.so"
// The export a bound library registers itself through: 0 on success.
#define BOUND_REGISTER_EXPORT "TavrelRegisterServer"
typedef int (*bound_register_fn)(uint32_t how);

// Kinds 0 and 1: 1 made and registered, 0 failed (a Status error line says why).
int bind_com_library(const bind_com_request* request);
// Kind 4: the OLEServers registered as servers of the request's program; -1.
int bind_out_of_process(const bind_com_request* request);
// The workspace's type-library file as an item read from an open
// descriptor; the file itself is deleted. 0 when it cannot be read.
int insert_type_library(bound_item_data* item);
// Makes the binder hand its COM kinds to the builders above.
void bound_library_install();
