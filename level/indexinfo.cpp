/*
 * Fills both links once, at start: the controller is looked up by its C++ type, the shop by its
 * registered name.
 */
#include "level/indexinfo.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "level/gameplay.h"

namespace prowl {

namespace {

// The first live component registered under this type name, or null.
eng::Component* findByTypeName(std::string_view typeName) {
    const eng::TypeInfo* t = eng::Registry::get().find(typeName);
    // An unregistered name and a world without a matching object both give null, so inapp can be
    // empty after start.
    return t ? eng::world().findObjectOfType(t->type) : nullptr;
}

}  // namespace

void indexinfo::start() {
    gp = eng::findObjectOfType<gameplay>();
    inapp = findByTypeName("inappurchase");
}

PROWL_COMPONENT(indexinfo) {
    r.field<&indexinfo::Indexno>("Indexno");
    r.field<&indexinfo::Textureno>("Textureno");
    r.field<&indexinfo::gp>("gp");
    r.field<&indexinfo::inapp>("inapp");
    r.method<&indexinfo::button1>("button1");
    r.method<&indexinfo::button2>("button2");
}

}  // namespace prowl
