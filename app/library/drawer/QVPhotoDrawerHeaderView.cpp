/*
 * Builds a section header that changes its look as it is squeezed. The subviews are created once
 * in setup; a feature item collection then supplies title, icon and colour. Each layout pass
 * compares the header's current size with fixed or measured limits and sets the alphas of the two
 * labels and the height of the icon directly, so the effect follows the size and needs no
 * animation state beyond the greatest width seen.
 */
#include "app/library/drawer/QVPhotoDrawerHeaderView.h"

#include <algorithm>
#include <limits>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVView.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

namespace {
// Negative, so the icon sits 7 points above the centre and leaves room for the label, whose top
// lies below it.
constexpr double kQVHeaderIconOffset = -7;
constexpr double kQVHeaderShadowThickness = 2;

// Turns off the constraints derived from the autoresizing mask, which would otherwise compete with
// the explicit ones. A failure is logged and the setup continues.
void qvHeaderPin(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Section header layout: %s", s.error().description().c_str());
}

void qvHeaderActivate(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    if (pf::Status s = pf::LayoutConstraint::activate(constraints); !s)
        MVLogError("Section header layout: %s", s.error().description().c_str());
}

// Hands the constraint back so that the call can be nested inside make.add. It is returned even
// when setting the priority failed.
std::shared_ptr<pf::LayoutConstraint> qvHeaderPriority(std::shared_ptr<pf::LayoutConstraint> constraint,
                                                       pf::LayoutPriority priority) {
    if (pf::Status s = constraint->setPriority(priority); !s)
        MVLogError("Section header layout: %s", s.error().description().c_str());
    return constraint;
}
}  // namespace

std::shared_ptr<QVPhotoDrawerHeaderView> QVPhotoDrawerHeaderView::make(const pf::Rect& frame) {
    auto header = std::make_shared<QVPhotoDrawerHeaderView>(frame);
    // setTitle, setIconImageName and layoutSubviews use the subviews without null checks, so they
    // rely on this call having been made.
    header->setup();
    return header;
}

// The order matters: the content view is the parent of the rest, and createLabel ties a label's
// right edge to the shadow view, so the shadow must exist before either label. The null checks let
// a repeated call create nothing twice.
void QVPhotoDrawerHeaderView::setup() {
    if (!contentView_) createContentView();
    if (!backgroundView_) createBackgroundView();
    if (!iconView_) createIconView();
    if (!shadowView_) createShadowView();
    if (!titleLabel_) createTitleLabel();
    if (!contractedLabel_) createContractedLabel();
}

void QVPhotoDrawerHeaderView::createContentView() {
    contentView_ = QVView::make();
    // Cuts off labels and icon that no longer fit once the header shrinks.
    contentView_->setClipsToBounds(true);
    addSubview(contentView_);
    qvHeaderPin(*contentView_);
    qvHeaderActivate({contentView_->leftAnchor().constraintEqualTo(leftAnchor()),
                      contentView_->rightAnchor().constraintEqualTo(rightAnchor()),
                      contentView_->topAnchor().constraintEqualTo(topAnchor()),
                      contentView_->bottomAnchor().constraintEqualTo(bottomAnchor())});
}

void QVPhotoDrawerHeaderView::createBackgroundView() {
    backgroundView_ = pf::View::make();
    backgroundView_->setBackgroundColor(qv_backgroundColor());
    contentView_->addSubview(backgroundView_);
    qvHeaderPin(*backgroundView_);
    qvHeaderActivate({backgroundView_->leftAnchor().constraintEqualTo(leftAnchor()),
                      backgroundView_->rightAnchor().constraintEqualTo(rightAnchor()),
                      backgroundView_->topAnchor().constraintEqualTo(topAnchor()),
                      backgroundView_->bottomAnchor().constraintEqualTo(bottomAnchor())});
    // A second layer over the base colour takes the collection's colour in
    // setFeatureItemCollection; a translucent colour there blends with the base colour and not
    // with what lies behind the header.
    backgroundViewTopView_ = pf::View::make();
    backgroundView_->addSubview(backgroundViewTopView_);
    qvHeaderPin(*backgroundViewTopView_);
    qvHeaderActivate({backgroundViewTopView_->leftAnchor().constraintEqualTo(backgroundView_->leftAnchor()),
                      backgroundViewTopView_->rightAnchor().constraintEqualTo(backgroundView_->rightAnchor()),
                      backgroundViewTopView_->topAnchor().constraintEqualTo(backgroundView_->topAnchor()),
                      backgroundViewTopView_->bottomAnchor().constraintEqualTo(backgroundView_->bottomAnchor())});
}

