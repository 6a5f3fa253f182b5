#pragma once

#include <memory>

#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/model/QVMenuImageItem.h"

namespace pf {
class ImageView;
}
class MVImageLoader;

// The row of an image item: the item's picture from the image loader, fitted and centred, never
// wider than the row, and the row at least as tall as the picture with the item's padding above
// and below. A name the loader does not know leaves the row empty; a reused cell keeps its picture
// until it is given the next item.
class QVMenuImageCell : public QVMenuCell {
    PF_CLASS(QVMenuImageCell, QVMenuCell)
public:
    explicit QVMenuImageCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::ImageView>& cellImageView() const { return cellImageView_; }
    // From the default injector, else the shared loader; set before the cell is built.
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }

    void setItem(const std::shared_ptr<QVMenuItem>& item) override;

protected:
    void setupCell() override;

private:
    void createImageView();

    std::shared_ptr<pf::ImageView> cellImageView_;
    std::shared_ptr<MVImageLoader> imageLoader_;
    std::shared_ptr<pf::LayoutConstraint> imageHeightConstraint_;
};
