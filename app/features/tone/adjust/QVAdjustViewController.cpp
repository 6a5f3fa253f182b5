/*
 * Runs the adjust screen: a curves editor laid over the canvas and a grey picker for white
 * balance. Selecting a curve item sets the active curve, which picks a row of the channel table
 * and so the points, colours and histogram on show. Edits in the curves view are copied into the
 * processor, the content is redrawn, and the histogram is recounted once the whole content has
 * been drawn. Point edits and grey samples run between the begin and end of an undo transaction,
 * so the processor must be changed between those two calls.
 */
#include "app/features/tone/adjust/QVAdjustViewController.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "platform/foundation/Bundle.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVAdjustViewController::QVAdjustViewController(std::shared_ptr<QVSession> session,
                                               std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

std::filesystem::path QVAdjustViewController::modelPlistPath() const {
    // A missing resource gives an empty path, not an error.
    return pf::Bundle::main().pathForResource("QVAdjustFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVAdjustViewController::createImageProcessor() {
    return std::make_shared<QVAdjustProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
}

std::shared_ptr<QVAdjustProcessor> QVAdjustViewController::featureProcessor() const {
    // Null when the screen has no image processor or one of another class, which is why the
    // callers test the result.
    return std::dynamic_pointer_cast<QVAdjustProcessor>(imageProcessor());
}

void QVAdjustViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();
    // Hiding the editor is also what first builds it. Building reads the processor's curves and
    // lays the view over mvView, and the sampler takes the processor's input texture, so both
    // steps follow the base's loading.
    hideCurves();
    createColorSamplingBehavior();
}

// --- Curves.

namespace {
// Holds what differs between the four curves, so the update methods need no switch: the item's key
// path, the getter of the points, the two colours and the histogram getter. The rows below must
// keep the order of the curve constants.
struct QVAdjustCurveChannel {
    const char* keyPath;
    const pf::Dictionary& (QVCurvesControlPoints::*points)() const;
    pf::Color (*curveColor)();
    pf::Color (*histogramColor)();
    cv::Mat_<float> (QVAdjustProcessor::*histogram)();
};

// Indexed by activeCurve − 1.
const QVAdjustCurveChannel kQVAdjustCurveChannels[] = {
    {"Tools.Curves.All", &QVCurvesControlPoints::greyControlPoints, qv_adjustGreyCurveColor,
     qv_adjustGreyHistogramColor, &QVAdjustProcessor::greyHistogram},
    {"Tools.Curves.Red", &QVCurvesControlPoints::redControlPoints, qv_adjustRedCurveColor,
     qv_adjustRedHistogramColor, &QVAdjustProcessor::redHistogram},
    {"Tools.Curves.Green", &QVCurvesControlPoints::greenControlPoints, qv_adjustGreenCurveColor,
     qv_adjustGreenHistogramColor, &QVAdjustProcessor::greenHistogram},
    {"Tools.Curves.Blue", &QVCurvesControlPoints::blueControlPoints, qv_adjustBlueCurveColor,
     qv_adjustBlueHistogramColor, &QVAdjustProcessor::blueHistogram},
};

// Gives null for a value outside CurveAll … CurveBlue, which callers take as nothing to show.
// CurveAll maps to row 0 and CurveBlue to row 3.
const QVAdjustCurveChannel* qvAdjustCurveChannel(unsigned curve) {
    if (curve < QVAdjustViewController::CurveAll || curve > QVAdjustViewController::CurveBlue) return nullptr;
    return &kQVAdjustCurveChannels[curve - 1];
}

std::string qvAdjustCurvesTitle() {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    // Without an injector or tables the key itself serves as the title.
    return tables ? (*tables->featuresTable())["Adjust.Curves"] : std::string("Adjust.Curves");
}
}  // namespace

