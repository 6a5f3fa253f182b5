#pragma once

#include <memory>

#include "app/foundation/views/QVView.h"
#include "platform/ui/containers/CollectionViewCell.h"

// Base of the application's collection-view cells: subclasses place their content in
// `containerView`, a QVView filling the content view, so that per-trait layouts of the content
// are swapped when the traits change.
class QVCell : public pf::CollectionViewCell {
    PF_CLASS(QVCell, pf::CollectionViewCell)
public:
    explicit QVCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVView>& containerView() const { return containerView_; }

private:
    std::shared_ptr<QVView> containerView_;
};
