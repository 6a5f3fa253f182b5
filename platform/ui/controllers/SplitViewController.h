#pragma once

#include <memory>
#include <vector>

#include "platform/ui/controllers/ViewController.h"

namespace pf {

// A container of a primary controller (a list) and a secondary one (what the list shows), as pads
// show them. Where the window is horizontally regular the two stand side by side, the primary a
// column of the preferred width at the leading edge; where it is compact the split is collapsed
// and the secondary, when there is one, covers the primary. showDetailViewController replaces the
// secondary; the children appear and disappear with their views.
class SplitViewController : public ViewController {
public:
    static std::shared_ptr<SplitViewController> make();

    // The primary, then the secondary when there is one.
    std::vector<std::shared_ptr<ViewController>> viewControllers() const;
    // The first is the primary and the second, if given, the secondary; the old ones leave. More
    // than two, or an empty primary, is a programming error (std::invalid_argument).
    void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers);
    // Makes the controller the secondary, in place of the one shown before.
    void showDetailViewController(const std::shared_ptr<ViewController>& controller);

    double preferredPrimaryColumnWidth() const { return primaryWidth_; }
    void setPreferredPrimaryColumnWidth(double width);
    // Whether the window's traits are horizontally compact, so that only one column shows.
    bool isCollapsed() const;

    void viewDidLayoutSubviews() override;

private:
    void adopt(const std::shared_ptr<ViewController>& child);
    void release(const std::shared_ptr<ViewController>& child);

    std::shared_ptr<ViewController> primary_, secondary_;
    double primaryWidth_ = 320;
};

}  // namespace pf
