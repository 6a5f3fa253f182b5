/*
 * Connects the processor's values to the screen through observations. A tonal change is reduced to
 * one flag, at default or not, and a flip of that flag chooses a mask if there is none and
 * refreshes the state bar. A change of mask type sets the range attenuation, and a new range
 * colour repaints the widget's centre handle. For drawing, one predicate decides between photo and
 * mask overlay, and both view callbacks ask it, so that one holds the photo back when the other
 * draws the mask.
 */
#include "app/features/tone/target/QVTargetViewController.h"

#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/features/tone/target/QVTargetProcessor.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/Bundle.h"

namespace {
bool qvTargetTypeDisablesRangeAttenuation(const QVDualMaskType& type) {
    return type.value() == QVDualMaskTypeNone || type.value() == QVDualMaskTypeConstant;
}
}  // namespace

QVTargetViewController::QVTargetViewController(std::shared_ptr<QVSession> session,
                                               std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVDualMaskViewController(std::move(session), std::move(initialNavigationState)) {}

void QVTargetViewController::describe(pf::ClassDescription<QVTargetViewController>& d) {
    using C = QVTargetViewController;
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<C>(session, navigationState);
        });
    // The passthrough state is computed partly from this flag, so its observers have to be told
    // when the flag flips.
    d.property("isImageProcessorAtDefaultTonality", &C::isImageProcessorAtDefaultTonality)
        .dependentKey("imageProcessorAtPassthroughState", {"isImageProcessorAtDefaultTonality"});
    d.handler("toneDeselected", [](C& c) { c.toneDeselected(); });
}

