// The confirmation panel: its buttons, the don't-show-again row and what they store.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "editor/kavo/alerts/confirm_alert.hpp"
#include "editor/widgets/alerts_display.hpp"
#include "editor/widgets/confirm_alert_panel.hpp"
#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/view_host.hpp"
#include "kavo_widgets/testing/view_tester.hpp"
#include "utilities/async/fake_timers.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::editor {
namespace {

class ConfirmPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        utilities::setTimerSource(&timers);
        store = std::make_unique<QSettings>(dir.filePath("choices.ini"), QSettings::IniFormat);
        setAutoConfirmStore(store.get());
    }
    void TearDown() override {
        setAutoConfirmStore(nullptr);
        utilities::setTimerSource(nullptr);
    }

    std::shared_ptr<ConfirmAlert> show(std::string setting, bool cancelButton = true) {
        ConfirmAlert::Options options;
        options.autoConfirmSetting = std::move(setting);
        options.displayCancelButton = cancelButton;
        options.cancel = [this] { ++cancels; };
        auto alert = std::make_shared<ConfirmAlert>([this] { ++confirms; }, "", "Delete",
                                                    "It goes for good.", "Delete it?", options);
        subscription = alert->onDismiss([this](EditorAlert&) { list.setValue({}); });
        list.setValue({alert});
        tester.mount([this](ui::Build& b) {
            b.add<AlertsDisplay>({&list, AlertsDirection::fromTop, false, {}});
        });
        tester.pumpFrames(2);
        return alert;
    }
    void tapOn(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        tester.tap(QPointF(widget->mapTo(&tester.host(), widget->rect().center())));
        tester.pumpFrames(1);
    }
    AlertButton* button(const std::string& label) const {
        for (auto* b : tester.findAll<AlertButton>())
            if (b->settings().label == label) return b;
        return nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
    utilities::FakeTimers timers;
    utilities::ValueNotifier<AlertStack::Alerts> list;
    utilities::Subscription subscription;
    int confirms = 0;
    int cancels = 0;
    ui::testing::ViewTester tester{QSize(600, 400)};
};

TEST_F(ConfirmPanelTest, ConfirmRunsOnceAndStoresTheTick) {
    auto alert = show("auto_confirm_delete");
    auto* box = tester.find<DontShowAgainCheckbox>();
    ASSERT_NE(box, nullptr);
    EXPECT_LE(tester.find<ConfirmAlertPanel>()->width(), 600);
    tapOn(box);
    EXPECT_TRUE(box->checked());
    tester.render().save(QString(KAVO_TEST_OUTPUT_DIR) + "/confirm_alert_panel.png");
    EXPECT_TRUE(alert->dontShowAgainChoice());
    tapOn(button("Delete"));
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(alert->dontShowAgain());
    EXPECT_TRUE(tester.findAll<ConfirmAlertPanel>().empty());
}

TEST_F(ConfirmPanelTest, CancelRunsCancelOnceAndStoresTheChoiceAllTheSame) {
    auto alert = show("auto_confirm_cancel");
    tapOn(tester.find<DontShowAgainCheckbox>());
    tapOn(tester.find<DontShowAgainCheckbox>());
    EXPECT_FALSE(alert->dontShowAgainChoice()) << "a second tap unticks";
    tapOn(tester.find<DontShowAgainCheckbox>());
    tapOn(button("Cancel"));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(confirms, 0);
    EXPECT_TRUE(alert->dontShowAgain());
}

TEST_F(ConfirmPanelTest, RowShowsOnlyWhatTheAlertOffers) {
    show("", false);
    EXPECT_EQ(tester.find<DontShowAgainCheckbox>(), nullptr);
    EXPECT_EQ(button("Cancel"), nullptr);
    EXPECT_NE(button("Delete"), nullptr);
}

TEST_F(ConfirmPanelTest, PressOnThePanelOutsideTheButtonsDoesNothing) {
    auto alert = show("auto_confirm_delete");
    auto* panel = tester.find<ConfirmAlertPanel>();
    ASSERT_NE(panel, nullptr);
    tester.tap(QPointF(panel->mapTo(&tester.host(), QPoint(panel->width() / 2, 4))));
    EXPECT_FALSE(alert->dismissed());
    EXPECT_EQ(confirms + cancels, 0);
}

}  // namespace
}  // namespace kavo::editor
