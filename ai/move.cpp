/*
 * Registers the stub's field and method by name; `call` logs one info line.
 */
#include "ai/move.h"

#include "engine/core/FieldTypes.h"
#include "engine/log/Log.h"

namespace prowl {

PROWL_COMPONENT(move) {
    r.field<&move::image>("image");
    r.method<&move::call>("call");
}

void move::call() { eng::Log::info(kMarker); }

}  // namespace prowl