const std::shared_ptr<QVCurvesView>& QVAdjustViewController::curvesView() {
    if (curvesView_) return curvesView_;
    curvesView_ = QVCurvesView::make();
    // The background is fully transparent, so the photo stays visible behind the curves.
    curvesView_->setBackgroundColor(qv_adjustWidgetBackgroundColor().withAlpha(0));
    // This pointer aims at the delegate base but shares ownership with the controller.
    // shared_from_this() needs a controller already held by a shared_ptr, so this method must not
    // be reached from the constructor.
    curvesView_->setDelegate(std::shared_ptr<QVCurvesViewDelegate>(shared_from_this(), this));
    if (auto processor = featureProcessor(); processor && processor->controlPoints())
        curvesView_->setControlPoints(processor->controlPoints()->greyControlPoints());
    qv_addSubview(curvesView_, 1);
    // Edge to edge with the canvas, whatever the container's own layout.
    if (mvView()) {
        // The status carries the first failure along: when this step fails, the constraints are
        // not activated and the fallback below runs.
        pf::Status placed = curvesView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        if (placed)
            placed = pf::LayoutConstraint::activate({
                curvesView_->leftAnchor().constraintEqualTo(mvView()->leftAnchor()),
                curvesView_->rightAnchor().constraintEqualTo(mvView()->rightAnchor()),
                curvesView_->topAnchor().constraintEqualTo(mvView()->topAnchor()),
                curvesView_->bottomAnchor().constraintEqualTo(mvView()->bottomAnchor()),
            });
        if (!placed) {
            MVLogError("Curves editor layout: %s", placed.error().description().c_str());
            (void)curvesView_->setTranslatesAutoresizingMaskIntoConstraints(true);
            // The fallback copies the canvas's frame as it is now, with autoresizing masks turned
            // back on above so that the view is placed by its frame.
            curvesView_->setFrame(mvView()->frame());
        }
    }
    return curvesView_;
}

void QVAdjustViewController::showCurves() {
    // The editor and the state bar take turns: showing one hides the other, here and in
    // hideCurves.
    curvesView()->setHidden(false);
    if (stateBar()) stateBar()->setHidden(true);
}

void QVAdjustViewController::hideCurves() {
    curvesView()->setHidden(true);
    if (stateBar()) stateBar()->setHidden(false);
    activeCurve_ = CurveNone;
}

void QVAdjustViewController::setActiveCurve(unsigned curve) {
    // Set before the updates below, which look up their channel by it. The count comes before the
    // histogram view because that view only reads the last counts. Choosing CurveNone stops here
    // and leaves the view's contents as they were.
    activeCurve_ = curve;
    if (curve == CurveNone) return;
    processHistogram();
    updateHistogramView();
    updateCurvesView();
}

void QVAdjustViewController::curveSelected(unsigned curve) {
    // The view gets its points, colours and histogram before it is shown, so the previous curve
    // does not appear first.
    setActiveCurve(curve);
    showCurves();
}

void QVAdjustViewController::curveDeselected() {
    activeCurve_ = CurveNone;
    hideCurves();
}

void QVAdjustViewController::updateCurvesView() {
    const QVAdjustCurveChannel* channel = qvAdjustCurveChannel(activeCurve_);
    auto processor = featureProcessor();
    if (!channel || !processor || !processor->controlPoints()) return;
    curvesView()->setControlPoints(((*processor->controlPoints()).*(channel->points))());
    curvesView()->setCurveColor(channel->curveColor());
}

void QVAdjustViewController::updateHistogramView() {
    const QVAdjustCurveChannel* channel = qvAdjustCurveChannel(activeCurve_);
    auto processor = featureProcessor();
    if (!channel || !processor) return;
    // Partly transparent, so the photo shows through the histogram.
    curvesView()->setHistogramColor(channel->histogramColor().withAlpha(0.75));
    curvesView()->setHistogramValues(((*processor).*(channel->histogram))());
}

void QVAdjustViewController::updateHistogramValuesAndView() {
    processHistogram();
    updateHistogramView();
}

void QVAdjustViewController::processHistogram() {
    auto processor = featureProcessor();
    if (!processor) return;
    // Screen frames draw with the screen pass and leave the full-size output as it was: the
    // output the histogram counts is brought up to what the screen shows first.
    static_cast<void>(featureTexture());
    processor->processHistogram();
}

void QVAdjustViewController::updateProcessorCurves() {
    auto processor = featureProcessor();
    if (!processor || activeCurve_ == CurveNone || activeCurve_ > CurveBlue) return;
    // Held by value, so the current curves stay alive while their replacement is built and set.
    // The defaults step in when the processor has none.
    const auto current = processor->controlPoints() ? processor->controlPoints() : processor->defaultControlPoints();
    pf::Dictionary red = current->redControlPoints(), green = current->greenControlPoints(),
                   blue = current->blueControlPoints(), grey = current->greyControlPoints();
    // The view holds just the one curve being edited; the other three are carried over unchanged.
    // The processor then finds a single channel that differs and recomputes only that one.
    pf::Dictionary edited = curvesView()->controlPoints();
    switch (activeCurve_) {
        case CurveAll:
            grey = std::move(edited);
            break;
        case CurveRed:
            red = std::move(edited);
            break;
        case CurveGreen:
            green = std::move(edited);
            break;
        // The guard at the top lets only CurveAll … CurveBlue through, so this case is CurveBlue.
        default:
            blue = std::move(edited);
            break;
    }
    // The order is red, green, blue, grey, with grey last although CurveAll comes first among the
    // constants. All four have the same type, so the compiler would not notice a swap.
    processor->setControlPoints(std::make_shared<QVCurvesControlPoints>(std::move(red), std::move(green),
                                                                        std::move(blue), std::move(grey)));
}

