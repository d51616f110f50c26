// The window's limits once it is ready, and the trusted certificates.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSslConfiguration>
#include <QWidget>

#include "editor/platform/app_window.hpp"
#include "editor/platform/trust_store.hpp"

namespace kavo::editor {
namespace {

TEST(AppWindowTest, DefaultSizeUnlessWithinTwoPixels) {
    struct Case {
        QSize size;
        bool resized;
    };
    for (const auto& c : std::vector<Case>{{{1366, 768}, false},
                                           {{1367, 769}, false},
                                           {{1364, 766}, false},
                                           {{1369, 768}, true},
                                           {{1400, 768}, true},
                                           {{1366, 765}, true},
                                           {{800, 600}, true}}) {
        EXPECT_EQ(windowNeedsDefaultSize(c.size), c.resized) << c.size.width() << "x" << c.size.height();
    }
}

TEST(AppWindowTest, ReadyWindowGetsItsMinimumAndIsSizedAndCentred) {
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget kept;
    kept.setGeometry(10, 20, 1367, 769);
    applyWindowLimits(kept);
    EXPECT_EQ(kept.minimumSize(), QSize(600, 500));
    EXPECT_EQ(kept.geometry(), QRect(10, 20, 1367, 769));

    QWidget resized;
    resized.setGeometry(10, 20, 1400, 768);
    applyWindowLimits(resized);
    EXPECT_EQ(resized.minimumSize(), QSize(600, 500));
    EXPECT_EQ(resized.size(), QSize(1366, 768));
    EXPECT_NEAR(resized.geometry().center().x(), area.center().x(), 1);
    EXPECT_NEAR(resized.geometry().center().y(), area.center().y(), 1);
}

TEST(AppWindowTest, ReadyAfterTheFirstExposeAndTheFrameAfterIt) {
    QWidget window;
    window.resize(300, 200);
    std::function<void()> pendingFrame;
    int ready = 0;
    whenWindowReady(
        window, [&](std::function<void()> afterFrame) { pendingFrame = std::move(afterFrame); },
        [&] { ++ready; });
    EXPECT_FALSE(pendingFrame);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    ASSERT_TRUE(pendingFrame);
    EXPECT_EQ(ready, 0);
    pendingFrame();
    EXPECT_EQ(ready, 1);
    // Only once.
    window.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(ready, 1);
}

TEST(TrustStoreTest, AddsThePemsCertificatesToTheDefaultConfiguration) {
    QFile file("/usr/share/ca-certificates/mozilla/Amazon_Root_CA_1.crt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "ca-certificates is installed by install-deps";
    QByteArray pem = file.readAll();
    auto before = QSslConfiguration::defaultConfiguration().caCertificates().size();
    EXPECT_EQ(addTrustedCertificates(pem), 1);
    EXPECT_GT(QSslConfiguration::defaultConfiguration().caCertificates().size(), before);
    EXPECT_EQ(addTrustedCertificates("not a certificate"), 0);
}

}  // namespace
}  // namespace kavo::editor
