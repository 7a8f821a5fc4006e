// The binder's COM kinds in sessions of the real interpreter: an in-process
// server made from the host library, registered by its own copy and then
// activated and called; an OCX whose control a host activates; the version
// block it carries; the step that fails named on the Status window;
// out-of-process registration.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../com/bound_library.h"
#include "../../com/ole_client.h"
#include "../../com/axc_iids.h"
#include "../../com/axc_objects.h"
#include "../../com/server_iids.h"
#include "../../com/ole_server.h"
#include "../../com/server_events.h"
#include "../../platform/registry/registry.h"
#include "../../session/config_lookup.h"
#include "bound.h"
#include "gui_script_support.h"
#include "status.h"
#include "test_support.h"

namespace com_bound_library_test {

namespace {

// Binds the workspace of an interpreter session into a copied library or into the registry alone,
// and checks the result from outside. Each test gives run() a script that builds the workspace and
// a look function that calls bind(), writes its findings as lines of text and returns them; the
// expectations then compare or search that text. The look functions are plain function pointers
// and capture nothing, so folder and status are shared through the file. SetUp has to make folder
// before run() starts, because before() points the registry at it. bind() empties status first, so
// status holds the messages of the latest bind only.
std::string folder, status;
const char16_t* const CLASS_ID = u"{5B0E6A31-27C4-4D8E-9A1B-3C5D7E9F1A2B}";

// Gives one char for each UTF-16 unit, with '?' for a unit outside ASCII, so a surrogate pair
// becomes two. A null pointer gives an empty string.
std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; s++) out += *s < 0x80 ? char(*s) : '?';
    return out;
}

// Trailing line ends are stripped and one is put back, so each message is a single line with its
// channel in front, such as "1 Registered OCX Control". The tests search for consecutive lines and
// depend on this form. Messages that are empty after stripping are dropped.
void keep_status(const char16_t* text, uint32_t channel) {
    std::string t = narrow(text);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    // Channels 1 and 9 both give "1", as 9 & 7 is 1.
    if (!t.empty()) status += std::to_string(channel & 7) + " " + t + "\n";   // the echo bit aside
}

// The folder of the interpreter program, where the host library is built.
std::string build_folder() {
    // Cuts off the last part of the test program's folder, so /b/tests gives /b.
    std::string s = test_support::program_folder();
    return s.substr(0, s.rfind('/'));
}

// Passed to gui_script_support::run as its set-up step. It reads folder, so it relies on SetUp
// having run.
void before() {
    ole_install();
    ole_server_install();
    server_events_install();
    activex_install();
    config_lookup_install();
    bound_library_install();
    // the copy's own registry code finds the same files through the environment
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // This has to be the same place the copy works out from XDG_CONFIG_HOME. With two different
    // places, class_key() would read a registry that the copy's registration never wrote.
    registry_set_folder((folder + "/tavrel").c_str());
    status_window_hook = keep_status;
}

