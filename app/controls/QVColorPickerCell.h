#pragma once

#include <memory>
#include <optional>

#include "app/toolbars/cells/QVCell.h"
#include "platform/graphics/Color.h"

// A swatch of the colour picker's palette: the cell is filled with its colour, shows a 4-point bar
// along its outer edge while selected (the bottom when the strip runs along the bottom of the
// screen, the right when it runs along the right) and, on the custom colour's swatch, a plus sign
// that stays visible on light colours. Highlighting alone never shows the bar.
class QVColorPickerCell : public QVCell {
    PF_CLASS(QVColorPickerCell, QVCell)
public:
    static constexpr double SelectionBarThickness = 4;
    static constexpr double SaveMarkerLength = 18;

    explicit QVColorPickerCell(const pf::Rect& frame = pf::Rect::zero());

    const std::optional<pf::Color>& color() const { return color_; }
    void setColor(std::optional<pf::Color> color);
    const std::optional<pf::Color>& selectionIndicatorColor() const { return selectionIndicatorColor_; }
    void setSelectionIndicatorColor(std::optional<pf::Color> color);
    bool showSaveIndicator() const { return showSaveIndicator_; }
    void setShowSaveIndicator(bool show);
    const pf::Color& saveMarkerColor() const { return saveMarkerColor_; }
    void setSaveMarkerColor(const pf::Color& color);

    const std::shared_ptr<pf::View>& selectionView() const { return selectionView_; }
    const std::shared_ptr<pf::View>& saveView() const { return saveView_; }

    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;

    // White on dark or saturated colours, fading to black on light greys (white gives black).
    static pf::Color saveMarkerColorForColor(const std::optional<pf::Color>& color);
    // Three pixels on a screen above scale 1.5, two otherwise; in points of the main screen.
    static double saveMarkerLineWidthInPixels();
    static double saveMarkerLineWidth();

private:
    void setup();
    void setupSelectionView();
    void setupSaveView();
    void updateSelectionView();

    std::optional<pf::Color> color_;
    std::optional<pf::Color> selectionIndicatorColor_;
    bool showSaveIndicator_ = false;
    pf::Color saveMarkerColor_ = pf::Color::white();
    std::shared_ptr<pf::View> selectionView_;
    std::shared_ptr<pf::View> saveView_;
};
