/*
 * Runs caption editing on working copies, topText_ and bottomText_, that reach the image processor
 * in one step. A long press or a menu handler first sets the text view's top-button flag;
 * useMemeTextEditBehavior then loads both copies, fills the view and activates the edit behaviour.
 * Typing is written back to the copy the flag selects, and confirming hands both to the processor.
 * The editor is made on first request, so layout code that may run earlier tests
 * memeTextEditBehavior_ first. Keyboard changes re-constrain the editor, and the layout pass that
 * follows puts the text back over its caption.
 */
#include "app/features/objects/meme/QVMemeViewController.h"

#include <algorithm>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/features/objects/meme/QVMemeProcessor.h"
#include "app/features/objects/meme/QVMemeTextView.h"
#include "app/features/objects/text/QVTextEditBehavior.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"

QVMemeViewController::QVMemeViewController(std::shared_ptr<QVSession> session,
                                           std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

QVMemeViewController::~QVMemeViewController() = default;

// --- The screen's life.

std::filesystem::path QVMemeViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVMemeFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVMemeViewController::createImageProcessor() {
    return std::make_shared<QVMemeProcessor>(imageProcessorInputTexture(), featureTexture());
}

std::shared_ptr<QVMemeProcessor> QVMemeViewController::featureProcessor() const {
    // Null while there is no processor or it is of another type, so the callers here test the
    // result before using it.
    return std::dynamic_pointer_cast<QVMemeProcessor>(imageProcessor());
}

std::string QVMemeViewController::defaultMemeText() {
    return QVMemeProcessor::defaultMemeText();
}

std::string QVMemeViewController::playbackDescriptionForChangingText() {
    auto injector = pf::Injector::defaultInjector();
    // Without an injector or registered tables a fresh set is made, and a missing translation
    // falls back to the English key, so the undo step still gets a description.
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    return tables->defaultTable()->localizedString("Change text").value_or("Change text");
}

void QVMemeViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();
    // The recognizer is a member of this screen, so a handler holding a strong pointer would keep
    // the screen alive through its own member.
    std::weak_ptr<QVMemeViewController> weak = self<QVMemeViewController>();
    longPressRecognizer_ = pf::LongPressGestureRecognizer::make();
    longPressRecognizer_->addTarget(self<QVMemeViewController>(), [weak](pf::GestureRecognizer& recognizer) {
        if (auto screen = weak.lock()) screen->longPress(recognizer);
    });
    longPressRecognizer_->setDelegate(self<QVMemeViewController>());
    mvView()->addGestureRecognizer(longPressRecognizer_);
}

void QVMemeViewController::viewDidAppear(bool animated) {
    QVFeatureViewController::viewDidAppear(animated);
    std::weak_ptr<QVMemeViewController> weak = self<QVMemeViewController>();
    // The layout helper stores this callback inside the screen, hence the weak pointer here too.
    // Following starts on appearing and stops on disappearing.
    editorLayout_.followKeyboard([weak] {
        if (auto screen = weak.lock()) screen->updateViewConstraints();
    });
}

void QVMemeViewController::viewWillDisappear(bool animated) {
    QVFeatureViewController::viewWillDisappear(animated);
    editorLayout_.stopFollowingKeyboard();
}

void QVMemeViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVFeatureViewController::traitCollectionDidChange(previous);
    updateViewConstraints();
}

void QVMemeViewController::viewDidLayoutSubviews() {
    QVFeatureViewController::viewDidLayoutSubviews();
    // Tests the member, not memeTextView(), because that call would build the editor in the middle
    // of a layout pass.
    if (memeTextEditBehavior_) placeMemeTextAtCaption(memeTextView()->topButtonSelected());
}

std::vector<std::shared_ptr<QVDrawerBehavior>> QVMemeViewController::mutuallyExclusiveDrawerBehaviors() const {
    auto drawers = QVFeatureViewController::mutuallyExclusiveDrawerBehaviors();
    // The framework asks while the screen is built; the editor is made then.
    drawers.push_back(const_cast<QVMemeViewController*>(this)->memeTextEditBehavior());
    return drawers;
}

bool QVMemeViewController::imageProcessorAtPassthroughState() const {
    auto processor = featureProcessor();
    // A yes from the processor settles it; a no still leaves the base class to decide.
    if (processor && processor->atPassthroughState()) return true;
    return QVFeatureViewController::imageProcessorAtPassthroughState();
}

void QVMemeViewController::acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>& texture) {
    // Placeholders only: nothing of this screen belongs in the photo, whatever the sizes.
    auto processor = featureProcessor();
    // Passes the texture on with false and returns, so the base class's handling of an edit does
    // not run.
    if (processor && processor->atPassthroughState()) {
        if (auto d = delegate()) d->featureViewControllerAcceptedChanges(*this, texture, false);
        return;
    }
    QVFeatureViewController::acceptChangesWithEditedTexture(texture);
}

