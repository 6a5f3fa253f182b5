#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Observation.h"

namespace pf {
class Object;
}
class QVFeatureViewController;
class QVObjectHighlightingView;
class QVObjectInteractionBehavior;
class QVObjectSnapIndicationView;
class QVObjectSnapperFactory;
class QVProcessorObjectsHandler;

// The objects on the canvas of a feature screen whose model has object interaction: the object
// interaction behaviour that selects, transforms and snaps them, the snap indication view over
// the canvas, the default snappers' factory, and the highlighting frame kept on the visible image.
//
// The screen owns it and stays the behaviour's delegate, validator provider and snapper provider
// (it hands each call on here); the undo steps of object gestures go through the screen's
// objectInteractionUndoTransaction hook, and a feature's own snappers and its default snapper
// types come from the screen's customSnappers and defaultSnappers hooks. Main thread only.
class QVFeatureObjects {
public:
    explicit QVFeatureObjects(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureObjects(const QVFeatureObjects&) = delete;
    QVFeatureObjects& operator=(const QVFeatureObjects&) = delete;

    // Only for a model with object interaction; the canvas must exist.
    void addCapabilitiesIfNeeded();

    // Null until the capability is added.
    const std::shared_ptr<QVObjectInteractionBehavior>& behavior() const { return behavior_; }
    std::shared_ptr<QVObjectHighlightingView> highlightingView() const;
    const std::shared_ptr<QVObjectSnapIndicationView>& snapIndicationView() const { return snapIndicationView_; }
    const std::shared_ptr<QVObjectSnapperFactory>& snapperFactory() const { return snapperFactory_; }

    // The processor's objects handler; null without object interaction or processor. Raises when
    // the processor does not adopt QVProcessorObjectInteraction.
    std::shared_ptr<QVProcessorObjectsHandler> processorObjectsHandler() const;
    void updateProcessorObjectsHandlerIfNeeded();

    // The custom snappers, then the default ones made over the canvas; empty while the canvas
    // frame has a zero size.
    std::vector<std::shared_ptr<pf::Object>> snappers() const;
    // Keeps the highlighting frame on the visible image; nothing while the canvas frame is zero.
    void updateHighlightingView();
    void framebufferChangeEvent(const std::shared_ptr<pf::Object>& event);

    // Selecting an object makes it the active one (a step of its own, as it changes the order).
    void objectSelected(const std::shared_ptr<pf::Object>& object);
    void objectDeselected();
    void deselectAllObjects();

private:
    void createSnapIndicationView();
    void createBehavior();
    void observeBehavior();
    void observeShowOriginal();
    void validateAndAddCustomSnappersTo(std::vector<std::shared_ptr<pf::Object>>& snappers) const;
    void validateAndAddDefaultSnappersTo(std::vector<std::shared_ptr<pf::Object>>& snappers) const;

    QVFeatureViewController& screen_;
    std::shared_ptr<QVObjectInteractionBehavior> behavior_;
    std::shared_ptr<QVObjectSnapIndicationView> snapIndicationView_;
    std::shared_ptr<QVObjectSnapperFactory> snapperFactory_;
    pf::Observation trashUponSelectionObservation_;
    pf::Observation showOriginalObservation_;
};
