#pragma once
// A marker that scenes carry; it does nothing at any moment.

#include "engine/core/Component.h"

namespace prowl {

class DontDestroyOnloadC : public eng::Component {};

}  // namespace prowl
