/*
 * Shows one line of text over the canvas and keeps it centred in the part of the canvas that the
 * pane leaves free. The constructor builds the label and its constraints; `place` then only
 * rewrites two constants, so it can run again whenever the pane or canvas moves.
 */
#include "app/shell/screen/QVMainScreenNoPhotoMessage.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/shell/screen/QVMainScreenAlerts.h"
#include "platform/graphics/Font.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"

QVMainScreenNoPhotoMessage::QVMainScreenNoPhotoMessage(pf::View& container, std::shared_ptr<MVView> canvas)
    : label_(pf::Label::make(pf::Rect::zero())), canvas_(std::move(canvas)) {
    label_->setText(QVMainScreenAlerts::localizedText("No photo could be opened"));
    label_->setTextColor(pf::Color::white());
    label_->setFont(pf::Font::withName(kQVSystemFontName, 15));
    label_->setTextAlignment(pf::TextAlignment::Center);
    label_->setNumberOfLines(0);
    label_->setHidden(true);
    container.addSubview(label_);
    if (pf::Status s = label_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Main screen layout: %s", s.error().description().c_str());
    // Kept as members because `place` changes their constants later; the vertical centre never
    // moves, so it isn't kept. The -40 leaves 20 points on each side.
    centerX_ = label_->centerXAnchor().constraintEqualTo(canvas_->centerXAnchor());
    width_ = label_->widthAnchor().constraintEqualTo(canvas_->widthAnchor(), 1.0, -40);
    if (pf::Status s = pf::LayoutConstraint::activate({
            centerX_,
            label_->centerYAnchor().constraintEqualTo(canvas_->centerYAnchor()),
            width_,
        });
        !s)
        MVLogError("Main screen message layout: %s", s.error().description().c_str());
}

void QVMainScreenNoPhotoMessage::setShown(bool shown) {
    label_->setHidden(!shown);
}

void QVMainScreenNoPhotoMessage::place(const pf::View* pane, pf::View& root) {
    const pf::Rect canvas = canvas_->bounds();
    double freeMaxX = canvas.maxX();
    if (pane && pane->window() && !pane->isHidden()) {
        const pf::Rect covered = pane->convertRectToView(pane->bounds(), canvas_.get());
        // A pane starting at or left of the canvas's left edge, or not overlapping it vertically,
        // leaves the whole canvas as the free part.
        const bool besideOnTheRight = covered.minX() > canvas.minX() && covered.minX() < canvas.maxX() &&
                                      covered.minY() < canvas.maxY() && covered.maxY() > canvas.minY();
        if (besideOnTheRight) freeMaxX = covered.minX();
    }
    // Both constants are relative to the full canvas. With a canvas 1000 wide and a pane from 700,
    // the centre shifts by 350 - 500 = -150 and the width constant is 700 - 1000 - 40 = -340,
    // giving a label 660 wide from 20 to 680.
    const double centerX = (canvas.minX() + freeMaxX) / 2 - canvas.midX();
    const double width = (freeMaxX - canvas.minX()) - canvas.size.width - 40;
    bool changed = false;
    if (centerX_->constant() != centerX) {
        static_cast<void>(centerX_->setConstant(centerX));
        changed = true;
    }
    if (width_->constant() != width) {
        static_cast<void>(width_->setConstant(width));
        changed = true;
    }
    if (changed) root.setNeedsLayout();
}
