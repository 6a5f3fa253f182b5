#pragma once

#include <memory>

#include "MVKit/MVVector.h"
#include "app/storage/playback/QVPlaybackSnapshot.h"

// A canvas known to be one colour everywhere, kept as that colour: no pixels to copy or store.
class QVCanvasSolidColorPlaybackSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(QVCanvasSolidColorPlaybackSnapshot, QVPlaybackSnapshot)
public:
    PF_PROPERTY(MVVector4, solidColor, SolidColor, 0, 0, 0, 0)

    QVCanvasSolidColorPlaybackSnapshot() = default;
    // The null colour (all four components NaN) is a parameter assertion; a colour with only some
    // components NaN is kept as it is.
    static std::shared_ptr<QVCanvasSolidColorPlaybackSnapshot> initWithSolidColor(MVVector4 color);

    // A stored snapshot whose colour is the null colour is damaged.
    pf::Status didLoad() override;
};
