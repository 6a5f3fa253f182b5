/*
 * Describes one end of a gesture: a gesture number paired with a state, presented as a duration
 * event whose isStart is worked out from that state.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/foundation/events/QVDurationEvent.h"
#include "platform/runtime/ClassDescription.h"

// A gesture begun or ended.
class QVGestureEvent : public pf::Object, public QVDurationEvent {
    PF_CLASS(QVGestureEvent, pf::Object)
public:
    // Values run from 0 (MoveCenter) to 16 (HelpDrawerPan) without gaps, so an entry inserted in
    // the middle renumbers those after it.
    enum : std::uint64_t {
        MoveCenter = 0,
        ChangeSpread,
        OverlayRotation,
        OverlayScaling,
        ObjectTranslation,
        ObjectRotation,
        ObjectScaling,
        CanvasStroke,
        ControlPointMove,
        ObjectTransform,
        Pinch,
        Pan,
        DoubleTap,
        ValueAdjust,
        ColorSample,
        ComparePress,
        HelpDrawerPan
    };
    enum : std::uint64_t { Began = 0, Ended = 1 };

    PF_PROPERTY(std::uint64_t, gesture, Gesture, 0)
    PF_PROPERTY(std::uint64_t, state, State, 0)

    static std::shared_ptr<QVGestureEvent> gestureBegan(std::uint64_t gesture);
    static std::shared_ptr<QVGestureEvent> gestureEnded(std::uint64_t gesture);

    std::optional<std::string> gestureName() const;
    std::optional<std::string> stateName() const;
    std::string description() const override;
    std::string eventName() const override;
    // Only Began counts as a start. As state defaults to 0, an event whose state was not set reads
    // as begun.
    bool isStart() const override { return state() == Began; }
};
