// The type editor's parts in an offscreen window: the keyboard toolbar with its alignment and
// confirm buttons and their per-trait layout, the text view's alignment of the whole text, and the
// text edit behaviour with its blur, its interaction and its place in a drawer mutex.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "MVKit/MVColorVector.h"
#include "MVEngine/storage/MVImage.h"
#include "app/feature/behaviors/QVDrawerMutexBehavior.h"
#include "app/feature/behaviors/QVFeatureInteraction.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/features/objects/text/QVTextEditBehavior.h"
#include "app/features/objects/text/QVTextKeyboardConfirmButton.h"
#include "app/features/objects/text/QVTypeKeyboardToolbar.h"
#include "app/features/objects/text/QVTypeTextView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/VisualEffectView.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace QVTypeTextEditingTest_ {

// Both delegate roles sit in one object, so a test can pass the same pointer wherever an alignment
// or a confirmation delegate is wanted. Each press appends its name to calls, and a test compares
// the whole list, which catches a press that is reported twice or to the wrong role.
class Recorder : public pf::Object, public QVTypeAlignmentDelegate, public QVTypeConfirmationDelegate {
public:
    void leftAlignButtonPressed() override { calls.push_back("left"); }
    void centerAlignButtonPressed() override { calls.push_back("center"); }
    void rightAlignButtonPressed() override { calls.push_back("right"); }
    void typeConfirmButtonPressed() override { calls.push_back("confirm"); }
    std::vector<std::string> calls;
};

// Another drawer of the screen (a photo drawer, say), as the mutex sees it.
class OtherDrawer : public pf::Object, public QVDrawerBehavior {
    PF_CLASS(OtherDrawer, pf::Object)
public:
    bool isDrawerInteractionEnabled() const override { return enabled; }
    void setDrawerInteractionEnabled(bool e) override { enabled = e; }
    bool isDrawerInteractionInProgress() const override { return inProgress; }
    // The assignment runs inside changeValue so that observers of the key hear of it. The key must
    // be the one registered in describe(), or the mutex would not notice that this drawer became
    // busy.
    void setInProgress(bool value) {
        changeValue("drawerInteractionInProgress", [&] { inProgress = value; });
    }
    static void describe(pf::ClassDescription<OtherDrawer>& d) {
        d.property("drawerInteractionInProgress", &OtherDrawer::isDrawerInteractionInProgress);
    }
    bool enabled = true, inProgress = false;
};