// Every test gets a folder of its own, which holds the bound files and the registry, so entries
// registered by one test are not seen by the next.
struct BoundLibrary : ::testing::Test {
    void SetUp() override {
        folder = test_support::make_temp_folder("bound_library_test");
        // TAVREL names the folder where binding looks for the host library; the failure test
        // points it elsewhere to make that step fail.
        setenv("TAVREL", build_folder().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TAVREL");
        (void)test_support::remove_temp_folder(folder);
    }
    // Runs the lines as a session and returns the text made by look. The two vectors are static
    // because script holds bare pointers into the strings of kept.
    static std::string run(std::vector<std::u32string> lines, std::string (*look)()) {
        static std::vector<std::u32string> kept;
        static std::vector<const char32_t*> script;
        kept = std::move(lines);
        // The workspace is named inside the test's folder because the type library is written
        // under that name, here calc.tlb. Each byte of the path widens to one character, so the
        // path has to be ASCII.
        std::u32string wsid = U"⎕WSID←'" + std::u32string(folder.begin(), folder.end()) + U"/calc'";
        // Goes first, so that a ⎕WSID line among the caller's own lines runs later and wins. This
        // must also happen before the pointers below are taken, since an insertion moves the
        // strings.
        kept.insert(kept.begin(), wsid);
        script.clear();
        for (auto& l : kept) script.push_back(l.c_str());
        // The null pointer ends the list of lines.
        script.push_back(nullptr);
        return gui_script_support::run(script.data(), look, false, before);
    }
};

// The class id has to be the same as CLASS_ID, which class_key() and activate_and_call() look up.
const std::u32string SERVER = U"'OS'⎕WC'OLEServer' ('ClassID' '{5B0E6A31-27C4-4D8E-9A1B-3C5D7E9F1A2B}')";
const std::u32string TWICE = U"OS.⎕FX'r←Twice x' 'r←2×x'";

// Writes the text as little-endian 16-bit units, one for each byte: "A" becomes 41 00, the zero
// coming from the memset. Clearing the whole field also ends the text, so it must be shorter than
// BIND_TEXT_UNITS.
void set_text(pocket* record, uint64_t at, const std::string& text) {
    uint8_t* d = static_cast<uint8_t*>(pocket_data(record)) + at;
    memset(d, 0, 2 * BIND_TEXT_UNITS);
    for (size_t i = 0; i < text.size(); i++) d[2 * i] = uint8_t(text[i]);
}

// Fills an options record and builds from it. The tests use kind 0 for an OCX, 1 for an in-process
// server and 4 for out-of-process registration. They expect 1 for success, 0 for a failed step and
// -1 from kind 4.
int bind(int kind, const std::string& target, const std::string& server_text = "") {
    pocket* record = bind_options();
    set_text(record, BIND_TARGET, target);
    set_text(record, BIND_SERVER_TEXT, server_text);
    uint8_t* d = static_cast<uint8_t*>(pocket_data(record)) + BIND_KIND;
    // The kind is stored as four bytes, lowest first, so 4 becomes 04 00 00 00. Writing single
    // bytes needs no alignment of the field.
    for (int i = 0; i < 4; i++) d[i] = uint8_t(uint32_t(kind) >> (8 * i));
    // Without this the messages of an earlier bind in the same look function would still be found
    // by the searches.
    status.clear();
    return bind_build(record);
}

// The default value of HKCR\CLSID\{class}\<sub>, or "<none>".
std::string class_key(const char16_t* sub) {
    std::u16string path = std::u16string(u"CLSID\\") + CLASS_ID + u"\\" + sub;
    HKEY k = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<none>";
    char16_t v[1024] = {};
    // Two bytes are held back so that the last unit stays zero and narrow() stops even if the
    // stored value has no terminator.
    DWORD type = 0, size = sizeof v - 2;
    LONG r = RegQueryValueExW(k, u"", nullptr, &type, reinterpret_cast<uint8_t*>(v), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? narrow(v) : "<none>";
}

// Returns the raw bytes of a numbered item in a bound file. The two failure texts are at most nine
// characters long, so the callers' size checks (over 40, 60 or 100 bytes) reject them along with a
// missing item.
std::string item_of(const std::string& path, uint32_t number) {
    int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return "<no file>";
    bound_item_place p;
    std::string r = "<none>";
    if (bound_item_find(fd, uint64_t(st.st_size), number, &p)) {
        r.assign(p.length, '\0');
        (void)!pread(fd, r.data(), p.length, off_t(p.offset));
    }
    close(fd);
    return r;
}

// Reads a little-endian value; the caller makes sure that four bytes exist at that place. The
// casts to uint8_t keep a negative char from spreading its sign, and the top byte is widened
// before the shift so that it cannot reach the sign bit of an int.
uint32_t u32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24);
}

