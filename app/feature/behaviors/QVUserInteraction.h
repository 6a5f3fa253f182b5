#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Uuid.h"
#include "platform/graphics/Rect.h"

namespace pf {
class View;
}

// One piece of what a canvas interaction touched: a rectangle in the coordinates of the view the
// interaction happens in (for a canvas stroke, the bounding rectangle of a newly painted piece).
class QVUserInteractionElement {
public:
    virtual ~QVUserInteractionElement() = default;
    virtual std::shared_ptr<pf::View> view() const = 0;
    virtual pf::Rect boundingRect() const = 0;
};

enum QVUserInteractionState : std::uint64_t {
    QVUserInteractionStateBegan = 0,
    QVUserInteractionStateChanged = 1,
    QVUserInteractionStateEnded = 2,
};

// A notification about one interaction on the canvas: every notification of one interaction
// carries the same identifier; it begins, continues any number of times and ends.
class QVUserInteraction {
public:
    virtual ~QVUserInteraction() = default;
    virtual pf::Uuid uuid() const = 0;
    virtual std::uint64_t state() const = 0;
    virtual std::vector<std::shared_ptr<QVUserInteractionElement>> elements() const = 0;
};
