#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/component/solo.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/data_bind/bindable_property.hpp"
#include "kavo_core/data_bind/context/context_value.hpp"
#include "kavo_core/data_bind/converters/data_converter_rounder.hpp"
#include "kavo_core/data_bind/data_bind_context.hpp"
#include "kavo_core/data_bind/data_context.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"
#include "kavo_core/data_convert/data_converter_type.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/generated/bindable_property_integer.hpp"
#include "kavo_core/generated/bindable_property_number.hpp"
#include "kavo_core/generated/bindable_property_string.hpp"
#include "kavo_core/layout/grid_sync.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"
#include "kavo_core/viewmodel/view_model_instance_view_model.hpp"
#include "kavo_core/viewmodel/view_model_property.hpp"

namespace kavo::model {
namespace {

using core::Id;
using core::IdList;
using spine_test::DocumentFixture;

constexpr core::PropertyKey nodeX = 13;
constexpr core::PropertyKey bindableNumberValue = 636;
constexpr core::PropertyKey bindableIntegerValue = 686;
constexpr core::PropertyKey bindableStringValue = 635;
constexpr core::PropertyKey gridColumn = 1047;

class DataBindTest : public ::testing::Test, public DocumentFixture {
protected:
    DataBindTest() {
        backboard = file.addObject(std::make_shared<Backboard>());
        viewModel = addViewModel("Main");
        numberProperty = viewModel->addPropertyNumber();
        numberProperty->setName("amount");
        instance = viewModel->defaultInstance();
    }

    std::shared_ptr<ViewModel> addViewModel(const std::string& name) {
        auto made = std::make_shared<ViewModel>();
        made->setName(name);
        file.addObject(made);
        made->setDefaultInstanceId(addInstance(*made)->id());
        return made;
    }
    std::shared_ptr<ViewModelInstance> addInstance(const ViewModel& of) {
        auto made = std::make_shared<ViewModelInstance>();
        made->setViewModelId(of.id());
        made->setOrder(of.instances().nextFractionalIndex());
        return file.addObject(made);
    }
    template <class T>
    static std::shared_ptr<T> valueOf(const ViewModelInstance& of, const ViewModelProperty& property) {
        return std::dynamic_pointer_cast<T>(of.propertyValueByPropertyId(property.id()));
    }
    std::shared_ptr<ViewModelInstanceNumber> number(const ViewModelInstance& of) {
        return valueOf<ViewModelInstanceNumber>(of, *numberProperty);
    }
    std::shared_ptr<DataBindContext> addBind(const core::Core& target, core::PropertyKey key,
                                             int64_t flags, IdList path = {},
                                             const core::Core* converter = nullptr) {
        auto bind = std::make_shared<DataBindContext>();
        bind->setTargetId(target.id());
        bind->setPropertyKey(key);
        bind->setFlags(flags);
        bind->setSourcePathIds(path.empty() ? IdList{viewModel->id(), numberProperty->id()} : path);
        if (converter != nullptr) bind->setConverterId(converter->id());
        return file.addObject(bind);
    }
    template <class T>
    std::shared_ptr<T> addBindable() {
        return file.addObject(std::make_shared<T>());
    }
    std::shared_ptr<DataContext> contextOf(const std::shared_ptr<ViewModelInstance>& of) {
        return DataContext::fromInstances({of});
    }
    // One frame of the artboard's data-bind pass for a bind of no artboard.
    static void frame(DataBind& bind) {
        if (!bind.sourceToTargetRunsFirst()) bind.updateSourceBinding();
        if (const int64_t dirt = bind.takeBindDirt(); dirt != 0) bind.update(dirt);
        if (bind.sourceToTargetRunsFirst()) bind.updateSourceBinding();
    }

