#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVKit/MVLogger.h"
#include "app/feature/collections/QVCategory.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/library/drawer/QVDrawerView.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/drawer/QVPhotoDrawerViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVCategoryBarView.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/toolbars/cells/QVLargeImageCell.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/LogSink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVMainScreenBarsTests_ {

// The platform's messages while it lives (they are passed on as well).
class PlatformLog {
public:
    PlatformLog() {
        previous_ = pf::setLogSink([this](pf::LogLevel level, std::string_view message) {
            {
                std::lock_guard lock(mutex_);
                lines_.emplace_back(message);
            }
            if (previous_) previous_(level, message);
        });
    }
    ~PlatformLog() { pf::setLogSink(previous_); }
    std::vector<std::string> linesContaining(const std::string& text) {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (const auto& line : lines_)
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }

private:
    pf::LogSinkFunction previous_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The application's log lines, kept for the whole run (a target cannot be removed); a test
// counts those it is about from the moment it starts.
class ApplicationLog : public MVLoggerTarget {
public:
    static ApplicationLog& shared() {
        static const std::shared_ptr<ApplicationLog> target = [] {
            auto made = std::make_shared<ApplicationLog>();
            MVLogger::sharedLogger().registerTarget(made);
            return made;
        }();
        return *target;
    }
    void outputString(const std::string& line) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return lines_.size();
    }
    std::vector<std::string> linesContaining(const std::string& text, std::size_t from) {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (std::size_t i = from; i < lines_.size(); ++i)
            if (lines_[i].find(text) != std::string::npos) found.push_back(lines_[i]);
        return found;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The RGB colour of a view's colour drawn over an opaque background, 0...255.
cv::Vec3d over(const pf::Color& top, const pf::Color& below) {
    const double a = top.alpha;
    return {255 * (top.red * a + below.red * (1 - a)), 255 * (top.green * a + below.green * (1 - a)),
            255 * (top.blue * a + below.blue * (1 - a))};
}

class QVMainScreenBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        savedProfile = *pf::DeviceProfile::current();
        previousInjector = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(home.path());
    }
    void TearDown() override {
        qvtest::endApplicationRun(delegate);
        pf::Injector::setDefaultInjector(previousInjector);
        MVGLContext::setCurrentContext(nullptr);
        pf::AppFolders::setRootOverride(std::nullopt);
        pf::DeviceProfile::setCurrent(savedProfile);
    }
    static pf::DeviceProfile phone(bool landscape) {
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = landscape ? pf::Size{667, 375} : pf::Size{375, 667};
        p.scale = p.nativeScale = 2;
        p.horizontalSizeClass = pf::UserInterfaceSizeClass::Compact;
        p.verticalSizeClass = landscape ? pf::UserInterfaceSizeClass::Compact : pf::UserInterfaceSizeClass::Regular;
        return p;
    }
    void launch(bool landscape) {
        pf::DeviceProfile::setCurrent(phone(landscape));
        delegate = std::make_shared<QVAppDelegate>();
        pf::Status launched = delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(launched.ok()) << launched.error().debugDescription();
        pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, 30);
        ASSERT_TRUE(settled.ok()) << settled.error().debugDescription();
    }
    std::shared_ptr<QVMainViewController> main() const { return QVHeadlessRun::mainScreen(*delegate); }
    // The window as it shows now, RGB, and its pixels per point.
    // The colour of the cell's thumbnail image (an opaque tile under its icon) at a row of the
    // screenshot, read from the image's left edge, where no icon stroke lies.
    pf::Color tileAt(const QVLargeImageCell& cell, int shotY, const cv::Mat& shot) const {
        const auto& thumbnail = cell.thumbnailContainerView();
        const cv::Rect square = pixelsOf(*thumbnail, thumbnail->bounds(), shot);
        const cv::Mat& image = cell.thumbnailImage()->mat();
        const int row = std::clamp((shotY - square.y) * image.rows / std::max(1, square.height), 0, image.rows - 1);
        const cv::Vec4b p = image.at<cv::Vec4b>(row, 2);
        return pf::Color::rgba(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
    }
    cv::Mat screenshot() {
        auto shot = delegate->window()->renderImage();
        EXPECT_TRUE(shot.ok());
        if (!shot.ok()) return {};
        cv::Mat rgb;
        cv::cvtColor((*shot)->mat(), rgb, cv::COLOR_RGBA2RGB);
        scale = rgb.cols / delegate->window()->bounds().width();
        return rgb;
    }
    // A rectangle of a view, in the screenshot's pixels, kept inside the shot.
    cv::Rect pixelsOf(const pf::View& view, const pf::Rect& rect, const cv::Mat& shot) const {
        const pf::Rect r = view.convertRectToView(rect, nullptr);
        const cv::Rect area(int(std::lround(r.minX() * scale)), int(std::lround(r.minY() * scale)),
                            int(std::lround(r.width() * scale)), int(std::lround(r.height() * scale)));
        return area & cv::Rect(0, 0, shot.cols, shot.rows);
    }
    // Turns the device: the window moves to a screen of the other orientation.
    void turn(bool landscape) {
        delegate->window()->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(phone(landscape))));
        pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, 30);
        ASSERT_TRUE(settled.ok()) << settled.error().debugDescription();
    }
    // The cells of the bar shown in the bottom toolbar, in their order.
    std::vector<std::shared_ptr<QVLargeImageCell>> visibleLargeImageCells() const {
        std::vector<std::shared_ptr<QVLargeImageCell>> cells;
        auto bar = main()->toolbarsViewController()->visibleBar();
        EXPECT_TRUE(bar);
        if (!bar) return cells;
        for (const auto& path : bar->indexPathsForVisibleItems())
            if (auto cell = std::dynamic_pointer_cast<QVLargeImageCell>(bar->cellForItemAtIndexPath(path)))
                cells.push_back(cell);
        return cells;
    }

    qvtest::TemporaryDirectory home{"quarvel-bars"};
    pf::DeviceProfile savedProfile;
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<QVAppDelegate> delegate;
    double scale = 2;
};

