// The DDE bus: its private folder, messages between windows of one process,
// and a second process reached by broadcast with atoms and blocks carried
// across, told of when it goes; stale sockets are cleared.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "idlewait.h"
#include "../../platform/dde/dde_bus.h"
#include "temp_root.h"

namespace dde_bus_test {

namespace {

// One recorded DDE message. What lo and hi hold depends on msg: two atoms for an initiate or its
// acknowledgement, a block and an item atom for a poke or data.
struct seen {
    HWND to, from;
    unsigned msg;
    uintptr_t lo, hi;
};
// Entries are never removed during a test, so the counts given to pump_until are totals since
// SetUp, not numbers of new messages.
std::vector<seen> log_;
constexpr unsigned FOREIGN[] = {0x0010, 0x0400, 1152};   // close, a user message, a socket notification
int foreign_seen = 0;

// Foreign messages are counted before the range check, because after it they would go to
// DefWindowProcW and leave no trace. For DDE messages wp carries the sender's window.
LRESULT recording_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    for (unsigned f : FOREIGN) foreign_seen += msg == f;
    if (msg < WM_DDE_INITIATE || msg > WM_DDE_EXECUTE) return DefWindowProcW(w, msg, wp, lp);
    seen s{w, HWND(wp), msg, 0, 0};
    UnpackDDElParam(msg, lp, &s.lo, &s.hi);
    // Only the handles are recorded. The block stays allocated, and the test that reads it must
    // free it.
    log_.push_back(s);
    return 0;
}

HWND new_window() {
    static const char16_t cls[] = u"dde_bus_test_class";
    WNDCLASSW wc{};
    wc.lpfnWndProc = recording_proc;
    wc.lpszClassName = cls;
    // A class can be registered only once under a name, so later calls find it and go straight to
    // creating the window.
    if (!GetClassInfoW(0, cls, &wc)) RegisterClassW(&wc);
    return CreateWindowExW(0, cls, u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
}

std::u16string name_of(uintptr_t atom) {
    char16_t b[256];
    unsigned n = GlobalGetAtomNameW(ATOM(atom), b, 256);
    return std::u16string(b, n);
}

// The length is passed explicitly, so zero bytes inside the block are kept. The copy is made
// before the unlock, while the pointer is still good.
std::string bytes_of(uintptr_t h) {
    std::string s(static_cast<const char*>(GlobalLock(HGLOBAL(h))), GlobalSize(HGLOBAL(h)));
    GlobalUnlock(HGLOBAL(h));
    return s;
}

HGLOBAL block_of(const std::string& s) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, s.size());
    memcpy(GlobalLock(h), s.data(), s.size());
    GlobalUnlock(h);
    return h;
}

// Pumps until the log holds n entries or ten seconds have passed.
bool pump_until(size_t n) {
    // Each round lets the bus take in what has arrived, then dispatches the queue, which is what
    // makes recording_proc add to the log. The log is tested before the clock, so messages that
    // come in during the last round still count.
    uint64_t until = monotonic_ms() + 10000;
    int sem = message_queue_semaphore();
    for (;;) {
        dde_bus_poll();
        MSG m;
        while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        if (log_.size() >= n) return true;
        if (monotonic_ms() >= until) return false;
        // Waits on the queue's semaphore with the same deadline instead of spinning, and takes it
        // only when the wait returns 0.
        if (idle_wait(&sem, 1, until) == 0) wait_semaphore_take(sem);
    }
}

