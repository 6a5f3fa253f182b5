#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/features/objects/meme/QVMemeProcessor.h"
#include "app/features/objects/meme/QVMemeTextView.h"
#include "app/features/objects/meme/QVMemeViewController.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/graphics/Image.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVMemeRoadTest_ {

constexpr double kMemeSettleSeconds = 30;
constexpr long kMemeTextSection = 6;  // the features pane's Type, Decals, Meme
constexpr long kMemeRow = 2;

// The road a user walks on the launched application: Meme from the features pane with its two
// placeholders, a long press in the lower half typing the bottom caption, Top typed in the same
// editor, one confirm as one step, undo and redo, a smaller bottom caption, the result accepted as
// one session edit, and the edit found again after a restart.
class QVMemeRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVObjectsFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
        pf::Keyboard::shared().setCurrentInputMode(pf::TextInputMode{"en-US"});
    }
    void TearDown() override {
        quit();
        pf::Keyboard::shared().resetCurrentInputMode();
        qvtest::ApplicationRoadTest::TearDown();
    }
    static bool waitFor(const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kMemeSettleSeconds);
    }
    // A finger drawn sideways across the middle of the photo by `dx` points (left when negative),
    // once the canvas is at rest under it: the drag moves the chosen size's slider.
    static void dragAcrossCanvas(pf::TouchSynthesizer& touches, QVMemeViewController& screen, double dx) {
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*screen.mvView(), std::nullopt, kMemeSettleSeconds))
            << "the canvas is at rest under the finger";
        const pf::Point middle = qvtest::windowCentreOf(*screen.mvView());
        qvtest::dragFinger(touches, {{middle.x - dx / 2, middle.y}, {middle.x + dx / 2, middle.y}});
    }
    // The window as shown now, saved under the name.
    cv::Mat shoot(const std::string& name) {
        auto shot = delegate->window()->renderImage();
        EXPECT_TRUE(shot.ok());
        if (!shot.ok()) return {};
        qvtest::saveScreenshot((*shot)->mat(), name);
        return (*shot)->mat().clone();
    }
    // Where the editor's white text is drawn above the keyboard's toolbar (window points); the
    // photo lies dark and blurred under the editor, so only the text is this bright.
    std::optional<pf::Rect> typedInk(const cv::Mat& rgba, double keyboardTop) const {
        if (rgba.empty()) return std::nullopt;
        const double scale = rgba.cols / delegate->window()->bounds().width();
        const int rows = std::min(rgba.rows, int(keyboardTop * scale));
        cv::Mat white(rows, rgba.cols, CV_8U, cv::Scalar(0));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < rgba.cols; ++x) {
                const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
                if (p[0] > 235 && p[1] > 235 && p[2] > 235) white.at<uchar>(y, x) = 255;
            }
        std::vector<cv::Point> points;
        cv::findNonZero(white, points);
        if (points.size() < 50) return std::nullopt;
        const cv::Rect box = cv::boundingRect(points);
        return pf::Rect::make(box.x / scale, box.y / scale, box.width / scale, box.height / scale);
    }

};