// The window holds two full-size layers: overlayParent for the blur and editorParent for the text
// view. Because overlayParent is added first, it lies beneath, so the blur can never cover the
// text being edited.
class QVTypeTextEditingTest : public qvtest::UITest {
protected:
    void SetUp() override {
        QVObjectsFeaturesRegisterClasses();
        window->makeKeyAndVisible();
        window->setRootView(root);
        root->addSubview(overlayParent);
        root->addSubview(editorParent);
        overlayParent->setFrame(root->bounds());
        editorParent->setFrame(root->bounds());
    }
    // The text view gives up the keyboard while the window still exists, and a second of run time
    // lets the keyboard leave, so nothing of it reaches the next test. Tests that never call
    // makeTextView() leave textView null.
    void TearDown() override {
        if (textView) textView->resignFirstResponder();
        advance(1);
        UITest::TearDown();
    }
    // Presses the middle of the view through synthesized touches, so hit testing and the enabled
    // state count as they do for a user. The view must be laid out and at rest, since its place in
    // the window is read once, before the touch.
    void tap(const pf::View& view) {
        const pf::Rect r = view.convertRectToView(view.bounds(), nullptr);
        touches.tap({r.midX(), r.midY()});
        runLoop();
    }
    // The recorder becomes the confirmation delegate only; the view makes its own toolbar and acts
    // as that toolbar's alignment delegate. Keeping the view in the fixture is what lets
    // TearDown() dismiss the keyboard.
    std::shared_ptr<QVTypeTextView> makeTextView() {
        textView = QVTypeTextView::make(recorder);
        textView->setFrame(pf::Rect::make(0, 0, 375, 300));
        editorParent->addSubview(textView);
        return textView;
    }
    // Starts from left alignment, so a later change to right or centre is visible in the
    // attributes.
    static pf::TextAttributes attributes(const pf::Color& color) {
        pf::TextAttributes a;
        a.font = pf::Font::withName("Arial", 30);
        a.color = color;
        a.paragraphStyle.alignment = pf::TextAlignment::Left;
        return a;
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> root = pf::View::make();
    std::shared_ptr<pf::View> overlayParent = pf::View::make();
    std::shared_ptr<pf::View> editorParent = pf::View::make();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<QVTypeTextView> textView;
    // Has to stay below window: members are initialised in the order of their declaration, and
    // this one takes the window.
    pf::TouchSynthesizer touches{window};
};

TEST_F(QVTypeTextEditingTest, TheToolbarSelectsOneAlignmentAndPassesButtonsOn) {
    auto view = makeTextView();
    auto toolbar = view->keyboardToolbar();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(view->inputAccessoryView(), toolbar);
    EXPECT_EQ(toolbar->alignmentDelegate(), std::static_pointer_cast<QVTypeAlignmentDelegate>(view));
    EXPECT_EQ(toolbar->barStyle(), pf::BarStyle::Black);
    EXPECT_EQ(toolbar->bounds().height(), 40);
    EXPECT_EQ(view->autocorrectionType(), pf::TextAutocorrectionType::No);
    EXPECT_EQ(view->keyboardAppearance(), pf::KeyboardAppearance::Dark);
    EXPECT_TRUE(view->isHidden()) << "the edit behaviour shows it";
    const std::vector<std::shared_ptr<QVTypeAlignmentButton>> buttons = {
        toolbar->leftAlignButton(), toolbar->centerAlignButton(), toolbar->rightAlignButton()};
    for (const auto& button : buttons) {
        EXPECT_TRUE(button->isEnabled()) << "enabled right after creation";
        EXPECT_FALSE(button->isSelected()) << "none selected right after creation";
        EXPECT_TRUE(button->backgroundImageForState(pf::ControlStateNormal));
        EXPECT_TRUE(button->backgroundImageForState(pf::ControlStateSelected));
        // Two states sharing one image would pass the checks above, yet a user could not tell
        // which alignment is selected.
        EXPECT_NE(button->backgroundImageForState(pf::ControlStateNormal),
                  button->backgroundImageForState(pf::ControlStateSelected));
    }

    // The toolbar raised with the keyboard: the buttons are pressed as a user presses them.
    ASSERT_TRUE(view->becomeFirstResponder());
    // No edit behaviour takes part in this test, so the view has to be shown by hand.
    view->setHidden(false);
    // Waits a little past the end of the keyboard animation. tap() reads the buttons' positions,
    // and during the slide it would aim at places they are about to leave.
    advance(pf::Keyboard::AnimationDuration + 0.05);
    window->layoutIfNeeded();
    view->setText("one\ntwo");
    tap(*toolbar->rightAlignButton());
    EXPECT_FALSE(toolbar->leftAlignButton()->isSelected());
    EXPECT_FALSE(toolbar->centerAlignButton()->isSelected());
    EXPECT_TRUE(toolbar->rightAlignButton()->isSelected());
    EXPECT_EQ(view->textAlignment(), pf::TextAlignment::Right);
    // "one" and its line break take indices 0 to 3, so index 5 is the "w" of "two": the second
    // line is aligned too, not just the one at the start.
    EXPECT_EQ(view->attributedText().attributesAt(5).paragraphStyle.alignment, pf::TextAlignment::Right);
    // A second press must not act as a toggle, or the text would be left with no alignment
    // selected.
    tap(*toolbar->rightAlignButton());
    EXPECT_TRUE(toolbar->rightAlignButton()->isSelected()) << "pressing the selected button keeps it";
    tap(*toolbar->leftAlignButton());
    EXPECT_TRUE(toolbar->leftAlignButton()->isSelected());
    EXPECT_FALSE(toolbar->rightAlignButton()->isSelected());
    EXPECT_EQ(view->textAlignment(), pf::TextAlignment::Left);

    // Disabled buttons report nothing.
    view->disableAlignmentButtons();
    tap(*toolbar->centerAlignButton());
    EXPECT_TRUE(toolbar->leftAlignButton()->isSelected());
    EXPECT_EQ(view->textAlignment(), pf::TextAlignment::Left);
    view->enableAlignmentButtons();
    tap(*toolbar->centerAlignButton());
    EXPECT_EQ(view->textAlignment(), pf::TextAlignment::Center);

    EXPECT_TRUE(recorder->calls.empty()) << "the text view is the alignment delegate";
    tap(*toolbar->confirmButton());
    // Comparing the full list also proves that the earlier alignment presses left no entry in the
    // recorder.
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"confirm"});

    // Only left, centre and right are alignments of the editor; only the three buttons report.
    EXPECT_THROW(view->selectButtonForAlignment(pf::TextAlignment::Justified), MVInvalidArgumentException);
    EXPECT_THROW(toolbar->selectButtonForAlignment(pf::TextAlignment::Natural), MVInvalidArgumentException);
    // The stranger has the right class but is none of this toolbar's three buttons, so the toolbar
    // must check which button it was handed, not just its type.
    auto stranger = QVTypeAlignmentButton::make();
    EXPECT_THROW(toolbar->alignmentButtonPressed(*stranger), MVInvalidArgumentException);
    EXPECT_THROW((void)QVTypeKeyboardToolbar::make(nullptr, recorder), MVInvalidArgumentException);
    EXPECT_THROW((void)QVTypeKeyboardToolbar::make(recorder, nullptr), MVInvalidArgumentException);
}