// In a process of its own (the library brings an interpreter of its own):
// the class activated through the registry, an instance made and Twice 21 called.
std::string activate_and_call() {
    // The child writes one line per step with its HRESULT in decimal and goes on only with the
    // pointers it got, so the last line shows how far activation came. If the child dies before
    // its write, the result is empty.
    int p[2];
    if (pipe(p) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        // The child's standard streams go to /dev/null, so nothing the library reads or prints
        // mixes with the test's own input and output.
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0), dup2(null_fd, 1), dup2(null_fd, 2);
        std::string out;
        CLSID clsid;
        CLSIDFromString(CLASS_ID, &clsid);
        IClassFactory* factory = nullptr;
        HRESULT h = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory));
        out += "factory " + std::to_string(h) + "\n";
        IDispatch* d = nullptr;
        if (factory) {
            h = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d));
            out += "instance " + std::to_string(h) + "\n";
            factory->Release();
        }
        if (d) {
            OLECHAR name[] = u"Twice";
            OLECHAR* names[] = {name};
            DISPID id = -1;
            h = d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
            out += "name " + std::to_string(h) + " " + std::to_string(id) + "\n";
            VARIANT arg, result;
            VariantInit(&arg), VariantInit(&result);
            arg.vt = VT_I4, arg.lVal = 21;
            // One positional argument and no named ones.
            DISPPARAMS params = {&arg, nullptr, 1, 0};
            h = d->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
            // The interpreter may return a whole number in a two-byte, four-byte or floating form,
            // so all three are read. Any other type shows as -1.
            double v = result.vt == VT_I4 ? result.lVal : result.vt == VT_I2 ? result.iVal : result.vt == VT_R8 ? result.dblVal : -1;
            out += "Twice " + std::to_string(h) + " " + std::to_string(int(v)) + "\n";
            d->Release();
        }
        (void)!write(p[1], out.data(), out.size());
        // Leaves at once, without the exit handlers and static destructors that the child
        // inherited from the test program.
        _exit(0);
    }
    // The parent's copy of the write end has to be closed, or the read loop below would never see
    // the end of the data.
    close(p[1]);
    std::string out;
    char b[512];
    // Reading goes on until the child exits and its end of the pipe closes. It comes before
    // waitpid so that a child with much to write cannot block on a full pipe while the parent
    // waits for it.
    for (ssize_t n; (n = read(p[0], b, sizeof b)) > 0;) out.append(b, size_t(n));
    close(p[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return out;
}

// In a process of its own: the bound OCX's control activated through the
// registry as a container does it (the control comes from the workspace the
// library loads), its IOleObject asked for its misc status and class, then
// its exported function called through its dispatch.
std::string activate_control(const char16_t* class_id) {
    // Follows the same child and pipe pattern as activate_and_call(), but makes the instance as
    // IUnknown and reaches IDispatch through the IOleObject pointer.
    int p[2];
    if (pipe(p) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0), dup2(null_fd, 1), dup2(null_fd, 2);
        // Positions in IOleObject's method table, counted from zero with the three IUnknown
        // methods first.
        enum { OO_GET_USER_CLASS_ID = 15, OO_GET_MISC_STATUS = 22 };
        std::string out;
        CLSID clsid;
        CLSIDFromString(class_id, &clsid);
        IClassFactory* factory = nullptr;
        HRESULT h = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory));
        out += "factory " + std::to_string(h) + "\n";
        IUnknown* object = nullptr;
        if (factory) {
            IUnknown* u = nullptr;
            h = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&u));
            out += "instance " + std::to_string(h) + "\n";
            if (u) {
                h = u->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
                out += "ole object " + std::to_string(h) + "\n";
                // The IOleObject pointer came with a reference of its own, so the control lives on
                // after u and the factory are released.
                u->Release();
            }
            factory->Release();
        }
        if (object) {
            uint32_t misc = 0;
            // Aspect 1 is DVASPECT_CONTENT, the normal view of the object.
            h = axc::call_slot(object, OO_GET_MISC_STATUS, 1u, &misc);
            out += "misc " + std::to_string(h) + " " + std::to_string(misc) + "\n";
            CLSID user{};
            h = axc::call_slot(object, OO_GET_USER_CLASS_ID, &user);
            // Gives 1 when the control reports the class it was activated by.
            out += "class " + std::to_string(h) + " " + std::to_string(IsEqualGUID(user, clsid)) + "\n";
            IDispatch* d = nullptr;
            object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
            if (d) {
                OLECHAR name[] = u"Twice";
                OLECHAR* names[] = {name};
                DISPID id = -1;
                // The HRESULT is not reported here; a name that is not found shows in the "Twice"
                // line instead.
                d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
                VARIANT arg, result;
                VariantInit(&arg), VariantInit(&result);
                arg.vt = VT_I4, arg.lVal = 21;
                DISPPARAMS params = {&arg, nullptr, 1, 0};
                h = d->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
                double v = result.vt == VT_I4 ? result.lVal : result.vt == VT_I2 ? result.iVal : result.vt == VT_R8 ? result.dblVal : -1;
                out += "Twice " + std::to_string(h) + " " + std::to_string(int(v)) + "\n";
                d->Release();
            }
            object->Release();
        }
        (void)!write(p[1], out.data(), out.size());
        _exit(0);
    }
    close(p[1]);
    std::string out;
    char b[512];
    for (ssize_t n; (n = read(p[0], b, sizeof b)) > 0;) out.append(b, size_t(n));
    close(p[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return out;
}

// Builds a matrix of two columns from names and values listed in turn, row by row: four texts give
// two rows. The number of texts has to be even, as the row count is half of it.
pocket* version_matrix(std::initializer_list<std::u32string> texts) {
    pocket* m = pocket_alloc(ET_NESTED, 2, texts.size());
    m->w[0] = texts.size() / 2, m->w[1] = 2;
    word* d = static_cast<word*>(pocket_data(m));
    for (const std::u32string& t : texts) *d++ = as_word(test_support::chars(t));
    return m;
}

}  // namespace

