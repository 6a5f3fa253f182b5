/*
 * Formats a navigation state as one line of text, the nested rectangle and insets going through
 * two file-local helpers.
 */
#include "MVEngine/view/MVViewNavigationState.h"

#include "MVKit/MVStringWithFormat.h"

namespace {

std::string stringFromRect(const pf::Rect& r) {
    // %g keeps six significant digits, so two unequal states can print alike: 1234.567 becomes
    // 1234.57.
    return MVStringWithFormat("{{%g, %g}, {%g, %g}}", r.origin.x, r.origin.y, r.size.width, r.size.height);
}

std::string stringFromInsets(const pf::EdgeInsets& i) {
    return MVStringWithFormat("{%g, %g, %g, %g}", i.top, i.left, i.bottom, i.right);
}

}  // namespace

std::string MVViewNavigationState::description() const {
    // The helpers' temporary strings live until the whole return expression ends, so their c_str()
    // pointers stay valid during formatting.
    return MVStringWithFormat(
        "<MVViewNavigationState: %p, visibleContentRect: %s, scrollViewContentOffset: {%g, %g}, "
        "scrollViewContentInset: %s, navigationViewContentInset: %s, zoomScale: %g, animationActive: %d>",
        static_cast<const void*>(this), stringFromRect(visibleContentRect).c_str(), scrollViewContentOffset.x,
        scrollViewContentOffset.y, stringFromInsets(scrollViewContentInset).c_str(),
        stringFromInsets(navigationViewContentInset).c_str(), zoomScale, animationActive ? 1 : 0);
}
