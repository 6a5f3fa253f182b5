#pragma once

#include <memory>

#include "platform/foundation/Value.h"

namespace pf {
class View;
}

// Any value that identifies a view, kept beside it: the state bar and the category bar find their
// buttons by it.
void qv_setObjectTag(const pf::View& view, pf::Value tag);
pf::Value qv_objectTag(const pf::View& view);
// The first view below `view` (depth first, pre-order; the view itself not examined) whose tag
// equals `tag`; null when none. A nil tag fails a parameter assertion.
std::shared_ptr<pf::View> qv_subviewWithObjectTag(const pf::View& view, const pf::Value& tag);
