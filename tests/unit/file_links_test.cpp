// Linked text files: reading keeps encoding, byte-order mark and line end for
// the write back; a changed file is noticed by checksum and by time; the
// questions take their answers (or their defaults without a session); the
// save question with its remembered answers and the overwrite check.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include "elemread.h"
#include "file_links.h"
#include "../../session/link_save.h"
#include "test_support.h"

namespace file_links_test {

using test_support::fresh_workspace;

namespace {

// One folder for the whole process, removed when it ends.
std::string dir() {
    static test_support::temp_folder f("tavrel_links_unit_");
    EXPECT_FALSE(f.path.empty());
    return f.path;
}

void write_bytes(const std::string& p, const std::string& b) {
    FILE* f = fopen(p.c_str(), "wb");
    if (!f) {
        ADD_FAILURE() << "cannot write " << p;
        return;
    }
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}
std::string read_bytes(const std::string& p) {
    std::string b;
    FILE* f = fopen(p.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back(char(c));
    fclose(f);
    return b;
}
void set_mtime(const std::string& p, time_t t) {
    struct utimbuf u{t, t};
    utime(p.c_str(), &u);
}

std::u32string u32(const std::string& s) {
    std::u32string r;
    for (unsigned char c : s) r.push_back(c);
    return r;
}

// The lines of a nested vector as narrow strings (characters below 256).
std::vector<std::string> lines_of(word v) {
    std::vector<std::string> r;
    pocket* p = as_pocket(v);
    uint64_t n = pocket_element_count(p);
    for (uint64_t i = 0; i < n; i++) {
        pocket* l = as_pocket(static_cast<word*>(pocket_data(p))[i]);
        std::string s;
        for (uint64_t k = 0; k < pocket_element_count(l); k++) {
            uint32_t c = pocket_char(l, k);
            if (c < 0x80) s.push_back(char(c));
            else s += "<" + std::to_string(c) + ">";
        }
        r.push_back(s);
    }
    return r;
}

pocket* lines_vector(std::initializer_list<std::u32string> lines) {
    temps_node hv;
    temps_push(&hv, pocket_alloc(ET_NESTED, 1, lines.size()));
    uint64_t i = 0;
    for (const auto& l : lines) {
        pocket* t = pocket_alloc(ET_WCHAR32, 1, l.size());
        memcpy(pocket_data(t), l.data(), l.size() * sizeof(char32_t));
        static_cast<word*>(pocket_data(as_pocket(hv.pocket)))[i++] = as_word(t);
    }
    temps_pop(&hv);
    return as_pocket(hv.pocket);
}

// Canned answers to the file questions.
std::map<int, int> answers;
std::u32string new_location;
int asked_count;
int answer_question(int q, const char32_t*, int64_t, char32_t* new_path) {
    asked_count++;
    int a = answers.count(q) ? answers[q] : 0;
    if (a == 101) {
        memcpy(new_path, new_location.c_str(), (new_location.size() + 1) * sizeof(char32_t));
    }
    return a;
}

class FileLinks : public ::testing::Test {
protected:
    temps_node holder, result;
    void SetUp() override {
        fresh_workspace();
        // every allocation moves the heap: a pointer held across one shows
        g_debug_flags |= DBG_RELOCATE_COUNTDOWN;
        g_alloc_countdown = 0;
        answers.clear();
        asked_count = 0;
        link_question_hook = answer_question;
        temps_push(&holder, nullptr);
        temps_push(&result, nullptr);
    }
    void TearDown() override {
        link_question_hook = nullptr;
        // a note a read or write posted stays up for the tests after it unless taken down
        if (link_note_hook) link_note_hook(nullptr);
        temps_pop(&result);
        temps_pop(&holder);
        release_word(result.pocket);
        release_word(holder.pocket);
    }
    int read(const std::string& path, unsigned flags = 0) {
        std::u32string p = u32(path);
        return file_link_read(p.data(), p.size(), &holder.pocket, &result.pocket, flags);
    }
    pocket* link() { return link_of_holder(holder.pocket); }
};

TEST_F(FileLinks, EncodingsLineEndsAndMarksAreReadAndWrittenBackAsFound) {
    struct row {
        const char* bytes;
        size_t length;
        int encoding;
        int line_end;
        std::vector<std::string> lines;
    } rows[] = {
        {"ab\ncd\n", 6, 3, 3, {"ab", "cd"}},
        {"ab\r\ncd", 6, 3, 4, {"ab", "cd"}},
        {"one", 3, 3, 0, {"one"}},
        {"", 0, 3, 0, {}},
        {"\xEF\xBB\xBFx\ry\r", 7, 3 + 16, 2, {"x", "y"}},
        {"\xFF\xFEh\0i\0\n\0", 8, 4 + 16, 3, {"hi"}},
        {"\xFE\xFF\0h\0\x85", 6, 5 + 16, 5, {"h"}},
        {"caf\xC3\xA9\n", 6, 3, 3, {"caf<233>"}},
    };
    for (const row& r : rows) {
        std::string p = dir() + "/enc.txt";
        std::string bytes(r.bytes, r.length);
        write_bytes(p, bytes);
        release_slot(&holder.pocket);
        ASSERT_EQ(read(p), 0) << p;
        EXPECT_EQ(int(pword(link(), FL_ENCODING)), r.encoding) << r.length;
        EXPECT_EQ(int(pword(link(), FL_LINE_END)), r.line_end) << r.length;
        EXPECT_EQ(lines_of(result.pocket), r.lines);
        EXPECT_EQ(uint32_t(pword(link(), FL_CHECKSUM)), file_content_checksum(p.c_str()));
        // written back: the same bytes, except that a file without a line end
        // (or without a final one) gets CR LF after every line
        uint32_t sum = 0;
        ASSERT_EQ(file_link_write(link(), &result.pocket, 0, &sum), 0);
        std::string back = read_bytes(p);
        bool ends = bytes.size() && (bytes.back() == '\n' || bytes.back() == '\r' || bytes.back() == '\x85');
        if (r.line_end >= 2 && ends) {
            EXPECT_EQ(back, bytes);
        }
        EXPECT_EQ(sum, file_content_checksum(p.c_str()));
    }
    // no line end seen: CR LF
    EXPECT_EQ(read_bytes(dir() + "/enc.txt"), "caf\xC3\xA9\n");
    write_bytes(dir() + "/one.txt", "one");
    release_slot(&holder.pocket);
    ASSERT_EQ(read(dir() + "/one.txt"), 0);
    uint32_t sum;
    ASSERT_EQ(file_link_write(link(), &result.pocket, 0, &sum), 0);
    EXPECT_EQ(read_bytes(dir() + "/one.txt"), "one\r\n");
}

// The link's file written with the lines in a forked child that has no
// right to override file modes (the tests may run as root): its result; or,
// with trial, only what the write would refuse before writing.
int write_without_override(pocket* link, word* lines, bool trial = false) {
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2]{};
        syscall(SYS_capget, &h, caps);
        uint32_t dac = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        caps[0].effective &= ~dac;
        caps[0].permitted &= ~dac;
        caps[0].inheritable &= ~dac;
        if (syscall(SYS_capset, &h, caps) != 0) _exit(250);
        uint32_t sum = 0;
        _exit(trial ? file_link_write_refusal(link) : file_link_write(link, lines, 0, &sum));
    }
    int status = -1;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A file its owner made read-only is not replaced though its folder may be
// written: the write is refused with FILE ACCESS ERROR and the file keeps its
// text. The child that writes has no right to override the file's mode.
TEST_F(FileLinks, AReadOnlyFileIsNotReplaced) {
    std::string p = dir() + "/read_only.apln";
    write_bytes(p, "v←1\n");
    ASSERT_EQ(read(p), 0);
    ASSERT_EQ(chmod(p.c_str(), 0444), 0);
    temps_node lines;
    temps_push(&lines, lines_vector({U"v←2"}));
    EXPECT_EQ(write_without_override(link(), &lines.pocket), 19);   // FILE ACCESS ERROR
    EXPECT_EQ(read_bytes(p), "v←1\n");
    struct stat st{};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    chmod(p.c_str(), 0644);
    temps_pop(&lines);
    release_word(lines.pocket);
}

// In a folder that takes no new file, a writable file is written over in
// place (no new file can go beside it to be renamed over it); a read-only one
// is still refused. Nothing is left beside it and its mode stays.
TEST_F(FileLinks, AFileInAReadOnlyFolderIsWrittenInPlaceWhenItMayBe) {
    struct mode_case {
        const char* what;
        mode_t file;
        int result;
        const char* after;
    };
    const mode_case cases[] = {
        {"writable file", 0644, 0, "v←2\n"},
        {"read-only file", 0444, 19, "v←1\n"},   // FILE ACCESS ERROR
    };
    int k = 0;
    for (const mode_case& c : cases) {
        std::string folder = dir() + "/read_only_folder" + std::to_string(k++), p = folder + "/m.apln";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << c.what;
        write_bytes(p, "v←1\n");
        release_slot(&holder.pocket);
        ASSERT_EQ(read(p), 0) << c.what;
        ASSERT_EQ(chmod(p.c_str(), c.file), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        temps_node lines;
        temps_push(&lines, lines_vector({U"v←2"}));
        EXPECT_EQ(write_without_override(link(), &lines.pocket), c.result) << c.what;
        temps_pop(&lines);
        release_word(lines.pocket);
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(read_bytes(p), c.after) << c.what;
        struct stat st{};
        ASSERT_EQ(stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.file) << c.what;
        chmod(p.c_str(), 0644);
        size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
        EXPECT_EQ(files, 1u) << c.what;
    }
}

// What a write refuses is known before anything is written, with the
// write's own error; a write it lets through is done.
TEST_F(FileLinks, AWritesRefusalIsKnownBeforeTheWrite) {
    enum change { NONE, READ_ONLY, FOLDER_IN_PLACE, FILE_GONE, FOLDER_GONE, READ_ONLY_FOLDER };
    struct refusal_case {
        const char* what;
        change made;
        bool refused;
    };
    const refusal_case cases[] = {
        {"a writable file", NONE, false},
        {"a read-only file", READ_ONLY, true},
        {"a folder in the file's place", FOLDER_IN_PLACE, true},
        {"a file deleted since, its folder there", FILE_GONE, false},
        {"the file's folder gone", FOLDER_GONE, true},
        {"a deleted file's folder read-only", READ_ONLY_FOLDER, true},
    };
    int k = 0;
    for (const refusal_case& c : cases) {
        std::string folder = dir() + "/refusal" + std::to_string(k++), p = folder + "/r.apln";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << c.what;
        write_bytes(p, "v←1\n");
        release_slot(&holder.pocket);
        ASSERT_EQ(read(p), 0) << c.what;
        if (c.made == READ_ONLY) chmod(p.c_str(), 0444);
        if (c.made == FOLDER_IN_PLACE || c.made == FILE_GONE || c.made == READ_ONLY_FOLDER) unlink(p.c_str());
        if (c.made == FOLDER_IN_PLACE) mkdir(p.c_str(), 0755);
        if (c.made == FOLDER_GONE) std::filesystem::remove_all(folder);
        if (c.made == READ_ONLY_FOLDER) chmod(folder.c_str(), 0555);
        temps_node lines;
        temps_push(&lines, lines_vector({U"v←2"}));
        int refusal = write_without_override(link(), &lines.pocket, true);
        EXPECT_EQ(refusal != 0, c.refused) << c.what << ": " << refusal;
        EXPECT_EQ(write_without_override(link(), &lines.pocket), refusal) << c.what;
        temps_pop(&lines);
        release_word(lines.pocket);
        chmod(folder.c_str(), 0755);
        chmod(p.c_str(), 0644);
        if (!c.refused) EXPECT_EQ(read_bytes(p), "v←2\n") << c.what;
    }
}

// A file linked by a name that is a symbolic link, or one of its hard links,
// is written where it lies: the link stays a link, every name of the file
// sees the new text, and nothing is left beside it.
TEST_F(FileLinks, AFileReachedThroughALinkIsWrittenWhereItLies) {
    enum kind { SYMBOLIC, TWO_SYMBOLIC, HARD };
    struct link_case {
        const char* what;
        kind how;
        mode_t mode = 0640;  // a read-only file is refused, by any of its names
        bool deleted = false;  // the file is deleted after it was read: it is made again where the link names
    };
    const link_case cases[] = {{"symbolic link", SYMBOLIC}, {"symbolic link to a symbolic link", TWO_SYMBOLIC},
                               {"hard link", HARD}, {"symbolic link, read-only file", SYMBOLIC, 0440},
                               {"hard link, read-only file", HARD, 0440},
                               {"symbolic link, its file deleted", SYMBOLIC, 0640, true},
                               {"symbolic link to a symbolic link, its file deleted", TWO_SYMBOLIC, 0640, true}};
    int k = 0;
    for (const link_case& c : cases) {
        std::string folder = dir() + "/through" + std::to_string(k++), real = folder + "/real/n.apln";
        std::string name = folder + "/n.apln", mid = folder + "/real/mid.apln";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << c.what;
        ASSERT_EQ(mkdir((folder + "/real").c_str(), 0755), 0) << c.what;
        write_bytes(real, "v←1\n");
        ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
        if (c.how == SYMBOLIC) ASSERT_EQ(symlink("real/n.apln", name.c_str()), 0);
        if (c.how == TWO_SYMBOLIC) {
            ASSERT_EQ(symlink("n.apln", mid.c_str()), 0);
            ASSERT_EQ(symlink(mid.c_str(), name.c_str()), 0);
        }
        if (c.how == HARD) ASSERT_EQ(::link(real.c_str(), name.c_str()), 0);
        release_slot(&holder.pocket);
        ASSERT_EQ(read(name), 0) << c.what;
        if (c.deleted) ASSERT_EQ(unlink(real.c_str()), 0) << c.what;
        temps_node lines;
        temps_push(&lines, lines_vector({U"v←2"}));
        bool writable = c.mode & 0200;
        uint32_t sum = 0;
        if (writable) EXPECT_EQ(file_link_write(link(), &lines.pocket, 0, &sum), 0) << c.what;
        else EXPECT_EQ(write_without_override(link(), &lines.pocket), 19) << c.what;   // FILE ACCESS ERROR
        temps_pop(&lines);
        release_word(lines.pocket);
        const char* text = writable ? "v←2\n" : "v←1\n";
        EXPECT_EQ(read_bytes(real), text) << c.what;
        EXPECT_EQ(read_bytes(name), text) << c.what;
        if (writable) EXPECT_EQ(sum, file_content_checksum(name.c_str())) << c.what;
        struct stat by_name{}, of_real{};
        ASSERT_EQ(lstat(name.c_str(), &by_name), 0);
        ASSERT_EQ(stat(real.c_str(), &of_real), 0);
        EXPECT_EQ(S_ISLNK(by_name.st_mode), c.how != HARD) << c.what;
        if (!c.deleted) EXPECT_EQ(of_real.st_mode & 0777, c.mode) << c.what;   // a file made again takes the usual mode
        if (c.how == HARD) {
            EXPECT_EQ(by_name.st_ino, of_real.st_ino) << c.what;
            EXPECT_EQ(of_real.st_nlink, 2u) << c.what;
        }
        size_t entries = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) entries += !e.is_directory();
        EXPECT_EQ(entries, c.how == TWO_SYMBOLIC ? 3u : 2u) << c.what;
        chmod(real.c_str(), 0640);
    }
}

TEST_F(FileLinks, ChecksumIsTheXorOfLittleEndianWordsWithAZeroPaddedTail) {
    std::string p = dir() + "/sum.bin";
    write_bytes(p, std::string("\x01\x02\x03\x04\x10\x20", 6));
    EXPECT_EQ(file_content_checksum(p.c_str()), 0x04030201u ^ 0x00002010u);
    write_bytes(p, "");
    EXPECT_EQ(file_content_checksum(p.c_str()), 0u);
    EXPECT_EQ(file_content_checksum((dir() + "/absent").c_str()), 0u);
    std::string big(10000, 'a');
    write_bytes(p, big);
    EXPECT_EQ(file_content_checksum(p.c_str()), bytes_checksum(reinterpret_cast<const uint8_t*>(big.data()), big.size()));
}

TEST_F(FileLinks, AMissingFileIsCreatedOnlyWhenTheUserSaysSo) {
    std::string p = dir() + "/missing.txt";
    unlink(p.c_str());
    answers[LQ_CREATE_MISSING] = 0;
    EXPECT_EQ(read(p, LINK_NOTES), 22);
    EXPECT_NE(access(p.c_str(), F_OK), 0);
    // without notes nobody is asked: the read fails as it is
    EXPECT_EQ(read(p, 0), 22);
    EXPECT_EQ(asked_count, 1);
    answers[LQ_CREATE_MISSING] = 1;
    EXPECT_EQ(read(p, LINK_NOTES), 0);
    EXPECT_EQ(access(p.c_str(), F_OK), 0);
    EXPECT_EQ(int(pword(link(), FL_ENCODING)), 3);
    EXPECT_TRUE(lines_of(result.pocket).empty());
    // without a session the default is No
    unlink(p.c_str());
    link_question_hook = nullptr;
    release_slot(&holder.pocket);
    EXPECT_EQ(read(p, LINK_NOTES), 22);
}

TEST_F(FileLinks, AChangedFileIsNoticedByContentOrTimeAndAnsweredAsTheUserChooses) {
    std::string p = dir() + "/changed.txt", q = dir() + "/moved.txt";
    write_bytes(p, "a\n");
    ASSERT_EQ(read(p, LINK_NOTES), 0);
    // unchanged: read again without a question
    EXPECT_EQ(read("", LINK_NOTES), 0);
    EXPECT_EQ(asked_count, 0);
    // the same content written later: the time tells
    set_mtime(p, time(nullptr) + 100);
    answers[LQ_FILE_CHANGED] = 0;
    EXPECT_EQ(read("", LINK_NOTES), -1);
    EXPECT_EQ(asked_count, 1);
    // without notes a changed file gives no text, unasked
    write_bytes(p, "b\n");
    EXPECT_EQ(read("", 0), -1);
    EXPECT_EQ(asked_count, 1);
    answers[LQ_FILE_CHANGED] = 100;
    EXPECT_EQ(read("", LINK_NOTES), 0);
    EXPECT_EQ(lines_of(result.pocket), std::vector<std::string>{"b"});
    // a new location: the link names the new file, with its checksum
    write_bytes(p, "c\n");
    write_bytes(q, "moved\n");
    answers[LQ_FILE_CHANGED] = 101;
    new_location = u32(q);
    EXPECT_EQ(read("", LINK_NOTES), 0);
    EXPECT_EQ(lines_of(result.pocket), std::vector<std::string>{"moved"});
    char path[2048];
    file_link_path(link(), path, sizeof path);
    EXPECT_EQ(std::string(path), q);
    EXPECT_EQ(uint32_t(pword(link(), FL_CHECKSUM)), file_content_checksum(q.c_str()));
}

TEST_F(FileLinks, DecliningUtf8LeavesFileAndChecksumAsTheyWere) {
    std::string p = dir() + "/ascii.txt";
    write_bytes(p, "\xE9t\xE9\n");  // Windows-1252
    ASSERT_EQ(read(p), 0);
    ASSERT_EQ(int(pword(link(), FL_ENCODING)), 2);
    uint32_t before = uint32_t(pword(link(), FL_CHECKSUM));
    temps_node lines;
    temps_push(&lines, lines_vector({U"€ and ✓"}));
    answers[LQ_ENCODE_UTF8] = 0;
    uint32_t sum = 7;
    EXPECT_EQ(file_link_write(link(), &lines.pocket, LINK_NOTES, &sum), -1);
    EXPECT_EQ(read_bytes(p), "\xE9t\xE9\n");
    EXPECT_EQ(uint32_t(pword(link(), FL_CHECKSUM)), before);
    EXPECT_EQ(int(pword(link(), FL_ENCODING)), 2);
    // accepted: UTF-8 without a mark from then on
    answers[LQ_ENCODE_UTF8] = 1;
    EXPECT_EQ(file_link_write(link(), &lines.pocket, LINK_NOTES, &sum), 0);
    EXPECT_EQ(read_bytes(p), "\xE2\x82\xAC and \xE2\x9C\x93\n");  // the line end read
    EXPECT_EQ(int(pword(link(), FL_ENCODING)), 3);
    temps_pop(&lines);
    release_word(lines.pocket);
}

TEST_F(FileLinks, RelativeNamesTakeTheFolderOfTheLinkedFile) {
    write_bytes(dir() + "/base.txt", "x\n");
    ASSERT_EQ(read(dir() + "/base.txt"), 0);
    temps_node name;
    temps_push(&name, narrow_string_array("sub/other.apln"));
    link_resolve_relative_name(link(), &name.pocket);
    std::string got;
    for (uint64_t i = 0; i < pocket_element_count(as_pocket(name.pocket)); i++)
        got.push_back(char(pocket_char(as_pocket(name.pocket), i)));
    EXPECT_EQ(got, dir() + "/sub/other.apln");
    temps_pop(&name);
    release_word(name.pocket);
}

TEST_F(FileLinks, AFileBackedVariableReadsItsFileOnEveryUseAndIsListed) {
    std::string p = dir() + "/var.txt";
    write_bytes(p, "one\ntwo\n");
    ASSERT_EQ(read(p), 0);
    std::u32string path = u32(p);
    pocket* node = file_backed_variable_bind(path.data(), path.size(), holder.pocket);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(sn_class(node), unsigned(NC_VARIABLE));
    EXPECT_TRUE(is_file_backed(sn_value(node)));
    temps_node hn;
    temps_push(&hn, add_ref(node));
    temps_node v;
    temps_push(&v, add_ref(as_pocket(sn_value(node))));
    resolve_value_pocket(&v.pocket, 0, 1);
    EXPECT_EQ(lines_of(v.pocket), (std::vector<std::string>{"one", "two"}));
    release_slot(&v.pocket);
    // listed with its path as the name and as the file
    release_slot(&Rarg.pocket);
    Rarg.pocket = as_word(add_ref(shared_empty_numeric()));
    ibeam_installed(5177)();
    pocket* r = as_pocket(Rslt.pocket);
    ASSERT_EQ(pocket_element_count(r), 1u);
    pocket* d = test_support::item(r, 0);
    word* di = static_cast<word*>(pocket_data(d));
    EXPECT_EQ(pocket_element_count(d), 6u);
    EXPECT_EQ(pocket_element_count(as_pocket(di[0])), p.size());
    EXPECT_EQ(pocket_element_count(as_pocket(di[3])), p.size());
    // a changed file: the user is asked on every use (the link of the first
    // read stays), and here keeps the new text
    write_bytes(p, "three\n");
    answers[LQ_FILE_CHANGED] = 100;
    for (int use = 0; use < 2; use++) {
        release_slot(&v.pocket);
        v.pocket = as_word(add_ref(as_pocket(sn_value(as_pocket(hn.pocket)))));
        resolve_value_pocket(&v.pocket, 0, 1);
        EXPECT_EQ(lines_of(v.pocket), std::vector<std::string>{"three"});
    }
    EXPECT_EQ(asked_count, 2);
    temps_pop(&v);
    release_word(v.pocket);
    temps_pop(&hn);
    release_word(hn.pocket);
}

// A file opened by a path that already names something of the root keeps
// that name's value and class: only an unused name, or one the file backs
// already, becomes the file's variable.
TEST_F(FileLinks, AFileBacksNoNameThatHasAValueOfItsOwn) {
    std::string p = dir() + "/taken.txt";
    write_bytes(p, "text\n");
    ASSERT_EQ(read(p), 0);
    std::u32string path = u32(p);
    // the root's node of the path, looked up again after every allocation
    auto node = [&] {
        push_space_frame();
        set_current_space(root_slot(RS_ROOT_SPACE));
        pocket* found = symbol_lookup(path.data(), path.size(), ET_WCHAR32, new_symbol_node, 0);
        pop_space_frame();
        return found;
    };
    pocket* n = node();
    sn_set_class(n, NC_VARIABLE);
    sn_value(n) = as_word(add_ref(shared_zero()));
    EXPECT_EQ(file_backed_variable_bind(path.data(), path.size(), holder.pocket), nullptr);
    EXPECT_EQ(sn_class(node()), unsigned(NC_VARIABLE));
    EXPECT_EQ(sn_value(node()), as_word(shared_zero()));
    // a name with no value, or one the file backs, is bound
    n = node();
    release_slot(&sn_value(n));
    sn_set_class(n, NC_UNDEFINED);
    EXPECT_NE(file_backed_variable_bind(path.data(), path.size(), holder.pocket), nullptr);
    EXPECT_NE(file_backed_variable_bind(path.data(), path.size(), holder.pocket), nullptr);
    EXPECT_TRUE(is_file_backed(sn_value(node())));
}

TEST_F(FileLinks, AFunctionFixedFromALinkedWindowStaysLinked) {
    std::string p = dir() + "/fixed.aplf";
    write_bytes(p, "r\xE2\x86\x90" "Ed x\n");
    ASSERT_EQ(read(p), 0);
    // the fixing helper holds raw pointers: no relocation while it runs
    g_debug_flags &= ~DBG_RELOCATE_COUNTDOWN;
    test_support::release(test_support::fix({U"r←Ed x", U"r←x+1"}, U"Ed"));
    g_debug_flags |= DBG_RELOCATE_COUNTDOWN;
    pocket* node = test_support::node("Ed");
    ASSERT_TRUE(link_after_fix(node, &holder.pocket, 0, 2));
    test_support::put(REG_RARG, test_support::chars(U"Ed"));
    ibeam_installed(5179)();
    pocket* d = test_support::R();
    ASSERT_EQ(pocket_element_count(d), 6u);
    EXPECT_EQ(pocket_element_count(test_support::item(d, 3)), p.size());
    // fixed again without the link: the new definition is not linked
    g_debug_flags &= ~DBG_RELOCATE_COUNTDOWN;
    test_support::release(test_support::fix({U"r←Ed x", U"r←x+2"}, U"Ed"));
    g_debug_flags |= DBG_RELOCATE_COUNTDOWN;
    test_support::put(REG_RARG, test_support::chars(U"Ed"));
    ibeam_installed(5179)();
    EXPECT_EQ(pocket_element_count(test_support::item(test_support::R(), 3)), 0u);
    // a plain variable is neither
    EXPECT_FALSE(link_after_fix(nullptr, &holder.pocket, 0, 0));
}

// ---- the save question ----
std::map<std::u16string, int> store;
int store_load(const char16_t* k, int* a) {
    auto it = store.find(k);
    if (it == store.end() || it->second == -1) return 0;
    *a = it->second;
    return 1;
}
int store_save(const char16_t* k, int a) { return store[k] = a, 1; }
int store_remove(const char16_t* k) { return int(store.erase(k)); }

int choice_answer, confirm_answer, choose_count, confirm_count;
bool tick;
std::u16string last_content, last_remember;
int first_offered;
int choose(const char16_t*, const char16_t* content, const char16_t* const*, const int* ids, int, const char16_t* rem,
           bool* remember) {
    choose_count++;
    last_content = content;
    last_remember = rem ? rem : u"";
    first_offered = ids[0];
    *remember = tick;
    return choice_answer;
}
int confirm(const char16_t*, const char16_t*, const char16_t*, int, int) { return confirm_count++, confirm_answer; }

class SaveQuestion : public FileLinks {
protected:
    save_question_services old_q;
    save_answer_store old_s;
    void SetUp() override {
        FileLinks::SetUp();
        old_q = save_questions;
        old_s = save_answers;
        save_questions = {choose, confirm};
        save_answers = {store_load, store_save, store_remove};
        store.clear();
        choose_count = confirm_count = 0;
        tick = false;
    }
    void TearDown() override {
        save_questions = old_q;
        save_answers = old_s;
        FileLinks::TearDown();
    }
};

TEST_F(SaveQuestion, KeysAndCheckTextsFollowTheExtension) {
    struct row {
        const char32_t* path;
        const char16_t* key;
        const char16_t* text;
    } rows[] = {
        {U"/a/b/f.apln", u"SaveFileOptionsExtension:.apln", u"Save this response for all files with a \".apln\" extension"},
        {U"/a.dir/f", u"SaveFileOptionsExtension:", u"Save this response for all files with no extension"},
        {U"/a/.profile", u"SaveFileOptionsExtension:", u"Save this response for all files with no extension"},
        {U"C:f.x.txt", u"SaveFileOptionsExtension:.txt", u"Save this response for all files with a \".txt\" extension"},
    };
    for (const row& r : rows) {
        char16_t out[200];
        size_t n = std::char_traits<char32_t>::length(r.path);
        save_response_key(r.path, n, out, 200);
        EXPECT_EQ(std::u16string(out), r.key);
        save_response_text(r.path, n, out, 200);
        EXPECT_EQ(std::u16string(out), r.text);
    }
}

TEST_F(SaveQuestion, TextWindowsAreNotOfferedFixAndSaveAsTextIsConfirmed) {
    std::string p = dir() + "/text.txt";
    write_bytes(p, "t\n");
    ASSERT_EQ(read(p), 0);
    temps_node lines;
    temps_push(&lines, lines_vector({U"new"}));
    choice_answer = CHOICE_TEXT;
    confirm_answer = 1;
    int answer = 0;
    EXPECT_EQ(link_save_prompt(&holder.pocket, &lines.pocket, 128, &answer), 0);
    EXPECT_EQ(first_offered, CHOICE_TEXT);
    EXPECT_EQ(answer, CHOICE_TEXT);
    EXPECT_EQ(confirm_count, 1);
    EXPECT_EQ(read_bytes(p), "new\n");
    EXPECT_EQ(last_content, u"");
    // a code window starts with the fix choice
    choice_answer = SAVE_CANCEL;
    EXPECT_EQ(link_save_prompt(&holder.pocket, &lines.pocket, 1, &answer), 0);
    EXPECT_EQ(first_offered, CHOICE_FIX);
    EXPECT_EQ(answer, SAVE_CANCEL);
    temps_pop(&lines);
    release_word(lines.pocket);
}

TEST_F(SaveQuestion, AChangedFileIsOverwrittenOnlyWhenConfirmedEvenWithARememberedAnswer) {
    std::string p = dir() + "/code.apln";
    write_bytes(p, "r\xE2\x86\x90" "f\n");
    ASSERT_EQ(read(p), 0);
    temps_node lines;
    temps_push(&lines, lines_vector({U"r←g"}));
    // remembered "fix and save" is taken without the question
    choice_answer = CHOICE_FIX;
    tick = true;
    int answer = 0;
    EXPECT_EQ(link_save_prompt(&holder.pocket, &lines.pocket, 1, &answer), 0);
    EXPECT_EQ(answer, CHOICE_FIX);
    EXPECT_EQ(store[u"SaveFileOptionsExtension:.apln"], CHOICE_FIX);
    EXPECT_EQ(choose_count, 1);
    EXPECT_EQ(confirm_count, 0);
    EXPECT_EQ(link_save_prompt(&holder.pocket, &lines.pocket, 1, &answer), 0);
    EXPECT_EQ(choose_count, 1);
    // someone else changes the file: the overwrite check runs, remembered or not
    write_bytes(p, "other\n");
    set_mtime(p, time(nullptr) + 50);
    confirm_answer = 0;
    EXPECT_EQ(link_save_prompt(&holder.pocket, &lines.pocket, 1, &answer), 0);
    EXPECT_EQ(answer, SAVE_CANCEL);
    EXPECT_EQ(confirm_count, 1);
    EXPECT_EQ(read_bytes(p), "other\n");
    confirm_answer = 1;
    EXPECT_EQ(link_save_prompt(&holder.pocket, &lines.pocket, 1, &answer), 0);
    EXPECT_EQ(answer, CHOICE_FIX);
    EXPECT_EQ(read_bytes(p), "r\xE2\x86\x90g\n");
    // an empty file (checksum 0) that exists counts as changed
    write_bytes(p, "");
    confirm_count = 0;
    confirm_answer = 0;
    EXPECT_EQ(link_save_prompt(&holder.pocket, &lines.pocket, 1, &answer), 0);
    EXPECT_EQ(confirm_count, 1);
    // a deleted file counts as unchanged: writing recreates it
    unlink(p.c_str());
    confirm_count = 0;
    EXPECT_EQ(link_save_prompt(&holder.pocket, &lines.pocket, 1, &answer), 0);
    EXPECT_EQ(confirm_count, 0);
    EXPECT_EQ(read_bytes(p), "r\xE2\x86\x90g\n");
    // the menu's items remember an answer for the extension, or forget it
    char32_t name[FILE_NAME_MAX + 1];
    size_t n = file_link_name_copy(link(), name);
    struct { int command, stored; } rows[] = {
        {MENU_FILE_ONLY, CHOICE_FILE}, {MENU_FIX_AND_FILE, CHOICE_FIX}, {MENU_FIX_ONLY, SAVE_FIX},
    };
    for (auto& r : rows) {
        link_remember_save_answer(name, n, r.command);
        EXPECT_EQ(store[u"SaveFileOptionsExtension:.apln"], r.stored) << r.command;
    }
    EXPECT_EQ(link_save_prompt(&holder.pocket, &lines.pocket, 1, &answer), 0);
    EXPECT_EQ(answer, SAVE_FIX);  // fixed, the file not written
    link_remember_save_answer(name, n, MENU_ALWAYS_ASK);
    EXPECT_EQ(store.count(u"SaveFileOptionsExtension:.apln"), 0u);
    temps_pop(&lines);
    release_word(lines.pocket);
}

TEST_F(SaveQuestion, AFailedOrDeclinedWriteIsNoSaveAndSaveAsRenamesOnlyOnSuccess) {
    std::string p = dir() + "/w1252.txt";
    write_bytes(p, "\xE9\n");
    ASSERT_EQ(read(p), 0);
    uint32_t before = uint32_t(pword(link(), FL_CHECKSUM));
    temps_node lines;
    temps_push(&lines, lines_vector({U"✓"}));
    choice_answer = CHOICE_FILE;
    answers[LQ_ENCODE_UTF8] = 0;
    int answer = 0;
    EXPECT_EQ(link_save_prompt(&holder.pocket, &lines.pocket, 1, &answer), -1);
    EXPECT_EQ(answer, SAVE_CANCEL);
    EXPECT_EQ(uint32_t(pword(link(), FL_CHECKSUM)), before);
    EXPECT_EQ(read_bytes(p), "\xE9\n");
    // Save As into a folder that does not exist: the link keeps its name
    std::u32string bad = u32(dir() + "/no/such/dir/x.txt");
    answers[LQ_ENCODE_UTF8] = 1;
    EXPECT_NE(link_write_lines(&holder.pocket, &lines.pocket, bad.data(), bad.size()), 0);
    char path[2048];
    file_link_path(link(), path, sizeof path);
    EXPECT_EQ(std::string(path), p);
    std::u32string good = u32(dir() + "/renamed.txt");
    EXPECT_EQ(link_write_lines(&holder.pocket, &lines.pocket, good.data(), good.size()), 0);
    file_link_path(link(), path, sizeof path);
    EXPECT_EQ(std::string(path), dir() + "/renamed.txt");
    EXPECT_EQ(uint32_t(pword(link(), FL_CHECKSUM)), file_content_checksum(path));
    // an unlinked text gets a link by Save As
    release_slot(&holder.pocket);
    std::u32string fresh = u32(dir() + "/fresh.txt");
    EXPECT_EQ(link_write_lines(&holder.pocket, &lines.pocket, fresh.data(), fresh.size()), 0);
    ASSERT_NE(link(), nullptr);
    EXPECT_EQ(read_bytes(dir() + "/fresh.txt"), "\xE2\x9C\x93\r\n");
    temps_pop(&lines);
    release_word(lines.pocket);
}

TEST_F(SaveQuestion, WindowTitlesNameTheObjectAndItsFile) {
    std::string p = dir() + "/title.apln";
    write_bytes(p, ":Namespace T\n:EndNamespace\n");
    ASSERT_EQ(read(p), 0);
    char16_t out[1024];
    std::u16string file(p.begin(), p.end());
    link_window_title(256, u"T", holder.pocket, false, out);
    EXPECT_EQ(std::u16string(out), u"T in " + file);
    link_window_title(1, u"f", holder.pocket, true, out);
    EXPECT_EQ(std::u16string(out), file);
    link_window_title(128, u"v", holder.pocket, false, out);
    EXPECT_EQ(std::u16string(out), file);
    std::u16string long_name(1500, u'n');
    EXPECT_EQ(link_window_title(1, long_name.c_str(), holder.pocket, false, out), 1023u);
}

TEST_F(SaveQuestion, WithoutASessionTheDefaultsAreTaken) {
    save_questions = {nullptr, nullptr};
    EXPECT_EQ(save_file_content_dialog(U"/x.apln", 7, SAVE_LINKED), CHOICE_FIX);
    EXPECT_EQ(save_file_content_dialog(U"/x.txt", 6, SAVE_LINKED | SAVE_NO_FIX), CHOICE_TEXT);
    // a changed file is not overwritten without someone saying so
    EXPECT_EQ(save_file_content_dialog(U"/x.apln", 7, SAVE_LINKED | SAVE_FILE_CHANGED), SAVE_CANCEL);
    edit_only_mode = 1;
    EXPECT_EQ(save_file_content_dialog(U"/x.apln", 7, SAVE_LINKED), SAVE_WRITE);
    edit_only_mode = 0;
}

}  // namespace

namespace {

TEST(EditOnly, OneFileIsEditedByOneProcessAndASecondStartEndsAtOnce) {
    // a name outside the basic plane is the same file to both processes
    for (const char* name : {"edited.apln", "\xF0\x9F\x98\x80 edited.apln"}) {
        SCOPED_TRACE(name);
        std::string p = dir() + "/" + name;
        write_bytes(p, ":Namespace E\n:EndNamespace\n");
        // within the process: a second lock on the same file is refused
        ASSERT_EQ(edit_only_lock(p.c_str()), 1);
        int fd = open(p.c_str(), O_RDONLY);
        EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
        edit_only_unlock();
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        flock(fd, LOCK_UN);
        // two processes: the first keeps running, the second ends with code 0
        std::string first = std::string(TAVREL_PROGRAM) + " -EDITONLY '" + p + "' >/dev/null 2>&1";
        FILE* in = popen(first.c_str(), "w");
        ASSERT_NE(in, nullptr);
        bool held = false;
        for (int i = 0; i < 500 && !held; i++) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                flock(fd, LOCK_UN);
                usleep(10000);
            } else {
                held = true;
            }
        }
        EXPECT_TRUE(held);
        std::string second = std::string(TAVREL_PROGRAM) + " -EDITONLY '" + p + "' </dev/null >/dev/null 2>&1";
        int status = system(second.c_str());
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // the first is still there, holding the file
        EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
        fputs(")OFF\n", in);
        int first_status = pclose(in);
        EXPECT_EQ(WEXITSTATUS(first_status), 0);
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        close(fd);
    }
}

}  // namespace

}  // namespace file_links_test
