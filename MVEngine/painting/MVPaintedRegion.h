#pragma once

#include <opencv2/core/types.hpp>
#include <vector>

// The union of whole-pixel rectangles, held as disjoint rectangles: horizontal bands, each with
// its sorted, separate runs of columns; touching bands with the same runs are one band. Drawing
// every rectangle of the union once covers each pixel of it exactly once, which a blending pass
// over painted pixels needs.
//
// Adding a rectangle costs time in proportion to the bands and runs already held.
class MVPaintedRegion {
public:
    // Adds the rectangle to the union; an empty one changes nothing.
    void addRect(const cv::Rect& rect);
    void clear() { bands_.clear(); }
    bool isEmpty() const { return bands_.empty(); }

    // The disjoint rectangles whose union is the region, top to bottom, left to right.
    std::vector<cv::Rect> rects() const;
    // The smallest rectangle holding the region; empty when the region is.
    cv::Rect boundingRect() const;
    // Pixels in the region, each counted once.
    long long area() const;

private:
    struct Run {
        int left, right;  // [left, right)
        bool operator==(const Run&) const = default;
    };
    struct Band {
        int top, bottom;  // [top, bottom)
        std::vector<Run> runs;
    };
    static std::vector<Run> runsWith(const std::vector<Run>& runs, Run run);

    std::vector<Band> bands_;
};
