// The binder's .NET kind: the workspace's classes, with their public
// fields and functions, built through the bridge into the assembly file the
// bind record names, in a session of the real interpreter against the
// stand-in bridge library.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../../interop/net_library.h"
#include "bound.h"
#include "names.h"
#include "oo.h"
#include "test_support.h"

void net_install();

namespace net_export_binder_test {

namespace {

int report_fd = -1;
std::string log_path;

void set_text(pocket* record, uint64_t at, const std::u16string& text) {
    char16_t* d = reinterpret_cast<char16_t*>(static_cast<uint8_t*>(pocket_data(record)) + at);
    for (size_t i = 0; i <= text.size(); i++) d[i] = i < text.size() ? text[i] : 0;
}

void set_u32(pocket* record, uint64_t at, uint32_t v) {
    *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pocket_data(record)) + at) = v;
}

// Binds as kind 2 with the bridge the host hands over; the result and the
// bridge's log go to the parent.
[[noreturn]] void bind_and_report() {
    // a field typed as SetFieldInfo types one
    push_space_frame();
    set_current_space(sn_value(test_support::node("Base")));
    temps_node type;
    temps_push(&type, test_support::chars(U"System.Int32"));
    oo_define_field(u"Size", 4, MF_PUBLIC, &type);
    // the attributes beyond Public go to the bridge with it; Protected alone exports
    oo_define_field(u"Tally", 5, MF_PUBLIC | MF_NET_VIRTUAL | MF_NET_FINAL, &type);
    oo_define_field(u"Kept", 4, MF_NET_PROTECTED, &type);
    oo_define_field(u"Inner", 5, MF_NET_VIRTUAL, &type);
    // a shared field keeps its type and attributes too; a private one stays home
    oo_define_field(u"Total", 5, MF_PUBLIC | MF_SHARED, &type);
    oo_define_field(u"Secret", 6, MF_SHARED, &type);
    temps_pop(&type);
    release_word(type.pocket);
    pop_space_frame();
    void* lib = dlopen((test_support::program_folder() + "/fakebridge/bridge150-64_unicode.so").c_str(), RTLD_NOW);
    std::string out = lib ? "" : "no library\n";
    if (lib) load_bridge_library(lib);
    pocket* record = bind_options();
    set_text(record, BIND_TARGET, u"/tmp/Calc.dll");
    set_text(record, BIND_SERVER_TEXT, u"Calc");
    set_u32(record, BIND_FLAGS, 1);
    set_u32(record, BIND_KIND, 2);
    out += "bind " + std::to_string(bind_build(record)) + "\n";
    std::ifstream f(log_path);
    std::stringstream s;
    s << f.rdbuf();
    test_support::end_child_session(report_fd, out + s.str());
}

long lines(int) {
    static const char32_t* const script[] = {
        U"⎕FIX ':Class Base' ':Field Public Count←0' ':Field Hidden' '∇r←Name' ':Access Public' 'r←1' '∇' ':EndClass'",
        U"⎕FIX ':Class Shape : Base' '∇r←Area' ':Access Public' 'r←1' '∇' ':EndClass'", nullptr};
    static int at = 0;
    if (!script[at]) bind_and_report();
    input_line_text = script[at++];
    return long(std::char_traits<char32_t>::length(input_line_text));
}

TEST(NetExportBinder, TheBindRecordDescribesTheAssemblyAndBasesComeFirst) {
    log_path = test_support::temp_root() + "/net_export_binder_" + std::to_string(getpid()) + ".log";
    setenv("TAVREL_FAKE_BRIDGE_LOG", log_path.c_str(), 1);
    std::string got = test_support::run_child_session(&report_fd, lines, [] { net_install(); });
    unsetenv("TAVREL_FAKE_BRIDGE_LOG");
    unlink(log_path.c_str());
    // the record's own flags with 4 added, no thread entry; each class after
    // its base; the record's two names at the finish, and the assembly let go
    const std::string from = got.substr(0, got.find("InitBridge"));
    EXPECT_EQ(from, "bind 1\n");
    size_t at = got.find("description");
    ASSERT_NE(at, std::string::npos) << got;
    EXPECT_EQ(got.substr(at),
              "description flags 5 thread 0\n"
              "export_begin 56 /tmp/Calc.dll kind 2\n"
              "define_type Base\n"
              "define_type Shape : Base\n"
              "add_field Base.Count - 1\n"
              "add_field Base.Kept System.Int32 128\n"
              "add_method Base.Name\n"
              "add_field Base.Size System.Int32 1\n"
              "add_field Base.Tally System.Int32 1057\n"
              "add_field Base.Total System.Int32 65\n"
              "create_type Base\n"
              "add_method Shape.Area\n"
              "create_type Shape\n"
              "release_handle type Base\n"
              "release_handle type Shape\n"
              "finish names /tmp/Calc.dll, Calc\n"
              "export_finish assembly 1\n"
              "release_handle builder\n"
              "release_handle assembly 1\n");
}

}  // namespace

}  // namespace net_export_binder_test
