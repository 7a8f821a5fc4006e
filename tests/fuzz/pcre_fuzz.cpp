// Fuzz target: ⎕R and ⎕S, their patterns, replacement and transformation
// texts and options. The input holds pattern, replacement and subject
// separated by zero bytes; each arrives through ⍞ with every byte kept. The
// first byte chooses the options and whether the subject is split into
// lines.
#include <cstring>
#include "session_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    const uint8_t* field[3];
    size_t length[3];
    for (int f = 0; f < 3; f++) {
        const uint8_t* z = f < 2 ? static_cast<const uint8_t*>(memchr(p, 0, size_t(end - p))) : nullptr;
        const uint8_t* stop = z ? z : end;
        field[f] = p;
        length[f] = size_t(stop - p);
        p = z ? z + 1 : end;
    }
    static const char* const names[] = {"P", "R", "S"};
    std::vector<uint8_t> in;
    for (int f = 0; f < 3; f++) {
        append_text(in, std::string(names[f]) + "\xe2\x86\x90\xe2\x8d\x9e\n");  // X←⍞
        append_byte_line(in, field[f], length[f]);
        // X←⎕UCS ¯256+⎕UCS X
        append_text(in, std::string(names[f]) + "\xe2\x86\x90\xe2\x8e\x95UCS \xc2\xaf" "256+\xe2\x8e\x95UCS " +
                            names[f] + "\n");
    }
    unsigned k = data[0];
    if (k & 1) append_text(in, "S\xe2\x86\x90(\xe2\x8e\x95UCS 10)(\xe2\x89\xa0\xe2\x8a\x86\xe2\x8a\xa2)S\n");  // S←(⎕UCS 10)(≠⊆⊢)S
    static const char* const options[] = {
        "",
        "\xe2\x8d\xa0'IC' 1",
        "\xe2\x8d\xa0'Mode' 'M'",
        "\xe2\x8d\xa0'Mode' 'D' \xe2\x8d\xa0'DotAll' 1",
        "\xe2\x8d\xa0'UCP' 1 \xe2\x8d\xa0'Greedy' 0",
        "\xe2\x8d\xa0'OM' 1 \xe2\x8d\xa0'Optimise' 0",
        "\xe2\x8d\xa0'ML' 3 \xe2\x8d\xa0'EOL' 'LF'",
        "\xe2\x8d\xa0'ResultText' 'Nested'",
    };
    std::string opt = options[(k >> 1) % 8];
    if (k & 0x10) append_text(in, "(P \xe2\x8e\x95R R" + opt + ")S\n");                 // (P ⎕R R⍠…)S
    else append_text(in, "(P \xe2\x8e\x95S R" + opt + ")S\n");                           // (P ⎕S R⍠…)S
    append_text(in, "(P \xe2\x8e\x95S 0 1 2 3" + opt + ")S");                            // (P ⎕S 0 1 2 3⍠…)S
    run_session_input(in.data(), in.size());
    return 0;
}
