#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/document/coop_importer.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/library_view_model_property_asset_blob.hpp"
#include "kavo_core/generated/library_view_model_property_asset_font.hpp"
#include "kavo_core/generated/library_view_model_property_asset_image.hpp"
#include "kavo_core/generated/library_view_model_property_boolean.hpp"
#include "kavo_core/generated/library_view_model_property_number.hpp"
#include "kavo_core/generated/library_view_model_property_view_model.hpp"
#include "kavo_core/generated/view_model_instance_asset_blob.hpp"
#include "kavo_core/generated/view_model_instance_asset_font.hpp"
#include "kavo_core/generated/view_model_instance_asset_image.hpp"
#include "kavo_core/generated/view_model_property_string.hpp"
#include "kavo_core/generated/view_model_property_view_model.hpp"
#include "kavo_core/viewmodel/library/library_view_model.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"
#include "kavo_core/viewmodel/view_model_instance_list.hpp"
#include "kavo_core/viewmodel/view_model_instance_view_model.hpp"

namespace kavo::model {
namespace {

class ViewModelFixture : public ::testing::Test {
protected:
    std::shared_ptr<ViewModel> addViewModel(const std::string& name, bool withDefault = true) {
        auto viewModel = std::make_shared<ViewModel>();
        viewModel->setName(name);
        file.addObject(viewModel);
        if (withDefault) viewModel->setDefaultInstanceId(addInstance(*viewModel, "Default")->id());
        return viewModel;
    }
    std::shared_ptr<ViewModelInstance> addInstance(const ViewModel& viewModel, const std::string& name,
                                                   bool isOverride = false) {
        auto instance = std::make_shared<ViewModelInstance>();
        instance->setName(name);
        instance->setViewModelId(viewModel.id());
        instance->setIsOverride(isOverride);
        instance->setOrder(viewModel.instances().nextFractionalIndex());
        return file.addObject(instance);
    }
    template <class T>
    std::shared_ptr<T> valueOf(const ViewModelInstance& instance, const ViewModelProperty& property) {
        return std::dynamic_pointer_cast<T>(instance.propertyValueByPropertyId(property.id()));
    }
    // Points `from`'s new view-model property at `to`'s default instance.
    std::shared_ptr<ViewModelInstanceViewModel> nest(ViewModel& from, ViewModel& to) {
        auto property = from.addPropertyViewModel(to);
        return valueOf<ViewModelInstanceViewModel>(*from.defaultInstance(), *property);
    }

    KavoFile file;
};

// ---- Properties and their values ----

TEST_F(ViewModelFixture, DefaultPropertyNamesFollowThePropertyConvention) {
    struct Row {
        NameCase convention;
        const char* first;
        const char* nested;
    };
    const Row rows[] = {
        {NameCase::camel, "numberProperty1", "propertyOfViewModel11"},
        {NameCase::pascal, "NumberProperty1", "PropertyOfViewModel11"},
        {NameCase::snake, "number_property1", "property_of_view_model11"},
    };
    for (const auto& row : rows) {
        file.host().namingConventionsProvider = [&] {
            return std::optional(NamingConventions{NameCase::pascal, row.convention});
        };
        auto target = addViewModel("ViewModel1");
        auto viewModel = addViewModel("Holder");
        EXPECT_EQ(viewModel->addPropertyNumber()->name(), row.first);
        EXPECT_EQ(viewModel->addPropertyViewModel(*target)->name(), row.nested);
    }
    // Numbers continue past the names taken.
    auto viewModel = addViewModel("Numbers");
    file.host().namingConventionsProvider = nullptr;
    viewModel->addPropertyNumber()->setName("numberProperty2");
    EXPECT_EQ(viewModel->addPropertyNumber()->name(), "numberProperty1");
    EXPECT_EQ(viewModel->addPropertyNumber()->name(), "numberProperty3");
    // The list index keeps its fixed name.
    EXPECT_TRUE(viewModel->canAddSymbol());
    EXPECT_EQ(viewModel->addPropertyAttributeListIndex()->name(), "listIndex");
    EXPECT_EQ(viewModel->addPropertyAttributeListIndex()->name(), "listIndex");
    EXPECT_FALSE(viewModel->canAddSymbol());
}

TEST_F(ViewModelFixture, NewPropertiesGoOnTopWithAValuePerInstanceButOverrides) {
    auto viewModel = addViewModel("Card");
    auto second = addInstance(*viewModel, "Second");
    auto override = addInstance(*viewModel, "Override", true);
    auto first = viewModel->addPropertyString();
    auto top = viewModel->addPropertyColor();
    ASSERT_EQ(viewModel->viewModelProperties().length(), 2u);
    EXPECT_EQ(viewModel->viewModelProperties()[0], top);

    for (const auto& instance : {viewModel->defaultInstance(), second}) {
        auto text = valueOf<ViewModelInstanceString>(*instance, *first);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->propertyValue(), "Initial value");
        EXPECT_EQ(valueOf<ViewModelInstanceColor>(*instance, *top)->propertyValue(), 0xFF000000);
    }
    EXPECT_TRUE(override->propertyValues().empty());
    EXPECT_EQ(viewModel->userInstances().size(), 2u);

