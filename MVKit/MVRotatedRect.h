#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/Object.h"

// An axis-aligned rectangle turned by an angle (radians, positive clockwise on a y-down screen)
// about its own centre. The corners and the transform are computed once, when the rectangle is
// made: the setters store their value and recompute nothing. Nothing is checked; any size and
// angle are kept as given.
class MVRotatedRect : public pf::Object {
public:
    MVRotatedRect(const pf::Rect& rect, double angle);
    MVRotatedRect(pf::Point center, pf::Size size, double angle);

    static std::shared_ptr<MVRotatedRect> rect(const pf::Rect& rect) {
        return std::make_shared<MVRotatedRect>(rect, 0);
    }
    static std::shared_ptr<MVRotatedRect> rect(const pf::Rect& rect, double angle) {
        return std::make_shared<MVRotatedRect>(rect, angle);
    }
    static std::shared_ptr<MVRotatedRect> rectWithCenter(pf::Point center, pf::Size size, double angle) {
        return std::make_shared<MVRotatedRect>(center, size, angle);
    }
    static std::shared_ptr<MVRotatedRect> squareWithCenter(pf::Point center, double length, double angle) {
        return std::make_shared<MVRotatedRect>(center, pf::Size{length, length}, angle);
    }
    // The rectangle of size s at origin t, scaled by k about its centre and turned by r.
    static std::shared_ptr<MVRotatedRect> rectWithSize(pf::Size s, pf::Point t, double k, double r);

    double angle() const { return angle_; }
    // Keeps the remainder of the angle divided by 2π, with the angle's sign.
    void setAngle(double angle);
    pf::Point center() const { return center_; }
    void setCenter(pf::Point center) { center_ = center; }
    // Images of the rectangle's origin, (x + w, y), (x + w, y + h) and (x, y + h).
    pf::Point v0() const { return v0_; }
    pf::Point v1() const { return v1_; }
    pf::Point v2() const { return v2_; }
    pf::Point v3() const { return v3_; }
    void setV0(pf::Point p) { v0_ = p; }
    void setV1(pf::Point p) { v1_ = p; }
    void setV2(pf::Point p) { v2_ = p; }
    void setV3(pf::Point p) { v3_ = p; }
    // The rectangle before rotation.
    const pf::Rect& rect() const { return rect_; }
    void setRect(const pf::Rect& rect) { rect_ = rect; }
    // The rotation about the centre, mapping points of rect() onto the rotated rectangle.
    const pf::AffineTransform& transform() const { return transform_; }
    void setTransform(const pf::AffineTransform& transform) { transform_ = transform; }

    // A colour attached to the rectangle (a brush dab's colour). It takes no part in copies,
    // equality, hashing or the description.
    const std::optional<pf::Color>& color() const { return color_; }
    void setColor(std::optional<pf::Color> color) { color_ = color; }

    // Of the corners.
    pf::Rect boundingRect() const;

    // Made anew from rect() and angle(): centre, corners and transform are recomputed, the colour
    // is not copied.
    std::shared_ptr<MVRotatedRect> copy() const;

    // Equal rects, angles and centres; the corners and the transform are not compared.
    bool isEqualToRotatedRect(const MVRotatedRect& other) const;
    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override;

    void updateTransform();
    void updateVertices();

private:
    double angle_ = 0;
    pf::Point center_;
    pf::Point v0_, v1_, v2_, v3_;
    pf::Rect rect_;
    pf::AffineTransform transform_;
    std::optional<pf::Color> color_;
};
