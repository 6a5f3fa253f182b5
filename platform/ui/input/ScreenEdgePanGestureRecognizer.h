#pragma once

#include <memory>

#include "platform/ui/input/PanGestureRecognizer.h"

namespace pf {

// The platform's edge bits.
enum RectEdge : unsigned {
    RectEdgeNone = 0,
    RectEdgeTop = 1u << 0,
    RectEdgeLeft = 1u << 1,
    RectEdgeBottom = 1u << 2,
    RectEdgeRight = 1u << 3,
    RectEdgeAll = 0xFu,
};

// A pan that starts at an edge of the window: the first finger must come down within EdgeRegion
// points of one of the edges, and the pan begins only when it moves mainly away from that edge.
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
public:
    static constexpr double EdgeRegion = 20;

    static std::shared_ptr<ScreenEdgePanGestureRecognizer> make(unsigned edges, Action action = {});

    unsigned edges() const { return edges_; }
    void setEdges(unsigned edges) { edges_ = edges; }

protected:
    void touchesBegan(const TouchList& touches, Event* event) override;
    void reset() override;
    bool mayBeginWithTranslation(Point translation) override;

private:
    unsigned edges_ = RectEdgeNone;
    // The edges the first finger came down at.
    unsigned startEdges_ = RectEdgeNone;
};

}  // namespace pf
