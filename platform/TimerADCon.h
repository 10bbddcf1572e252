#pragma once
// TimerADCon: an inert component that advert scenes carry; it has no behaviour.

#include "engine/core/Component.h"

namespace prowl {

class TimerADCon : public eng::Component {};

}  // namespace prowl
