// The stand-in bridge's metadata of an assembly loaded for browsing: one
// module named as the file, with the unnamed namespace and "Geo", put in
// the interpreter's loaded list through its object services, once a name.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include "pocket.h"
#include "fake_bridge.h"

namespace {

struct node {
    uint64_t words[4];
    node* link;
};

struct services {
    void* m;
    void* o;
    pocket* array(uint32_t type, uint64_t n) {
        return reinterpret_cast<pocket* (*)(void*, uint32_t, uint32_t, uint64_t)>(fake_service(m, 1))(m, type, 1, n);
    }
    void push(node* n) { reinterpret_cast<uintptr_t (*)(void*, node*)>(fake_service(m, 4))(m, n); }
    void pop(node* n) { reinterpret_cast<uintptr_t (*)(void*, node*)>(fake_service(m, 6))(m, n); }
    void release(uint64_t* slot) { reinterpret_cast<uintptr_t (*)(void*, uint64_t*)>(fake_service(m, 7))(m, slot); }
};

// A nested vector of n items held by the node, each item made in turn
// (the vector may move while one is made).
void make_record(void* state, services& s, node* hold, int n, const char* name) {
    pocket* r = s.array(ET_NESTED, uint64_t(n));
    for (int i = 0; i < n; i++) static_cast<word*>(pocket_data(r))[i] = 0;
    hold->words[0] = as_word(r);
    for (int i = 0; i < n; i++) {
        word v = i == 0 ? fake_text_array(state, name) : as_word(s.array(ET_BOOLEAN, 0));
        static_cast<word*>(pocket_data(as_pocket(hold->words[0])))[i] = v;
    }
}

}  // namespace

void fake_metadata_loaded(void* state, const char* path) {
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    char16_t wide[256];
    size_t n = 0;
    for (; name[n] && n < 255; n++) wide[n] = char16_t(name[n]);
    wide[n] = 0;
    services s{fake_services(state)->memory, fake_services(state)->object};
    if (reinterpret_cast<uintptr_t (*)(void*, const char16_t*)>(fake_service(s.o, 0))(s.o, wide)) {
        fake_log("metadata %s already loaded", name);
        return;
    }
    node module{}, assembly{}, list{};
    s.push(&module);
    s.push(&assembly);
    s.push(&list);
    make_record(state, s, &module, 2, name);        // name, namespaces
    make_record(state, s, &assembly, 3, name);      // name, next, modules
    list.words[0] = as_word(s.array(ET_NESTED, 1));
    static_cast<word*>(pocket_data(as_pocket(list.words[0])))[0] = module.words[0];
    reinterpret_cast<pocket*>(module.words[0])->ref_count++;
    word* modules = &static_cast<word*>(pocket_data(as_pocket(assembly.words[0])))[2];
    s.release(modules);
    *modules = list.words[0];
    list.words[0] = 0;
    // the namespaces, an empty slot naming the unnamed one
    auto named = reinterpret_cast<pocket* (*)(void*, pocket*, uint64_t*)>(fake_service(s.o, 2));
    uint64_t none = 0, geo = fake_text_array(state, "Geo");
    for (uint64_t* slot : {&none, &geo}) {
        uint64_t ns = as_word(named(s.o, as_pocket(module.words[0]), slot));
        fake_log("metadata %s namespace %s", name, ns ? "made" : "refused");
        s.release(&ns);
    }
    s.release(&geo);
    auto push = reinterpret_cast<uintptr_t (*)(void*, pocket*)>(fake_service(s.o, 1));
    fake_log("metadata %s pushed %d", name, int(push(s.o, as_pocket(assembly.words[0]))));
    s.release(&module.words[0]);
    s.release(&assembly.words[0]);
    s.pop(&list);
    s.pop(&assembly);
    s.pop(&module);
}
