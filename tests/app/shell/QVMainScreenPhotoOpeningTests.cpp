#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "MVEngine/view/MVView.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainProgressOverlay.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoFetchResult.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TouchTestSupport.h"

namespace {
namespace QVMainScreenPhotoOpeningTests_ {

constexpr double kSettleSeconds = 30;

// The main screen of a launched application opening photos the way a user's pick does.
class QVMainScreenPhotoOpeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        savedProfile = *pf::DeviceProfile::current();
        previousInjector = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(home.path());
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = pf::Size{375, 667};
        p.scale = p.nativeScale = 2;
        p.horizontalSizeClass = pf::UserInterfaceSizeClass::Compact;
        p.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
        p.physicalMemory = 512ull << 20;  // the smallest pixel budget of a load
        pf::DeviceProfile::setCurrent(p);
    }
    void TearDown() override {
        qvtest::endApplicationRun(delegate);
        pf::Injector::setDefaultInjector(previousInjector);
        MVGLContext::setCurrentContext(nullptr);
        QVPhotosAssetCache::setSharedCache(nullptr);
        pf::PhotoLibrary::setSharedPhotoLibrary(nullptr);
        pf::AppFolders::setRootOverride(std::nullopt);
        pf::DeviceProfile::setCurrent(savedProfile);
    }
    void launchAndSettle() {
        delegate = std::make_shared<QVAppDelegate>();
        pf::Status launched = delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(launched.ok()) << launched.error().debugDescription();
        pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds);
        ASSERT_TRUE(settled.ok()) << settled.error().debugDescription();
    }
    std::shared_ptr<QVMainViewController> main() const { return QVHeadlessRun::mainScreen(*delegate); }

    qvtest::TemporaryDirectory home{"quarvel-opening"};
    pf::DeviceProfile savedProfile;
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<QVAppDelegate> delegate;
};

// A photograph given a uniform straight alpha, written as an RGBA PNG of 8 or 16 bits a sample by
// OpenCV. Odd sides give rows whose length is no multiple of 8 pixels.
std::filesystem::path writeTranslucentPhoto(const std::filesystem::path& to, cv::Size size, double alpha, int depth) {
    const cv::Mat photo = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(photo.empty());
    cv::Mat resized, bgra;
    cv::resize(photo, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, bgra, cv::COLOR_BGR2BGRA);
    if (depth == CV_16U) {
        bgra.convertTo(bgra, CV_16U, 257);
        bgra.forEach<cv::Vec4w>([&](cv::Vec4w& p, const int*) { p[3] = cv::saturate_cast<ushort>(alpha * 65535); });
    } else {
        bgra.forEach<cv::Vec4b>([&](cv::Vec4b& p, const int*) { p[3] = cv::saturate_cast<uchar>(alpha * 255); });
    }
    EXPECT_TRUE(cv::imwrite(to.string(), bgra));
    return to;
}