// --- Editing.

const std::shared_ptr<QVVGTextEditBehavior>& QVMemeViewController::memeTextEditBehavior() {
    if (memeTextEditBehavior_) return memeTextEditBehavior_;
    auto view = QVMemeTextView::make(self<QVMemeViewController>());
    view->setDelegate(self<QVMemeViewController>());
    qv_addSubview(view, kTextEditorContainer);
    memeTextEditBehavior_ = QVVGTextEditBehavior::make(view, qv_containerView(kTextEditorOverlayContainer));
    // Must follow the assignment: updateViewConstraints returns while memeTextEditBehavior_ is
    // null and would leave the new view unconstrained.
    updateViewConstraints();
    return memeTextEditBehavior_;
}

std::shared_ptr<QVMemeTextView> QVMemeViewController::memeTextView() {
    // Builds the editor if it does not exist yet, so code that must not create it has to test
    // memeTextEditBehavior_ first.
    auto view = std::dynamic_pointer_cast<QVMemeTextView>(memeTextEditBehavior()->textView());
    MVAssert(view, "[self.memeTextEditBehavior.textView isKindOfClass:[QVMemeTextView class]]");
    return view;
}

void QVMemeViewController::longPress(pf::GestureRecognizer& recognizer) {
    // A long press goes on reporting states while the finger moves and lifts. Acting on Began
    // alone opens the editor once per press and keeps later states from reloading the copies.
    if (recognizer.state() != pf::GestureRecognizer::State::Began) return;
    auto canvas = mvView();
    if (!canvas) return;
    auto contentView = canvas->viewForContentCoordinates();
    const pf::Point location = recognizer.locationInView(contentView.get());
    // The location is in view points, the input's size in pixels. A press at y 300 with scale 2
    // becomes 600, which on an input 1000 pixels high lies below the middle at 500 and picks the
    // bottom caption. The choice comes before the editor opens, as opening reads the flag.
    selectCaptionForContentY(location.y * canvas->contentScaleFactor());
    useMemeTextEditBehavior();
}

void QVMemeViewController::selectCaptionForContentY(double y) {
    auto input = imageProcessorInputTexture();
    // Without an input half is 0, so a y of 0 or more picks the bottom caption. A y exactly on the
    // middle does the same.
    const double half = input ? input->size().height / 2 : 0;
    memeTextView()->setTopButtonSelected(y < half);
}

void QVMemeViewController::useMemeTextEditBehavior() {
    auto behavior = memeTextEditBehavior();
    auto processor = featureProcessor();
    // Returning here leaves the working copies and the view's text as they were.
    if (!behavior->isDrawerInteractionEnabled() || !processor) return;
    const std::string placeholder = defaultMemeText();
    // Both copies are loaded, not just the selected one, because the toolbar can switch captions
    // and confirming writes both. If the top still holds the placeholder and the bottom holds
    // "HI", the copies become "" and "HI".
    topText_ = processor->topTextString() == placeholder ? std::string() : processor->topTextString();
    bottomText_ = processor->bottomTextString() == placeholder ? std::string() : processor->bottomTextString();
    auto view = memeTextView();
    // The text goes in before activation, so the editor does not appear with the caption of an
    // earlier session.
    view->setMemeText(view->topButtonSelected() ? topText_ : bottomText_);
    interactionBehavior()->setActiveBehavior(behavior);
    updateViewConstraints();
    placeMemeTextAtCaption(view->topButtonSelected());
}

void QVMemeViewController::topTextSelected() {
    memeTextView()->setTopButtonSelected(true);
    useMemeTextEditBehavior();
}

void QVMemeViewController::bottomTextSelected() {
    memeTextView()->setTopButtonSelected(false);
    useMemeTextEditBehavior();
}

void QVMemeViewController::memeTopButtonPressed() {
    // What was typed for the other caption is already in its copy through textViewDidChange, so
    // replacing the view's text loses nothing.
    memeTextView()->setMemeText(topText_);
    // The toolbar selects the button after telling the screen: the caption is named here.
    placeMemeTextAtCaption(true);
}

void QVMemeViewController::memeBottomButtonPressed() {
    memeTextView()->setMemeText(bottomText_);
    placeMemeTextAtCaption(false);
}

// Keeps the selected caption's copy equal to the view after each edit. The conditional yields a
// reference, so the assignment lands in the member itself. The text is then placed again, since
// its height may have changed.
void QVMemeViewController::textViewDidChange(pf::TextView& textView) {
    auto view = memeTextView();
    MVParameterAssert(&textView == view.get(), "textView == self.memeTextView");
    (view->topButtonSelected() ? topText_ : bottomText_) = view->text();
    placeMemeTextAtCaption(view->topButtonSelected());
}

