#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/generated/bindable_property_enum.hpp"
#include "kavo_core/generated/custom_property_enum.hpp"
#include "kavo_core/generated/transition_value_enum_comparator.hpp"
#include "kavo_core/viewmodel/data_enum_custom.hpp"
#include "kavo_core/viewmodel/data_enum_value.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"

namespace kavo::model {
namespace {

class DataEnumFixture : public ::testing::Test, public spine_test::DocumentFixture {
public:
    DataEnumFixture() {
        dataEnum = file.addObject(std::make_shared<DataEnumCustom>());
        value = dataEnum->createEnumValue("happy");
        viewModel = file.addObject(std::make_shared<ViewModel>());
        auto instance = std::make_shared<ViewModelInstance>();
        instance->setViewModelId(viewModel->id());
        file.addObject(instance);
        viewModel->setDefaultInstanceId(instance->id());
        auto property = viewModel->addPropertyEnum();
        instanceEnum = std::dynamic_pointer_cast<ViewModelInstanceEnum>(
            instance->propertyValueByPropertyId(property->id()));
        comparator = file.addObject(std::make_shared<TransitionValueEnumComparator>());
        bindable = file.addObject(std::make_shared<BindablePropertyEnum>());
        custom = std::make_shared<CustomPropertyEnum>();
        custom->setParentId(artboard->id());
        file.addObject(custom);
        file.captureJournalEntry();

        instanceEnum->setPropertyValue(value->id());
        comparator->setValue(value->id());
        bindable->propertyValueCore(value->id());
        custom->setPropertyValue(value->id());
        file.captureJournalEntry();
    }
    std::vector<core::Id> references() const {
        return {instanceEnum->propertyValueCore(), comparator->value(), bindable->propertyValueCore(),
                custom->propertyValueCore()};
    }

    std::shared_ptr<DataEnumCustom> dataEnum;
    std::shared_ptr<DataEnumValue> value;
    std::shared_ptr<ViewModel> viewModel;
    std::shared_ptr<ViewModelInstanceEnum> instanceEnum;
    std::shared_ptr<TransitionValueEnumComparator> comparator;
    std::shared_ptr<BindablePropertyEnum> bindable;
    std::shared_ptr<CustomPropertyEnum> custom;
};

TEST_F(DataEnumFixture, NewValuesGoOnTopAndNamesMatchKeyThenValue) {
    auto blank = dataEnum->createEnumValue();
    auto second = dataEnum->createEnumValue();
    ASSERT_EQ(dataEnum->enumValues().length(), 3u);
    EXPECT_EQ(dataEnum->enumValues()[0], second);
    EXPECT_EQ(dataEnum->enumValues()[1], blank);
    EXPECT_TRUE(blank->key().empty());

    // An earlier value matching by value wins over a later one matching by key.
    second->setValue("sad");
    value->setKey("sad");
    EXPECT_EQ(dataEnum->enumValueByName("sad"), second);
    EXPECT_EQ(dataEnum->enumValueByName("none"), nullptr);
}

TEST_F(DataEnumFixture, RenameTellsRenameListenersFirst) {
    std::vector<std::string> heard;
    auto a = dataEnum->nameNotifier().listen([&] { heard.push_back("name"); });
    auto b = dataEnum->changedNotifier().listen([&] { heard.push_back("changed"); });
    dataEnum->setName("Mood");
    EXPECT_EQ(heard, (std::vector<std::string>{"name", "changed"}));
}

TEST_F(DataEnumFixture, DeletingAValueClearsEveryStoredReferenceJournaled) {
    ASSERT_TRUE(file.isHolding(*comparator));
    ASSERT_TRUE(file.isHolding(*custom));
    ASSERT_EQ(references(), std::vector<core::Id>(4, value->id()));
    // A bound value is left alone.
    bindable->propertyValueBind(value->id());

    file.removeObject(*value);
    file.captureJournalEntry();
    EXPECT_EQ(references(), std::vector<core::Id>(4, core::Id()));
    EXPECT_EQ(bindable->propertyValueBound(), value->id());
    EXPECT_EQ(instanceEnum->playbackValue(), core::Id());
    EXPECT_TRUE(dataEnum->enumValues().empty());

    // One undo brings the value and every reference back.
    file.undo();
    EXPECT_EQ(references(), std::vector<core::Id>(4, value->id()));
}

TEST_F(DataEnumFixture, ChangesFromOutsideClearNothing) {
    file.withoutRecording([&] { file.removeObject(*value); });
    EXPECT_EQ(references(), std::vector<core::Id>(4, value->id()));
}

TEST_F(DataEnumFixture, RemovingTheEnumRemovesItsValues) {
    file.removeObject(*dataEnum);
    file.captureJournalEntry();
    EXPECT_FALSE(file.isHolding(*value));
    EXPECT_EQ(instanceEnum->propertyValueCore(), core::Id());
}

}  // namespace
}  // namespace kavo::model