TEST_F(QVMemeRoadTest, MemeOpensEditsUndoesAcceptsAndSurvivesARestart) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kMemeSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    const cv::Mat original = session->mainScreenTexture()->image();
    pf::TouchSynthesizer touches(delegate->window());
    auto root = delegate->rootViewController();
    auto screen = openFeatureRow<QVMemeViewController>(touches, kMemeTextSection, kMemeRow, kMemeSettleSeconds);
    ASSERT_TRUE(screen) << "the Meme row opens the meme screen";
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->topTextString(), "LONG PRESS TO EDIT");
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());
    // The feature's help tells the user what the captions say and what opens the editor below.
    auto tables = pf::Injector::defaultInjector()->get<QVLocalizationTables>();
    ASSERT_TRUE(tables);
    const auto help = tables->helpTable()->localizedString("HelpMeme.Tools");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->rfind("Long press a caption", 0), 0u) << *help;

    // A finger held in the lower half of the photo opens the editor on the bottom caption.
    auto canvas = screen->mvView();
    const pf::Rect bounds = canvas->bounds();
    const pf::Point lower = canvas->convertPointToView({bounds.midX(), bounds.minY() + 0.8 * bounds.height()}, nullptr);
    touches.touchDown(0, lower);
    auto view = screen->memeTextView();
    // Held until the editor opens with the keyboard up (a slow machine takes several frames).
    auto editorOpen = [&] {
        return waitFor([&] { return view->isFirstResponder() && pf::Keyboard::shared().isVisible(); });
    };
    EXPECT_TRUE(editorOpen());
    touches.touchUp(0);
    EXPECT_TRUE(editorOpen()) << "the editor stays open once the finger lifts";
    ASSERT_TRUE(view->isFirstResponder()) << "the long press opens the editor";
    EXPECT_FALSE(view->topButtonSelected()) << "the lower half means the bottom caption";
    EXPECT_EQ(view->text(), "") << "a placeholder is edited from an empty field";
    EXPECT_TRUE(pf::Keyboard::shared().isVisible());

    view->insertText("when the build");
    EXPECT_EQ(view->text(), "WHEN THE BUILD");
    // What is typed shows where its caption is on the photo, not at the top of the screen: the
    // bottom caption's text ends at the caption's bottom edge, or just above the keyboard's
    // toolbar where that covers the caption.
    const auto contentY = [&](double pixelY) {
        auto content = canvas->viewForContentCoordinates();
        return content->convertPointToView({0, pixelY / canvas->contentScaleFactor()}, nullptr).y;
    };
    const cv::Size2d photoSize = processor->input()->size();
    const double margin = 0.05 * std::min(photoSize.width, photoSize.height);
    const double keyboardTop = view->keyboardToolbar()->convertRectToView(view->keyboardToolbar()->bounds(), nullptr).minY();
    const double bottomCaptionEnd = std::min(contentY(photoSize.height - margin), keyboardTop);
    {
        // The typed text is drawn with a later frame.
        std::optional<pf::Rect> ink;
        EXPECT_TRUE(waitFor([&] {
            ink = typedInk(shoot("meme-typing-bottom"), keyboardTop);
            return ink && std::abs(ink->maxY() - bottomCaptionEnd) <= 24 && ink->minY() > keyboardTop / 2;
        })) << "the bottom caption's typed text is drawn at the caption";
        ASSERT_TRUE(ink) << "the typed text is drawn";
        EXPECT_NEAR(ink->maxY(), bottomCaptionEnd, 24) << "the bottom caption's text ends at the caption";
        EXPECT_GT(ink->minY(), keyboardTop / 2) << "the bottom caption's text is not at the top of the screen";
    }
    auto toolbar = view->keyboardToolbar();
    // The keyboard and its toolbar slide in over several frames (more of them on a slow machine):
    // each tap on the toolbar waits until its button is in place.
    ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*toolbar->topButton(), std::nullopt, kMemeSettleSeconds));
    qvtest::tapView(touches, *toolbar->topButton(), std::nullopt, 0);
    EXPECT_TRUE(waitFor([&] { return view->topButtonSelected(); })) << "the top button takes the top caption";
    EXPECT_TRUE(view->topButtonSelected());
    EXPECT_EQ(view->text(), "");
    view->insertText("finally passes");
    {
        std::optional<pf::Rect> ink;
        EXPECT_TRUE(waitFor([&] {
            ink = typedInk(shoot("meme-typing-top"), keyboardTop);
            return ink && std::abs(ink->minY() - contentY(margin)) <= 24;
        })) << "the top caption's typed text is drawn at the caption";
        ASSERT_TRUE(ink) << "the typed text is drawn";
        EXPECT_NEAR(ink->minY(), contentY(margin), 24) << "the top caption's text starts at the caption";
    }
    EXPECT_EQ(processor->topTextString(), "LONG PRESS TO EDIT") << "nothing applies before confirm";
    ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*toolbar->confirmButton(), std::nullopt, kMemeSettleSeconds));
    qvtest::tapView(touches, *toolbar->confirmButton());
    ASSERT_TRUE(waitFor([&] { return processor->bottomTextString() == "WHEN THE BUILD"; }));
    EXPECT_EQ(processor->topTextString(), "FINALLY PASSES");
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(screen->imageProcessorAtPassthroughState());

    // One step: undo brings both placeholders back, redo both captions.
    auto bar = screen->stateBar();
    auto captions = [&](const char* top, const char* bottom) {
        return processor->topTextString() == top && processor->bottomTextString() == bottom && qvtest::screenStill();
    };
    qvtest::tapStateBarButton(touches, *bar, QVStateBarItemUndo, kMemeSettleSeconds);
    EXPECT_TRUE(waitFor([&] { return captions("LONG PRESS TO EDIT", "LONG PRESS TO EDIT"); }))
        << "the undo brings both placeholders back";
    EXPECT_EQ(processor->topTextString(), "LONG PRESS TO EDIT");
    EXPECT_EQ(processor->bottomTextString(), "LONG PRESS TO EDIT");
    qvtest::tapStateBarButton(touches, *bar, QVStateBarItemRedo, kMemeSettleSeconds);
    EXPECT_TRUE(waitFor([&] { return captions("FINALLY PASSES", "WHEN THE BUILD"); }))
        << "the redo brings both captions";
    EXPECT_EQ(processor->topTextString(), "FINALLY PASSES");
    EXPECT_EQ(processor->bottomTextString(), "WHEN THE BUILD");

    // A smaller bottom caption from its slider.
    qvtest::chooseToolbarItems(*screen, touches, {"Size", "Size.Bottom Size"}, kMemeSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    dragAcrossCanvas(touches, *screen, -180);
    EXPECT_TRUE(waitFor([&] { return processor->memeBottomTextHeightFactor() < 0.9; }));
    EXPECT_LT(processor->memeBottomTextHeightFactor(), 0.9);
    EXPECT_DOUBLE_EQ(processor->memeTopTextHeightFactor(), 1);

    auto accept = screen->topBar()->acceptButton();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kMemeSettleSeconds))
        << "the accept button is at rest under the finger";
    qvtest::tapView(touches, *accept);
    ASSERT_TRUE(waitFor([&] { return !root->presentedViewController() && !main()->featureViewController(); }))
        << "the accepted screen goes away";
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Meme"));
    const cv::Mat edited = session->mainScreenTexture()->image();
    ASSERT_EQ(edited.size(), original.size());
    EXPECT_GT(qvtest::largestDifference(edited, original), 64) << "the captions are on the photo";
    const std::string project = session->project()->identifier();
    session.reset();
    view.reset();
    processor.reset();
    screen.reset();
    quit();

    launch();
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kMemeSettleSeconds).ok());
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), edited), 8);
}

