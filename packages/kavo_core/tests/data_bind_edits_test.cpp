#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/data_bind/bindable_property.hpp"
#include "kavo_core/data_bind/converters/data_converter_interpolator.hpp"
#include "kavo_core/data_bind/converters/data_converter_operations.hpp"
#include "kavo_core/data_bind/data_bind_context.hpp"
#include "kavo_core/data_bind/data_bind_edits.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/generated/bindable_property_number.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_property.hpp"

namespace kavo::model::data_bind_edits_test {
namespace {

using core::Id;
using spine_test::DocumentFixture;

constexpr core::PropertyKey nodeX = 13;
constexpr core::PropertyKey rotation = 15;
constexpr core::PropertyKey scaleX = 16;
constexpr core::PropertyKey computedWidth = 806;

class FakeToolHost : public DataBindToolHost {
public:
    explicit FakeToolHost(KavoFile* file) : file(file) {}
    KavoFile* core() const override { return file; }
    std::vector<std::shared_ptr<DataBind>> dataBinds() const override { return binds; }
    void addDataBind(const std::shared_ptr<DataBind>& bind) override { binds.push_back(bind); }
    std::vector<std::shared_ptr<DataConverter>> dataConverters() const override {
        auto sorted = converters;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a->order() < b->order(); });
        return sorted;
    }
    bool createRelativeDataBinds() const override { return relative; }
    void registerDataConverter(const std::shared_ptr<DataConverter>& converter) override {
        converters.push_back(converter);
    }
    void onBindsChanged() override { bindsChanged++; }
    void onDataConvertersChanged() override { convertersChanged++; }

    KavoFile* file;
    std::vector<std::shared_ptr<DataBind>> binds;
    std::vector<std::shared_ptr<DataConverter>> converters;
    bool relative = false;
    int bindsChanged = 0;
    int convertersChanged = 0;
};

class DataBindEditsTest : public ::testing::Test, public DocumentFixture {
protected:
    DataBindEditsTest() {
        file.addObject(std::make_shared<Backboard>());
        local = addViewModel(0);
        global = addViewModel(2);
        localNumber = local->addPropertyNumber();
        globalNumber = global->addPropertyNumber();
        node = addNode<Node>(*artboard);
    }
    std::shared_ptr<ViewModel> addViewModel(int64_t type) {
        auto made = std::make_shared<ViewModel>();
        made->setViewModelType(type);
        return file.addObject(made);
    }

    FakeToolHost host{&file};
    DataBindEdits edits{host};
    std::shared_ptr<ViewModel> local;
    std::shared_ptr<ViewModel> global;
    std::shared_ptr<ViewModelProperty> localNumber;
    std::shared_ptr<ViewModelProperty> globalNumber;
    std::shared_ptr<Node> node;
};

TEST_F(DataBindEditsTest, GlobalRootsMakeBindsNameBased) {
    const core::IdList globalPath{global->id(), globalNumber->id()};
    const core::IdList localPath{local->id(), localNumber->id()};
    EXPECT_TRUE(edits.sourceRootIsGlobalViewModel(globalPath));
    EXPECT_FALSE(edits.sourceRootIsGlobalViewModel(localPath));
    EXPECT_FALSE(edits.sourceRootIsGlobalViewModel({}));

    auto bind = edits.createDataBindContext(nodeX, node->id(), 2, globalPath);
    ASSERT_NE(bind, nullptr);
    EXPECT_EQ(bind->flags(), 2 | 16);
    EXPECT_EQ(edits.findDataBind(node->id(), nodeX), bind);
    EXPECT_EQ(edits.findDataBind(node->id(), rotation), nullptr);

    edits.setSourcePathIds(*bind, localPath);
    EXPECT_EQ(bind->flags(), 2);  // leaving a global root clears only 16
    bind->setFlags(1 | 2 | 4 | 8);
    edits.setSourcePathIds(*bind, globalPath);
    EXPECT_EQ(bind->flags(), 16);

    auto computed = edits.createDataBindContext(computedWidth, node->id());
    edits.setSourcePathIds(*computed, globalPath);
    EXPECT_EQ(computed->flags(), 1 | 16);

    host.relative = true;
    EXPECT_EQ(edits.createDataBindContext(nodeX, node->id())->flags(), 16);
    EXPECT_EQ(edits.createDataBindContext(nodeX, Id(0, 4242)), nullptr);
}