std::filesystem::path QVTargetViewController::modelPlistPath() const {
    // A plist that is not found gives an empty path here, not an error.
    return pf::Bundle::main().pathForResource("QVTargetFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVTargetViewController::createImageProcessor() {
    return std::make_shared<QVTargetProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
}

std::shared_ptr<QVTargetProcessor> QVTargetViewController::featureProcessor() const {
    // Null when there is no image processor yet or it is of another type, which is why callers
    // test the result before using it.
    return std::dynamic_pointer_cast<QVTargetProcessor>(imageProcessor());
}

void QVTargetViewController::viewDidLoad() {
    QVDualMaskViewController::viewDidLoad();
    // The observation is a member of this screen, so a callback that held the screen strongly
    // would keep it alive in a cycle.
    auto weak = weakSelf<QVTargetViewController>();
    defaultTonalityObservation_ =
        qv_observeWithInitial(*this, "isImageProcessorAtDefaultTonality", [weak](const pf::Value&, const pf::Value&) {
            auto screen = weak.lock();
            if (!screen) return;
            screen->switchToConstantMaskIfNeeded();
            screen->updateStateBarItems();
        });
}

void QVTargetViewController::setupImageProcessorObservers() {
    QVDualMaskViewController::setupImageProcessorObservers();
    auto processor = featureProcessor();
    if (!processor) return;
    auto weak = weakSelf<QVTargetViewController>();
    keepProcessorObservation(qv_observeWithInitial(*processor, "maskType", [weak](const pf::Value&, const pf::Value&) {
        if (auto screen = weak.lock()) screen->applyMaskTypeRules();
    }));
    // The processor declares rangeColor as dependent on both forms of the centre, so moving the
    // widget also arrives here, without a separate observation of the centre.
    keepProcessorObservation(
        qv_observeWithInitial(*processor, "rangeColor", [weak](const pf::Value&, const pf::Value&) {
            auto screen = weak.lock();
            auto target = screen ? screen->featureProcessor() : nullptr;
            if (!target) return;
            const MVVector3 color = target->rangeColor();
            screen->setWidgetCenterHandleFillColor(pf::Color::rgba(color.x, color.y, color.z, 1));
        }));
    // The four values share one reaction, which compares them all again, because a single value
    // back at its default does not mean that the others are.
    for (const char* key : {"exposure", "contrast", "saturation", "hue"})
        keepProcessorObservation(qv_observeWithInitial(*processor, key, [weak](const pf::Value&, const pf::Value&) {
            if (auto screen = weak.lock()) screen->updateDefaultTonality();
        }));
}

void QVTargetViewController::updateDefaultTonality() {
    auto processor = featureProcessor();
    // Exact comparison, with no tolerance: the smallest step away from a default counts as a
    // change. Without a processor the tonality counts as default.
    const bool atDefault = !processor || (processor->exposure() == processor->defaultExposure() &&
                                          processor->contrast() == processor->defaultContrast() &&
                                          processor->saturation() == processor->defaultSaturation() &&
                                          processor->hue() == processor->defaultHue());
    // Notifies on a flip alone. If exposure leaves its default, the flag goes from true to false
    // and observers run; a further exposure step finds false again and stops here, so dragging a
    // slider does not repeat the mask switch and state bar update.
    if (atDefault == atDefaultTonality_) return;
    changeValue("isImageProcessorAtDefaultTonality", [&] { atDefaultTonality_ = atDefault; });
}

void QVTargetViewController::applyMaskTypeRules() {
    // The type is read from the processor at the time of the call, so the rule can be applied
    // again at any moment with the same result.
    if (auto processor = featureProcessor())
        processor->setDisableRangeAttenuation(qvTargetTypeDisablesRangeAttenuation(processor->maskType()));
}

void QVTargetViewController::switchToConstantMaskIfNeeded() {
    // Trash's reset leaves the mask at None; only a later change switches.
    if (isResettingInputModel()) return;
    auto processor = featureProcessor();
    // Any mask already in place is kept, the constant one included, so calling this repeatedly is
    // harmless.
    if (!processor || processor->maskType().value() != QVDualMaskTypeNone) return;
    // Set before the type, so that whatever reacts to the new mask type already finds attenuation
    // off. The maskType observer then applies the same value through applyMaskTypeRules().
    processor->setDisableRangeAttenuation(true);
    processor->setMaskType(QVDualMaskType(QVDualMaskTypeConstant));
}

bool QVTargetViewController::imageProcessorAtPassthroughState() const {
    // Either reason is enough: with the four tonal values at their defaults the mask's shape makes
    // no difference to the result.
    return isImageProcessorAtDefaultTonality() || QVDualMaskViewController::imageProcessorAtPassthroughState();
}

bool QVTargetViewController::shouldShowStateBarTrash() const {
    // A tonal change alone is enough to offer the trash, even when the base class sees nothing to
    // reset.
    return QVDualMaskViewController::shouldShowStateBarTrash() || !isImageProcessorAtDefaultTonality();
}

bool QVTargetViewController::shouldDrawMaskOverlay() const {
    // Showing the original and a hidden widget both win over the reasons below. With the widget on
    // and exposure already changed, the overlay appears during a drag and gives way to the photo
    // when the drag ends.
    if (showOriginal() || !isWidgetOn()) return false;
    return isImageProcessorAtDefaultTonality() || isWidgetBeingInteracted();
}

void QVTargetViewController::toneDeselected() {
    selectWidgetItemIfPossibleAsync();
}

bool QVTargetViewController::mvViewDrawProcessedContent(MVView& view, const std::shared_ptr<MVTexture>& texture,
                                                        const cv::Rect2d& visibleContentRect) {
    // The overlay pass draws the mask in place of the photo.
    if (shouldDrawMaskOverlay()) return true;
    return QVDualMaskViewController::mvViewDrawProcessedContent(view, texture, visibleContentRect);
}

void QVTargetViewController::mvViewDrawOverlayAboveContentWithTransform(MVView& view,
                                                                        const pf::AffineTransform& transform) {
    if (shouldDrawMaskOverlay())
        if (auto processor = featureProcessor()) {
            // Size and rectangle both come from the view at drawing time, so the overlay lands
            // where the photo is currently visible.
            const cv::Size2d size = view.framebufferSize();
            const cv::Rect2d rect = view.visibleContentRect();
            processor->drawOverlayOnFramebufferWithSize(pf::Size{size.width, size.height},
                                                        pf::Rect{{rect.x, rect.y}, {rect.width, rect.height}});
        }
    // Called last and in either case, so that the base class's own overlay is drawn after the mask
    // and not covered by it.
    QVDualMaskViewController::mvViewDrawOverlayAboveContentWithTransform(view, transform);
}
