// The end of an interpreter that runs for the .NET bridge: the host flags
// name the bridge as host, and the exit callback tells the bridge library
// through its "ExitApplication" export; against the stand-in library.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include "host_process.h"
#include "../../interop/net_library.h"
#include "startup.h"
#include "temp_root.h"
#include "test_support.h"

void net_install();
void gui_install();

namespace net_exit_hook_test {

namespace {

int report_fd = -1;
std::string log_path;

std::string log_text() {
    std::ifstream f(log_path);
    std::stringstream t;
    t << f.rdbuf();
    return t.str();
}

long lines(int) {
    std::string report = log_text().find("ExitApplication") == std::string::npos ? "quiet; " : "told early; ";
    dotnet_exit_hook_install();
    constexpr uint32_t BRIDGE_FLAGS = 0x4 | 0x80000 | 0x100000;
    report += (host_flags & BRIDGE_FLAGS) == BRIDGE_FLAGS ? "flags; " : "no flags; ";
    if (host_exit_callback) host_exit_callback(7);
    report += log_text().find("ExitApplication 0\n") != std::string::npos ? "told 0" : "not told";
    test_support::end_child_session(report_fd, report);
}

}  // namespace

TEST(NetExitHook, TheInterpretersEndCallsTheBridgesExitApplicationWithZero) {
    log_path = test_support::temp_root() + "/net_exit_hook_" + std::to_string(getpid()) + ".log";
    setenv("TAVREL_FAKE_BRIDGE_LOG", log_path.c_str(), 1);
    std::string got = test_support::run_child_session(&report_fd, lines, [] {
        gui_install();
        net_install();
        if (void* lib = dlopen((test_support::program_folder() + "/fakebridge/bridge150-64_unicode.so").c_str(), RTLD_NOW))
            load_bridge_library(lib);
    });
    unsetenv("TAVREL_FAKE_BRIDGE_LOG");
    unlink(log_path.c_str());
    EXPECT_EQ(got, "quiet; flags; told 0");
}

}  // namespace net_exit_hook_test