// The file as OpenCV reads it, its straight colour composited over `under`: RGB floats in [0, 1].
cv::Mat compositedOver(const std::filesystem::path& file, const pf::Color& under) {
    const cv::Mat read = cv::imread(file.string(), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(read.channels(), 4);
    cv::Mat straight;
    read.convertTo(straight, CV_32F, read.depth() == CV_16U ? 1.0 / 65535 : 1.0 / 255);
    cv::Mat out(straight.size(), CV_32FC3);
    straight.forEach<cv::Vec4f>([&](const cv::Vec4f& p, const int* at) {
        const float a = p[3];
        out.at<cv::Vec3f>(at[0], at[1]) = cv::Vec3f(p[2] * a + float(under.red) * (1 - a),
                                                    p[1] * a + float(under.green) * (1 - a),
                                                    p[0] * a + float(under.blue) * (1 - a));
    });
    return out;
}

// A translucent photo opened on the main screen: the texture holds its colour premultiplied once,
// and the window shows it as the file's straight colour composited over the canvas colour (OpenCV
// reads and composites the file). Seen in the window itself, after the compositor, at 3×3 patches
// of the part the features pane leaves uncovered; the program's screenshot holds the same pixels.
TEST_F(QVMainScreenPhotoOpeningTest, ATranslucentPhotoShowsOverTheCanvasColour) {
    launchAndSettle();
    struct Case {
        const char* name;
        cv::Size size;
        int depth;
    };
    // The last is larger than the pixel budget of a load for the profile's memory: it arrives
    // reduced, through the thumbnail path of the decoder.
    ASSERT_EQ(qv_maxPixelCount(), 5242880u);
    for (const Case& c : {Case{"8-bit RGBA", {601, 413}, CV_8U}, Case{"16-bit RGBA", {597, 419}, CV_16U},
                          Case{"8-bit RGBA over the pixel budget", {2901, 2001}, CV_8U}}) {
        SCOPED_TRACE(c.name);
        const double alpha = 0.3;
        const auto file = writeTranslucentPhoto(home.path() / (std::string(c.name) + ".png"), c.size, alpha, c.depth);
        auto opened = QVHeadlessRun::openPhoto(*delegate, file);
        ASSERT_TRUE(opened.ok());
        pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened);
        ASSERT_TRUE(settled.ok()) << settled.error().debugDescription();
        auto canvas = main()->mvView();
        ASSERT_TRUE(canvas->backgroundColor());
        const pf::Color under = *canvas->backgroundColor();

        // The texture: premultiplied once, so the alpha is the file's and the colour is the file's
        // colour times it (over black, that is), at the size the load gave.
        const cv::Mat texture = main()->session()->mainScreenTexture()->image();
        const bool reduced = std::uint64_t(c.size.area()) > qv_maxPixelCount();
        if (reduced)
            EXPECT_LT(texture.total(), c.size.area());
        else
            ASSERT_EQ(texture.size(), c.size);
        cv::Mat overBlack;
        cv::resize(compositedOver(file, pf::Color::rgba(0, 0, 0)) * 255, overBlack, texture.size(), 0, 0,
                   cv::INTER_AREA);
        for (cv::Point at : {cv::Point(texture.cols / 4, texture.rows / 3), cv::Point(texture.cols / 2, texture.rows / 2),
                             cv::Point(texture.cols - 4, texture.rows - 4)}) {
            const cv::Rect patch(at.x - 2, at.y - 2, 5, 5);
            const cv::Scalar t = cv::mean(texture(patch)), r = cv::mean(overBlack(patch));
            EXPECT_NEAR(t[3], alpha * 255, 1) << at;
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(t[ch], r[ch], reduced ? 2 : 1) << at << " channel " << ch;
        }

        // The window.
        auto shot = delegate->window()->renderImage();
        ASSERT_TRUE(shot.ok());
        const cv::Mat shown = (*shot)->mat();
        qvtest::saveScreenshot(shown, std::string("QVMainScreen-translucent-") + (c.depth == CV_16U ? "16" : "8") +
                                          (reduced ? "-reduced" : ""));
        const double windowScale = shown.cols / delegate->window()->bounds().width();
        const double toWindow = windowScale / canvas->contentScaleFactor();
        const pf::Rect frame = canvas->convertRectToView(canvas->bounds(), nullptr);
        const pf::AffineTransform toFramebuffer = canvas->transformForVisibleContentRect(canvas->visibleContentRect());
        const cv::Size displayed(int(std::lround(texture.cols * toFramebuffer.a * toWindow)),
                                 int(std::lround(texture.rows * toFramebuffer.d * toWindow)));
        const cv::Point origin(int(std::lround(frame.minX() * windowScale + toFramebuffer.tx * toWindow)),
                               int(std::lround(frame.minY() * windowScale + toFramebuffer.ty * toWindow)));
        cv::Mat expected;
        cv::resize(compositedOver(file, under) * 255, expected, displayed, 0, 0, cv::INTER_AREA);
        // The features pane lies over the canvas's right side: the patches stay left of it.
        auto pane = main()->mainMenu();
        const double paneLeft = pane->convertRectToView(pane->bounds(), nullptr).minX() * windowScale - origin.x;
        const double shownWidth = std::min<double>(displayed.width, paneLeft);
        ASSERT_GT(shownWidth, 100);
        double worst = 0;
        for (double fy : {0.25, 0.5, 0.75})
            for (double fx : {0.2, 0.5, 0.8}) {
                const cv::Rect inPhoto(int(fx * shownWidth) - 7, int(fy * displayed.height) - 7, 15, 15);
                const cv::Rect inWindow = inPhoto + origin;
                ASSERT_EQ(inWindow & cv::Rect(0, 0, shown.cols, shown.rows), inWindow);
                const cv::Scalar a = cv::mean(shown(inWindow)), b = cv::mean(expected(inPhoto));
                for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(a[ch] - b[ch]));
            }
        // Rounding of the premultiplied bytes, the resampling on screen and the compositor's bytes.
        EXPECT_LE(worst, 4) << "largest channel difference of a patch mean";

        // The program's screenshot of it (--screenshot) is what the window shows, read back by OpenCV.
        const auto written = home.path() / "screenshot.png";
        ASSERT_TRUE(QVHeadlessRun::writeScreenshot(*delegate->window(), written).ok());
        const cv::Mat saved = cv::imread(written.string(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(saved.type(), CV_8UC4);
        cv::Mat savedRGBA;
        cv::cvtColor(saved, savedRGBA, cv::COLOR_BGRA2RGBA);
        EXPECT_EQ(cv::norm(savedRGBA, shown, cv::NORM_INF), 0);
    }
}

// An edit of a translucent photo is stored with its alpha: the texture an edit makes after the
// photo's (as a feature's output is made) and reads back from the session's history, through undo
// and redo, is the pushed one, byte for byte, not its premultiplied colour made opaque.
TEST_F(QVMainScreenPhotoOpeningTest, AnEditOfATranslucentPhotoIsStoredWithItsAlpha) {
    launchAndSettle();
    const auto file = writeTranslucentPhoto(home.path() / "translucent.png", {333, 251}, 0.3, CV_8U);
    auto opened = QVHeadlessRun::openPhoto(*delegate, file);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    const cv::Mat original = session->mainScreenTexture()->image();
    // An edit that darkens the colour and keeps the alpha.
    cv::Mat edit = original.clone();
    edit.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) {
        for (int ch = 0; ch < 3; ++ch) p[ch] = std::uint8_t(p[ch] / 2);
    });
    auto output = MVTexture::textureWithPropertiesOf(*session->mainScreenTexture());
    output->mappedImageForWriting([&](cv::Mat* mapped, bool) { edit.copyTo(*mapped); });
    pf::Status pushed = session->pushEdit(output, "Half");
    ASSERT_TRUE(pushed.ok()) << pushed.error().debugDescription();

    ASSERT_TRUE(session->undoEdit().ok());
    ASSERT_TRUE(session->redoEdit().ok());
    const cv::Mat restored = session->mainScreenTexture()->image();
    ASSERT_EQ(restored.size(), edit.size());
    ASSERT_EQ(restored.type(), edit.type());
    EXPECT_EQ(cv::norm(restored, edit, cv::NORM_INF), 0) << "the stored edit differs from the pushed one";
    ASSERT_TRUE(session->undoEdit().ok());
    EXPECT_EQ(cv::norm(session->mainScreenTexture()->image(), original, cv::NORM_INF), 0);
}

