// View-model bindings against the recording fake library: typed lookups,
// listeners delivered once per pass, lists, the editor-side values with
// their echo guard, the report registry and serialized instances.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_symbol_source.hpp"
#include "kavo_native/binary/binary_errors.hpp"
#include "kavo_native/render/ffi_factory.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/runtime/ffi_kavo_artboard.hpp"
#include "kavo_native/runtime/ffi_kavo_file.hpp"
#include "kavo_native/runtime/internal_view_model.hpp"
#include "kavo_native/runtime/runtime_bindings.hpp"
#include "kavo_native/runtime/view_model_runtime.hpp"

namespace kavo::native {
namespace {

using testing::address;
using testing::Call;
using testing::FakeSymbolSource;

template <class T>
std::shared_ptr<const std::function<void(T)>> listener(std::function<void(T)> body) {
    return std::make_shared<const std::function<void(T)>>(std::move(body));
}

class ViewModelRuntimeTest : public ::testing::Test {
protected:
    ViewModelRuntimeTest() {
        // Values are unchanged unless a test flags them.
        log().answers["vmiValueRuntimeHasChanged"] = [this](const Call& c) -> int64_t {
            return changed.count(c.pointer(0)) != 0 ? 1 : 0;
        };
        log().answers["vmiValueRuntimeClearChanges"] = [this](const Call& c) -> int64_t {
            changed.erase(c.pointer(0));
            return 0;
        };
    }
    testing::Recorder& log() { return fake.log(); }
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> makeRoot() {
        return FFIKavoBindableViewModelInstanceRuntime::make(api, address(0x900));
    }

