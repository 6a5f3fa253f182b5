#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Point.h"
#include "platform/runtime/ClassDescription.h"

class QVObjectHighlightingView;
class QVObjectTransformationValidation;
class QVProcessorObjectsHandler;

// Which objects a long press on the canvas looks for.
enum QVObjectSelectionLongPressMode : std::uint64_t {
    QVObjectSelectionLongPressModeNone = 0,                  // none: the callbacks name no object
    QVObjectSelectionLongPressModeSelected = 1,              // the selected objects
    QVObjectSelectionLongPressModeDeselected = 2,            // the objects that are not selected
    QVObjectSelectionLongPressModeSelectedThenDeselected = 3,
    QVObjectSelectionLongPressModeDeselectedThenSelected = 4,
    QVObjectSelectionLongPressModeAll = 5,                   // any other value acts as None
};

// Selecting objects on the canvas.
class QVObjectSelection {
public:
    virtual ~QVObjectSelection() = default;
    // Nothing when the object is already selected.
    virtual void selectObject(const std::shared_ptr<pf::Object>& object) = 0;
    // Nothing when the object is not selected.
    virtual void deselectObject(const std::shared_ptr<pf::Object>& object) = 0;
    virtual void deselectAllObjects() = 0;
    virtual bool isSelectedObject(const std::shared_ptr<pf::Object>& object) const = 0;
    virtual bool hasSelectedObjects() const = 0;
    virtual bool selectAddedObjects() const = 0;
    // Objects added to the objects handler become selected.
    virtual void setSelectAddedObjects(bool select) = 0;
    // A QVObjectSelectionLongPressMode.
    virtual std::uint64_t longPressMode() const = 0;
    virtual void setLongPressMode(std::uint64_t mode) = 0;
    // The long press runs together with a pan (the canvas's or another's).
    virtual bool recognizeLongPressAndPanSimultaneously() const = 0;
    virtual void setRecognizeLongPressAndPanSimultaneously(bool simultaneously) = 0;
    // Taps and long presses change and report nothing; the calls above still work.
    virtual bool ignoreUserGestures() const = 0;
    virtual void setIgnoreUserGestures(bool ignore) = 0;
};

// Told about selection changes and transformation gestures; every call is optional. Selected and
// deselected come only after the change, the will-calls before it; a selection change first
// cancels any transformation in progress. A gesture that moves, scales or rotates an object is
// announced before its first step is written (will begin: the objects handler still holds the
// state before it), then after each written step (began, transformed, ended).
class QVObjectInteractionDelegate {
public:
    virtual ~QVObjectInteractionDelegate() = default;
    virtual void objectWillBeSelected(const std::shared_ptr<pf::Object>&) {}
    virtual void objectSelected(const std::shared_ptr<pf::Object>&) {}
    virtual void objectWillBeDeselected(const std::shared_ptr<pf::Object>&) {}
    virtual void objectDeselected(const std::shared_ptr<pf::Object>&) {}
    virtual void objectLongPressBegan(const std::shared_ptr<pf::Object>&, pf::Point /*location*/) {}
    virtual void objectLongPressEnded(const std::shared_ptr<pf::Object>&, pf::Point /*location*/) {}
    virtual void objectTransformationWillBegin() {}
    virtual void objectTransformationBegan() {}
    virtual void objectTransformed() {}
    virtual void objectTransformationEnded() {}
};

class QVObjectTransformationValidatorProvider {
public:
    virtual ~QVObjectTransformationValidatorProvider() = default;
    // Asked on each transformation step; none accepts every transformation.
    virtual std::shared_ptr<QVObjectTransformationValidation> objectTransformationValidator() const = 0;
};

class QVObjectSnapperProvider {
public:
    virtual ~QVObjectSnapperProvider() = default;
    // Snappers adopting QVObjectSnapping and QVSnapModuleDelegateProvider. The behaviour asks each
    // time its interaction starts while objects are selected, never when the provider is set: the
    // canvas may not be laid out then, and the answer is empty while its frame is zero.
    virtual std::vector<std::shared_ptr<pf::Object>> objectSnappers() = 0;
};

// Selects and transforms the objects of a processor's objects handler with gestures on the canvas,
// snapping them and drawing the highlighting frame. The object interaction subsystem supplies it
// (through QVObjectInteractionFactory); concrete classes declare the observable key
// "hasSelectedObjects" with qv_describeObjectInteractionBehavior and change what
// hasSelectedObjects() answers only inside changeValue("hasSelectedObjects", ...).
class QVObjectInteractionBehavior : public pf::Object, public QVObjectSelection {
public:
    virtual std::shared_ptr<QVObjectHighlightingView> highlightingView() const = 0;
    // Held weakly.
    virtual std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const = 0;
    virtual void setObjectsHandler(const std::shared_ptr<QVProcessorObjectsHandler>& handler) = 0;
    // The three below are held weakly.
    virtual void setDelegate(const std::shared_ptr<QVObjectInteractionDelegate>& delegate) = 0;
    virtual void setValidatorProvider(const std::shared_ptr<QVObjectTransformationValidatorProvider>& provider) = 0;
    virtual void setObjectSnapperProvider(const std::shared_ptr<QVObjectSnapperProvider>& provider) = 0;
};

template <class T>
void qv_describeObjectInteractionBehavior(pf::ClassDescription<T>& d) {
    d.property("hasSelectedObjects", [](const T& behavior) { return behavior.hasSelectedObjects(); });
}
