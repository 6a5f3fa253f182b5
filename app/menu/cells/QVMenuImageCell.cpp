/*
 * Shows an item's picture and derives the row's minimum height from it. The constructor finds the
 * image loader, and setItem then looks up the picture by name and builds a height constraint from
 * the item's padding. Nothing is observed, so a changed item shows only at the next setItem.
 */
#include "app/menu/cells/QVMenuImageCell.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"

QVMenuImageCell::QVMenuImageCell(const pf::Rect& frame) : QVMenuCell(frame) {
    // The default injector may be missing or may give no loader; either way the shared instance
    // steps in.
    if (auto injector = pf::Injector::defaultInjector()) imageLoader_ = injector->get<MVImageLoader>();
    if (!imageLoader_) imageLoader_ = MVImageLoader::sharedInstance();
    QVMenuImageCell::setupCell();
}

void QVMenuImageCell::setupCell() {
    QVMenuCell::setupCell();
    if (!cellImageView_) createImageView();
}

void QVMenuImageCell::createImageView() {
    MVParameterAssert(!cellImageView_, "!self.cellImageView");
    cellImageView_ = pf::ImageView::make();
    cellImageView_->setContentMode(pf::ContentMode::ScaleAspectFit);
    containerView()->addSubview(cellImageView_);
    useConstraints(*cellImageView_);
    // The container limits the picture's width but not its height, which the row follows instead.
    activate({cellImageView_->centerXAnchor().constraintEqualTo(containerView()->centerXAnchor()),
              cellImageView_->centerYAnchor().constraintEqualTo(containerView()->centerYAnchor()),
              cellImageView_->widthAnchor().constraintLessThanOrEqualTo(containerView()->widthAnchor())});
}

void QVMenuImageCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuCell::setItem(item);
    auto imageItem = std::dynamic_pointer_cast<QVMenuImageItem>(item);
    // With no item, or one of another kind, both the picture and its height constraint stay as
    // they were.
    if (!imageItem) return;
    cellImageView_->setImage(imageItem->imageName() && imageLoader_ ? imageLoader_->imageNamed(*imageItem->imageName())
                                                                    : nullptr);
    setFixedHeight(std::nullopt);
    // The old minimum must go first: left active, it would still hold the row to the previous
    // item's padding.
    if (imageHeightConstraint_) static_cast<void>(imageHeightConstraint_->setActive(false));
    // The row is at least the picture's height plus the padding twice: a picture shown 80 tall
    // with padding 10 needs 100.
    imageHeightConstraint_ = contentView()->heightAnchor().constraintGreaterThanOrEqualTo(
        cellImageView_->heightAnchor(), 1, 2 * imageItem->verticalPadding());
    static_cast<void>(imageHeightConstraint_->setPriority(QVMenuCellHeightPriority));
    activate({imageHeightConstraint_});
}
