#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/shell/root/QVWindow.h"
#include "app/toolbars/bars/QVCategoryBarView.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVHighlightingButton.h"
#include "app/toolbars/cells/QVLargeImageCell.h"
#include "app/toolbars/cells/QVNamedItemCell.h"
#include "app/toolbars/cells/QVOptionCell.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/InstrumentedWalks.h"
#include "tests/support/RoadTestSupport.h"

namespace {
namespace QVFeatureScreensScreenshotTest_ {

// Every feature of the features pane, by its short name.
struct FeatureName {
    const char* name;
};
constexpr FeatureName kFeatures[] = {
    {"Crop"},    {"Skew"},    {"Refit"},   {"Vavezido"}, {"Adjust"}, {"Clarity"}, {"Target"},
    {"BW"},      {"Analog"},  {"Duo"},     {"Urban"},    {"TiltShift"}, {"Effects"}, {"Heal"},
    {"Reshape"}, {"Mixer"},   {"Painting"}, {"Sketch"},  {"Doodle"}, {"Type"},    {"Decals"},
    {"Meme"},    {"Border"},  {"Frame"},   {"Collage"},
};

class QVFeatureScreensScreenshotTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        ApplicationRoadTest::SetUp();
    }
    static void usePad() {
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Pad;
        p.model = "iPad";
        p.machine = "iPad6,3";
        p.screenSize = pf::Size{768, 1024};
        p.scale = p.nativeScale = 2;
        p.horizontalSizeClass = pf::UserInterfaceSizeClass::Regular;
        p.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
        pf::DeviceProfile::setCurrent(p);
    }
    static bool still() {
        auto& server = pf::RenderServer::shared();
        return server.isSettled();
    }
    cv::Mat shoot(const std::string& name) {
        auto shot = delegate->window()->renderImage();
        EXPECT_TRUE(shot.ok());
        if (!shot.ok()) return {};
        qvtest::saveScreenshot((*shot)->mat(), name);
        cv::Mat gray;
        cv::cvtColor((*shot)->mat(), gray, cv::COLOR_RGBA2GRAY);
        return gray;
    }
    cv::Rect inShot(const pf::View& view, const pf::Rect& rect, const cv::Mat& shot) const {
        const pf::Rect r = view.convertRectToView(rect, nullptr);
        const double scale = shot.cols / delegate->window()->bounds().width();
        return cv::Rect(int(r.minX() * scale), int(r.minY() * scale), int(r.width() * scale),
                        int(r.height() * scale)) &
               cv::Rect(0, 0, shot.cols, shot.rows);
    }

    // Every tab of the category bar shows its whole title inside the tab: nothing is cut off or
    // ends in an ellipsis, and the title's white ink lies within the tab's own area.
    void expectTitlesFit(const QVCategoryBarView& bar, const cv::Mat& shot) {
        for (const auto& subview : bar.subviews()) {
            auto button = std::dynamic_pointer_cast<QVHighlightingButton>(subview);
            ASSERT_TRUE(button);
            const auto label = button->titleLabel();
            SCOPED_TRACE(label->text());
            EXPECT_EQ(label->shownText(), label->text()) << "the title is cut off";
            const cv::Rect tab = inShot(*button, button->bounds(), shot);
            ASSERT_GT(tab.area(), 0);
            // The title's ink: its white text over the tab's colour.
            std::vector<cv::Point> ink;
            cv::findNonZero(shot(tab) > 235, ink);
            ASSERT_FALSE(ink.empty()) << "the title is not drawn";
            const cv::Rect box = cv::boundingRect(ink);
            EXPECT_GE(box.x, 1) << "the title touches its tab's left end";
            EXPECT_LE(box.br().x, tab.width - 1) << "the title reaches its tab's right end";
        }
    }

    // Every icon cell whose item names an icon shows it; every item's title stays in its cell.
    void expectIconsShown(const QVSelectorView& bar, const cv::Mat& shot) {
        for (const auto& path : bar.indexPathsForVisibleItems()) {
            auto cell = bar.cellForItemAtIndexPath(path);
            if (auto named = std::dynamic_pointer_cast<QVNamedItemCell>(cell); named && !named->titleLabel()->text().empty()) {
                // The item's title stays inside its own cell and does not run into its neighbours'.
                SCOPED_TRACE(named->titleLabel()->text());
                const pf::Rect title = named->titleLabel()->convertRectToView(named->titleLabel()->bounds(), named.get());
                EXPECT_GE(title.minX(), -0.5) << "the title runs out of its cell";
                EXPECT_LE(title.maxX(), named->bounds().width() + 0.5) << "the title runs out of its cell";
                // Lines break between words (or after a hyphen) only: every word fits the title's
                // width in its font.
                const std::string text = named->titleLabel()->text();
                std::size_t start = 0;
                while (start < text.size()) {
                    const std::size_t end = std::min(text.find_first_of(" -", start), text.size());
                    if (end > start) {
                        pf::TextAttributes attributes;
                        attributes.font = named->titleLabel()->font();
                        const pf::TextLayout word(pf::AttributedString(text.substr(start, end - start), attributes),
                                                  pf::TextLayout::Unbounded);
                        EXPECT_LE(word.size().width, title.width() + 0.5)
                            << "\"" << text.substr(start, end - start) << "\" is broken inside the word";
                    }
                    start = end + 1;
                }
            }
            if (auto option = std::dynamic_pointer_cast<QVOptionCell>(cell)) {
                if (!option->imageName() || option->imageName()->empty()) continue;
                SCOPED_TRACE(*option->imageName());
                EXPECT_TRUE(option->imageView()->image()) << "the icon is found";
                const cv::Rect icon = inShot(*option->imageView(), option->imageView()->bounds(), shot);
                // A disabled item's icon is drawn dimmed.
                if (icon.area() == 0 || !option->isEnabled()) continue;
                EXPECT_GT(cv::countNonZero(shot(icon) > 110), icon.area() / 50) << "the icon's strokes are seen";
            }
        }
    }