    std::shared_ptr<Backboard> backboard;
    std::shared_ptr<ViewModel> viewModel;
    std::shared_ptr<ViewModelProperty> numberProperty;
    std::shared_ptr<ViewModelInstance> instance;
};

// ---- Flags and the order of one frame ----

TEST_F(DataBindTest, FlagsDecideDirectionsAndTheOrderOfOneFrame) {
    struct Case {
        int64_t flags;
        bool toTarget;
        bool toSource;
        // After one frame with source 5 and target 7.
        std::optional<double> bound;
        double source;
    };
    const std::vector<Case> cases = {
        {0, true, false, 5, 5},
        // To source only: the target keeps its own value.
        {1, false, true, std::nullopt, 7},
        // Two-way, target to source first: the first pass always writes the source.
        {2, true, true, 7, 7},
        {3, true, true, 7, 7},
        // Source to target first: the target takes 5 and hands it back.
        {2 | 8, true, true, 5, 5},
        // Bind once and the name flag change no direction.
        {4, true, false, 5, 5},
        {16, true, false, 5, 5},
    };
    for (const auto& c : cases) {
        auto target = addBindable<BindablePropertyNumber>();
        target->setPropertyValue(7);
        number(*instance)->setPlaybackValue(5);
        auto bind = addBind(*target, bindableNumberValue, c.flags);
        bind->bindFromContext(*contextOf(instance));
        EXPECT_EQ(bind->toTarget(), c.toTarget) << c.flags;
        EXPECT_EQ(bind->toSource(), c.toSource) << c.flags;
        frame(*bind);
        EXPECT_EQ(target->propertyValueBound(), c.bound) << c.flags;
        EXPECT_EQ(number(*instance)->playbackValue(), c.source) << c.flags;
        target->remove();
        bind->remove();
    }
}

TEST_F(DataBindTest, DirtIsScheduledOnceAndNotWhileTheBindWritesItsSource) {
    auto target = addBindable<BindablePropertyNumber>();
    auto bind = addBind(*target, bindableNumberValue, 0);
    // A new bind starts with every pass pending.
    EXPECT_EQ(bind->dirt(), 0xfffe);
    EXPECT_FALSE(bind->addDirt(0x4000, false));
    bind->takeBindDirt();
    EXPECT_TRUE(bind->addDirt(0x4000, false));
    EXPECT_FALSE(bind->addDirt(0x4000, false));
    bind->takeBindDirt();
    bind->setSuppressDirt(true);
    EXPECT_FALSE(bind->addDirt(0x4000, false));
    bind->setSuppressDirt(false);

    // Writing the source dirties another bind on it, not the writer.
    auto writer = addBind(*target, bindableNumberValue, 1);
    auto reader = addBind(*addBindable<BindablePropertyNumber>(), bindableNumberValue, 0);
    writer->bindFromContext(*contextOf(instance));
    reader->bindFromContext(*contextOf(instance));
    writer->takeBindDirt();
    reader->takeBindDirt();
    target->setPropertyValue(3);
    writer->updateSourceBinding();
    EXPECT_EQ(number(*instance)->playbackValue(), 3);
    EXPECT_EQ(writer->dirt(), 0);
    EXPECT_EQ(reader->dirt(), 0x4000);
}

// ---- Types ----

TEST_F(DataBindTest, CompatibilityIsOneWay) {
    struct Case {
        DataType offered;
        DataType required;
        bool solo;
        bool compatible;
    };
    const std::vector<Case> cases = {
        {DataType::number, DataType::number, false, true},
        {DataType::any, DataType::color, false, true},
        {DataType::color, DataType::any, false, true},
        {DataType::attributeListIndex, DataType::number, false, true},
        {DataType::attributeListIndex, DataType::integer, false, true},
        {DataType::number, DataType::attributeListIndex, false, false},
        {DataType::trigger, DataType::integer, false, true},
        {DataType::integer, DataType::trigger, false, false},
        {DataType::number, DataType::integer, false, true},
        {DataType::integer, DataType::number, false, true},
        {DataType::string, DataType::enumType, false, false},
        {DataType::string, DataType::enumType, true, true},
        {DataType::number, DataType::enumType, true, true},
        {DataType::boolean, DataType::enumType, true, false},
    };
    auto solo = addNode<Solo>(*artboard);
    for (const auto& c : cases) {
        EXPECT_EQ(DataBind::areCompatibleTypes(c.offered, c.required, c.solo ? solo.get() : nullptr),
                  c.compatible)
            << toString(c.offered) << " -> " << toString(c.required);
    }
}

TEST_F(DataBindTest, TargetTypesFollowTheFieldAndTheKey) {
    auto bindable = addBindable<BindablePropertyNumber>();
    struct Case {
        core::PropertyKey key;
        DataType type;
    };
    const std::vector<Case> cases = {
        {13, DataType::number},    {686, DataType::integer}, {218, DataType::number},
        {635, DataType::string},   {634, DataType::boolean}, {638, DataType::color},
        {197, DataType::artboard}, {206, DataType::assetImage}, {279, DataType::assetFont},
        {577, DataType::viewModel}, {835, DataType::list},   {637, DataType::enumType},
        {588, DataType::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DataBind::dataTypeForProperty(bindable.get(), c.key), c.type) << c.key;
    }
    EXPECT_TRUE(DataBind::targetToSourceOnly(781));
    EXPECT_FALSE(DataBind::targetToSourceOnly(13));
}

TEST_F(DataBindTest, ValidityFollowsPathTypesAndConverter) {
    auto text = viewModel->addPropertyString();
    auto nested = addViewModel("Nested");
    auto inner = nested->addPropertyNumber();
    auto link = viewModel->addPropertyViewModel(*nested);
    auto rounder = file.addObject(std::make_shared<DataConverterRounder>());
    auto numberTarget = addBindable<BindablePropertyNumber>();
    auto integerTarget = addBindable<BindablePropertyInteger>();
    auto stringTarget = addBindable<BindablePropertyString>();
    auto solo = addNode<Solo>(*artboard);
    struct Case {
        std::string name;
        const core::Core* target;
        core::PropertyKey key;
        int64_t flags;
        IdList path;
        bool converter;
        bool valid;
    };
    const IdList toNumber{viewModel->id(), numberProperty->id()};
    const std::vector<Case> cases = {
        {"number to number", numberTarget.get(), bindableNumberValue, 0, toNumber, false, true},
        {"number to integer", integerTarget.get(), bindableIntegerValue, 0, toNumber, false, true},
        {"number to string", stringTarget.get(), bindableStringValue, 0, toNumber, false, false},
        {"string to solo", solo.get(), 296, 0, {viewModel->id(), text->id()}, false, true},
        {"empty path", numberTarget.get(), bindableNumberValue, 0, {}, false, false},
        {"through a nested view model", numberTarget.get(), bindableNumberValue, 0,
         {viewModel->id(), link->id(), inner->id()}, false, true},
        {"middle id not nested", numberTarget.get(), bindableNumberValue, 0,
         {viewModel->id(), numberProperty->id(), inner->id()}, false, false},
        {"rounder number to number", numberTarget.get(), bindableNumberValue, 0, toNumber, true, true},
        {"rounder takes no string", stringTarget.get(), bindableStringValue, 0,
         {viewModel->id(), text->id()}, true, false},
        // To source, the converter must output the source's type exactly.
        {"rounder to source", integerTarget.get(), bindableIntegerValue, 1, toNumber, true, false},
    };
    for (const auto& c : cases) {
        auto bind = std::make_shared<DataBindContext>();
        bind->setTargetId(c.target->id());
        bind->setPropertyKey(c.key);
        bind->setFlags(c.flags);
        if (c.path.empty()) {
            file.addObject(bind);
        } else {
            bind->setSourcePathIds(c.path);
            if (c.converter) bind->setConverterId(rounder->id());
            file.addObject(bind);
        }
        EXPECT_EQ(bind->isValid(), c.valid) << c.name;
        bind->remove();
    }
}

// ---- Context values: writes per target field type ----

TEST_F(DataBindTest, NumbersReachIntegerTargetsRoundedAndClamped) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    auto uintTarget = addBindable<BindablePropertyInteger>();
    auto intTarget = addNode<GridItemPlacement>(*artboard);
    auto doubleTarget = addBindable<BindablePropertyNumber>();
    struct Case {
        const core::Core* target;
        core::PropertyKey key;
        double value;
        std::optional<double> written;  // none: the target keeps its value
    };
    const std::vector<Case> cases = {
        {uintTarget.get(), bindableIntegerValue, 2.5, 3},
        {uintTarget.get(), bindableIntegerValue, -4, 0},
        {uintTarget.get(), bindableIntegerValue, 1e30, static_cast<double>(max)},
        {uintTarget.get(), bindableIntegerValue, inf, std::nullopt},
        {intTarget.get(), gridColumn, -2.5, -3},
        {intTarget.get(), gridColumn, 1e30, INT32_MAX},
        {intTarget.get(), gridColumn, -1e30, INT32_MIN},
        {intTarget.get(), gridColumn, -inf, std::nullopt},
        {doubleTarget.get(), bindableNumberValue, -inf, -inf},
    };
    for (const auto& c : cases) {
        auto* target = const_cast<core::Core*>(c.target);
        static_cast<ModelObject*>(target)->resetBinded(c.key);
        auto bind = addBind(*target, c.key, 0);
        number(*instance)->setPlaybackValue(c.value);
        bind->bindFromContext(*contextOf(instance));
        bind->update(0x4000);
            const double read = c.key == bindableNumberValue
                                ? KavoCoreContext::getDouble(*target, c.key)
                                : static_cast<double>(c.key == gridColumn
                                                          ? KavoCoreContext::getInt(*target, c.key)
                                                          : KavoCoreContext::getUint(*target, c.key));
        EXPECT_EQ(read, c.written.value_or(0)) << c.value;
        bind->remove();
    }
}

TEST_F(DataBindTest, NonFiniteNumbersGiveNoInteger) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const bool isUnsigned : {false, true}) {
        for (const bool truncate : {false, true}) {
            EXPECT_EQ(ContextValue::toInteger(nan, isUnsigned, truncate), std::nullopt);
            EXPECT_EQ(ContextValue::toInteger(inf, isUnsigned, truncate), std::nullopt);
            EXPECT_EQ(ContextValue::toInteger(-inf, isUnsigned, truncate), std::nullopt);
        }
    }
    EXPECT_EQ(ContextValue::toInteger(9.3e18, true), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ContextValue::toInteger(-0.4, true), 0);
}

