#pragma once
// What the desktop adds over the world so a fight can be read, all from data the game
// already has: a marker over every creature near the animal in its threat colour (red:
// an enemy hunting the animal, orange: another enemy, pale: wildlife and civilians, green:
// companions), the enemy-health display of the animal's last target as a bar over that
// creature, damage numbers coloured and sized by who took them, a short red flash and a
// cue toward the nearest enemy when the animal is hurt, and the minimap's contents
// (enemies, companions, civilians, water, the den, teleporters) around the animal,
// turned so that the view's forward points up.
//
// update() reads the world once a frame; UiPass draws the result. No GL here.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/desktop/UiLayout.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"

namespace desk {

class FightView {
public:
    // Creatures farther from the animal than this get no marker.
    static constexpr float kMarkRange = 22.f;
    static constexpr float kFlashSeconds = 0.35f;
    static constexpr float kCueSeconds = 1.2f;
    // An attacker farther than this from the hurt animal gets no cue (poison, a fall).
    static constexpr float kCueRange = 15.f;

    enum class Kind { Hunter, Enemy, Wildlife, Companion };
    static eng::Color colour(Kind k);

    struct Marker {
        eng::Vec2 at;  // window pixels: the tip of the marker, just over the creature
        float size = 0;
        Kind kind = Kind::Enemy;
    };
    struct HealthBar {
        eng::Rect rect;  // window pixels
        float fraction = 0;
        std::string name;
    };
    enum class MapKind { Enemy, Companion, Civilian, Water, Den, Teleporter };
    struct MapMark {
        MapKind kind;
        eng::Vec2 at;        // window pixels
        eng::Vec2 halfSize;  // water: its half extents on the map (pixels); others: 0
        float turn = 0;      // water: its heading on the map (radians, clockwise)
    };
    struct Minimap {
        eng::Rect rect;  // the HUD's map element, window pixels
        float metresPerPixel = 0;
        float playerTurn = 0;  // the animal's heading on the map (radians, clockwise from up)
        std::vector<MapMark> marks;
    };

    // One frame: `items` are the laid-out UI elements (for the map), `dt` real seconds.
    void update(const eng::World& w, const std::vector<UiItem>& items, int width, int height, float scale, float dt);
    void clear();

    const std::vector<Marker>& markers() const { return markers_; }
    const std::optional<HealthBar>& enemyBar() const { return bar_; }
    const std::optional<Minimap>& minimap() const { return map_; }
    // The hit flash, 1 just after a hit fading to 0.
    float flash() const { return flash_ / kFlashSeconds; }
    // The cue toward the attacker: its strength (1 fading to 0) and its direction on
    // screen (radians clockwise from straight ahead, which is up).
    float cue() const { return cue_ / kCueSeconds; }
    float cueAngle() const { return cueAngle_; }

    // A damage number of the GUI pass: its colour and size (pixels) by who took it;
    // false for labels that are not damage numbers.
    bool damageStyle(const eng::DrawCommand& c, float scale, eng::Color& colour, float& size) const;

private:
    struct Popup {
        eng::Rect rect;
        std::string text;
        bool onPlayer = false;
        bool onEnemy = false;
    };

    std::vector<Marker> markers_;
    std::optional<HealthBar> bar_;
    std::optional<Minimap> map_;
    std::vector<Popup> popups_;
    // Who took each damage number, decided when it first shows (by the popup's object).
    std::unordered_map<const eng::GameObject*, std::pair<bool, bool>> victims_;
    const eng::GameObject* player_ = nullptr;
    int lastHealth_ = -1;
    float flash_ = 0, cue_ = 0, cueAngle_ = 0;
};

}  // namespace desk
