#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/containers/CollectionReusableView.h"
#include "platform/ui/widgets/Label.h"

// The section header of the photo grids: the section's title on the left and, on the right, how
// many of its photos are selected ("%ld Selected", nothing for none). The title's font follows
// the key window's split-screen mode at every layout pass.
class QVPhotosHeaderView : public pf::CollectionReusableView {
    PF_CLASS(QVPhotosHeaderView, pf::CollectionReusableView)
public:
    static constexpr double kLabelInset = 15;
    static constexpr double kLabelCenterOffset = 1;

    explicit QVPhotosHeaderView(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<pf::Label>& selectedCountLabel() const { return selectedCountLabel_; }

    const std::optional<std::string>& title() const { return title_; }
    // Shown at once, without waiting for a layout pass.
    void setTitle(std::optional<std::string> title);
    std::uint64_t selectedAssetsCount() const { return selectedAssetsCount_; }
    void setSelectedAssetsCount(std::uint64_t count);

    void layoutSubviews() override;
    void updateTitleLabelFont();

private:
    void setup();
    void setupTitleLabel();
    void setupSelectedCountLabel();

    std::shared_ptr<pf::Label> titleLabel_, selectedCountLabel_;
    std::optional<std::string> title_;
    std::uint64_t selectedAssetsCount_ = 0;
};