TEST_F(DataBindTest, TheAnyKindTruncatesTowardZeroAndClampsForUintTargets) {
    auto target = addBindable<BindablePropertyInteger>();
    auto bind = addBind(*target, bindableIntegerValue, 0);
    bind->bindFromContext(*contextOf(instance));
    struct Case {
        double value;
        int64_t written;
    };
    const std::vector<Case> cases = {
        {2.9, 2}, {-3.5, 0}, {-1e30, 0}, {1e30, std::numeric_limits<int64_t>::max()}};
    for (const auto& c : cases) {
        number(*instance)->setPlaybackValue(c.value);
        ContextValue any(DataType::any, *bind);
        any.apply();
        EXPECT_EQ(target->propertyValue(), c.written) << c.value;
    }
    // Non-finite numbers write nothing.
    target->resetBinded(bindableIntegerValue);
    number(*instance)->setPlaybackValue(std::numeric_limits<double>::infinity());
    ContextValue(DataType::any, *bind).apply();
    EXPECT_FALSE(target->propertyValueBound().has_value());
}

TEST_F(DataBindTest, AConverterGivingTheWrongKindYieldsTheDefault) {
    EXPECT_TRUE(ContextValue::validateType(nullptr, DataType::any));
    DataValueString text("x");
    EXPECT_FALSE(ContextValue::validateType(&text, DataType::number));
    DataValueTrigger trigger(2);
    EXPECT_TRUE(ContextValue::validateType(&trigger, DataType::integer));
    DataValueEnum enumValue;
    EXPECT_TRUE(ContextValue::validateType(&enumValue, DataType::assetImage));
    auto fallback = ContextValue::dataValueFactory(DataType::number);
    ASSERT_NE(dynamic_cast<DataValueNumber*>(fallback.get()), nullptr);
}

