#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/data_bind/converters/data_converter_group.hpp"
#include "kavo_core/data_bind/converters/data_converter_number_to_list.hpp"
#include "kavo_core/data_bind/converters/formula/data_converter_formula.hpp"
#include "kavo_core/data_bind/converters/formula/formula_tokens.hpp"
#include "kavo_core/data_bind/data_bind_context.hpp"
#include "kavo_core/data_bind/data_context.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/generated/bindable_property_number.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"
#include "kavo_core/viewmodel/view_model_instance_list.hpp"
#include "kavo_core/viewmodel/view_model_property.hpp"

namespace kavo::model::formula_converter_test {
namespace {

using core::Id;
using spine_test::DocumentFixture;

constexpr core::PropertyKey bindableNumberValue = 636;

class FormulaTest : public ::testing::Test, public DocumentFixture {
protected:
    FormulaTest() {
        backboard = file.addObject(std::make_shared<Backboard>());
        viewModel = std::make_shared<ViewModel>();
        viewModel->setName("Main");
        file.addObject(viewModel);
        instance = addInstance();
        viewModel->setDefaultInstanceId(instance->id());
        // Instances present get a value of the new property.
        numberProperty = viewModel->addPropertyNumber();
    }

    std::shared_ptr<ViewModelInstance> addInstance() {
        auto made = std::make_shared<ViewModelInstance>();
        made->setViewModelId(viewModel->id());
        made->setOrder(viewModel->instances().nextFractionalIndex());
        return file.addObject(made);
    }
    std::shared_ptr<ViewModelInstanceNumber> numberOf(const ViewModelInstance& of) {
        return std::dynamic_pointer_cast<ViewModelInstanceNumber>(
            of.propertyValueByPropertyId(numberProperty->id()));
    }

    // A formula from its text form, tokens separated by blanks: numbers,
    // "in" for the input, + - * / %, "(", ")", ",", and functions as "min(".
    std::shared_ptr<DataConverterFormula> formula(const std::string& text,
                                                  RandomMode mode = RandomMode::once) {
        auto made = file.addObject(std::make_shared<DataConverterFormula>());
        made->setRandomModeValue(static_cast<int64_t>(mode));
        std::vector<Id> functions;  // zero for a plain parenthesis
        std::istringstream words(text);
        std::string word;
        while (words >> word) {
            std::shared_ptr<FormulaToken> token;
            static const std::string operations = "+-*/%";
            if (word == "in") {
                token = std::make_shared<FormulaTokenInput>();
            } else if (word.size() == 1 && operations.find(word[0]) != std::string::npos) {
                auto operation = std::make_shared<FormulaTokenOperation>();
                operation->setOperationType(static_cast<int64_t>(operations.find(word[0])));
                token = operation;
            } else if (word == "(") {
                token = std::make_shared<FormulaTokenParenthesisOpen>();
            } else if (word == ")") {
                token = std::make_shared<FormulaTokenParenthesisClose>();
            } else if (word == ",") {
                auto separator = std::make_shared<FormulaTokenArgumentSeparator>();
                if (!functions.empty()) separator->setFunctionId(functions.back());
                token = separator;
            } else if (word.back() == '(') {
                auto function = std::make_shared<FormulaTokenFunction>();
                const std::string name = word.substr(0, word.size() - 1);
                for (int64_t type = 0; type < formulaFunctionTypeCount; type++) {
                    if (name == formulaFunctionName(type)) function->setFunctionType(type);
                }
                token = function;
            } else {
                auto value = std::make_shared<FormulaTokenValue>();
                value->setOperationValue(std::stod(word));
                token = value;
            }
            token->setFormulaId(made->id());
            token->setOrder(made->tokens().nextFractionalIndex());
            file.addObject(token);
            if (word.back() == '(') {
                functions.push_back(word == "(" ? Id::zero : token->id());
            } else if (word == ")" && !functions.empty()) {
                functions.pop_back();
            }
        }
        made->reset();
        return made;
    }
    static double run(DataConverterFormula& of, double input = 0) {
        auto value = of.convert(std::make_shared<DataValueNumber>(input), nullptr);
        return static_cast<DataValueNumber&>(*value).value;
    }