// A photo of the library whose file breaks off part way loads with progress and then fails: the
// alert says so, the screen stays dimmed over the photo shown before, and the bar under the top
// bar shows no progress, neither the stored fraction nor on screen.
// Launched with a photo larger than the screen as its current photo, the empty canvas may first
// show a reduced decode of it, never larger than the screen's pixels; the full-size photo then
// replaces it, and the canvas ends with the session's texture.
TEST_F(QVMainScreenPhotoOpeningTest, ALaunchShowsTheCurrentPhotoScreenSizedThenAtFullSize) {
    const cv::Size size(3000, 2000);
    const std::filesystem::path file = home.path() / "large.jpg";
    {
        cv::Mat photo = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR), large;
        cv::resize(photo, large, size, 0, 0, cv::INTER_CUBIC);
        ASSERT_TRUE(cv::imwrite(file.string(), large));
    }
    launchAndSettle();
    auto opened = QVHeadlessRun::openPhoto(*delegate, file);
    ASSERT_TRUE(opened.ok()) << opened.error().debugDescription();
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    qvtest::endApplicationRun(delegate);
    pf::Injector::setDefaultInjector(previousInjector);

    // The next start opens the photo into an empty canvas.
    delegate = std::make_shared<QVAppDelegate>();
    ASSERT_TRUE(delegate->applicationDidFinishLaunching().ok());
    auto screen = main();
    const double screenSide = 667 * 2;
    std::vector<cv::Size2d> beforeSession;
    // The canvas as it drew the reduced photo, the first time it showed one.
    std::shared_ptr<MVImage> reducedShown;
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            if (screen->session() && !screen->activeImageRequestOperation()) return true;
            if (!screen->session() && screen->mvView()->viewForContentCoordinates()) {
                beforeSession.push_back(screen->mvView()->contentSize());
                if (!reducedShown) reducedShown = screen->mvView()->snapshotView();
            }
            return false;
        },
        kSettleSeconds));
    ASSERT_FALSE(beforeSession.empty()) << "the reduced photo was never shown before the full-size one";
    for (const auto& shown : beforeSession) EXPECT_LE(std::max(shown.width, shown.height), screenSide);
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds).ok());
    // The device's pixel budget bounds the full-size photo, still well above the screen's size.
    const cv::Size2d full = screen->session()->mainScreenTexture()->size();
    EXPECT_GT(std::max(full.width, full.height), screenSide);
    EXPECT_NEAR(full.width / full.height, double(size.width) / size.height, 0.01);
    EXPECT_EQ(screen->mvView()->contentSize(), full);

    // The full-size photo takes the reduced one's place with no visible change: the canvas draws
    // the same picture, within 2 levels on average in each channel (the two are reduced by
    // different filters, so single pixels on edges differ more); a photo shifted, scaled, flipped
    // or coloured differently is tens of levels off.
    ASSERT_TRUE(reducedShown);
    const auto fullShown = screen->mvView()->snapshotView();
    ASSERT_TRUE(fullShown);
    const cv::Mat before = reducedShown->mat(), after = fullShown->mat();
    ASSERT_EQ(before.size(), after.size());
    ASSERT_EQ(before.type(), after.type());
    cv::Mat difference;
    cv::absdiff(before, after, difference);
    const cv::Scalar mean = cv::mean(difference);
    for (int channel = 0; channel < 3; ++channel) EXPECT_LE(mean[channel], 2.0) << "channel " << channel;
}