// The placeholders never reach the photo: with only a size changed, accept hands over no edit.
TEST_F(QVMemeRoadTest, PlaceholdersAloneAreNoEditWhateverTheSizes) {
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kMemeSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    const auto stepsBefore = session->project()->editingSteps();
    pf::TouchSynthesizer touches(delegate->window());
    auto screen = openFeatureRow<QVMemeViewController>(touches, kMemeTextSection, kMemeRow, kMemeSettleSeconds);
    ASSERT_TRUE(screen) << "the Meme row opens the meme screen";
    qvtest::chooseToolbarItems(*screen, touches, {"Size", "Size.Top Size"}, kMemeSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    dragAcrossCanvas(touches, *screen, -80);
    EXPECT_TRUE(waitFor([&] { return screen->featureProcessor()->memeTopTextHeightFactor() < 1; }));
    ASSERT_LT(screen->featureProcessor()->memeTopTextHeightFactor(), 1);
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());
    auto accept = screen->topBar()->acceptButton();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kMemeSettleSeconds))
        << "the accept button is at rest under the finger";
    qvtest::tapView(touches, *accept);
    ASSERT_TRUE(waitFor([&] {
        return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController();
    })) << "the accepted screen goes away";
    EXPECT_EQ(session->project()->editingSteps(), stepsBefore) << "no edit of placeholders";
}

}  // namespace QVMemeRoadTest_
}  // namespace