    std::shared_ptr<Backboard> backboard;
    std::shared_ptr<ViewModel> viewModel;
    std::shared_ptr<ViewModelProperty> numberProperty;
    std::shared_ptr<ViewModelInstance> instance;
};

TEST_F(FormulaTest, Evaluates) {
    struct Case {
        const char* text;
        double input;
        double result;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"1 + 2 * 3", 0, 7},
        {"( 1 + 2 ) * 3", 0, 9},
        {"8 - 3 - 2", 0, 3},
        {"2 * 3 / 4", 0, 1.5},
        {"min( 4 , 2 , 9 )", 0, 2},
        {"max( 4 , 2 , 9 )", 0, 9},
        {"pow( 2 , 10 )", 0, 1024},
        {"atangent2( 1 , 0 )", 0, std::numbers::pi / 2},
        {"round( -2.5 )", 0, -3},
        {"round( 2.5 )", 0, 3},
        {"( 1 + )", 0, 1},
        {"min( 1 , - 2 )", 0, -1},
        {"in * 2", 4, 8},
        {"( 1 , 2 )", 0, 0},
        {"7 % -3", 0, 1},
        {"-7 % 3", 0, 2},
        {"7 % 0", 0, nan},
        {"1 / 0", 0, std::numeric_limits<double>::infinity()},
        // Modulo must not pop the function it stands in.
        {"max( 5 % 3 , 1 )", 0, 2},
        {"min( 1 , 7 % 4 )", 0, 1},
        {"sqrt( 16 ) + floor( 1.5 ) * ceil( 1.2 )", 0, 6},
        {"max( 1 , 0 / 0 , 3 )", 0, 3},
    };
    for (const auto& c : cases) {
        auto made = formula(c.text);
        const double result = run(*made, c.input);
        if (std::isnan(c.result)) {
            EXPECT_TRUE(std::isnan(result)) << c.text;
        } else {
            EXPECT_DOUBLE_EQ(result, c.result) << c.text;
        }
    }
    auto doubled = formula("in * 2");
    EXPECT_EQ(static_cast<DataValueNumber&>(
                  *doubled->convert(std::make_shared<DataValueSymbolListIndex>(3), nullptr))
                  .value,
              6);
    EXPECT_EQ(static_cast<DataValueNumber&>(
                  *doubled->convert(std::make_shared<DataValueString>("3"), nullptr))
                  .value,
              0);
    EXPECT_EQ(static_cast<DataValueNumber&>(
                  *doubled->reverseConvert(std::make_shared<DataValueNumber>(3), nullptr))
                  .value,
              0);
    EXPECT_EQ(formula("2 + in")->toString(), "DataConverterFormula:  -> 2.0 add {Input}");
}

TEST_F(FormulaTest, Validates) {
    struct Case {
        const char* text;
        std::optional<FormulaErrorType> error;
        int tokenAt;  // index of the token named, -1 for none
    };
    using E = FormulaErrorType;
    const std::vector<Case> cases = {
        {"", E::formulaEmpty, -1},
        {"min( 1 )", E::groupArgumentsMismatch, 0},
        {"min( )", E::groupEmpty, 1},
        {"( )", E::groupEmpty, 1},
        {"random( )", std::nullopt, -1},
        {"sqrt( 1 , 2 )", E::argumentSeparatorMismatch, 2},
        {"( 1 , 2 )", E::argumentSeparatorMismatch, 2},
        {"1 , 2", E::argumentSeparatorAtRoot, 1},
        {"min( 1 , )", E::argumentSeparatorEmpty, 2},
        {"1 2", E::valueMispreceded, 1},
        {"+ 1", E::operationMispreceded, 0},
        {"1 +", E::operationAtEnd, 1},
        {"( 1", E::groupUnclosed, 0},
        {"min( 1 , ( 2", E::groupUnclosed, 0},
        {"1 )", E::groupUnopened, 1},
        {"2 ( 1 )", E::groupMispreceded, 1},
        {", 1", E::argumentSeparatorMispreceded, 0},
        {"( 1 + )", std::nullopt, -1},
        {"min( 1 , - 2 )", std::nullopt, -1},
        {"max( 5 % 3 , 1 )", std::nullopt, -1},
    };
    for (const auto& c : cases) {
        auto made = formula(c.text);
        const auto error = made->validateFormula();
        ASSERT_EQ(error.has_value(), c.error.has_value()) << c.text;
        if (!error) continue;
        EXPECT_EQ(error->type, *c.error) << c.text;
        if (c.tokenAt < 0) {
            EXPECT_EQ(error->token, nullptr) << c.text;
        } else {
            EXPECT_EQ(error->token, made->tokens()[static_cast<std::size_t>(c.tokenAt)]) << c.text;
        }
    }
}

TEST_F(FormulaTest, RandomModes) {
    auto once = formula("random( ) - random( )");
    const double first = run(*once);
    EXPECT_NE(first, 0);
    EXPECT_EQ(run(*once), first);
    once->reset();
    EXPECT_NE(run(*once), first);

    for (const char* text : {"random( )", "random( 5 )", "random( 2 , 4 )"}) {
        auto ranged = formula(text, RandomMode::always);
        const double low = std::string(text) == "random( 2 , 4 )" ? 2 : 0;
        const double high = std::string(text) == "random( )" ? 1 : std::string(text) == "random( 5 )" ? 5 : 4;
        double previous = -1;
        for (int i = 0; i < 20; i++) {
            const double r = run(*ranged);
            EXPECT_GE(r, low) << text;
            EXPECT_LT(r, high) << text;
            EXPECT_NE(r, previous) << text;
            previous = r;
        }
    }

    auto onChange = formula("random( )", RandomMode::sourceChange);
    const double kept = run(*onChange);
    EXPECT_EQ(run(*onChange), kept);
    onChange->addDirt(0x4000);
    EXPECT_NE(run(*onChange), kept);
}

TEST_F(FormulaTest, FollowsOneSourceValueAndLeavesIt) {
    auto made = formula("in + 1", RandomMode::sourceChange);
    auto target = file.addObject(std::make_shared<BindablePropertyNumber>());
    auto bind = std::make_shared<DataBindContext>();
    bind->setTargetId(target->id());
    bind->setPropertyKey(bindableNumberValue);
    bind->setSourcePathIds({viewModel->id(), numberProperty->id()});
    bind->setConverterId(made->id());
    file.addObject(bind);
    auto other = instance->duplicate();
    const auto first = numberOf(*instance);
    const auto second = numberOf(*other);

    bind->bindFromContext(*DataContext::fromInstances({instance}));
    auto* copy = static_cast<DataConverterFormula*>(bind->converter());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->registeredSource(), first);
    const std::size_t followers = first->dependentCount();

