// Every file of the checked-in list imported under a node carrying its view
// box transform, drawn headless by our renderer at rsvg-convert's size and
// compared pixel by pixel with rsvg-convert's PNG.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kavo_core/component/node.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/tests/drawing_test_support.hpp"
#include "svg_test_support.hpp"

namespace kavo::svg_to_kavo {
namespace {

constexpr double kSvgZoom = 4;
constexpr int kChannelTolerance = 40;
const char* const kIconRoot = "/usr/share/icons/Adwaita/scalable/";

struct ComparedFile {
    std::string name;
    std::filesystem::path path;
    double threshold = 0;
    std::string knownDifference;
};

std::vector<ComparedFile> comparedFiles() {
    const std::filesystem::path data = KAVO_SVG_TEST_DATA;
    std::ifstream list(data / "pixel_comparison.txt");
    std::vector<ComparedFile> out;
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        ComparedFile f;
        in >> f.name >> f.threshold;
        std::getline(in >> std::ws, f.knownDifference);
        f.path = f.name.rfind("icon:", 0) == 0 ? std::filesystem::path(kIconRoot) / f.name.substr(5) : data / f.name;
        out.push_back(std::move(f));
    }
    return out;
}

std::string readSvgFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// rsvg-convert's rendering, straight-alpha RGBA; a null image when it failed.
QImage renderWithRsvg(const std::filesystem::path& svg, const std::filesystem::path& png) {
    const std::string command = "rsvg-convert -z " + std::to_string(kSvgZoom) + " -o '" + png.string() + "' '" +
                                svg.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGBA8888);
}

class SvgPixelComparisonTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("rsvg-convert --version > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "rsvg-convert is not installed (scripts/install-deps.sh installs it)";
        }
        if (native.runtime == nullptr) GTEST_SKIP() << "no native library";
        factory = native.runtime->getKavoFactory();
        model::setPathRenderFactory(factory.get());
        work = std::filesystem::temp_directory_path() / ("svg_pixels_" + std::to_string(::getpid()));
        std::filesystem::create_directories(work);
    }
    void TearDown() override {
        model::setPathRenderFactory(nullptr);
        if (!work.empty()) std::filesystem::remove_all(work);
    }

    // Our import and rendering at `width` x `height`, RGBA over white.
    native::RawImage renderOurs(const std::string& svg, int width, int height) {
        // Native paths go before the library's factory.
        test::SvgDocument doc;
        doc.root = parseSvg(svg);
        const SvgRoot& root = *doc.root;
        double scale = kSvgZoom, tx = 0, ty = 0;
        if (root.viewBox) {
            const auto& box = *root.viewBox;
            scale = std::min(width / box.width(), height / box.height());
            tx = (width - box.width() * scale) / 2 - box.left * scale;
            ty = (height - box.height() * scale) / 2 - box.top * scale;
        }
        std::shared_ptr<model::Node> view;
        doc.file.batchSync([&] {
            doc.artboard->setWidth(width);
            doc.artboard->setHeight(height);
            view = doc.file.addObject(std::make_shared<model::Node>());
            doc.artboard->appendChild(*view);
            view->setX(tx);
            view->setY(ty);
            view->setScaleX(scale);
            view->setScaleY(scale);
        });
        doc.convertParsed(view.get());
        doc.artboard->updateComponents();
        doc.artboard->computeDrawOrder();
        auto texture = native.makeTexture();
        if (!texture) return {};
        texture->makeRenderTexture(width, height);
        EXPECT_TRUE(texture->clear(0xFFFFFFFF));
        auto renderer = texture->makeRenderer();
        doc.artboard->render(*renderer, 1);
        renderer.reset();
        EXPECT_TRUE(texture->flush(1));
        return texture->toImage();
    }

    model::drawing_test::HeadlessNative native;
    std::shared_ptr<native::FFIFactory> factory;
    std::filesystem::path work;
};

// Percentage of pixels whose colour over white differs by more than the tolerance.
double differingPixels(const QImage& reference, const native::RawImage& ours) {
    const int w = reference.width(), h = reference.height();
    if (ours.width != w || ours.height != h) return 100;
    auto overWhite = [](int c, int a) { return (c * a + 255 * (255 - a)) / 255; };
    int differing = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* row = reference.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar* r = row + x * 4;
            const uint8_t* o = &ours.rgba[static_cast<std::size_t>((y * w + x) * 4)];
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, std::abs(overWhite(r[c], r[3]) - overWhite(o[c], o[3])));
            }
            differing += worst > kChannelTolerance ? 1 : 0;
        }
    }
    return 100.0 * differing / (static_cast<double>(w) * h);
}

TEST_F(SvgPixelComparisonTest, ImportedDrawingsMatchRsvgConvertWithinTheirThresholds) {
    const auto files = comparedFiles();
    ASSERT_FALSE(files.empty()) << "pixel_comparison.txt lists no file";
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(std::filesystem::exists(f.path)) << f.path;
        const QImage reference = renderWithRsvg(f.path, work / "reference.png");
        ASSERT_FALSE(reference.isNull()) << "rsvg-convert failed";
        const auto ours = renderOurs(readSvgFile(f.path), reference.width(), reference.height());
        const double figure = differingPixels(reference, ours);
        // KAVO_SVG_PIXELS_DUMP=<dir> keeps both renderings for a look.
        if (const char* dump = std::getenv("KAVO_SVG_PIXELS_DUMP")) {
            const std::string base = std::string(dump) + "/" + std::filesystem::path(f.name).stem().string();
            reference.save(QString::fromStdString(base + "_rsvg.png"));
            QImage(ours.rgba.data(), static_cast<int>(ours.width), static_cast<int>(ours.height), QImage::Format_RGBA8888)
                .save(QString::fromStdString(base + "_ours.png"));
        }
        if (figure > f.threshold || !f.knownDifference.empty()) {
            std::cout << "svg pixels: " << f.name << ": " << figure << "% of pixels differ (threshold " << f.threshold
                      << "%)" << (f.knownDifference.empty() ? "" : ": known difference: " + f.knownDifference)
                      << "\n";
        }
        EXPECT_LE(figure, f.threshold);
    }
}

}  // namespace
}  // namespace kavo::svg_to_kavo
