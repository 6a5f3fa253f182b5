#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "app/feature/screen/objects/QVObjectInteractionBehavior.h"
#include "app/interaction/selection/QVObjectSelectionBehavior.h"
#include "app/interaction/transformation/QVObjectTransformationBehavior.h"
#include "platform/runtime/Observation.h"

class MVView;
class QVObjectHighlightingView;
class QVObjectSnapIndicationView;
class QVObjectSnapper;

// The object interaction behaviour a feature screen with objects on the canvas owns: a facade over
// the selection behaviour (taps and long presses select), the transformation behaviour (pans,
// pinches and rotations make transformed copies of the selected objects), the highlighting view
// around the selection and the snapper chain. It owns no objects: every step of a transformation
// goes through one pipeline, for each transformed copy in gesture order:
//   validate (the provider's validator accepts the copy or answers its replacement), snap (when a
//   snapper is set and the object allows it), tell the delegate the transformation will begin
//   (Began only, before anything of it is written), write the result into the objects handler in
//   place of the object it came from, tell the delegate the state, and reset the snapper after
//   the Ended step.
// Only steps of a transformation whose Began step it has passed on are written: a gesture that
// began while nothing was selected reaches an object selected later with Active steps only, and
// those would land outside the delegate's will-begin/ended bracket (the screen's undo
// transaction), so they are dropped.
//
// Its interaction lets the canvas navigate (mode 0) while nothing is selected and turns canvas
// navigation off (mode 4) while objects are selected; reading it with objects selected rebuilds the
// snapper chain from the snapper provider, over the canvas as laid out then. A selection change
// first cancels running gestures. Observable under "interaction" and "hasSelectedObjects".
// Main thread only.
class QVObjectInteractionFacade : public QVObjectInteractionBehavior,
                                  public QVFeatureInteractionProvider,
                                  public QVObjectSelectionDelegate,
                                  public QVObjectTransformationBehaviorDelegate {
    PF_CLASS(QVObjectInteractionFacade, pf::Object)
public:
    // Both views must be given (parameter assertions); the parent view, when given, receives the
    // highlighting view.
    static std::shared_ptr<QVObjectInteractionFacade> make(const std::shared_ptr<MVView>& mvView,
                                                           const std::shared_ptr<QVObjectSnapIndicationView>& snapView,
                                                           const std::shared_ptr<pf::View>& parentView,
                                                           std::size_t selectionLimit);
    QVObjectInteractionFacade(const std::shared_ptr<MVView>& mvView,
                              const std::shared_ptr<QVObjectSnapIndicationView>& snapView);
    ~QVObjectInteractionFacade() override;
    QVObjectInteractionFacade(const QVObjectInteractionFacade&) = delete;
    QVObjectInteractionFacade& operator=(const QVObjectInteractionFacade&) = delete;

    // QVObjectInteractionBehavior.
    std::shared_ptr<QVObjectHighlightingView> highlightingView() const override { return highlightingView_; }
    // The selection behaviour's objects provider must be this same handler (internal assertion).
    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const override;
    void setObjectsHandler(const std::shared_ptr<QVProcessorObjectsHandler>& handler) override;
    void setDelegate(const std::shared_ptr<QVObjectInteractionDelegate>& delegate) override { delegate_ = delegate; }
    void setValidatorProvider(const std::shared_ptr<QVObjectTransformationValidatorProvider>& p) override {
        validatorProvider_ = p;
    }
    void setObjectSnapperProvider(const std::shared_ptr<QVObjectSnapperProvider>& p) override {
        objectSnapperProvider_ = p;
    }
    std::shared_ptr<QVObjectInteractionDelegate> delegate() const { return delegate_.lock(); }

    // QVObjectSelection, passed to the selection behaviour.
    void selectObject(const std::shared_ptr<pf::Object>& object) override { selectionBehavior_->selectObject(object); }
    void deselectObject(const std::shared_ptr<pf::Object>& object) override {
        selectionBehavior_->deselectObject(object);
    }
    void deselectAllObjects() override { selectionBehavior_->deselectAllObjects(); }
    bool isSelectedObject(const std::shared_ptr<pf::Object>& object) const override {
        return selectionBehavior_->isSelectedObject(object);
    }
    // As the selection behaviour last announced it.
    bool hasSelectedObjects() const override { return hasSelectedObjects_; }
    bool selectAddedObjects() const override { return selectionBehavior_->selectAddedObjects(); }
    void setSelectAddedObjects(bool s) override { selectionBehavior_->setSelectAddedObjects(s); }
    std::uint64_t longPressMode() const override { return selectionBehavior_->longPressMode(); }
    void setLongPressMode(std::uint64_t mode) override { selectionBehavior_->setLongPressMode(mode); }
    bool recognizeLongPressAndPanSimultaneously() const override {
        return selectionBehavior_->recognizeLongPressAndPanSimultaneously();
    }
    void setRecognizeLongPressAndPanSimultaneously(bool s) override {
        selectionBehavior_->setRecognizeLongPressAndPanSimultaneously(s);
    }
    bool ignoreUserGestures() const override { return selectionBehavior_->ignoreUserGestures(); }
    void setIgnoreUserGestures(bool ignore) override { selectionBehavior_->setIgnoreUserGestures(ignore); }

    // QVFeatureInteractionProvider.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;
    void activateInteraction() override {}
    void resignInteraction() override { transformationBehavior_->resignInteraction(); }

    // QVObjectSelectionDelegate: the will-calls cancel running gestures first.
    void objectWillBeSelected(const std::shared_ptr<pf::Object>& object) override;
    void objectSelected(const std::shared_ptr<pf::Object>& object) override;
    void objectWillBeDeselected(const std::shared_ptr<pf::Object>& object) override;
    void objectDeselected(const std::shared_ptr<pf::Object>& object) override;
    void objectLongPressBegan(const std::shared_ptr<pf::Object>& object, pf::Point location) override;
    void objectLongPressEnded(const std::shared_ptr<pf::Object>& object, pf::Point location) override;

    // QVObjectTransformationBehaviorDelegate: the pipeline.
    void transformedObject(const std::shared_ptr<pf::Object>& object,
                           const std::shared_ptr<QVObjectTransformationInputData>& inputData) override;

    void informDelegateAboutTransformationState(QVObjectTransformationEventState state);
    void cancelActiveTransformations() { transformationBehavior_->cancelActiveTransformations(); }
    // Rebuilds the snapper chain from the snapper provider: none without a provider (unchanged),
    // none for an empty list; the previous chain is reset first.
    void updateSnapping() const;
    // Resets the chain being replaced, then keeps the new one.
    void setSnapper(const std::shared_ptr<QVObjectSnapper>& snapper) const;
    const std::shared_ptr<QVObjectSnapper>& snapper() const { return snapper_; }

    std::shared_ptr<QVObjectSnapIndicationView> snapIndicationView() const { return snapIndicationView_.lock(); }
    const std::shared_ptr<QVObjectSelectionBehavior>& selectionBehavior() const { return selectionBehavior_; }
    const std::shared_ptr<QVObjectTransformationBehavior>& transformationBehavior() const {
        return transformationBehavior_;
    }
    // The transformation behaviour's recognizers, then the selection behaviour's.
    const std::vector<std::shared_ptr<pf::GestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }

    static void describe(pf::ClassDescription<QVObjectInteractionFacade>& d);

