#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/containers/CollectionReusableView.h"

class QVFeatureItemCollection;
class QVView;
namespace pf {
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace pf

// The section header of the feature item selector: the section collection's icon with its title
// below, on the collection's header colour (else its feature category's secondary colour), with a
// 2-point separator at the trailing edge (bottom edge in vertically compact traits). When the
// sticky layout squeezes it, the title cross-fades into "..." as the header narrows (vertically
// regular traits), or fades out while the icon moves to the centre as it gets shorter
// (vertically compact traits). A reused header takes the new section's title, icon and colour and
// keeps the largest width it has had.
class QVPhotoDrawerHeaderView : public pf::CollectionReusableView {
    PF_CLASS(QVPhotoDrawerHeaderView, pf::CollectionReusableView)
public:
    explicit QVPhotoDrawerHeaderView(const pf::Rect& frame = pf::Rect::zero()) : pf::CollectionReusableView(frame) {}
    static std::shared_ptr<QVPhotoDrawerHeaderView> make(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVFeatureItemCollection>& featureItemCollection() const { return featureItemCollection_; }
    void setFeatureItemCollection(std::shared_ptr<QVFeatureItemCollection> collection);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::optional<std::string>& iconImageName() const { return iconImageName_; }
    void setIconImageName(std::optional<std::string> name);

    const std::shared_ptr<QVView>& contentView() const { return contentView_; }
    const std::shared_ptr<pf::View>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<pf::View>& backgroundViewTopView() const { return backgroundViewTopView_; }
    const std::shared_ptr<pf::View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<pf::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<pf::Label>& contractedLabel() const { return contractedLabel_; }
    const std::shared_ptr<pf::LayoutConstraint>& iconViewCenterYConstraint() const {
        return iconViewCenterYConstraint_;
    }
    double maximalWidth() const { return maximalWidth_; }

    // The labels' top below the header's vertical centre, by screen height.
    static double labelOffset();

    void layoutSubviews() override;
    void animateTitleToContractedLabel();
    void animateTitleHidingAndIconCentering();

private:
    void setup();
    void createContentView();
    void createBackgroundView();
    void createIconView();
    void createShadowView();
    void createTitleLabel();
    void createContractedLabel();
    std::shared_ptr<pf::Label> createLabel();
    void setIconCenterOffset(double offset);

    std::shared_ptr<QVFeatureItemCollection> featureItemCollection_;
    std::string title_;
    std::optional<std::string> iconImageName_;
    std::shared_ptr<QVView> contentView_;
    std::shared_ptr<pf::View> backgroundView_;
    std::shared_ptr<pf::View> backgroundViewTopView_;
    std::shared_ptr<pf::View> shadowView_;
    std::shared_ptr<pf::ImageView> iconView_;
    std::shared_ptr<pf::Label> titleLabel_;
    std::shared_ptr<pf::Label> contractedLabel_;
    std::shared_ptr<pf::LayoutConstraint> iconViewCenterYConstraint_;
    double maximalWidth_ = 0;
};
