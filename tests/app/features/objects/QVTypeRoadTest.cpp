#include <gtest/gtest.h>

#include <filesystem>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/features/objects/QVTypeViewController.h"
#include "app/features/objects/text/QVTextEditBehavior.h"
#include "app/features/objects/text/QVTypeTextView.h"
#include "app/interaction/validation/QVTransformationValidator.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "app/vg/text/QVVGText.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVTypeRoadTest_ {

constexpr double kTypeSettleSeconds = 30;
constexpr long kTypeTextSection = 6;  // the features pane's Type, Decals, Meme

// The road a user walks on the launched application: Type from the features pane with its initial
// text, a long press on it, two typed lines aligned right and confirmed, another font, a second
// text from Add deleted again by confirming it empty, that deletion undone, the result accepted as
// one session edit, and the edit found again after a restart.
class QVTypeRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVObjectsFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }
    static bool waitFor(const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kTypeSettleSeconds);
    }
    // A finger held on the selected text: runs until the editor is open with the keyboard up (a
    // slow machine takes several frames to see the long press).
    static bool waitForEditor(QVTypeViewController& screen) {
        return waitFor([&] {
            return screen.textView() && screen.textView()->isFirstResponder() && !screen.textView()->isHidden() &&
                   pf::Keyboard::shared().isVisible();
        });
    }
};

