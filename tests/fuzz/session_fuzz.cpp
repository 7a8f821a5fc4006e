// Fuzz target: bytes as session lines, through the console's UTF-8 reader,
// the tokeniser and the evaluator.
#include "session_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    run_session_input(data, size);
    return 0;
}
