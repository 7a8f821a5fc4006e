// Component files of the other byte order: a file the interpreter wrote is
// turned here, field by field, into the form a big-endian machine gives it,
// then tied, read, changed and checked by the interpreter.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The component checksum (this build's own routine).
void checksum_reset();
void checksum_add(const void* bytes, uint64_t length);
uint32_t checksum_value();

namespace {

std::string run_script(const std::string& dir, const std::string& text) {
    std::string path = dir + "/script";
    {
        std::ofstream f(path);
        f << text << ")off\n";
    }
    std::string out;
    FILE* p = popen((std::string(TAVREL_PROGRAM) + " -script " + path + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

struct file_image {
    std::vector<uint8_t> b;
    uint64_t get(uint64_t at, unsigned w) const {
        uint64_t v = 0;
        memcpy(&v, b.data() + at, w);
        return v;
    }
    void reverse(uint64_t at, unsigned w) {
        for (unsigned i = 0, j = w - 1; i < j; i++, j--) std::swap(b[at + i], b[at + j]);
    }
};

// The header's multi-byte fields (offset, width) of the large layout; the
// owner word (68) and the update mark (96) are handled apart.
const unsigned header_fields[][2] = {{8, 4},   {12, 4},  {16, 4},  {20, 4},  {24, 8},  {32, 8},  {40, 8},
                                     {48, 8},  {56, 8},  {72, 8},  {80, 8},  {88, 8},  {100, 4}, {104, 8},
                                     {112, 8}, {120, 8}, {128, 8}, {136, 8}, {144, 8}, {152, 8}, {160, 8},
                                     {168, 8}, {176, 8}, {184, 8}, {192, 8}, {200, 4}};

void swap_record_trailer(file_image& f, uint64_t address, bool checksums) {
    uint64_t length = f.get(address, 4) | f.get(address + 8, 4) << 32;
    if (!checksums) return;
    uint64_t trailer = address + 24 + length - 80;
    f.reverse(trailer + 64, 4);  // component number
    f.reverse(trailer + 72, 8);  // serial
    // the checksum covers the number: summed again, stored high byte first
    checksum_reset();
    checksum_add(f.b.data() + address, 24 + length - 12);
    uint32_t x = checksum_value();
    for (int i = 0; i < 4; i++) f.b[trailer + 68 + i] = uint8_t(x >> (24 - 8 * i));
}

void swap_index(file_image& f, uint64_t address, int level, bool checksums) {
    for (int i = 0; i < 16; i++) {
        uint64_t e = f.get(address + 8 * i, 8);
        if (e) {
            if (level > 1) swap_index(f, e, level - 1, checksums);
            else swap_record_trailer(f, e, checksums);
        }
        f.reverse(address + 8 * i, 8);
    }
}

void swap_free_tree(file_image& f, uint64_t node) {
    if (!node) return;
    uint64_t left = f.get(node + 8, 8), right = f.get(node + 16, 8) & ~uint64_t(3);
    for (int i = 0; i < 6; i++) f.reverse(node + 8 * i, 8);
    swap_free_tree(f, left);
    swap_free_tree(f, right);
}

// The file as a big-endian machine would have laid out its header, index
// and free space (the records keep the order they state themselves).
void to_other_order(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    file_image f{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
    ASSERT_GT(f.b.size(), 256u);
    ASSERT_EQ(f.b[6], 0xA4);
    uint8_t type = f.b[1];
    bool checksums = type == 14 || type == 16 || type == 18 || type == 20 || type >= 22;
    uint64_t root = f.get(24, 8), access = f.get(32, 8), free_root = f.get(40, 8);
    int depth = f.b[7];
    if (root) swap_index(f, root, depth, checksums);
    if (access) swap_record_trailer(f, access, checksums);
    swap_free_tree(f, free_root);
    uint32_t owner = uint32_t(f.get(68, 4));
    owner = owner >> 4 | owner << 28;
    memcpy(f.b.data() + 68, &owner, 4);
    f.reverse(68, 4);
    // a plain file's header is the short one: nothing of it lies past 72
    bool extended = type != 9 || (f.b[5] & 1);
    for (auto& fld : header_fields)
        if (extended || fld[0] < 72) f.reverse(fld[0], fld[1]);
    f.b[6] = 0x24;  // big-endian, 64-bit, Unicode
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(f.b.data()), std::streamsize(f.b.size()));
}

std::string temp_dir() {
    char t[] = "/tmp/tavrel_cfo_XXXXXX";
    return mkdtemp(t);
}

}  // namespace

TEST(ComponentFileOtherOrder, ReadsChangesAndChecksLikeAFileOfThisMachine) {
    for (const char* props : {"⍠'J' 0⍠'C' 0⊢1", " 1"}) {
        std::string d = temp_dir();
        std::string f = d + "/f";
        std::string made = run_script(d, "'" + f + "' ⎕FCREATE" + props +
                                             "\nv←'abc' (⍳20) (2 3⍴1.5) (⊂'x' (⍳3)) (1000⍴1 0 1) (⎕UCS 9045)\n"
                                             "_←{⍵ ⎕FAPPEND 1}¨v,v,v\n"
                                             "⎕FDROP 1 3\n"
                                             "(1 3⍴0 ¯1 0)⎕FSTAC 1\n"
                                             "⎕FUNTIE 1\n");
        EXPECT_EQ(made, "") << props;
        to_other_order(f + ".tcf");
        std::string out = run_script(d, "v←'abc' (⍳20) (2 3⍴1.5) (⊂'x' (⍳3)) (1000⍴1 0 1) (⎕UCS 9045)\n"
                                        "'" + f + "' ⎕FTIE 1\n"
                                        "'E' ⎕FPROPS 1\n"
                                        "2↑⎕FSIZE 1\n"
                                        "(v,v,v)[3+⍳15]≡⎕FREAD 1 (3+⍳15)\n"
                                        "⎕FRDAC 1\n"
                                        "(⍳7) ⎕FREPLACE 1 5 ⋄ (⍳7)≡⎕FREAD 1 5\n"
                                        "_←{⍵ ⎕FAPPEND 1}¨⍳40 ⋄ ⎕FDROP 1 ¯2\n"
                                        "⎕FUNTIE 1\n"
                                        "⍴⎕FCHK '" + f + "'\n"
                                        "'" + f + "' ⎕FTIE 1\n"
                                        "'E' ⎕FPROPS 1\n"
                                        "(⍳7)≡⎕FREAD 1 5\n"
                                        "(⍳38)≡⎕FREAD 1 (18+⍳38)\n"
                                        "⎕FUNTIE 1\n");
        EXPECT_EQ(out, "1\n4 19\n1\n0 ¯1 0\n1\n0\n1\n1\n1\n") << props;
        std::system(("rm -rf " + d).c_str());
    }
}