TEST_F(BoundLibrary, AnInProcessServerRegistersItselfAndServesItsClass) {
    struct stat st;
    if (stat((build_folder() + "/" BOUND_STUB_NAME).c_str(), &st) != 0) GTEST_SKIP() << "no host library";
    std::string got = run({SERVER, TWICE}, [] {
        // Has to be set before the bind, which puts the version block into the copy.
        bind_version_list_set(version_matrix({U"FileVersion", U"1.2.3.4", U"CompanyName", U"Tavrel"}));
        std::string target = folder + "/calc.so";
        struct stat st;
        // status is taken by reference and read when it is appended, after bind() has filled it,
        // so calling bind() in the same expression works.
        std::string out = "bind " + std::to_string(bind(1, target)) + "\n" + status;
        // The path is replaced by fixed words so that the expected text does not depend on the
        // temporary folder; a wrong path is shown as it is.
        out += "server " + std::string(class_key(u"InProcServer32") == target ? "the target" : class_key(u"InProcServer32")) + "\n";
        out += "local " + class_key(u"LocalServer32") + "\n";
        std::string version = item_of(target, BOUND_VERSION_INFO);
        // the fixed part after the 40-byte root header: signature, file version
        if (version.size() > 60)
            out += "version " + std::to_string(u32(version, 40) == 0xFEEF04BD) + " " + std::to_string(u32(version, 48)) + " " +
                   std::to_string(u32(version, 52)) + "\n";
        out += "type library " + std::to_string(item_of(target, BOUND_TYPE_LIBRARY).size() > 100) + "\n";
        // The type library is built as a file beside the workspace name and then moves into the
        // copy, so calc.tlb should be gone.
        out += "tlb left " + std::to_string(stat((folder + "/calc.tlb").c_str(), &st) == 0) + "\n";
        // Tests the owner's write permission; a file that is not there counts as not writable.
        out += "writable " + std::to_string((stat(target.c_str(), &st) == 0 ? st.st_mode : 0) & 0200 ? 1 : 0) + "\n";
        return out + activate_and_call();
    });
    EXPECT_NE(got.find("bind 1\n"), std::string::npos) << got;
    EXPECT_NE(got.find("1 Registering In Process Server...\n1 Registered In Process Server\n"), std::string::npos) << got;
    EXPECT_NE(got.find("server the target\nlocal <none>\n"), std::string::npos) << got;
    EXPECT_NE(got.find("version 1 65538 196612\n"), std::string::npos) << got;
    EXPECT_NE(got.find("type library 1\ntlb left 0\nwritable 1\n"), std::string::npos) << got;
    // The two zeros after "name" are the HRESULT and the id given to Twice, the first function of
    // the class.
    EXPECT_NE(got.find("factory 0\ninstance 0\nname 0 0\nTwice 0 42\n"), std::string::npos) << got;
}

