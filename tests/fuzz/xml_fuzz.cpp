// Fuzz target: the ⎕XML reader with each whitespace option, and the writer
// on what it read. The text arrives through ⍞ with each byte kept (line
// feeds too); the first byte chooses the option.
#include "session_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> in;
    append_text(in, "T\xe2\x86\x90\xe2\x8d\x9e\n");  // T←⍞
    append_byte_line(in, data + 1, size - 1);
    // T←⎕UCS ¯256+⎕UCS T   then UTF-8 decoding where the bytes allow it
    append_text(in, "T\xe2\x86\x90\xe2\x8e\x95UCS \xc2\xaf" "256+\xe2\x8e\x95UCS T\n");
    append_text(in, "T\xe2\x86\x90{0::\xe2\x8d\xb5 \xe2\x8b\x84 'UTF-8'\xe2\x8e\x95UCS \xe2\x8e\x95UCS \xe2\x8d\xb5}T\n");
    static const char* const ws[] = {"Strip", "Trim", "Preserve"};
    // v←(⎕XML⍠'Whitespace' 'X')T ⋄ ⎕XML v
    append_text(in, std::string("v\xe2\x86\x90(\xe2\x8e\x95XML\xe2\x8d\xa0'Whitespace' '") + ws[data[0] % 3] + "')T\n");
    append_text(in, "\xe2\x8e\x95XML v");
    run_session_input(in.data(), in.size());
    return 0;
}
