/*
 * Answers questions about an arbitrary object by casting it at run time, first to the protocol
 * concerned and then, where plain quads qualify, to MVQuad. Objects matching neither get false or
 * null.
 */
#include "app/interaction/objects/QVObjectProtocols.h"

#include "MVKit/MVQuad.h"
#include "app/interaction/objects/QVTransformableQuad.h"

const QVSelectableObject* qv_selectableObject(const pf::Object& object) {
    return dynamic_cast<const QVSelectableObject*>(&object);
}

bool qv_isSelectableObject(const pf::Object& object) {
    return qv_selectableObject(object) || dynamic_cast<const MVQuad*>(&object);
}

bool qv_objectContainsPoint(const pf::Object& object, pf::Point point) {
    // The protocol comes first, so an MVQuad subclass that adopts it is hit-tested by its own
    // rule.
    if (const auto* selectable = qv_selectableObject(object)) return selectable->containsPoint(point);
    if (const auto* quad = dynamic_cast<const MVQuad*>(&object)) return quad->containsPoint(point);
    return false;
}

bool qv_noAutomaticSelectionUponInsertion(const pf::Object& object) {
    const auto* selectable = qv_selectableObject(object);
    return selectable && selectable->noAutomaticSelectionUponInsertion();
}

// Tells only whether the type qualifies; snappingAllowed() is not consulted.
bool qv_isSnappableCopying(const pf::Object& object) {
    return dynamic_cast<const QVSnappableCopying*>(&object) || dynamic_cast<const MVQuad*>(&object);
}

// For a plain quad only the corners carry over. Callers must expect null.
std::shared_ptr<pf::Object> qv_transformableCopyOfObject(const pf::Object& object) {
    if (const auto* copying = dynamic_cast<const QVTransformableCopying*>(&object)) return copying->transformableCopy();
    if (const auto* quad = dynamic_cast<const MVQuad*>(&object))
        return std::make_shared<QVTransformableQuad>(quad->corners());
    return nullptr;
}
