// Component files of the other byte order: a file the interpreter wrote is
// turned here, field by field, into the form a big-endian machine gives it,
// then tied, read, changed and checked by the interpreter.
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

// The component checksum (this build's own routine).
void checksum_reset();
// The three routines share one running sum: reset starts it, each add continues it, value reads
// it. Every new record therefore needs its own reset before the first add.
void checksum_add(const void* bytes, uint64_t length);
uint32_t checksum_value();

namespace cfile_foreign_test {

namespace {

// A whole file held in memory, addressed by the same byte offsets the file uses on disk. Neither
// get nor reverse checks its range, so the offsets have to come from a well-formed file.
struct file_image {
    std::vector<uint8_t> b;
    // Copies w bytes, at most 8, into the low end of a zeroed word. That gives the right number
    // only for little-endian fields on a little-endian machine, so a field has to be read before
    // reverse has turned it.
    uint64_t get(uint64_t at, unsigned w) const {
        uint64_t v = 0;
        memcpy(&v, b.data() + at, w);
        return v;
    }
    // Swaps the outer bytes inwards in place: for a width of 4, bytes 0 and 3, then 1 and 2.
    // Calling it twice on one field restores the old order.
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

// Turns only the record's trailer, the last 80 bytes of its body. The record's own header stays in
// native order, and without checksums the record is left untouched.
void swap_record_trailer(file_image& f, uint64_t address, bool checksums) {
    // The length is split: its low half is at offset 0 and its high half at offset 8. It counts
    // the bytes after the 24-byte record header.
    uint64_t length = f.get(address, 4) | f.get(address + 8, 4) << 32;
    if (!checksums) return;
    uint64_t trailer = address + 24 + length - 80;
    f.reverse(trailer + 64, 4);  // component number
    f.reverse(trailer + 72, 8);  // serial
    // the checksum covers the number: summed again, stored high byte first
    checksum_reset();
    // 24 + length - 12 bytes end exactly at trailer + 68, where the checksum is stored. The sum
    // thus takes in the component number reversed just above, but neither itself nor the serial
    // behind it; summing before the reversal would store a stale value.
    checksum_add(f.b.data() + address, 24 + length - 12);
    uint32_t x = checksum_value();
    for (int i = 0; i < 4; i++) f.b[trailer + 68 + i] = uint8_t(x >> (24 - 8 * i));
}

// Walks an index block of 16 eight-byte slots depth first. At level 1 the slots lead to records,
// above that to further index blocks.
void swap_index(file_image& f, uint64_t address, int level, bool checksums) {
    for (int i = 0; i < 16; i++) {
        // The address is taken while the slot is still in native order, and the slot is reversed
        // only after its subtree is done. A zero slot is empty and reads the same either way.
        uint64_t e = f.get(address + 8 * i, 8);
        if (e) {
            if (level > 1) swap_index(f, e, level - 1, checksums);
            else swap_record_trailer(f, e, checksums);
        }
        f.reverse(address + 8 * i, 8);
    }
}

// Turns a binary tree of free regions, each node being six eight-byte words. Address 0 ends a
// branch.
void swap_free_tree(file_image& f, uint64_t node) {
    if (!node) return;
    // Both links are read before the node's words are reversed, since afterwards they would no
    // longer be usable addresses. The two low bits of the right link are not part of the address;
    // they are masked off for the walk but stay in the stored word.
    uint64_t left = f.get(node + 8, 8), right = f.get(node + 16, 8) & ~uint64_t(3);
    for (int i = 0; i < 6; i++) f.reverse(node + 8 * i, 8);
    swap_free_tree(f, left);
    swap_free_tree(f, right);
}

// The file as a big-endian machine would have laid out its header, index
// and free space (the records keep the order they state themselves).
void to_other_order(const std::string& name) {
    // Everything is changed in memory and then written over the same name, so the size and all
    // offsets stay as they were. The walks below need native addresses, so the header that holds
    // the roots is reversed last.
    std::ifstream in(name, std::ios::binary);
    file_image f{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
    ASSERT_GT(f.b.size(), 256u);
    ASSERT_EQ(f.b[6], 0xA4);
    uint8_t type = f.b[1];
    // Decides by the file's type byte whether its records carry a trailer to turn and sum again.
    bool checksums = type == 14 || type == 16 || type == 18 || type == 20 || type >= 22;
    uint64_t root = f.get(24, 8), access = f.get(32, 8), free_root = f.get(40, 8);
    int depth = f.b[7];
    if (root) swap_index(f, root, depth, checksums);
    if (access) swap_record_trailer(f, access, checksums);
    swap_free_tree(f, free_root);
    uint32_t owner = uint32_t(f.get(68, 4));
    // Rotates the word right by four bits, so the lowest four become the highest, before its bytes
    // are reversed. For example 0xFFFFFFFC becomes 0xCFFFFFFF and lies on disk as CF FF FF FF.
    owner = owner >> 4 | owner << 28;
    memcpy(f.b.data() + 68, &owner, 4);
    f.reverse(68, 4);
    // a plain file's header is the short one: nothing of it lies past 72
    bool extended = type != 9 || (f.b[5] & 1);
    // Reversing the fields from 72 on in a short header would scramble whatever follows it in the
    // file.
    for (auto& fld : header_fields)
        if (extended || fld[0] < 72) f.reverse(fld[0], fld[1]);
    f.b[6] = 0x24;  // big-endian, 64-bit, Unicode
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(f.b.data()), std::streamsize(f.b.size()));
}

std::string temp_dir() {
    return test_support::make_temp_folder("tavrel_cfo_");
}

}  // namespace

// Runs once with the J and C properties off and once with the defaults. The 18 appended components
// lose their first 3, leaving 4 to 18 and the next number 19; 40 more are then appended and 2
// dropped from the end, so 38 are read back from 19 on.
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

namespace {

// A native 64-bit stream of arrays as a 32-bit interpreter writes it.
struct narrow_encoder {
    // The input is only borrowed and has to outlive the encoder; at is the byte offset of the next
    // unread word, and out grows by whole 32-bit words.
    const uint8_t* in;
    size_t at;
    std::vector<uint8_t> out;
    uint64_t next() {
        uint64_t v;
        memcpy(&v, in + at, 8);
        at += 8;
        return v;
    }
    // Keeps only the low 32 bits, so sizes, flags and shapes have to fit in them.
    void put(uint64_t v) {
        uint32_t w = uint32_t(v);
        out.insert(out.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4);
    }
    // Converts one array and leaves the read position just behind it, which is what lets nested
    // arrays convert their items by recursion.
    void image() {
        uint64_t n = next();
        if (n == 0) return put(0);
        uint64_t flags = next();
        // The flags word holds three four-bit fields from the bottom up: kind, rank and type. A
        // rank of at most 15 is why shape has 15 places.
        unsigned kind = flags & 0xF, rank = (flags >> 4) & 0xF, type = (flags >> 8) & 0xF;
        uint64_t shape[15], count = 1;
        // The count starts at 1, so a scalar, which has no shape words, has one element; a zero in
        // the shape makes it 0.
        for (unsigned i = 0; i < rank; i++) count *= (shape[i] = next());
        // A nested array keeps its size word, because that counts one word per item at either
        // width. An empty one still has one item in the stream, which has to be converted too or
        // the read position would be wrong for what follows.
        if (kind == 7) {
            put(n), put(flags);
            for (unsigned i = 0; i < rank; i++) put(shape[i]);
            for (uint64_t i = 0; i < (count ? count : 1); i++) image();
            return;
        }
        // bits per element by type: boolean 1, int8 8, int16 16, int32 32, float 64
        static const unsigned bits[16] = {8, 1, 8, 16, 32, 64, 64, 8, 16, 32, 128, 128, 128, 64, 0, 0};
        // Data is rounded up to whole bytes, then to whole 32-bit words. Three 16-bit numbers use
        // 6 bytes and keep 8, so a vector of them gets the size 3 + 1 + 2 = 6. The size counts one
        // word more than is written for size, flags and shape.
        uint64_t used = (count * bits[type] + 7) / 8, kept = (used + 3) & ~uint64_t(3);
        put(3 + rank + kept / 4), put(flags);
        for (unsigned i = 0; i < rank; i++) put(shape[i]);
        out.insert(out.end(), in + at, in + at + kept);
        // Skips the data at its 64-bit length, which may be longer than the bytes kept: 4 bytes of
        // boolean data are copied, but 8 are passed over.
        at += (n - 3 - rank) * 8;
    }
};

// Writes in native order and lengthens the buffer with zeros when the value ends past it, so a
// write at the current end appends.
void put32_at(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    memcpy(b.data() + at, &v, 4);
}

// The components of a plain large file laid out again as a small-span file
// (32-bit addresses, 52-byte header, 12-byte record headers, 32-bit streams).
void to_small_span(const std::string& large, const std::string& small) {
    std::ifstream in(large, std::ios::binary);
    file_image f{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
    ASSERT_EQ(f.b[1], 9);  // a plain large file
    // The numbering is carried over unchanged, so the components keep their numbers in the new
    // file.
    uint32_t first_slot = uint32_t(f.get(8, 4)), first = uint32_t(f.get(12, 4)), next = uint32_t(f.get(16, 4));
    uint64_t root = f.get(24, 8);
    ASSERT_EQ(f.b[7], 1);  // one index level
    std::vector<uint8_t> s(52, 0);
    s[0] = 0xAA, s[1] = 1, s[2] = 15;
    put32_at(s, 4, 1);  // the depth, as the old form keeps it
    put32_at(s, 8, first_slot), put32_at(s, 12, first), put32_at(s, 16, next);
    put32_at(s, 40, 0xFFFFFFFF);
    put32_at(s, 48, 0xFFFFFFFC);  // no owner, little-endian 32-bit code
    uint32_t index_at = 52;
    // The index block is 16 slots of four bytes directly after the header. Slots not filled below
    // stay zero, which means empty.
    s.resize(index_at + 64, 0);
    put32_at(s, 20, index_at);
    for (int i = 0; i < 16; i++) {
        uint64_t a = f.get(root + 8 * i, 8);
        if (!a) continue;
        uint64_t length = f.get(a, 4) | f.get(a + 8, 4) << 32;
        // The array stream starts behind the 24-byte record header.
        narrow_encoder e{f.b.data() + a + 24, 0, {}};
        e.image();
        size_t at = s.size();
        uint32_t body = uint32_t((e.out.size() + 3) & ~size_t(3));
        // A record is at least 24 bytes with its 12-byte header, the same size as the six-word
        // free region written at the end.
        if (12 + body < 24) body = 12;
        put32_at(s, at, body);
        put32_at(s, at + 4, uint32_t(f.get(a + 16, 4)));
        // The division makes the value fit 16 bits: 999999 becomes 999.
        uint16_t ms = uint16_t(f.get(a + 20, 4) / 1000), user = 0;
        // Two words have been written so far; this makes room for the two 16-bit fields, and the
        // stream inserted next then starts exactly at at + 12.
        s.resize(at + 12, 0);
        memcpy(s.data() + at + 8, &ms, 2), memcpy(s.data() + at + 10, &user, 2);
        s.insert(s.end(), e.out.begin(), e.out.end());
        s.resize(at + 12 + body, 0);
        // The record goes into the same slot number it had in the large file, now with its new
        // address.
        put32_at(s, index_at + 4 * i, uint32_t(at));
        (void)length;
    }
    // one free region from here to the end of the 32-bit address space
    uint32_t tail = uint32_t(s.size());
    put32_at(s, 32, tail), put32_at(s, 36, tail);
    // The region claims the space up to 0xFFFFFFFF, but only its six words are in the file, which
    // ends at tail + 24.
    put32_at(s, tail, 0xFFFFFFFF - tail);
    put32_at(s, tail + 4, 0), put32_at(s, tail + 8, 2), put32_at(s, tail + 12, 0), put32_at(s, tail + 16, 2);
    put32_at(s, tail + 20, 0);
    std::ofstream out(small, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
}

}  // namespace

// The source has only 6 components because the conversion takes a single index level of 16 slots;
// the interpreter's own appends later bring the live ones to 39, which needs more than that one
// block.
TEST(ComponentFileSmallSpan, AFileOf32BitAddressesIsReadChangedAndChecked) {
    std::string d = temp_dir();
    std::string f = d + "/big", g = d + "/small";
    std::string made = run_script(d, "'" + f + "' ⎕FCREATE⍠'J' 0⍠'C' 0⊢1\n"
                                         "v←(1000 ¯2000 3000) (⍳20) (2 3⍴1.5) (1 0 1 1 0 1) (⊂2 2⍴⍳4) 7\n"
                                         "_←{⍵ ⎕FAPPEND 1}¨v\n"
                                         "⎕FUNTIE 1\n");
    EXPECT_EQ(made, "");
    to_small_span(f + ".tcf", g + ".tcf");
    std::string out = run_script(d, "v←(1000 ¯2000 3000) (⍳20) (2 3⍴1.5) (1 0 1 1 0 1) (⊂2 2⍴⍳4) 7\n"
                                    "'" + g + "' ⎕FTIE 1\n"
                                    "'S' 'U' 'E' ⎕FPROPS 1\n"
                                    "v≡⎕FREAD 1 (⍳6)\n"
                                    "w←'text' (⍳1000) (0.5×⍳7) ('ab' (2 2⍴'⍳⍴xy'))\n"
                                    "n←{⍵ ⎕FAPPEND 1}¨w ⋄ n\n"
                                    "(⊂'new') ⎕FREPLACE 1 2 ⋄ ⎕FDROP 1 1\n"
                                    "(⎕UCS 128512) ⎕FAPPEND 1\n"
                                    "⎕FUNTIE 1\n"
                                    "⍴⎕FCHK '" + g + "'\n"
                                    "'" + g + "' ⎕FTIE 1\n"
                                    "2↑⎕FSIZE 1\n"
                                    "(⊂'new')≡⎕FREAD 1 2\n"
                                    "(v[2+⍳4],w)≡⎕FREAD 1 (2+⍳8)\n"
                                    "('C' 1)('J' 1) ⎕FPROPS 1\n"
                                    "'S' 'C' 'J' ⎕FPROPS 1\n"
                                    "_←{⍵ ⎕FAPPEND 1}¨⍳30 ⋄ (⊂'again') ⎕FREPLACE 1 4\n"
                                    "⎕FUNTIE 1\n"
                                    "⍴'FORCE' ⎕FCHK '" + g + "'\n"
                                    "'" + g + "' ⎕FTIE 1\n"
                                    "((⊂⊂'new'),v[3],(⊂⊂'again'),v[5 6],w,⍳30)≡⎕FREAD 1 (1+⍳39)\n"
                                    "⎕FUNTIE 1\n");
    // The character that cannot be translated fails its append and uses up no number: after
    // components 7 to 10 the size still reads 2 11. Setting C and J returns their old values 0 0,
    // and the next query shows 1 1.
    EXPECT_EQ(out, "32 0 0\n1\n7 8 9 10\n"
                   "TRANSLATION ERROR: Unicode character ⎕UCS 128512 has no equivalent in Morvane (not in ⎕AVU)\n"
                   "      (⎕UCS 128512)⎕FAPPEND 1\n"
                   "                   ∧\n"
                   "0\n2 11\n1\n1\n0 0\n32 1 1\n0\n1\n");
    // Setting KEEP in the environment leaves the folder in place and prints its path, so the files
    // can be looked at after a run.
    if (getenv("KEEP")) printf("%s\n", d.c_str()); else std::system(("rm -rf " + d).c_str());
}

// Only component 1 comes through the conversion; the interpreter itself writes the namespace and
// the definitions into the small file. The namespace holds a reference to itself through sub.up,
// so reading it back has to restore the cycle, which m.sub.up≡m checks.
TEST(ComponentFileSmallSpan, NamespacesAndDefinitionsAreStoredInThe32BitForm) {
    std::string d = temp_dir();
    std::string f = d + "/big", g = d + "/small";
    std::string made = run_script(d, "'" + f + "' ⎕FCREATE⍠'J' 0⍠'C' 0⊢1\n"
                                         "(⍳3) ⎕FAPPEND 1\n"
                                         "⎕FUNTIE 1\n");
    EXPECT_EQ(made, "");
    to_small_span(f + ".tcf", g + ".tcf");
    const std::string values = "∇r←a plus b\nr←a+b\n∇\n"
                               "'ns'⎕NS'' ⋄ ns.v←'abc' (⍳5) ⋄ ns.f←{⍺×⍵} ⋄ 'ns.sub'⎕NS'' ⋄ ns.sub.up←ns\n"
                               "ns.⍙name_of_odd_length←⎕UCS 9045\n";
    std::string out = run_script(d, values +
                                        "'" + g + "' ⎕FTIE 1\n"
                                        "(⎕OR 'ns') ⎕FAPPEND 1\n"
                                        "s←+/ ⋄ t←{⍵×2} ⋄ i←+.× ⋄ (⎕OR¨'plus' 's' 't' 'i') ⎕FAPPEND 1\n"
                                        "(⎕OR 'plus') ⎕FAPPEND 1\n"
                                        "⎕FUNTIE 1\n"
                                        "⍴⎕FCHK '" + g + "'\n"
                                        "'" + g + "' ⎕FTIE 1\n"
                                        "'S' ⎕FPROPS 1\n"
                                        "m←⎕FREAD 1 2 ⋄ m.⎕NL ⍳9\n"
                                        "(m.v≡'abc' (⍳5)) (3 m.f 4) (m.sub.up≡m) m.⍙name_of_odd_length\n"
                                        "(⍕¨⎕OR¨'plus' 's' 't' 'i')≡⍕¨⎕FREAD 1 3\n"
                                        "q←⎕FX ⎕FREAD 1 4 ⋄ ⎕NR 'plus'\n"
                                        "⎕FUNTIE 1\n");
    // The names come first, then the row 1 12 1 ⍕: the value matches, 3 m.f 4 gives 12, the cycle
    // holds, and the character 9045 survives. The definitions are compared by their displayed
    // form.
    EXPECT_EQ(out, "0\n32\nf                  \nsub                \nv                  \n⍙name_of_odd_length\n"
                   "1 12 1 ⍕\n"
                   "1\n"
                   "  r←a plus b   r←a+b \n");
    if (getenv("KEEP")) printf("%s\n", d.c_str()); else std::system(("rm -rf " + d).c_str());
}

namespace {

// Builds the value from the highest byte down, so the result does not depend on the order of the
// machine running the test.
uint64_t big64(const file_image& f, uint64_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v = v << 8 | f.b[at + i];
    return v;
}
uint32_t big32(const file_image& f, uint64_t at) {
    // Each byte is widened to unsigned before the shift, since a high byte of 0x80 or more shifted
    // by 24 would not fit a signed int.
    return uint32_t(f.b[at]) << 24 | uint32_t(f.b[at + 1]) << 16 | uint32_t(f.b[at + 2]) << 8 | f.b[at + 3];
}
void put_big64(file_image& f, uint64_t at, uint64_t v) {
    // Fills from the last byte backwards, taking the low byte of v each time.
    for (int i = 7; i >= 0; i--, v >>= 8) f.b[at + i] = uint8_t(v);
}

file_image load(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return file_image{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
}
void save(const file_image& f, const std::string& name) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(f.b.data()), std::streamsize(f.b.size()));
}

}  // namespace

// The journal record of a file of the other byte order is written in that
// order: its counts, header image and block images read as the file's own
// words, and a record left named by a process that died is rolled forward.
TEST(ComponentFileOtherOrder, JournalRecordsAreInTheFilesOrderAndRollForward) {
    std::string d = temp_dir();
    std::string f = d + "/j";
    std::string made = run_script(d, "'" + f + "' ⎕FCREATE 1\n_←{⍵ ⎕FAPPEND 1}¨'one' 'two' (⍳5)\n⎕FUNTIE 1\n");
    EXPECT_EQ(made, "");
    to_other_order(f + ".tcf");
    std::string out = run_script(d, "'" + f + "' ⎕FTIE 1\n'last' ⎕FAPPEND 1\n⎕FUNTIE 1\n");
    EXPECT_EQ(out, "");
    file_image img = load(f + ".tcf");
    uint64_t at = big64(img, 80) + 48;  // the last record, beyond the data
    ASSERT_LT(at + 12 + 256, img.b.size());
    // These four bytes are equal, so the mark reads the same in both orders; it shows that a
    // record is here, not how it is ordered.
    EXPECT_EQ(big32(img, at), 0xA0A0A0A0u);
    // The counts do show the order: a count of 1 written the wrong way round would read as
    // 0x01000000, far above the limit of 64.
    uint32_t n = big32(img, at + 4), m = big32(img, at + 8);
    EXPECT_GE(n, 1u);
    EXPECT_LE(n, 64u);
    EXPECT_GE(m, 1u);
    EXPECT_LE(m, 64u);
    // the header image as the header itself lies on disk
    EXPECT_EQ(img.b[at + 12 + 6], 0x24);
    // The header image starts 12 bytes into the record, after the mark and the two counts, so
    // header offset 16 is found at at + 12 + 16. Four components exist, hence 5.
    EXPECT_EQ(big32(img, at + 12 + 16), 5u);  // the next number
    EXPECT_EQ(big64(img, at + 12 + 24), big64(img, 24));  // the index root
    // as if the process had died after the commit: the header names the
    // record, and the header's next number is an older one
    put_big64(img, 72, at);
    // Writes 4 high byte first over the stored 5. Only applying the journal record can bring back
    // the 1 5 expected below and make component 4 readable.
    img.b[16] = 0, img.b[17] = 0, img.b[18] = 0, img.b[19] = 4;
    save(img, f + ".tcf");
    out = run_script(d, "'" + f + "' ⎕FTIE 1\n2↑⎕FSIZE 1\n⎕FREAD 1 4\n⎕FUNTIE 1\n⍴'FORCE' ⎕FCHK '" + f + "'\n");
    EXPECT_EQ(out, "1 5\nlast\n0\n");
    std::system(("rm -rf " + d).c_str());
}

}  // namespace cfile_foreign_test
