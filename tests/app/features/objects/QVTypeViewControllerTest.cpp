// The Type screen in an offscreen window over a real photograph: it opens with one text object in
// its first font; a long press opens the editor over a blur, whose alignment buttons follow the
// number of lines; confirming replaces the text as one step (cut at 1000 UTF-16 units, never
// inside a character) or deletes it; fonts restyle or add; Add copies the last deselected style.
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/feature/collections/QVFeatureMaskCategory.h"
#include "app/features/objects/QVTypeViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <string>
#include <unicode/unistr.h>
#include <unistd.h>

#include "MVEngine/gpu/MVTexture.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/objects/QVObjectInteractionFactory.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/features/objects/text/QVTextEditBehavior.h"
#include "app/features/objects/text/QVTypeTextView.h"
#include "app/interaction/facade/QVObjectInteractionDefaultFactory.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "app/vg/text/QVTypeFeaturesText.h"
#include "app/vg/text/QVVGText.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/widgets/VisualEffectView.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVTypeViewControllerTest_ {

// Binds the factory for object interactions to the default one, so these tests run with real
// interactions. The fixture adds it to the shared default injector and has to remove it again, as
// that injector outlives the test.
class TypeObjectModule : public pf::InjectorModule {
public:
    void configure() override { bind<QVObjectInteractionFactory>(std::make_shared<QVObjectInteractionDefaultFactory>()); }
};

// The screen, remembering the descriptions of what it undoes.
class RecordingTypeScreen : public QVTypeViewController {
public:
    using QVTypeViewController::QVTypeViewController;
    // Notes the description before passing the call on, so the screen still does its own work. An
    // undo without a description is stored as an empty string, which keeps one entry per undo and
    // the order newest first.
    void featureUndoBehaviorWillUndoWithDescription(QVFeatureUndoBehavior& behavior,
                                                    const std::optional<std::string>& description) override {
        undone.push_back(description.value_or(""));
        QVTypeViewController::featureUndoBehaviorWillUndoWithDescription(behavior, description);
    }
    std::vector<std::string> undone;
};

// Each test calls open() itself, drives the screen through its own callbacks and controls, and
// waits with settle() wherever a text is built by a request that finishes later.
class QVTypeScreenTest : public qvtest::FeatureScreenTest<RecordingTypeScreen> {
protected:
    // The classes are registered before the base fixture sets up. The module can follow it,
    // because the screen is not made until open().
    void SetUp() override {
        QVObjectsFeaturesRegisterClasses();
        qvtest::FeatureScreenTest<RecordingTypeScreen>::SetUp();
        pf::Injector::defaultInjector()->addModule(objectModule);
    }
    // The order matters: the editor lets go of the keyboard while the screen is alive, the base
    // fixture then takes the screen down, and only after that is the factory's module removed.
    void TearDown() override {
        if (screen && screen->textView()) screen->textView()->resignFirstResponder();
        advance(1);
        qvtest::FeatureScreenTest<RecordingTypeScreen>::TearDown();
        pf::Injector::defaultInjector()->removeModule(objectModule);
    }
    cv::Size photoSize() const override { return cv::Size(401, 301); }
    // Builds the screen over the fixture's session and puts it in a window with the default device
    // profile. Layout comes before the two frames, so the views have their sizes when the first
    // frames run.
    void open() {
        screen = std::make_shared<RecordingTypeScreen>(session);
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
        frame();
    }
    void frame() { advance(1.0 / 60); }
    // Runs the main loop until the screen has no request pending, for 20 seconds at most, and
    // returns false on a timeout, so callers assert the result. The extra frame lets the screen
    // take in what the finished request changed.
    bool settle() {
        const bool settled = pf::RunLoop::main()->runUntil([&] { return !screen->vgObjectRequestOperation(); }, 20);
        frame();
        return settled;
    }
    std::shared_ptr<QVVGFeatureProcessor> processor() const { return screen->featureProcessor(); }
    std::vector<std::shared_ptr<QVVGObjectModel>> models() const { return screen->objectModels(); }
    // Null both when nothing is selected and when the selected object is not a text, so tests
    // assert it before use.
    std::shared_ptr<QVVGText> selectedText() const { return std::dynamic_pointer_cast<QVVGText>(screen->selectedVGObject()); }
    // The index follows the order of the screen's models. at() throws when it is out of range, and
    // the result is null for an object that was not imported as text.
    std::shared_ptr<QVVGTextImportModel> importOf(std::size_t index) const {
        return std::dynamic_pointer_cast<QVVGTextImportModel>(models().at(index)->importModel());
    }
    // A long press on the selected text, as the selection behaviour reports it.
    void longPress() {
        // A failed ASSERT leaves only this helper, not the test that called it, but it still marks
        // the test as failed.
        auto active = processor()->vgObjectsHandler()->activeObject();
        ASSERT_TRUE(active);
        screen->objectLongPressBegan(active, pf::Point{10, 10});
        // The wait matters even when the press should open nothing: an editor that opened late
        // would be caught by the checks that follow.
        advance(pf::Keyboard::AnimationDuration + 0.05);
    }
    // Fires the button's own action, so the confirmation runs from the button through its delegate
    // to the screen. When the confirmation starts no request, settle() has nothing to wait for.
    void confirm() {
        screen->textView()->keyboardToolbar()->confirmButton()->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
        ASSERT_TRUE(settle());
    }
    // Empties the undo history and returns its length. Afterwards the screen stands at its
    // starting state, so a test calls this last or then checks that state; some ignore the count
    // and read the recorded descriptions instead.
    std::size_t undoSteps() {
        auto& undo = *screen->featureUndoBehavior();
        std::size_t steps = 0;
        while (undo.canUndo()) {
            EXPECT_TRUE(undo.undo().ok());
            ++steps;
        }
        return steps;
    }
    std::shared_ptr<TypeObjectModule> objectModule = std::make_shared<TypeObjectModule>();
};

