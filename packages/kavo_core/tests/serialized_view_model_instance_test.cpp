// Instances handed back as bytes: written with the objects' runtime
// writers, read back with the importer, and refused with a typed error,
// leaving the store as it was, when the bytes are anything else.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/runtime/mapped_id_converter.hpp"
#include "kavo_core/runtime/runtime_importer.hpp"
#include "kavo_core/viewmodel/serialized_view_model_instance.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::model {
namespace {

class SerializedInstanceTest : public ::testing::Test {
protected:
    SerializedInstanceTest() {
        viewModel = std::make_shared<ViewModel>();
        viewModel->setName("Card");
        source.addObject(viewModel);
        auto instance = std::make_shared<ViewModelInstance>();
        instance->setName("Ada");
        instance->setViewModelId(viewModel->id());
        instance->setOrder(viewModel->instances().nextFractionalIndex());
        source.addObject(instance);
        viewModel->setDefaultInstanceId(instance->id());
        const auto numberProperty = viewModel->addPropertyNumber();
        const auto textProperty = viewModel->addPropertyString();
        std::dynamic_pointer_cast<ViewModelInstanceNumber>(
            instance->propertyValueByPropertyId(numberProperty->id()))
            ->propertyValueCore(5);
        std::dynamic_pointer_cast<ViewModelInstanceString>(
            instance->propertyValueByPropertyId(textProperty->id()))
            ->propertyValueCore("hi");
        MappedIdConverter converter;
        bytes = writeSerializedViewModelInstance(*instance, converter);
    }

    KavoFile source;
    std::shared_ptr<ViewModel> viewModel;
    std::vector<uint8_t> bytes;
};

TEST_F(SerializedInstanceTest, ReadsBackTheInstanceAndItsValuesInOrder) {
    KavoFile store;
    const auto read = readSerializedViewModelInstance(store, bytes);
    ASSERT_NE(read.instance, nullptr);
    EXPECT_EQ(read.instance->name(), "Ada");
    ASSERT_EQ(read.values.size(), 2u);
    auto number = std::dynamic_pointer_cast<ViewModelInstanceNumber>(read.values[0]);
    auto text = std::dynamic_pointer_cast<ViewModelInstanceString>(read.values[1]);
    ASSERT_NE(number, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(number->propertyValueCore(), 5);
    EXPECT_EQ(text->propertyValueCore(), "hi");
}

TEST_F(SerializedInstanceTest, AnythingElseIsATypedErrorThatLeavesTheStoreAsItWas) {
    native::BinaryWriter artboardFirst;
    artboardFirst.writeVarUint(Artboard::typeKey);
    artboardFirst.writeVarUint(0);
    std::vector<uint8_t> trailingArtboard = bytes;
    trailingArtboard.push_back(static_cast<uint8_t>(Artboard::typeKey));
    trailingArtboard.push_back(0);
    // A property whose type has no runtime form (a child order).
    const std::vector<uint8_t> noRuntimeForm{0xB4, 0x80, 0x03, 0xBA, 0x03, 0x2C, 0x00, 0x08, 0x00};
    for (const auto& input : std::vector<std::vector<uint8_t>>{
             {}, {0x80}, artboardFirst.toBytes(), trailingArtboard, noRuntimeForm}) {
        KavoFile store;
        EXPECT_THROW(readSerializedViewModelInstance(store, input), RuntimeImportError) << input.size();
        EXPECT_TRUE(store.objects().empty());
    }
    // Every cut of the good bytes: a cut on a record boundary is an instance
    // with fewer values, any other is refused.
    for (std::size_t n = 1; n < bytes.size(); ++n) {
        KavoFile store;
        try {
            const auto read = readSerializedViewModelInstance(
                store, std::span<const uint8_t>(bytes.data(), n));
            EXPECT_NE(read.instance, nullptr);
            EXPECT_LT(read.values.size(), 2u);
        } catch (const RuntimeImportError&) {
            EXPECT_TRUE(store.objects().empty()) << n;
        }
    }
}

}  // namespace
}  // namespace kavo::model