TEST_F(QVTypeRoadTest, TypeOpensEditsUndoesAcceptsAndSurvivesARestart) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kTypeSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    const cv::Mat original = session->mainScreenTexture()->image();
    pf::TouchSynthesizer touches(delegate->window());
    tapFeatureRow(touches, kTypeTextSection, 0, kTypeSettleSeconds);
    auto root = delegate->rootViewController();
    ASSERT_TRUE(waitFor([&] {
        auto found = std::dynamic_pointer_cast<QVTypeViewController>(root->presentedViewController());
        return found && !found->transitionCoordinator() && found->initialSpatialModel();
    }));
    auto screen = std::dynamic_pointer_cast<QVTypeViewController>(root->presentedViewController());
    ASSERT_TRUE(screen) << "the Type row opens the type screen";
    auto text = [&] { return std::dynamic_pointer_cast<QVVGText>(screen->selectedVGObject()); };
    auto editorOpen = [&] { return waitForEditor(*screen); };
    ASSERT_EQ(screen->objectModels().size(), 1u);
    ASSERT_TRUE(text());
    EXPECT_EQ(text()->text().string(), "Long press to edit");

    // A finger held on the selected text opens the editor.
    auto longPressOn = [&](const QVVGObject& object) {
        const auto corners = object.quad()->corners();
        const pf::Point centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
        const pf::Point inView = convertPointFromContentToView(*screen->mvView(), centre);
        const pf::Point inWindow = screen->mvView()->convertPointToView(inView, nullptr);
        // Held as a user holds it: until the editor opens (a slow machine takes several frames).
        touches.touchDown(0, inWindow);
        EXPECT_TRUE(editorOpen());
        touches.touchUp(0);
        EXPECT_TRUE(editorOpen()) << "the editor stays open once the finger lifts";
    };
    longPressOn(*text());
    auto view = screen->textView();
    ASSERT_TRUE(view->isFirstResponder()) << "the long press opens the editor";
    ASSERT_FALSE(view->isHidden());
    EXPECT_TRUE(pf::Keyboard::shared().isVisible());
    EXPECT_EQ(view->text(), "");

    // Two lines typed, aligned right with the toolbar's button, confirmed with its Done.
    view->insertText("Quarvel");
    view->insertText("\n");
    view->insertText("Type road");
    auto toolbar = view->keyboardToolbar();
    ASSERT_TRUE(toolbar->rightAlignButton()->isEnabled());
    // The keyboard and its toolbar slide in over several frames (more of them on a slow machine):
    // each tap on the toolbar waits until its button is in place and what a finger there would touch.
    ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*toolbar->rightAlignButton(), std::nullopt, kTypeSettleSeconds));
    qvtest::tapView(touches, *toolbar->rightAlignButton(), std::nullopt, 0);
    EXPECT_TRUE(waitFor([&] { return toolbar->rightAlignButton()->isSelected(); }));
    EXPECT_TRUE(toolbar->rightAlignButton()->isSelected());
    ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*toolbar->confirmButton(), std::nullopt, kTypeSettleSeconds));
    qvtest::tapView(touches, *toolbar->confirmButton());
    ASSERT_TRUE(waitFor([&] { return text() && text()->text().string() == "Quarvel\nType road"; }));
    EXPECT_EQ(text()->textAlignment(), 2);
    EXPECT_TRUE(view->isHidden());

    // Another font from the toolbars.
    qvtest::chooseToolbarItems(*screen, touches, {"Fonts", "Fonts.Serif"}, kTypeSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([&] { return screen->objectModels().at(0)->importModel()->identifier() == "LiberationSerif"; }));
    ASSERT_TRUE(text());
    EXPECT_EQ(text()->text().string(), "Quarvel\nType road") << "a new font keeps the text";
    EXPECT_EQ(text()->textAlignment(), 2);

    // Add, then the new text confirmed empty: deleted.
    auto bar = screen->stateBar();
    qvtest::tapStateBarButton(touches, *bar, QVStateBarItemAdd, kTypeSettleSeconds);
    ASSERT_TRUE(waitFor([&] { return screen->objectModels().size() == 2u && text() && qvtest::screenStill(); }))
        << "the tap on Add brings a second text";
    EXPECT_EQ(text()->text().string(), "Long press to edit");
    longPressOn(*text());
    ASSERT_TRUE(view->isFirstResponder());
    EXPECT_EQ(view->text(), "") << "the placeholder is edited from an empty field, confirmed as it is";
    ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*toolbar->confirmButton(), std::nullopt, kTypeSettleSeconds));
    qvtest::tapView(touches, *toolbar->confirmButton());
    ASSERT_TRUE(waitFor([&] { return screen->objectModels().size() == 1u; }));

    // Undo brings the deleted text back, redo deletes it again, undo once more keeps it.
    auto press = [&](std::uint64_t item, std::size_t texts, const char* what) {
        qvtest::tapStateBarButton(touches, *bar, item, kTypeSettleSeconds);
        EXPECT_TRUE(waitFor([&] { return screen->objectModels().size() == texts && qvtest::screenStill(); })) << what;
    };
    press(QVStateBarItemUndo, 2u, "the undo brings the deleted text back");
    ASSERT_EQ(screen->objectModels().size(), 2u);
    press(QVStateBarItemRedo, 1u, "the redo deletes it again");
    ASSERT_EQ(screen->objectModels().size(), 1u);
    press(QVStateBarItemUndo, 2u, "the second undo brings it back");
    ASSERT_EQ(screen->objectModels().size(), 2u);

    auto accept = screen->topBar()->acceptButton();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kTypeSettleSeconds))
        << "the accept button is at rest under the finger";
    qvtest::tapView(touches, *accept);
    ASSERT_TRUE(waitFor([&] { return !root->presentedViewController() && !main()->featureViewController(); }))
        << "the accepted screen goes away";
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Type"));
    const cv::Mat edited = session->mainScreenTexture()->image();
    ASSERT_EQ(edited.size(), original.size());
    EXPECT_GT(qvtest::largestDifference(edited, original), 64) << "the texts are on the photo";
    const std::string project = session->project()->identifier();
    session.reset();
    view.reset();
    screen.reset();
    quit();

    launch();
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kTypeSettleSeconds).ok());
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), edited), 8);
}

