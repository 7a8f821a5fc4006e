// The plain model a type library is held in between its file and its
// interfaces, and the file form: write and read of the whole model.
#pragma once
#include <string>
#include <vector>

#include "typelib.h"

// A type reference: the chain of VT_PTR / VT_SAFEARRAY down to the final
// type, with the HREFTYPE of a VT_USERDEFINED end.
struct tl_tdesc {
    std::vector<VARTYPE> vts{VT_EMPTY};
    HREFTYPE href = 0;
};
// Constants and custom data: integers, floats, booleans and strings.
struct tl_value {
    VARTYPE vt = VT_EMPTY;
    int64_t i = 0;
    double d = 0;
    std::u16string s;
};
struct tl_param {
    tl_tdesc t;
    uint16_t flags = 0;
};
struct tl_cust {
    GUID guid;
    tl_value value;
};
struct tl_func {
    MEMBERID memid = 0;
    int32_t funckind = FUNC_DISPATCH, invkind = INVOKE_FUNC, callconv = CC_STDCALL;
    int16_t params_opt = 0, vft = 0;
    uint16_t flags = 0;
    tl_tdesc result;
    std::vector<tl_param> params;
    std::vector<std::u16string> names;   // the member's, then its parameters'
    std::u16string doc;
    uint32_t help = 0;
    std::vector<tl_cust> cust;
};
struct tl_var {
    MEMBERID memid = 0;
    int32_t varkind = VAR_DISPATCH;
    uint16_t flags = 0;
    tl_tdesc t;
    tl_value value;
    std::u16string name, doc;
    uint32_t help = 0;
};
struct tl_impl {
    HREFTYPE ref = 0;
    int32_t flags = 0;
};
struct tl_type {
    int32_t kind = TKIND_DISPATCH;
    GUID guid = GUID_NULL;
    std::u16string name, doc;
    uint32_t help = 0;
    uint16_t flags = 0, major = 0, minor = 0;
    tl_tdesc alias;
    std::vector<tl_impl> impls;
    std::vector<tl_func> funcs;
    std::vector<tl_var> vars;
};
// A type of another library: HREFTYPEs with the top bit set index these.
struct tl_import {
    GUID libid;
    uint16_t major = 0, minor = 0;
    GUID type;
};
constexpr HREFTYPE HREF_IMPORT = 0x80000000u;

struct tl_library {
    GUID libid = GUID_NULL;
    LCID lcid = 0;
    int32_t syskind = SYS_WIN64;
    uint16_t major = 1, minor = 0, flags = 0;
    std::u16string name, doc, help_file;
    uint32_t help = 0;
    std::vector<tl_type> types;
    std::vector<tl_import> imports;
};

// The file form: a tagged, versioned little-endian record of the model.
constexpr uint16_t TLIB_FILE_VERSION = 1;
std::string tl_file_write(const tl_library& lib);
// False for anything that is not a whole, consistent file of this form.
bool tl_file_read(const std::string& bytes, tl_library& lib);

// The interfaces over a model (the object takes it); counted once.
ITypeLib* tl_library_object(tl_library&& lib, const std::u16string& path);
// The built-in OLE Automation library's model.
tl_library tl_stdole_model();
