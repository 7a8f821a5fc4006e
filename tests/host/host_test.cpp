// A host program that loads the interpreter as a shared library: the start
// (twice), a workspace handed over from memory, its ⎕LX run, Status lines
// through the output callback, the exit callback, and the class-object
// entries. Each scenario runs in a child process, since a start is once
// per process and running ⎕LX never returns.
#include <gtest/gtest.h>

#include "../../platform/com/com_types.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace host_test {

namespace {

using initialize_fn = int (*)(void*, const char16_t*, uint32_t, void (*)(unsigned));
using load_fn = int (*)(const void*);
using run_fn = void (*)();
using output_fn = void (*)(const char16_t*, const char16_t*, uint32_t);
using install_fn = void (*)(output_fn);
using class_object_fn = HRESULT (*)(const CLSID*, const IID*, void**);
using can_unload_fn = int (*)();
using full_load_fn = HRESULT (*)(const void*, uint64_t, uint32_t, const CLSID*, const char16_t*);

constexpr uint32_t CONSOLE_IO = 0x2;
// The cast makes the value negative, as it comes back in the signed 32-bit results it is compared
// with.
constexpr int32_t E_UNEXPECTED_ = int32_t(0x8000FFFF);

// Writes straight to descriptor 1, unbuffered: a child ends through _exit, which would drop
// whatever stdio still held.
void say(const std::string& s) { (void)!write(1, s.data(), s.size()); }

// Units from 0x80 up become '?', so a surrogate pair gives two; a null pointer gives the empty
// string.
std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; s++) out += *s < 0x80 ? char(*s) : '?';
    return out;
}

// Handed to Tavrel_Initialize. The line it writes is how a test learns that ⎕OFF ended the child
// through the host's callback.
void on_exit_called(unsigned code) { say("exit " + std::to_string(code) + "\n"); }

// Adds no line feed of its own, so the text stands in the child's output just as the interpreter
// sent it, after its channel number.
void on_output(const char16_t*, const char16_t* text, uint32_t channel) {
    say("status " + std::to_string(channel) + " " + narrow(text));
}

// Runs body in a child whose standard output is returned once it ends.
template <class F> std::string in_child(F body) {
    // The child writes to p[1] and the parent reads p[0]; each side closes the end it has no use
    // for.
    int p[2];
    if (pipe(p) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        dup2(p[1], 1);
        // With /dev/null as input, an interpreter that reads a line meets the end of file instead
        // of waiting on the test runner's terminal.
        int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, 0);
        body();
        // Leaves without destructors or exit handlers. Returning instead would let the child carry
        // on with the parent's remaining tests.
        _exit(0);
    }
    // While the parent held a write end, the read loop below would never see the end of file.
    close(p[1]);
    std::string out;
    char b[4096];
    // The pipe is emptied before waitpid: a child that filled it would block on its write, and a
    // parent already waiting would never read.
    for (ssize_t n; (n = read(p[0], b, sizeof b)) > 0;) out.append(b, size_t(n));
    close(p[0]);
    int status = 0;
    // Reaps the child. Its status is not passed on, so a crash shows as output that stops short of
    // what the test looks for.
    waitpid(pid, &status, 0);
    return out;
}

