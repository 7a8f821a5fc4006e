// Fuzz target: ⍎ of arbitrary text. The text arrives through ⍞ (so it is
// decoded as the console decodes input) and is then executed.
#include <cstring>
#include <vector>
#include "session_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char head[] = "T\xe2\x86\x90\xe2\x8d\x9e\n";  // T←⍞
    static const char tail[] = "\n\xe2\x8d\x8eT";               // ⍎T
    std::vector<uint8_t> in(head, head + strlen(head));
    // one line of text: a line feed would end the ⍞ input early
    for (size_t i = 0; i < size; i++) in.push_back(data[i] == '\n' ? ' ' : data[i]);
    in.insert(in.end(), tail, tail + strlen(tail));
    run_session_input(in.data(), in.size());
    return 0;
}
