#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kavo_core/definitions/model_tables.hpp"
#include "kavo_core/definitions/property_lookup.hpp"

namespace kavo::model {
namespace {

std::string flagText(const PropertyDefinition& def) {
    std::string out;
    if (def.isCoop()) out += 'C';
    if (def.isRuntime()) out += 'R';
    if (def.animates()) out += 'A';
    if (def.binds()) out += 'B';
    return out.empty() ? "-" : out;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return out;
}

TEST(PropertyTableTest, KeyCountAndRange) {
    const auto defs = propertyDefinitions();
    EXPECT_EQ(defs.size(), 1030u);
    EXPECT_EQ(defs.front().key, 3);
    EXPECT_EQ(defs.back().key, 1102);
    EXPECT_TRUE(
        std::is_sorted(defs.begin(), defs.end(), [](auto& a, auto& b) { return a.key < b.key; }));
    // 70 numbers between 3 and 1102 name nothing.
    EXPECT_EQ(1102 - 3 + 1 - 1030, 70);
}

TEST(PropertyTableTest, KeysPerFieldKind) {
    std::map<FieldKind, int> counts;
    for (const auto& def : propertyDefinitions()) ++counts[def.field];
    const std::map<FieldKind, int> expected = {
        {FieldKind::doubleValue, 302}, {FieldKind::uint, 286},   {FieldKind::id, 159},
        {FieldKind::boolean, 145},     {FieldKind::string, 54},  {FieldKind::fractionalIndex, 31},
        {FieldKind::listId, 22},       {FieldKind::color, 16},   {FieldKind::bytes, 8},
        {FieldKind::callback, 4},      {FieldKind::intValue, 3},
    };
    EXPECT_EQ(counts, expected);
}

TEST(PropertyTableTest, KeysPerFlagCombination) {
    std::map<std::string, int> counts;
    for (const auto& def : propertyDefinitions()) ++counts[flagText(def)];
    const std::map<std::string, int> expected = {
        {"CR", 328}, {"CRAB", 236}, {"C", 225}, {"-", 117}, {"CRB", 92},
        {"CRA", 16}, {"R", 9},      {"CA", 4},  {"CAB", 3},
    };
    EXPECT_EQ(counts, expected);
}

TEST(PropertyTableTest, PredicateTotals) {
    int coop = 0, runtime = 0, animated = 0, bound = 0;
    for (const auto& def : propertyDefinitions()) {
        coop += def.isCoop();
        runtime += def.isRuntime();
        animated += def.animates();
        bound += def.binds();
        // Animatable and bindable keys are always synchronised.
        if (def.animates() || def.binds()) {
            EXPECT_TRUE(def.isCoop()) << def.key;
        }
    }
    EXPECT_EQ(coop, 904);
    EXPECT_EQ(1030 - coop, 126);
    EXPECT_EQ(runtime, 681);
    EXPECT_EQ(1030 - runtime, 349);
    EXPECT_EQ(animated, 259);
    EXPECT_EQ(bound, 331);
}

TEST(PropertyTableTest, NamesAndGroups) {
    int differing = 0;
    std::map<std::string_view, int> perName;
    std::map<int, int> perGroup;
    for (const auto& def : propertyDefinitions()) {
        if (def.setter != SetterKind::alias && def.runtimeName != lowered(def.name)) ++differing;
        ++perName[def.runtimeName];
        if (def.group != 0) ++perGroup[def.group];
    }
    EXPECT_EQ(differing, 82);
    EXPECT_EQ(perName.size(), 714u);
    EXPECT_EQ(std::count_if(perName.begin(), perName.end(), [](auto& e) { return e.second > 1; }),
              113);
    EXPECT_EQ(perGroup.size(), 17u);
    int grouped = 0;
    for (auto& [group, count] : perGroup) grouped += count;
    EXPECT_EQ(grouped, 76);
}

TEST(PropertyTableTest, ViewsComputedAndRuntimeWriters) {
    int views = 0, computed = 0, written = 0, notWrittenButRuntime = 0;
    std::set<int> declaringTypes;
    for (const auto& def : propertyDefinitions()) {
        views += def.setter == SetterKind::view;
        computed += def.setter == SetterKind::computed;
        if (def.runtime == RuntimeMode::runtime) {
            ++written;
            // Whatever a writer writes among its runtime properties is a runtime key.
            EXPECT_TRUE(def.isRuntime()) << def.key;
        } else if (def.isRuntime()) {
            ++notWrittenButRuntime;
        }
        if (def.ownerType != 0) declaringTypes.insert(def.ownerType);
    }
    EXPECT_EQ(views, 36);
    EXPECT_EQ(computed, 17);
    EXPECT_EQ(notWrittenButRuntime, 62);
    EXPECT_EQ(written, 681 - 62);
    EXPECT_EQ(declaringTypes.size(), 300u);
}

TEST(PropertyTableTest, ViewsPointAtAStoredWordOfTheirType) {
    for (const auto& def : propertyDefinitions()) {
        if (def.setter != SetterKind::view) continue;
        EXPECT_NE(def.viewMask, 0u) << def.key;
        if (def.viewWord == -1) continue;  // a mixin's view: the host class names the word
        const PropertyDefinition* word = findPropertyDefinition(def.viewWord);
        ASSERT_NE(word, nullptr) << def.key;
        EXPECT_EQ(word->ownerType, def.ownerType) << def.key;
        EXPECT_EQ(word->field, FieldKind::uint) << def.key;
    }
}

TEST(TypeTableTest, CountsPerBlock) {
    std::map<int, int> creatable;
    int abstractTypes = 0;
    for (const auto& def : typeDefinitions()) {
        if (def.isAbstract) {
            ++abstractTypes;
        } else {
            ++creatable[def.key / 128];
        }
    }
    EXPECT_EQ(typeDefinitions().size(), 427u);
    EXPECT_EQ(abstractTypes, 71);
    const std::map<int, int> expected = {{0, 88}, {1, 39}, {3, 68}, {4, 106},
                                         {5, 29}, {7, 4},  {8, 22}};
    EXPECT_EQ(creatable, expected);
}

TEST(TypeTableTest, CoreTypesFollowParentsAndMixins) {
    const std::map<int, std::vector<int>> expected = {
        {3, {3, 13, 2, 38, 91, 11, 10, 405}},
        {10, {10, 405, 600}},
        {18, {18, 10, 405, 101}},
        {23, {23}},
        {1040, {1040, 10, 405}},
        {140, {140, 10, 405}},
        {95, {95, 93, 11, 10, 405}},
        {1066, {1066, 1057, 1056, 10, 405}},
        {117, {117, 116, 125}},
    };
    for (const auto& [key, types] : expected) {
        const TypeDefinition* def = findTypeDefinition(key);
        ASSERT_NE(def, nullptr) << key;
        EXPECT_EQ(std::vector<int>(def->coreTypes.begin(), def->coreTypes.end()), types) << key;
    }
    // Every chain starts with the type's own key and names only known types.
    for (const auto& def : typeDefinitions()) {
        ASSERT_FALSE(def.coreTypes.empty());
        EXPECT_EQ(def.coreTypes.front(), def.key);
        for (int key : def.coreTypes) EXPECT_NE(findTypeDefinition(key), nullptr) << def.name;
        if (def.parent != 0) {
            EXPECT_EQ(def.coreTypes[1], def.parent) << def.name;
        }
    }
}

TEST(TypeTableTest, DeclarationOrderDiffersFromKeyOrderWhereStated) {
    const TypeDefinition* component = findTypeDefinition(10);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(
        std::vector<int>(component->ownPropertyKeys.begin(), component->ownPropertyKeys.end()),
        (std::vector<int>{3, 4, 544, 5, 6, 130}));
    const TypeDefinition* node = findTypeDefinition(2);
    EXPECT_EQ(std::vector<int>(node->ownPropertyKeys.begin(), node->ownPropertyKeys.end()),
              (std::vector<int>{13, 14, 176, 806, 807, 808, 809, 864, 865, 810, 811}));
}

struct KeyCase {
    int key;
    bool coop;
    bool runtime;
    bool animates;
    bool binds;
};

TEST(PropertyLookupTest, Predicates) {
    const KeyCase cases[] = {
        {0, true, true, false, false},     {1, true, true, false, false},
        {2, true, true, false, false},     {-1, true, true, false, false},
        {1103, true, true, false, false},  {5000, true, true, false, false},
        {-200, true, true, false, false},  {13, true, true, true, true},
        {7, true, true, true, true},       {43, false, false, false, false},
        {231, false, false, false, false}, {3, true, false, false, false},
        {6, true, false, false, false},    {4, true, true, false, false},
        {9, true, true, false, false},     {10, true, true, false, false},
        {395, true, true, true, false},    {401, true, true, true, false},
        {869, true, true, true, false},    {1016, true, true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookup::isCoopProperty(c.key), c.coop) << c.key;
        EXPECT_EQ(lookup::isRuntimeProperty(c.key), c.runtime) << c.key;
        EXPECT_EQ(lookup::animates(c.key), c.animates) << c.key;
        EXPECT_EQ(lookup::binds(c.key), c.binds) << c.key;
    }
}

TEST(PropertyLookupTest, FieldKinds) {
    for (int key : {0, 1, 2, 19, 1103, 1152, -1, -200, 480, 493}) {
        EXPECT_FALSE(lookup::fieldKind(key).has_value()) << key;
    }
    EXPECT_EQ(lookup::fieldKind(13), FieldKind::doubleValue);
    EXPECT_EQ(lookup::fieldKind(1024), FieldKind::doubleValue);
    EXPECT_EQ(lookup::fieldKind(890), FieldKind::bytes);
    EXPECT_EQ(lookup::fieldKind(6), FieldKind::fractionalIndex);
    EXPECT_EQ(lookup::fieldKind(3), FieldKind::listId);
}

TEST(PropertyLookupTest, NamesAndGroups) {
    const std::pair<int, std::string_view> names[] = {
        {3, "dependentIds"},
        {4, "name"},
        {7, "w"},
        {9, "x"},
        {10, "y"},
        {193, "miny"},
        {194, "maxx"},
        {127, "inner_radius"},
        {1057, "layoutnodestyle_fractionalwidth"},
        {0, "unknown"},
        {19, "unknown"},
        {-5, "unknown"},
        {1103, "unknown"},
    };
    for (const auto& [key, name] : names) EXPECT_EQ(lookup::propertyKeyName(key), name) << key;

    const std::tuple<int, std::string_view, int> groups[] = {
        {16, "scale", 1},       {13, "position", 2},        {918, "position", 2},
        {705, "flexbasis", 10}, {523, "unknown", 0},        {42, "start", 12},
        {33, "start", 12},      {276, "axisposition", 17},  {9, "unknown", 0},
        {0, "unknown", 0},      {624, "layoutposition", 9},
    };
    for (const auto& [key, name, number] : groups) {
        EXPECT_EQ(lookup::propertyKeyGroupName(key), name) << key;
        EXPECT_EQ(lookup::propertyKeyGroupHashCode(key), number) << key;
    }
}

TEST(TypeLookupTest, ObjectNames) {
    const std::pair<int, std::string_view> cases[] = {
        {1, "Artboard"},
        {30, "KeyFrameDouble"},
        {1035, "ViewModelInstanceAssetFont"},
        {127, "CustomPropertyNumber"},
        {128, "Event"},
        {1088, "MarkupFragment"},
        {10, "unknown"},
        {971, "unknown"},
        {0, "unknown"},
        {300, "unknown"},
        {800, "unknown"},
        {1089, "unknown"},
        {1152, "unknown"},
        {-1, "unknown"},
    };
    for (const auto& [key, name] : cases) {
        EXPECT_EQ(lookup::objectName(key), name) << key;
        EXPECT_EQ(lookup::isCreatable(key), name != "unknown") << key;
    }
    for (int key = 256; key <= 383; ++key) EXPECT_FALSE(lookup::isCreatable(key)) << key;
    for (int key = 768; key <= 895; ++key) EXPECT_FALSE(lookup::isCreatable(key)) << key;
}

}  // namespace
}  // namespace kavo::model