// The main screen opens on the Canvas category: each of its cells shows its title band along the
// top of its thumbnail, where nothing lies over it, and its icon at the icon's own size in the
// thumbnail under the band.
TEST_F(QVMainScreenBarsTest, ToolbarCellsShowTheirTitleBandAndTheirIconAtItsSize) {
    launch(false);
    const auto cells = visibleLargeImageCells();
    ASSERT_EQ(cells.size(), 3u);
    const cv::Mat shot = screenshot();
    ASSERT_FALSE(shot.empty());
    cv::Mat gray;
    cv::cvtColor(shot, gray, cv::COLOR_RGB2GRAY);
    const auto window = delegate->window();
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell->featureItem()->keyPath());
        ASSERT_FALSE(cell->isTitleHidden());
        const auto& band = cell->titleLabel();
        const pf::Rect bandInWindow = band->convertRectToView(band->bounds(), nullptr);
        // A touch on the band reaches the cell, not a view over it.
        for (double fx : {0.15, 0.5, 0.85}) {
            const pf::Point at{bandInWindow.minX() + fx * bandInWindow.width(), bandInWindow.midY()};
            auto hit = window->hitTest(at, nullptr);
            ASSERT_TRUE(hit);
            EXPECT_TRUE(hit.get() == cell.get() || hit->isDescendantOfView(cell.get()))
                << "at " << at.x << ", " << at.y << " a " << hit->className() << " lies over the title band";
        }
        // The band is drawn in its own colour, with the title's letters on it.
        const cv::Rect bandPixels = pixelsOf(*band, band->bounds(), shot);
        ASSERT_GT(bandPixels.area(), 0);
        const pf::Color bandColor = *band->backgroundColor();
        ASSERT_TRUE(cell->thumbnailImage());
        int inBandColor = 0, letters = 0;
        for (int y = bandPixels.y; y < bandPixels.br().y; ++y)
            for (int x = bandPixels.x; x < bandPixels.br().x; ++x) {
                // The band lies over the top of the thumbnail's tile.
                const cv::Vec3d expected = over(bandColor, tileAt(*cell, y, shot));
                const cv::Vec3b p = shot.at<cv::Vec3b>(y, x);
                if (std::abs(p[0] - expected[0]) <= 6 && std::abs(p[1] - expected[1]) <= 6 &&
                    std::abs(p[2] - expected[2]) <= 6)
                    ++inBandColor;
                if (gray.at<uchar>(y, x) > 120) ++letters;
            }
        EXPECT_GT(inBandColor, bandPixels.area() / 2) << "the band shows in its colour";
        EXPECT_GT(letters, bandPixels.area() / 100) << "the title's letters show on the band";
        // The icon: its strokes (bright) lie under the band and span about the icon's own 44
        // points, not the thumbnail's width.
        const auto& thumbnail = cell->thumbnailContainerView();
        const pf::Rect below = pf::Rect::make(0, band->frame().maxY(), thumbnail->bounds().width(),
                                              thumbnail->bounds().height() - band->frame().maxY());
        const cv::Rect iconArea = pixelsOf(*thumbnail, below, shot);
        std::vector<cv::Point> strokes;
        cv::findNonZero(gray(iconArea) > 160, strokes);
        ASSERT_FALSE(strokes.empty()) << "the icon shows";
        const cv::Rect drawn = cv::boundingRect(strokes);
        EXPECT_LE(drawn.width / scale, 46) << "the icon is drawn at its size";
        EXPECT_LE(drawn.height / scale, 46);
        EXPECT_GE(std::max(drawn.width, drawn.height) / scale, 30);
    }
}