// The Mask category paints the mask, always available on this screen: Wipe and Apply take the
// canvas for it with their brushes.
TEST_F(QVTypeScreenTest, TheMaskCategoryWipesAndApplies) {
    open();
    auto maskCategory = std::dynamic_pointer_cast<QVFeatureMaskCategory>(screen->model()->itemForKeyPath("Mask"));
    ASSERT_TRUE(maskCategory) << "no Mask category";
    ASSERT_TRUE(screen->maskBehavior());
    EXPECT_TRUE(screen->maskBehavior()->isEnabled());
    auto& bars = *screen->toolbarsViewController();
    // The category is selected before its items, so its tools are the ones on show when Wipe and
    // Apply are picked.
    bars.selectItem(maskCategory, true, true);
    for (const auto& [keyPath, mode] : {std::pair<const char*, std::uint64_t>{"Mask.Wipe", screen->wipeBrushMode()},
                                        std::pair<const char*, std::uint64_t>{"Mask.Apply", screen->applyBrushMode()}}) {
        bars.selectItem(screen->model()->itemForKeyPath(keyPath), true, true);
        // The mask behaviour must hold the canvas, or strokes would reach the text objects
        // instead. The brush mode then tells which of the two tools is active.
        EXPECT_EQ(screen->interactionBehavior()->activeBehavior(),
                  std::static_pointer_cast<QVFeatureInteractionProvider>(screen->maskBehavior()))
            << keyPath;
        EXPECT_EQ(screen->maskBehavior()->brushMode(), mode) << keyPath;
    }
}