    // A copied property starts from the source's value in each instance.
    valueOf<ViewModelInstanceString>(*second, *first)->setPropertyValue("kept");
    auto copy = std::make_shared<ViewModelPropertyString>();
    copy->setName("copy");
    copy->setViewModelId(viewModel->id());
    file.batchSyncAndCapture([&] {
        file.addObject(copy);
        viewModel->createInstanceValues(*copy, first.get());
    });
    EXPECT_EQ(valueOf<ViewModelInstanceString>(*second, *copy)->propertyValue(), "kept");

    // Removing a property removes its values.
    file.removeObject(*first);
    file.captureJournalEntry();
    EXPECT_EQ(second->propertyValueByPropertyId(first->id()), nullptr);
    EXPECT_EQ(viewModel->viewModelProperties().length(), 2u);
}

TEST_F(ViewModelFixture, NestedPropertyNeedsTheReferencedDefaultInstance) {
    auto viewModel = addViewModel("Holder");
    auto empty = addViewModel("Empty", false);
    auto property = viewModel->addPropertyViewModel(*empty);
    EXPECT_FALSE(file.isHolding(*property));
    EXPECT_TRUE(viewModel->defaultInstance()->propertyValues().empty());

    auto target = addViewModel("Target");
    auto value = nest(*viewModel, *target);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->propertyValue(), target->defaultInstanceId());
}

TEST_F(ViewModelFixture, DirectionBitsKeepTheOtherFlags) {
    auto viewModel = addViewModel("Flags");
    auto property = viewModel->addPropertyBoolean();
    property->setComponentProps(6);
    property->setDirection(ViewModelPropertyDirection::output);
    EXPECT_EQ(property->componentProps(), 6);
    property->setComponentProps(7);
    EXPECT_EQ(property->direction(), ViewModelPropertyDirection::both);
    property->setInput();
    EXPECT_EQ(property->direction(), ViewModelPropertyDirection::output);
    property->setComponentProps(0);
    property->setInput();
    EXPECT_EQ(property->direction(), ViewModelPropertyDirection::none);
    EXPECT_EQ(property->effectiveName(), property->name());
}

TEST_F(ViewModelFixture, RemovedDefaultInstanceStaysListedAndReachable) {
    auto viewModel = addViewModel("Keeper");
    auto instance = viewModel->defaultInstance();
    const core::Id id = instance->id();
    instance.reset();
    file.removeObject(*file.resolve<ViewModelInstance>(id));
    file.captureJournalEntry();
    EXPECT_EQ(file.resolve<ViewModelInstance>(id), nullptr);
    ASSERT_EQ(viewModel->instances().length(), 1u);
    // Held by the list: reading it after removal is safe.
    EXPECT_EQ(viewModel->instances()[0]->name(), "Default");
    EXPECT_EQ(viewModel->defaultInstance()->id(), id);
}

// ---- Reference loops from files or peers ----

TEST_F(ViewModelFixture, WalksOverViewModelReferenceLoopsEnd) {
    auto a = addViewModel("A");
    auto b = addViewModel("B");
    auto aToB = a->addPropertyViewModel(*b);
    auto bToA = b->addPropertyViewModel(*a);
    a->addPropertyNumber();
    ASSERT_TRUE(file.isHolding(*aToB));
    ASSERT_TRUE(file.isHolding(*bToA));

    EXPECT_FALSE(a->hasValidDefinition());
    EXPECT_FALSE(b->hasValidDefinition());

    int calls = 0;
    a->forEachReferencedDataObject([&](const auto&, ViewModelProperty&) {
        ++calls;
        return true;
    });
    EXPECT_EQ(calls, 2);

    // A: number, A.toB, A.toB.toA (not expanded again).
    const auto paths = a->getPathProperties();
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[2].size(), 2u);

    // A view model reached twice without a loop is expanded under each path.
    auto c = addViewModel("C");
    auto leaf = addViewModel("Leaf");
    leaf->addPropertyNumber();
    c->addPropertyViewModel(*leaf);
    c->addPropertyViewModel(*leaf);
    EXPECT_EQ(c->getPathProperties().size(), 4u);
    EXPECT_TRUE(c->hasValidDefinition());
}

