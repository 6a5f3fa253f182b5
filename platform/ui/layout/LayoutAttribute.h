#pragma once

namespace pf {

// What a layout constraint relates. Leading and trailing are the left and right edges in the
// left-to-right layouts this toolkit lays out.
enum class LayoutAttribute {
    Left,
    Right,
    Top,
    Bottom,
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY,
    // The baseline of the first and of the last line of an item's text (an item without text:
    // its bottom edge).
    FirstBaseline,
    LastBaseline,
    NotAnAttribute,
};

enum class LayoutRelation : int { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

enum class LayoutAxis : int { Horizontal = 0, Vertical = 1 };

// An intrinsic size component that the item does not have.
inline constexpr double NoIntrinsicMetric = -1;

inline bool isHorizontalPosition(LayoutAttribute a) {
    return a == LayoutAttribute::Left || a == LayoutAttribute::Right || a == LayoutAttribute::Leading ||
           a == LayoutAttribute::Trailing || a == LayoutAttribute::CenterX;
}
inline bool isVerticalPosition(LayoutAttribute a) {
    return a == LayoutAttribute::Top || a == LayoutAttribute::Bottom || a == LayoutAttribute::CenterY ||
           a == LayoutAttribute::FirstBaseline || a == LayoutAttribute::LastBaseline;
}
inline bool isDimension(LayoutAttribute a) {
    return a == LayoutAttribute::Width || a == LayoutAttribute::Height;
}

}  // namespace pf
