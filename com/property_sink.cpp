// The site's property-notification sink: an object tells it that a property
// changed or asks whether one may change; nothing here keeps a copy of the
// object's properties, so every change is taken and allowed.
#include "property_sink.h"

#include "../platform/com/com_types.h"
#include "ocx_site.h"

namespace {

HRESULT on_changed(com_iface*, DISPID) { return S_OK; }
HRESULT on_request_edit(com_iface*, DISPID) { return S_OK; }

const com_method property_sink_methods[5] = {
    reinterpret_cast<com_method>(&site_query_interface),
    reinterpret_cast<com_method>(&site_add_ref),
    reinterpret_cast<com_method>(&site_release),
    reinterpret_cast<com_method>(&on_changed),
    reinterpret_cast<com_method>(&on_request_edit),
};

}  // namespace

com_iface* site_property_sink_new(int32_t n) { return com_iface_new(property_sink_methods, "SPROPERTYNOTIFYSINK", n); }

bool is_site_property_sink(const void* iface) {
    return iface && static_cast<const com_iface*>(iface)->impl_table == property_sink_methods;
}
