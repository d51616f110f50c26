#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kavo_core/data_bind/data_values/data_type.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"

namespace kavo::model {
namespace {

TEST(DataTypeTest, LabelsAndNames) {
    struct Row {
        DataType type;
        const char* label;
    };
    const Row rows[] = {
        {DataType::none, "Undefined"},         {DataType::string, "String"},
        {DataType::enumType, "Enum"},          {DataType::attributeListIndex, "List Index"},
        {DataType::assetFont, "AssetFont"},    {DataType::viewModel, "ViewModel"},
        {DataType::any, "Any"},
    };
    for (const auto& row : rows) EXPECT_EQ(dataTypeLabel(row.type), row.label);
    EXPECT_EQ(toString(DataType::assetImage), "DataType.assetImage");
    EXPECT_EQ(static_cast<int>(DataType::viewModel), 14);
    EXPECT_EQ(static_cast<int>(DataType::any), dataTypeCount - 1);
}

TEST(DataValueTest, NumbersCompareCopyAndInterpolateUnclamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(DataValueNumber(nan).compare(DataValueNumber(nan)));
    EXPECT_TRUE(DataValueNumber(2).compare(DataValueNumber(2)));
    EXPECT_FALSE(DataValueNumber(0).compare(DataValueColor(0)));

    DataValueNumber from(10), to(20), into;
    for (auto [t, expected] : {std::pair{0.0, 10.0}, {1.0, 20.0}, {2.0, 30.0}}) {
        from.interpolate(to, into, t);
        EXPECT_DOUBLE_EQ(into.value, expected);
    }
}

TEST(DataValueTest, ColoursInterpolatePerChannelClamped) {
    DataValueColor black(0xFF000000u), white(0xFFFFFFFFu), into;
    black.interpolate(white, into, 0.5);
    EXPECT_EQ(into.value, 0xFF808080u);
    black.interpolate(white, into, 2);
    EXPECT_EQ(into.value, 0xFFFFFFFFu);
    white.interpolate(black, into, -1);
    EXPECT_EQ(into.value, 0xFFFFFFFFu);
}

TEST(DataValueTest, MixedKindsLeaveTheTargetAlone) {
    DataValueNumber number(3), numberInto(7);
    DataValueColor color(0xFF00FF00u), colorInto(5);
    number.interpolate(color, numberInto, 0.5);
    number.interpolate(number, colorInto, 0.5);
    color.interpolate(number, colorInto, 0.5);
    number.copyValue(colorInto);
    color.copyValue(numberInto);
    EXPECT_EQ(numberInto.value, 7);
    EXPECT_EQ(colorInto.value, 5u);
    number.copyValue(numberInto);
    EXPECT_EQ(numberInto.value, 3);
    // Kinds without the operations do nothing.
    DataValueString text("a");
    EXPECT_FALSE(text.compare(DataValueString("a")));
}

}  // namespace
}  // namespace kavo::model
