/*
 * Keeps strength, mask type and inversion consistent through observations of the processor. A
 * strength change updates a flag, at default or not, and a flip of that flag may bring in the
 * constant mask. A mask type change recomputes the engine's inversion from the type and the user's
 * remembered choice. Setting up the default mask or picking a type without a widget can raise the
 * strength from its default, which runs through those same observers.
 */
#include "app/features/tone/tiltshift/QVTiltShiftViewController.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVLogger.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/brushes/models/QVMaskBehaviorBrushModelProvider.h"
#include "app/features/tone/tiltshift/QVTiltShiftProcessor.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/Bundle.h"

QVTiltShiftViewController::QVTiltShiftViewController(std::shared_ptr<QVSession> session,
                                                     std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVDualMaskViewController(std::move(session), std::move(initialNavigationState)) {}

void QVTiltShiftViewController::describe(pf::ClassDescription<QVTiltShiftViewController>& d) {
    using C = QVTiltShiftViewController;
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<C>(session, navigationState);
        });
    d.property("imageProcessorAtDefaultIntensity", &C::imageProcessorAtDefaultIntensity)
        .dependentKey("imageProcessorAtPassthroughState", {"imageProcessorAtDefaultIntensity"});
    // Computed from the widget state alone, so observers of inversion support follow that key.
    d.property("supportsInversion", &C::supportsInversion)
        .dependentKey("supportsInversion", {"hasWidgetForCurrentMaskType"});
    d.property("invertState", &C::invertState);
    d.handler("invertSelected", [](C& c) { c.invertSelected(); });
}

std::filesystem::path QVTiltShiftViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVTiltShiftFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVTiltShiftViewController::createImageProcessor() {
    return std::make_shared<QVTiltShiftProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
}

std::shared_ptr<QVTiltShiftProcessor> QVTiltShiftViewController::featureProcessor() const {
    return std::dynamic_pointer_cast<QVTiltShiftProcessor>(imageProcessor());
}

void QVTiltShiftViewController::viewDidLoad() {
    QVDualMaskViewController::viewDidLoad();
    auto weak = weakSelf<QVTiltShiftViewController>();
    // Watches the flag, not the strength itself, so the mask check runs when the strength leaves
    // or regains its default and not at each slider step.
    defaultIntensityObservation_ =
        qv_observeWithInitial(*this, "imageProcessorAtDefaultIntensity", [weak](const pf::Value&, const pf::Value&) {
            if (auto screen = weak.lock()) screen->switchToConstantMaskIfNeeded();
        });
    pf::Dictionary entries;
    entries.set(pf::Value("sigma"), pf::Value(1));
    auto provider = QVMaskBehaviorBrushModelProvider::providerWithDictionary(entries);
    // On failure the member stays null and the mask behaviour keeps the brushes it has; the screen
    // goes on working. This block comes last in the method, so the early return skips nothing
    // else.
    if (!provider) {
        MVLogError("Tilt-shift mask brushes: %s", qv_errorCauseDescription(provider.error()).c_str());
        return;
    }
    customBrushModelProvider_ = *provider;
    // The provider is kept in the member in either case, but can be handed over here only if the
    // mask behaviour already exists.
    if (maskBehavior()) useCustomMaskBehaviorBrushModelProvider(customBrushModelProvider_);
}

void QVTiltShiftViewController::setupImageProcessorObservers() {
    QVDualMaskViewController::setupImageProcessorObservers();
    auto processor = featureProcessor();
    if (!processor) return;
    auto weak = weakSelf<QVTiltShiftViewController>();
    keepProcessorObservation(qv_observeWithInitial(*processor, "maskType", [weak](const pf::Value&, const pf::Value&) {
        if (auto screen = weak.lock()) screen->applyMaskTypeRules();
    }));
    keepProcessorObservation(qv_observeWithInitial(*processor, "intensity", [weak](const pf::Value&, const pf::Value&) {
        if (auto screen = weak.lock()) screen->updateDefaultIntensity();
    }));
}

void QVTiltShiftViewController::updateDefaultIntensity() {
    auto processor = featureProcessor();
    // The processor's default strength is 0, so going from 0 to 0.5 clears the flag, while 0.5 to
    // 0.7 leaves it as it was and returns below without notifying.
    const bool atDefault = !processor || processor->intensity() == processor->defaultIntensity();
    if (atDefault == atDefaultIntensity_) return;
    changeValue("imageProcessorAtDefaultIntensity", [&] { atDefaultIntensity_ = atDefault; });
}

void QVTiltShiftViewController::applyMaskTypeRules() {
    auto processor = featureProcessor();
    if (!processor) return;
    // Writes to the processor and leaves invertState_ alone, which is how the choice survives.
    // With invertState_ false, Constant gives true, and a return to a radial mask gives false
    // again.
    processor->setInvertMask(processor->maskType().value() == QVDualMaskTypeConstant ? true : invertState_);
}

void QVTiltShiftViewController::switchToConstantMaskIfNeeded() {
    // Trash's reset leaves the mask at None; only a later change switches.
    if (isResettingInputModel()) return;
    auto processor = featureProcessor();
    if (!processor || processor->maskType().value() != QVDualMaskTypeNone) return;
    // Inversion needs no line here: the type change reaches the maskType observer, and
    // applyMaskTypeRules() turns it on for the constant mask.
    processor->setMaskType(QVDualMaskType(QVDualMaskTypeConstant));
}

void QVTiltShiftViewController::setDefaultIntensity() {
    auto processor = featureProcessor();
    if (!processor) return;
    // Half of the maximum of 1.0 gives 0.5. This is the screen's starting strength and differs
    // from the processor's default of 0, so setting it also clears the at-default flag.
    processor->setIntensity(processor->maxIntensity() / 2);
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVTiltShiftViewController::invertSelected() {
    auto processor = featureProcessor();
    if (!processor) return;
    processor->setInvertMask(!processor->invertMask());
    // Reads the value back from the processor instead of flipping the member separately, so the
    // remembered choice matches what the engine now uses. The change is announced under
    // invertState, apart from the processor's own invertMask key.
    changeValue("invertState", [&] { invertState_ = processor->invertMask(); });
    if (mvView()) mvView()->setNeedsDisplayContent();
}

bool QVTiltShiftViewController::imageProcessorAtPassthroughState() const {
    // At strength 0 there is no blur, whatever the mask and inversion are.
    return imageProcessorAtDefaultIntensity() || QVDualMaskViewController::imageProcessorAtPassthroughState();
}

bool QVTiltShiftViewController::shouldShowStateBarTrash() const {
    // A strength away from its default is reason enough to offer the trash, even if the base class
    // finds none.
    return QVDualMaskViewController::shouldShowStateBarTrash() || !imageProcessorAtDefaultIntensity();
}

void QVTiltShiftViewController::setupDefaultMask() {
    // The mask comes first: a strength change while the type is still None could make the observer
    // switch to the constant mask.
    QVDualMaskViewController::setupDefaultMask();
    // A strength that is already set, say 0.3, is kept.
    if (imageProcessorAtDefaultIntensity()) setDefaultIntensity();
}

void QVTiltShiftViewController::maskTypeItemSelected(const QVFeatureItemPtr& item) {
    QVDualMaskViewController::maskTypeItemSelected(item);
    // Checked after the base class has handled the item, so the widget test sees the new type.
    // Without a widget and at strength 0 the choice would have no visible effect, so the strength
    // goes to 0.5.
    if (!hasWidgetForCurrentMaskType() && imageProcessorAtDefaultIntensity()) setDefaultIntensity();
}