    // A new source: the first value no longer dirties the formula.
    bind->bindFromContext(*DataContext::fromInstances({other}));
    EXPECT_EQ(copy->registeredSource(), second);
    EXPECT_LT(first->dependentCount(), followers);
    copy->reset();
    EXPECT_EQ(copy->registeredSource(), nullptr);

    // A clone that goes away leaves its source too.
    bind->bindFromContext(*DataContext::fromInstances({instance}));
    const std::size_t before = first->dependentCount();
    {
        auto clone = std::static_pointer_cast<DataConverterFormula>(made->cloneConverter());
        clone->bindFromContext(nullptr, bind.get());
        EXPECT_EQ(first->dependentCount(), before + 1);
    }
    EXPECT_EQ(first->dependentCount(), before);
}

TEST_F(FormulaTest, RemovalTakesTheTokensAndAFunctionItsSeparators) {
    auto made = formula("max( 1 , 2 , 3 )");
    std::vector<Id> ids;
    for (const auto& token : made->tokens()) ids.push_back(token->id());
    auto function = made->tokens()[0];
    function->remove();
    EXPECT_EQ(made->tokens().length(), 4u);  // the three values and ")"
    made->remove();
    for (const Id& id : ids) EXPECT_EQ(file.resolve(id), nullptr);
}

// ---- Number to list ----

class RecordingMounted : public MountedVModelInstance {
public:
    explicit RecordingMounted(int* disposed) : disposed_(disposed) {}
    void dispose() override { ++*disposed_; }

private:
    int* disposed_;
};

