#pragma once

#include <cstddef>
#include <memory>

#include "platform/graphics/Rect.h"

namespace pf {
class View;
}
class MVView;
class QVObjectInteractionBehavior;
class QVObjectSnapIndicationView;
class QVObjectSnapperFactory;

// What a feature screen makes of the object interaction subsystem. The subsystem binds its factory
// in the application's injector; a screen whose model asks for object interaction finds it there.
class QVObjectInteractionFactory {
public:
    virtual ~QVObjectInteractionFactory() = default;
    // A view over the canvas that draws the snap lines in canvas coordinates.
    virtual std::shared_ptr<QVObjectSnapIndicationView> makeSnapIndicationView(
        const pf::Rect& frame, const std::shared_ptr<MVView>& mvView) = 0;
    // Both views must be given (a parameter assertion otherwise). The behaviour puts its
    // highlighting view into the parent view and adds its gesture recognizers to the canvas; at
    // most selectionLimit objects are selected at a time.
    virtual std::shared_ptr<QVObjectInteractionBehavior> makeObjectInteractionBehavior(
        const std::shared_ptr<MVView>& mvView, const std::shared_ptr<QVObjectSnapIndicationView>& snapIndicationView,
        const std::shared_ptr<pf::View>& parentView, std::size_t selectionLimit) = 0;
    virtual std::shared_ptr<QVObjectSnapperFactory> makeSnapperFactory(const std::shared_ptr<MVView>& mvView) = 0;
};
