#pragma once

#include <memory>

#include "app/foundation/views/QVView.h"
#include "platform/ui/containers/CollectionViewCell.h"

// The root of the toolbar cells: a cell whose content lives in one container view filling it.
// Subclasses add their views to the container, never to the content view directly.
class QVCell : public pf::CollectionViewCell {
    PF_CLASS(QVCell, pf::CollectionViewCell)
public:
    explicit QVCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVView>& containerView() const { return containerView_; }
    void setContainerView(std::shared_ptr<QVView> view) { containerView_ = std::move(view); }

private:
    void setupContainerView();

    std::shared_ptr<QVView> containerView_;
};