// Two instances nesting each other, as a file or a peer may hold them, and
// one nesting itself.
class InstanceLoopFixture : public ViewModelFixture {
protected:
    void SetUp() override {
        a = addViewModel("A");
        b = addViewModel("B");
        aToB = nest(*a, *b);
        bToA = nest(*b, *a);
        self = a->addPropertyViewModel(*a);
        aSelf = valueOf<ViewModelInstanceViewModel>(*a->defaultInstance(), *self);
        aNumber = valueOf<ViewModelInstanceNumber>(*a->defaultInstance(), *a->addPropertyNumber());
        bNumber = valueOf<ViewModelInstanceNumber>(*b->defaultInstance(), *b->addPropertyNumber());
    }
    std::shared_ptr<ViewModel> a, b;
    std::shared_ptr<ViewModelProperty> self;
    std::shared_ptr<ViewModelInstanceViewModel> aToB, bToA, aSelf;
    std::shared_ptr<ViewModelInstanceNumber> aNumber, bNumber;
};

TEST_F(InstanceLoopFixture, RecursiveDuplicateCopiesEachInstanceOnce) {
    const auto before = file.objects().size();
    auto copy = a->defaultInstance()->duplicate(std::nullopt, true);
    EXPECT_EQ(copy->name(), "Default copy");
    auto copyToB = valueOf<ViewModelInstanceViewModel>(*copy, *file.resolve<ViewModelProperty>(aToB->viewModelPropertyId()));
    auto bCopy = copyToB->referencedInstance();
    ASSERT_NE(bCopy, nullptr);
    EXPECT_NE(bCopy, b->defaultInstance());
    EXPECT_EQ(bCopy->name(), "Default copy");
    // The loop closes on the copies.
    auto back = valueOf<ViewModelInstanceViewModel>(*bCopy, *file.resolve<ViewModelProperty>(bToA->viewModelPropertyId()));
    EXPECT_EQ(back->propertyValue(), copy->id());
    EXPECT_EQ(valueOf<ViewModelInstanceViewModel>(*copy, *self)->propertyValue(), copy->id());
    // Two instances and their five values.
    EXPECT_EQ(file.objects().size(), before + 2 + 5);
    EXPECT_EQ(a->instances()[0], copy);

    // Without recursion the copy points at the same instances.
    auto flat = a->defaultInstance()->duplicate("Flat");
    EXPECT_EQ(valueOf<ViewModelInstanceViewModel>(*flat, *file.resolve<ViewModelProperty>(aToB->viewModelPropertyId()))
                  ->propertyValue(),
              b->defaultInstanceId());
}

TEST_F(InstanceLoopFixture, StatefulMarkingAndTreeRemovalVisitEachOnce) {
    a->defaultInstance()->markStatefulRecursive();
    EXPECT_TRUE(a->defaultInstance()->stateful());
    EXPECT_TRUE(b->defaultInstance()->stateful());
    EXPECT_TRUE(a->userInstances().empty());

    auto aInstance = a->defaultInstance();
    auto bInstance = b->defaultInstance();
    file.batchSyncAndCapture([&] { aInstance->removeVMITree(); });
    EXPECT_FALSE(file.isHolding(*aInstance));
    EXPECT_FALSE(file.isHolding(*bInstance));
    EXPECT_FALSE(file.isHolding(*aNumber));
}

TEST_F(InstanceLoopFixture, AdvancedClearsEveryReachedValueOnce) {
    aNumber->setPlaybackValue(3);
    bNumber->setPlaybackValue(4);
    ASSERT_TRUE(aNumber->hasChanged());
    ASSERT_TRUE(bNumber->hasChanged());
    aToB->advanced();
    EXPECT_FALSE(bNumber->hasChanged());
    EXPECT_FALSE(aNumber->hasChanged());
    aNumber->setPlaybackValue(5);
    aSelf->advanced();  // its own instance: nothing
    EXPECT_TRUE(aNumber->hasChanged());
    a->defaultInstance()->advanced();
    EXPECT_FALSE(aNumber->hasChanged());
}