TEST_F(BoundLibrary, AnOcxCarriesItsControlsToolboxBitmapsUnderTheNumbersItRegisters) {
    struct stat st;
    if (stat((build_folder() + "/" BOUND_STUB_NAME).c_str(), &st) != 0) GTEST_SKIP() << "no host library";
    // The two bitmaps differ in width, 3 and 2, so a picture stored under the wrong number is
    // noticed. One control names its bitmap, one has none and one is given the object itself.
    std::string got = run(
        {U"'B1'⎕WC'Bitmap' ('CBits' (2 3⍴255))", U"'B2'⎕WC'Bitmap' ('Bits' (2 2⍴0 1 1 0)) ('CMap' (2 3⍴0 0 0 255 255 255))",
         U"'F'⎕WC'Form'",
         U"'F.A'⎕WC'ActiveXControl' ('ClassID' '{5B0E6A31-27C4-4D8E-9A1B-3C5D7E9F1A01}') ('ToolboxBitmap' 'B1')",
         U"'F.N'⎕WC'ActiveXControl' ('ClassID' '{5B0E6A31-27C4-4D8E-9A1B-3C5D7E9F1A02}')",
         U"'F.C'⎕WC'ActiveXControl' ('ClassID' '{5B0E6A31-27C4-4D8E-9A1B-3C5D7E9F1A03}') ('ToolboxBitmap' B2)"},
        [] {
            std::string target = folder + "/gauges.so";
            std::string out = "bind " + std::to_string(bind(0, target)) + "\n";
            // Only two controls have bitmaps, so 1002 must be absent: the control without one uses
            // up no number.
            for (uint32_t k : {1000u, 1001u, 1002u}) {
                std::string b = item_of(target, k);
                // a packed picture starts with its 40-byte header
                out += std::to_string(k) + (b.size() > 40 && u32(b, 0) == 40 ? " picture " : " none ") +
                       (b.size() > 40 ? std::to_string(u32(b, 4)) : "") + "\n";
            }
            // The registered value is the file's path, a comma and the picture's number. Only a
            // matching path is cut off, so a wrong one stays visible. A missing key leaves v zero
            // and gives an empty line.
            for (const char16_t* id : {u"{5B0E6A31-27C4-4D8E-9A1B-3C5D7E9F1A01}", u"{5B0E6A31-27C4-4D8E-9A1B-3C5D7E9F1A02}",
                                       u"{5B0E6A31-27C4-4D8E-9A1B-3C5D7E9F1A03}"}) {
                std::u16string path = std::u16string(u"CLSID\\") + id + u"\\ToolboxBitmap32";
                HKEY k = 0;
                char16_t v[1024] = {};
                DWORD type = 0, size = sizeof v - 2;
                if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
                    RegQueryValueExW(k, u"", nullptr, &type, reinterpret_cast<uint8_t*>(v), &size);
                    RegCloseKey(k);
                }
                std::string t = narrow(v);
                out += (t.rfind(target + ",", 0) == 0 ? t.substr(target.size()) : t) + "\n";
            }
            return out;
        });
    // The control without a bitmap is registered with 500, and the one after it with 1001, the
    // next number in the file. The width is empty for 1002, which leaves the space after "none".
    EXPECT_NE(got.find("bind 1\n1000 picture 3\n1001 picture 2\n1002 none \n,1000\n,500\n,1001\n"), std::string::npos)
        << got;
}

TEST_F(BoundLibrary, AnOcxLoadedByAHostServesItsControl) {
    struct stat st;
    if (stat((build_folder() + "/" BOUND_STUB_NAME).c_str(), &st) != 0) GTEST_SKIP() << "no host library";
    // A static local can be used in the look function without a capture, which keeps that function
    // a plain pointer. The id has to match the ClassID in the script.
    static const char16_t* const CONTROL = u"{5B0E6A31-27C4-4D8E-9A1B-3C5D7E9F1A04}";
    std::string got = run(
        {U"'F'⎕WC'Form'",
         U"'F.Gauge'⎕WC'ActiveXControl' ('ClassID' '{5B0E6A31-27C4-4D8E-9A1B-3C5D7E9F1A04}') ('ExportedFns' (,⊂'Twice'))",
         U"F.Gauge.⎕FX'r←Twice x' 'r←2×x'"},
        [] {
            std::string out = "bind " + std::to_string(bind(0, folder + "/gauges.so")) + "\n" + status;
            return out + activate_control(CONTROL);
        });
    EXPECT_NE(got.find("bind 1\n"), std::string::npos) << got;
    EXPECT_NE(got.find("1 Registering OCX Control...\n1 Registered OCX Control\n"), std::string::npos) << got;
    // The number after "misc 0" is the control's whole status word, so a change to any of its bits
    // fails here.
    EXPECT_NE(got.find("factory 0\ninstance 0\nole object 0\nmisc 0 131473\nclass 0 1\nTwice 0 42\n"), std::string::npos) << got;
}

