#pragma once
// Class statics that the game shares (flags such as "a creature died", the running mission
// controller). Each class registers a reset here, so each test and each fresh run starts from
// clean values; the game itself never calls resetAll. Statics of a type the registry can
// read and write are also registered by name, next to the class's fields, so traces can
// watch them ("static.gameplay.Isdead") and input scripts can set them:
//
//   PROWL_STATIC(gameplay, Isdead);
//   PROWL_STATICS_RESET(gameplay, { gameplay::Isdead = false; });
//
// The named statics are the game's state of play outside its world: they can be copied aside
// and put back (a second world run beside the live one, as a replay is, must not leak into
// it), and written as data and read back (a level's journal starts from them).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FieldTypes.h"

namespace eng {

// One named static: its class, its name, the registry type that reads and writes it, and
// where it lives.
struct StaticInfo {
    std::string owner;
    std::string name;
    const FieldType* type = nullptr;
    void* data = nullptr;
    // A copy of the value now, and what puts it back.
    std::function<std::function<void()>()> keep;

    Json read() const { return type->write(data); }
    // Throws DataError when `j` does not fit the type; `ctx` resolves object paths.
    void write(const Json& j, LoadContext& ctx) const { type->read(data, j, ctx); }
};

class Statics {
public:
    static void add(std::string owner, std::function<void()> reset);
    static void resetAll();

    template <class T>
    static bool field(std::string owner, std::string name, T& variable) {
        addField({std::move(owner), std::move(name), &fieldTypeOf<T>(), &variable, [&variable] {
                      T copy = variable;
                      return std::function<void()>([&variable, copy] { variable = copy; });
                  }});
        return true;
    }
    // Null when no static of that class and name is registered.
    static const StaticInfo* find(std::string_view owner, std::string_view name);
    // Every named static, in registration order.
    static const std::vector<StaticInfo>& fields();

    // The named statics as they are now, and putting them back.
    class Snapshot {
    public:
        void restore() const;

    private:
        friend class Statics;
        std::vector<std::function<void()>> restore_;
    };
    static Snapshot snapshot();

    // The named statics as data, {"Owner.name": value, ...}; a reference is the path of its
    // object (null when empty, or on its way out).
    static Json save();
    // Sets the named statics `data` names (others keep theirs); a reference is looked up
    // through `objects`, and one that names nothing there is left empty. Returns the
    // problems (an unknown name, a value of the wrong type, a reference to nothing), empty
    // when there were none; every usable value is set.
    static std::string load(const Json& data, LoadContext& objects);

private:
    static void addField(StaticInfo info);
};

}  // namespace eng

// Registers a reset for class statics, at namespace scope in the class's source file.
#define PROWL_STATICS_RESET(Owner, body)                                                                               \
    static const bool PROWL_REG_CAT(prowlStatics_, Owner) = (::eng::Statics::add(#Owner, [] body), true)

// Registers the static Owner::member by name, at namespace scope in the class's source file.
#define PROWL_STATIC(Owner, member)                                                                                    \
    static const bool prowlStatic_##Owner##_##member = ::eng::Statics::field(#Owner, #member, Owner::member)
