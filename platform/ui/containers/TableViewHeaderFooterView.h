#pragma once

#include <memory>

#include "platform/ui/containers/CollectionReusableView.h"

namespace pf {

class Label;

// The header a table view shows above a section when its data source gives the section a title:
// the title in a small grey font on a light grey band, inset like the rows' text.
class TableViewHeaderFooterView : public CollectionReusableView {
    PF_CLASS(TableViewHeaderFooterView, CollectionReusableView)

public:
    explicit TableViewHeaderFooterView(const Rect& frame = Rect::zero());

    const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> textLabel_;
};

}  // namespace pf