// A selected item (a tapped tile opens its feature and is cleared after the tap, so the look is
// set without a tap here): its thumbnail is tinted with the main category's colour at three quarters,
// its icon shows through the tint, and its title is written in the active colour on the tint
// along the thumbnail's top.
TEST_F(QVMainScreenBarsTest, ASelectedItemIsTintedUnderItsTitle) {
    launch(false);
    const auto cells = visibleLargeImageCells();
    ASSERT_EQ(cells.size(), 3u);
    const auto& cell = cells[1];
    main()->toolbarsViewController()->selectItem(cell->featureItem(), false, false);
    ASSERT_TRUE(cell->isSelected());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, 30).ok());

    const cv::Mat shot = screenshot();
    ASSERT_FALSE(shot.empty());
    const pf::Color tint = *qv_colorForCategory(QVCategory(QVCategoryMain));
    ASSERT_TRUE(cell->thumbnailImage());
    // The tint over the thumbnail's tile, whose colour runs down the square.
    const auto tinted = [&](int y) { return over(tint.withAlpha(0.75), tileAt(*cell, y, shot)); };
    const cv::Vec3d strokeThrough = over(tint.withAlpha(0.75), pf::Color::white());
    auto near = [](const cv::Vec3b& p, const cv::Vec3d& c, double tolerance) {
        return std::abs(p[0] - c[0]) <= tolerance && std::abs(p[1] - c[1]) <= tolerance &&
               std::abs(p[2] - c[2]) <= tolerance;
    };
    auto count = [&](const cv::Rect& area, const std::function<bool(const cv::Vec3b&, int)>& test) {
        int n = 0;
        for (int y = area.y; y < area.br().y; ++y)
            for (int x = area.x; x < area.br().x; ++x) n += test(shot.at<cv::Vec3b>(y, x), y);
        return n;
    };
    const auto& thumbnail = cell->thumbnailContainerView();
    const cv::Rect whole = pixelsOf(*thumbnail, thumbnail->bounds(), shot);
    ASSERT_GT(whole.area(), 0);
    EXPECT_GT(count(whole, [&](const cv::Vec3b& p, int y) { return near(p, tinted(y), 8); }), whole.area() / 2)
        << "the thumbnail is tinted";
    EXPECT_GT(count(whole, [&](const cv::Vec3b& p, int) { return near(p, strokeThrough, 12); }), whole.area() / 100)
        << "the icon shows through the tint";
    // The band: the tint behind the title's letters, drawn in the active colour.
    const auto& band = cell->titleLabel();
    const cv::Rect bandPixels = pixelsOf(*band, band->bounds(), shot);
    const cv::Vec3d active = over(qv_activeColor(), qv_backgroundColor());
    EXPECT_GT(count(bandPixels, [&](const cv::Vec3b& p, int y) { return near(p, tinted(y), 8); }),
              bandPixels.area() / 2)
        << "the band is the tint";
    EXPECT_GT(count(bandPixels, [&](const cv::Vec3b& p, int) { return near(p, active, 40); }), bandPixels.area() / 100)
        << "the title is written on it";
}