private:
    bool hasSelectedObjects_ = false;
    void createBehaviors(const std::shared_ptr<MVView>& mvView, std::size_t selectionLimit);
    void createHighlightingView(const std::shared_ptr<MVView>& mvView, const std::shared_ptr<pf::View>& parentView);
    void setupGestureRecognizers();
    void observeBehaviors();
    std::shared_ptr<pf::Object> validatedObject(const std::shared_ptr<pf::Object>& object,
                                                const pf::Value& inputData) const;

    std::weak_ptr<QVObjectSnapIndicationView> snapIndicationView_;
    std::weak_ptr<QVProcessorObjectsHandler> objectsHandler_;
    std::weak_ptr<QVObjectInteractionDelegate> delegate_;
    std::weak_ptr<QVObjectTransformationValidatorProvider> validatorProvider_;
    std::weak_ptr<QVObjectSnapperProvider> objectSnapperProvider_;
    std::shared_ptr<QVObjectHighlightingView> highlightingView_;
    std::shared_ptr<QVObjectSelectionBehavior> selectionBehavior_;
    std::shared_ptr<QVObjectTransformationBehavior> transformationBehavior_;
    std::vector<std::shared_ptr<pf::GestureRecognizer>> gestureRecognizers_;
    // Rebuilt when the interaction is read with objects selected.
    mutable std::shared_ptr<QVObjectSnapper> snapper_;
    // Whether the running transformation's Began step was passed on.
    bool transformationBegan_ = false;
    // The event of the last Ended step written.
    std::weak_ptr<QVObjectMovementEvent> endedEvent_;
    pf::Observation selectionObservation_;
    pf::Observation transformationObservation_;
};