void QVPhotoDrawerHeaderView::createIconView() {
    iconView_ = std::make_shared<pf::ImageView>();
    contentView_->addSubview(iconView_);
    qvHeaderPin(*iconView_);
    // Kept in a field because setIconCenterOffset changes its constant during layout, which moves
    // the icon without replacing the constraint.
    iconViewCenterYConstraint_ = iconView_->centerYAnchor().constraintEqualTo(centerYAnchor(), kQVHeaderIconOffset);
    qvHeaderActivate({iconView_->centerXAnchor().constraintEqualTo(centerXAnchor()), iconViewCenterYConstraint_});
}

void QVPhotoDrawerHeaderView::createShadowView() {
    shadowView_ = pf::View::make();
    shadowView_->setBackgroundColor(qv_backgroundColor().withAlpha(0.3));
    contentView_->addSubview(shadowView_);
    pf::View* shadow = shadowView_.get();
    static_cast<void>(qv_makeDefaultConstraints(
        *shadowView_,
        [this, shadow](QVConstraintMaker& make) {
            // In this set the shadow is a 2-point strip down the right edge; in the other it runs
            // along the bottom edge.
            make.add(shadow->rightAnchor().constraintEqualTo(rightAnchor()));
            make.add(shadow->topAnchor().constraintEqualTo(topAnchor()));
            make.add(shadow->bottomAnchor().constraintEqualTo(bottomAnchor()));
            // The thickness has less than required priority, so when the constraints cannot all
            // hold, layout gives up the thickness before the edges.
            make.add(qvHeaderPriority(shadow->widthAnchor().constraintEqualToConstant(kQVHeaderShadowThickness),
                                      pf::LayoutPriorityDefaultHigh));
            make.add(
                qvHeaderPriority(shadow->widthAnchor().constraintLessThanOrEqualToConstant(kQVHeaderShadowThickness),
                                 pf::LayoutPriorityMedium));
        },
        [this, shadow](QVConstraintMaker& make) {
            make.add(shadow->bottomAnchor().constraintEqualTo(bottomAnchor()));
            make.add(shadow->leftAnchor().constraintEqualTo(leftAnchor()));
            make.add(shadow->rightAnchor().constraintEqualTo(rightAnchor()));
            make.add(qvHeaderPriority(shadow->heightAnchor().constraintEqualToConstant(kQVHeaderShadowThickness),
                                      pf::LayoutPriorityDefaultHigh));
            make.add(
                qvHeaderPriority(shadow->heightAnchor().constraintLessThanOrEqualToConstant(kQVHeaderShadowThickness),
                                 pf::LayoutPriorityMedium));
        }));
}

void QVPhotoDrawerHeaderView::createTitleLabel() {
    titleLabel_ = createLabel();
}

void QVPhotoDrawerHeaderView::createContractedLabel() {
    contractedLabel_ = createLabel();
    contractedLabel_->setText("...");
}

// Both labels get the same constraints and so lie on top of each other; layoutSubviews decides
// through their alphas which one is seen.
std::shared_ptr<pf::Label> QVPhotoDrawerHeaderView::createLabel() {
    auto label = pf::Label::make(pf::Rect::zero());
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setFont(qv_headerTitleFont());
    label->setTextColor(qv_activeColor());
    contentView_->addSubview(label);
    qvHeaderPin(*label);
    qvHeaderActivate({label->leftAnchor().constraintEqualTo(leftAnchor()),
                      label->topAnchor().constraintEqualTo(centerYAnchor(), labelOffset())});
    pf::View* view = label.get();
    pf::View* shadow = shadowView_.get();
    static_cast<void>(qv_makeDefaultConstraints(
        *label,
        [view, shadow](QVConstraintMaker& make) {
            // The label stops at the shadow strip here, since the strip takes up the right edge.
            // In the other set the strip lies at the bottom and the label may use the full width.
            make.add(view->rightAnchor().constraintEqualTo(shadow->leftAnchor()));
        },
        [this, view](QVConstraintMaker& make) { make.add(view->rightAnchor().constraintEqualTo(rightAnchor())); }));
    return label;
}

