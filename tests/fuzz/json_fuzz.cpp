// Fuzz target: the JSON reader (7159⌶) in its three forms, and the writer
// (7160⌶) on what the namespace form read. The text arrives through ⍞ (a
// line feed becomes a space); the first byte chooses the form.
#include "session_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> in;
    append_text(in, "T\xe2\x86\x90\xe2\x8d\x9e\n");  // T←⍞
    for (size_t i = 1; i < size; i++) in.push_back(data[i] == '\n' ? ' ' : data[i]);
    in.push_back('\n');
    static const char* const forms[] = {"0", "1", "2"};
    // v←k(7159⌶)T ⋄ 7160⌶v
    append_text(in, std::string("v\xe2\x86\x90") + forms[data[0] % 3] + "(7159\xe2\x8c\xb6)T\n");
    append_text(in, "7160\xe2\x8c\xb6v");
    run_session_input(in.data(), in.size());
    return 0;
}
