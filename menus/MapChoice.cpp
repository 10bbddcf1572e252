/*
 * Turns the stored map choice into a scene name and, as soon as the component starts, loads that
 * scene in place of waiting for any input.
 */
#include "menus/MapChoice.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "menus/SceneSelection.h"

namespace prowl {

PROWL_COMPONENT(MapChoice) {
    r.field<&MapChoice::safariScene>("safariScene");
    r.field<&MapChoice::jungleScene>("jungleScene");
}

std::string MapChoice::chosenScene() const {
    return eng::prefs().getString(keys::SceneSelection) == SceneSelection::kJungle ? jungleScene : safariScene;
}

void MapChoice::start() { eng::world().loadScene(chosenScene()); }

}  // namespace prowl