TEST_F(QVTypeScreenTest, OpensWithOneSelectedTextInTheFirstFontAndKeepsItsPlace) {
    open();
    ASSERT_TRUE(processor());
    ASSERT_EQ(models().size(), 1u) << "exactly one initial text object";
    auto text = selectedText();
    ASSERT_TRUE(text) << "the initial text is selected";
    EXPECT_EQ(text->text().string(), qv_typeFeaturesDefaultText());
    // The line above compares two values from the program itself; this literal also pins the
    // wording the user sees.
    EXPECT_EQ(text->text().string(), "Long press to edit");
    EXPECT_EQ(importOf(0)->identifier(), "Arial");
    EXPECT_FALSE(screen->stateBar()->isItemHidden(QVStateBarItemAdd));
    EXPECT_FALSE(screen->imageProcessorAtPassthroughState());
    EXPECT_TRUE(screen->supportsCharacterSpacing());
    EXPECT_EQ(screen->objectSelectionHandler()->longPressMode(),
              std::uint64_t(QVObjectSelectionLongPressModeSelectedThenDeselected));
    ASSERT_TRUE(screen->initialSpatialModel());
    // The stored place is the render quad of where the text stands: 0.95 of its highlighting quad.
    const auto render = screen->insertionRegionProvider()->recommendedRenderQuadForHighlightingQuad(text->quad());
    for (int i = 0; i < 4; ++i) {
        // Stored models keep single precision.
        EXPECT_NEAR(screen->initialSpatialModel()->corners()[i].x, render->corners()[i].x, 1e-3);
        EXPECT_NEAR(screen->initialSpatialModel()->corners()[i].y, render->corners()[i].y, 1e-3);
    }
    // Taken before the text is moved, as the reference for the place that undo has to bring back.
    const MVQuadCorners first = text->quad()->corners();
    // The editor is built and hidden, its alignment buttons off, in the drawer mutex.
    auto editor = screen->textEditBehavior();
    EXPECT_TRUE(screen->textView()->isHidden());
    // A new toolbar has its buttons enabled, so it is the screen that switches them off: the
    // initial text is a single line.
    EXPECT_FALSE(screen->textView()->keyboardToolbar()->leftAlignButton()->isEnabled());
    const auto drawers = screen->mutuallyExclusiveDrawerBehaviors();
    EXPECT_EQ(drawers.back(), std::static_pointer_cast<QVDrawerBehavior>(editor));
    EXPECT_EQ(editor->overlayView()->superview(), screen->qv_containerView(9));
    EXPECT_EQ(screen->textView()->superview(), screen->qv_containerView(10));

    // Moved away and restored: undoing everything puts the initial text back where it stood.
    ASSERT_TRUE(QVQuadModel(MVQuadCorners{pf::Point{10, 10}, pf::Point{90, 10}, pf::Point{90, 40}, pf::Point{10, 40}})
                    .applyToVGObject(*text)
                    .ok());
    // The font change gives undo a step to go back over. The assertion on the number of steps
    // matters, since with none the comparison below would look at a text that nothing had
    // restored.
    screen->fontsItemSelected(screen->model()->itemForKeyPath("Fonts.Serif"));
    ASSERT_TRUE(settle());
    ASSERT_GT(undoSteps(), 0u);
    frame();
    ASSERT_EQ(models().size(), 1u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(models()[0]->spatialModel()->corners()[i].x, first[i].x, 1e-3);
        EXPECT_NEAR(models()[0]->spatialModel()->corners()[i].y, first[i].y, 1e-3);
    }
}

