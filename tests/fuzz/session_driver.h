// Runs session input inside the fuzz targets: the interpreter is started once
// and each input is fed, line by line, through the console reader to the
// tokeniser and the evaluator, with the workspace cleared before it.
#pragma once
#include <cstddef>
#include <cstdint>

// Feeds the bytes as session lines (a line feed ends each; one is added at
// the end). Output is discarded; errors are expected, crashes are not.
void run_session_input(const uint8_t* data, size_t size);
