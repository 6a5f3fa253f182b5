#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "app/feature/screen/objects/QVObjectInteractionBehavior.h"
#include "app/interaction/objects/QVProcessorObjectsProvider.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/Observation.h"
#include "platform/ui/input/GestureRecognizer.h"

class MVBoundedQueue;
class MVView;
namespace pf {
class LongPressGestureRecognizer;
class TapGestureRecognizer;
}  // namespace pf

// Told before and after every change of the selection, and of long presses (with the object found
// under the finger, or null). All calls are optional and synchronous; a call may change the
// selection again.
class QVObjectSelectionDelegate {
public:
    virtual ~QVObjectSelectionDelegate() = default;
    virtual void objectWillBeSelected(const std::shared_ptr<pf::Object>&) {}
    virtual void objectSelected(const std::shared_ptr<pf::Object>&) {}
    virtual void objectWillBeDeselected(const std::shared_ptr<pf::Object>&) {}
    virtual void objectDeselected(const std::shared_ptr<pf::Object>&) {}
    virtual void objectLongPressBegan(const std::shared_ptr<pf::Object>&, pf::Point /*location*/) {}
    virtual void objectLongPressEnded(const std::shared_ptr<pf::Object>&, pf::Point /*location*/) {}
};

// Decides which objects of an objects provider are selected. It mirrors the provider's list
// (observed under "objects"; index i here is index i there, the last the front-most), toggles the
// front-most object under a tap (a tap on nothing deselects all, oldest first), reports long
// presses, and keeps at most `limit` objects selected, oldest first: one more deselects the
// oldest. As a provider itself it offers the selected objects, oldest first, to the transformation
// behaviour. A replacement in the provider hands the selection to the replacing object without a
// callback (a transformed copy stays selected); a removal deselects first.
//
// Setting another provider ends the observation of the previous one before the new one's list
// replaces the mirror; setting none deselects everything and empties the mirror.
//
// Its tap and long-press recognizers (platform defaults) are added to the canvas when it is made
// and removed when it goes; positions are content pixels. "hasSelectedObjects" is observable.
// Broken preconditions are parameter assertions. Main thread only.
class QVObjectSelectionBehavior : public pf::Object,
                                  public pf::GestureRecognizerDelegate,
                                  public QVFeatureInteractionProvider,
                                  public QVObjectSelection,
                                  public QVProcessorObjectsProvider {
    PF_CLASS(QVObjectSelectionBehavior, pf::Object)
public:
    // The canvas must be given and the limit positive (parameter assertions).
    static std::shared_ptr<QVObjectSelectionBehavior> make(const std::shared_ptr<MVView>& mvView, std::size_t limit);
    QVObjectSelectionBehavior(std::shared_ptr<MVView> mvView, std::size_t limit);
    ~QVObjectSelectionBehavior() override;
    QVObjectSelectionBehavior(const QVObjectSelectionBehavior&) = delete;
    QVObjectSelectionBehavior& operator=(const QVObjectSelectionBehavior&) = delete;

    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    const std::shared_ptr<pf::TapGestureRecognizer>& tapRecognizer() const { return tap_; }
    const std::shared_ptr<pf::LongPressGestureRecognizer>& longPressRecognizer() const { return longPress_; }
    // The tap, then the long press.
    std::vector<std::shared_ptr<pf::GestureRecognizer>> gestureRecognizers() const;
    std::size_t selectionLimit() const;

    // Held weakly.
    std::shared_ptr<QVObjectSelectionDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVObjectSelectionDelegate>& delegate) { delegate_ = delegate; }
    // Held weakly; observed on "objects", so it must be a runtime object (parameter assertion).
    std::shared_ptr<QVProcessorObjectsProvider> objectsProvider() const { return objectsProvider_.lock(); }
    void setObjectsProvider(const std::shared_ptr<QVProcessorObjectsProvider>& provider);

    // The mirror of the provider's list.
    const std::vector<std::shared_ptr<pf::Object>>& allObjects() const { return allObjects_; }
    // The selected objects, oldest first.
    std::vector<std::shared_ptr<pf::Object>> objects() const override;
    std::vector<std::shared_ptr<pf::Object>> deselectedObjects() const;

    // QVObjectSelection.
    void selectObject(const std::shared_ptr<pf::Object>& object) override;
    void deselectObject(const std::shared_ptr<pf::Object>& object) override;
    void deselectAllObjects() override;
    // The object must be among the provider's objects.
    bool isSelectedObject(const std::shared_ptr<pf::Object>& object) const override;
    bool hasSelectedObjects() const override;
    bool selectAddedObjects() const override { return selectAddedObjects_; }
    void setSelectAddedObjects(bool select) override { selectAddedObjects_ = select; }
    std::uint64_t longPressMode() const override { return longPressMode_; }
    void setLongPressMode(std::uint64_t mode) override { longPressMode_ = mode; }
    bool recognizeLongPressAndPanSimultaneously() const override { return recognizeLongPressAndPan_; }
    void setRecognizeLongPressAndPanSimultaneously(bool s) override { recognizeLongPressAndPan_ = s; }
    bool ignoreUserGestures() const override { return ignoreUserGestures_; }
    void setIgnoreUserGestures(bool ignore) override { ignoreUserGestures_ = ignore; }

    // Navigation mode 0 (the canvas keeps its own gestures) with the two recognizers; made once.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;

    // The gesture handling, in content pixels.
    void tapAtLocation(pf::Point location);
    void longPressAtLocation(pf::Point location, pf::GestureRecognizerState state);
    // The last object of the list that contains the location, or null.
    static std::shared_ptr<pf::Object> frontObjectFromObjects(const std::vector<std::shared_ptr<pf::Object>>& objects,
                                                              pf::Point location);

    bool gestureRecognizerShouldRecognizeSimultaneously(pf::GestureRecognizer& recognizer,
                                                        pf::GestureRecognizer& other) override;

    static void describe(pf::ClassDescription<QVObjectSelectionBehavior>& d);

