#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "announcement_test_support.hpp"
#include "document_test_support.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/text/text.hpp"
#include "kavo_core/generated/text_input.hpp"

namespace kavo::model {
namespace {

using announcement_test::bound;
using announcement_test::Heard;
using announcement_test::local;
using announcement_test::sent;
using core::CoreValue;

CoreValue trimWord(int64_t value) {
    return CoreValue(value);
}

class HookedText : public Text {
public:
    std::vector<std::pair<int64_t, int64_t>> trimHooks;

protected:
    void verticalTrimValueChanged(int64_t from, int64_t to) override {
        trimHooks.emplace_back(from, to);
    }
};

class VerticalTrimTest : public announcement_test::LoggedObjectTest<HookedText> {
protected:
    VerticalTrimTest() : LoggedObjectTest({1027, 1028}) { object.setValidated(true); }

    HookedText& text = object;
    announcement_test::AnnouncementLog& context = log;
};

TEST_F(VerticalTrimTest, WordSetterAnnouncesTheWordThenEachChangedByte) {
    text.setVerticalTrimValue(515);
    EXPECT_EQ(context.take(), (std::vector<Heard>{sent(1026, trimWord(0), trimWord(515)),
                                                  local(1027, trimWord(0), trimWord(3)),
                                                  local(1028, trimWord(0), trimWord(2))}));
    EXPECT_EQ(text.trimHooks, (std::vector<std::pair<int64_t, int64_t>>{{0, 515}}));
    EXPECT_EQ(text.getProperty(1027), trimWord(3));
    EXPECT_EQ(text.getProperty(1028), trimWord(2));
}

TEST_F(VerticalTrimTest, ByteSetterChangesItsByteAndJournalsOnlyTheWord) {
    text.setVerticalTrimValue(0x0200);
    context.take();
    text.setVerticalTrimTopValue(5);
    EXPECT_EQ(context.take(), (std::vector<Heard>{local(1027, trimWord(0), trimWord(5)),
                                                  sent(1026, trimWord(0x200), trimWord(0x205))}));
    text.setVerticalTrimTopValue(5);
    EXPECT_TRUE(context.take().empty());
    // A wider value keeps its low byte; the other byte stays.
    text.setVerticalTrimTopValue(0x1FF);
    EXPECT_EQ(text.verticalTrimValueCore(), 0x2FF);
    KavoCoreDefinitions::shared()->setObjectPropertyCore(text, 1028, int64_t{0x104});
    EXPECT_EQ(text.verticalTrimValueCore(), 0x4FF);
}

TEST_F(VerticalTrimTest, BindingAByteAndClearingItLeavesNoOverride) {
    text.verticalTrimBottomValueBind(7);
    EXPECT_EQ(text.verticalTrimValue(), 0x700);
    EXPECT_EQ(text.verticalTrimValueCore(), 0);
    text.verticalTrimBottomValueBind(std::nullopt);
    // Both calls reach the word's listeners, neither the journal nor peers.
    EXPECT_EQ(
        context.take(),
        (std::vector<Heard>{bound(1028, trimWord(7)), local(1026, trimWord(0), trimWord(0x700)),
                            bound(1028, CoreValue{}), local(1026, trimWord(0x700), trimWord(0))}));
    // Without an override, a stored change shows at once.
    text.setPropertyCore(1026, int64_t{9});
    EXPECT_EQ(text.verticalTrimValue(), 9);
    EXPECT_EQ(text.verticalTrimBottomValue(), 0);
    // A bound byte is cut as a stored one is, and announced so.
    context.take();
    text.verticalTrimTopValueBind(0x1FF);
    EXPECT_EQ(text.verticalTrimTopValue(), 0xFF);
    EXPECT_EQ(context.take().front(), bound(1027, trimWord(0xFF)));
}

TEST_F(VerticalTrimTest, WordSetterDropsABoundByte) {
    text.verticalTrimTopValueBind(7);
    context.take();
    text.trimHooks.clear();
    // The stored word does not change: nothing to journal or send, but the
    // word and the byte are heard going back to it.
    text.setVerticalTrimValue(0);
    EXPECT_EQ(context.take(), (std::vector<Heard>{local(1026, trimWord(7), trimWord(0)),
                                                  local(1027, trimWord(7), trimWord(0))}));
    EXPECT_EQ(text.trimHooks, (std::vector<std::pair<int64_t, int64_t>>{{7, 0}}));
    EXPECT_EQ(text.verticalTrimValue(), 0);

    text.verticalTrimTopValueBind(7);
    context.take();
    text.setVerticalTrimValue(0x100);  // journaled from the stored word
    EXPECT_EQ(context.take(), (std::vector<Heard>{sent(1026, trimWord(0), trimWord(0x100)),
                                                  local(1027, trimWord(7), trimWord(0)),
                                                  local(1028, trimWord(0), trimWord(1))}));
    text.setPropertyCore(1026, int64_t{0x300});
    EXPECT_EQ(text.verticalTrimBottomValue(), 3);
}

TEST_F(VerticalTrimTest, AnimatedBytesShareTheOverrideAndKeepOwnKeyStates) {
    context.startAnimating();
    text.setVerticalTrimTopValue(4);  // routed to the override
    KavoCoreContext::animateUint(text, 1028, 0x1FF);
    EXPECT_EQ(text.verticalTrimValueCore(), 0);
    EXPECT_EQ(text.verticalTrimValue(), 0xFF04);
    EXPECT_EQ(text.getProperty(1026), CoreValue(int64_t{0xFF04}));
    EXPECT_EQ(text.getProperty(1028), CoreValue(int64_t{0xFF}));
    // One override: binding the bottom byte replaces its animated bits.
    KavoCoreContext::bindUint(text, 1028, 1);
    EXPECT_EQ(text.verticalTrimValue(), 0x0104);
    for (const Heard& heard : context.take()) {
        EXPECT_FALSE(heard.journaled) << heard;
        EXPECT_FALSE(heard.sent) << heard;
    }

    KavoCoreContext::setKeyState(text, 1027, KeyState::keyframe);
    EXPECT_EQ(KavoCoreContext::getKeyState(text, 1027), KeyState::keyframe);
    EXPECT_EQ(KavoCoreContext::getKeyState(text, 1028), KeyState::none);
    EXPECT_EQ(KavoCoreContext::getKeyState(text, 1026), std::nullopt);
    context.stopAnimating();
}

// What an edit left in the file: undo steps and change sets out to peers.
struct FileOutput {
    std::size_t steps;
    std::size_t sent;
    bool operator==(const FileOutput&) const = default;
};

// A document with one artboard, what it left in the journal and for peers.
class TextInFileTest : public ::testing::Test, public spine_test::DocumentFixture {
protected:
    // The object below the artboard, with its addition captured.
    template <class T>
    std::shared_ptr<T> addBelowArtboard() {
        auto object = std::make_shared<T>();
        object->setParentId(artboard->id());
        file.addObject(object);
        before = output();
        return object;
    }

