#pragma once

#include <functional>
#include <memory>

namespace pf {
class Class;
}  // namespace pf
class MVImageProcessor;
class MVTexture;
struct QVPresetRenderingClass;

// A processor that can draw preset thumbnails: it names the kind the thumbnail renderer makes its
// own processor of. A feature screen without it shows presets without pictures.
class QVPresetRendering {
public:
    virtual ~QVPresetRendering() = default;
    virtual QVPresetRenderingClass presetRenderingClass() const = 0;
};

// The rendering kind of a feature's processor class: `initializer` makes a processor over an input
// and an output texture, and a preset item is loaded into it as the screen's processor takes it,
// as its preset at the item's remembered intensity (blended for processors that adjust presets).
// Items that are not preset items leave the processor as it is, with a log line.
QVPresetRenderingClass qv_presetRenderingClass(
    const pf::Class& processorClass,
    std::function<std::shared_ptr<MVImageProcessor>(std::shared_ptr<MVTexture>, std::shared_ptr<MVTexture>)>
        initializer);
