/*
 * Turns a rectangle about its centre by building one affine transform and sending the four corners
 * through it. The order in the first constructor matters: updateTransform() reads the angle and
 * centre, and updateVertices() reads the rectangle and the finished transform. The second
 * constructor and the factories all end in that one.
 */
#include "MVKit/MVRotatedRect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "MVKit/MVStringWithFormat.h"
#include "platform/foundation/Value.h"

MVRotatedRect::MVRotatedRect(const pf::Rect& rect, double angle) {
    setRect(rect);
    setAngle(angle);
    setCenter({rect.origin.x + rect.size.width * 0.5, rect.origin.y + rect.size.height * 0.5});
    updateTransform();
    updateVertices();
}

MVRotatedRect::MVRotatedRect(pf::Point center, pf::Size size, double angle)
    : MVRotatedRect(pf::Rect::make(center.x - size.width * 0.5, center.y - size.height * 0.5, size.width, size.height),
                    angle) {}

std::shared_ptr<MVRotatedRect> MVRotatedRect::rectWithSize(pf::Size s, pf::Point t, double k, double r) {
    // Shifts the origin by half the change in size, so the centre stays put: width 10 at x 0 with
    // k 0.5 gives x 2.5 and width 5, still centred on 5.
    return rect(pf::Rect::make(t.x + s.width / 2 - s.width * k / 2, t.y + s.height / 2 - s.height * k / 2, s.width * k,
                               s.height * k),
                r);
}

void MVRotatedRect::setAngle(double angle) {
    // Equal turns can be stored as different angles: -π/2 stays negative and does not become 3π/2,
    // so the two compare unequal.
    angle_ = std::fmod(angle, 2 * std::numbers::pi);
}

void MVRotatedRect::updateTransform() {
    // With no turn the corners keep the given coordinates exactly, without rounding from moving to
    // the centre and back.
    if (angle_ == 0) {
        transform_ = pf::AffineTransform::identity();
        return;
    }
    // Read from the last call upwards: a point is moved so that the centre lies at zero, turned,
    // then moved back.
    transform_ = pf::AffineTransform::identity()
                     .translatedBy(center_.x, center_.y)
                     .rotatedBy(angle_)
                     .translatedBy(-center_.x, -center_.y);
}

void MVRotatedRect::updateVertices() {
    const double x = rect_.origin.x, y = rect_.origin.y, w = rect_.size.width, h = rect_.size.height;
    v0_ = transform_.apply({x, y});
    v1_ = transform_.apply({x + w, y});
    v2_ = transform_.apply({x + w, y + h});
    v3_ = transform_.apply({x, y + h});
}

pf::Rect MVRotatedRect::boundingRect() const {
    // Any corner can be the extreme one, depending on the angle. A 2 by 2 square turned by π/4
    // gives a box about 2.83 on each side.
    const double minX = std::min({v0_.x, v1_.x, v2_.x, v3_.x}), maxX = std::max({v0_.x, v1_.x, v2_.x, v3_.x});
    const double minY = std::min({v0_.y, v1_.y, v2_.y, v3_.y}), maxY = std::max({v0_.y, v1_.y, v2_.y, v3_.y});
    return pf::Rect::make(minX, minY, maxX - minX, maxY - minY);
}

std::shared_ptr<MVRotatedRect> MVRotatedRect::copy() const {
    return std::make_shared<MVRotatedRect>(rect_, angle_);
}

bool MVRotatedRect::isEqualToRotatedRect(const MVRotatedRect& other) const {
    return rect_ == other.rect_ && angle_ == other.angle_ && center_ == other.center_;
}

bool MVRotatedRect::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    const auto* rect = dynamic_cast<const MVRotatedRect*>(&other);
    return rect && isEqualToRotatedRect(*rect);
}

std::size_t MVRotatedRect::hash() const {
    std::size_t result = 1;
    // The same seven numbers that equality compares; a field added to one must be added to the
    // other.
    for (double number :
         {rect_.origin.x, rect_.origin.y, rect_.size.width, rect_.size.height, angle_, center_.x, center_.y})
        result = result * 31 + pf::Value(number).hash();
    return result;
}

std::string MVRotatedRect::description() const {
    return MVStringWithFormat("Origin: (%g,%g), Size: (%g,%g), Center: (%g,%g), Angle: %g", rect_.origin.x,
                              rect_.origin.y, rect_.size.width, rect_.size.height, center_.x, center_.y, angle_);
}
