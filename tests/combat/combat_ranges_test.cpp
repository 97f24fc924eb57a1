// The weapon and hazard components' numeric fields as data gives them: values outside what their kind
// allows are refused naming the field.

#include <gtest/gtest.h>

#include "support/field_ranges.h"

namespace fftest {
namespace {

// Each row gives a case name, one component as JSON, the path of the field under test and wording
// for its range. A limit "above 0" is tried with 0 itself, as for fireRate and lifetime, while one
// "from 0" needs a negative such as -10. Upper limits get a value beyond them: bulletSpeed 5000
// against 2000, rotSpeed 1e6 against 36000. The range of dir holds for each number apart, so [2,
// 0] breaks it by its first number, while [1, 1] would lie inside although longer than a unit.
const FieldRangeCase CASES[] = {
    {"negative ammunition", R"({"type": "Sniper", "ammo_num": -1})", "/ammo_num",
     "expected an integer from 0 to 100000"},
    {"no fire rate", R"({"type": "Sniper", "fireRate": 0})", "/fireRate", "expected a number above 0, up to 1000"},
    {"projectile faster than the arena", R"({"type": "Sniper", "bulletSpeed": 5000})", "/bulletSpeed",
     "expected a number from 0 to 2000"},
    {"a gun aim longer than a unit", R"({"type": "Sniper", "dir": [2, 0]})", "/dir",
     "expected a list of two numbers, each number from -1 to 1"},
    {"a gun that loads", R"({"type": "Sniper", "weaponKind": "ShotGun", "ammo_num": 10, "fireRate": 1.5})", "", ""},
    {"negative sword damage", R"({"type": "Sword", "damage": -10})", "/damage", "expected an integer from 0"},
    {"negative swing delay", R"({"type": "Sword", "hitDelay": -1})", "/hitDelay", "expected a number from 0"},
    {"projectile without a lifetime", R"({"type": "SniperBullet", "lifetime": 0})", "/lifetime",
     "expected a number above 0, up to 3600"},
    {"arena without width", R"({"type": "SniperBullet", "arenaEdge": 0})", "/arenaEdge", "expected a number above 0"},
    {"negative explosion radius", R"({"type": "BulletExplosion", "explosionRadius": -2})", "/explosionRadius",
     "expected a number from 0 to 1000"},
    {"negative push", R"({"type": "Explosion", "explosionForce": -100})", "/explosionForce",
     "expected a number from 0"},
    {"negative barrel damage", R"({"type": "TnTAction", "damage": -15})", "/damage", "expected an integer from 0"},
    {"negative beam lift", R"({"type": "BeamAction", "forceSize": -50})", "/forceSize", "expected a number from 0"},
    {"negative hazard damage", R"({"type": "MapItemDamage", "damage": -5})", "/damage", "expected an integer from 0"},
    {"spinning past a turn per frame", R"({"type": "MapItemAction", "rotSpeed": 1e6})", "/rotSpeed",
     "expected a number from -36000 to 36000"},
    {"a blast shaking past the most", R"({"type": "ExplodeEffect", "cameraShake": 1.5})", "/cameraShake",
     "expected a number from 0 to 1"},
    {"an effect of negative life", R"({"type": "ExplodeEffect", "lifetime": -1})", "/lifetime",
     "expected a number from 0 to 60"},
};

// Adds no state of its own; it only binds the row type, which TEST_P needs to hand out parameters.
class CombatRanges : public ::testing::TestWithParam<FieldRangeCase> {};

// Runs once per row as a separate test, so a failing row does not keep the later ones from
// running.
TEST_P(CombatRanges, RefuseValuesOutsideTheirKind) { expectFieldRange(GetParam()); }

// Without this line no row would run. CaseName builds each test's suffix from its row, and
// GoogleTest requires these suffixes to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, CombatRanges, ::testing::ValuesIn(CASES), CaseName{});

}  // namespace
}  // namespace fftest
