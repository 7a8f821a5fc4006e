// Fuzz target: ⎕FIX of scripts, from a file and from a vector of lines. The
// input after the first byte is the script; the first byte chooses the
// file's extension and the form.
#include "session_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const extensions[] = {"apln", "aplc", "aplf", "aplo", "apli", "tavrel"};
    unsigned k = data[0];
    std::vector<uint8_t> in;
    if (k & 0x80) {
        // T←⎕UCS ¯256+⎕UCS ⍞, UTF-8 where it decodes, then ⎕FIX (⎕UCS 10)(≠⊆⊢)T
        append_text(in, "T\xe2\x86\x90\xe2\x8d\x9e\n");
        append_byte_line(in, data + 1, size - 1);
        append_text(in, "T\xe2\x86\x90\xe2\x8e\x95UCS \xc2\xaf" "256+\xe2\x8e\x95UCS T\n");
        append_text(in, "T\xe2\x86\x90{0::\xe2\x8d\xb5 \xe2\x8b\x84 'UTF-8'\xe2\x8e\x95UCS \xe2\x8e\x95UCS \xe2\x8d\xb5}T\n");
        append_text(in, "\xe2\x8e\x95" "FIX(\xe2\x8e\x95UCS 10)(\xe2\x89\xa0\xe2\x8a\x86\xe2\x8a\xa2)T\n");
    } else {
        std::string path = fuzz_file(std::string("s.") + extensions[k % 6], data + 1, size - 1);
        std::string form = k & 0x40 ? "2 " : "";
        append_text(in, form + "\xe2\x8e\x95" "FIX 'file://" + path + "'\n");
    }
    append_text(in, "\xe2\x8e\x95NL\xe2\x8d\xb3" "9");  // ⎕NL⍳9
    run_session_input(in.data(), in.size());
    return 0;
}