// ---- Contexts ----

TEST_F(DataBindTest, ASourceChangeReleasesThePreviousValue) {
    auto other = instance->duplicate();
    auto target = addBindable<BindablePropertyNumber>();
    auto bind = addBind(*target, bindableNumberValue, 0);
    bind->bindFromContext(*contextOf(instance));
    EXPECT_EQ(number(*instance)->dependentCount(), 1u);
    bind->bindFromContext(*contextOf(other));
    EXPECT_EQ(number(*instance)->dependentCount(), 0u);
    EXPECT_EQ(number(*other)->dependentCount(), 1u);
    bind->takeBindDirt();
    number(*instance)->setPlaybackValue(9);
    EXPECT_EQ(bind->dirt(), 0);
    // Binding again to the same source keeps one registration.
    bind->bindFromContext(*contextOf(other));
    EXPECT_EQ(number(*other)->dependentCount(), 1u);
    bind->remove();
    EXPECT_EQ(number(*other)->dependentCount(), 0u);
    number(*other)->setPlaybackValue(4);
}

TEST_F(DataBindTest, ASourceThatDisappearsGivesTheTargetItsOwnValueBack) {
    auto target = addBindable<BindablePropertyNumber>();
    target->setPropertyValue(7);
    number(*instance)->setPlaybackValue(5);
    auto bind = addBind(*target, bindableNumberValue, 0);
    bind->bindFromContext(*contextOf(instance));
    bind->update(0x4000);
    EXPECT_EQ(target->propertyValue(), 5);
    auto stranger = addViewModel("Stranger");
    bind->bindFromContext(*contextOf(stranger->defaultInstance()));
    EXPECT_EQ(bind->source(), nullptr);
    EXPECT_EQ(target->propertyValue(), 7);
}

