// Unloading every type library when the workspace is cleared or replaced.
#pragma once

// Nothing while the first library of the list is held; otherwise the OLE
// objects' cached type information goes and every library is unloaded.
void type_libraries_release();
