// Renders a split view whose leaves hold popup buttons, as an image a person can look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "kavo_widgets/controls/kavo_popup_button.hpp"
#include "kavo_widgets/controls/propagating_listener.hpp"
#include "kavo_widgets/controls/splittable_widget.hpp"
#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/testing/view_tester.hpp"

namespace kavo::ui {
namespace {

struct FillSettings {
    QColor color{};
};

// A panel background for the picture.
class Fill : public ConfiguredView<FillSettings> {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), settings().color);
    }
};

TEST(SplitRenderingTest, SplitViewWithTwoPopupButtonsRendersToPng) {
    testing::ViewTester tester(QSize(640, 360));
    auto row = std::make_shared<SplitRow>();
    row->addChild(std::make_shared<SplitLeaf>());
    row->addChild(std::make_shared<SplitLeaf>());
    const std::int64_t firstId = row->leaves()[0]->id;
    tester.mount([&](Build& b) {
        b.add<PropagatingListenerRoot>({.child = [&](Build& b) {
            SplittableWidgetSettings s;
            s.root = row;
            s.dividerColor = QColor(0xFF111111);
            s.leafBuilder = [firstId](Build& b, SplitLeaf& leaf, SplitContext&) {
                const bool first = leaf.id == firstId;
                b.add<Fill>({.color = first ? QColor(0xFF2C2C2C) : QColor(0xFF252525)});
                b.add<Padding>(
                    {.padding = QMargins(16, 16, 0, 0), .child = [first](Build& b) {
                         b.add<Positioned>(
                             {.offset = QPointF(0, 0), .child = [first](Build& b) {
                                  b.add<KavoPopupButton>(
                                      {.builder =
                                           [first](Build& b, editor::OpenFileContext*, bool) {
                                               b.add<Label>(
                                                   {.text = first ? "Hierarchy" : "Animations",
                                                    .color = QColor(0xFFDDDDDD),
                                                    .pixelSize = 13});
                                           },
                                       .showChevron = true,
                                       .background =
                                           first ? QColor(0xFF3A3A3A) : QColor(0xFF444444),
                                       .padding = QMargins(10, 6, 5, 6)});
                              }});
                     }});
            };
            b.add<SplittableWidget>(s);
        }});
    });
    tester.pump();
    const QImage image = tester.render();
    const QString path =
        QDir(QStringLiteral(KAVO_TEST_OUTPUT_DIR)).filePath("split_view_with_popup_buttons.png");
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    // The divider line lies in the first panel's last two pixels.
    EXPECT_EQ(image.pixelColor(318, 200), QColor(0xFF111111));
    EXPECT_EQ(image.pixelColor(100, 200), QColor(0xFF2C2C2C));
    EXPECT_EQ(image.pixelColor(500, 200), QColor(0xFF252525));
}

}  // namespace
}  // namespace kavo::ui

namespace kavo::ui {
namespace {

TEST(InterfaceFontTest, ViewsDrawInInter) {
    testing::ViewTester bringsUpTheApplication;
    EXPECT_EQ(QFontInfo(interfaceFont(13)).family(), QStringLiteral("Inter"));
}

}  // namespace
}  // namespace kavo::ui
