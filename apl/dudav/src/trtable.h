// Output translate tables read from definition files (".TOT"): located per
// output stream, compiled into the tables the output streams translate with.
#pragma once
#include <cstddef>
#include "outstream.h"

// At start-up: the table of every stream 1 to 31 but 3 and 4 that names a
// file. A definition error is reported on standard error ("Stream n: …")
// and ends the interpreter with exit code 1.
void load_stream_tables();
// Compiles the table file at path for stream n; null when it cannot be
// opened. Errors end the interpreter as above.
output_table* compile_table_file(int stream, const char* path);