TEST_F(InstanceLoopFixture, PathLookupFollowsNestedInstances) {
    const auto toB = aToB->viewModelPropertyId();
    const auto toA = bToA->viewModelPropertyId();
    auto found = a->defaultInstance()->propertyFromPath({toB, toA, toB, bNumber->viewModelPropertyId()});
    EXPECT_EQ(found, bNumber);
    EXPECT_EQ(a->defaultInstance()->propertyFromPath({}), nullptr);
    EXPECT_EQ(a->defaultInstance()->propertyFromPath({aNumber->viewModelPropertyId(), toB}), nullptr);
    EXPECT_THROW(a->defaultInstance()->property(core::Id(9, 9)), std::out_of_range);
}

// The same loops read from a snapshot, as a file or a peer delivers them.
TEST_F(InstanceLoopFixture, LoopsLoadedFromASnapshotEndInEveryWalk) {
    file.captureJournalEntry();
    const auto bytes = CoopExporter(file).exportBytes();
    KavoFile loaded;
    ASSERT_TRUE(CoopImporter(loaded).import(bytes));
    auto loadedA = loaded.resolve<ViewModel>(a->id());
    auto loadedB = loaded.resolve<ViewModel>(b->id());
    ASSERT_NE(loadedA, nullptr);
    ASSERT_NE(loadedB, nullptr);
    ASSERT_EQ(loadedA->viewModelProperties().length(), 3u);
    auto instance = loadedA->defaultInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->propertyValues().size(), 3u);

    EXPECT_FALSE(loadedA->hasValidDefinition());
    EXPECT_EQ(loadedA->getPathProperties().size(), 5u);
    int calls = 0;
    loadedB->forEachReferencedDataObject([&](const auto&, ViewModelProperty&) { return ++calls > 0; });
    EXPECT_EQ(calls, 3);

    const auto before = loaded.objects().size();
    instance->duplicate(std::nullopt, true);
    EXPECT_EQ(loaded.objects().size(), before + 2 + 5);
    instance->markStatefulRecursive();
    EXPECT_TRUE(loadedB->defaultInstance()->stateful());
    instance->advanced();
    loaded.batchSyncAndCapture([&] { instance->removeVMITree(); });
    EXPECT_FALSE(loaded.isHolding(*instance));
}

// ---- Value layers and playback ----

class CountingDependent : public ViewModelValueDependent {
public:
    void addDirt(int64_t dirt) override { dirts.push_back(dirt); }
    std::vector<int64_t> dirts;
};

TEST_F(ViewModelFixture, DesignEditsReachPlaybackAndBinds) {
    auto viewModel = addViewModel("Values");
    auto instance = viewModel->defaultInstance();
    auto number = valueOf<ViewModelInstanceNumber>(*instance, *viewModel->addPropertyNumber());
    auto dependent = std::make_shared<CountingDependent>();
    number->addDataBindContextDependent(dependent);
    number->addDataBindContextDependent(dependent);

    number->setPropertyValue(5);
    EXPECT_EQ(number->playbackValue(), 5);
    EXPECT_EQ(dependent->dirts, (std::vector<int64_t>{0x4000, 0x4000}));
    EXPECT_TRUE(number->hasChanged());
    number->setPlaybackValue(5);
    EXPECT_EQ(dependent->dirts.size(), 2u);

    // A bound design value follows the playback value; an unbound one stays unset.
    number->setPlaybackValue(7);
    EXPECT_FALSE(number->propertyValueBound().has_value());
    number->propertyValueBind(1.0);
    number->setPlaybackValue(9);
    EXPECT_EQ(number->propertyValueBound(), 9.0);

    int callbacks = 0;
    number->changeCallback = [&] { ++callbacks; };
    number->setPlaybackValue(10);
    EXPECT_EQ(callbacks, 1);
    number->advanced();
    EXPECT_FALSE(number->hasChanged());

    // A dependent that went away is skipped.
    dependent.reset();
    EXPECT_NO_THROW(number->setPlaybackValue(11));
}