TEST_F(DataBindTest, BindOnceIgnoresLaterChanges) {
    auto target = addBindable<BindablePropertyNumber>();
    number(*instance)->setPlaybackValue(1);
    auto bind = addBind(*target, bindableNumberValue, 4);
    bind->bindFromContext(*contextOf(instance));
    frame(*bind);
    number(*instance)->setPlaybackValue(2);
    frame(*bind);
    EXPECT_EQ(target->propertyValue(), 1);
    EXPECT_EQ(number(*instance)->dependentCount(), 0u);
}

class DataContextTest : public DataBindTest {
protected:
    DataContextTest() {
        outer = viewModel;
        inner = addViewModel("Inner");
        innerAmount = inner->addPropertyNumber();
        innerAmount->setName("amount");
        chain = DataContext::fromInstances({outer->defaultInstance(), inner->defaultInstance()});
    }
    std::shared_ptr<ViewModel> outer, inner;
    std::shared_ptr<ViewModelProperty> innerAmount;
    std::shared_ptr<DataContext> chain;
};

TEST_F(DataContextTest, ChainsAreSearchedFromTheLastInstance) {
    EXPECT_EQ(chain->viewModelInstance(), inner->defaultInstance());
    ASSERT_NE(chain->parent(), nullptr);
    EXPECT_EQ(chain->parent()->viewModelInstance(), outer->defaultInstance());
    EXPECT_EQ(chain->parent()->parent(), nullptr);
    EXPECT_EQ(DataContext::fromInstances({}), nullptr);
}

TEST_F(DataContextTest, AbsoluteAndNameBasedLookups) {
    const auto outerValue = number(*outer->defaultInstance());
    const auto innerValue = valueOf<ViewModelInstanceNumber>(*inner->defaultInstance(), *innerAmount);
    auto onlyOuter = outer->addPropertyString();
    onlyOuter->setName("label");
    struct Case {
        std::string name;
        IdList path;
        bool byName;
        std::shared_ptr<ViewModelInstanceValue> expected;
    };
    const std::vector<Case> cases = {
        {"absolute outer", {outer->id(), numberProperty->id()}, false, outerValue},
        {"absolute inner", {inner->id(), innerAmount->id()}, false, innerValue},
        // The name of the outer property is found first in the inner link.
        {"by name, inner first", {outer->id(), numberProperty->id()}, true, innerValue},
        {"by name, falls back", {inner->id(), onlyOuter->id()}, true,
         outer->defaultInstance()->propertyValueByPropertyId(onlyOuter->id())},
        {"one id", {outer->id()}, false, nullptr},
        {"one id by name", {outer->id()}, true, nullptr},
        {"empty", {}, false, nullptr},
        {"absolute, missing property", {outer->id(), innerAmount->id()}, false, nullptr},
    };
    for (const auto& c : cases) {
        const auto found = c.byName ? chain->getRelativeViewModelProperty(c.path)
                                    : chain->getViewModelProperty(c.path);
        EXPECT_EQ(found, c.expected) << c.name;
    }
    EXPECT_EQ(chain->getViewModelInstance({outer->id()}), outer->defaultInstance());
    EXPECT_EQ(chain->getRelativeViewModelInstance({outer->id()}), inner->defaultInstance());
}

