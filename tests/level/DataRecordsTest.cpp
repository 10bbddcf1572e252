// Data records: constructor defaults and partial records from scene data.
#include "level/DataRecords.h"

#include <gtest/gtest.h>

#include "engine/data/SceneLoader.h"
#include "tests/support/TestWorld.h"

using namespace prowl;

// These defaults matter beyond fresh records: scene data that leaves a field out keeps the value
// given here, as the next test shows.
TEST(DataRecords, FreshRecordsHoldTheirDefaults) {
    Ingredients ing;
    EXPECT_EQ(ing.itemId, 1);
    EXPECT_EQ(ing.itemType, ItType::Usable);
    EXPECT_EQ(ing.quantity, 1);

    Equip eq;
    EXPECT_EQ(eq.EquipmentType, EqType::Weapon);
    EXPECT_EQ(eq.attack, 5);
    EXPECT_EQ(eq.price, 10);
    EXPECT_FLOAT_EQ(eq.attackSpeed, 0.18f);
    EXPECT_FLOAT_EQ(eq.attackDelay, 0.12f);
    EXPECT_TRUE(eq.assignAllWeapon);
    EXPECT_EQ(eq.whileAttack, whileAtk::MeleeFwd);
    EXPECT_EQ(eq.attackCombo.size(), 3u);

    EXPECT_EQ(CraftData{}.ingredient.size(), 2u);
    EXPECT_EQ(Usable{}.price, 10);
    EXPECT_EQ(Skil{}.manaCost, 10);
}

// One object carries all three databases. The equipment list is supplied in the JSON, while the
// other lists are left out and keep their three default slots.
TEST(DataRecords, DatabasesStartWithThreeSlotsAndSceneDataKeepsUnsetDefaults) {
    eng::test::TestWorld tw;
    eng::Json doc = eng::Json::parse(R"({"objects": [
        {"name": "Db", "components": [
            {"type": "ItemDataC", "equipment": [{"itemName": "Claw", "EquipmentType": "Armor",
                                                 "whileAttack": "WalkFree"}]},
            {"type": "CraftingDataC"},
            {"type": "InAppPlyersData"}]}]})");
    std::string error;
    // Asserted with the loader's own message, since every check below needs the loaded object.
    ASSERT_TRUE(eng::content().loadSceneFromJson(tw.world(), "Db", doc, "inline", error)) << error;
    eng::GameObject* db = eng::find("Db");
    ASSERT_NE(db, nullptr);

    auto* items = db->getComponent<ItemDataC>();
    // A supplied array replaces the default slots and is not appended to them, so the size is 1
    // and not 4.
    ASSERT_EQ(items->equipment.size(), 1u);
    const Equip& claw = items->equipment[0];
    EXPECT_EQ(claw.itemName, "Claw");
    EXPECT_EQ(claw.EquipmentType, EqType::Armor);
    EXPECT_EQ(claw.whileAttack, whileAtk::WalkFree);
    // Claw names no attack or combo, so both come from the Equip defaults: 5 and three entries.
    // Its enum fields were given by name.
    EXPECT_EQ(claw.attack, 5);
    EXPECT_EQ(claw.attackCombo.size(), 3u);
    EXPECT_EQ(items->usableItem.size(), 3u);
    EXPECT_EQ(db->getComponent<CraftingDataC>()->craftingData.size(), 3u);
    EXPECT_EQ(db->getComponent<CraftingDataC>()->craftingData[0].gotItem.itemId, 1);
    EXPECT_EQ(db->getComponent<InAppPlyersData>()->playerData.size(), 3u);
}
