#pragma once
// Class statics that the game shares (flags such as "a creature died") register a
// reset here, so each test and each fresh run starts from clean values. The game
// itself never calls resetAll.
//
// Statics that hold the state of play (not hooks or services) are also registered for
// keeping: their values can be copied aside and put back (a second world run beside the
// live one, as a replay is, must not leak into it), and written as data and read back
// through the field registry (a level's journal starts from them). A kept static is of a
// type the registry reads and writes: bool, int, float, string, vectors, references.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/FieldTypes.h"

namespace eng {

class Statics {
public:
    static void add(std::string owner, std::function<void()> reset);
    static void resetAll();

    // What PROWL_STATICS_KEEP's body is handed: one keep() per static.
    class Keeper {
    public:
        template <class T>
        void keep(std::string name, T& value) {
            add(std::move(name), &value, fieldTypeOf<T>(), [&value] {
                T copy = value;
                return std::function<void()>([&value, copy] { value = copy; });
            });
        }

    private:
        friend class Statics;
        void add(std::string name, void* value, const FieldType& type, std::function<std::function<void()>()> save);
        std::string owner_;
    };
    static void keep(std::string owner, void (*describe)(Keeper&));

    // The kept values as they are now, and putting them back.
    class Snapshot {
    public:
        void restore() const;

    private:
        friend class Statics;
        std::vector<std::function<void()>> restore_;
    };
    static Snapshot snapshot();

    // The kept values as data, {"Owner.name": value, ...}; a reference is the path of its
    // object (null when empty).
    static nlohmann::json save();
    // Sets the kept values named in `data` (others keep theirs); a reference is looked up
    // through `objects`, and one that names nothing there is left empty. Returns the
    // problems (an unknown name, a value of the wrong type, a reference to nothing), empty
    // when there were none; every usable value is set.
    static std::string load(const nlohmann::json& data, LoadContext& objects);
};

}  // namespace eng

// Registers a reset for class statics, at namespace scope in the class's source file.
#define PROWL_STATICS_RESET(Owner, body)                                                                               \
    static const bool PROWL_REG_CAT(prowlStatics_, Owner) = (::eng::Statics::add(#Owner, [] body), true)

// Registers class statics for keeping, at namespace scope in the class's source file:
//   PROWL_STATICS_KEEP(gameplay, { k.keep("Isdead", gameplay::Isdead); });
#define PROWL_STATICS_KEEP(Owner, body)                                                                                \
    static const bool PROWL_REG_CAT(prowlKeep_, Owner) =                                                               \
        (::eng::Statics::keep(#Owner, [](::eng::Statics::Keeper & k) body), true)
