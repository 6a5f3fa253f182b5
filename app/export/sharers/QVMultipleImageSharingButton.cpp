/*
 * Builds a button whose title and icon sit in a centred container, and keeps its text and
 * background in step with layout and touch state. The constructor creates container, icon and
 * label in that order, since each one's constraints refer to views made before it. name_ holds the
 * title even while the label is blank, so a change of traits can restore it. Both state setters
 * end in the same background update.
 */
#include "app/export/sharers/QVMultipleImageSharingButton.h"

#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

std::shared_ptr<QVMultipleImageSharingButton> QVMultipleImageSharingButton::make(const pf::Rect& frame) {
    return std::make_shared<QVMultipleImageSharingButton>(frame);
}

QVMultipleImageSharingButton::QVMultipleImageSharingButton(const pf::Rect& frame) : pf::Control(frame) {
    setup();
}

double QVMultipleImageSharingButton::titleFontSize() {
    // Chosen from the main screen's height; setup() reads it once, so the font stays as it was at
    // creation.
    return qv_floatForHeight(*pf::Screen::mainScreen(), qv_heightTable({{736, pf::Value(17.0)}, {1024, pf::Value(18.0)}}));
}

void QVMultipleImageSharingButton::setup() {
    // Only the container's centre is fixed here. Its width follows from the chain of constraints
    // inside it: a 60-point title beside the icon gives 60 + 7 + 30 = 97.
    containerView_ = QVTransparentView::make();
    addSubview(containerView_);
    (void)containerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    (void)pf::LayoutConstraint::activate({
        containerView_->centerXAnchor().constraintEqualTo(centerXAnchor()),
        containerView_->centerYAnchor().constraintEqualTo(centerYAnchor()),
    });

    iconView_ = std::make_shared<pf::ImageView>(pf::Rect::zero());
    containerView_->addSubview(iconView_);
    (void)iconView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto icon = iconView_;
    auto container = containerView_;
    // The first set pins the icon to the right edge beside the title; the second, for compact
    // height, centres it and leaves out the fixed 30-point size.
    static_cast<void>(qv_makeDefaultConstraints(
        *iconView_,
        [icon, container](QVConstraintMaker& make) {
            make.add(icon->centerYAnchor().constraintEqualTo(container->centerYAnchor()));
            make.add(icon->rightAnchor().constraintEqualTo(container->rightAnchor()));
            make.add(icon->widthAnchor().constraintEqualToConstant(IconSide));
            make.add(icon->heightAnchor().constraintEqualToConstant(IconSide));
        },
        [icon, container](QVConstraintMaker& make) {
            make.add(icon->centerXAnchor().constraintEqualTo(container->centerXAnchor()));
            make.add(icon->centerYAnchor().constraintEqualTo(container->centerYAnchor()));
        }));

    // The label spans from the container's left edge to 7 points before the icon; the negative
    // constant moves its right edge leftwards.
    titleLabel_ = pf::Label::make(pf::Rect::zero());
    titleLabel_->setFont(qv_lightItalicFontWithSize(titleFontSize()));
    titleLabel_->setTextAlignment(pf::TextAlignment::Center);
    titleLabel_->setTextColor(pf::Color::white());
    containerView_->addSubview(titleLabel_);
    (void)titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    (void)pf::LayoutConstraint::activate({
        titleLabel_->centerYAnchor().constraintEqualTo(containerView_->centerYAnchor()),
        titleLabel_->leftAnchor().constraintEqualTo(containerView_->leftAnchor()),
        titleLabel_->heightAnchor().constraintEqualTo(containerView_->heightAnchor()),
        titleLabel_->rightAnchor().constraintEqualTo(iconView_->leftAnchor(), -TitleSpacing),
    });
}

void QVMultipleImageSharingButton::setName(const std::string& name) {
    // Stored before the label is set, because the lambda shows name_, and kept in full when a
    // compact layout blanks the label.
    name_ = name;
    qv_verticalRegular(traitCollection(), [this] { titleLabel_->setText(name_); }, [this] { titleLabel_->setText(""); });
}

void QVMultipleImageSharingButton::setIcon(const std::shared_ptr<pf::Image>& icon) {
    icon_ = icon;
    iconView_->setImage(icon);
}

void QVMultipleImageSharingButton::setHighlighted(bool highlighted) {
    // The base class takes the flag first, because updateSelectionViewDisplay() reads it back
    // through isHighlighted().
    pf::Control::setHighlighted(highlighted);
    updateSelectionViewDisplay();
}

void QVMultipleImageSharingButton::setSelected(bool selected) {
    pf::Control::setSelected(selected);
    updateSelectionViewDisplay();
}

void QVMultipleImageSharingButton::updateSelectionViewDisplay() {
    const QVCategory main(QVCategoryMain);
    // Either flag is enough, so ending a highlight on a selected button keeps the main colour.
    setBackgroundColor(isSelected() || isHighlighted() ? qv_colorForCategory(main) : qv_secondaryColorForCategory(main));
}

void QVMultipleImageSharingButton::traitCollectionDidChange(const pf::TraitCollection& previous) {
    pf::Control::traitCollectionDidChange(previous);
    // Repeats the choice made in setName(), from the kept name, for the new traits.
    qv_verticalRegular(traitCollection(), [this] { titleLabel_->setText(name_); }, [this] { titleLabel_->setText(""); });
}
