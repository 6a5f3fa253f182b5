/*
 * Keeps a tag value for views in one table shared by the whole program, and searches a view tree
 * for a tag by recursion.
 */
#include "app/feature/views/QVViewObjectTag.h"

#include "MVKit/MVAssert.h"
#include "app/feature/model/QVAssociatedTable.h"
#include "platform/ui/views/View.h"

namespace {
struct QVViewObjectTagState {
    pf::Value tag;
};

QVAssociatedTable<QVViewObjectTagState>& qvViewObjectTags() {
    static QVAssociatedTable<QVViewObjectTagState> table;
    return table;
}
}  // namespace

void qv_setObjectTag(const pf::View& view, pf::Value tag) {
    qvViewObjectTags().stateFor(view)->tag = std::move(tag);
}

pf::Value qv_objectTag(const pf::View& view) {
    auto state = qvViewObjectTags().existingStateFor(view);
    // A view without an entry reads as a nil tag.
    return state ? state->tag : pf::Value();
}

std::shared_ptr<pf::View> qv_subviewWithObjectTag(const pf::View& view, const pf::Value& tag) {
    MVParameterAssert(!tag.isNil());
    for (const auto& subview : view.subviews()) {
        const pf::Value own = qv_objectTag(*subview);
        // Untagged views are passed over before comparing, but their subviews are still searched.
        if (!own.isNil() && own == tag) return subview;
        if (auto found = qv_subviewWithObjectTag(*subview, tag)) return found;
    }
    return nullptr;
}
