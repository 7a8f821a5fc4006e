// The type-library file: magic "TAVTLB", a 16-bit format version, then the
// library, its imports and its types, every count and string length checked
// on reading so a damaged or foreign file is refused whole.
//
// Layout (little-endian; str = u32 unit count + UTF-16 units; guid = 16 bytes):
//   "TAVTLB" u16 version
//   library: guid libid, u32 lcid, i32 syskind, u16 major minor flags, str name doc helpfile, u32 help
//   u32 imports: guid libid, u16 major minor, guid type
//   u32 types: i32 kind, guid, str name doc, u32 help, u16 flags major minor, tdesc alias,
//     u32 impls: u32 ref, i32 flags
//     u32 funcs: i32 memid funckind invkind callconv, i16 opt vft, u16 flags, tdesc result,
//       u32 params: tdesc, u16 flags; u32 names: str; str doc; u32 help; u32 cust: guid, value
//     u32 vars: i32 memid varkind, u16 flags, tdesc, value, str name doc, u32 help
//   tdesc = u16 count, count x u16 vt, u32 href;  value = u16 vt, i64, f64, str
#include <cstring>

#include "typelib_model.h"

namespace {

constexpr char MAGIC[6] = {'T', 'A', 'V', 'T', 'L', 'B'};
constexpr uint32_t MAX_COUNT = 1u << 20;   // tuned: far above any real library, below a damaged count's harm
constexpr uint32_t MAX_CHAIN = 16;

struct writer {
    std::string out;
    void raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
    void u16(uint16_t v) { raw(&v, 2); }
    void u32(uint32_t v) { raw(&v, 4); }
    void i32(int32_t v) { raw(&v, 4); }
    void i64(int64_t v) { raw(&v, 8); }
    void f64(double v) { raw(&v, 8); }
    void guid(const GUID& g) { raw(&g, 16); }
    void str(const std::u16string& s) {
        u32(uint32_t(s.size()));
        raw(s.data(), s.size() * 2);
    }
    void tdesc(const tl_tdesc& t) {
        u16(uint16_t(t.vts.size()));
        for (VARTYPE v : t.vts) u16(v);
        u32(t.href);
    }
    void value(const tl_value& v) {
        u16(v.vt);
        i64(v.i);
        f64(v.d);
        str(v.s);
    }
};

struct reader {
    const std::string& in;
    size_t at = 0;
    bool ok = true;
    bool raw(void* p, size_t n) {
        if (!ok || in.size() - at < n) return ok = false;
        memcpy(p, in.data() + at, n);
        at += n;
        return true;
    }
    uint16_t u16() { uint16_t v = 0; raw(&v, 2); return v; }
    uint32_t u32() { uint32_t v = 0; raw(&v, 4); return v; }
    int32_t i32() { int32_t v = 0; raw(&v, 4); return v; }
    int16_t i16() { int16_t v = 0; raw(&v, 2); return v; }
    int64_t i64() { int64_t v = 0; raw(&v, 8); return v; }
    double f64() { double v = 0; raw(&v, 8); return v; }
    GUID guid() { GUID g = GUID_NULL; raw(&g, 16); return g; }
    uint32_t count() {
        uint32_t n = u32();
        if (n > MAX_COUNT) ok = false;
        return ok ? n : 0;
    }
    std::u16string str() {
        uint32_t n = count();
        if (!ok || (in.size() - at) / 2 < n) {
            ok = false;
            return {};
        }
        std::u16string s(n, u'\0');
        raw(s.data(), size_t(n) * 2);
        return s;
    }
    tl_tdesc tdesc() {
        tl_tdesc t;
        uint16_t n = u16();
        if (n == 0 || n > MAX_CHAIN) ok = false;
        if (!ok) return t;
        t.vts.resize(n);
        for (auto& v : t.vts) v = u16();
        t.href = u32();
        return t;
    }
    tl_value value() {
        tl_value v;
        v.vt = u16();
        v.i = i64();
        v.d = f64();
        v.s = str();
        return v;
    }
};

// Every reference inside the library must name a type or an import that is there.
bool tdesc_sound(const tl_tdesc& t, const tl_library& lib) {
    for (size_t i = 0; i + 1 < t.vts.size(); i++)
        if (t.vts[i] != VT_PTR && t.vts[i] != VT_SAFEARRAY) return false;
    VARTYPE last = t.vts.back();
    if (last == VT_PTR || last == VT_SAFEARRAY) return false;
    if (last != VT_USERDEFINED) return true;
    if (t.href & HREF_IMPORT) return (t.href & ~HREF_IMPORT) < lib.imports.size();
    return t.href < lib.types.size();
}

bool library_sound(const tl_library& lib) {
    for (const tl_type& t : lib.types) {
        if (t.kind < 0 || t.kind >= TKIND_MAX) return false;
        if (t.kind == TKIND_ALIAS && !tdesc_sound(t.alias, lib)) return false;
        for (const tl_impl& m : t.impls) {
            tl_tdesc d;
            d.vts = {VT_USERDEFINED};
            d.href = m.ref;
            if (!tdesc_sound(d, lib)) return false;
        }
        for (const tl_func& f : t.funcs) {
            if (!tdesc_sound(f.result, lib) || f.params.size() > 0x7FFF) return false;
            for (const tl_param& p : f.params)
                if (!tdesc_sound(p.t, lib)) return false;
        }
        for (const tl_var& v : t.vars)
            if (!tdesc_sound(v.t, lib)) return false;
    }
    return true;
}

}  // namespace