// Gives each test a fresh folder, removed afterwards. Children inherit the environment set here,
// so the library they load sees the same settings folder.
struct Host : ::testing::Test {
    std::string dir;
    void SetUp() override {
        const char* tmp = getenv("TMPDIR");
        std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/host_testXXXXXX";
        // mkdtemp replaces the six X's inside t itself, which is why t is a writable string.
        dir = mkdtemp(t.data());
        // the interpreter's own settings stay in the test's folder
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir + "'").c_str()); }

    // A workspace saved by the program itself, as a file's bytes.
    std::vector<char> saved_workspace(const std::string& lines, const std::string& name = "hosted") {
        // The caller's lines must end with a line feed, or )SAVE would be joined to the last of
        // them.
        std::string script = dir + "/make.apl";
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before the program reads it.
        std::ofstream(script) << lines << ")SAVE " << dir << "/" << name << "\n)OFF\n";
        std::string cmd = std::string(TAVREL_PROGRAM) + " < " + script + " > /dev/null 2>&1";
        EXPECT_EQ(system(cmd.c_str()), 0);
        // )SAVE was given the name without the extension. If no file came of it, the vector
        // returned is empty.
        std::ifstream in(dir + "/" + name + ".tws", std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// Called inside the child, so the test process itself never loads the library. RTLD_NOW makes an
// unresolved symbol fail here instead of at some later call.
void* library() {
    void* lib = dlopen(TAVREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) say(std::string("dlopen failed ") + dlerror() + "\n");
    return lib;
}

// Gives null when the library does not export the name. T must match the entry's real signature,
// since the cast checks nothing.
template <class T> T entry(void* lib, const char* name) { return reinterpret_cast<T>(dlsym(lib, name)); }

// The image is built before the fork, so the child has its own copy in memory and passes a plain
// pointer to it.
TEST_F(Host, StartsOnceLoadsAWorkspaceAndRunsItsLatentExpression) {
    std::vector<char> image = saved_workspace("⎕LX←'⎕←''latent ran'',⍕2+3 ⋄ ⎕←⎕SE.⎕WG''Type'' ⋄ ⎕OFF'\n");
    // The load entry takes no length, so an empty or stunted image must not reach it.
    ASSERT_GT(image.size(), 1000u);
    std::string out = in_child([&] {
        void* lib = library();
        if (!lib) return;
        auto initialize = entry<initialize_fn>(lib, "Tavrel_Initialize");
        auto load = entry<load_fn>(lib, "Tavrel_LoadWorkspace");
        auto run = entry<run_fn>(lib, "Tavrel_RunLX");
        auto install = entry<install_fn>(lib, "Tavrel_InstallOutputTextFn");
        if (!initialize || !load || !run || !install) return say("missing entry\n");
        say("first " + std::to_string(initialize(nullptr, nullptr, CONSOLE_IO, on_exit_called)) + "\n");
        // A repeated start must answer 1 like the first one, not fail.
        say("second " + std::to_string(initialize(nullptr, nullptr, CONSOLE_IO, on_exit_called)) + "\n");
        install(on_output);
        say("null image " + std::to_string(load(nullptr)) + "\n");
        // No length goes with the pointer, so the junk is a whole 4096 bytes for the loader to
        // look at before it refuses.
        std::vector<char> junk(4096, 'x');
        say("junk " + std::to_string(load(junk.data())) + "\n");
        say("load " + std::to_string(load(image.data())) + "\n");
        fflush(stdout);
        run();
        // Must not appear: ⎕OFF in the latent expression ends the process inside run(), and the
        // last check fails if this line is found.
        say("run returned\n");
    });
    EXPECT_NE(out.find("first 1\nsecond 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("null image 0\njunk 0\nload 1\n"), std::string::npos) << out;
    // The latent expression joins its text to ⍕2+3, so the 5 shows that it was evaluated and not
    // just echoed.
    EXPECT_NE(out.find("latent ran5"), std::string::npos) << out;
    // no session window: the load still made ⎕SE the Session object
    EXPECT_NE(out.find("Session"), std::string::npos) << out;
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
    EXPECT_EQ(out.find("run returned"), std::string::npos) << out;
}

// The guard 0::0 in try swallows the error of the refused ⎕WC, so the latent expression goes on to
// ⎕OFF and the child ends with exit 0.
TEST_F(Host, StatusLinesReachTheHostsOutputFunction) {
    // a Timer that cannot own a Form says so on the Status window
    std::vector<char> image =
        saved_workspace("try←{0::0 ⋄ 't.b'⎕WC'Form'}\n⎕LX←'''t''⎕WC''Timer'' ⋄ try 0 ⋄ ⎕OFF'\n");
    std::string out = in_child([&] {
        void* lib = library();
        if (!lib) return;
        entry<initialize_fn>(lib, "Tavrel_Initialize")(nullptr, nullptr, CONSOLE_IO, on_exit_called);
        entry<install_fn>(lib, "Tavrel_InstallOutputTextFn")(on_output);
        entry<load_fn>(lib, "Tavrel_LoadWorkspace")(image.data());
        entry<run_fn>(lib, "Tavrel_RunLX")();
    });
    EXPECT_NE(out.find("A Timer cannot own a Form"), std::string::npos) << out;
    // The channel is checked apart from the text, so other Status output may come between the two.
    EXPECT_NE(out.find("status 2 "), std::string::npos) << out;
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
}

TEST_F(Host, ClassObjectsOfUnknownClassesAndUnloading) {
    std::string out = in_child([&] {
        void* lib = library();
        if (!lib) return;
        auto get = entry<class_object_fn>(lib, "Tavrel_DllGetClassObject");
        auto can_unload = entry<can_unload_fn>(lib, "Tavrel_DllCanUnloadNow");
        if (!get || !can_unload) return say("missing entry\n");
        entry<initialize_fn>(lib, "Tavrel_Initialize")(nullptr, nullptr, CONSOLE_IO, on_exit_called);
        const uint8_t clsid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        const uint8_t iid[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};   // IClassFactory
        // Starts as a non-null value, so that "null" in the output proves the failed call cleared
        // it.
        void* out_pointer = reinterpret_cast<void*>(1);
        int32_t h = get(reinterpret_cast<const CLSID*>(clsid), reinterpret_cast<const IID*>(iid), &out_pointer);
        say(std::string("unknown ") + (h == E_UNEXPECTED_ ? "E_UNEXPECTED" : std::to_string(h)) +
            (out_pointer ? " set" : " null") + "\n");
        // This entry answers 1 for yes, unlike COM's own DllCanUnloadNow, where S_OK is 0. The
        // refused request above must not have left anything holding the library.
        say("can unload " + std::to_string(can_unload()) + "\n");
    });
    EXPECT_NE(out.find("unknown E_UNEXPECTED null\n"), std::string::npos) << out;
    EXPECT_NE(out.find("can unload 1\n"), std::string::npos) << out;
}

// Follows one class object through its life: refused for a wrong interface, handed out, held,
// released. The unload answer must change with it.
TEST_F(Host, AnExportedClassHandsOutItsClassObjectWhichHoldsTheLibrary) {
    std::vector<char> image =
        saved_workspace("'OS'⎕WC'OLEServer' ('ClassID' '{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}')\n");
    std::string out = in_child([&] {
        void* lib = library();
        if (!lib) return;
        auto get = entry<class_object_fn>(lib, "Tavrel_DllGetClassObject");
        auto can_unload = entry<can_unload_fn>(lib, "Tavrel_DllCanUnloadNow");
        entry<initialize_fn>(lib, "Tavrel_Initialize")(nullptr, nullptr, CONSOLE_IO, on_exit_called);
        say("load " + std::to_string(entry<load_fn>(lib, "Tavrel_LoadWorkspace")(image.data())) + "\n");
        // The ClassID as it lies in memory: the first three groups are little-endian, so 6D1E2F72
        // becomes 72 2F 1E 6D and 3A41 becomes 41 3A, while the last eight bytes keep the order of
        // the text.
        const uint8_t clsid[16] = {0x72, 0x2F, 0x1E, 0x6D, 0x41, 0x3A, 0x5B, 0x4C,
                                   0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
        const uint8_t factory[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
        // The twelve bytes not given are zero. It names an interface that the class object does
        // not offer.
        const uint8_t other[16] = {9, 9, 9, 9};
        void* p = reinterpret_cast<void*>(1);
        int32_t h = get(reinterpret_cast<const CLSID*>(clsid), reinterpret_cast<const IID*>(other), &p);
        // 0x80040111 is CLASS_E_CLASSNOTAVAILABLE. The pointer must be null again even though the
        // class itself is known.
        say("other interface " + std::to_string(h == int32_t(0x80040111)) + (p ? " set" : " null") + "\n");
        h = get(reinterpret_cast<const CLSID*>(clsid), reinterpret_cast<const IID*>(factory), &p);
        say("factory " + std::to_string(h) + (p ? " set" : " null") + "\n");
        say("can unload while held " + std::to_string(can_unload()) + "\n");
        if (p) {
            using release_fn = uint32_t (*)(void*);
            // A COM object begins with a pointer to its method table, whose first three slots are
            // QueryInterface, AddRef and Release; slot 2 gives back the one reference held.
            reinterpret_cast<release_fn>((*static_cast<void***>(p))[2])(p);
        }
        say("can unload once released " + std::to_string(can_unload()) + "\n");
    });
    EXPECT_NE(out.find("load 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("other interface 1 null\n"), std::string::npos) << out;
    EXPECT_NE(out.find("factory 0 set\n"), std::string::npos) << out;
    EXPECT_NE(out.find("can unload while held 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("can unload once released 1\n"), std::string::npos) << out;
}

// Two exported classes in the image, a plain namespace and a variable.
const char* const TWO_CLASSES =
    "'OS'⎕WC'OLEServer' ('ClassID' '{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}')\n"
    "'OT'⎕WC'OLEServer' ('ClassID' '{6D1E2F72-3A41-4C5B-9E7D-0123456789AC}')\n"
    "'plain'⎕NS'' ⋄ plain.v←1 ⋄ v←2\n";
const uint8_t FIRST[16] = {0x72, 0x2F, 0x1E, 0x6D, 0x41, 0x3A, 0x5B, 0x4C, 0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
// Differs from FIRST in its last byte alone, so a comparison that stopped early would mix the two
// classes up.
const uint8_t SECOND[16] = {0x72, 0x2F, 0x1E, 0x6D, 0x41, 0x3A, 0x5B, 0x4C, 0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAC};
const uint8_t FACTORY[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

// Whether the class is served: 1 a class object handed out, 0 none.
std::string served(void* lib, const uint8_t* clsid) {
    void* p = nullptr;
    int32_t h = entry<class_object_fn>(lib, "Tavrel_DllGetClassObject")(reinterpret_cast<const CLSID*>(clsid),
                                                                      reinterpret_cast<const IID*>(FACTORY), &p);
    // The reference is released at once, so asking whether a class is served does not keep the
    // library held.
    if (p) reinterpret_cast<uint32_t (*)(void*)>((*static_cast<void***>(p))[2])(p);
    return h == 0 && p ? "1" : "0";
}

// Names the two results the tests expect by name; others come out in decimal, as with the 14 of a
// refused image.
std::string code(int32_t h) {
    return h == 0 ? "S_OK" : h == int32_t(0x80004005) ? "E_FAIL" : std::to_string(h);
}

// Tavrel_Load starts the interpreter and loads in one call, so Tavrel_Initialize is not used here.
TEST_F(Host, AFullStartCopiesTheNamespaceOfTheWantedClassOutOfTheImage) {
    std::vector<char> image = saved_workspace(TWO_CLASSES);
    std::string out = in_child([&] {
        void* lib = library();
        if (!lib) return;
        auto load = entry<full_load_fn>(lib, "Tavrel_Load");
        if (!load) return say("missing entry\n");
        std::vector<char> junk(4096, 'x');
        auto first = reinterpret_cast<const CLSID*>(FIRST);
        // the start happens whatever the image is
        say("junk " + code(load(junk.data(), junk.size(), 0, first, nullptr)) + "\n");
        // A good image cut to 100 bytes: the length passed must be honoured, though the rest does
        // lie in memory.
        say("short " + code(load(image.data(), 100, 0, first, nullptr)) + "\n");
        say("first " + code(load(image.data(), image.size(), 0, first, nullptr)) + "\n");
        // Must print "served 10": the wanted class came over and its neighbour in the same image
        // did not.
        say("served " + served(lib, FIRST) + served(lib, SECOND) + "\n");
        // copied already: the workspace's object serves it
        say("again " + code(load(image.data(), image.size(), 0, first, nullptr)) + "\n");
        // mode 1 registers the workspace's servers for the host's module (the
        // type library goes beside the unnamed workspace, in the current folder)
        if (chdir(dir.c_str()) != 0) return say("no folder\n");
        say("register " + code(load(image.data(), image.size(), 1, first, u"/opt/host/libhost.so")) + "\n");
        const uint8_t unknown[16] = {7};
        say("unknown " + code(load(image.data(), image.size(), 0, reinterpret_cast<const CLSID*>(unknown), nullptr)) +
            "\n");
    });
    // The answers are matched as one run of lines, which also fixes their order and allows no
    // other output between them.
    EXPECT_NE(out.find("junk 14\nshort 14\nfirst S_OK\nserved 10\nagain S_OK\nregister S_OK\nunknown 14\n"),
              std::string::npos)
        << out;
    // Read by the parent after the child has ended: the file lies in the test's folder because the
    // child inherited XDG_CONFIG_HOME.
    std::ifstream registry_file(dir + "/tavrel/HKEY_CURRENT_USER.reg");
    std::stringstream text;
    text << registry_file.rdbuf();
    std::string registry = text.str();
    EXPECT_NE(registry.find("libhost.so"), std::string::npos) << "the class names the host's module";
}

TEST_F(Host, AFullStartWithoutAClassCopiesEveryTopLevelNamespace) {
    std::vector<char> image = saved_workspace(TWO_CLASSES);
    // The second name keeps this )SAVE away from the file the first one left in the same folder.
    std::vector<char> bare = saved_workspace("v←1\n", "bare");
    std::string out = in_child([&] {
        void* lib = library();
        if (!lib) return;
        auto load = entry<full_load_fn>(lib, "Tavrel_Load");
        if (!load) return say("missing entry\n");
        // The image is sound but holds a variable and no namespace, so there is nothing to copy
        // and the answer is E_FAIL.
        say("bare " + code(load(bare.data(), bare.size(), 0, nullptr, nullptr)) + "\n");
        say("all " + code(load(image.data(), image.size(), 0, nullptr, nullptr)) + "\n");
        say("served " + served(lib, FIRST) + served(lib, SECOND) + "\n");
        // the namespaces are there now: copying them over again fails
        say("again " + code(load(image.data(), image.size(), 0, nullptr, nullptr)) + "\n");
    });
    EXPECT_NE(out.find("bare E_FAIL\nall S_OK\nserved 11\nagain E_FAIL\n"), std::string::npos) << out;
}


// A .NET host starts the interpreter with a class before it runs: the
// interpreter keeps running on a thread of its own, reached through the
// call-in entry; the caller has its answer.
using start_class_fn = int32_t (*)(void*, void*, void*, const char16_t*, const char16_t*, const char16_t*, int64_t,
                                   int64_t, const void*, const void*, int32_t*);
using call_in_fn = int (*)(const char16_t*, char**);

// Runs body in a child whose standard input stays open and empty, so the
// interpreter's run loop waits rather than ends.
template <class F> std::string in_child_waiting(F body) {
    // Nothing is ever written to this pipe. As long as a write end is open, a read from it waits
    // instead of reporting the end of file.
    int keep[2];
    if (pipe(keep) != 0) return "pipe failed";
    std::string out = in_child([&] {
        // Takes the place of the /dev/null that in_child has just put on descriptor 0.
        dup2(keep[0], 0);
        alarm(60);   // a child that hangs ends, and its output says how far it came
        body();
    });
    // in_child returns once the child has ended, so both ends stay open for the child's whole
    // life.
    close(keep[0]);
    close(keep[1]);
    return out;
}

// Evaluates an expression in the running interpreter and gives its text without trailing blanks
// and line feeds, or "error N". The answer's buffer belongs to the caller, hence the free.
std::string asked(void* lib, const char16_t* expression) {
    char* r = nullptr;
    int code = entry<call_in_fn>(lib, "tavrel_call_in")(expression, &r);
    std::string s = code ? "error " + std::to_string(code) : std::string(r ? r : "");
    free(r);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// One row of the table below. The kind goes to the start entry unchanged, and without a workspace
// the entry gets a null image pointer.
struct ClassStart {
    const char* title;
    int64_t kind;
    bool give_workspace;
    const char* expect;   // the answer, then what the running interpreter says
};

TEST_F(Host, AStartWithAClassBeforeTheInterpreterRunsBindsItOnTheInterpretersOwnThread) {
    std::vector<char> image = saved_workspace("⎕FIX ':Class Shape' '∇r←Area' ':Access Public Shared' 'r←6' '∇' ':EndClass'\n");
    const ClassStart cases[] = {
        // the class is missing from the clear workspace: the request's one is
        // loaded; ⎕WSID is the assembly's name whether bound or not
        {"loaded", 2, true, "bound 1 object 1 wsid Calc nc 9.4 area 6 type NetType"},
        {"no workspace", 2, false, "bound 0 object 0 wsid Calc nc 0 area error 6 type error 6"},
        // kind 0 looks in the AppDomain's namespace, which the image has not
        {"other space", 0, true, "bound 0 object 0 wsid Calc nc 9.4 area 6 type Class"},
    };
    // Each case has its own child, because the interpreter can be started once per process.
    for (const ClassStart& c : cases) {
        std::string out = in_child_waiting([&] {
            void* lib = library();
            if (!lib) return;
            auto fetch = entry<void* (*)(void**)>(lib, "Tavrel_GetSTavrel");
            if (!fetch || !entry<call_in_fn>(lib, "tavrel_call_in")) return say("missing entry\n");
            // The entry fills this table. Word 1 is an object laid out as COM does it, and slot 4
            // of its method table is the start with a class.
            void* words[7] = {};
            fetch(words);
            void* net = words[1];
            auto start = reinterpret_cast<start_class_fn>((*static_cast<void***>(net))[4]);
            int32_t number = -1;
            const void* ws = c.give_workspace ? image.data() : nullptr;
            // The entry takes the length in a pointer-typed parameter, so the number itself is
            // cast and points at nothing.
            const void* size = reinterpret_cast<const void*>(uintptr_t(image.size()));
            int32_t r = start(net, nullptr, nullptr, u"Host.Domain-1", u"Calc", u"Shape", c.kind, 0, ws, size, &number);
            // start() has returned while the interpreter runs on, so these questions go through
            // the call-in entry. Bound and object are printed as 0 or 1, since the actual numbers
            // may vary.
            say("bound " + std::to_string(r > 0) + " object " + std::to_string(number > 0) + " wsid " +
                asked(lib, u"⎕WSID") + " nc " + asked(lib, u"⎕NC⊂'Shape'") + " area " + asked(lib, u"Shape.Area") +
                " type " + asked(lib, u"Shape.⎕WG 'Type'") + "\n");
            // a second start binds nothing from a thread other than the interpreter's
            number = -1;
            // With number reset to -1, the "again 0 0" expected below shows that the refused call
            // wrote the zero itself.
            r = start(net, nullptr, nullptr, u"Host.Domain-1", u"Calc", u"Shape", 2, 0, nullptr, nullptr, &number);
            say("again " + std::to_string(r) + " " + std::to_string(number) + "\n");
        });
        EXPECT_NE(out.find(std::string(c.expect) + "\nagain 0 0\n"), std::string::npos) << c.title << ": " << out;
    }
}

}  // namespace

}  // namespace host_test