TEST_F(ViewModelFixture, PlaybackRulesPerKind) {
    auto viewModel = addViewModel("Kinds");
    auto instance = viewModel->defaultInstance();
    auto artboard = valueOf<ViewModelInstanceArtboard>(*instance, *viewModel->addPropertyArtboard());
    auto index = valueOf<ViewModelInstanceSymbolListIndex>(*instance, *viewModel->addPropertyAttributeListIndex());
    auto trigger = valueOf<ViewModelInstanceTrigger>(*instance, *viewModel->addPropertyTrigger());
    auto text = valueOf<ViewModelInstanceString>(*instance, *viewModel->addPropertyString());

    artboard->setPlaybackValue(core::Id(0, 77));
    EXPECT_FALSE(artboard->hasChanged());
    index->setPlaybackValue(3);
    EXPECT_TRUE(index->hasChanged());

    int fired = 0;
    auto subscription = trigger->triggerNotifier().listen([&] { ++fired; });
    trigger->propertyValueBind(0);
    trigger->trigger();
    EXPECT_EQ(trigger->playbackValue(), 1);
    EXPECT_EQ(trigger->propertyValueBound(), 0);  // triggers never write back
    EXPECT_EQ(fired, 1);
    trigger->propertyValueBind(std::nullopt);
    trigger->fire(CallbackData{});
    trigger->fire(CallbackData{});
    EXPECT_EQ(trigger->propertyValueAnimated(), 2);
    trigger->advanced();
    EXPECT_EQ(trigger->playbackValue(), 0);
    EXPECT_FALSE(trigger->propertyValueAnimated().has_value());
    EXPECT_FALSE(trigger->hasChanged());

    text->setPropertyValue("hello");
    EXPECT_EQ(text->playbackValue(), "hello");
    EXPECT_EQ(text->jsonValue(), "hello");
}

TEST(ViewModelValueJsonTest, TextForms) {
    ViewModelInstanceNumber number;
    number.propertyValueCore(2);
    EXPECT_EQ(number.jsonValue(), "2.0");
    number.propertyValueCore(0.1);
    EXPECT_EQ(number.jsonValue(), "0.1");
    ViewModelInstanceColor color;
    EXPECT_EQ(color.jsonValue(), "#ff000000");
    ViewModelInstanceBoolean flag;
    EXPECT_EQ(flag.jsonValue(), "false");
    EXPECT_EQ(ViewModelInstanceEnum().jsonValue(), std::nullopt);
}

// ---- Lists ----

TEST(ListItemNumberTest, NextNumberAmongNames) {
    struct Row {
        std::vector<std::string> names;
        int64_t expected;
    };
    const Row rows[] = {
        {{}, 1},
        {{"List Item 1", "Intro", "List Item 10"}, 11},
        {{"List Item 2", "Entry 5"}, 3},
        {{"List Item 2", "List Item 7"}, 8},
        // Too large for an integer: counts as unnumbered.
        {{"List Item 99999999999999999999999", "List Item 4"}, 5},
        {{"List Item 99999999999999999999999"}, 1},
    };
    for (const auto& row : rows) EXPECT_EQ(nextListItemNumber(row.names, "List Item"), row.expected);
}

TEST_F(ViewModelFixture, ListItemsAreNamedAddedAndDuplicated) {
    auto item = addViewModel("Item");
    auto holder = addViewModel("Holder");
    auto list = valueOf<ViewModelInstanceList>(*holder->defaultInstance(), *holder->addPropertyList());
    ASSERT_NE(list, nullptr);
    auto first = list->addListItem(*item, *item->defaultInstance());
    EXPECT_EQ(first->name(), "List Item 1");
    first->setName("List Item 99999999999999999999999");
    auto second = list->addListItem(*item, *item->defaultInstance());
    EXPECT_EQ(second->name(), "List Item 1");
    ASSERT_EQ(list->listItems().length(), 2u);
    EXPECT_EQ(list->listItems()[1], second);

    // Playback keeps the order it is given; releasing a bind restores the items.
    list->updatePlaybackList({second, first});
    EXPECT_EQ(list->playbackListItems()[0], second);
    list->setListSourceBound(std::nullopt);
    EXPECT_EQ(list->playbackListItems(), list->listItems().values());

    auto flat = holder->defaultInstance()->duplicate();
    auto flatList = valueOf<ViewModelInstanceList>(*flat, *holder->viewModelProperties()[0]);
    ASSERT_EQ(flatList->listItems().length(), 2u);
    EXPECT_EQ(flatList->listItems()[0]->viewModelInstanceId(), item->defaultInstanceId());

    auto deep = holder->defaultInstance()->duplicate(std::nullopt, true);
    auto deepList = valueOf<ViewModelInstanceList>(*deep, *holder->viewModelProperties()[0]);
    // Both items point at one instance: it is copied once.
    EXPECT_NE(deepList->listItems()[0]->viewModelInstanceId(), item->defaultInstanceId());
    EXPECT_EQ(deepList->listItems()[0]->viewModelInstanceId(),
              deepList->listItems()[1]->viewModelInstanceId());

    // Deleting an instance repoints the items.
    holder->replaceViewModelPropertyInstanceId(item->defaultInstanceId(), core::Id(0, 5));
    EXPECT_EQ(list->listItems()[0]->viewModelInstanceId(), core::Id(0, 5));

    EXPECT_FALSE(list->internalRemoveListItem(std::make_shared<ViewModelInstanceListItem>()));
}

