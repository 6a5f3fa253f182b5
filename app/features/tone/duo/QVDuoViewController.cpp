/*
 * Connects the duo screen's items and colour picker to its processor and asks the canvas to redraw
 * after a change. Control arrives through the handlers registered by name in describe and through
 * overrides of the base screen. The processor is looked up anew each time and may be missing, so
 * the methods check it before use. A cached flag, kept up to date by an observer of the mask type,
 * feeds the answer on whether the photo is unchanged.
 */
#include "app/features/tone/duo/QVDuoViewController.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVColorVector.h"
#include "MVKit/MVLogger.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/screen/QVPickedColor.h"
#include "app/features/tone/duo/QVDuoProcessor.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/Bundle.h"

QVDuoViewController::QVDuoViewController(std::shared_ptr<QVSession> session,
                                         std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVDualMaskViewController(std::move(session), std::move(initialNavigationState)) {}

void QVDuoViewController::describe(pf::ClassDescription<QVDuoViewController>& d) {
    using C = QVDuoViewController;
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<C>(session, navigationState);
        });
    d.handler("blendingItemSelected:", [](C& c, const std::shared_ptr<pf::Object>& o) {
        // An object that is not a feature item becomes null in the cast, and blendingItemSelected
        // returns early for it.
        c.blendingItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(o));
    });
    d.handler("blendingDeselected", [](C& c) { c.blendingDeselected(); });
}

std::filesystem::path QVDuoViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVDuoFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVDuoViewController::createImageProcessor() {
    return std::make_shared<QVDuoProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
}

std::shared_ptr<QVDuoProcessor> QVDuoViewController::featureProcessor() const {
    // Gives null while there is no image processor, or when it is of another class.
    return std::dynamic_pointer_cast<QVDuoProcessor>(imageProcessor());
}

void QVDuoViewController::setupImageProcessorObservers() {
    QVDualMaskViewController::setupImageProcessorObservers();
    auto processor = featureProcessor();
    if (!processor) return;
    // The passthrough state follows the mask type.
    auto weak = weakSelf<QVDuoViewController>();
    // The callback also runs once on registration, which replaces the flag's starting value of
    // true with one that matches the processor's current mask type.
    keepProcessorObservation(qv_observeWithInitial(*processor, "maskType", [weak](const pf::Value&, const pf::Value&) {
        auto screen = weak.lock();
        auto duo = screen ? screen->featureProcessor() : nullptr;
        if (!duo) return;
        const auto type = duo->maskType().value();
        const bool passthrough = type == QVDualMaskTypeNone || type == QVDualMaskTypeConstant;
        // Only a crossing between the two groups is announced: None to Constant or Radial to
        // Mirror stops here, while Constant to Radial goes on.
        if (passthrough == screen->maskTypeIsPassthrough_) return;
        // The flag is changed inside changeValue under the public key, so observers of
        // imageProcessorAtPassthroughState learn of a change that has no setter of its own.
        screen->changeValue("imageProcessorAtPassthroughState",
                            [&] { screen->maskTypeIsPassthrough_ = passthrough; });
    }));
}

bool QVDuoViewController::imageProcessorAtPassthroughState() const {
    if (QVDualMaskViewController::imageProcessorAtPassthroughState()) return true;
    return maskTypeIsPassthrough_;
}

void QVDuoViewController::categorySelected(const QVFeatureItemCollectionPtr& category) {
    QVDualMaskViewController::categorySelected(category);
    if (category && model() &&
        static_cast<const void*>(category.get()) == static_cast<const void*>(model()->itemForKeyPath("Presets").get()))
        presetsCategorySelected();
}

void QVDuoViewController::presetsCategorySelected() {
    showWidget();
}

void QVDuoViewController::blendingItemSelected(const QVFeatureItemPtr& item) {
    auto processor = featureProcessor();
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    if (!processor || !selectable) return;
    auto mode = selectable->value().structValue<QVDuoBlendMode>();
    // Two cases end here: the item's value does not hold a blend mode, or it holds a number
    // without a name. Refusing them now keeps an unknown mode from reaching the engine through
    // setBlendMode.
    if (!mode || !mode->name()) {
        MVLogError("Blending item %s has no blend mode", item->keyPath().c_str());
        return;
    }
    // Returning here avoids a change notification and a redraw when the current mode is tapped
    // again.
    if (mode->value() == processor->blendMode().value()) return;
    processor->setBlendMode(*mode);
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVDuoViewController::blendingDeselected() {
    selectWidgetItemIfPossibleAsync();
}

void QVDuoViewController::colorPickerColorChangeBegan(QVColorPickerViewController& picker) {
    QVDualMaskViewController::colorPickerColorChangeBegan(picker);
    // From here until the drag ends, colour changes need only a plain display request, as the
    // processing goes straight to the screen.
    setProcessToScreen(true);
}

void QVDuoViewController::colorPickerColorChanged(QVColorPickerViewController&, const pf::Color& color) {
    // The colour item hands its selection back once the picker shows, so the item the picker
    // shows counts as well.
    if (!qv_setPickedColorOnProcessor(*this, featureProcessor().get(), valueWithMVVector4(mv_mvVector(color)))) return;
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVDuoViewController::colorPickerColorChangeEnded(QVColorPickerViewController& picker) {
    // Direct rendering is switched off before the redraw is requested, so the final colour goes
    // through the content path again. The base is called last, the reverse of the order at the
    // start of the drag.
    setProcessToScreen(false);
    if (mvView()) mvView()->setNeedsDisplayContent();
    QVDualMaskViewController::colorPickerColorChangeEnded(picker);
}
