/*
 * Runs a painting screen whose current colour is kept in the processor's brush, as its intensity,
 * and not in a field here. Loading sets black first and then selects the first brush. Picking a
 * brush later reads the old brush's intensity, lets the base class handle the item, and writes
 * that intensity to the brush found afterwards. Picker changes go to the toolbar swatch and to the
 * same intensity.
 */
#include "app/features/brushes/screens/QVDoodleViewController.h"

#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/view/MVView.h"
#include "app/features/brushes/processors/QVDirectPaintingProcessor.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"

QVDoodleViewController::QVDoodleViewController(std::shared_ptr<QVSession> session,
                                               std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVDirectPaintingViewController(std::move(session), std::move(initialNavigationState)) {}

void QVDoodleViewController::viewDidLoad() {
    QVDirectPaintingViewController::viewDidLoad();
    selectDefaultColor();
    selectDefaultBrush();
}

// A plist that is not in the bundle gives an empty path here, not a failure.
std::filesystem::path QVDoodleViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVDoodleFeatureModel", "plist").value_or("");
}

// The merge is done on the first call and kept, so later calls hand out the same object.
std::shared_ptr<QVBrushOverlayModel> QVDoodleViewController::defaultBrushOverlayModel() {
    if (!doodleOverlayModel_)
        doodleOverlayModel_ = directPaintingDefaultsMergedWithModelNamed("QVDoodleBrushOverlayDefaultModel");
    return doodleOverlayModel_;
}

void QVDoodleViewController::showColorOnColorItem(const pf::Color& color) {
    // The toolbar's colour item shows the brush colour as its swatch.
    auto item = model() ? std::dynamic_pointer_cast<QVFeatureColorItem>(model()->itemForKeyPath("Tools.Color")) : nullptr;
    // The item is null without a model, or when the key path leads to an item of another type; the
    // swatch then stays as it is.
    if (item) item->setPresentableColor(pf::Value::fromStruct(color));
}

void QVDoodleViewController::selectDefaultColor() {
    showColorOnColorItem(pf::Color::black());
    if (colorPicker()) colorPicker()->setColor(pf::Color::black(), false);
    if (auto processor = featureProcessor(); processor && processor->brush())
        processor->brush()->setIntensity(MVVector4{0, 0, 0, 1});
}

void QVDoodleViewController::selectDefaultBrush() {
    if (auto first = firstBrushItem()) selectBrushForItem(first);
}

bool QVDoodleViewController::brushesItemSelected(const QVFeatureItemPtr& item) {
    auto processor = featureProcessor();
    // Must be read before the base call, which can put another brush in the processor. If the old
    // brush paints {1, 0, 0, 1}, the new one is given {1, 0, 0, 1} below in place of its own
    // intensity; without an old brush it is given opaque black.
    const MVVector4 color = processor && processor->brush() ? processor->brush()->intensity() : MVVector4{0, 0, 0, 1};
    if (!QVDirectPaintingViewController::brushesItemSelected(item)) return false;
    if (processor && processor->brush()) processor->brush()->setIntensity(color);
    return true;
}

void QVDoodleViewController::colorPickerColorChanged(QVColorPickerViewController&, const pf::Color& color) {
    showColorOnColorItem(color);
    auto processor = featureProcessor();
    // Without a brush only the swatch has changed by now.
    if (!processor || !processor->brush()) return;
    processor->brush()->setIntensity(
        MVVector4{float(color.red), float(color.green), float(color.blue), float(color.alpha)});
}

void QVDoodleViewController::describe(pf::ClassDescription<QVDoodleViewController>& d) {
    using C = QVDoodleViewController;
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVDoodleViewController>(session, navigationState);
        });
    // An object that is not a feature item arrives as null, and the returned bool is dropped.
    d.handler("brushesItemSelected:", [](C& c, const std::shared_ptr<pf::Object>& item) {
        c.brushesItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(item));
    });
    d.handler("colorReset", [](C& c) { c.colorReset(); });
}