// The toolbar is used alone here, without a text view or keyboard, so its frame is set by hand and
// only the window's screen decides the traits.
TEST_F(QVTypeTextEditingTest, ButtonsStandFartherApartHeldSidewaysAndOnATablet) {
    auto toolbar = QVTypeKeyboardToolbar::make(recorder, recorder);
    toolbar->setFrame(pf::Rect::make(0, 0, 375, 40));
    root->addSubview(toolbar);
    // Each button is 30 wide and the first starts at 10, so the second starts at 40 + gap and the
    // third at 70 + 2 * gap. A gap of 22 gives 62 and 114; a gap of 34 gives 74 and 138. The
    // confirm button is measured from the right edge instead: at width 375 it starts at 269.
    auto expectLayout = [&](double gap, double width, const std::string& what) {
        // Pending work from the change of screen or frame runs first, then layout is forced, so
        // the frames read below belong to the new traits.
        runLoop();
        window->layoutIfNeeded();
        const pf::Rect left = toolbar->leftAlignButton()->frame(), center = toolbar->centerAlignButton()->frame(),
                       right = toolbar->rightAlignButton()->frame(), confirm = toolbar->confirmButton()->frame();
        EXPECT_EQ(left, pf::Rect::make(10, 5, 30, 30)) << what;
        EXPECT_EQ(center, pf::Rect::make(40 + gap, 5, 30, 30)) << what;
        EXPECT_EQ(right, pf::Rect::make(70 + 2 * gap, 5, 30, 30)) << what;
        EXPECT_EQ(confirm, pf::Rect::make(width - 106, 0, 106, 40)) << what;
    };
    expectLayout(22, 375, "upright phone");

    pf::DeviceProfile sideways;
    sideways.screenSize = {667, 375};
    // The vertical size class is set along with the size, because a size alone does not say that
    // the phone lies sideways.
    sideways.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(sideways)));
    // The confirm button follows the toolbar's own right edge, so the width has to change with the
    // screen: 667 - 106 puts it at 561.
    toolbar->setFrame(pf::Rect::make(0, 0, 667, 40));
    expectLayout(34, 667, "phone held sideways");

    pf::DeviceProfile tablet;
    tablet.idiom = pf::UserInterfaceIdiom::Pad;
    tablet.screenSize = {768, 1024};
    tablet.horizontalSizeClass = pf::UserInterfaceSizeClass::Regular;
    tablet.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
    window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(tablet)));
    toolbar->setFrame(pf::Rect::make(0, 0, 768, 40));
    expectLayout(34, 768, "tablet");

    // Going back to the default profile shows that the gap is worked out anew from the current
    // traits and does not stay at 34 once it has widened.
    window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>()));
    toolbar->setFrame(pf::Rect::make(0, 0, 375, 40));
    expectLayout(22, 375, "upright again");
}