    FileOutput output() {
        file.captureJournalEntry();
        return {file.defaultJournal().entries.size(), file.freshChangeCount()};
    }

    FileOutput oneStepMore() const { return {before.steps + 1, before.sent + 1}; }

    FileOutput before{};
};

// Animated and bound trim bytes never change the stored word, so nothing of
// them may reach the journal or a peer: a peer would store a played word.
TEST_F(TextInFileTest, AnimatedAndBoundTrimBytesMakeNoStepAndNoChangeSet) {
    auto text = addBelowArtboard<Text>();
    file.startAnimating();
    text->setVerticalTrimTopValue(3);
    text->verticalTrimBottomValueAnimate(4, true);
    text->verticalTrimTopValueBind(6);
    EXPECT_EQ(text->verticalTrimValue(), 0x406);
    EXPECT_EQ(output(), before);
    file.stopAnimating();
    text->verticalTrimTopValueBind(std::nullopt);
    EXPECT_EQ(output(), before);
    EXPECT_EQ(text->verticalTrimValueCore(), 0);

    // The next edit of a byte is a step of the word, sent as ever.
    text->setVerticalTrimBottomValue(1);
    EXPECT_EQ(output(), oneStepMore());
    EXPECT_EQ(file.inFlightCount(text->id(), 1026), 1);
    EXPECT_EQ(file.inFlightCount(text->id(), 1028), 0);
    ASSERT_TRUE(file.undo());
    EXPECT_EQ(text->verticalTrimValueCore(), 0);
}

// The input's bool, uint and string values have no animated value: while the
// editor animates they are stored, journaled and sent.
TEST_F(TextInFileTest, BindableOnlyInputValuesAreStoredWhileAnimating) {
    auto input = addBelowArtboard<TextInput>();
    file.startAnimating();
    input->obscuredBind(true);
    input->setMultiline(false);
    input->setObscured(false);  // clears the bound value, the stored one is already false
    input->setSelectionRadius(8.0);
    EXPECT_FALSE(input->multilineCore());
    EXPECT_EQ(input->obscuredBound(), std::nullopt);
    EXPECT_EQ(input->selectionRadiusCore(), 5.0);
    EXPECT_EQ(input->selectionRadiusAnimated(), std::optional<double>(8.0));
    EXPECT_EQ(output(), oneStepMore());
    EXPECT_EQ(file.inFlightCount(input->id(), 979), 1);
    EXPECT_EQ(file.inFlightCount(input->id(), 818), 0);
    file.stopAnimating();
    ASSERT_TRUE(file.undo());
    EXPECT_TRUE(input->multilineCore());
}

}  // namespace
}  // namespace kavo::model
