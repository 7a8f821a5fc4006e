// Functions, dfns, derived functions and namespaces in streams of another
// machine: a value serialised here is laid out again as a big-endian or
// 32-bit interpreter writes it and read back by the interpreter; and such
// values stored in a file of 32-bit addresses come back as they went.
#include <gtest/gtest.h>
#include "script_run.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "temp_root.h"

namespace stream_foreign_objects_test {

namespace {

std::string temp_dir() {
    return test_support::make_temp_folder("tavrel_sfo_");
}

std::vector<uint8_t> file_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The native stream re-encoded, image by image, as the other machine lays
// it out: every word in its order and width, a name's 16-bit units each in
// its order (two to a 4-byte word), an array's elements each in its order.
struct encoder {
    const uint8_t* in;
    size_t at;
    bool swap, narrow;
    std::vector<uint8_t> out;

    uint64_t next() {
        uint64_t v;
        memcpy(&v, in + at, 8);
        at += 8;
        return v;
    }
    uint64_t peek() const {
        uint64_t v;
        memcpy(&v, in + at, 8);
        return v;
    }
    void put_word(uint64_t v) {
        uint8_t b[8];
        unsigned w = narrow ? 4 : 8;
        memcpy(b, &v, 8);
        if (swap)
            for (unsigned i = 0; i < w / 2; i++) std::swap(b[i], b[w - 1 - i]);
        out.insert(out.end(), b, b + w);
    }
    void put_units(const std::vector<uint16_t>& u) {
        for (uint16_t x : u) {
            if (swap) x = uint16_t(x >> 8 | x << 8);
            out.push_back(uint8_t(x)), out.push_back(uint8_t(x >> 8));
        }
    }
    void name(uint64_t n, uint64_t flags) {
        std::vector<uint16_t> units((n - 3) * 4);
        memcpy(units.data(), in + at, units.size() * 2);
        at += units.size() * 2;
        if (narrow) {
            size_t length = 0;
            while (units[length]) length++;
            units.assign(units.begin(), units.begin() + length);
            units.resize((length + 2) / 2 * 2, 0);
        }
        put_word(3 + units.size() * 2 / (narrow ? 4 : 8)), put_word(flags);
        put_units(units);
    }
    void array(uint64_t n, uint64_t flags) {
        unsigned kind = flags & 0xF, rank = (flags >> 4) & 0xF, type = (flags >> 8) & 0xF;
        uint64_t shape[15], count = 1;
        for (unsigned i = 0; i < rank; i++) count *= (shape[i] = next());
        if (kind == 7) {
            put_word(n), put_word(flags);
            for (unsigned i = 0; i < rank; i++) put_word(shape[i]);
            for (uint64_t i = 0; i < (count ? count : 1); i++) image();
            return;
        }
        // bits per element: Boolean 1, 8-bit 8, 16-bit 16, 32-bit 32, float 64, complex 128
        static const unsigned bits[16] = {8, 1, 8, 16, 32, 64, 64, 8, 16, 32, 128, 128, 128, 64, 0, 0};
        uint64_t used = (count * bits[type] + 7) / 8, unit = narrow ? 4 : 8;
        uint64_t kept = (used + unit - 1) / unit * unit;
        put_word(3 + rank + kept / unit), put_word(flags);
        for (unsigned i = 0; i < rank; i++) put_word(shape[i]);
        std::vector<uint8_t> data(in + at, in + at + kept);
        at += (n - 3 - rank) * 8;
        unsigned w = bits[type] >= 8 ? bits[type] / 8 : 1;
        if (type == 10) w = 8;  // complex: two floats
        if (swap && w > 1)
            for (size_t i = 0; i + w <= used; i += w)
                for (unsigned k = 0; k < w / 2; k++) std::swap(data[i + k], data[i + w - 1 - k]);
        out.insert(out.end(), data.begin(), data.end());
    }
    void record(uint64_t n, uint64_t flags) {
        put_word(n), put_word(flags);
        switch (flags & 0xFFFF) {
        case 0x50D5: {  // a marker: 0 introduces the namespace or dfn that follows
            uint64_t v = next();
            put_word(v);
            if (v) return;
            uint64_t rn = next(), rf = next();
            put_word(rn), put_word(rf);
            if ((rf & 0xFFFF) == 0x5145) {
                put_word(next());  // unnamed
                return image();    // its lines
            }
            put_word(next());  // the namespace's word count
            uint64_t f = next();
            put_word(f);
            if (f & 0x100) return;  // the null object
            while (peek()) image(), image();  // each name, then its value
            put_word(next());
            image(), image();  // its name and display form
            return;
        }
        case 0x50F5: return image();  // a reference: its namespace
        }
        switch (flags & 0xF) {
        case 3:  // a function: its lines, its fix time, then (13 words) its source's lines and their range
            image();
            put_word(next());
            if (n == 13) {
                image();
                put_word(next());
                put_word(next());
            }
            return;
        case 9: {  // a derived function: three words, the items they mark after them
            uint64_t w[3] = {next(), next(), next()};
            for (uint64_t x : w) put_word(x);
            for (uint64_t x : w)
                if (x == ~uint64_t(0)) image();
            return;
        }
        }
        FAIL() << "unexpected image flags " << flags;
    }
    void image() {
        uint64_t n = next();
        if (n == 0) return put_word(0);
        uint64_t flags = next();
        unsigned kind = flags & 0xF;
        if (kind == 0) {  // the stream header, then the value
            uint64_t c = next();
            put_word(n), put_word(flags), put_word(c);
            for (uint64_t i = 0; i < c; i++) put_word(next());
            return image();
        }
        if (kind == 1) return name(n, flags);
        if (kind == 7 || kind == 15) return array(n, flags);
        record(n, flags);
    }
};

const char* const make_values =
    "∇r←a plus b\nr←a+b\n∇\n"
    "'ns'⎕NS''\nns.v←'abc' (⍳5) (2 2⍴1.5)\nns.f←{⍺×⍵}\nns.⎕FX 'r←a g b' 'r←a+b'\nns.sum←+/\nns.ip←+.×\n"
    "'ns.sub'⎕NS''\nns.sub.w←42\nns.sub.up←ns\nns.ref←ns.sub\nns.∆long_name_for_a_value←⎕UCS 9045 128512\n"
    "s←+/ ⋄ i←+.× ⋄ d←{⍵+1}\n"
    "v←(⎕OR 'ns') 'x' 7 (⎕OR 'plus') (⎕OR 's') (⎕OR 'i') (⎕OR 'd')\n";

const char* const check_values =
    "ns←⊃w ⋄ ns.⎕NL ⍳9\n"
    "ns.v≡'abc' (⍳5) (2 2⍴1.5)\n"
    "(3 ns.f 4) (1 ns.g 2) (ns.sum ⍳4) ((2 2⍴1) ns.ip 2 2⍴1) ns.sub.w\n"
    "(ns.sub.up≡ns) (ns.ref≡ns.sub) (2 3⊃¨⊂w)\n"
    "ns.∆long_name_for_a_value≡⎕UCS 9045 128512\n"
    "ns.⎕NR 'g'\n"
    "⍕¨3↓w\n";

}  // namespace

TEST(ForeignStreamObjects, NamespacesAndDefinitionsOfAnotherMachineReadAsWritten) {
    std::string d = temp_dir();
    std::string made = run_script(d, std::string(make_values) +
                                         "t←'" + d + "/native' ⎕NCREATE 0\n"
                                         "(1(220⌶)v) ⎕NAPPEND t 83 ⋄ ⎕NUNTIE t\n");
    ASSERT_EQ(made, "");
    std::vector<uint8_t> native = file_bytes(d + "/native");
    ASSERT_GT(native.size(), 2u);
    ASSERT_EQ(native[0], 223);
    ASSERT_EQ(native[1], 0xA4);
    // the same checks on the value read natively give the answer to expect
    std::string reader = std::string(make_values) + "w←0(220⌶)1(220⌶)v\n" + check_values;
    std::string expected = run_script(d, reader);
    ASSERT_EQ(expected.find("ERROR"), std::string::npos) << expected;
    for (bool swap : {false, true})
        for (bool narrow : {false, true}) {
            if (!swap && !narrow) continue;
            encoder e{native.data() + 2, 0, swap, narrow, {}};
            e.image();
            ASSERT_EQ(e.at, native.size() - 2);
            std::vector<uint8_t> foreign = {223, uint8_t(0xA4 ^ (swap ? 0x80 : 0) ^ (narrow ? 0x20 : 0))};
            foreign.insert(foreign.end(), e.out.begin(), e.out.end());
            {
                std::ofstream out(d + "/foreign", std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(foreign.data()), std::streamsize(foreign.size()));
            }
            std::string out = run_script(d, "∇r←a plus b\nr←a+b\n∇\n"
                                            "t←'" + d + "/foreign' ⎕NTIE 0\n"
                                            "w←0(220⌶)⎕NREAD t 83 ¯1 ⋄ ⎕NUNTIE t\n" +
                                                check_values);
            EXPECT_EQ(out, expected) << "swap " << swap << " narrow " << narrow;
            // a stream cut short anywhere is refused, never read past its end
            for (size_t cut : {size_t(3), foreign.size() / 3, foreign.size() / 2, foreign.size() - 1}) {
                std::ofstream trunc(d + "/foreign", std::ios::binary | std::ios::trunc);
                trunc.write(reinterpret_cast<const char*>(foreign.data()), std::streamsize(cut));
                trunc.close();
                std::string r = run_script(d, "t←'" + d + "/foreign' ⎕NTIE 0\n"
                                              "w←0(220⌶)⎕NREAD t 83 ¯1 ⋄ ⎕NUNTIE t\n");
                EXPECT_NE(r.find("DOMAIN ERROR"), std::string::npos) << "cut " << cut << ": " << r;
            }
        }
    std::system(("rm -rf " + d).c_str());
}

}  // namespace stream_foreign_objects_test
