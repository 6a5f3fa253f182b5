#pragma once

#include <memory>
#include <vector>

#include "app/foundation/views/QVViewUtilities.h"

// A row of top-bar buttons spaced equally across the bar's width, or, in a vertically compact
// size class, a column spaced equally along its height with the first button at the bottom. The
// buttons keep their own sizes; only their centres move, to whole points. Without edge spacing
// the first and last buttons touch the bar's ends. Touches between the buttons pass through.
class QVTopBarView : public QVTransparentView {
public:
    using Buttons = std::vector<std::shared_ptr<pf::View>>;

    explicit QVTopBarView(const pf::Rect& frame = pf::Rect::zero()) : QVTransparentView(frame) {}
    static std::shared_ptr<QVTopBarView> initWithButtons(Buttons buttons);

    const Buttons& buttons() const { return buttons_; }
    // The old buttons leave the view before the new ones are added, in order.
    void setButtons(Buttons buttons);
    bool edgeSpacing() const { return edgeSpacing_; }
    void setEdgeSpacing(bool edgeSpacing);

    void layoutSubviews() override;
    void equallySpaceButtonsPortrait();
    void equallySpaceButtonsLandscape();

private:
    double gapCount() const;

    Buttons buttons_;
    bool edgeSpacing_ = false;
};