// Follows one session from the long press to the confirmation, then a second session without any
// change, and at the end counts what both left in the undo history.
TEST_F(QVTypeScreenTest, EditingTwoLinesEnablesAlignmentAndConfirmReplacesTheTextInOneStep) {
    open();
    longPress();
    auto view = screen->textView();
    auto toolbar = view->keyboardToolbar();
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_FALSE(screen->textEditBehavior()->overlayView()->isHidden());
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(),
              std::static_pointer_cast<QVFeatureInteractionProvider>(screen->textEditBehavior()));
    EXPECT_EQ(screen->mvView()->navigationMode(), QVTextEditBehavior::kEditingNavigationMode);
    EXPECT_EQ(view->text(), "") << "the default text opens an empty editor";
    EXPECT_TRUE(toolbar->centerAlignButton()->isSelected());
    EXPECT_FALSE(toolbar->centerAlignButton()->isEnabled());
    // The editor shows text at its own fixed 30 points, whatever size the object has. The check
    // after confirming relies on this number to prove that the size stays behind in the editor.
    EXPECT_DOUBLE_EQ(view->typingAttributes().font.pointSize(), 30);
    // The keyboard shows: the editor reaches down to its toolbar.
    EXPECT_GT(screen->keyboardHeight(), 0);
    window->layoutIfNeeded();
    // The editor starts at the top and ends where the keyboard begins. Layout is forced first,
    // because the frame follows the keyboard's height only then.
    EXPECT_NEAR(view->frame().height(), screen->view()->bounds().height() - screen->keyboardHeight(), 1e-6);
    EXPECT_DOUBLE_EQ(view->frame().minY(), 0);

    view->insertText("Hello");
    EXPECT_FALSE(toolbar->leftAlignButton()->isEnabled()) << "one line";
    view->insertText("\n");
    EXPECT_FALSE(toolbar->leftAlignButton()->isEnabled()) << "a trailing line break starts no line";
    view->insertText("W");
    EXPECT_TRUE(toolbar->leftAlignButton()->isEnabled()) << "two lines";
    // The first deletion removes "W" and leaves "Hello" with a trailing break, which counts as one
    // line; the second removes the break.
    view->deleteBackward();
    view->deleteBackward();
    EXPECT_FALSE(toolbar->leftAlignButton()->isEnabled()) << "back to one line";
    // Here the break and the second line arrive in one insertion, so the count of lines must come
    // from the whole text and not from single keystrokes.
    view->insertText("\nWorld");
    ASSERT_TRUE(toolbar->rightAlignButton()->isEnabled());
    toolbar->rightAlignButton()->sendActionsForControlEvents(pf::ControlEventTouchUpInside);

    confirm();
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_TRUE(screen->textEditBehavior()->overlayView()->isHidden());
    EXPECT_FALSE(screen->interactionBehavior()->activeBehavior()) << "the editor gives the canvas back";
    EXPECT_EQ(screen->mvView()->navigationMode(), 4u) << "to the selected text's own gestures";
    ASSERT_EQ(models().size(), 1u);
    auto text = selectedText();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text().string(), "Hello\nWorld");
    // The object stores alignment as a number: the right button pressed above gives 2, and left
    // gives 0 in the font test below.
    EXPECT_EQ(text->textAlignment(), 2);
    EXPECT_EQ(importOf(0)->identifier(), "Arial");
    EXPECT_NE(text->text().attributesAt(0).font.pointSize(), 30) << "the editor's size never reaches the object";
    EXPECT_EQ(importOf(0)->text(), std::optional<std::string>("Hello\nWorld"));

    // Confirming without a change records nothing.
    longPress();
    // Only the default text opens an empty editor. A text of the user's own comes back with its
    // line break and its alignment.
    EXPECT_EQ(view->text(), "Hello\nWorld");
    EXPECT_TRUE(toolbar->rightAlignButton()->isSelected());
    EXPECT_TRUE(toolbar->rightAlignButton()->isEnabled());
    confirm();
    // Two confirmations but one step: the second found nothing changed. Undoing that step also
    // returns the screen to its initial text for the checks below.
    EXPECT_EQ(undoSteps(), 1u) << "one replacement";
    frame();
    ASSERT_EQ(models().size(), 1u);
    // The initial object carries no characters in its import model; it shows the default text
    // because that value is missing.
    EXPECT_EQ(importOf(0)->text(), std::nullopt);
}

// The limit counts UTF-16 units, as the platform's strings do: an emoji whose two units straddle
// it is left out whole, so the stored text stays valid UTF-8.
TEST_F(QVTypeScreenTest, ConfirmKeepsAtMostAThousandUnitsAndNeverHalfACharacter) {
    open();
    // One character, four bytes in UTF-8 and two units in UTF-16, so bytes, units and characters
    // give three different counts.
    const std::string emoji = "\xF0\x9F\x98\x80";
    struct Case {
        std::string typed;
        std::string kept;
    };
    // The first case is simply one unit too long. In the second, 999 units and the emoji's two
    // make 1001, so the whole emoji goes and 999 remain. In the third, 998 and two make exactly
    // 1000, so the emoji stays and only the last "z" is cut.
    const std::vector<Case> cases = {
        {std::string(1001, 'x'), std::string(1000, 'x')},
        {std::string(999, 'y') + emoji, std::string(999, 'y')},
        {std::string(998, 'z') + emoji + "z", std::string(998, 'z') + emoji},
    };
    for (const auto& c : cases) {
        longPress();
        auto view = screen->textView();
        // From the second case on, the editor opens with the text kept by the case before, so it
        // is cleared first.
        view->setText("");
        view->insertText(c.typed);
        confirm();
        auto text = selectedText();
        ASSERT_TRUE(text);
        const std::string stored = importOf(0)->text().value_or("");
        // Wraps the editor made come in as line breaks, which count towards the limit: without
        // them the stored text is what was kept, or the start of it.
        std::string unbroken;
        for (char ch : stored)
            if (ch != '\n') unbroken += ch;
        // A prefix check: compare() gives 0 only when unbroken matches the start of c.kept, and it
        // also fails if unbroken is the longer of the two.
        EXPECT_EQ(c.kept.compare(0, unbroken.size(), unbroken), 0);
        const std::size_t breaks = stored.size() - unbroken.size();
        // Sizes are in bytes, and each break may push out a character of up to four. With one
        // break in the third case, 998 + 1 + 2 units exceed 1000 and the emoji goes: 998 bytes are
        // left of 1002, and 998 + 4 * 2 = 1006 still meets the bound.
        EXPECT_GE(unbroken.size() + 4 * (breaks + 1), c.kept.size())
            << "only about as many characters as breaks were added are left out";
        const icu::UnicodeString u = icu::UnicodeString::fromUTF8(stored);
        // length() counts UTF-16 units, the same measure as the limit, and includes the breaks.
        EXPECT_LE(u.length(), 1000);
        std::string back;
        u.toUTF8String(back);
        // ICU puts a replacement character where the bytes are malformed, so a character cut in
        // half would not come back equal.
        EXPECT_EQ(back, stored) << "valid UTF-8 that ICU reads back unchanged";
    }
}