class RecordingCallback : public ListItemCallback {
public:
    void listItemAdded(ViewModelInstanceHost& host, std::size_t index) override {
        added.push_back(index);
        host.hostViewModelInstance(index, std::make_shared<RecordingMounted>(&disposed));
    }
    std::vector<std::size_t> added;
    int disposed = 0;
};

class NumberToListTest : public FormulaTest {
protected:
    NumberToListTest() {
        file.setListItemCallback(callback);
        converter = file.addObject(std::make_shared<DataConverterNumberToList>());
        converter->setViewModel(viewModel);
    }
    std::size_t count(const std::shared_ptr<DataValue>& value) {
        auto converted = converter->convert(value, nullptr);
        const auto* list = dynamic_cast<const DataValueList*>(converted.get());
        EXPECT_NE(list, nullptr);
        return list != nullptr ? list->value.size() : 0;
    }
    std::size_t count(double v) { return count(std::make_shared<DataValueNumber>(v)); }

    std::shared_ptr<RecordingCallback> callback = std::make_shared<RecordingCallback>();
    std::shared_ptr<DataConverterNumberToList> converter;
};

TEST_F(NumberToListTest, GrowsAndShrinksWithTheNumber) {
    EXPECT_EQ(count(3.7), 3u);
    EXPECT_EQ(count(-2), 0u);
    EXPECT_EQ(count(0), 0u);
    EXPECT_EQ(count(std::make_shared<DataValueString>("4")), 0u);
    auto list = std::make_shared<DataValueList>();
    EXPECT_EQ(converter->convert(list, nullptr), list);

    callback->added.clear();
    EXPECT_EQ(count(2), 2u);
    EXPECT_EQ(count(5), 5u);
    EXPECT_EQ(callback->added, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    const auto kept = converter->items();
    const int disposedBefore = callback->disposed;
    EXPECT_EQ(count(2), 2u);
    EXPECT_EQ(callback->disposed, disposedBefore + 3);
    // Dropped items and their instances leave the document; kept ones stay.
    for (std::size_t i = 0; i < kept.size(); i++) {
        EXPECT_EQ(file.resolve(kept[i]->id()) != nullptr, i < 2) << i;
        EXPECT_EQ(file.resolve(kept[i]->viewModelInstanceId()) != nullptr, i < 2) << i;
    }
    // Each item has its own copy of the default instance.
    const auto a = kept[0]->viewModelInstance();
    const auto b = kept[1]->viewModelInstance();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_NE(a, instance);
    numberOf(*a)->setPlaybackValue(9);
    EXPECT_EQ(numberOf(*b)->playbackValue(), 0);
    EXPECT_EQ(numberOf(*instance)->playbackValue(), 0);
    EXPECT_EQ(converter->viewModelInstance(1), b);
    EXPECT_EQ(converter->viewModelInstance(7), nullptr);
    EXPECT_EQ(converter->defaultViewModelInstance(0), instance);

    // A re-bind starts afresh and leaves nothing behind.
    converter->reset();
    EXPECT_TRUE(converter->items().empty());
    EXPECT_EQ(file.resolve(kept[0]->id()), nullptr);
}

TEST_F(NumberToListTest, CountsFromDataAreBounded) {
    EXPECT_EQ(count(std::numeric_limits<double>::infinity()), 0u);
    EXPECT_EQ(count(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(count(1e12), DataConverterNumberToList::maxItems);
    EXPECT_EQ(count(1), 1u);
}

TEST_F(NumberToListTest, WithoutAViewModelOrDefaultInstanceNothingIsMade) {
    EXPECT_EQ(count(2), 2u);
    const auto made = converter->items();
    viewModel->remove();
    EXPECT_EQ(converter->viewModel(), nullptr);
    EXPECT_EQ(count(3), 0u);
    EXPECT_EQ(file.resolve(made[0]->id()), nullptr);

    auto bare = std::make_shared<ViewModel>();
    file.addObject(bare);
    converter->setViewModel(bare);
    EXPECT_EQ(count(3), 0u);
}

}  // namespace
}  // namespace kavo::model::formula_converter_test
