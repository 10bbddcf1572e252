#pragma once
// Class statics that the game shares (flags such as "a creature died") register a
// reset here, so each test and each fresh run starts from clean values. The game
// itself never calls resetAll.

#include <functional>
#include <string>

namespace eng {

class Statics {
public:
    static void add(std::string owner, std::function<void()> reset);
    static void resetAll();
};

}  // namespace eng

// Registers a reset for class statics, at namespace scope in the class's source file.
#define PROWL_STATICS_RESET(Owner, body)                                                                               \
    static const bool PROWL_REG_CAT(prowlStatics_, Owner) = (::eng::Statics::add(#Owner, [] body), true)