TEST_F(QVTypeTextEditingTest, TheConfirmButtonShowsTheLabelOverTheConfirmColours) {
    auto button = qv_confirmButtonWithSize(pf::Size{106, 40});
    EXPECT_EQ(button->frame(), pf::Rect::make(0, 0, 106, 40));
    EXPECT_EQ(button->titleForState(pf::ControlStateNormal), std::optional<std::string>("Done"));
    EXPECT_EQ(button->titleColorForState(pf::ControlStateNormal), qv_keyboardToolbarConfirmButtonTextColor());
    const std::vector<std::pair<std::uint32_t, pf::Color>> states = {
        {pf::ControlStateNormal, qv_keyboardToolbarConfirmButtonBackgroundColor()},
        {pf::ControlStateHighlighted, qv_keyboardToolbarConfirmButtonHighlightedBackgroundColor()}};
    // The background is a single pixel of plain colour, so reading pixel (0, 0) checks the whole
    // image. The size is asserted before the read, and a difference of 1 per channel allows for
    // rounding from fractions to bytes.
    for (const auto& [state, color] : states) {
        auto image = button->backgroundImageForState(state);
        ASSERT_TRUE(image);
        const cv::Mat pixels = MVImage::imageWithImage(image)->mat();
        ASSERT_EQ(pixels.size(), cv::Size(1, 1));
        const cv::Vec4b expected = mv_cvVector(color), actual = pixels.at<cv::Vec4b>(0, 0);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], 1) << "state " << state << ", channel " << c;
    }
    // If both colours were equal, the loop above would still pass while a press gave no visible
    // answer.
    EXPECT_NE(qv_keyboardToolbarConfirmButtonBackgroundColor(), qv_keyboardToolbarConfirmButtonHighlightedBackgroundColor());
    EXPECT_THROW((void)qv_confirmButtonImageForState(pf::ControlStateSelected), MVInvalidArgumentException);
}

TEST_F(QVTypeTextEditingTest, AlignmentActsOnTheWholeTextAndTheTypingAttributes) {
    auto view = makeTextView();
    // Empty text: only the typing attributes change, so the first typed characters are aligned.
    view->setTypingAttributes(attributes(pf::Color::white()));
    view->selectButtonForAlignment(pf::TextAlignment::Right);
    EXPECT_TRUE(view->attributedText().empty());
    EXPECT_EQ(view->typingAttributes().paragraphStyle.alignment, pf::TextAlignment::Right);
    EXPECT_TRUE(view->keyboardToolbar()->rightAlignButton()->isSelected());
    // The typed text goes in through insertText(), as from the keyboard, because that path takes
    // its attributes from the typing attributes; setAttributedText() brings its own.
    ASSERT_TRUE(view->becomeFirstResponder());
    view->insertText("typed");
    EXPECT_EQ(view->attributedText().attributesAt(0).paragraphStyle.alignment, pf::TextAlignment::Right);

    // Several lines in two colours: every line takes the alignment, the colours and fonts stay.
    pf::AttributedString text("first line\n", attributes(pf::Color::white()));
    text.append("second line", attributes(pf::Color::rgba(1, 0, 0)));
    view->setAttributedText(text);
    view->selectButtonForAlignment(pf::TextAlignment::Center);
    // The two parts differ only in colour, so exactly two runs must remain. One run would mean
    // that a colour was lost; more would mean that the alignment was applied piecemeal.
    ASSERT_EQ(view->attributedText().runs().size(), 2u);
    for (const auto& run : view->attributedText().runs()) {
        EXPECT_EQ(run.attributes.paragraphStyle.alignment, pf::TextAlignment::Center);
        EXPECT_EQ(run.attributes.font, pf::Font::withName("Arial", 30));
    }
    EXPECT_EQ(view->attributedText().runs()[0].attributes.color, pf::Color::white());
    EXPECT_EQ(view->attributedText().runs()[1].attributes.color, pf::Color::rgba(1, 0, 0));
    EXPECT_EQ(view->attributedText().string(), text.string());
    // The typing attributes follow as well, so characters typed after the change match the lines
    // already there.
    EXPECT_EQ(view->typingAttributes().paragraphStyle.alignment, pf::TextAlignment::Center);
}