private:
    void addGestureRecognizers();
    pf::Point contentLocationOf(const pf::GestureRecognizer& recognizer) const;
    void objectsUpdated(const pf::KeyValueChange& change);
    // The mirror.
    void insertObjectAtIndex(const std::shared_ptr<pf::Object>& object, std::size_t index);
    void removeObjectAtIndex(std::size_t index);
    void replaceObjectAtIndex(std::size_t index, const std::shared_ptr<pf::Object>& object);
    void removeAllObjects();
    void selectAddedObjectIfRequired(const std::shared_ptr<pf::Object>& object);
    // The selection primitives.
    void selectDeselectedObject(const std::shared_ptr<pf::Object>& object);
    void deselectSelectedObject(const std::shared_ptr<pf::Object>& object);
    void toggleObject(const std::shared_ptr<pf::Object>& object);
    bool isAmongObjects(const pf::Object& object) const;
    // The queue position of an object equal to this one, or npos.
    std::size_t selectedIndexOf(const pf::Object& object) const;

    std::shared_ptr<MVView> mvView_;
    std::shared_ptr<pf::TapGestureRecognizer> tap_;
    std::shared_ptr<pf::LongPressGestureRecognizer> longPress_;
    std::shared_ptr<MVBoundedQueue> selectedObjects_;
    std::vector<std::shared_ptr<pf::Object>> allObjects_;
    mutable std::shared_ptr<QVFeatureInteraction> interaction_;
    std::weak_ptr<QVObjectSelectionDelegate> delegate_;
    std::weak_ptr<QVProcessorObjectsProvider> objectsProvider_;
    pf::Observation providerObservation_;
    std::uint64_t longPressMode_ = QVObjectSelectionLongPressModeNone;
    bool recognizeLongPressAndPan_ = false;
    bool selectAddedObjects_ = false;
    bool ignoreUserGestures_ = false;
};
