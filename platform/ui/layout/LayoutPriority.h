#pragma once

namespace pf {

// How strongly a constraint holds, from just above 0 to 1000. A required constraint (1000) must
// hold; every lower priority is a preference, and any amount of error at one priority counts for
// less than the smallest error at a higher one.
using LayoutPriority = float;

inline constexpr LayoutPriority LayoutPriorityRequired = 1000;
inline constexpr LayoutPriority LayoutPriorityDefaultHigh = 750;
inline constexpr LayoutPriority LayoutPriorityMedium = 500;
inline constexpr LayoutPriority LayoutPriorityDefaultLow = 250;
// What a fitting-size calculation pulls the free size towards.
inline constexpr LayoutPriority LayoutPriorityFittingSizeLevel = 50;

}  // namespace pf
