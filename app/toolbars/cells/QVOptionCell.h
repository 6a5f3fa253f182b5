#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/toolbars/cells/QVNamedItemCell.h"
#include "platform/ui/widgets/ImageView.h"

class QVFeatureIconsLoader;

// The default cell of an item: its icon above the title (for an item whose model names no icon,
// the picture of what it gives) and, for items without a highlighted icon, a thin category-coloured bar along the cell's bottom while the cell highlights.
//
// While highlighting, the title takes the category colour when the icon has a highlighted form
// (its own or the loader's tint of the regular icon) and the active colour when it has none, in
// which case the bar carries the category colour instead.
class QVOptionCell : public QVNamedItemCell {
    PF_CLASS(QVOptionCell, QVNamedItemCell)
public:
    static constexpr double kHighlightingViewHeight = 4;
    static constexpr double kHighlightingViewBottomInset = 3;

    explicit QVOptionCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<pf::View>& highlightingView() const { return highlightingView_; }
    // The injected loader unless one is given.
    const std::shared_ptr<QVFeatureIconsLoader>& iconLoader() const { return iconLoader_; }
    void setIconLoader(std::shared_ptr<QVFeatureIconsLoader> loader) { iconLoader_ = std::move(loader); }
    // Distance from the container's vertical centre to the icon's bottom, by screen height.
    static double imageOffset();

    const std::optional<std::string>& imageName() const { return imageName_; }
    // No name keeps the icon shown now.
    void setImageName(std::optional<std::string> name);
    const std::optional<std::string>& highlightedImageName() const { return highlightedImageName_; }
    void setHighlightedImageName(std::optional<std::string> name);
    // The colour the title takes while the cell highlights.
    const pf::Color& highlightedTitleColor() const { return highlightedTitleColor_; }

    void setFeatureItem(const QVFeatureItemPtr& item) override;
    void updateHighlighting() override;

protected:
    // The item's picture (QVItemPictures) in place of an icon; none clears the image.
    void showPictureOfItem(const QVFeatureItemPtr& item);

private:
    void setupImageView();
    void setupHighlightingView();

    std::shared_ptr<pf::ImageView> imageView_;
    std::shared_ptr<pf::View> highlightingView_;
    std::shared_ptr<QVFeatureIconsLoader> iconLoader_;
    std::optional<std::string> imageName_;
    std::optional<std::string> highlightedImageName_;
    pf::Color highlightedTitleColor_;
};
