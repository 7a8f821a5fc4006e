// Fuzz target: the array-stream reader behind 0(220⌶) and 0(2194⌶). The
// bytes after the first arrive through ⍞, one character per byte (U+0100
// plus the byte, so no byte ends the line), and are read back as a stream
// that follows the 223 and architecture bytes; the first byte chooses the
// plain stream or a compressed one. Every outcome must be a value or an
// error, never a crash.
#include <cstring>
#include <vector>
#include "session_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char head[] = "T\xe2\x86\x90\xe2\x8d\x9e\n";  // T←⍞
    // B←¯128+256|128+(⎕UCS T)-256
    static const char bytes[] =
        "B\xe2\x86\x90\xc2\xaf" "128+256|128+(\xe2\x8e\x95UCS T)-256\n";
    // {0::0 ⋄ 0(220⌶)¯33 ¯92,⍵}B   or   {0::0 ⋄ 0(2194⌶)⍵}B
    static const char plain[] =
        "{0::0 \xe2\x8b\x84 0(220\xe2\x8c\xb6)\xc2\xaf" "33 \xc2\xaf" "92,\xe2\x8d\xb5}B\n";
    static const char packed[] = "{0::0 \xe2\x8b\x84 0(2194\xe2\x8c\xb6)\xe2\x8d\xb5}B\n";
    std::vector<uint8_t> in(head, head + strlen(head));
    append_byte_line(in, data + 1, size - 1);
    in.insert(in.end(), bytes, bytes + strlen(bytes));
    const char* run = data[0] & 1 ? packed : plain;
    in.insert(in.end(), run, run + strlen(run));
    run_session_input(in.data(), in.size());
    return 0;
}