TEST_F(QVTypeScreenTest, ConfirmingEmptyTextDeletesAndAddCopiesTheDeletedStyle) {
    open();
    screen->fontsItemSelected(screen->model()->itemForKeyPath("Fonts.Impact"));
    ASSERT_TRUE(settle());
    // Together with the font, the red fill marks the style, so the text added later can be
    // recognised as a copy of the deleted one.
    processor()->setFillColor(MVVector3{1, 0, 0});
    ASSERT_EQ(importOf(0)->identifier(), "Impact");
    longPress();
    screen->textView()->setText("");
    confirm();
    EXPECT_TRUE(models().empty());
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState()) << "no text left";
    EXPECT_FALSE(screen->selectedVGObject());

    screen->stateBarViewItemPressed(*screen->stateBar(), QVStateBarItemAdd);
    ASSERT_TRUE(settle());
    ASSERT_EQ(models().size(), 1u);
    auto text = selectedText();
    ASSERT_TRUE(text);
    EXPECT_EQ(importOf(0)->identifier(), "Impact") << "the deleted text's font";
    // Only the style is copied: the new text starts from the default characters, not from those of
    // the deleted text.
    EXPECT_EQ(text->text().string(), qv_typeFeaturesDefaultText());
    EXPECT_FLOAT_EQ(text->fillColor().x, 1);
    EXPECT_FLOAT_EQ(text->fillColor().y, 0);
    EXPECT_FALSE(screen->imageProcessorAtPassthroughState());

    // Add with a selection deselects it first and adds beside it.
    screen->stateBarViewItemPressed(*screen->stateBar(), QVStateBarItemAdd);
    ASSERT_TRUE(settle());
    // The first text is still there, so Add did not replace the selected one.
    EXPECT_EQ(models().size(), 2u);

    undoSteps();
    // Newest first: two additions, the deletion, and last the font change, since the oldest step
    // is announced as the starting point and not by its own name. Setting the fill colour directly
    // on the processor added no entry.
    EXPECT_EQ(screen->undone, (std::vector<std::string>{"Undo: Add text", "Undo: Add text", "Undo: Delete text", "Starting Point"}));
}

