#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/animation/interpolators.hpp"
#include "kavo_core/data_bind/converters/data_converter_group.hpp"
#include "kavo_core/data_bind/converters/data_converter_interpolator.hpp"
#include "kavo_core/data_bind/converters/data_converter_numbers.hpp"
#include "kavo_core/data_bind/converters/data_converter_operations.hpp"
#include "kavo_core/data_bind/converters/data_converter_range_mapper.hpp"
#include "kavo_core/data_bind/converters/data_converter_rounder.hpp"
#include "kavo_core/data_bind/converters/data_converter_text.hpp"
#include "kavo_core/data_bind/converters/number_text.hpp"
#include "kavo_core/data_bind/data_bind_context.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"
#include "kavo_core/document/backboard.hpp"

namespace kavo::model::data_converters_test {
namespace {

using spine_test::DocumentFixture;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::shared_ptr<DataValue> num(double v) { return std::make_shared<DataValueNumber>(v); }
std::shared_ptr<DataValue> str(std::string v) { return std::make_shared<DataValueString>(std::move(v)); }

double numberOf(const std::shared_ptr<DataValue>& value) {
    const auto* number = dynamic_cast<const DataValueNumber*>(value.get());
    EXPECT_NE(number, nullptr);
    return number != nullptr ? number->value : nan;
}
std::string textOf(const std::shared_ptr<DataValue>& value) {
    const auto* text = dynamic_cast<const DataValueString*>(value.get());
    EXPECT_NE(text, nullptr);
    return text != nullptr ? text->value : "<none>";
}
// NaN equals NaN here: IEEE results are part of the contract.
void expectSame(double actual, double expected, const std::string& what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what;
    } else {
        EXPECT_DOUBLE_EQ(actual, expected) << what;
    }
}

class DataConvertersTest : public ::testing::Test, public DocumentFixture {
protected:
    template <class T>
    std::shared_ptr<T> add() {
        return file.addObject(std::make_shared<T>());
    }
};

// ---- Number texts ----

TEST(NumberTextTest, DefaultAndFixedPointTexts) {
    struct Case {
        double value;
        int digits;  // -1: the default text
        const char* text;
    };
    const std::vector<Case> cases = {
        {2, -1, "2.0"},        {1234.5, -1, "1234.5"}, {1.5e-7, -1, "1.5e-7"},
        {1e21, -1, "1e+21"},   {-0.0, -1, "-0.0"},     {nan, -1, "NaN"},
        {-inf, -1, "-Infinity"},
        {1.25, 1, "1.3"},      {-2.5, 0, "-3"},        {2.5, 2, "2.50"},
        {1.005, 2, "1.00"},    {0.5, 0, "1"},          {9.96, 1, "10.0"},
        {-9.96, 1, "-10.0"},   {1e21, 2, "1e+21"},     {nan, 3, "NaN"},
        {0.1, 20, "0.10000000000000000555"},           {3, 30, "3.00000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.digits < 0 ? defaultNumberText(c.value) : fixedPointText(c.value, c.digits), c.text)
            << c.value << " with " << c.digits;
    }
    EXPECT_EQ(removeTrailingZeros("1.500"), "1.5");
    EXPECT_EQ(removeTrailingZeros("2.000"), "2");
    EXPECT_EQ(removeTrailingZeros("0.000"), "0");
    EXPECT_EQ(removeTrailingZeros("100"), "100");
    EXPECT_EQ(removeTrailingZeros("1e-7"), "1e-7");
    EXPECT_EQ(removeTrailingZeros("-0.0"), "-0");
    EXPECT_EQ(formatWithCommas("-1234567.89"), "-1,234,567.89");
    EXPECT_EQ(formatWithCommas("123"), "123");
    EXPECT_EQ(formatWithCommas("1000"), "1,000");
}

// ---- Calculations ----

TEST_F(DataConvertersTest, CalculateConvertsAndReverses) {
    auto calculate = add<DataConverterOperationValue>();
    struct Case {
        ArithmeticOperation operation;
        double operand, value, converted, reversed;
    };
    const std::vector<Case> cases = {
        {ArithmeticOperation::add, 1, 2, 3, 1},
        {ArithmeticOperation::divide, 0, 3, inf, 0},
        {ArithmeticOperation::divide, 0, -3, -inf, -0.0},
        {ArithmeticOperation::divide, 0, 0, nan, 0},
        {ArithmeticOperation::multiply, 0, 3, 0, inf},
        {ArithmeticOperation::modulo, 3, -7, 2, -7},
        {ArithmeticOperation::modulo, -3, 7, 1, 7},
        {ArithmeticOperation::modulo, 0, 7, nan, 7},
        {ArithmeticOperation::power, 0.5, 9, 3, 81},
        {ArithmeticOperation::atangent2, 0, 1, std::numbers::pi / 2, 1},
        {ArithmeticOperation::round, 0, -2.5, -3, -2.5},
        {ArithmeticOperation::squareRoot, 0, 16, 4, 256},
        {static_cast<ArithmeticOperation>(19), 7, 3, 7, 7},
    };
    for (const auto& c : cases) {
        calculate->setOperationType(static_cast<int64_t>(c.operation));
        calculate->setOperationValue(c.operand);
        const std::string what = "operation " + std::to_string(int(c.operation)) + " on " + std::to_string(c.value);
        expectSame(numberOf(calculate->convert(num(c.value), nullptr)), c.converted, what);
        expectSame(numberOf(calculate->reverseConvert(num(c.value), nullptr)), c.reversed, what);
    }
    calculate->setOperationType(0);
    calculate->setOperationValue(1);
    const auto index = std::make_shared<DataValueSymbolListIndex>(4);
    EXPECT_EQ(numberOf(calculate->convert(index, nullptr)), 5);
    EXPECT_EQ(numberOf(calculate->reverseConvert(index, nullptr)), 0);
    EXPECT_EQ(numberOf(calculate->convert(str("4"), nullptr)), 0);
}

TEST_F(DataConvertersTest, TheNormalizerFollowsTheMainDirectionOfItsBind) {
    auto normalize = add<DataConverterSystemNormalizer>();
    normalize->setOperationType(static_cast<int64_t>(ArithmeticOperation::multiply));
    normalize->setOperationValue(0.01);
    auto toTarget = std::make_shared<DataBindContext>();
    auto toSource = std::make_shared<DataBindContext>();
    toSource->setFlags(1);
    for (DataBind* bind : {static_cast<DataBind*>(toTarget.get()), static_cast<DataBind*>(toSource.get())}) {
        const double expected = bind == toSource.get() ? 5000 : 0.5;
        EXPECT_DOUBLE_EQ(numberOf(normalize->convert(num(50), bind)), expected);
        EXPECT_DOUBLE_EQ(numberOf(normalize->reverseConvert(num(50), bind)), expected);
    }
    // Degrees to radians ignores the direction.
    auto degrees = add<DataConverterSystemDegsToRads>();
    degrees->setOperationType(static_cast<int64_t>(ArithmeticOperation::multiply));
    degrees->setOperationValue(std::numbers::pi / 180);
    EXPECT_DOUBLE_EQ(numberOf(degrees->convert(num(180), toSource.get())), std::numbers::pi);
}

TEST_F(DataConvertersTest, TheViewModelOperandNeedsAContextBind) {
    auto calculate = add<DataConverterOperationViewModel>();
    calculate->setOperationType(static_cast<int64_t>(ArithmeticOperation::add));
    calculate->setSourcePathIds({core::Id(0, 99)});
    auto plain = std::make_shared<DataBindContext>();
    // No data context, and no bind at all: the operand is 0.
    EXPECT_EQ(numberOf(calculate->convert(num(3), plain.get())), 3);
    EXPECT_EQ(numberOf(calculate->convert(num(3), nullptr)), 3);
}

TEST_F(DataConvertersTest, RangeMapperFlags) {
    auto mapper = add<DataConverterRangeMapper>();
    EXPECT_EQ(numberOf(mapper->convert(num(42), nullptr)), 1);  // default bounds all 1
    mapper->setMinInput(0);
    mapper->setMaxInput(10);
    mapper->setMinOutput(0);
    mapper->setMaxOutput(100);
    struct Case {
        int64_t flags;
        double value, mapped;
    };
    using M = DataConverterRangeMapper;
    const std::vector<Case> cases = {
        {0, 5, 50},   {0, 15, 150}, {M::clampUpperFlag, 15, 100}, {M::moduloFlag, 15, 50},
        {M::clampLowerFlag, -5, 0}, {M::reverseFlag, 2, 80}, {M::clampUpperFlag, -5, -50},
    };
    for (const auto& c : cases) {
        mapper->setFlags(c.flags);
        EXPECT_DOUBLE_EQ(numberOf(mapper->convert(num(c.value), nullptr)), c.mapped)
            << c.value << " flags " << c.flags;
    }
    mapper->setFlags(0);
    EXPECT_DOUBLE_EQ(numberOf(mapper->reverseConvert(num(50), nullptr)), 5);
    EXPECT_EQ(numberOf(mapper->convert(str("5"), nullptr)), 0);

    mapper->setInterpolationType(0);  // hold
    EXPECT_EQ(numberOf(mapper->convert(num(0), nullptr)), 0);
    EXPECT_EQ(numberOf(mapper->convert(num(0.1), nullptr)), 100);
    EXPECT_EQ(numberOf(mapper->convert(num(25), nullptr)), 100);

    // Reversed input bounds map linearly but clamp against the stored order.
    mapper->setInterpolationType(1);
    mapper->setMinInput(10);
    mapper->setMaxInput(0);
    EXPECT_DOUBLE_EQ(numberOf(mapper->convert(num(5), nullptr)), 50);
    mapper->setFlags(M::clampLowerFlag);
    EXPECT_DOUBLE_EQ(numberOf(mapper->convert(num(5), nullptr)), 0);
}

TEST_F(DataConvertersTest, RangeMapperShapesWithItsInterpolatorButNotACubicValueOne) {
    auto mapper = add<DataConverterRangeMapper>();
    mapper->setMinInput(0);
    mapper->setMaxInput(1);
    mapper->setMinOutput(0);
    mapper->setMaxOutput(1);
    auto ease = add<CubicEaseInterpolator>();
    ease->setX1(0.42);
    ease->setY1(0);
    ease->setX2(1);
    ease->setY2(1);
    mapper->setInterpolatorId(ease->id());
    ASSERT_EQ(mapper->interpolator(), ease.get());
    EXPECT_LT(numberOf(mapper->convert(num(0.5), nullptr)), 0.5);

    // Such an interpolator has no fraction curve: the position stays as it is.
    auto cubicValue = add<CubicValueInterpolator>();
    mapper->setInterpolatorId(cubicValue->id());
    EXPECT_DOUBLE_EQ(numberOf(mapper->convert(num(0.25), nullptr)), 0.25);
    // A clone shares the interpolator.
    auto copy = mapper->cloneConverter();
    EXPECT_EQ(static_cast<DataConverterRangeMapper&>(*copy).interpolator(), cubicValue.get());
}

TEST_F(DataConvertersTest, NumberKinds) {
    auto toNumber = add<DataConverterToNumber>();
    EXPECT_EQ(numberOf(toNumber->convert(std::make_shared<DataValueBoolean>(true), nullptr)), 1);
    EXPECT_EQ(numberOf(toNumber->convert(std::make_shared<DataValueSymbolListIndex>(3), nullptr)), 3);
    EXPECT_EQ(numberOf(toNumber->convert(std::make_shared<DataValueList>(), nullptr)), 0);
    EXPECT_EQ(numberOf(toNumber->convert(std::make_shared<DataValueColor>(0xFFFFFFFF), nullptr)), 4294967295.0);
    EXPECT_EQ(numberOf(toNumber->convert(std::make_shared<DataValueEnum>(), nullptr)), 0);
    struct Case {
        const char* text;
        double number;
    };
    for (const auto& c : std::vector<Case>{{"2.5", 2.5}, {"  -3e2\t", -300}, {"+4", 4}, {"\xEF\xBB\xBF" "7", 7},
                                           {"1,5", 0}, {"abc", 0}, {"", 0}, {"1e999", 0}, {"inf", 0},
                                           {"nan", 0}, {"12px", 0}}) {
        EXPECT_EQ(numberOf(toNumber->convert(str(c.text), nullptr)), c.number) << c.text;
    }
    EXPECT_EQ(numberOf(toNumber->convert(str(std::string(2000, '1')), nullptr)), 0);

    auto length = add<DataConverterListToLength>();
    auto list = std::make_shared<DataValueList>();
    list->value.resize(3);
    EXPECT_EQ(numberOf(length->convert(list, nullptr)), 3);
    EXPECT_EQ(numberOf(length->convert(num(3), nullptr)), 0);

    auto negate = add<DataConverterBooleanNegate>();
    auto negated = negate->convert(std::make_shared<DataValueBoolean>(false), nullptr);
    EXPECT_TRUE(static_cast<DataValueBoolean&>(*negated).value);
    EXPECT_FALSE(static_cast<DataValueBoolean&>(*negate->reverseConvert(num(1), nullptr)).value);

    auto trigger = add<DataConverterTrigger>();
    auto fired = trigger->convert(std::make_shared<DataValueTrigger>(4), nullptr);
    EXPECT_EQ(static_cast<DataValueInteger&>(*fired).value, 5);
    EXPECT_EQ(static_cast<DataValueInteger&>(*trigger->convert(str("x"), nullptr)).value, 0);

    auto toUint = add<DataConverterEnumToUint>();
    EXPECT_EQ(static_cast<DataValueInteger&>(*toUint->convert(num(2), nullptr)).value, 0);
    EXPECT_NE(dynamic_cast<DataValueEnum*>(toUint->reverseConvert(num(2), nullptr).get()), nullptr);
}

// ---- Text ----

TEST_F(DataConvertersTest, ToStringNumbersAndColours) {
    auto toString = add<DataConverterToString>();
    using C = DataConverterToString;
    struct Case {
        int64_t flags, decimals;
        double value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, 0, 1234.5, "1234.5"},
        {0, 0, 3, "3.0"},
        {C::fixedDecimalsFlag | C::removeZerosFlag, 2, 3, "3"},
        {C::fixedDecimalsFlag, 2, 2.5, "2.50"},
        {C::commasFlag, 0, 1234567.891, "1,234,567.891"},
        {C::fixedDecimalsFlag | C::commasFlag, 0, -1000, "-1,000"},
        {C::fixedDecimalsFlag, 30, 1, "1.00000000000000000000"},
        {0, 5, 1.5, "1.5"},
    };
    for (const auto& c : cases) {
        toString->setFlags(c.flags);
        toString->setDecimals(c.decimals);
        EXPECT_EQ(textOf(toString->convert(num(c.value), nullptr)), c.text) << c.value;
    }
    EXPECT_EQ(textOf(toString->convert(std::make_shared<DataValueBoolean>(true), nullptr)), "1");
    EXPECT_EQ(textOf(toString->convert(std::make_shared<DataValueTrigger>(3), nullptr)), "3");
    EXPECT_EQ(textOf(toString->convert(std::make_shared<DataValueList>(), nullptr)), "");
    EXPECT_EQ(textOf(toString->convert(std::make_shared<DataValueEnum>(), nullptr)), "");

    struct ColorCase {
        uint32_t color;
        const char* format;
        const char* text;
    };
    const std::vector<ColorCase> colours = {
        {0xFF000000, "", "4278190080"},
        {0xFFFFFFFF, "", "4294967295"},
        {0xFFFF8000, "#%R%G%B", "#FF8000"},
        {0xFFFF8000, "rgba(%r, %g, %b, %a)", "rgba(255, 128, 0, 255)"},
        {0xFFFF8000, "\\%r", "%r"},
        {0xFFFF8000, "%%r", "%255"},
        {0xFFFF0000, "%h %s %l", "0 100 50"},
        {0xFF808080, "%h %s %l", "0 0 50"},
        {0xFF0000FF, "%h", "240"},
        {0xFFFF00FF, "%h", "300"},
        {0xFF000000, "%x%", "%x"},
    };
    for (const auto& c : colours) {
        toString->setColorFormat(c.format);
        EXPECT_EQ(textOf(toString->convert(std::make_shared<DataValueColor>(c.color), nullptr)), c.text)
            << c.format;
    }
}

TEST_F(DataConvertersTest, PadTrimAndZeros) {
    auto pad = add<DataConverterStringPad>();
    struct PadCase {
        const char* input;
        int64_t length;
        const char* with;
        int64_t type;
        const char* text;
    };
    const std::vector<PadCase> pads = {
        {"7", 3, "0", 0, "007"},   {"7", 3, "0", 1, "700"},    {"abc", 3, "0", 0, "abc"},
        {"7", 3, "", 0, "7"},      {"x", 5, "ab", 0, "ababx"}, {"x", 5, "ab", 1, "xabab"},
        // "é" is one UTF-16 unit, "😀" two.
        {"\xC3\xA9", 2, "-", 0, "-\xC3\xA9"}, {"\xF0\x9F\x98\x80", 2, "-", 0, "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : pads) {
        pad->setLength(c.length);
        pad->setText(c.with);
        pad->setPadType(c.type);
        EXPECT_EQ(textOf(pad->convert(str(c.input), nullptr)), c.text) << c.input;
    }
    EXPECT_EQ(textOf(pad->convert(num(1), nullptr)), "");

    auto trim = add<DataConverterStringTrim>();
    struct TrimCase {
        int64_t type;
        const char* input;
        const char* text;
    };
    const std::vector<TrimCase> trims = {
        {3, "  a b  ", "a b"},  {1, "  a b  ", "a b  "}, {2, "  a b  ", "  a b"}, {0, " a ", " a "},
        {7, " a ", " a "},      {3, "\xEF\xBB\xBF\xE3\x80\x80x\xC2\xA0", "x"},    {3, " \t\n", ""},
    };
    for (const auto& c : trims) {
        trim->setTrimType(c.type);
        EXPECT_EQ(textOf(trim->convert(str(c.input), nullptr)), c.text) << c.type << c.input;
    }
    EXPECT_EQ(textOf(trim->convert(num(1), nullptr)), "");

    auto zeros = add<DataConverterStringRemoveZeros>();
    EXPECT_EQ(textOf(zeros->convert(str("1.500"), nullptr)), "1.5");
    EXPECT_EQ(textOf(zeros->convert(num(1), nullptr)), "");
}

TEST_F(DataConvertersTest, RounderRoundsTheExactValue) {
    auto rounder = add<DataConverterRounder>();
    struct Case {
        double value;
        int64_t decimals;
        double rounded;
    };
    for (const auto& c : std::vector<Case>{{1.25, 1, 1.3}, {1.005, 2, 1}, {2.5, 0, 3}, {-2.5, 0, -3},
                                           {0.123456789, 25, 0.123456789}, {1e300, 2, 1e300}}) {
        rounder->setDecimals(c.decimals);
        EXPECT_DOUBLE_EQ(numberOf(rounder->convert(num(c.value), nullptr)), c.rounded) << c.value;
    }
    rounder->setDecimals(2);
    EXPECT_TRUE(std::isnan(numberOf(rounder->convert(num(nan), nullptr))));
}

// ---- Interpolator ----

class ConverterInterpolatorTest : public DataConvertersTest {
protected:
    std::shared_ptr<DataConverterInterpolator> interpolator = add<DataConverterInterpolator>();
    double feed(double v) { return numberOf(interpolator->convert(num(v), nullptr)); }
    double current() const {
        return static_cast<const DataValueNumber*>(interpolator->advancer()->currentValue())->value;
    }
};

TEST_F(ConverterInterpolatorTest, EasesLinearlyToANewTarget) {
    EXPECT_TRUE(interpolator->advance(0.25));  // nothing to ease yet
    EXPECT_EQ(feed(0), 0);
    EXPECT_EQ(feed(100), 0);
    const std::vector<std::pair<double, bool>> steps = {{25, true}, {50, true}, {75, true}, {100, false}};
    for (const auto& [value, more] : steps) {
        EXPECT_EQ(interpolator->advance(0.25), more) << value;
        EXPECT_DOUBLE_EQ(feed(100), value);
    }
    EXPECT_FALSE(interpolator->advance(0.25));
    EXPECT_FALSE(interpolator->advance(0));
    // After a reset the next value is taken as it is.
    interpolator->reset();
    EXPECT_EQ(feed(40), 40);
}

TEST_F(ConverterInterpolatorTest, ANewTargetMidwayBlendsFromTheRunningEasing) {
    feed(0);
    feed(100);
    interpolator->advance(0.5);
    EXPECT_DOUBLE_EQ(current(), 50);
    // The same target does not restart the easing.
    feed(100);
    EXPECT_FALSE(interpolator->advancer()->secondSlotActive());
    feed(0);
    const auto* advancer = interpolator->advancer();
    ASSERT_TRUE(advancer->secondSlotActive());
    EXPECT_DOUBLE_EQ(static_cast<DataValueNumber&>(*advancer->slotB().from).value, 50);
    interpolator->advance(0.25);
    // Slot A moved on to 75 and drags B's start along before B steps.
    EXPECT_DOUBLE_EQ(static_cast<DataValueNumber&>(*advancer->slotB().from).value, 50);
    interpolator->advance(0.25);
    EXPECT_DOUBLE_EQ(static_cast<DataValueNumber&>(*advancer->slotB().from).value, 75);
    while (interpolator->advance(0.25)) {
    }
    EXPECT_DOUBLE_EQ(current(), 0);
    EXPECT_FALSE(advancer->secondSlotActive());
}

TEST_F(ConverterInterpolatorTest, ZeroDurationColoursAndOtherKinds) {
    interpolator->setDuration(0);
    feed(1);
    EXPECT_EQ(feed(9), 9);
    interpolator->reset();
    interpolator->setDuration(1);
    auto first = interpolator->convert(std::make_shared<DataValueColor>(0xFF000000), nullptr);
    EXPECT_EQ(static_cast<DataValueColor&>(*first).value, 0xFF000000u);
    interpolator->convert(std::make_shared<DataValueColor>(0xFF0000FF), nullptr);
    interpolator->advance(0.5);
    auto half = interpolator->convert(std::make_shared<DataValueColor>(0xFF0000FF), nullptr);
    const uint32_t blue = static_cast<DataValueColor&>(*half).value & 0xFF;
    EXPECT_GT(blue, 0x70u);
    EXPECT_LT(blue, 0x90u);
    // A text passes unchanged and no advancer is made.
    interpolator->reset();
    EXPECT_EQ(textOf(interpolator->convert(str("a"), nullptr)), "a");
    EXPECT_TRUE(interpolator->advance(0.1));
}

TEST_F(ConverterInterpolatorTest, ACubicValueInterpolatorEasesLinearly) {
    auto cubicValue = add<CubicValueInterpolator>();
    interpolator->setInterpolationType(3);
    interpolator->setInterpolatorId(cubicValue->id());
    ASSERT_EQ(interpolator->interpolator(), cubicValue.get());
    feed(0);
    feed(10);
    EXPECT_NO_THROW(interpolator->advance(0.5));
    EXPECT_DOUBLE_EQ(current(), 5);
    // A cubic ease shapes the fraction.
    auto ease = add<CubicEaseInterpolator>();
    ease->setX1(0.42);
    ease->setY1(0);
    ease->setX2(1);
    ease->setY2(1);
    interpolator->setInterpolationType(2);
    interpolator->setInterpolator(ease);
    EXPECT_EQ(interpolator->interpolatorId(), ease->id());
    interpolator->reset();
    feed(0);
    feed(10);
    interpolator->advance(0.5);
    EXPECT_LT(current(), 5);
}

// ---- Groups ----

class ConverterGroupTest : public DataConvertersTest {
protected:
    std::shared_ptr<DataConverterGroupItem> addItem(const DataConverterGroup& group, const DataConverter& converter) {
        auto item = std::make_shared<DataConverterGroupItem>();
        item->setGroupId(group.id());
        item->setConverterId(converter.id());
        item->setOrder(group.items().nextFractionalIndex());
        return file.addObject(item);
    }
};

TEST_F(ConverterGroupTest, ChainsValidityAndTypes) {
    auto group = add<DataConverterGroup>();
    EXPECT_TRUE(group->isValid());
    EXPECT_EQ(group->outputType(), DataType::none);
    EXPECT_FALSE(group->accepts(DataType::number));
    EXPECT_EQ(numberOf(group->convert(num(4), nullptr)), 4);

    auto toString = add<DataConverterToString>();
    auto pad = add<DataConverterStringPad>();
    pad->setLength(3);
    pad->setText("0");
    addItem(*group, *toString);
    addItem(*group, *pad);
    EXPECT_TRUE(group->isValid());
    EXPECT_EQ(group->outputType(), DataType::string);
    EXPECT_TRUE(group->accepts(DataType::color));
    EXPECT_EQ(textOf(group->convert(num(7), nullptr)), "7.0");
    pad->setLength(5);  // the item's copy is made again
    EXPECT_EQ(textOf(group->convert(num(7), nullptr)), "007.0");

    auto invalid = add<DataConverterGroup>();
    addItem(*invalid, *pad);
    addItem(*invalid, *add<DataConverterRounder>());
    EXPECT_FALSE(invalid->isValid());

    auto eased = add<DataConverterGroup>();
    auto calculate = add<DataConverterOperationValue>();
    auto interpolator = add<DataConverterInterpolator>();
    addItem(*eased, *calculate);
    addItem(*eased, *interpolator);
    EXPECT_EQ(eased->outputType(), DataType::number);
    addItem(*eased, *toString);
    EXPECT_TRUE(eased->isValid());
    EXPECT_EQ(eased->outputType(), DataType::string);

    // Removing a named converter leaves its item without a copy.
    toString->remove();
    EXPECT_FALSE(eased->isValid());
    EXPECT_EQ(eased->exportedItems().size(), 2u);
    EXPECT_EQ(numberOf(eased->convert(num(1), nullptr)), 2);
}

TEST_F(ConverterGroupTest, TwoGroupsEaseOneInterpolatorIndependently) {
    auto interpolator = add<DataConverterInterpolator>();
    auto first = add<DataConverterGroup>();
    auto second = add<DataConverterGroup>();
    addItem(*first, *interpolator);
    addItem(*second, *interpolator);
    first->convert(num(0), nullptr);
    first->convert(num(10), nullptr);
    second->convert(num(0), nullptr);
    second->convert(num(10), nullptr);
    first->advance(0.5);
    EXPECT_DOUBLE_EQ(numberOf(first->convert(num(10), nullptr)), 5);
    EXPECT_DOUBLE_EQ(numberOf(second->convert(num(10), nullptr)), 0);
    // A clone of the group has its own copies.
    auto copy = first->cloneConverter();
    EXPECT_EQ(static_cast<DataConverterGroup&>(*copy).items().length(), 1u);
    EXPECT_NE(static_cast<DataConverterGroup&>(*copy).items()[0]->converterCopy(),
              first->items()[0]->converterCopy());
}

TEST_F(ConverterGroupTest, AGroupThatHoldsItselfRunsNothingAndEnds) {
    auto calculate = add<DataConverterOperationValue>();
    auto outer = add<DataConverterGroup>();
    auto inner = add<DataConverterGroup>();
    addItem(*outer, *calculate);
    auto self = addItem(*outer, *outer);
    EXPECT_EQ(self->converterCopy(), nullptr);
    EXPECT_FALSE(outer->isValid());
    EXPECT_EQ(numberOf(outer->convert(num(1), nullptr)), 2);

    // Outer holds inner and inner holds outer: both links are dropped.
    auto down = addItem(*outer, *inner);
    auto up = addItem(*inner, *outer);
    EXPECT_EQ(up->converterCopy(), nullptr);
    EXPECT_EQ(down->converterCopy(), nullptr);
    calculate->setOperationValue(5);  // change notification ends
    EXPECT_EQ(numberOf(outer->convert(num(1), nullptr)), 6);
    EXPECT_NE(outer->cloneConverter(), nullptr);

    // Breaking the loop gives the remaining link its copy back.
    up->remove();
    EXPECT_NE(down->converterCopy(), nullptr);
}

}  // namespace
}  // namespace kavo::model::data_converters_test
