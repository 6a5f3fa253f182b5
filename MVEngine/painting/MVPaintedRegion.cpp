/*
 * Keeps a union of pixel rectangles as sorted, disjoint bands of rows, each with sorted runs of
 * columns. addRect rebuilds the band list in one pass from top to bottom, with runsWith merging
 * the new columns into each band it crosses. The queries rely on that order and on every band
 * having at least one run.
 */
#include "MVEngine/painting/MVPaintedRegion.h"

#include <algorithm>

// Takes sorted, separate runs and returns them the same way. Adding [4, 6) to [0, 4), [6, 8), [20,
// 22) gives [0, 8), [20, 22), since runs that merely touch are joined.
std::vector<MVPaintedRegion::Run> MVPaintedRegion::runsWith(const std::vector<Run>& runs, Run run) {
    std::vector<Run> result;
    result.reserve(runs.size() + 1);
    auto it = runs.begin();
    // Runs wholly left of the new one, not touching it, stay as they are.
    for (; it != runs.end() && it->right < run.left; ++it) result.push_back(*it);
    // Runs that overlap or touch it join it.
    for (; it != runs.end() && it->left <= run.right; ++it) {
        run.left = std::min(run.left, it->left);
        run.right = std::max(run.right, it->right);
    }
    result.push_back(run);
    result.insert(result.end(), it, runs.end());
    return result;
}

void MVPaintedRegion::addRect(const cv::Rect& rect) {
    if (rect.width <= 0 || rect.height <= 0) return;
    const Run run{rect.x, rect.x + rect.width};
    const int bottom = rect.y + rect.height;
    // The rows of the rectangle not yet placed: [y, bottom).
    int y = rect.y;
    std::vector<Band> bands;
    bands.reserve(bands_.size() + 3);
    // A band of rows [0, 10) with columns [0, 4), given columns [2, 6) on rows [5, 15), ends as
    // rows [0, 5) with [0, 4), [5, 10) with [0, 6) and [10, 15) with [2, 6).
    for (const Band& band : bands_) {
        if (y < bottom && y < band.top) {
            const int end = std::min(bottom, band.top);
            bands.push_back({y, end, {run}});
            y = end;
        }
        // Has to follow the gap step, which may just have used up the rows left.
        if (y >= bottom || band.bottom <= y) {
            bands.push_back(band);
            continue;
        }
        // The band overlaps the rows left, which start within it.
        if (band.top < y) bands.push_back({band.top, y, band.runs});
        const int end = std::min(band.bottom, bottom);
        bands.push_back({y, end, runsWith(band.runs, run)});
        if (band.bottom > bottom) bands.push_back({bottom, band.bottom, band.runs});
        y = end;
    }
    if (y < bottom) bands.push_back({y, bottom, {run}});

    // Touching bands with the same runs become one.
    bands_.clear();
    for (Band& band : bands) {
        if (!bands_.empty() && bands_.back().bottom == band.top && bands_.back().runs == band.runs)
            bands_.back().bottom = band.bottom;
        else
            bands_.push_back(std::move(band));
    }
}

std::vector<cv::Rect> MVPaintedRegion::rects() const {
    std::vector<cv::Rect> result;
    for (const Band& band : bands_)
        for (const Run& run : band.runs)
            result.emplace_back(run.left, band.top, run.right - run.left, band.bottom - band.top);
    return result;
}

cv::Rect MVPaintedRegion::boundingRect() const {
    if (bands_.empty()) return {};
    int left = bands_.front().runs.front().left, right = bands_.front().runs.back().right;
    for (const Band& band : bands_) {
        left = std::min(left, band.runs.front().left);
        right = std::max(right, band.runs.back().right);
    }
    return {left, bands_.front().top, right - left, bands_.back().bottom - bands_.front().top};
}

long long MVPaintedRegion::area() const {
    long long total = 0;
    // Widened before multiplying, as 50000 by 50000 pixels already exceeds a 32-bit int.
    for (const Band& band : bands_)
        for (const Run& run : band.runs)
            total += static_cast<long long>(run.right - run.left) * (band.bottom - band.top);
    return total;
}
