#pragma once

#include <memory>

#include "app/toolbars/cells/QVItemCell.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

class MVImageLoader;

// An item's image, filling the cell, with the item's presentable value centred on it. The value
// is the item's own when it has a target value key path, else that of the one-of-many collection
// that shows it (when that collection has one); otherwise no value shows.
class QVImageCell : public QVItemCell {
    PF_CLASS(QVImageCell, QVItemCell)
public:
    explicit QVImageCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<pf::Label>& valueLabel() const { return valueLabel_; }
    // The shared loader unless one is given.
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }
    void setImageLoader(std::shared_ptr<MVImageLoader> loader) { imageLoader_ = std::move(loader); }

    void setFeatureItem(const QVFeatureItemPtr& item) override;
    QVFeatureItemPtr targetItemForValueObservation() const;
    void prepareForReuse() override;

    const pf::Observation& valueObservation() const { return valueObservation_; }
    void setValueObservation(pf::Observation observation);

private:
    void setupImageView();
    void setupValueLabel();
    void observeValueChanges();

    std::shared_ptr<pf::ImageView> imageView_;
    std::shared_ptr<pf::Label> valueLabel_;
    std::shared_ptr<MVImageLoader> imageLoader_;
    pf::Observation valueObservation_;
};
