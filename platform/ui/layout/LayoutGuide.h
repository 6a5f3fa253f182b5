#pragma once

#include <vector>

#include "platform/foundation/Result.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/layout/LayoutItem.h"

namespace pf {

// A rectangle of a view that constraints use like a view's edges, without a view of its own (a
// controller's top and bottom layout guides). Its owner places it, in the owner's coordinates;
// constraints hold other items to it, never the other way round. The owner keeps it for its own
// lifetime and lets it go when it is destroyed (detachFromOwner).
class LayoutGuide : public LayoutItem {
public:
    explicit LayoutGuide(LayoutItem& owner);
    ~LayoutGuide() override;

    LayoutItem* owningItem() const { return owner_; }
    const Rect& layoutFrame() const { return frame_; }
    // Fails when a required constraint cannot follow; the constraints then keep the old frame.
    Status setLayoutFrame(const Rect& frame);

    LayoutItem* layoutSuperitem() const override { return owner_; }
    std::vector<LayoutItem*> layoutSubitems() const override { return {}; }
    Rect layoutRect() const override { return frame_; }
    // The engine never places a guide: it always translates its frame.
    void setLayoutRect(const Rect&) override {}

    // Called by the owner as it goes: the guide's constraints go too.
    void detachFromOwner();

private:
    LayoutItem* owner_;
    Rect frame_ = Rect::zero();
};

}  // namespace pf
