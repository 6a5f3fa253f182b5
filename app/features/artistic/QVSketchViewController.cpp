/*
 * Turns taps on the Sketch panel and strokes on the canvas into changes of the sketch processor.
 * The handlers registered in describe receive a panel item, read the texture name from its value,
 * put it on the processor and ask the view to render its content again. The processor's own
 * default is no paper, so the first paper of the model is put on when the processor is made, and
 * again after loading or a reset if the name is gone. During a stroke, processing is switched to
 * the screen, and the stroke's end switches it back and asks for one full render.
 */
#include "app/features/artistic/QVSketchViewController.h"

#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/artistic/QVSketchProcessor.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/Bundle.h"

namespace {
constexpr const char* kSketchPaperKeyPath = "Paper";

// Gives no name for a null item, an item that is not selectable or a value that is not a string,
// so the callers need only one check before they touch the processor.
std::optional<std::string> sketchItemName(const QVFeatureItemPtr& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    const std::string* name = selectable ? selectable->value().asString() : nullptr;
    if (!name) return std::nullopt;
    return *name;
}
}  // namespace

QVSketchViewController::QVSketchViewController(std::shared_ptr<QVSession> session,
                                               std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVBrushesBaseViewController(std::move(session), std::move(initialNavigationState)) {}

std::filesystem::path QVSketchViewController::modelPlistPath() const {
    // A missing resource gives an empty path here, not an error.
    return pf::Bundle::main().pathForResource("QVSketchFeatureModel", "plist").value_or("");
}

// A photo of 1001 x 667 gives 500.5 x 333.5 and so a canvas of 501 x 334. Rounding up also keeps a
// side of one pixel at 1, where truncation would give 0.
cv::Size QVSketchViewController::canvasSizeForInputSize(cv::Size2d inputSize) {
    return {static_cast<int>(std::ceil(inputSize.width * kCanvasScale)),
            static_cast<int>(std::ceil(inputSize.height * kCanvasScale))};
}

std::shared_ptr<MVTexture> QVSketchViewController::createCanvasTexture() {
    return MVTexture::textureWithSize(canvasSizeForInputSize(imageProcessorInputTexture()->size()),
                                      MVGLPixelFormat(MVGLPixelFormatR16Float), true);
}

void QVSketchViewController::viewDidLoad() {
    QVBrushesBaseViewController::viewDidLoad();
    // A paper name that is already set stays; only a processor without one gets the first paper.
    if (auto processor = sketchProcessor(); processor && !processor->paperTextureName()) selectFirstPaper();
}

void QVSketchViewController::selectFirstPaper() {
    auto processor = sketchProcessor();
    auto papers = std::dynamic_pointer_cast<QVFeatureItemCollection>(model()->itemForKeyPath(kSketchPaperKeyPath));
    // The empty check must come before front(), which is undefined on an empty vector. Whatever is
    // missing, the processor keeps the paper it has.
    if (!processor || !papers || papers->items().empty()) return;
    if (auto name = sketchItemName(papers->items().front())) processor->setPaperTextureName(name);
}

void QVSketchViewController::resetImageProcessor() {
    QVBrushesBaseViewController::resetImageProcessor();
    auto processor = sketchProcessor();
    if (!processor || processor->paperTextureName()) return;
    selectFirstPaper();
    // Worked out after the paper went on, because the paper name is part of the input model and
    // its default is no name.
    setImageProcessorAtDefaultState(processor->defaultInputModel() == processor->inputModel());
}

std::shared_ptr<MVImageProcessor> QVSketchViewController::createImageProcessor() {
    auto processor =
        std::make_shared<QVSketchProcessor>(imageProcessorInputTexture(), canvasTexture(), featureTexture(), maskTexture());
    // The paper is set on the local processor directly. selectFirstPaper reaches the processor
    // through imageProcessor(), which cannot be this one before it is returned.
    auto papers = std::dynamic_pointer_cast<QVFeatureItemCollection>(model()->itemForKeyPath(kSketchPaperKeyPath));
    if (papers && !papers->items().empty()) {
        if (auto name = sketchItemName(papers->items().front())) processor->setPaperTextureName(name);
    }
    return processor;
}

// Null when there is no processor or it is of another class, so each caller checks the result.
std::shared_ptr<QVSketchProcessor> QVSketchViewController::sketchProcessor() const {
    return std::dynamic_pointer_cast<QVSketchProcessor>(imageProcessor());
}

void QVSketchViewController::paperItemSelected(const QVFeatureItemPtr& item) {
    auto processor = sketchProcessor();
    auto name = sketchItemName(item);
    // The return for the paper in use comes before the rotation is touched, so a turned paper
    // keeps its angle when it is chosen again.
    if (!processor || !name || processor->paperTextureName() == name) return;
    processor->setPaperTextureName(name);
    processor->setPaperRotation(QVSketchPaperRotation(QVSketchPaperRotation0));
    mvView()->setNeedsDisplayContent();
}

void QVSketchViewController::paperItemToggled(const QVFeatureItemPtr&) {
    auto processor = sketchProcessor();
    if (!processor) return;
    // There is no next value after the last quarter turn, and the fallback closes the circle: 0,
    // 90, 180, 270, then 0 again.
    const auto next = processor->paperRotation().enumWithNextValue();
    processor->setPaperRotation(next ? *next : QVSketchPaperRotation(QVSketchPaperRotation0));
    mvView()->setNeedsDisplayContent();
}

void QVSketchViewController::strokesItemSelected(const QVFeatureItemPtr& item) {
    auto processor = sketchProcessor();
    auto name = sketchItemName(item);
    if (!processor || !name || processor->sketchTextureName() == name) return;
    processor->setSketchTextureName(name);
    mvView()->setNeedsDisplayContent();
}

// Darken and lighten make the same call; the selected item alone decides which brush is taken up.
void QVSketchViewController::darkenSelected() { brushesItemSelected(selectedItem()); }
void QVSketchViewController::darkenDeselected() { setMode(kModeNone); }
void QVSketchViewController::lightenSelected() { brushesItemSelected(selectedItem()); }
void QVSketchViewController::lightenDeselected() { setMode(kModeNone); }

void QVSketchViewController::clearBrushesSelected() {
    const float v = kNeutralCanvasValue;
    canvasBehavior()->clearWithColor(MVVector4{v, v, v, v}, true);
    mvView()->setNeedsDisplayContent();
}

void QVSketchViewController::canvasBehaviorResetToInitialState(QVCanvasBehavior& behavior) {
    const float v = kNeutralCanvasValue;
    // The same fill as the clear item's, but with false for the flag: this is the canvas's
    // starting state and no step for the user to undo.
    behavior.clearWithColor(MVVector4{v, v, v, v}, false);
}

void QVSketchViewController::canvasBehaviorStrokeStarted(QVCanvasBehavior&) { setProcessToScreen(true); }

void QVSketchViewController::canvasBehaviorStrokeChangedRotatedRects(QVCanvasBehavior&,
                                                                     const std::vector<std::shared_ptr<MVRotatedRect>>&) {
    mvView()->setNeedsDisplay();
}

void QVSketchViewController::canvasBehaviorStrokeEnded(QVCanvasBehavior&) {
    // The screen mode must end before the content is requested, so that this render goes to the
    // feature texture again.
    setProcessToScreen(false);
    mvView()->setNeedsDisplayContent();
}

void QVSketchViewController::describe(pf::ClassDescription<QVSketchViewController>& d) {
    using C = QVSketchViewController;
    // An object of another class becomes a null item, which sketchItemName turns into no name, so
    // the handlers then do nothing.
    auto item = [](const std::shared_ptr<pf::Object>& object) { return std::dynamic_pointer_cast<QVFeatureItem>(object); };
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVSketchViewController>(session, navigationState);
        });
    // Names ending in a colon take the item as their argument, the others take none. The strings
    // are looked up by name, so a renamed method must keep its string.
    d.handler("paperItemSelected:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.paperItemSelected(item(o)); });
    d.handler("paperItemToggled:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.paperItemToggled(item(o)); });
    d.handler("strokesItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.strokesItemSelected(item(o)); });
    d.handler("darkenSelected", [](C& c) { c.darkenSelected(); });
    d.handler("darkenDeselected", [](C& c) { c.darkenDeselected(); });
    d.handler("lightenSelected", [](C& c) { c.lightenSelected(); });
    d.handler("lightenDeselected", [](C& c) { c.lightenDeselected(); });
    d.handler("clearBrushesSelected", [](C& c) { c.clearBrushesSelected(); });
}