TEST_F(DataBindEditsTest, BindObjectsSetsDirectionsInOneStep) {
    auto other = addNode<Node>(*artboard);
    edits.bindObjects({node, other}, nodeX, true, localNumber.get(), false, true);
    EXPECT_EQ(host.bindsChanged, 1);
    ASSERT_EQ(host.binds.size(), 2u);
    for (const auto& bind : host.binds) {
        EXPECT_EQ(bind->flags(), 2 | 8);
        EXPECT_EQ(static_cast<DataBindContext&>(*bind).sourcePathIds(),
                  (core::IdList{local->id(), localNumber->id()}));
    }
    // The same objects again reuse their binds.
    host.relative = true;
    edits.bindObjects({node}, nodeX, false, nullptr, true, false);
    EXPECT_EQ(host.binds.size(), 2u);
    EXPECT_EQ(host.binds[0]->flags(), 1);

    edits.bindObjects({node}, computedWidth, false, nullptr, false, true);
    EXPECT_EQ(edits.findDataBind(node->id(), computedWidth)->flags(), 16);

    FakeToolHost empty(nullptr);
    DataBindEdits none(empty);
    none.bindObjects({node}, nodeX, true, nullptr);
    EXPECT_EQ(empty.bindsChanged, 1);
    EXPECT_EQ(none.createDataBindContext(nodeX, node->id()), nullptr);
    EXPECT_EQ(none.addDataConverter(DataConverterType::rounder), nullptr);
    EXPECT_EQ(none.addBindableProperty(BindablePropertyType::number, 0, {}), nullptr);
}

TEST_F(DataBindEditsTest, SystemConvertersAreSharedPerFile) {
    auto first = edits.createDataBindContext(rotation, node->id());
    auto second = edits.createDataBindContext(rotation, addNode<Node>(*artboard)->id());
    ASSERT_NE(first->converterId(), Id::zero);
    EXPECT_EQ(first->converterId(), second->converterId());
    auto degrees = file.resolve<DataConverterSystemDegsToRads>(first->converterId());
    ASSERT_NE(degrees, nullptr);
    EXPECT_EQ(degrees->name(), "Degrees to Radians");
    EXPECT_EQ(edits.createDataBindContext(nodeX, node->id())->converterId(), Id::zero);

    auto scaled = edits.createDataBindContext(scaleX, node->id());
    auto again = edits.createDataBindContext(scaleX, node->id());
    EXPECT_EQ(scaled->converterId(), again->converterId());
    auto normalize = file.resolve<DataConverterSystemNormalizer>(scaled->converterId());
    ASSERT_NE(normalize, nullptr);
    EXPECT_EQ(normalize->name(), "Normalize");
    normalize->setOperationValue(0.5);
    EXPECT_NE(edits.createDataBindContext(scaleX, node->id())->converterId(), scaled->converterId());
    EXPECT_EQ(edits.systemConverter(SystemDataConverters::percentToByte)->name(), "Percentage to 0-255");
}

TEST_F(DataBindEditsTest, AddedConvertersAreNamedAndPlacedFirst) {
    std::vector<std::shared_ptr<DataConverter>> made;
    for (int i = 0; i < 3; i++) made.push_back(edits.addDataConverter(DataConverterType::rounder));
    EXPECT_EQ(made[0]->name(), "Round Number 1");
    EXPECT_EQ(made[1]->name(), "Round Number 2");
    EXPECT_EQ(made[2]->name(), "Round Number 3");
    EXPECT_LT(made[2]->order(), made[1]->order());
    EXPECT_LT(made[1]->order(), made[0]->order());
    EXPECT_EQ(made[2]->order(), made[2]->displayOrder());
    EXPECT_EQ(host.convertersChanged, 3);

    auto color = edits.addDataConverter(DataConverterType::colorInterpolator);
    EXPECT_NE(dynamic_cast<DataConverterInterpolator*>(color.get()), nullptr);
    EXPECT_EQ(color->name(), "Interpolator 1");
    for (int type = 0; type < dataConverterTypeCount; type++) {
        auto converter = DataBindEdits::makeDataConverter(static_cast<DataConverterType>(type));
        ASSERT_NE(converter, nullptr) << type;
        EXPECT_EQ(converter->coreType(), dataConverterTypeKey(static_cast<DataConverterType>(type))) << type;
    }

    auto trigger = edits.getOrCreateDataConverter(DataConverterType::trigger);
    EXPECT_EQ(edits.getOrCreateDataConverter(DataConverterType::trigger), trigger);
    EXPECT_NE(edits.getOrCreateDataConverter(DataConverterType::boolNegate),
              edits.getOrCreateDataConverter(DataConverterType::boolNegate));
}

TEST_F(DataBindEditsTest, BindablePropertiesGetTheirBinds) {
    const core::IdList path{local->id(), localNumber->id()};
    auto property = edits.bindablePropertyFromViewModelProp(*localNumber, 0, path);
    ASSERT_NE(property, nullptr);
    EXPECT_NE(dynamic_cast<BindablePropertyNumber*>(property.get()), nullptr);
    auto bind = file.resolve<DataBindContext>(property->dataBindId());
    ASSERT_NE(bind, nullptr);
    EXPECT_EQ(bind->propertyKey(), 636);
    EXPECT_EQ(bind->sourcePathIds(), path);

    EXPECT_EQ(DataBindEdits::bindablePropertyTypeFor(434), BindablePropertyType::number);  // a list
    EXPECT_EQ(DataBindEdits::bindablePropertyTypeFor(628), BindablePropertyType::number);
    EXPECT_EQ(DataBindEdits::bindablePropertyTypeFor(1034), BindablePropertyType::asset);
    EXPECT_EQ(DataBindEdits::bindablePropertyTypeFor(511), BindablePropertyType::enumerator);
}

}  // namespace
}  // namespace kavo::model::data_bind_edits_test