TEST_F(DataContextTest, NestedInstancesAreSteppedIntoAndALongChainIsWalkedInALoop) {
    auto link = outer->addPropertyViewModel(*inner);
    const IdList path{outer->id(), link->id(), innerAmount->id()};
    auto nested = valueOf<ViewModelInstanceViewModel>(*outer->defaultInstance(), *link);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(chain->getViewModelProperty(path),
              valueOf<ViewModelInstanceNumber>(*inner->defaultInstance(), *innerAmount));
    // A nested value holding no instance fails in its link and in every outer one.
    nested->setPropertyValue(Id());
    EXPECT_EQ(chain->getViewModelProperty(path), nullptr);

    std::vector<std::shared_ptr<ViewModelInstance>> many(100000, inner->defaultInstance());
    many.front() = outer->defaultInstance();
    auto longChain = DataContext::fromInstances(many);
    EXPECT_EQ(longChain->getViewModelProperty({outer->id(), numberProperty->id()}),
              number(*outer->defaultInstance()));
}

// ---- Bindable properties ----

TEST_F(DataBindTest, ABindablePropertyFollowsItsBind) {
    auto property = addBindable<BindablePropertyNumber>();
    int fired = 0;
    auto subscription = property->bindNotifier().listen([&] { fired++; });
    // Binds of other targets, so that only the property's own link removes one.
    auto first = addBind(*addBindable<BindablePropertyNumber>(), bindableNumberValue, 0);
    auto second = addBind(*addBindable<BindablePropertyNumber>(), bindableNumberValue, 0);
    property->setDataBindId(first->id());
    first->setPropertyKey(bindableStringValue);
    EXPECT_EQ(fired, 1);
    property->setDataBindId(second->id());
    first->setPropertyKey(bindableNumberValue);
    EXPECT_EQ(fired, 1);
    second->setSourcePathIds({viewModel->id()});
    EXPECT_EQ(fired, 3);  // validity and path change

    property->remove();
    EXPECT_EQ(file.resolve(second->id()), nullptr);
    EXPECT_NE(file.resolve(first->id()), nullptr);
}

// ---- Design mode ----

TEST_F(DataBindTest, ATwoWayBindInDesignModeWritesItsSourceAtOnce) {
    auto node = addNode<Node>(*artboard);
    auto bind = addBind(*node, nodeX, 2);
    artboard->internalDataContext(contextOf(instance));
    node->setX(12);
    EXPECT_NE(number(*instance)->playbackValue(), 12);
    backboard->setDataBindDesignActive(true);
    node->setX(14);
    EXPECT_EQ(number(*instance)->playbackValue(), 14);
    // A bind to the target only does not.
    bind->setFlags(0);
    node->setX(16);
    EXPECT_EQ(number(*instance)->playbackValue(), 14);
}

// ---- End to end through the artboard ----