// The photo drawer's handle lies over the top of the pane: it shows with the photos category and
// hides with the others. The camera button brings the photos category and opens the camera, over
// which the category names do not show.
TEST_F(QVMainScreenBarsTest, ThePhotoDrawerShowsWithThePhotosCategory) {
    launch(false);
    auto toolbars = main()->toolbarsViewController();
    auto behavior = main()->photoDrawerBehavior();
    ASSERT_TRUE(behavior && behavior->photoDrawerViewController());
    auto drawer = behavior->photoDrawerViewController();
    auto handle = drawer->handleView();
    ASSERT_TRUE(handle);
    auto canvas = std::dynamic_pointer_cast<QVFeatureItemCollection>(main()->model()->itemForKeyPath("Canvas"));
    auto photos = std::dynamic_pointer_cast<QVFeatureItemCollection>(main()->model()->itemForKeyPath("Photos"));
    ASSERT_TRUE(canvas && photos);
    ASSERT_EQ(toolbars->categoryBar()->selectedCategory().get(), canvas.get())
        << "the main screen opens on its first category";
    EXPECT_TRUE(handle->isHidden());
    EXPECT_TRUE(drawer->view()->isHidden());

    toolbars->selectItem(photos, false, true);
    EXPECT_FALSE(handle->isHidden());
    EXPECT_FALSE(drawer->view()->isHidden());
    toolbars->selectItem(canvas, false, true);
    EXPECT_TRUE(handle->isHidden());

    auto camera = main()->topBarView()->buttons().at(QVMainTopBarButtonCamera);
    const pf::Rect r = camera->convertRectToView(camera->bounds(), nullptr);
    pf::TouchSynthesizer touches(delegate->window());
    touches.tap({r.midX(), r.midY()});
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return drawer->drawerView()->isOpen(); }, 30));
    EXPECT_EQ(toolbars->categoryBar()->selectedCategory().get(), photos.get()) << "the photos category is selected";
    EXPECT_FALSE(handle->isHidden());
    EXPECT_EQ(drawer->currentSection(), QVPhotoDrawerSectionCamera);
    EXPECT_EQ(toolbars->categoryBar()->alpha(), 0) << "the main screen's category names do not show under the camera";
    drawer->closePhotoDrawerAnimated(false);
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return !drawer->drawerView()->isOpen(); }, 30));
    EXPECT_EQ(toolbars->categoryBar()->alpha(), 1) << "they come back with the main screen";
}

// Turning the phone to landscape and back refuses no constraint, and in landscape the top bar is
// a column down the left edge with its four buttons inside it, shown.
TEST_F(QVMainScreenBarsTest, TurningRefusesNoConstraintAndKeepsTheFourTopBarButtons) {
    launch(false);
    PlatformLog log;
    ApplicationLog& applicationLog = ApplicationLog::shared();
    const std::size_t linesBefore = applicationLog.size();
    const std::pair<QVMainTopBarButton, const char*> keys[] = {{QVMainTopBarButtonProduct, "product"},
                                                               {QVMainTopBarButtonCamera, "camera"},
                                                               {QVMainTopBarButtonShare, "share"},
                                                               {QVMainTopBarButtonMenu, "menu"}};
    for (bool landscape : {true, false, true}) {
        SCOPED_TRACE(landscape ? "turned to landscape" : "turned to portrait");
        turn(landscape);
        EXPECT_EQ(log.linesContaining("constraint was refused"), std::vector<std::string>{});
        EXPECT_EQ(applicationLog.linesContaining("cannot hold", linesBefore), std::vector<std::string>{});
        auto bar = main()->topBarView();
        const pf::Rect barInWindow = bar->convertRectToView(bar->bounds(), nullptr);
        const pf::Rect window = delegate->window()->bounds();
        if (landscape) {
            EXPECT_NEAR(barInWindow.minX(), 0, 0.5);
            EXPECT_NEAR(barInWindow.minY(), 0, 0.5);
            EXPECT_NEAR(barInWindow.width(), 44, 0.5);
            EXPECT_NEAR(barInWindow.height(), window.height(), 0.5);
        } else {
            EXPECT_NEAR(barInWindow.minY(), 0, 0.5);
            EXPECT_NEAR(barInWindow.width(), window.width(), 0.5);
            EXPECT_NEAR(barInWindow.height(), 44, 0.5);
        }
        const cv::Mat shot = screenshot();
        ASSERT_FALSE(shot.empty());
        const cv::Vec3d background = over(qv_backgroundColor(), pf::Color::black());
        for (const auto& [key, name] : keys) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(bar->buttons().count(key));
            const auto& button = bar->buttons().at(key);
            const pf::Rect frame = button->convertRectToView(button->bounds(), nullptr);
            EXPECT_GE(frame.minX(), barInWindow.minX() - 0.5);
            EXPECT_GE(frame.minY(), barInWindow.minY() - 0.5);
            EXPECT_LE(frame.maxX(), barInWindow.maxX() + 0.5);
            EXPECT_LE(frame.maxY(), barInWindow.maxY() + 0.5);
            EXPECT_FALSE(button->isHidden());
            EXPECT_GT(button->alpha(), 0.0);
            // Its icon is drawn there: pixels that are not the bar's own colour.
            const cv::Rect area = pixelsOf(*button, button->bounds(), shot);
            ASSERT_GT(area.area(), 0);
            int drawn = 0;
            for (int y = area.y; y < area.br().y; ++y)
                for (int x = area.x; x < area.br().x; ++x) {
                    const cv::Vec3b p = shot.at<cv::Vec3b>(y, x);
                    drawn += std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) +
                                 std::abs(p[2] - background[2]) >
                             30;
                }
            EXPECT_GT(drawn, area.area() / 50) << "the icon shows";
        }
    }
}

}  // namespace QVMainScreenBarsTests_
}  // namespace