void QVMemeViewController::memeConfirmButtonPressed() {
    // Opening the editor while both captions are placeholders gives two empty copies. Confirming
    // without typing must not write those over the placeholders.
    if (!(topText_.empty() && bottomText_.empty())) replaceMemeTexts();
    interactionBehavior()->setActiveBehavior(nullptr);
    deselectSelectedItem();
}

void QVMemeViewController::replaceMemeTexts() {
    auto processor = featureProcessor();
    if (!processor) return;
    // Checked before the transaction opens, so confirming captions that match the processor's adds
    // no undo step.
    if (processor->topTextString() == topText_ && processor->bottomTextString() == bottomText_) return;
    const std::string description = playbackDescriptionForChangingText();
    auto undo = processorUndoBehavior();
    // Both setters run inside one transaction, so a single undo restores both captions. Without an
    // undo behaviour the texts are still applied, just not recorded.
    if (undo) undo->beginTransactionWithUndoDescription(description);
    processor->setTopTextString(topText_);
    processor->setBottomTextString(bottomText_);
    if (undo) undo->endTransactionWithRedoDescription(description);
    // Compares the whole input model after the texts are set, so other changed values also keep
    // the screen from counting as default.
    setImageProcessorAtDefaultState(processor->defaultInputModel() == processor->inputModel());
    if (auto canvas = mvView()) canvas->setNeedsDisplayContent();
}

bool QVMemeViewController::gestureRecognizerShouldRecognizeSimultaneously(pf::GestureRecognizer& a,
                                                                          pf::GestureRecognizer& b) {
    // Lets the long press run beside the canvas's other recognizers; a pair without it gets no.
    return &a == longPressRecognizer_.get() || &b == longPressRecognizer_.get();
}

// --- Keyboard and layout.

void QVMemeViewController::updateViewConstraints() {
    // Keyboard and trait changes can arrive before the editor or the screen's view exists.
    if (!memeTextEditBehavior_ || !isViewLoaded()) return;
    editorLayout_.constrain(view(), memeTextEditBehavior_->textView());
}

void QVMemeViewController::placeMemeTextAtCaption(bool topCaption) {
    // Moves the text by changing the container's top inset; the text view's own frame stays with
    // updateViewConstraints.
    if (!memeTextEditBehavior_ || !isViewLoaded()) return;
    auto text = memeTextView();
    auto canvas = mvView();
    auto input = imageProcessorInputTexture();
    if (!canvas || !input) return;
    auto content = canvas->viewForContentCoordinates();
    const double scale = canvas->contentScaleFactor();
    // The scale is a divisor below. Written as a negation, the test also turns away NaN.
    if (!content || !(scale > 0)) return;
    // The captions' edges in content pixels, as the processor places them, then in the editor.
    const double width = input->size().width, height = input->size().height;
    // Pixels are divided by the scale to give view points. With a margin of 40, a height of 1000
    // and scale 2, the caption edges lie at y 20 and 480 before conversion to the editor.
    const double margin = QVMemeProcessor::kMarginFactor * std::min(width, height);
    const double captionTop = content->convertPointToView({0, margin / scale}, text.get()).y;
    const double captionBottom = content->convertPointToView({0, (height - margin) / scale}, text.get()).y;
    constexpr double kEdge = 8;
    const double textHeight = text->textRect().height();
    // std::clamp needs its upper bound to be at least its lower one. Text 320 high in a view 300
    // high would give -28; the maximum raises it to 8, so the text starts at the top edge.
    const double lowest = std::max(kEdge, text->bounds().height() - kEdge - textHeight);
    // With a view 300 high, text 60 high and a caption bottom at 500, behind the keyboard, the
    // bottom edge is held at 292 and the top becomes 232.
    const double top = topCaption ? captionTop : std::min(captionBottom, text->bounds().height() - kEdge) - textHeight;
    pf::EdgeInsets inset = text->textContainerInset();
    inset.top = std::clamp(top, kEdge, lowest);
    // This method also runs from viewDidLayoutSubviews, so setting an unchanged inset again could
    // keep prompting layout passes.
    if (inset == text->textContainerInset()) return;
    text->setTextContainerInset(inset);
    // The inset has just moved the text, so the caret or selection is brought back into view.
    text->scrollRangeToVisible(text->selectedRange());
}

void QVMemeViewController::describe(pf::ClassDescription<QVMemeViewController>& d) {
    using C = QVMemeViewController;
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVMemeViewController>(session, navigationState);
        });
    // Handlers are registered under strings, so renaming a C++ method does not rename its handler.
    d.handler("topTextSelected", [](C& c) { c.topTextSelected(); });
    d.handler("bottomTextSelected", [](C& c) { c.bottomTextSelected(); });
}