TEST_F(DataBindTest, AnArtboardRunsItsBindsThroughConverters) {
    auto rounder = file.addObject(std::make_shared<DataConverterRounder>());
    rounder->setDecimals(1);
    auto node = addNode<Node>(*artboard);
    auto back = addNode<Node>(*artboard);
    auto bind = addBind(*node, nodeX, 0, {}, rounder.get());
    auto reverse = addBind(*back, nodeX, 1);
    backboard->setDataBindDesignActive(true);
    number(*instance)->setPlaybackValue(1.25);
    artboard->internalDataContext(contextOf(instance));
    ASSERT_EQ(artboard->dataBinds().size(), 2u);
    EXPECT_EQ(artboard->dataBinds().front().get(), reverse.get());

    back->setX(8);
    artboard->updateDataBinds();
    // The reverse bind wrote 8 into the source first; the forward one rounds it.
    EXPECT_EQ(number(*instance)->playbackValue(), 8);
    EXPECT_EQ(node->x(), 8);
    back->setX(1.25);
    artboard->updateDataBinds();
    artboard->updateDataBinds();
    EXPECT_DOUBLE_EQ(node->x(), 1.3);

    // Removing the bind gives the node its own value back.
    bind->remove();
    EXPECT_EQ(artboard->dataBinds().size(), 1u);
    EXPECT_EQ(node->x(), 0);
}

// ---- Converters ----

TEST_F(DataBindTest, ConverterContract) {
    auto rounder = file.addObject(std::make_shared<DataConverterRounder>());
    EXPECT_TRUE(rounder->accepts(DataType::number));
    EXPECT_FALSE(rounder->accepts(DataType::string));
    EXPECT_EQ(rounder->outputType(), DataType::number);
    // Nobody bound it: no dirt goes anywhere.
    rounder->markConverterDirty();

    auto target = addBindable<BindablePropertyNumber>();
    auto bind = addBind(*target, bindableNumberValue, 0, {}, rounder.get());
    int changes = 0;
    auto subscription = rounder->changes().listen([&] { changes++; });
    auto setting = addBind(*rounder, DataConverterRounder::decimalsPropertyKey, 0);
    EXPECT_EQ(rounder->dataBinds().size(), 1u);
    rounder->addDataBind(setting);
    EXPECT_EQ(rounder->dataBinds().size(), 1u);
    EXPECT_EQ(changes, 1);

    // The bind's copy carries a copy of the setting's bind, targeting the copy.
    auto* copy = bind->converter();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->dataBinds().size(), 1u);
    EXPECT_NE(copy->dataBinds().front(), setting);
    EXPECT_EQ(copy->dataBinds().front()->target(), copy);
    bind->bindFromContext(*contextOf(instance));
    EXPECT_NE(copy->dataBinds().front()->source(), nullptr);
    EXPECT_EQ(setting->source(), nullptr);

    struct Case {
        double value;
        int64_t decimals;
        double rounded;
    };
    for (const auto& c : std::vector<Case>{{1.25, 1, 1.3}, {1.005, 2, 1}, {2.5, 0, 3}, {-2.5, 0, -3}}) {
        rounder->setDecimals(c.decimals);
        auto converted = rounder->convert(std::make_shared<DataValueNumber>(c.value), nullptr);
        EXPECT_DOUBLE_EQ(static_cast<DataValueNumber&>(*converted).value, c.rounded) << c.value;
    }
    auto fromText = rounder->convert(std::make_shared<DataValueString>("3"), nullptr);
    EXPECT_EQ(static_cast<DataValueNumber&>(*fromText).value, 0);

    EXPECT_EQ(toString(DataConverterType::rounder), "DataConverterType.rounder");
    EXPECT_STREQ(popupName(DataConverterType::stringPad), "Pad");
    EXPECT_EQ(systemConverterForKey(15), SystemDataConverters::degsToRads);
    EXPECT_EQ(systemConverterForKey(13), std::nullopt);
    EXPECT_EQ(toString(SystemDataConverters::normalize), "SystemDataConverters.normalize");
}

// ---- Removal ----

TEST_F(DataBindTest, RemovingTheTargetRemovesTheBind) {
    auto node = addNode<Node>(*artboard);
    auto bind = addBind(*node, nodeX, 0);
    EXPECT_EQ(artboard->dataBinds().size(), 1u);
    node->remove();
    EXPECT_EQ(file.resolve(bind->id()), nullptr);
    EXPECT_TRUE(artboard->dataBinds().empty());
}

}  // namespace
}  // namespace kavo::model
