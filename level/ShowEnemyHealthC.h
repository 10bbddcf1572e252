#pragma once
// ShowEnemyHealthC: the enemy-health bar of an attacker. A payload that this attacker
// fired calls GetHP on a hit; for `duration` seconds afterwards the bar follows the
// target's health and is drawn at the top of the screen with the target's name.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Resources.h"
#include "engine/gui/Gui.h"

namespace prowl {

class ShowEnemyHealthC : public eng::Component {
public:
    static constexpr float kBorderY = 25;

    eng::TextureRef border;
    eng::TextureRef hpBar;
    std::string enemyName = "";
    float duration = 7.0f;
    bool show = false;
    int borderWidth = 200;
    int borderHeigh = 26;
    int hpBarHeight = 20;
    float hpBarY = 28.0f;
    float barMultiply = 1.8f;
    float hpBarWidth = 0;
    eng::GuiStyle textStyle;
    int maxHp = 0;
    int hp = 0;
    float wait = 0;
    eng::Ref<eng::GameObject> target;

    void GetHP(int mhealth, eng::GameObject* mon, std::string monName);

    void update() override;
    void onGUI() override;
};

}  // namespace prowl
