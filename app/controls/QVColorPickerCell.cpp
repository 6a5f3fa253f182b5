/*
 * Builds a swatch cell from two hidden overlay views, a selection bar and a plus sign, and then
 * recolours, shows or hides them as the cell's state changes. The constructor creates both
 * overlays, and the setters rely on that, using them without a null check. Setting the colour
 * repaints the background and derives a contrasting plus sign colour from it. Selection and
 * highlighting changes both end in one update that reads the selected state alone.
 */
#include "app/controls/QVColorPickerCell.h"

#include <algorithm>

#include "MVKit/MVColorVector.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "platform/graphics/Screen.h"

QVColorPickerCell::QVColorPickerCell(const pf::Rect& frame) : QVCell(frame) {
    setup();
}

// The marker colour is worked out before setupSaveView(), which paints the two lines with it. No
// colour is set yet, so the plus sign starts white.
void QVColorPickerCell::setup() {
    setBackgroundColor(color_);
    saveMarkerColor_ = saveMarkerColorForColor(color_);
    setupSelectionView();
    setupSaveView();
}

void QVColorPickerCell::setupSelectionView() {
    if (selectionView_) return;
    selectionView_ = pf::View::make(pf::Rect::zero());
    selectionView_->setHidden(true);
    selectionView_->setBackgroundColor(selectionIndicatorColor_);
    containerView()->addSubview(selectionView_);
    // Without this the view's zero frame would be turned into constraints of its own, which would
    // conflict with the anchors below. A failure is logged and the set-up carries on.
    if (pf::Status s = selectionView_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Swatch layout: %s", s.error().description().c_str());
    pf::View& bar = *selectionView_;
    pf::View* container = containerView().get();
    (void)qv_makeDefaultConstraints(
        bar,
        [&bar, container](QVConstraintMaker& make) {
            // The first set of constraints lays the bar along the bottom edge, the second along
            // the right edge; either way it spans the container in one direction and has a fixed
            // thickness in the other.
            make.add(bar.widthAnchor().constraintEqualTo(container->widthAnchor()));
            make.add(bar.bottomAnchor().constraintEqualTo(container->bottomAnchor()));
            make.add(bar.centerXAnchor().constraintEqualTo(container->centerXAnchor()));
            make.add(bar.heightAnchor().constraintEqualToConstant(SelectionBarThickness));
        },
        [&bar, container](QVConstraintMaker& make) {
            make.add(bar.heightAnchor().constraintEqualTo(container->heightAnchor()));
            make.add(bar.rightAnchor().constraintEqualTo(container->rightAnchor()));
            make.add(bar.centerYAnchor().constraintEqualTo(container->centerYAnchor()));
            make.add(bar.widthAnchor().constraintEqualToConstant(SelectionBarThickness));
        });
}

void QVColorPickerCell::setupSaveView() {
    if (saveView_) return;
    saveView_ = pf::View::make(pf::Rect::zero());
    saveView_->setHidden(true);
    containerView()->addSubview(saveView_);
    const double width = saveMarkerLineWidth();
    auto horizontal = pf::View::make(pf::Rect::zero());
    auto vertical = pf::View::make(pf::Rect::zero());
    // One status runs through the whole set-up: the first failure skips the remaining fallible
    // steps, so a single message is logged.
    pf::Status s = saveView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::vector<std::shared_ptr<pf::LayoutConstraint>> constraints = {
        saveView_->topAnchor().constraintEqualTo(containerView()->topAnchor()),
        saveView_->leftAnchor().constraintEqualTo(containerView()->leftAnchor()),
        saveView_->bottomAnchor().constraintEqualTo(containerView()->bottomAnchor()),
        saveView_->rightAnchor().constraintEqualTo(containerView()->rightAnchor()),
    };
    // At screen scale 2 the lines measure 18 by 1.5 and 1.5 by 18 points, crossing at the centre
    // of saveView_.
    for (const auto& [line, size] : {std::pair{horizontal, pf::Size{SaveMarkerLength, width}},
                                     std::pair{vertical, pf::Size{width, SaveMarkerLength}}}) {
        line->setBackgroundColor(saveMarkerColor_);
        saveView_->addSubview(line);
        if (s) s = line->setTranslatesAutoresizingMaskIntoConstraints(false);
        constraints.push_back(line->centerXAnchor().constraintEqualTo(saveView_->centerXAnchor()));
        constraints.push_back(line->centerYAnchor().constraintEqualTo(saveView_->centerYAnchor()));
        constraints.push_back(line->widthAnchor().constraintEqualToConstant(size.width));
        constraints.push_back(line->heightAnchor().constraintEqualToConstant(size.height));
    }
    // Activated together once both lines are subviews of saveView_, since constraints between
    // views need a common ancestor.
    if (s) s = pf::LayoutConstraint::activate(constraints);
    if (!s) MVLogError("Swatch layout: %s", s.error().description().c_str());
}

void QVColorPickerCell::setColor(std::optional<pf::Color> color) {
    color_ = color;
    setBackgroundColor(color_);
    // Replaces a marker colour set by hand, so a caller that wants its own must set it after the
    // swatch colour.
    setSaveMarkerColor(saveMarkerColorForColor(color_));
}

void QVColorPickerCell::setSaveMarkerColor(const pf::Color& color) {
    saveMarkerColor_ = color;
    // Paints every subview of saveView_, so whatever is added there besides the two lines takes
    // the marker colour too.
    for (const auto& line : saveView_->subviews()) line->setBackgroundColor(color);
}

void QVColorPickerCell::setSelectionIndicatorColor(std::optional<pf::Color> color) {
    selectionIndicatorColor_ = color;
    selectionView_->setBackgroundColor(color);
}

void QVColorPickerCell::setShowSaveIndicator(bool show) {
    showSaveIndicator_ = show;
    saveView_->setHidden(!show);
}

void QVColorPickerCell::setSelected(bool selected) {
    // The base class takes the new state first, because updateSelectionView() reads it back
    // through isSelected().
    QVCell::setSelected(selected);
    updateSelectionView();
}

void QVColorPickerCell::setHighlighted(bool highlighted) {
    QVCell::setHighlighted(highlighted);
    updateSelectionView();
}

void QVColorPickerCell::updateSelectionView() {
    selectionView_->setHidden(!isSelected());
}

pf::Color QVColorPickerCell::saveMarkerColorForColor(const std::optional<pf::Color>& color) {
    // No colour counts as hue, saturation and value 0: a white marker.
    const MVVector4 hsva = color ? mv_mvVectorHSVA(*color) : MVVector4{0, 0, 0, 0};
    // Saturation 0.09 and value 0.91 give both factors 0.5, so the grey is 1 - 0.5 * 0.5 = 0.75.
    // Saturation from 0.18 up, or value up to 0.82, gives plain white.
    const double saturationFactor = std::clamp(double(hsva.y) / 0.18, 0.0, 1.0);
    const double lightnessFactor = std::clamp((double(hsva.z) - 0.82) / (1 - 0.82), 0.0, 1.0);
    return pf::Color::grey(1 - (1 - saturationFactor) * lightnessFactor, 1);
}

double QVColorPickerCell::saveMarkerLineWidthInPixels() {
    return qv_isRetinaContentScaleFactor(*pf::Screen::mainScreen()) ? 3 : 2;
}

double QVColorPickerCell::saveMarkerLineWidth() {
    // Dividing by the scale keeps the line a whole number of pixels: 3 pixels are 1.5 points at
    // scale 2 and 1 point at scale 3.
    return saveMarkerLineWidthInPixels() / pf::Screen::mainScreen()->scale();
}
