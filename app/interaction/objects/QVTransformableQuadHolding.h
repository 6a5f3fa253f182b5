#pragma once

#include <memory>

class MVQuad;

// An object placed on the canvas by a quad it holds (a vector control object): the quad validator
// reads the quad through it, and corrects the object through its transformable copy.
class QVTransformableQuadHolding {
public:
    virtual ~QVTransformableQuadHolding() = default;
    virtual std::shared_ptr<MVQuad> quad() const = 0;
};
