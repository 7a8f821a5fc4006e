// Fuzz target: ⎕NGET decoding in every encoding. The input after the first
// byte is the file; the first byte chooses the encoding (or none, which
// detects it) and whether the text is split into lines.
#include "session_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string path = fuzz_file("t.txt", data + 1, size - 1);
    static const char* const encodings[] = {
        "",         "UTF-8",          "UTF-8-BOM",      "UTF-8-NOBOM",   "UTF-16LE",       "UTF-16BE",
        "UTF-16",   "UTF-16LE-NOBOM", "UTF-16BE-NOBOM", "UTF-32LE",      "UTF-32BE",       "UTF-32",
        "UTF-32LE-NOBOM", "UTF-32BE-NOBOM", "ASCII",    "Windows-1252",
    };
    unsigned k = data[0];
    std::string e = encodings[k % 16];
    std::string file = "'" + path + "'" + (e.empty() ? "" : " '" + e + "'");
    std::string lines = k & 0x10 ? " 1" : "";
    std::vector<uint8_t> in;
    // r←⎕NGET ('…' 'enc') 1 ⋄ ⎕UCS∊1⊃r
    append_text(in, "r\xe2\x86\x90\xe2\x8e\x95NGET (" + file + ")" + lines + "\n");
    append_text(in, "\xe2\x8e\x95UCS\xe2\x88\x8a" "1\xe2\x8a\x83r\n");
    append_text(in, "1\xe2\x86\x93r");  // 1↓r
    run_session_input(in.data(), in.size());
    return 0;
}