// A line of 1000 characters typed into the editor and confirmed keeps the lines the editor
// wrapped it into: the accepted text breaks where the editor did, lies within the photo and
// within the gestures' limits, so a finger that drags it moves it like any other text.
TEST_F(QVTypeRoadTest, ALongTypedLineIsAcceptedAsTheEditorWrappedItWithinThePhoto) {
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kTypeSettleSeconds, *opened).ok());
    pf::TouchSynthesizer touches(delegate->window());
    tapFeatureRow(touches, kTypeTextSection, 0, kTypeSettleSeconds);
    auto root = delegate->rootViewController();
    ASSERT_TRUE(waitFor([&] {
        auto found = std::dynamic_pointer_cast<QVTypeViewController>(root->presentedViewController());
        return found && !found->transitionCoordinator() && found->initialSpatialModel();
    }));
    auto screen = std::dynamic_pointer_cast<QVTypeViewController>(root->presentedViewController());
    ASSERT_TRUE(screen);
    auto text = [&] { return std::dynamic_pointer_cast<QVVGText>(screen->selectedVGObject()); };
    ASSERT_TRUE(text());
    auto windowPointOfCentre = [&](const QVVGObject& object) {
        const pf::Point centre = object.quad()->center();
        return screen->mvView()->convertPointToView(convertPointFromContentToView(*screen->mvView(), centre), nullptr);
    };

    touches.touchDown(0, windowPointOfCentre(*text()));
    EXPECT_TRUE(waitForEditor(*screen));
    touches.touchUp(0);
    EXPECT_TRUE(waitForEditor(*screen)) << "the editor stays open once the finger lifts";
    auto view = screen->textView();
    ASSERT_TRUE(view->isFirstResponder()) << "the long press opens the editor";
    std::string line;
    while (line.size() < 1000) line += "Quarvel types a long line ";
    line.resize(1000);
    view->insertText(line);
    const std::vector<std::size_t> wraps = view->wrapPositions();
    ASSERT_GT(wraps.size(), 5u) << "the editor wraps the long line";
    const std::string accepted = QVTypeViewController::textWithLineBreaksAt(line, wraps);
    ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*view->keyboardToolbar()->confirmButton(), std::nullopt,
                                                       kTypeSettleSeconds));
    qvtest::tapView(touches, *view->keyboardToolbar()->confirmButton());
    ASSERT_TRUE(waitFor([&] { return text() && text()->text().string() == accepted; }));
    EXPECT_EQ(QVVGText::numberOfLinesInString(accepted), wraps.size() + 1);
    // The lines are the editor's: each accepted line is the text of one editor line, its trailing
    // space given to the break.
    std::string rejoined;
    for (char c : accepted) rejoined += c == '\n' ? ' ' : c;
    EXPECT_EQ(rejoined, line);

    const auto validator = screen->validator();
    ASSERT_TRUE(validator);
    const auto placed = text()->quad();
    const cv::Size2d photo = screen->mvView()->contentSize();
    for (const pf::Point corner : {placed->v0(), placed->v1(), placed->v2(), placed->v3()}) {
        EXPECT_GE(corner.x, -0.5) << "within the photo";
        EXPECT_LE(corner.x, photo.width + 0.5) << "within the photo";
        EXPECT_GE(corner.y, -0.5) << "within the photo";
        EXPECT_LE(corner.y, photo.height + 0.5) << "within the photo";
    }
    EXPECT_LE(placed->maximalEdgeLength(), validator->maximumRenderQuadEdgeLength());
    EXPECT_GE(placed->minimalEdgeLength(), kMinimumRenderQuadEdgeLength);
    EXPECT_EQ(validator->edgeValidityOfQuad(*placed), QVQuadEdgeValidityValid);
    // The keyboard has gone and nothing moves before the finger comes down on the text.
    ASSERT_TRUE(waitFor([&] { return !pf::Keyboard::shared().isVisible() && qvtest::screenStill(); }));

    // A finger drags it 80 points right and 40 down in small steps.
    const pf::Point start = windowPointOfCentre(*text());
    const pf::Point contentStart = placed->center();
    touches.touchDown(0, start);
    wait(0.1);
    for (int step = 1; step <= 20; ++step) {
        touches.touchMove(0, {start.x + 4 * step, start.y + 2 * step});
        wait(1.0 / 30);
    }
    touches.touchUp(0);
    const pf::Point expected = convertPointFromViewToContent(*screen->mvView(), screen->mvView()->convertPointFromView({start.x + 80, start.y + 40}, nullptr)) -
                               convertPointFromViewToContent(*screen->mvView(), screen->mvView()->convertPointFromView(start, nullptr));
    ASSERT_TRUE(waitFor([&] { return text() && !screen->objectTransformationInProgress(); }));
    EXPECT_TRUE(waitFor([&] {
        const pf::Point now = text()->quad()->center();
        return qvtest::screenStill() && now.x - contentStart.x > 0.5 * expected.x &&
               now.y - contentStart.y > 0.5 * expected.y;
    })) << "the dragged text comes to rest where the finger took it";
    const pf::Point contentEnd = text()->quad()->center();
    EXPECT_GT(contentEnd.x - contentStart.x, 0.5 * expected.x) << "the text moved right with the finger";
    EXPECT_GT(contentEnd.y - contentStart.y, 0.5 * expected.y) << "the text moved down with the finger";
    EXPECT_EQ(validator->edgeValidityOfQuad(*text()->quad()), QVQuadEdgeValidityValid);
}

