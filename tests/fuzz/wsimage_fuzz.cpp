// Fuzz target: the workspace image reader, through )XLOAD, )COPY and ⎕CY.
// The input patches an image the interpreter saved itself (see
// patched_copy), so damage reaches deep into a well-formed file; the first
// byte chooses the image and the reader. The loaded names are then
// displayed, and the functions, members and suspended lines used.
#include <cstdio>
#include <cstdlib>
#include "error.h"
#include "session_driver.h"

namespace {

// A system error is a fault found: the interpreter's own report would end in
// the driver's leave hook, which takes it for an input used up.
void system_error_found(int code) {
    if (code == 995) return;  // an exception in outside code, which a caller may take
    fprintf(stderr, "system error %d\n", code);
    abort();
}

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

// The second image: besides, a class with a constructor, an instance of it
// and a suspended function, so that the state indicator is saved too.
const std::string& rich_image() {
    static std::string image;
    if (image.empty()) {
        std::string make =
            "'ns' \xe2\x8e\x95NS ''\n"                                  // 'ns' ⎕NS ''
            "ns.v\xe2\x86\x90\xe2\x8d\xb3" "50\n"                        // ns.v←⍳50
            "f\xe2\x86\x90{\xe2\x8d\xba+\xe2\x8d\xb5}\n"                 // f←{⍺+⍵}
            "\xe2\x8e\x95" "FX 'r\xe2\x86\x90g y;t' 'r\xe2\x86\x90y,y'\n"  // ⎕FX 'r←g y;t' 'r←y,y'
            "y\xe2\x86\x90+/\n"                                          // y←+/
            // ⎕FIX ':Class K' ':Field Public v←0' '∇ make n' ':Implements Constructor' ':Access Public' 'v←n' '∇' ':EndClass'
            "\xe2\x8e\x95" "FIX ':Class K' ':Field Public v\xe2\x86\x90" "0' '\xe2\x88\x87 make n' "
            "':Implements Constructor' ':Access Public' 'v\xe2\x86\x90n' '\xe2\x88\x87' ':EndClass'\n"
            "k\xe2\x86\x90\xe2\x8e\x95NEW K 3\n"                           // k←⎕NEW K 3
            "\xe2\x8e\x95" "FX 'r\xe2\x86\x90Sus x' 'r\xe2\x86\x90x\xc3\xb7" "0'\n"  // ⎕FX 'r←Sus x' 'r←x÷0'
            "Sus 5\n"
            "\xe2\x8e\x95SAVE '" + fuzz_folder() + "/rich'\n";
        run_session_input(reinterpret_cast<const uint8_t*>(make.data()), make.size());
        image = fuzz_file_bytes(fuzz_folder() + "/rich.tws");
        if (image.empty()) abort();
    }
    return image;
}

// First bytes that choose the second image (no seed of the first image's
// corpus starts so).
bool chooses_rich(uint8_t first) { return first >= 0xC0 && first < 0xFF; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    system_error_hook = system_error_found;
    std::string image = patched_copy(chooses_rich(data[0]) ? rich_image() : base_image(), data + 1, size - 1);
    std::string path = fuzz_file("w.tws", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    path.resize(path.size() - 4);
    std::vector<uint8_t> in;
    switch (data[0] % 3) {
        case 0: append_text(in, ")XLOAD " + path + "\n"); break;
        case 1: append_text(in, ")COPY " + path + "\n"); break;
        // (↑'x' 'ns' 'g') ⎕CY 'path'  (some names, one to a row); of the
        // second image (↑'ns' 'g' 'y' 'f' 'k' 'K')
        default:
            append_text(in, chooses_rich(data[0]) ? "(\xe2\x86\x91'ns' 'g' 'y' 'f' 'k' 'K') \xe2\x8e\x95" "CY '"
                                                  : "(\xe2\x86\x91'x' 'ns' 'g') \xe2\x8e\x95" "CY '");
            append_text(in, path + "'\n");
            break;
    }
    // ⍴⎕NL⍳9 ⋄ {0::0 ⋄ ≢⍕⍎⍵}¨↓⎕NL 2 9 ⋄ ⎕CR¨↓⎕NL 3
    append_text(in,
                "\xe2\x8d\xb4\xe2\x8e\x95NL\xe2\x8d\xb3" "9\n"
                "{0::0 \xe2\x8b\x84 \xe2\x89\xa2\xe2\x8d\x95\xe2\x8d\x8e\xe2\x8d\xb5}\xc2\xa8\xe2\x86\x93\xe2\x8e\x95NL 2 9\n"
                "\xe2\x8e\x95" "CR\xc2\xa8\xe2\x86\x93\xe2\x8e\x95NL 3\n");
    // what needs a call or a member read: g 1 ⋄ y 1 2 3 ⋄ 1 f 2 ⋄ ns.v ⋄ ns.me.v ⋄ k.v ⋄ (⎕NEW K 4).v ⋄ )SI ⋄ Sus 1;
    // and the constants every workspace holds, which primitives hand out: (⊂'')(⊂⍬)
    append_text(in,
                "(\xe2\x8a\x82'')(\xe2\x8a\x82\xe2\x8d\xac)\n"
                "g 1\n"
                "y 1 2 3\n"
                "1 f 2\n"
                "ns.v\n"
                "ns.me.v\n"
                "k.v\n"
                "(\xe2\x8e\x95NEW K 4).v\n"
                ")SI\n"
                "Sus 1\n");
    run_session_input(in.data(), in.size());
    return 0;
}
