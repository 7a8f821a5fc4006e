// Fuzz target: the component file reader. The input patches a file the
// interpreter wrote itself (see patched_copy), then the file is tied, its
// components read and displayed, untied and checked with ⎕FCHK; the first
// byte chooses a shared or exclusive tie. Writes are stamped with a fixed
// time, so that the base file and what is displayed of it are the same on
// every run.
#include "cfile.h"
#include "session_driver.h"

namespace {

// Components of several kinds, one replaced and one dropped so that the
// file holds free space and history.
const std::string& base_file() {
    static std::string file;
    if (file.empty()) {
        cf_fixed_clock = 1577934245;  // 2020-01-02 03:04:05
        std::string f = "'" + fuzz_folder() + "/base'";
        std::string make =
            "t\xe2\x86\x90" + f + " \xe2\x8e\x95" "FCREATE 0\n"                   // t←'…' ⎕FCREATE 0
            "(\xe2\x8d\xb3" "10)\xe2\x8e\x95" "FAPPEND t\n"                         // (⍳10)⎕FAPPEND t
            "'abc'(2 2\xe2\x8d\xb4\xe2\x8d\xb3" "4)\xe2\x8e\x95" "FAPPEND t\n"      // 'abc'(2 2⍴⍳4)⎕FAPPEND t
            "(1.5 0J1(\xe2\x8a\x82'x'))\xe2\x8e\x95" "FAPPEND t\n"                  // (1.5 0J1(⊂'x'))⎕FAPPEND t
            "(1000\xe2\x8d\xb4'long')\xe2\x8e\x95" "FAPPEND t\n"
            "'new'\xe2\x8e\x95" "FREPLACE t 2\n"                                    // 'new'⎕FREPLACE t 2
            "\xe2\x8e\x95" "FDROP t 1\n"                                            // ⎕FDROP t 1
            "\xe2\x8e\x95" "FUNTIE t\n";
        run_session_input(reinterpret_cast<const uint8_t*>(make.data()), make.size());
        file = fuzz_file_bytes(fuzz_folder() + "/base.tcf");
        if (file.empty()) abort();
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes = patched_copy(base_file(), data + 1, size - 1);
    std::string path = fuzz_file("c.tcf", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::string name = "'" + path.substr(0, path.size() - 4) + "'";
    std::vector<uint8_t> in;
    // t←'…' ⎕FTIE 0 (or ⎕FSTIE)
    append_text(in, "t\xe2\x86\x90" + name + (data[0] & 1 ? " \xe2\x8e\x95" "FSTIE 0\n" : " \xe2\x8e\x95" "FTIE 0\n"));
    append_text(in,
                "\xe2\x8e\x95" "FSIZE t\n"                                          // ⎕FSIZE t
                // {0::⍬ ⋄ ⎕FRDCI t ⍵}¨⍳6
                "{0::\xe2\x8d\xac \xe2\x8b\x84 \xe2\x8e\x95" "FRDCI t \xe2\x8d\xb5}\xc2\xa8\xe2\x8d\xb3" "6\n"
                // {0::⍬ ⋄ ⍕⎕FREAD t ⍵}¨⍳6
                "{0::\xe2\x8d\xac \xe2\x8b\x84 \xe2\x8d\x95\xe2\x8e\x95" "FREAD t \xe2\x8d\xb5}\xc2\xa8\xe2\x8d\xb3" "6\n"
                "\xe2\x8e\x95" "FUNTIE t\n");
    append_text(in, "\xe2\x8e\x95" "FCHK " + name);                               // ⎕FCHK '…'
    run_session_input(in.data(), in.size());
    return 0;
}