// An emoji typed into a text: confirmed, it shows in colour on the photo where the text's picture
// of it lies, and after accept it is in the edited photo and in the step's stored image, the one
// the share screen saves, in colour (the grinning face's yellow) where the original has none.
TEST_F(QVTypeRoadTest, ATypedEmojiIsAColourPictureInTheAcceptedAndStoredPhoto) {
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kTypeSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    const cv::Mat original = session->mainScreenTexture()->image();
    pf::TouchSynthesizer touches(delegate->window());
    tapFeatureRow(touches, kTypeTextSection, 0, kTypeSettleSeconds);
    auto root = delegate->rootViewController();
    ASSERT_TRUE(waitFor([&] {
        auto found = std::dynamic_pointer_cast<QVTypeViewController>(root->presentedViewController());
        return found && !found->transitionCoordinator() && found->initialSpatialModel();
    }));
    auto screen = std::dynamic_pointer_cast<QVTypeViewController>(root->presentedViewController());
    ASSERT_TRUE(screen);
    auto text = [&] { return std::dynamic_pointer_cast<QVVGText>(screen->selectedVGObject()); };
    ASSERT_TRUE(text());
    const pf::Point centre = text()->quad()->center();
    touches.touchDown(0, screen->mvView()->convertPointToView(convertPointFromContentToView(*screen->mvView(), centre),
                                                              nullptr));
    EXPECT_TRUE(waitForEditor(*screen));
    touches.touchUp(0);
    EXPECT_TRUE(waitForEditor(*screen)) << "the editor stays open once the finger lifts";
    auto view = screen->textView();
    ASSERT_TRUE(view->isFirstResponder()) << "the long press opens the editor";
    const std::string typed = "Hi \xF0\x9F\x98\x80";
    view->insertText(typed);
    // A button of the keyboard's toolbar slides in with the keyboard (the text view makes room for
    // it): the finger goes down once the button is in place and nothing covers it.
    ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*view->keyboardToolbar()->confirmButton(), std::nullopt,
                                                       kTypeSettleSeconds));
    qvtest::tapView(touches, *view->keyboardToolbar()->confirmButton(), std::nullopt, 0);
    ASSERT_TRUE(waitFor([&] { return text() && text()->text().string() == typed; }));
    ASSERT_EQ(text()->frontLayer()->sublayers().size(), 1u) << "the emoji is a picture";
    // Where the picture lies on the photo, in content pixels.
    const auto pictureQuad = MVQuad::quadFromRect(text()->frontLayer()->sublayers()[0]->frame(), text()->quad());
    ASSERT_TRUE(pictureQuad);
    const cv::Size2d content = screen->mvView()->contentSize();

    auto accept = screen->topBar()->acceptButton();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kTypeSettleSeconds))
        << "the accept button is at rest under the finger";
    touches.tap(qvtest::windowCentreOf(*accept));
    ASSERT_TRUE(waitFor([&] { return !root->presentedViewController() && !main()->featureViewController(); }))
        << "the accepted screen goes away";
    auto stored = session->project()->editedImage();
    ASSERT_TRUE(stored.ok());
    const std::pair<const char*, cv::Mat> photos[] = {{"edited", session->mainScreenTexture()->image()},
                                                      {"stored", (*stored)->image()}};
    for (const auto& [what, photo] : photos) {
        SCOPED_TRACE(what);
        ASSERT_EQ(photo.size(), original.size());
        const cv::Rect area = qvtest::photoAreaUnderQuad(*pictureQuad, content, photo.size());
        ASSERT_GT(area.area(), 100) << "the emoji is large enough to see";
        auto yellow = [](const cv::Mat& rgba) {
            int count = 0;
            for (int y = 0; y < rgba.rows; ++y)
                for (int x = 0; x < rgba.cols; ++x) {
                    const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
                    count += p[0] > 180 && p[1] > 140 && p[2] < 110 && p[0] - p[2] > 100;
                }
            return count;
        };
        EXPECT_GT(yellow(photo(area)), 0.25 * area.area()) << "the face's yellow where the emoji lies";
        EXPECT_LT(yellow(original(area)), 0.02 * area.area()) << "none in the original";
    }
}

}  // namespace QVTypeRoadTest_
}  // namespace
