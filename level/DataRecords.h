#pragma once
// The plain data records and database components that designers fill in the scene:
// the skin lists of each animal (read by the skin shop), and the item, skill,
// character and crafting databases of the role-playing screens. No behaviour beyond
// the constructor defaults; readers access the fields directly. `whileAtk` is shared
// with the player's attack component.

#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Resources.h"

namespace prowl {

inline constexpr int kDatabaseSlots = 3;  // entries a fresh database array holds

enum class EqType { Weapon = 0, Armor = 1 };
// How the creature moves during a melee combo.
enum class whileAtk { MeleeFwd = 0, Immobile = 1, WalkFree = 2 };
enum class ItType { Usable = 0, Equipment = 1 };

// The skin objects of one animal (each object's name is its ownership key) and their prices.
struct playerSetting {
    std::vector<eng::Ref<eng::GameObject>> player;
    std::vector<int> prices;
};

class InAppPlyersData : public eng::Component {
public:
    std::vector<playerSetting> playerData = std::vector<playerSetting>(kDatabaseSlots);
};

struct Usable {
    std::string itemName = "";
    eng::TextureRef icon;
    eng::Ref<eng::GameObject> model;
    std::string description = "";
    int price = 10;
    int hpRecover = 0;
    int mpRecover = 0;
    int atkPlus = 0;
    int defPlus = 0;
    int matkPlus = 0;
    int mdefPlus = 0;
    bool unusable = false;
};

struct Equip {
    std::string itemName = "";
    eng::TextureRef icon;
    eng::Ref<eng::GameObject> model;
    bool assignAllWeapon = true;
    std::string description = "";
    int price = 10;
    int weaponType = 0;
    int attack = 5;
    int defense = 0;
    int magicAttack = 0;
    int magicDefense = 0;
    EqType EquipmentType = EqType::Weapon;
    eng::Ref<eng::GameObject> attackPrefab;
    std::vector<eng::ClipRef> attackCombo = std::vector<eng::ClipRef>(3);
    eng::ClipRef idleAnimation;
    eng::ClipRef runAnimation;
    eng::ClipRef rightAnimation;
    eng::ClipRef leftAnimation;
    eng::ClipRef backAnimation;
    eng::ClipRef jumpAnimation;
    whileAtk whileAttack = whileAtk::MeleeFwd;
    float attackSpeed = 0.18f;
    float attackDelay = 0.12f;
};

class ItemDataC : public eng::Component {
public:
    std::vector<Usable> usableItem = std::vector<Usable>(kDatabaseSlots);
    std::vector<Equip> equipment = std::vector<Equip>(kDatabaseSlots);
};

struct Skil {
    std::string skillName = "";
    eng::TextureRef icon;
    eng::Ref<eng::GameObject> skillPrefab;
    eng::ClipRef skillAnimation;
    int manaCost = 10;
    std::string description = "";
};

class SkillDataC : public eng::Component {
public:
    std::vector<Skil> skill = std::vector<Skil>(kDatabaseSlots);
};

// Four lines of dialogue or description text.
struct TextDialogue {
    std::string textLine1 = "";
    std::string textLine2 = "";
    std::string textLine3 = "";
    std::string textLine4 = "";
};

struct PlayerData {
    std::string playerName = "";
    eng::Ref<eng::GameObject> playerPrefab;
    eng::Ref<eng::GameObject> characterSelectModel;
    TextDialogue description;
    eng::TextureRef guiDescription;
};

class CharacterDataC : public eng::Component {
public:
    std::vector<PlayerData> player = std::vector<PlayerData>(kDatabaseSlots);
};

struct Ingredients {
    int itemId = 1;
    ItType itemType = ItType::Usable;
    int quantity = 1;
};

struct CraftData {
    std::string itemName = "";
    std::vector<Ingredients> ingredient = std::vector<Ingredients>(2);
    Ingredients gotItem;
};

class CraftingDataC : public eng::Component {
public:
    std::vector<CraftData> craftingData = std::vector<CraftData>(kDatabaseSlots);
};

}  // namespace prowl