class DdeBus : public ::testing::Test {
protected:
    std::string dir;
    std::string saved_xdg;
    bool had_xdg = false;
    void SetUp() override {
        dir = test_support::make_temp_folder("ddebus");
        ASSERT_FALSE(dir.empty());
        // The value is copied because setenv may invalidate the pointer from getenv. had_xdg tells
        // a variable that was unset from one that was empty, so TearDown can restore either.
        if (const char* x = getenv("XDG_RUNTIME_DIR")) {
            had_xdg = true;
            saved_xdg = x;
        }
        // The bus makes its folder under this directory, so the tests meet no sockets of other
        // running programs.
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        log_.clear();
        foreign_seen = 0;
    }
    void TearDown() override {
        // The bus is stopped and the windows are reset while the folder still exists; only then is
        // it deleted.
        dde_bus_stop();
        platform_windows_reset();
        if (had_xdg) setenv("XDG_RUNTIME_DIR", saved_xdg.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    }
};

TEST_F(DdeBus, FolderIsPrivateAndOthersFoldersAreRefused) {
    ASSERT_TRUE(dde_bus_start());
    struct stat st;
    ASSERT_EQ(lstat(dde_bus_folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(dde_bus_folder(), dir + "/tavrel-dde");
    EXPECT_EQ(dde_bus_socket_path(), dir + "/tavrel-dde/" + std::to_string(getpid()) + ".sock");
    ASSERT_EQ(lstat(dde_bus_socket_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(dde_bus_processes(), std::vector<uint32_t>{uint32_t(getpid())});
    std::string path = dde_bus_socket_path();
    dde_bus_stop();
    // Stopping must remove the socket file, so lstat has to fail here.
    EXPECT_NE(lstat(path.c_str(), &st), 0);
    // a folder others may enter, or a file in its place, is not used
    for (const char* how : {"chmod 0755", "rm -r", "ln -s /tmp"}) {
        std::string f = dir + "/tavrel-dde";
        // The folder is rebuilt from nothing for each case. The first case widens its mode to
        // 0755; the other two replace the whole command and put a plain file or a link to /tmp in
        // its place.
        std::string cmd = std::string("rm -rf '") + f + "' && mkdir -m 0700 '" + f + "'";
        if (std::string(how) == "chmod 0755") cmd += " && chmod 0755 '" + f + "'";
        if (std::string(how) == "rm -r") cmd = "rm -rf '" + f + "' && touch '" + f + "'";
        if (std::string(how) == "ln -s /tmp") cmd = "rm -rf '" + f + "' && ln -s /tmp '" + f + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        EXPECT_FALSE(dde_bus_start()) << how;
    }
}

TEST_F(DdeBus, WindowsOfOneProcessPassAtomsAndBlocks) {
    HWND a = new_window(), b = new_window();
    // Only b listens, so the broadcast below reaches one window and returns 1.
    dde_bus_listen(b, true);
    ATOM app = GlobalAddAtomW(u"Tavrel"), topic = GlobalAddAtomW(u"ws");
    EXPECT_EQ(dde_broadcast_initiate(a, app, topic, 6000), 1);
    // No pumping was needed: the initiate is delivered before the broadcast returns. The poke
    // below is posted, so it shows only after pump_until, whose 2 includes this initiate.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].to, b);
    EXPECT_EQ(log_[0].from, a);
    EXPECT_EQ(log_[0].msg, WM_DDE_INITIATE);
    EXPECT_EQ(name_of(log_[0].lo), u"Tavrel");
    EXPECT_EQ(name_of(log_[0].hi), u"ws");

    ATOM item = GlobalAddAtomW(u"X");
    ASSERT_EQ(dde_post(b, WM_DDE_POKE, a, block_of("abc"), DDE_BLOCK, item, DDE_ATOM), 1);
    ASSERT_TRUE(pump_until(2));
    EXPECT_EQ(log_[1].msg, WM_DDE_POKE);
    EXPECT_EQ(log_[1].from, a);
    EXPECT_EQ(bytes_of(log_[1].lo), "abc");
    EXPECT_EQ(name_of(log_[1].hi), u"X");
    // The receiver owns the block that came with the message and has to free it.
    GlobalFree(HGLOBAL(log_[1].lo));
    // a window that is gone: the parameters are let go, nothing is posted
    size_t live = global_blocks_live();
    HGLOBAL h = block_of("z");
    DestroyWindow(b);
    EXPECT_EQ(dde_post(b, WM_DDE_DATA, a, h, DDE_BLOCK, 0, DDE_ATOM), 0);
    EXPECT_EQ(global_blocks_live(), live);
}

// The partner process: answers an initiate for topic "peer" and sends every
// poke back as data, with the item's name turned to lower case.
LRESULT partner_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // Both parameters are unpacked first, since their meaning depends on the message. An initiate
    // for another topic gets no reply at all, which the test relies on.
    uintptr_t lo = 0, hi = 0;
    UnpackDDElParam(msg, lp, &lo, &hi);
    if (msg == WM_DDE_INITIATE) {
        if (name_of(hi) == u"peer")
            dde_send_initiate_ack(HWND(wp), w, GlobalAddAtomW(u"Partner"), GlobalAddAtomW(u"peer"));
        return 0;
    }
    if (msg == WM_DDE_POKE) {
        // messages the bus does not carry go first, and are dropped on arrival
        for (unsigned f : FOREIGN) dde_post(HWND(wp), f, w, 0, DDE_VALUE, 0, DDE_VALUE);
        // The name has to be read before the atom is deleted below.
        std::u16string n = name_of(hi);
        for (auto& c : n) c = char16_t(tolower(c));
        GlobalDeleteAtom(ATOM(hi));
        // The block that arrived is handed straight on to the new message, so it is not freed
        // here.
        dde_post(HWND(wp), WM_DDE_DATA, w, lo, DDE_BLOCK, GlobalAddAtomW(n.c_str()), DDE_ATOM);
        return 0;
    }
    // _exit skips the exit handlers and buffered output that the forked child inherited from the
    // test program.
    if (msg == WM_DDE_TERMINATE) _exit(0);
    return DefWindowProcW(w, msg, wp, lp);
}

[[noreturn]] void partner_main(int ready) {
    // The fork copied the parent's window state, so it is dropped before this process starts the
    // bus and makes a window of its own.
    platform_windows_reset();
    if (!dde_bus_start()) _exit(2);
    static const char16_t cls[] = u"dde_bus_partner_class";
    WNDCLASSW wc{};
    wc.lpfnWndProc = partner_proc;
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, cls, u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    dde_bus_listen(w, true);
    // Written only once the window listens, so a broadcast sent after the parent reads this byte
    // cannot come too early.
    if (write(ready, "r", 1) != 1) _exit(3);
    for (;;) {
        dde_bus_poll();
        MSG m;
        while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        // With no descriptors this is just a 2 ms sleep between rounds.
        poll(nullptr, 0, 2);
    }
}

TEST_F(DdeBus, AnotherProcessIsReachedAndItsEndIsTold) {
    ASSERT_TRUE(dde_bus_start());
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(p[0]);
        // partner_main never returns, so the child cannot run on into the assertions below.
        partner_main(p[1]);
    }
    // With the parent's copy of the write end closed, the read below returns 0 if the child dies
    // early, instead of waiting forever.
    close(p[1]);
    char c;
    ASSERT_EQ(read(p[0], &c, 1), 1);  // the partner listens
    close(p[0]);

    HWND a = new_window();
    ATOM app = GlobalAddAtomW(u"Partner"), other = GlobalAddAtomW(u"nobody"), topic = GlobalAddAtomW(u"peer");
    // a topic nobody serves: asked, no answer
    EXPECT_EQ(dde_broadcast_initiate(a, app, other, 6000), 1);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(dde_broadcast_initiate(a, app, topic, 6000), 1);
    // The acknowledgement is already in the log when the broadcast returns, without pump_until.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].msg, WM_DDE_ACK);
    HWND partner = log_[0].from;
    EXPECT_TRUE(dde_window_is_remote(partner));
    EXPECT_EQ(dde_window_process(partner), uint32_t(child));
    EXPECT_EQ(name_of(log_[0].lo), u"Partner");
    EXPECT_EQ(name_of(log_[0].hi), u"peer");
    // the sender keeps its own atoms
    EXPECT_EQ(name_of(topic), u"peer");

    // blocks of any size come back as copies, atoms as names
    std::string big(300000, 'q');
    // 7 is odd, so the pattern runs through all 256 byte values, zero included, before it repeats.
    // A lost or shifted piece would show unless the shift were a multiple of 256.
    for (size_t k = 0; k < big.size(); k++) big[k] = char(k * 7);
    const std::string sent[] = {"", "x", big};
    for (size_t k = 0; k < 3; k++) {
        ATOM item = GlobalAddAtomW(u"ItemName");
        ASSERT_EQ(dde_post(partner, WM_DDE_POKE, a, block_of(sent[k]), DDE_BLOCK, item, DDE_ATOM), 1);
        // The log already holds the acknowledgement, so the first answer makes 2 entries, the
        // second 3 and the third 4.
        ASSERT_TRUE(pump_until(2 + k));
        const seen& s = log_[1 + k];
        EXPECT_EQ(s.msg, WM_DDE_DATA);
        EXPECT_EQ(s.from, partner);
        ASSERT_NE(s.lo, 0u);
        EXPECT_EQ(bytes_of(s.lo), sent[k]);
        EXPECT_EQ(name_of(s.hi), u"itemname");
        GlobalFree(HGLOBAL(s.lo));
    }
    // One acknowledgement and three data messages make at least four received.
    EXPECT_GE(dde_bus_counters().received, 4u);
    EXPECT_EQ(foreign_seen, 0);

    // the partner ends when told to; its window is then told as terminated
    ASSERT_EQ(dde_post(partner, WM_DDE_TERMINATE, a, 0, DDE_VALUE, 0, DDE_VALUE), 1);
    int status = 0;
    // Waits for the real end of the process, so the notice that follows concerns a partner that no
    // longer exists.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The fifth entry follows one acknowledgement and three data messages. It names the partner's
    // window as its sender although that process has ended.
    ASSERT_TRUE(pump_until(5));
    EXPECT_EQ(log_[4].msg, WM_DDE_TERMINATE);
    EXPECT_EQ(log_[4].from, partner);
    EXPECT_EQ(dde_post(partner, WM_DDE_DATA, a, 0, DDE_BLOCK, 0, DDE_ATOM), 0);
}

TEST_F(DdeBus, StaleSocketsAreRemoved) {
    ASSERT_TRUE(dde_bus_start());
    // a socket left by a process that has gone
    std::string stale = dde_bus_folder() + "/999999.sock";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strcpy(a.sun_path, stale.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // bind created the socket file, and closing the descriptor does not remove it, so a name with
    // no listener behind it is left.
    close(fd);
    // Listing does not check for life: this process and the stale name give 2. The file is removed
    // only by the broadcast below, which reaches nobody and returns 0.
    EXPECT_EQ(dde_bus_processes().size(), 2u);
    HWND w = new_window();
    // The test compares with the count taken here, so removals counted earlier do not matter.
    uint64_t removed = dde_bus_counters().stale_removed;
    EXPECT_EQ(dde_broadcast_initiate(w, GlobalAddAtomW(u"A"), GlobalAddAtomW(u"B"), 6000), 0);
    EXPECT_EQ(dde_bus_counters().stale_removed, removed + 1);
    EXPECT_EQ(access(stale.c_str(), F_OK), -1);
}

}  // namespace

}  // namespace dde_bus_test