TEST_F(QVTypeTextEditingTest, EditingShowsTheEditorAndTheBlurAndExcludesOtherDrawers) {
    auto view = makeTextView();
    auto behavior = QVVGTextEditBehavior::make(view, overlayParent);
    auto other = std::make_shared<OtherDrawer>();
    // The mutex watches both drawers: when one reports that it is in progress, the other is
    // disabled until it ends. The rest of the test plays this through in both directions.
    auto mutex = QVDrawerMutexBehavior::make({other, behavior});
    auto overlay = behavior->overlayView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->superview().get(), overlayParent.get());
    EXPECT_EQ(overlayParent->subviews().back(), overlay) << "the topmost view of its parent";
    EXPECT_EQ(overlay->effect(), std::optional<pf::BlurEffectStyle>(pf::BlurEffectStyle::Dark));
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_TRUE(behavior->isDrawerInteractionEnabled());
    EXPECT_FALSE(behavior->isDrawerInteractionInProgress());

    // The interaction: none while disabled, the same object once enabled again.
    auto interaction = behavior->interaction();
    ASSERT_TRUE(interaction);
    EXPECT_EQ(interaction->navigationMode(), QVTextEditBehavior::kEditingNavigationMode);
    EXPECT_TRUE(interaction->gestureRecognizers().empty());
    // From here the behaviour is disabled by the mutex, not by a direct call. It then offers no
    // interaction, and activateInteraction() returns without touching the view, the blur or the
    // progress flag.
    other->setInProgress(true);
    EXPECT_FALSE(behavior->isDrawerInteractionEnabled()) << "another drawer is in use";
    EXPECT_FALSE(behavior->interaction());
    behavior->activateInteraction();
    EXPECT_TRUE(view->isHidden()) << "editing does not start while another drawer is in use";
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_FALSE(behavior->isDrawerInteractionInProgress());
    // Resigning needs an editing session under way. The refused activation above started none, so
    // this throws.
    EXPECT_THROW(behavior->resignInteraction(), MVInvalidArgumentException);
    other->setInProgress(false);
    // The same pointer comes back, so disabling only withholds the interaction and does not
    // rebuild it.
    EXPECT_EQ(behavior->interaction(), interaction);

    behavior->activateInteraction();
    EXPECT_TRUE(behavior->isDrawerInteractionInProgress());
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(pf::Keyboard::shared().isVisible());
    EXPECT_EQ(pf::Keyboard::shared().accessoryView(), view->keyboardToolbar());
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_FALSE(other->isDrawerInteractionEnabled()) << "the other drawers are off while editing";
    // The mutex switches off the others but not the drawer in use; otherwise editing would disable
    // itself as soon as it began.
    EXPECT_TRUE(behavior->isDrawerInteractionEnabled());
    // The blur gets its frame from layout, so layout has to run before the frame is compared.
    window->layoutIfNeeded();
    EXPECT_EQ(overlay->frame(), overlayParent->bounds()) << "the blur covers its parent exactly";

    behavior->resignInteraction();
    EXPECT_FALSE(behavior->isDrawerInteractionInProgress());
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(pf::Keyboard::shared().isVisible());
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_TRUE(other->isDrawerInteractionEnabled());

    // The blur leaves its parent with the behaviour.
    mutex.reset();
    // The mutex was built with the behaviour, so it is dropped first. The local overlay pointer
    // keeps the blur alive, so its superview can still be read after the behaviour is gone.
    behavior.reset();
    EXPECT_FALSE(overlay->superview());
    EXPECT_THROW((void)QVTextEditBehavior::make(nullptr), MVInvalidArgumentException);
    EXPECT_THROW((void)QVVGTextEditBehavior::make(view, nullptr), MVInvalidArgumentException);
}

}  // namespace QVTypeTextEditingTest_
}  // namespace