TEST_F(QVMainScreenPhotoOpeningTest, AFailedLoadLeavesNoProgressOnTheBar) {
    const std::filesystem::path libraryRoot = home.path() / "Library";
    std::filesystem::create_directories(libraryRoot / "Camera Roll");
    {
        std::ifstream in(qvtest::fixturePath("photos/building.jpg"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 10000u);
        std::ofstream(libraryRoot / "Camera Roll" / "broken.jpg", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    auto library = pf::PhotoLibrary::libraryWithRootDirectory(libraryRoot);
    ASSERT_TRUE(library.ok());
    pf::PhotoLibrary::setSharedPhotoLibrary(*library);
    QVPhotosAssetCache::setSharedCache(nullptr);
    const auto assets = (*library)->fetchAssetsWithOptions(nullptr)->objectsOfType<pf::PhotoAsset>();
    ASSERT_EQ(assets.size(), 1u);

    launchAndSettle();
    auto overlay = main()->progressOverlay();
    ASSERT_TRUE(overlay);
    main()->loadAsset(QVPhotosAsset::assetWithLocalIdentifier(assets.front()->localIdentifier()), true);
    std::shared_ptr<QVAlertViewController> alert;
    double largestProgress = 0;
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            largestProgress = std::max(largestProgress, overlay->progressAnimationBehavior()->progress());
            auto root = delegate->rootViewController();
            alert = std::dynamic_pointer_cast<QVAlertViewController>(root->presentedViewController());
            return alert && !alert->transitionCoordinator();
        },
        kSettleSeconds));
    // Animations of the bar and the dimming end.
    EXPECT_TRUE(qvtest::waitForStillScreen(kSettleSeconds)) << "the bar and the dimming come to rest";
    EXPECT_FALSE(main()->session());
    EXPECT_TRUE(main()->disableMainScreenInteraction());
    EXPECT_NEAR(overlay->dimmingView()->alpha(), 0.7, 1e-6) << "the screen stays dimmed";
    EXPECT_EQ(overlay->progressAnimationBehavior()->progress(), 0);
    EXPECT_EQ(overlay->progressView()->progress(), 0);
    EXPECT_EQ(overlay->progressView()->presentationProgress(), 0) << "largest progress seen " << largestProgress;
}

}  // namespace QVMainScreenPhotoOpeningTests_
}  // namespace