    // Every feature's screen on one device. Under the sanitizers the phone walks the features at
    // even places of the list and the tablet those at odd places (`half`: 0 or 1), so that every
    // screen is walked once; the release run walks every screen on both.
    void walk(const std::string& profile, std::size_t half) {
        launch();
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, 30).ok());
        pf::TouchSynthesizer touches(delegate->window());
        const bool everyFeature = qvtest::walksEveryInput();
        for (std::size_t index = 0; index < std::size(kFeatures); ++index) {
            if (!everyFeature && index % 2 != half) continue;
            const auto& feature = kFeatures[index];
            SCOPED_TRACE(feature.name);
            // Opened as the screenshot mode opens it; its categories are then pressed as a finger does.
            const pf::Status opened = QVHeadlessRun::openFeature(*delegate, feature.name, 60);
            ASSERT_TRUE(opened.ok()) << opened.error().debugDescription();
            auto screen = main()->featureViewController();
            ASSERT_TRUE(screen);
            auto toolbars = screen->toolbarsViewController();
            auto bar = toolbars->categoryBar();
            const auto categories = bar->categories();
            for (std::size_t i = 0; i < categories.size(); ++i) {
                SCOPED_TRACE(categories[i]->keyPath());
                auto button = bar->subviews()[i];
                const pf::Rect r = button->convertRectToView(button->bounds(), nullptr);
                touches.tap({r.midX(), r.midY()});
                EXPECT_TRUE(pf::RunLoop::main()->runUntil(still, 30));
                const cv::Mat shot = shoot(profile + "-" + feature.name + "-" + std::to_string(i));
                expectTitlesFit(*bar, shot);
                if (auto visible = toolbars->visibleBar()) expectIconsShown(*visible, shot);
            }
            const auto reject = screen->topBar()->rejectButton();
            const pf::Rect r = reject->convertRectToView(reject->bounds(), nullptr);
            touches.tap({r.midX(), r.midY()});
            ASSERT_TRUE(pf::RunLoop::main()->runUntil(
                [&] { return !main()->featureViewController() && still(); }, 30))
                << "the screen does not close";
        }
    }
};

// The main screen's feature thumbnails fill their square: the title band along the top is the
// top of a tile, not a dark box of its own floating on the toolbar below its top edge. Every
// corner of the square and the row just under the band show the tile, not the toolbar.
TEST_F(QVFeatureScreensScreenshotTest, MainScreenThumbnailsFillTheirSquareUnderTheirTitleBands) {
    launch();
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, 30).ok());
    auto bar = main()->toolbarsViewController()->visibleBar();
    ASSERT_TRUE(bar);
    const cv::Mat shot = shoot("phone-main");
    int cells = 0;
    for (const auto& path : bar->indexPathsForVisibleItems()) {
        auto cell = std::dynamic_pointer_cast<QVLargeImageCell>(bar->cellForItemAtIndexPath(path));
        if (!cell) continue;
        ++cells;
        SCOPED_TRACE(cell->titleLabel()->text());
        ASSERT_TRUE(cell->thumbnailImage()) << "the thumbnail is found";
        const auto& square = cell->thumbnailContainerView();
        const cv::Rect r = inShot(*square, square->bounds(), shot);
        ASSERT_GT(r.area(), 0);
        const pf::Rect band = cell->titleLabel()->convertRectToView(cell->titleLabel()->bounds(), square.get());
        const double scale = shot.cols / delegate->window()->bounds().width();
        const int underBand = r.y + int(std::ceil(band.maxY() * scale)) + 1;
        // The toolbar's own colour, just beside the square.
        const int toolbar = shot.at<uchar>(r.y + r.height / 2, std::max(0, r.x - 3));
        const cv::Point probes[] = {{r.x + 2, r.y + 2},
                                    {r.br().x - 3, r.y + 2},
                                    {r.x + 2, r.br().y - 3},
                                    {r.br().x - 3, r.br().y - 3},
                                    {r.x + 2, underBand},
                                    {r.br().x - 3, underBand}};
        for (const cv::Point& p : probes)
            EXPECT_GT(std::abs(int(shot.at<uchar>(p)) - toolbar), 6)
                << "at (" << p.x << ", " << p.y << ") the square shows the toolbar, not its thumbnail";
    }
    EXPECT_EQ(cells, 3) << "Crop, Skew and Refit";
}

TEST_F(QVFeatureScreensScreenshotTest, EveryFeatureScreenOnAPhoneShowsWholeTitlesAndItsIcons) {
    walk("phone", 0);
}

TEST_F(QVFeatureScreensScreenshotTest, EveryFeatureScreenOnATabletShowsWholeTitlesAndItsIcons) {
    usePad();
    walk("pad", 1);
}

}  // namespace QVFeatureScreensScreenshotTest_
}  // namespace
