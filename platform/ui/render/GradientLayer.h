#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Point.h"
#include "platform/ui/render/Layer.h"

namespace pf {

// A layer that fills its bounds with an axial gradient over its background: the colours at their
// locations (spread evenly without locations) along the line from the start point to the end
// point, given in unit coordinates of the bounds ((0, 0) top left, (1, 1) bottom right; the
// defaults run from the top middle to the bottom middle). Beyond the ends the end colours go on.
// Locations that are not one per colour are ignored; a single colour fills the bounds; no colours
// draw nothing.
class GradientLayer : public Layer {
public:
    static std::shared_ptr<GradientLayer> make();

    const std::vector<Color>& colors() const { return g_.colors; }
    void setColors(std::vector<Color> colors);
    const std::vector<double>& locations() const { return g_.locations; }
    void setLocations(std::vector<double> locations);
    Point startPoint() const { return g_.start; }
    void setStartPoint(Point point);
    Point endPoint() const { return g_.end; }
    void setEndPoint(Point point);

    bool hasOwnContent() const override;
    void drawOwnContent(BitmapContext& context) const override;
    Rect ownContentExtent() const override;

protected:
    const KeyEntry* findKey(std::string_view name) const override;
    std::shared_ptr<Layer> makeEmptyCopy() const override;
    void copyPropertiesTo(Layer& other) const override;

private:
    struct GradientState {
        std::vector<Color> colors;
        std::vector<double> locations;
        Point start{0.5, 0};
        Point end{0.5, 1};
    };
    static const KeyEntry kGradientKeys[];
    GradientState g_;
};

}  // namespace pf
