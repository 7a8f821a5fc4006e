// A .NET object of an exported class as the bridge binds it: an instance of
// the APL class made for it with no constructor run, a NetType object that
// holds the object and a copy of the class's type, and whose functions the
// bridge then runs; in a session against the stand-in bridge library.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../../interop/net_calls.h"
#include "../../interop/net_library.h"
#include "../../interop/net_objects.h"
#include "../../gui/gui_model.h"
#include "oo.h"
#include "test_support.h"

void net_install();
void gui_install();

namespace net_class_instance_test {

namespace {

int report_fd = -1;

int object_of(const char* name) { return gui_object_of_space(space_of_ref(sn_value(test_support::node(name)))); }

template <class F> F service(int i) { return reinterpret_cast<F>((*static_cast<void***>(net_state.net_services))[i]); }

std::string report;

// The bridge binds a .NET object of the class; the instance made for it is
// named inst for the lines that follow.
void bind() {
    int cls = object_of("Shape"), d = object_of("d");
    pocket* shape = space_of_ref(sn_value(test_support::node("Shape")));
    net_handles* dh = net_object_handles(d);
    void* object = dh ? net_call<void*>(net_handle_domain(dh->object), NW_DUPLICATE, dh->object) : nullptr;
    auto bind = service<int32_t (*)(void*, void**, int32_t, void*, void*)>(5);
    int n = bind(net_state.net_services, net_interface(), cls, object, nullptr);
    pocket* inst = gui_space_of_object(n);
    report += "class " + std::string(gui_class_of(cls) == GC_NET_TYPE ? "NetType" : "other");
    report += n > 0 && n != cls ? ", new object" : ", no object";
    report += inst && class_of_space(inst) == shape ? ", an instance of the class" : ", no instance";
    net_handles* h = net_object_handles(n);
    report += h && h->object == object ? ", holding the object" : ", not holding it";
    report += h && h->class_type && h->class_type != net_object_handles(cls)->aux ? ", a copy of the type" : ", no type";
    // a namespace that is no class binds nothing
    report += "; of a plain object " + std::to_string(bind(net_state.net_services, net_interface(), d, nullptr, nullptr));
    if (inst) {
        pocket* node = test_support::node("inst");
        store_counted(&sn_value(node), pword(inst, NS_OWN_REF));
        sn_set_class(node, NC_NAMESPACE);
    }
}

long lines(int) {
    static const char32_t* const script[] = {
        U"⎕USING←,⊂'System'",
        U"⎕FIX ':Class Shape' ':Field Public side←6' '∇make' ':Access Public' ':Implements Constructor' 'side←1' '∇' "
        U"'∇r←Area' ':Access Public' 'r←side×side' '∇' ':EndClass'",
        U"d←⎕NEW AppDomain", U"(2100⌶)0", nullptr, U"area←inst.Area", nullptr};
    static int at = 0;
    if (!script[at] && at == 4) {
        bind();
        at++;
    }
    if (!script[at]) {
        // no constructor ran: the field keeps its initial value
        report += "; Area " + test_support::integers_or_no_result(sn_value(test_support::node("area")));
        test_support::end_child_session(report_fd, report);
    }
    input_line_text = script[at++];
    return long(std::char_traits<char32_t>::length(input_line_text));
}

TEST(NetClassInstance, TheBridgesObjectOfAnExportedClassIsAnInstanceMadeWithoutItsConstructor) {
    setenv("TAVREL_FAKE_BRIDGE_TYPES", "System.AppDomain", 1);
    setenv("TAVREL_FAKE_BRIDGE_CTORS", "System.AppDomain", 1);
    std::string got = test_support::run_child_session(&report_fd, lines, [] {
        gui_install();
        net_install();
        if (void* lib = dlopen((test_support::program_folder() + "/fakebridge/bridge150-64_unicode.so").c_str(), RTLD_NOW))
            load_bridge_library(lib);
    });
    unsetenv("TAVREL_FAKE_BRIDGE_TYPES");
    unsetenv("TAVREL_FAKE_BRIDGE_CTORS");
    EXPECT_EQ(got, "class NetType, new object, an instance of the class, holding the object, a copy of the type; "
                   "of a plain object 0; Area 36 ");
}


// A plain namespace that a NetType object stands for: each .NET object the
// bridge binds gets a copy of it, with its own NetType object holding the
// object, the names found through ⎕USING left behind and the source as it was.
std::string copy_report;

void bind_copy() {
    pocket* calc = space_of_ref(sn_value(test_support::node("Calc")));
    int source = net_class_type_object(calc);
    int d = object_of("d");
    net_handles* dh = net_object_handles(d);
    void* object = dh ? net_call<void*>(net_handle_domain(dh->object), NW_DUPLICATE, dh->object) : nullptr;
    auto bind = service<int32_t (*)(void*, void**, int32_t, void*, void*)>(5);
    int n = bind(net_state.net_services, net_interface(), source, object, nullptr);
    pocket* copy = gui_space_of_object(n);
    copy_report += source && gui_class_of(n) == GC_NET_TYPE && n != source ? "a new NetType object" : "no new object";
    copy_report += copy && copy != space_of_ref(sn_value(test_support::node("Calc"))) ? ", a copy" : ", no copy";
    net_handles* h = net_object_handles(n);
    copy_report += h && h->object == object ? ", holding the object" : ", not holding it";
    if (copy) {
        pocket* node = test_support::node("c");
        store_counted(&sn_value(node), pword(copy, NS_OWN_REF));
        sn_set_class(node, NC_NAMESPACE);
    }
}

long copy_lines(int) {
    static const char32_t* const script[] = {
        U"⎕USING←,⊂'System'", U"'Calc'⎕NS''", U"Calc.⎕FX 'r←Twice x' 'r←2×x'", U"Calc.v←5",
        // the namespace has found a .NET name through its ⎕USING
        U"Calc.⎕USING←,⊂'System'", U"Calc.t←Calc.AppDomain", U"d←⎕NEW AppDomain", nullptr,
        U"r←(c.Twice 4),c.v,(c.⎕NC 'AppDomain' 'Twice'),Calc.⎕NC 'AppDomain'", U"c.v←7", U"r←r,Calc.v", nullptr};
    static int at = 0;
    if (!script[at] && at == 7) {
        bind_copy();
        at++;
    }
    if (!script[at]) {
        copy_report += "; " + test_support::integers_or_no_result(sn_value(test_support::node("r")));
        test_support::end_child_session(report_fd, copy_report);
    }
    input_line_text = script[at++];
    return long(std::char_traits<char32_t>::length(input_line_text));
}

TEST(NetClassInstance, TheBridgesObjectOfAPlainNamespaceGetsACopyOfIt) {
    setenv("TAVREL_FAKE_BRIDGE_TYPES", "System.AppDomain", 1);
    setenv("TAVREL_FAKE_BRIDGE_CTORS", "System.AppDomain", 1);
    std::string got = test_support::run_child_session(&report_fd, copy_lines, [] {
        gui_install();
        net_install();
        if (void* lib = dlopen((test_support::program_folder() + "/fakebridge/bridge150-64_unicode.so").c_str(), RTLD_NOW))
            load_bridge_library(lib);
    });
    unsetenv("TAVREL_FAKE_BRIDGE_TYPES");
    unsetenv("TAVREL_FAKE_BRIDGE_CTORS");
    // the copy's AppDomain name is gone, the source's stays; a change to the copy leaves the source
    EXPECT_EQ(got, "a new NetType object, a copy, holding the object; 8 5 0 3 9 5 ");
}

}  // namespace

}  // namespace net_class_instance_test