    FakeSymbolSource fake;
    ViewModelBindings api{fake};
    std::set<const void*> changed;
};

TEST_F(ViewModelRuntimeTest, LookupsAnswerNullForMissingPropertiesAndShareTheRoot) {
    auto root = makeRoot();
    log().answers["vmiRuntimeGetNumberProperty"] = [](const Call& c) -> int64_t {
        return c.args[1].text == "speed" ? 0x910 : 0;
    };
    EXPECT_EQ(root->number("missing"), nullptr);
    auto speed = root->number("speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->handle(), address(0x910));
    EXPECT_EQ(&speed->root(), root.get());
    EXPECT_EQ(log().named("vmiRuntimeGetNumberProperty").at(1).args[1].text, "speed");
}

TEST_F(ViewModelRuntimeTest, ListenersAreKeptOnceAndTheFirstClearsAnEarlierChange) {
    auto root = makeRoot();
    auto value = root->number("n");
    changed.insert(value->handle());
    std::vector<double> seen;
    auto l = listener<double>([&](double v) { seen.push_back(v); });
    value->addListener(l);
    value->addListener(l);
    EXPECT_EQ(value->listenerCount(), 1u);
    EXPECT_EQ(root->callbackCount(), 1u);
    root->handleCallbacks();
    EXPECT_TRUE(seen.empty()) << "a change before the first listener is not delivered";

    log().answers["getVMINumberRuntimeValue"] = [](const Call&) -> int64_t { return 7; };
    changed.insert(value->handle());
    root->handleCallbacks();
    root->handleCallbacks();
    EXPECT_EQ(seen, std::vector<double>{7}) << "once per change";

    value->removeListener(l);
    EXPECT_EQ(root->callbackCount(), 0u);
}

TEST_F(ViewModelRuntimeTest, DeliveryRunsOverTheListAsItWasWhenThePassBegan) {
    auto root = makeRoot();
    auto a = root->boolean("a");
    auto b = root->boolean("b");
    std::vector<std::string> calls;
    std::shared_ptr<const std::function<void(bool)>> first, second, late;
    late = listener<bool>([&](bool) { calls.push_back("late"); });
    second = listener<bool>([&](bool) { calls.push_back("second"); });
    first = listener<bool>([&](bool) {
        calls.push_back("first");
        a->removeListener(first);
        a->removeListener(second);
        a->addListener(late);
    });
    a->addListener(first);
    a->addListener(second);
    changed.insert(a->handle());
    root->handleCallbacks();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

}

TEST_F(ViewModelRuntimeTest, AValueDestroyedByAnEarlierListenerIsSkipped) {
    auto root = makeRoot();
    auto a = root->boolean("a");
    auto b = root->boolean("b");
    std::vector<std::string> calls;
    a->addListener(listener<bool>([&](bool) {
        calls.push_back("a");
        b.reset();
    }));
    b->addListener(listener<bool>([&](bool) { calls.push_back("b"); }));
    changed.insert(a->handle());
    changed.insert(b->handle());
    root->handleCallbacks();
    EXPECT_EQ(calls, std::vector<std::string>{"a"});
    EXPECT_EQ(root->callbackCount(), 1u) << "the destroyed value left its root";
}

TEST_F(ViewModelRuntimeTest, ValuesOfListItemsRegisterWithTheTopRoot) {
    auto root = makeRoot();
    auto items = root->list("items");
    log().answers["getVMIListRuntimeSize"] = [](const Call&) -> int64_t { return 2; };
    auto item = items->instanceAt(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(&item->rootInstance(), root.get());
    auto label = item->string("label");
    label->addListener(listener<std::string>([](std::string) {}));
    EXPECT_EQ(root->callbackCount(), 1u);
    EXPECT_EQ(item->callbackCount(), 0u);
}

TEST_F(ViewModelRuntimeTest, ListAccessOutsideTheRangeFailsNamingTheIndex) {
    auto root = makeRoot();
    auto items = root->list("items");
    log().answers["getVMIListRuntimeSize"] = [](const Call&) -> int64_t { return 2; };
    struct Case {
        int64_t index;
        std::string expected;
    };
    for (const Case& c : {Case{-1, "index: Invalid value: Not greater than or equal to 0: -1"},
                          Case{2, "index: Invalid value: Not in inclusive range 0..1: 2"}}) {
        try {
            items->instanceAt(c.index);
            ADD_FAILURE() << c.index;
        } catch (const RangeError& e) {
            EXPECT_EQ(std::string(e.what()), c.expected);
        }
    }
    EXPECT_EQ(log().count("vmiListRuntimeInstanceAt"), 0u);
    log().answers["vmiListRuntimeInstanceAt"] = [](const Call&) -> int64_t { return 0; };
    try {
        (*items)[0];
        ADD_FAILURE();
    } catch (const KavoError& e) {
        EXPECT_EQ(e.message(), "Null Native Pointer, object may be disposed");
    }
}

TEST_F(ViewModelRuntimeTest, AddingToAListPassesTheAddedInstancesHandleAndAsksForAnAdvance) {
    auto root = makeRoot();
    int advances = 0;
    auto count = std::make_shared<const std::function<void()>>([&] { ++advances; });
    root->addAdvanceRequestListener(count);
    auto other = FFIKavoBindableViewModelInstanceRuntime::make(api, address(0x990));
    root->list("items")->add(*other);
    const auto add = log().named("vmiListRuntimeAddInstance").at(0);
    EXPECT_EQ(add.pointer(1), address(0x990));
    EXPECT_EQ(advances, 1);
}

TEST_F(ViewModelRuntimeTest, NumbersCrossAsSingleFloatsAndColoursAsArgb) {
    auto root = makeRoot();
    int advances = 0;
    root->addAdvanceRequestListener(std::make_shared<const std::function<void()>>([&] { ++advances; }));
    root->number("n")->setValue(0.1);
    EXPECT_EQ(log().named("setVMINumberRuntimeValue").at(0).number(1),
              static_cast<double>(0.1f));
    EXPECT_EQ(advances, 1);

    log().answers["getVMIColorRuntimeValue"] = [](const Call&) -> int64_t {
        return static_cast<int32_t>(0x80FF0000u);
    };
    auto color = root->color("c");
    const RuntimeColor read = color->value();
    EXPECT_DOUBLE_EQ(read.alpha, 128 / 255.0);
    EXPECT_DOUBLE_EQ(read.red, 1);
    EXPECT_DOUBLE_EQ(read.green, 0);
    EXPECT_DOUBLE_EQ(read.blue, 0);
    color->setValue(read);
    EXPECT_EQ(static_cast<uint32_t>(static_cast<int32_t>(
                  log().named("setVMIColorRuntimeValue").at(0).number(1))),
              0x80FF0000u);
}

TEST_F(ViewModelRuntimeTest, EnumTextsAreReleasedAndTriggersAskForAnAdvanceFirst) {
    static const char kSelected[] = "left";
    auto root = makeRoot();
    log().answers["getVMIEnumRuntimeValue"] = [](const Call&) -> int64_t {
        return reinterpret_cast<intptr_t>(kSelected);
    };
    EXPECT_EQ(root->enumerator("side")->value(), "left");
    EXPECT_EQ(log().named("freeString").at(0).pointer(0), kSelected);

    auto trigger = root->trigger("go");
    std::vector<std::string> order;
    root->addAdvanceRequestListener(
        std::make_shared<const std::function<void()>>([&] { order.push_back("advance"); }));
    log().answers["triggerVMITriggerRuntime"] = [&](const Call&) -> int64_t {
        order.push_back("fire");
        return 0;
    };
    trigger->trigger();
    EXPECT_EQ(order, (std::vector<std::string>{"advance", "fire"}));
}

TEST_F(ViewModelRuntimeTest, DisposingReleasesOnceAndDetachesValues) {
    auto root = makeRoot();
    auto value = root->number("n");
    value->addListener(listener<double>([](double) {}));
    root->dispose();
    root->dispose();
    EXPECT_EQ(log().count("deleteVMIRuntime"), 1u);
    EXPECT_EQ(value->listenerCount(), 0u);
    EXPECT_EQ(root->callbackCount(), 0u);
    EXPECT_EQ(root->nativeInstanceIdentity(), 0u);
    value->dispose();
    value->dispose();
    EXPECT_EQ(log().count("deleteVMIValueRuntime"), 1u);
}

TEST_F(ViewModelRuntimeTest, FileEntryPointsAndBindingsPassTheHandles) {
    log().answers["kavoFileDefaultArtboardViewModelRuntime"] = [](const Call&) -> int64_t {
        return 0;
    };
    RuntimeBindings runtime{fake};
    FFIKavoArtboard artboard(runtime, address(0x700), nullptr);
    EXPECT_EQ(defaultArtboardViewModel(api, address(0x500), artboard), nullptr);
    log().answers.erase("kavoFileDefaultArtboardViewModelRuntime");
    auto viewModel = defaultArtboardViewModel(api, address(0x500), artboard);
    ASSERT_NE(viewModel, nullptr);
    auto instance = viewModel->createDefaultInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->isRoot());
    bindViewModelInstance(api, artboard, *instance);
    EXPECT_EQ(log().named("artboardSetVMIRuntime").at(0).pointer(0), address(0x700));
    EXPECT_EQ(log().named("artboardSetVMIRuntime").at(0).pointer(1), instance->handle());

    auto bindable = artboardToBind(api, address(0x500), "Card");
    ASSERT_NE(bindable, nullptr);
    instance->artboard("slot")->setValue(*bindable);
    const auto set = log().named("setVMIArtboardRuntimeValue").at(0);
    EXPECT_EQ(set.pointer(1), bindable->handle());
    EXPECT_EQ(set.pointer(2), nullptr);
}

// Editor-side values and the reports from the library.

class InternalViewModelTest : public ViewModelRuntimeTest {
protected:
    // Every value reports under an address of its own unless a test says.
    InternalViewModelTest() {
        for (const char* name :
             {"setViewModelInstanceNumberCallback", "setViewModelInstanceStringCallback",
              "setViewModelInstanceListCallback", "setViewModelInstanceTriggerCallback"}) {
            log().answers[name] = [](const Call& c) -> int64_t {
                return static_cast<int64_t>(reinterpret_cast<uintptr_t>(c.pointer(0))) + 1;
            };
        }
    }
    FFIKavoFileViewModels file{api, address(0x500)};
};

TEST_F(InternalViewModelTest, ReportsReachOnlyARegisteredValueOfTheirClass) {
    FFIInternalViewModelInstanceNumber number(api, address(0xA00));
    FFIInternalViewModelInstanceString text(api, address(0xB00));
    std::vector<double> seen;
    number.nativeChangeCallback = [&](const std::optional<double>& v) { seen.push_back(*v); };
    ASSERT_EQ(number.callbackId(), 0xA01u);
    ViewModelCallbacks::numberCallback(0, 1);
    ViewModelCallbacks::numberCallback(0x12345, 2);
    ViewModelCallbacks::numberCallback(text.callbackId(), 3);
    ViewModelCallbacks::stringCallback(number.callbackId(), "x");
    ViewModelCallbacks::numberCallback(number.callbackId(), 4.5f);
    EXPECT_EQ(seen, std::vector<double>{4.5});
}

TEST_F(InternalViewModelTest, NoEchoInEitherDirection) {
    FFIInternalViewModelInstanceNumber number(api, address(0xA00));
    int handled = 0;
    number.nativeChangeCallback = [&](const std::optional<double>& v) {
        ++handled;
        number.setValue(*v + 1);  // pushes back while the report is handled
    };
    // The library reports the pushed value back inside the push.
    log().answers["setViewModelInstanceNumberValue"] = [&](const Call& c) -> int64_t {
        ViewModelCallbacks::numberCallback(number.callbackId(), static_cast<float>(c.number(1)));
        return 0;
    };
    number.setValue(2);
    EXPECT_EQ(handled, 0) << "the echo of a push is not a change";
    EXPECT_EQ(log().count("setViewModelInstanceNumberValue"), 1u);
    ViewModelCallbacks::numberCallback(number.callbackId(), 5);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(log().count("setViewModelInstanceNumberValue"), 1u)
        << "a handler's push-back makes no native call";
    EXPECT_FALSE(number.isSyncing());
}

TEST_F(InternalViewModelTest, AThrowingHandlerLeavesTheValueUsable) {
    FFIInternalViewModelInstanceNumber number(api, address(0xA00));
    number.nativeChangeCallback = [](const std::optional<double>&) { throw std::runtime_error("x"); };
    ViewModelCallbacks::numberCallback(number.callbackId(), 1);
    EXPECT_FALSE(number.isSyncing());
    number.setValue(3);
    EXPECT_EQ(log().count("setViewModelInstanceNumberValue"), 1u);
}

TEST_F(InternalViewModelTest, AHandlerMayDestroyItsValue) {
    auto number = std::make_unique<FFIInternalViewModelInstanceNumber>(api, address(0xA00));
    const uint64_t id = number->callbackId();
    number->nativeChangeCallback = [&](const std::optional<double>&) { number.reset(); };
    ViewModelCallbacks::numberCallback(id, 1);
    EXPECT_EQ(number, nullptr);
    EXPECT_EQ(ViewModelCallbacks::find(id), nullptr);
    ViewModelCallbacks::numberCallback(id, 2);
}

TEST_F(InternalViewModelTest, AReusedAddressBelongsToTheNewerValue) {
    log().answers["setViewModelInstanceNumberCallback"] = [](const Call&) -> int64_t { return 0xCC0; };
    auto older = std::make_unique<FFIInternalViewModelInstanceNumber>(api, address(0xA00));
    FFIInternalViewModelInstanceNumber newer(api, address(0xA10));
    std::vector<double> seen;
    newer.nativeChangeCallback = [&](const std::optional<double>& v) { seen.push_back(*v); };
    EXPECT_EQ(ViewModelCallbacks::find(0xCC0), &newer);
    older->dispose();
    older.reset();
    EXPECT_EQ(ViewModelCallbacks::find(0xCC0), &newer) << "the older wrapper took the newer entry";
    ViewModelCallbacks::numberCallback(0xCC0, 8);
    EXPECT_EQ(seen, std::vector<double>{8});
}

TEST_F(InternalViewModelTest, DisposingTwiceDeletesAndUnregistersOnce) {
    const std::size_t before = ViewModelCallbacks::registeredCount();
    FFIInternalViewModelInstanceNumber number(api, address(0xA00));
    int handled = 0;
    number.nativeChangeCallback = [&](const std::optional<double>&) { ++handled; };
    EXPECT_EQ(ViewModelCallbacks::registeredCount(), before + 1);
    number.dispose();
    number.dispose();
    EXPECT_EQ(log().count("deleteViewModelInstanceValue"), 1u);
    EXPECT_EQ(ViewModelCallbacks::registeredCount(), before);
    ViewModelCallbacks::numberCallback(0xA01, 1);
    EXPECT_EQ(handled, 0);
    number.setValue(1);
    EXPECT_EQ(log().count("setViewModelInstanceNumberValue"), 1u)
        << "pushing needs no registration";
}

TEST_F(InternalViewModelTest, ListReportsCarryNoValueAndEmptyListsPassNull) {
    FFIKavoInternalViewModelInstanceList list(api, address(0xA00));
    ViewModelCallbacks::listCallback(list.callbackId());  // no handler: ignored
    int reports = 0;
    list.nativeChangeCallback = [&](const std::optional<InternalInstanceList>& v) {
        EXPECT_FALSE(v.has_value());
        ++reports;
    };
    ViewModelCallbacks::listCallback(list.callbackId());
    EXPECT_EQ(reports, 1);

    list.setValue({});
    auto set = log().named("setViewModelInstanceListValue").at(0);
    EXPECT_EQ(set.pointer(1), nullptr);
    EXPECT_EQ(set.number(2), 0);
    FFIKavoInternalViewModelInstance a(api, address(0xD00)), b(api, address(0xD10));
    std::vector<const void*> passed;
    log().answers["setViewModelInstanceListValue"] = [&](const Call& c) -> int64_t {
        auto* slots = static_cast<void* const*>(c.pointer(1));
        passed.assign(slots, slots + static_cast<std::size_t>(c.number(2)));
        return 0;
    };
    list.setValue({&a, &b});
    EXPECT_EQ(passed, (std::vector<const void*>{address(0xD00), address(0xD10)}));
}

TEST_F(InternalViewModelTest, TriggersFireWithTheirCount) {
    FFIInternalViewModelInstanceTrigger trigger(api, address(0xA00));
    trigger.fire(3);
    EXPECT_EQ(log().named("fireViewModelInstanceTrigger").at(0).number(1), 3);
}

TEST_F(InternalViewModelTest, DataContextsAndPruningPassTheirArrays) {
    EXPECT_EQ(file.dataContextFromInstances({}, {}), nullptr);
    const std::vector<uint64_t> viewModels{0, 2}, shorter{1};
    EXPECT_THROW(file.dataContextFromInstances(viewModels, shorter), RangeError);
    EXPECT_EQ(file.dataContextFromNativeInstances({}, nullptr), nullptr);
    EXPECT_EQ(log().count("kavoDataContextFromInstances"), 0u);
    EXPECT_EQ(log().count("dataContextFromViewModelInstancePointers"), 0u);

    std::vector<uint64_t> seen;
    log().answers["kavoDataContextFromInstances"] = [&](const Call& c) -> int64_t {
        auto* vm = static_cast<const uint64_t*>(c.pointer(1));
        auto* in = static_cast<const uint64_t*>(c.pointer(2));
        for (std::size_t i = 0; i < c.number(3); ++i) {
            seen.push_back(vm[i]);
            seen.push_back(in[i]);
        }
        return 0xE00;
    };
    const std::vector<uint64_t> instances{5, 6};
    auto context = file.dataContextFromInstances(viewModels, instances);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(seen, (std::vector<uint64_t>{0, 5, 2, 6}));

    FFIKavoInternalViewModelInstance held(api, address(0xD00));
    const FFIKavoInternalViewModelInstance* list[] = {&held};
    auto nested = file.dataContextFromNativeInstances(list, context.get());
    EXPECT_EQ(log().named("dataContextFromViewModelInstancePointers").at(0).pointer(2),
              address(0xE00));

    held.pruneToProperties({});
    auto prune = log().named("pruneViewModelInstanceToProperties").at(0);
    EXPECT_EQ(prune.pointer(1), nullptr);
    EXPECT_EQ(prune.number(2), 0);
    FFIKavoInternalViewModelInstance same(api, address(0xD00));
    EXPECT_EQ(held.uniqueId(), same.uniqueId());
    same.dispose();
    context.reset();
    EXPECT_EQ(log().count("deleteDataContext"), 1u);
}

TEST_F(InternalViewModelTest, SerializedInstancesAreCopiedAndTheBufferAlwaysReleased) {
    static uint8_t kBytes[] = {1, 2, 3};
    struct Case {
        bool ok;
        uint8_t* buffer;
        int64_t size;
        std::optional<std::vector<uint8_t>> expected;
    };
    FFIKavoInternalViewModelInstance instance(api, address(0xD00));
    int frees = 0;
    for (const Case& c : {Case{true, kBytes, 3, std::vector<uint8_t>{1, 2, 3}},
                          Case{true, kBytes, 0, std::nullopt}, Case{true, nullptr, 3, std::nullopt},
                          Case{false, kBytes, 3, std::nullopt}, Case{true, kBytes, -5, std::nullopt}}) {
        log().answers["serializeViewModelInstanceByPointer"] = [&](const Call& call) -> int64_t {
            auto* record =
                static_cast<ViewModelInstanceBufferResponse*>(const_cast<void*>(call.pointer(2)));
            record->buffer = c.buffer;
            record->bufferSize = c.size;
            return c.ok ? 1 : 0;
        };
        EXPECT_EQ(file.requestSerializedViewModelInstance(instance), c.expected) << c.size;
        EXPECT_EQ(static_cast<int>(log().count("freeViewModelInstanceSerializedData")), ++frees);
    }
    log().answers["serializeViewModelInstanceByPointer"] = [](const Call&) -> int64_t {
        throw std::runtime_error("library fault");
    };
    EXPECT_THROW(file.requestSerializedViewModelInstance(instance), std::runtime_error);
    EXPECT_EQ(static_cast<int>(log().count("freeViewModelInstanceSerializedData")), ++frees);
}

TEST_F(InternalViewModelTest, AssetIndicesOfAllBitsSetMeanNone) {
    EXPECT_EQ(file.resolveAssetImageRuntimeIndex(0), std::nullopt);
    EXPECT_EQ(log().count("viewModelInstanceAssetImageResolveRuntimeIndex"), 0u);
    log().answers["viewModelInstanceAssetImageResolveRuntimeIndex"] = [](const Call&) -> int64_t {
        return 0xFFFFFFFF;
    };
    EXPECT_EQ(file.resolveAssetImageRuntimeIndex(0xA01), std::nullopt);
    log().answers["viewModelInstanceAssetFontResolveRuntimeIndex"] = [](const Call&) -> int64_t {
        return 0;
    };
    EXPECT_EQ(file.resolveAssetFontRuntimeIndex(0xA01), std::optional<uint32_t>(0));
}

TEST_F(InternalViewModelTest, EveryFileHandsTheElevenEntryPointsInOrder) {
    RenderBindings render{fake};
    RuntimeBindings runtime{fake};
    FFIKavoFile kavoFile(runtime, address(0x500), nullptr);
    const auto init = log().named("initBindingCallbacks");
    ASSERT_EQ(init.size(), 1u);
    const std::vector<const void*> expected{
        reinterpret_cast<const void*>(&ViewModelCallbacks::numberCallback),
        reinterpret_cast<const void*>(&ViewModelCallbacks::booleanCallback),
        reinterpret_cast<const void*>(&ViewModelCallbacks::colorCallback),
        reinterpret_cast<const void*>(&ViewModelCallbacks::stringCallback),
        reinterpret_cast<const void*>(&ViewModelCallbacks::triggerCallback),
        reinterpret_cast<const void*>(&ViewModelCallbacks::enumCallback),
        reinterpret_cast<const void*>(&ViewModelCallbacks::symbolListIndexCallback),
        reinterpret_cast<const void*>(&ViewModelCallbacks::assetCallback),
        reinterpret_cast<const void*>(&ViewModelCallbacks::artboardCallback),
        reinterpret_cast<const void*>(&ViewModelCallbacks::listCallback),
        reinterpret_cast<const void*>(&ViewModelCallbacks::viewModelCallback)};
    std::vector<const void*> passed;
    for (std::size_t i = 0; i < 11; ++i) passed.push_back(init[0].pointer(i));
    EXPECT_EQ(passed, expected);
}

}  // namespace
}  // namespace kavo::native
