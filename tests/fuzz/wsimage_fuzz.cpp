// Fuzz target: the workspace image reader, through )XLOAD, )COPY and ⎕CY.
// The input patches an image the interpreter saved itself (see
// patched_copy), so damage reaches deep into a well-formed file; the first
// byte chooses the reader. The loaded names are then displayed.
#include "session_driver.h"

namespace {

// The image every input patches: names of each kind, nested values, a
// namespace that refers to itself.
const std::string& base_image() {
    static std::string image;
    if (image.empty()) {
        std::string make =
            "'ns' \xe2\x8e\x95NS ''\n"                                  // 'ns' ⎕NS ''
            "ns.v\xe2\x86\x90\xe2\x8d\xb3" "50\n"                        // ns.v←⍳50
            "ns.me\xe2\x86\x90ns\n"                                      // ns.me←ns
            "f\xe2\x86\x90{\xe2\x8d\xba+\xe2\x8d\xb5}\n"                 // f←{⍺+⍵}
            "\xe2\x8e\x95" "FX 'r\xe2\x86\x90g y' 'r\xe2\x86\x90y,y'\n"  // ⎕FX 'r←g y' 'r←y,y'
            "x\xe2\x86\x90(\xe2\x8d\xb3" "20)(\xe2\x8a\x82'abc')(2 3\xe2\x8d\xb4'xyzuvw')1.5(2*40)(0J1)\n"
            "y\xe2\x86\x90+/\n"                                          // y←+/
            "\xe2\x8e\x95SAVE '" + fuzz_folder() + "/base'\n";
        run_session_input(reinterpret_cast<const uint8_t*>(make.data()), make.size());
        image = fuzz_file_bytes(fuzz_folder() + "/base.tws");
        if (image.empty()) abort();
    }
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string image = patched_copy(base_image(), data + 1, size - 1);
    std::string path = fuzz_file("w.tws", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    path.resize(path.size() - 4);
    std::vector<uint8_t> in;
    switch (data[0] % 3) {
        case 0: append_text(in, ")XLOAD " + path + "\n"); break;
        case 1: append_text(in, ")COPY " + path + "\n"); break;
        // (↑'x' 'ns' 'g') ⎕CY 'path'  (some names, one to a row)
        default:
            append_text(in, "(\xe2\x86\x91'x' 'ns' 'g') \xe2\x8e\x95" "CY '" + path + "'\n");
            break;
    }
    // ⍴⎕NL⍳9 ⋄ {0::0 ⋄ ≢⍕⍎⍵}¨↓⎕NL 2 9 ⋄ ⎕CR¨↓⎕NL 3
    append_text(in,
                "\xe2\x8d\xb4\xe2\x8e\x95NL\xe2\x8d\xb3" "9\n"
                "{0::0 \xe2\x8b\x84 \xe2\x89\xa2\xe2\x8d\x95\xe2\x8d\x8e\xe2\x8d\xb5}\xc2\xa8\xe2\x86\x93\xe2\x8e\x95NL 2 9\n"
                "\xe2\x8e\x95" "CR\xc2\xa8\xe2\x86\x93\xe2\x8e\x95NL 3");
    run_session_input(in.data(), in.size());
    return 0;
}