std::string tl_file_write(const tl_library& lib) {
    writer w;
    w.raw(MAGIC, sizeof MAGIC);
    w.u16(TLIB_FILE_VERSION);
    w.guid(lib.libid);
    w.u32(lib.lcid);
    w.i32(lib.syskind);
    w.u16(lib.major), w.u16(lib.minor), w.u16(lib.flags);
    w.str(lib.name), w.str(lib.doc), w.str(lib.help_file);
    w.u32(lib.help);
    w.u32(uint32_t(lib.imports.size()));
    for (const tl_import& m : lib.imports) {
        w.guid(m.libid);
        w.u16(m.major), w.u16(m.minor);
        w.guid(m.type);
    }
    w.u32(uint32_t(lib.types.size()));
    for (const tl_type& t : lib.types) {
        w.i32(t.kind);
        w.guid(t.guid);
        w.str(t.name), w.str(t.doc);
        w.u32(t.help);
        w.u16(t.flags), w.u16(t.major), w.u16(t.minor);
        w.tdesc(t.alias);
        w.u32(uint32_t(t.impls.size()));
        for (const tl_impl& m : t.impls) w.u32(m.ref), w.i32(m.flags);
        w.u32(uint32_t(t.funcs.size()));
        for (const tl_func& f : t.funcs) {
            w.i32(f.memid), w.i32(f.funckind), w.i32(f.invkind), w.i32(f.callconv);
            w.u16(uint16_t(f.params_opt)), w.u16(uint16_t(f.vft)), w.u16(f.flags);
            w.tdesc(f.result);
            w.u32(uint32_t(f.params.size()));
            for (const tl_param& p : f.params) w.tdesc(p.t), w.u16(p.flags);
            w.u32(uint32_t(f.names.size()));
            for (const auto& n : f.names) w.str(n);
            w.str(f.doc);
            w.u32(f.help);
            w.u32(uint32_t(f.cust.size()));
            for (const tl_cust& c : f.cust) w.guid(c.guid), w.value(c.value);
        }
        w.u32(uint32_t(t.vars.size()));
        for (const tl_var& v : t.vars) {
            w.i32(v.memid), w.i32(v.varkind), w.u16(v.flags);
            w.tdesc(v.t);
            w.value(v.value);
            w.str(v.name), w.str(v.doc);
            w.u32(v.help);
        }
    }
    return w.out;
}

bool tl_file_read(const std::string& bytes, tl_library& out) {
    reader r{bytes};
    char magic[sizeof MAGIC];
    if (!r.raw(magic, sizeof magic) || memcmp(magic, MAGIC, sizeof MAGIC) != 0) return false;
    if (r.u16() != TLIB_FILE_VERSION) return false;
    tl_library lib;
    lib.libid = r.guid();
    lib.lcid = r.u32();
    lib.syskind = r.i32();
    lib.major = r.u16(), lib.minor = r.u16(), lib.flags = r.u16();
    lib.name = r.str(), lib.doc = r.str(), lib.help_file = r.str();
    lib.help = r.u32();
    for (uint32_t n = r.count(), i = 0; r.ok && i < n; i++) {
        tl_import m;
        m.libid = r.guid();
        m.major = r.u16(), m.minor = r.u16();
        m.type = r.guid();
        lib.imports.push_back(m);
    }
    for (uint32_t n = r.count(), i = 0; r.ok && i < n; i++) {
        tl_type t;
        t.kind = r.i32();
        t.guid = r.guid();
        t.name = r.str(), t.doc = r.str();
        t.help = r.u32();
        t.flags = r.u16(), t.major = r.u16(), t.minor = r.u16();
        t.alias = r.tdesc();
        for (uint32_t k = r.count(), j = 0; r.ok && j < k; j++) {
            tl_impl m;
            m.ref = r.u32();
            m.flags = r.i32();
            t.impls.push_back(m);
        }
        for (uint32_t k = r.count(), j = 0; r.ok && j < k; j++) {
            tl_func f;
            f.memid = r.i32(), f.funckind = r.i32(), f.invkind = r.i32(), f.callconv = r.i32();
            f.params_opt = r.i16(), f.vft = r.i16();
            f.flags = r.u16();
            f.result = r.tdesc();
            for (uint32_t c = r.count(), q = 0; r.ok && q < c; q++) {
                tl_param p;
                p.t = r.tdesc();
                p.flags = r.u16();
                f.params.push_back(std::move(p));
            }
            for (uint32_t c = r.count(), q = 0; r.ok && q < c; q++) f.names.push_back(r.str());
            f.doc = r.str();
            f.help = r.u32();
            for (uint32_t c = r.count(), q = 0; r.ok && q < c; q++) {
                tl_cust cd;
                cd.guid = r.guid();
                cd.value = r.value();
                f.cust.push_back(std::move(cd));
            }
            t.funcs.push_back(std::move(f));
        }
        for (uint32_t k = r.count(), j = 0; r.ok && j < k; j++) {
            tl_var v;
            v.memid = r.i32(), v.varkind = r.i32();
            v.flags = r.u16();
            v.t = r.tdesc();
            v.value = r.value();
            v.name = r.str(), v.doc = r.str();
            v.help = r.u32();
            t.vars.push_back(std::move(v));
        }
        lib.types.push_back(std::move(t));
    }
    if (!r.ok || r.at != bytes.size() || !library_sound(lib)) return false;
    out = std::move(lib);
    return true;
}