bool QVAdjustViewController::isCurvesItem(const QVFeatureItemPtr& item) {
    if (!item) return false;
    const std::string keyPath = item->keyPath();
    // Items are recognised by key path, so the table's paths must match those of the feature model
    // exactly.
    for (const auto& channel : kQVAdjustCurveChannels)
        if (keyPath == channel.keyPath) return true;
    return false;
}

void QVAdjustViewController::itemReset(const QVFeatureItemPtr& item) {
    if (!isCurvesItem(item)) {
        QVFeatureViewController::itemReset(item);
        return;
    }
    // The reset goes through the view: it receives the default points, and updateProcessorCurves
    // reads them back into the active curve. With no curve active the processor is left alone.
    curvesView()->setControlPoints(QVAdjustProcessor::defaultControlPointValues());
    updateProcessorCurves();
    setNeedsHistogramUpdate();
    if (mvView()) mvView()->setNeedsDisplayContent();
}

std::string QVAdjustViewController::playbackDescriptionForAddingPoint() {
    // All four curves share one title, so the text does not say which of them was edited.
    return qv_fillPlaybackFormat(qv_localizedPlaybackText("%@: Add point"), qvAdjustCurvesTitle());
}

std::string QVAdjustViewController::playbackDescriptionForRemovingPoint() {
    return qv_fillPlaybackFormat(qv_localizedPlaybackText("%@: Remove point"), qvAdjustCurvesTitle());
}

std::string QVAdjustViewController::playbackDescriptionForMovingPoint() {
    return qv_fillPlaybackFormat(qv_localizedPlaybackText("%@: Move point"), qvAdjustCurvesTitle());
}

void QVAdjustViewController::mvViewUpdateContentInRect(MVView& view, const cv::Rect2d& rect) {
    // The base draws first, so the histogram below counts the new output and not the one before
    // it.
    QVFeatureViewController::mvViewUpdateContentInRect(view, rect);
    const cv::Size2d content = view.contentSize();
    // Only an update of the whole content may trigger a recount. For a content of 4000 × 3000, a
    // rectangle of 2000 × 1500 leaves the flag set and the recount waits for a later full update.
    // The comparison is exact, so a rectangle off by a fraction does not count as whole.
    const bool wholeContent = rect.x == 0 && rect.y == 0 && rect.width == content.width && rect.height == content.height;
    if (wholeContent && shouldUpdateHistogram_) {
        // With no active curve this counts but shows nothing. Clearing the flag then loses
        // nothing, as setActiveCurve counts afresh.
        updateHistogramValuesAndView();
        shouldUpdateHistogram_ = false;
    }
}

void QVAdjustViewController::beginCurvesTransaction(const std::string& undoDescription) {
    // The undo text is given when a transaction opens and the redo text when it closes, so each
    // begin needs its matching end. Without an undo behaviour both calls do nothing and the edit
    // still takes effect.
    if (processorUndoBehavior()) processorUndoBehavior()->beginTransactionWithUndoDescription(undoDescription);
}

void QVAdjustViewController::endCurvesTransaction(const std::string& redoDescription) {
    if (processorUndoBehavior()) processorUndoBehavior()->endTransactionWithRedoDescription(redoDescription);
}

void QVAdjustViewController::curvesViewWillAddControlPoint(QVCurvesView&) {
    // Undoing an added point reads as removing one.
    beginCurvesTransaction(playbackDescriptionForRemovingPoint());
}

void QVAdjustViewController::curvesViewDidAddControlPoint(QVCurvesView&) {
    // The new curve has to reach the processor before the transaction ends below, or the change
    // would fall outside the undo step.
    updateProcessorCurves();
    setNeedsHistogramUpdate();
    if (mvView()) mvView()->setNeedsDisplayContent();
    endCurvesTransaction(playbackDescriptionForAddingPoint());
}

void QVAdjustViewController::curvesViewControlPointMovementBegan(QVCurvesView&) {
    // Opened before the first move alters the processor, so the whole drag, however many moves it
    // has, lies in one transaction.
    beginCurvesTransaction(playbackDescriptionForMovingPoint());
    setProcessToScreen(true);
}

void QVAdjustViewController::curvesViewControlPointMoved(QVCurvesView&) {
    // Each move updates the curve but does not ask for a recount; that waits until the drag ends.
    updateProcessorCurves();
    if (!mvView()) return;
    // With screen processing each move only redraws the visible rectangle straight to the screen.
    if (supportsScreenProcessing())
        mvView()->setNeedsDisplay();
    else
        mvView()->setNeedsDisplayContent();
}

