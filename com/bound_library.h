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
// The Bitmap object (with a picture) the ToolboxBitmap of ActiveXControl k
// names, 0 when none: such controls take toolbox bitmap numbers from 1000
// in object order, both where the bitmaps are stored and where they are registered.
int activex_toolbox_bitmap_object(int k);
// The packed pictures of those bitmaps as payload items numbered from
// 1000, at most room of them, followed by the item naming their controls'
// classes in the same order (its bytes in classes, room 16 each); their count. Never fails.
int insert_toolbox_bitmaps(bound_item_data* items, int room, uint8_t* classes);
// Makes the binder hand its COM kinds to the builders above.
void bound_library_install();
