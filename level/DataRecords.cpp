/*
 * Binds the fields of the item, skill, character, crafting and skin records to the string names
 * under which the engine's field types know them. The enum names are registered separately, from a
 * static initialiser. Records nest: a component exposes a list of records, and a record may hold
 * further records, such as the dialogue lines inside a character or the ingredients inside a
 * recipe. A field without an entry here has no name in this table.
 */
#include "level/DataRecords.h"

#include "engine/core/FieldTypes.h"

namespace prowl {

// The lists carry no numbers, so a name's position has to match its enumerator's value: "Immobile"
// stands second because whileAtk::Immobile is 1. The comma operator runs the three registrations
// from left to right and yields true, which lets a static's initialiser make the calls.
static const bool kRecordEnumNames =
    (eng::registerEnum<EqType>({"Weapon", "Armor"}), eng::registerEnum<whileAtk>({"MeleeFwd", "Immobile", "WalkFree"}),
     eng::registerEnum<ItType>({"Usable", "Equipment"}), true);

// Two separate lists whose lengths nothing here ties together; whoever adds a skin has to add its
// price as well.
PROWL_RECORD(playerSetting) {
    r.field<&playerSetting::player>("player");
    r.field<&playerSetting::prices>("prices");
}

PROWL_COMPONENT(InAppPlyersData) { r.field<&InAppPlyersData::playerData>("playerData"); }

PROWL_RECORD(Usable) {
    r.field<&Usable::itemName>("itemName");
    r.field<&Usable::icon>("icon");
    r.field<&Usable::model>("model");
    r.field<&Usable::description>("description");
    r.field<&Usable::price>("price");
    r.field<&Usable::hpRecover>("hpRecover");
    r.field<&Usable::mpRecover>("mpRecover");
    r.field<&Usable::atkPlus>("atkPlus");
    r.field<&Usable::defPlus>("defPlus");
    r.field<&Usable::matkPlus>("matkPlus");
    r.field<&Usable::mdefPlus>("mdefPlus");
    r.field<&Usable::unusable>("unusable");
}

// Weapons and armour share this record and are told apart by EquipmentType. A fresh entry is a
// weapon with attack 5 and three unset clips in attackCombo.
PROWL_RECORD(Equip) {
    r.field<&Equip::itemName>("itemName");
    r.field<&Equip::icon>("icon");
    r.field<&Equip::model>("model");
    r.field<&Equip::assignAllWeapon>("assignAllWeapon");
    r.field<&Equip::description>("description");
    r.field<&Equip::price>("price");
    r.field<&Equip::weaponType>("weaponType");
    r.field<&Equip::attack>("attack");
    r.field<&Equip::defense>("defense");
    r.field<&Equip::magicAttack>("magicAttack");
    r.field<&Equip::magicDefense>("magicDefense");
    r.field<&Equip::EquipmentType>("EquipmentType");
    r.field<&Equip::attackPrefab>("attackPrefab");
    r.field<&Equip::attackCombo>("attackCombo");
    r.field<&Equip::idleAnimation>("idleAnimation");
    r.field<&Equip::runAnimation>("runAnimation");
    r.field<&Equip::rightAnimation>("rightAnimation");
    r.field<&Equip::leftAnimation>("leftAnimation");
    r.field<&Equip::backAnimation>("backAnimation");
    r.field<&Equip::jumpAnimation>("jumpAnimation");
    r.field<&Equip::whileAttack>("whileAttack");
    r.field<&Equip::attackSpeed>("attackSpeed");
    r.field<&Equip::attackDelay>("attackDelay");
}

PROWL_COMPONENT(ItemDataC) {
    r.field<&ItemDataC::usableItem>("usableItem");
    r.field<&ItemDataC::equipment>("equipment");
}

PROWL_RECORD(Skil) {
    r.field<&Skil::skillName>("skillName");
    r.field<&Skil::icon>("icon");
    r.field<&Skil::skillPrefab>("skillPrefab");
    r.field<&Skil::skillAnimation>("skillAnimation");
    r.field<&Skil::manaCost>("manaCost");
    r.field<&Skil::description>("description");
}

PROWL_COMPONENT(SkillDataC) { r.field<&SkillDataC::skill>("skill"); }

PROWL_RECORD(TextDialogue) {
    r.field<&TextDialogue::textLine1>("textLine1");
    r.field<&TextDialogue::textLine2>("textLine2");
    r.field<&TextDialogue::textLine3>("textLine3");
    r.field<&TextDialogue::textLine4>("textLine4");
}

// Here description is a nested TextDialogue of four lines, unlike the single string of the same
// name in Usable, Equip and Skil.
PROWL_RECORD(PlayerData) {
    r.field<&PlayerData::playerName>("playerName");
    r.field<&PlayerData::playerPrefab>("playerPrefab");
    r.field<&PlayerData::characterSelectModel>("characterSelectModel");
    r.field<&PlayerData::description>("description");
    r.field<&PlayerData::guiDescription>("guiDescription");
}

PROWL_COMPONENT(CharacterDataC) { r.field<&CharacterDataC::player>("player"); }

// The id is paired with itemType, so the same number can stand for a usable in one entry and for
// equipment in another.
PROWL_RECORD(Ingredients) {
    r.field<&Ingredients::itemId>("itemId");
    r.field<&Ingredients::itemType>("itemType");
    r.field<&Ingredients::quantity>("quantity");
}

// The result, gotItem, is itself an Ingredients record and so carries a type and a quantity too. A
// fresh recipe has two ingredient entries and a result, each set to one usable with id 1.
PROWL_RECORD(CraftData) {
    r.field<&CraftData::itemName>("itemName");
    r.field<&CraftData::ingredient>("ingredient");
    r.field<&CraftData::gotItem>("gotItem");
}

PROWL_COMPONENT(CraftingDataC) { r.field<&CraftingDataC::craftingData>("craftingData"); }

}  // namespace prowl