TEST_F(ViewModelFixture, ListItemLoopsEndInEveryWalk) {
    auto node = addViewModel("Node");
    auto list = valueOf<ViewModelInstanceList>(*node->defaultInstance(), *node->addPropertyList());
    list->addListItem(*node, *node->defaultInstance());
    auto copy = node->defaultInstance()->duplicate(std::nullopt, true);
    auto copyList = valueOf<ViewModelInstanceList>(*copy, *node->viewModelProperties()[0]);
    EXPECT_EQ(copyList->listItems()[0]->viewModelInstanceId(), copy->id());
    copy->markStatefulRecursive();
    EXPECT_TRUE(copy->stateful());
    file.batchSyncAndCapture([&] { copy->removeVMITree(); });
    EXPECT_FALSE(file.isHolding(*copy));
}

// ---- Library view models ----

class FakeLibraryAsset : public LibraryViewModelAsset {
public:
    std::shared_ptr<LibraryViewModel> cachedViewModel(const core::Id& componentId) const override {
        return componentId == cachedId ? cached : nullptr;
    }
    core::Id cachedId;
    std::shared_ptr<LibraryViewModel> cached;
};

TEST_F(ViewModelFixture, LibraryPropertiesAttachPerKind) {
    auto library = std::make_shared<LibraryViewModel>();
    library->setName("Lib");
    auto asset = std::make_shared<FakeLibraryAsset>();
    library->setAsset(asset);
    file.addObject(library);
    auto instance = addInstance(*library, "Default");
    library->setDefaultInstanceId(instance->id());

    struct Row {
        std::shared_ptr<ViewModelProperty> property;
        core::TypeKey valueType;
    };
    const Row rows[] = {
        {std::make_shared<LibraryViewModelPropertyNumber>(), ViewModelInstanceNumber::typeKey},
        {std::make_shared<LibraryViewModelPropertyBoolean>(), ViewModelInstanceBoolean::typeKey},
        {std::make_shared<LibraryViewModelPropertyAssetImage>(), ViewModelInstanceAssetImage::typeKey},
        {std::make_shared<LibraryViewModelPropertyAssetFont>(), ViewModelInstanceAssetFont::typeKey},
        {std::make_shared<LibraryViewModelPropertyAssetBlob>(), ViewModelInstanceAssetBlob::typeKey},
    };
    for (const auto& row : rows) {
        row.property->setName("p" + std::to_string(row.valueType));
        ASSERT_TRUE(library->addPropertyToInstances(row.property));
        EXPECT_TRUE(file.isHolding(*row.property)) << row.valueType;
        auto value = instance->propertyValueByPropertyId(row.property->id());
        ASSERT_NE(value, nullptr) << row.valueType;
        EXPECT_EQ(value->coreType(), row.valueType);
        EXPECT_EQ(row.property->name(), "p" + std::to_string(row.valueType));
    }
    EXPECT_TRUE(library->validate());
    EXPECT_EQ(library->dependentLibraryComponents().size(), std::size(rows));

    // A nested library property whose view model is not cached gets zero ids.
    auto nested = std::make_shared<LibraryViewModelPropertyViewModel>();
    ASSERT_TRUE(library->addPropertyToInstances(nested, core::Id(0, 99)));
    EXPECT_EQ(valueOf<ViewModelInstanceViewModel>(*instance, *nested)->propertyValue(), core::Id());

    // A plain property is not listed by a library view model; without its
    // asset the view model is invalid.
    auto plain = library->addPropertyNumber();
    EXPECT_EQ(library->property(plain->id()), nullptr);
    asset.reset();
    EXPECT_FALSE(library->validate());
}

}  // namespace
}  // namespace kavo::model