// Gives the text its own characters, alignment and stroke first, so that a font change which
// rebuilt it from defaults would show in one of them.
TEST_F(QVTypeScreenTest, FontsRestyleTheSelectedTextOrAddOne) {
    open();
    longPress();
    screen->textView()->insertText("One\nTwo");
    // Left is chosen because the initial text is centred, so an alignment lost in the font change
    // would be noticed.
    screen->textView()->selectButtonForAlignment(pf::TextAlignment::Left);
    confirm();
    processor()->setStrokeWidth(processor()->maxStrokeWidth() / 2);
    const double strokeWidth = selectedText()->strokeWidth();

    // The font it has already: nothing.
    screen->fontsItemSelected(screen->model()->itemForKeyPath("Fonts.Arial"));
    // No pending request means that the screen stopped before building a text, which is also why
    // there is no settle() here.
    EXPECT_FALSE(screen->vgObjectRequestOperation());
    screen->fontsItemSelected(screen->model()->itemForKeyPath("Fonts.Mono"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(models().size(), 1u);
    auto text = selectedText();
    ASSERT_TRUE(text);
    // The item's key and the face it names differ: "Fonts.Mono" stands for LiberationMono, and the
    // import model keeps the face.
    EXPECT_EQ(importOf(0)->identifier(), "LiberationMono");
    EXPECT_EQ(text->text().string(), "One\nTwo");
    EXPECT_EQ(text->textAlignment(), 0);
    EXPECT_DOUBLE_EQ(text->strokeWidth(), strokeWidth);

    // Nothing selected: a new text in the font with the default characters.
    screen->deselectSelectedVGObject();
    frame();
    screen->fontsItemSelected(screen->model()->itemForKeyPath("Fonts.Serif"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(models().size(), 2u);
    // The new text comes after the existing one in the list, so it is found at index 1.
    EXPECT_EQ(importOf(1)->identifier(), "LiberationSerif");
    EXPECT_EQ(selectedText()->text().string(), qv_typeFeaturesDefaultText());
    undoSteps();
    // The stroke width set on the processor adds no entry. The oldest step, the confirmed edit,
    // appears as the starting point.
    EXPECT_EQ(screen->undone, (std::vector<std::string>{"Undo: Add text", "Undo: Change font", "Starting Point"}));
}

TEST_F(QVTypeScreenTest, ALongPressWhileAnotherDrawerIsInUseOpensNothing) {
    open();
    auto editor = screen->textEditBehavior();
    // Switches the editor off directly, the same state the mutex puts it in while another drawer
    // is open.
    editor->setDrawerInteractionEnabled(false);
    longPress();
    EXPECT_TRUE(screen->textView()->isHidden());
    EXPECT_FALSE(screen->textView()->isFirstResponder());
    EXPECT_FALSE(screen->interactionBehavior()->activeBehavior());
    editor->setDrawerInteractionEnabled(true);

    // While an object is being moved, Add does nothing.
    screen->objectTransformationWillBegin();
    screen->objectTransformationBegan();
    // The transformation has begun and not ended, so Add must return without starting a request.
    // The count after the end shows that it was not merely put off.
    screen->addPressed();
    EXPECT_FALSE(screen->vgObjectRequestOperation());
    screen->objectTransformationEnded();
    EXPECT_EQ(models().size(), 1u);
}

// hb-view's rendering of the string in the face (HarfBuzz shaping, Cairo drawing FreeType's
// outlines) as an 8-bit coverage mask; empty when the tool is not installed.
cv::Mat typeHbViewCoverage(const pf::Font& font, const std::string& text, const qvtest::TemporaryDirectory& folder) {
    const auto png = folder.path() / "hb-view.png";
    // Opaque ink on a transparent ground makes the alpha channel the coverage itself. The viewer's
    // optional ligatures are switched off, so it sets the letters one by one.
    const std::string command = "hb-view --font-size=" + std::to_string(font.pointSize()) +
                                " --margin=0 --background=#00000000 --foreground=#000000ff --features=-liga,-clig -o '" +
                                png.string() + "' '" + font.filePath() + "' '" + text + "' 2>/dev/null";
    // A tool that is absent and one that fails look the same here: both give an empty matrix,
    // which the caller takes as a reason to skip.
    if (std::system(command.c_str()) != 0) return {};
    // Read unchanged, because the default way of reading drops the alpha channel.
    cv::Mat bgra = cv::imread(png.string(), cv::IMREAD_UNCHANGED);
    if (bgra.empty() || bgra.channels() != 4) return {};
    cv::Mat alpha;
    cv::extractChannel(bgra, alpha, 3);
    return alpha;
}

// A text typed into the editor and confirmed, in the serif font picked from the model, against
// hb-view setting the same string in the face that draws it: placed on the reference's ink box,
// its glyphs cover the same pixels, so neither the editor's font nor its size reached the
// object. Hebrew and Arabic typed the same way come out right to left, the Arabic joined.
TEST_F(QVTypeScreenTest, ATypedTextDrawsItsGlyphsWhereHarfBuzzsViewerDoes) {
    open();
    screen->fontsItemSelected(screen->model()->itemForKeyPath("Fonts.Serif"));
    ASSERT_TRUE(settle());
    qvtest::TemporaryDirectory folder("quarvel-type-hbview");
    // One string per script: Latin, Hebrew and Arabic. Each replaces the one before in the same
    // text object, so the editor is cleared first.
    for (const std::string characters : {"Typed on Quarvel", "שלום עולם", "مرحبا بالعالم"}) {
        SCOPED_TRACE(characters);
        longPress();
        screen->textView()->setText("");
        screen->textView()->insertText(characters);
        confirm();
        auto text = selectedText();
        ASSERT_TRUE(text);
        ASSERT_EQ(text->text().string(), characters);
        EXPECT_EQ(text->text().attributesAt(0).font.fontName(), "LiberationSerif");
        const auto& runs = text->lines()->lines().at(0).glyphRuns();
        ASSERT_EQ(runs.size(), 1u) << "one face draws it";
        // The face comes from the run and not from the text's attributes, because a script the
        // chosen font lacks is drawn by another face, and the reference must use the one that
        // really draws.
        const pf::Font face = runs[0].font();
        // Glyph 0 is a font's sign for a missing character, so any such index would mean that
        // boxes are drawn in place of letters.
        for (const MVVGGlyph& g : runs[0].glyphs()) EXPECT_NE(g.glyphIndex(), 0) << face.fontName();

        // The size of 96 only sets the resolution of the comparison, since the text is later
        // stretched onto the ink found here.
        const cv::Mat reference = typeHbViewCoverage(face.withSize(96), characters, folder);
        if (reference.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("hb-view (libharfbuzz-bin) is not installed");
        cv::Mat ink;
        cv::threshold(reference, ink, 127, 255, cv::THRESH_BINARY);
        const cv::Rect box = cv::boundingRect(ink);
        // Rules out a reference that is blank or nearly so, against which the comparison would say
        // little.
        ASSERT_GT(box.width, 300);
        // Works on a copy, so recolouring and placing it leave the screen's own text as it was for
        // the next string.
        auto placed = std::dynamic_pointer_cast<QVVGText>(text->copy());
        ASSERT_TRUE(placed);
        placed->setFillColor(MVVector3{0, 0, 0});
        // Checked before the text is placed: setting the quad stretches it to the box, which would
        // hide wrong proportions.
        EXPECT_NEAR(placed->aspectRatio(), static_cast<double>(box.width) / box.height, 0.05 * placed->aspectRatio());
        placed->setQuad(MVQuad::quadFromRect(pf::Rect::make(box.x, box.y, box.width, box.height)));
        // The texture has the size of the reference and starts transparent, so pixels at the same
        // place can be compared and its alpha holds the text alone.
        auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(reference.cols, reference.rows));
        texture->clearWithColor(MVVector4{0, 0, 0, 0});
        placed->renderIntoTexture(*texture, placed->quad(), 1);
        cv::Mat drawnAlpha, drawnInk;
        cv::extractChannel(texture->image(), drawnAlpha, 3);
        cv::threshold(drawnAlpha, drawnInk, 127, 255, cv::THRESH_BINARY);
        // Pixels inked in both images over pixels inked in either: 1 is a perfect match, and a
        // shift lowers the top while raising the bottom.
        const double both = cv::countNonZero(drawnInk & ink), either = cv::countNonZero(drawnInk | ink);
        EXPECT_GT(both / either, 0.9) << both << " of " << either;
        cv::Mat mismatch = drawnInk ^ ink, eroded;
        // Erosion with a 3 by 3 block removes differences thinner than three pixels, such as those
        // along outlines. What survives is a solid patch, as a misplaced or wrong glyph would
        // leave, and it may be at most 1% of the ink.
        cv::erode(mismatch, eroded, cv::Mat::ones(3, 3, CV_8U));
        EXPECT_LT(cv::countNonZero(eroded), 0.01 * either) << "no glyph drawn off its place";
    }
}

// The feature model, read by Python's plistlib beside our reader: the first category is the
// collection of fonts (its key gives the handler "fontsItemSelected:"), each item a text import
// model naming a face that is installed (not the default standing in); "Characters" and "Lines"
// drive the text spacing; the alignment buttons' six images are in the bundle.
TEST(QVTypeFeatureModelTest, FontsNameInstalledFacesAndTheSpacingItemsTheirKeys) {
    // The classes have to be registered before the plist is loaded, because the model names its
    // classes as strings.
    QVObjectsFeaturesRegisterClasses();
    const auto path = pf::Bundle::main().pathForResource("QVTypeFeatureModel", "plist");
    ASSERT_TRUE(path);
    auto feature = QVFeature::loadFeatureFromPlist(*path);
    ASSERT_TRUE(feature.ok()) << feature.error().localizedDescription();

    // Asks for plistlib itself and not just for python3, so a failure of the script further down
    // is a fault in the model and not in the tools.
    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("type_model");
    const std::string stem = (scratch.path() / "type_model").string();
    const std::string script = stem + ".py", out = stem + ".out";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // completely written before Python runs it. Any failed assert in it gives a non-zero exit, and
    // its output is two lines: the font names, then the two spacing key paths.
    std::ofstream(script) << "import plistlib, sys\n"
                             "m = plistlib.load(open(sys.argv[1], 'rb'))\n"
                             "assert m['key'] == 'QVTypeFeatureModel'\n"
                             "assert m['featureProcessorClass'] == 'QVVGFeatureProcessor'\n"
                             "assert m['hasObjectInteraction'] and m['hasUndoFunctionality'] and m['hasMaskMode']\n"
                             "fonts = m['categories'][0]\n"
                             "assert fonts['key'] == 'Fonts' and fonts['isOneOfManyCollection']\n"
                             "for i in fonts['items']:\n"
                             "    assert i['type'] == 'QVFeatureSelectableItem', i\n"
                             "    assert i['value']['type'] == 'QVVGTextImportModel', i\n"
                             "    assert i['value']['model']['type'] == 'QVVGObjectTypeText', i\n"
                             "items = {i['key']: i for c in m['categories'] for i in c.get('items', [])}\n"
                             "print(' '.join(i['value']['model']['identifier'] for i in fonts['items']))\n"
                             "print(items['Characters']['targetObjectValueKeyPath'], items['Lines']['targetObjectValueKeyPath'])\n";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + path->string() + " > " + out + " 2>&1").c_str()), 0);
    std::ifstream result(out);
    std::string fontsLine, spacing;
    std::getline(result, fontsLine);
    std::getline(result, spacing);
    EXPECT_EQ(spacing, "advancementFactor lineHeightFactor");
    std::istringstream names(fontsLine);
    std::vector<std::string> fonts;
    // Splits at spaces, which works because the names hold none; a name with a space would give
    // more entries than items and fail the size check below.
    for (std::string name; names >> name;) fonts.push_back(name);
    ASSERT_GE(fonts.size(), 2u);
    const auto& items = (*feature)->categories().front()->items();
    // Asserted before the loop, because both lists are read with the same index.
    ASSERT_EQ(items.size(), fonts.size());
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        EXPECT_TRUE(QVVGTextImportModel::fontExists(fonts[i])) << fonts[i];
        EXPECT_FALSE(pf::Font::withName(fonts[i], 12).isFallback()) << fonts[i];
        auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(items[i]);
        ASSERT_TRUE(selectable);
        auto import = selectable->value().objectAs<QVVGTextImportModel>();
        ASSERT_TRUE(import) << "our reader gives the text import model";
        // Python and the app's reader must agree name by name and in the same order, not just on
        // the number of fonts.
        EXPECT_EQ(import->identifier(), fonts[i]);
    }
    // Three alignments with two suffixes give the six names, for example "KeyboardIconLeftAlign"
    // and "KeyboardIconLeftAlignHighlighted". Each is checked both as a file in the bundle and
    // through the toolbar's own lookup, which builds the name from the same two parts.
    for (const char* alignment : {"Left", "Center", "Right"})
        for (const char* suffix : {"", "Highlighted"}) {
            const std::string name = std::string("KeyboardIcon") + alignment + "Align" + suffix;
            EXPECT_TRUE(pf::Bundle::main().pathForResource(name, "png")) << name;
            EXPECT_TRUE(QVTypeKeyboardToolbar::imageWithAlignment(alignment, suffix)) << name;
        }
}

}  // namespace QVTypeViewControllerTest_
}  // namespace
