/*
 * Builds a header from two labels pinned to opposite sides and keeps their text in step with a
 * stored title and count. Construction creates both labels and their constraints, so the setters
 * and the layout pass can use the label pointers without null checks. Layout failures are only
 * logged, and setup carries on.
 */
#include "app/library/drawer/QVPhotosHeaderView.h"

#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVSplitScreen.h"
#include "app/library/collections/QVLocalizedCount.h"
#include "app/library/drawer/QVPhotoDrawerFonts.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVPhotosHeaderView::QVPhotosHeaderView(const pf::Rect& frame) : pf::CollectionReusableView(frame) {
    // Collection views make their headers by class, so the header sets itself up here.
    setup();
}

void QVPhotosHeaderView::setup() {
    setupTitleLabel();
    setupSelectedCountLabel();
}

// No font is set here, unlike for the count label; the title gets its font in layoutSubviews.
void QVPhotosHeaderView::setupTitleLabel() {
    titleLabel_ = std::make_shared<pf::Label>(pf::Rect::zero());
    addSubview(titleLabel_);
    titleLabel_->setTextColor(qv_activeColor());
    // Turned off so that constraints derived from the zero frame don't compete with the ones
    // activated below.
    if (pf::Status s = titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Photos header layout: %s", s.error().description().c_str());
    pf::Status layout = pf::LayoutConstraint::activate({
        titleLabel_->centerYAnchor().constraintEqualTo(centerYAnchor(), kLabelCenterOffset),
        titleLabel_->heightAnchor().constraintEqualTo(heightAnchor()),
        titleLabel_->leftAnchor().constraintEqualTo(leftAnchor(), kLabelInset),
    });
    if (!layout) MVLogError("Photos header layout: %s", layout.error().description().c_str());
}

void QVPhotosHeaderView::setupSelectedCountLabel() {
    selectedCountLabel_ = std::make_shared<pf::Label>(pf::Rect::zero());
    addSubview(selectedCountLabel_);
    selectedCountLabel_->setFont(qv_photosSectionHeaderSelectedCountFont());
    selectedCountLabel_->setTextColor(qv_activeColor());
    if (pf::Status s = selectedCountLabel_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Photos header layout: %s", s.error().description().c_str());
    // The inset is negated because it is measured back from the right edge: in a header 320 wide,
    // the label ends at 305. No width is constrained.
    pf::Status layout = pf::LayoutConstraint::activate({
        selectedCountLabel_->centerYAnchor().constraintEqualTo(centerYAnchor(), kLabelCenterOffset),
        selectedCountLabel_->heightAnchor().constraintEqualTo(heightAnchor()),
        selectedCountLabel_->rightAnchor().constraintEqualTo(rightAnchor(), -kLabelInset),
    });
    if (!layout) MVLogError("Photos header layout: %s", layout.error().description().c_str());
}

void QVPhotosHeaderView::layoutSubviews() {
    // Runs before the base layout so that pass already sees the current font.
    updateTitleLabelFont();
    pf::CollectionReusableView::layoutSubviews();
}

void QVPhotosHeaderView::updateTitleLabelFont() {
    // Without a key window the mode's first value, full screen, stands in.
    auto window = qv_keyWindow();
    const QVSplitScreenMode mode =
        window ? qv_splitScreenMode(*window) : QVSplitScreenMode(QVSplitScreenModeFullScreen);
    titleLabel_->setFont(qv_photosSectionHeaderTitleFontForSplitScreenMode(mode));
}

// A missing title shows as empty text, but title() still returns nullopt, so callers can tell it
// from an empty string.
void QVPhotosHeaderView::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    titleLabel_->setText(title_.value_or(std::string()));
}

void QVPhotosHeaderView::setSelectedAssetsCount(std::uint64_t count) {
    selectedAssetsCount_ = count;
    // Zero clears the text rather than hiding the label, so its constraints stay in place for the
    // next count.
    selectedCountLabel_->setText(count != 0 ? qv_localizedCountString("%ld Selected", count) : std::string());
}
