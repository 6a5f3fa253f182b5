#pragma once

#include "app/feature/screen/objects/QVObjectInteractionFactory.h"

// What the object interaction subsystem gives a feature screen, bound in the application's
// default injector: the snap indication overlay over the canvas, the interaction facade and the
// factory of the default snappers, each made anew over the canvas given.
class QVObjectInteractionDefaultFactory : public QVObjectInteractionFactory {
public:
    std::shared_ptr<QVObjectSnapIndicationView> makeSnapIndicationView(const pf::Rect& frame,
                                                                       const std::shared_ptr<MVView>& mvView) override;
    std::shared_ptr<QVObjectInteractionBehavior> makeObjectInteractionBehavior(
        const std::shared_ptr<MVView>& mvView, const std::shared_ptr<QVObjectSnapIndicationView>& snapIndicationView,
        const std::shared_ptr<pf::View>& parentView, std::size_t selectionLimit) override;
    std::shared_ptr<QVObjectSnapperFactory> makeSnapperFactory(const std::shared_ptr<MVView>& mvView) override;
};