TEST_F(BoundLibrary, FailuresNameTheirStepAndLeaveWhatWasMade) {
    std::string got = run({SERVER, TWICE}, [] {
        // no stub where the installation folder says
        setenv("TAVREL", (folder + "/nothing").c_str(), 1);
        std::string target = folder + "/a.so";
        struct stat st;
        // The messages are copied into out here because the next bind empties status.
        std::string out = "missing stub " + std::to_string(bind(0, target)) + " file " +
                          std::to_string(stat(target.c_str(), &st) == 0) + "\n" + status;
        // a stub without the registration export: made, not registered, writable again
        std::string fake = folder + "/fake";
        // A library without the export is put under the stub's name, so copying it succeeds and
        // registration is the first step to fail.
        mkdir(fake.c_str(), 0700);
        (void)!system(("cp '" TAVREL_COM_FIXTURE "' '" + fake + "/" BOUND_STUB_NAME "'").c_str());
        setenv("TAVREL", fake.c_str(), 1);
        target = folder + "/c.so";
        out += "no export " + std::to_string(bind(1, target)) + "\n";
        // Both lines are searched for as one piece, so the failure has to follow directly on the
        // notice that registration began.
        if (status.find("1 Registering In Process Server...\n2 Could not register In Process Server\n") != std::string::npos)
            out += "said so\n";
        out += "writable " + std::to_string(stat(target.c_str(), &st) == 0 && (st.st_mode & 0200)) + "\n";
        return out;
    });
    EXPECT_NE(got.find("missing stub 0 file 0\n"), std::string::npos) << got;
    EXPECT_NE(got.find("no export 0\nsaid so\nwritable 1\n"), std::string::npos) << got;
    // Error 2 is ENOENT, the missing stub; the message gives both paths in full.
    EXPECT_NE(got.find("\n2 Could not copy stub dll from " + folder + "/nothing/" BOUND_STUB_NAME " to " + folder +
                       "/a.so (Error 2).\n"),
              std::string::npos)
        << got;
    // a type library that cannot be written: the copy keeps the workspace
    std::u32string nowhere = U"⎕WSID←'" + std::u32string(folder.begin(), folder.end()) + U"/no/such/calc'";
    // The nowhere line runs last and replaces the name set by run(), so the type library would go
    // into a folder that does not exist.
    got = run({SERVER, TWICE, nowhere}, [] {
        std::string target = folder + "/b.so";
        std::string out = "no library " + std::to_string(bind(1, target)) + "\n";
        if (status.find("2 Could not modify stub dll (Error: failed to insert type library).") != std::string::npos)
            out += "step named\n";
        // The bind returns 0, yet the file stays with its workspace in it, because the workspace
        // goes in before the type library.
        out += "workspace kept " + std::to_string(item_of(target, BOUND_WORKSPACE).size() > 100) + "\n";
        // Registration comes after the failed step and is not reached, so the class has no entry.
        out += "registered " + class_key(u"InProcServer32") + "\n";
        return out;
    });
    EXPECT_EQ(got, "no library 0\nstep named\nworkspace kept 1\nregistered <none>\n") << got;
}

// Kind 4 makes no file even though a target is given. The server text goes into LocalServer32
// unchanged, arguments included, and no InProcServer32 entry appears.
TEST_F(BoundLibrary, OutOfProcessRegistrationWritesLocalServerEntriesOnly) {
    std::string got = run({SERVER, TWICE}, [] {
        std::string target = folder + "/c.so";
        std::string out = "bind " + std::to_string(bind(4, target, "/opt/app/server -x")) + "\n";
        struct stat st;
        out += "file " + std::to_string(stat(target.c_str(), &st) == 0) + "\n";
        out += "local " + class_key(u"LocalServer32") + "\n";
        out += "inproc " + class_key(u"InProcServer32") + "\n";
        return out;
    });
    EXPECT_EQ(got, "bind -1\nfile 0\nlocal /opt/app/server -x\ninproc <none>\n");
}

}  // namespace com_bound_library_test