double QVPhotoDrawerHeaderView::labelOffset() {
    // The table is built once, on the first call. The looked-up offset goes into a constraint when
    // a label is created, for example 9 on a 667 screen and 12 on a 736 screen.
    static const pf::Dictionary table =
        qv_heightTable({{480, pf::Value(9.0)}, {568, pf::Value(9.0)}, {667, pf::Value(9.0)}, {736, pf::Value(12.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

void QVPhotoDrawerHeaderView::setTitle(std::string title) {
    title_ = std::move(title);
    titleLabel_->setText(title_);
}

void QVPhotoDrawerHeaderView::setIconImageName(std::optional<std::string> name) {
    iconImageName_ = std::move(name);
    // Reads the field because the argument has just been moved from. Without a name the image is
    // cleared.
    iconView_->setImage(iconImageName_ ? MVImageLoader::sharedInstance()->imageNamed(*iconImageName_) : nullptr);
}

void QVPhotoDrawerHeaderView::setFeatureItemCollection(std::shared_ptr<QVFeatureItemCollection> collection) {
    featureItemCollection_ = std::move(collection);
    // A null collection drops only the reference: title, icon and colour of the previous one
    // remain.
    if (!featureItemCollection_) return;
    setTitle(featureItemCollection_->localizedTitle());
    setIconImageName(featureItemCollection_->imageName());
    std::optional<pf::Color> color = featureItemCollection_->headerBackgroundColor();
    // The collection's own colour takes precedence. Otherwise the colour follows the feature's
    // category, and a collection without a feature passes an empty category to the lookup.
    if (!color) {
        auto feature = featureItemCollection_->feature();
        color = qv_secondaryColorForCategory(feature ? feature->featureCategory() : std::nullopt);
    }
    backgroundViewTopView_->setBackgroundColor(color);
}

void QVPhotoDrawerHeaderView::setIconCenterOffset(double offset) {
    if (pf::Status s = iconViewCenterYConstraint_->setConstant(offset); !s)
        MVLogError("Section header layout: %s", s.error().description().c_str());
}

void QVPhotoDrawerHeaderView::layoutSubviews() {
    pf::CollectionReusableView::layoutSubviews();
    // Remembers the greatest width laid out so far as the header's expanded width; a narrower pass
    // leaves it unchanged.
    maximalWidth_ = std::max(maximalWidth_, bounds().size.width);
    qv_verticalRegular(
        traitCollection(), [this] { animateTitleToContractedLabel(); },
        [this] { animateTitleHidingAndIconCentering(); });
}

// Cross-fades by width over the last tenth before the title fits. With a greatest width of 200 and
// a title of 90, full is 100 and start is 90: at 90 only the ellipsis shows, at 95 both alphas are
// 0, at 97.5 the title is at 0.5 and at 100 it is opaque.
void QVPhotoDrawerHeaderView::animateTitleToContractedLabel() {
    // An unbounded size makes the label report the width its text wants, not the width it
    // currently has.
    const double huge = std::numeric_limits<double>::max();
    const double fitting = titleLabel_->sizeThatFits(pf::Size{huge, huge}).width;
    // Capped by the greatest width so that a title too long for the header still becomes opaque at
    // its widest: with 60 and a title of 90, full is 60, not 100.
    const double full = std::min(maximalWidth_, fitting + 10);
    const double start = 0.9 * full;
    // A header that never had room for anything shows the ellipsis.
    const double t = full > start ? std::max(frame().size.width - start, 0.0) / (full - start) : 0.0;
    titleLabel_->setAlpha(2 * std::max(t - 0.5, 0.0));
    contractedLabel_->setAlpha(1 - 2 * std::min(t, 0.5));
    // Puts the icon back to its raised position, which the height-driven variant may have changed
    // before the traits switched.
    setIconCenterOffset(kQVHeaderIconOffset);
}

// Works by height between 40 and 60. From 40 to 50 the icon rises from the centre to its offset
// (at 45, t is 0.25 and the offset is -3.5); from 50 to 60 the title fades in, so it appears only
// once the icon has made room.
void QVPhotoDrawerHeaderView::animateTitleHidingAndIconCentering() {
    const double t = std::max(frame().size.height - 40, 0.0) / 20;
    titleLabel_->setAlpha(2 * std::max(t - 0.5, 0.0));
    // The ellipsis belongs to the width-driven variant, so it is hidden here at any height.
    contractedLabel_->setAlpha(0);
    setIconCenterOffset(kQVHeaderIconOffset * 2 * std::min(t, 0.5));
}
