#pragma once

// The movements of a gesture source, as flags: the gesture mask of a movement behaviour and the
// bits of the movements under way in the transformation behaviour and in transformable objects.
enum QVObjectMovementBehaviorGesture : unsigned {
    QVObjectMovementBehaviorGestureTranslation = 1,
    QVObjectMovementBehaviorGestureScaling = 2,
    QVObjectMovementBehaviorGestureRotation = 4,
    QVObjectMovementBehaviorGestureAll = 7,
};