void QVAdjustViewController::curvesViewControlPointMovementEnded(QVCurvesView&) {
    // Screen processing goes off before the redraw is requested, so that the content itself is
    // processed again and the recount has a full update to follow. The curve is not written here,
    // because the last move already did that.
    setProcessToScreen(false);
    setNeedsHistogramUpdate();
    if (mvView()) mvView()->setNeedsDisplayContent();
    // Undoing a move is itself a move, so the undo and redo texts are the same.
    endCurvesTransaction(playbackDescriptionForMovingPoint());
}

void QVAdjustViewController::curvesViewWillRemoveControlPoint(QVCurvesView&) {
    beginCurvesTransaction(playbackDescriptionForRemovingPoint());
}

void QVAdjustViewController::curvesViewDidRemoveControlPoint(QVCurvesView&) {
    updateProcessorCurves();
    setNeedsHistogramUpdate();
    if (mvView()) mvView()->setNeedsDisplayContent();
    endCurvesTransaction(playbackDescriptionForRemovingPoint());
}

void QVAdjustViewController::createColorSamplingBehavior() {
    // The unadjusted photo: a sample reads the colour the white balance corrects.
    auto processor = featureProcessor();
    // Without a feature processor the sampler reads the screen's own input texture instead.
    colorSamplingBehavior_ = QVColorSamplingBehavior::make(processor ? processor->processor()->inputTexture()
                                                                     : imageProcessorInputTexture());
    colorSamplingBehavior_->setDelegate(std::shared_ptr<QVColorSamplingBehaviorDelegate>(shared_from_this(), this));
}

void QVAdjustViewController::pickGraySelected() {
    // The sampler is built once when the view loads; selecting the item only makes it the active
    // behaviour, and deselecting clears that again.
    if (interactionBehavior()) interactionBehavior()->setActiveBehavior(colorSamplingBehavior_);
}

void QVAdjustViewController::pickGrayDeselected() {
    if (interactionBehavior()) interactionBehavior()->setActiveBehavior(nullptr);
}

std::string QVAdjustViewController::pickGrayDescription() {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    return tables ? (*tables->featuresTable())["Adjust.Pick Gray"] : std::string("Adjust.Pick Gray");
}

void QVAdjustViewController::colorSamplingBehaviorColorSampleBegan(QVColorSamplingBehavior&) {
    // Opened once per sampling gesture, so all the samples taken until it ends belong to one
    // transaction.
    if (processorUndoBehavior()) processorUndoBehavior()->beginTransactionWithUndoDescription(pickGrayDescription());
}

void QVAdjustViewController::colorSamplingBehaviorColorSampled(QVColorSamplingBehavior&, MVVector4 color,
                                                               pf::Point) {
    auto processor = featureProcessor();
    if (!processor) return;
    // Alpha is dropped. Samples come from the input texture, which this correction does not alter,
    // so each one replaces the last correction instead of adding to it.
    processor->adjustWhiteBalanceWithGrey({color.x, color.y, color.z});
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVAdjustViewController::colorSamplingBehaviorColorSampleEnded(QVColorSamplingBehavior&) {
    if (processorUndoBehavior()) processorUndoBehavior()->endTransactionWithRedoDescription(pickGrayDescription());
}

void QVAdjustViewController::describe(pf::ClassDescription<QVAdjustViewController>& d) {
    // The main screen makes feature screens by class name, with the session and the navigation
    // state to start from.
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVAdjustViewController>(session, navigationState);
        });
    // Handlers are registered under plain strings, so renaming a method does not rename its
    // handler; the strings have to stay equal to the names that callers use.
    d.handler("pickGraySelected", [](QVAdjustViewController& c) { c.pickGraySelected(); });
    d.handler("pickGrayDeselected", [](QVAdjustViewController& c) { c.pickGrayDeselected(); });
    d.handler("allSelected", [](QVAdjustViewController& c) { c.allSelected(); });
    d.handler("redSelected", [](QVAdjustViewController& c) { c.redSelected(); });
    d.handler("greenSelected", [](QVAdjustViewController& c) { c.greenSelected(); });
    d.handler("blueSelected", [](QVAdjustViewController& c) { c.blueSelected(); });
    // Leaving a curve takes the same steps whichever it was, so the four names share one method.
    for (const char* name : {"allDeselected", "redDeselected", "greenDeselected", "blueDeselected"})
        d.handler(name, [](QVAdjustViewController& c) { c.curveDeselected(); });
}
