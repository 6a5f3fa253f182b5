#pragma once

#include <memory>

namespace pf {
class ViewController;
}
class QVMenuCell;

// A controller above the menu screens that decides where a screen opened from the menu goes (the
// settings menu's container with its two columns). A menu screen hands what it opens to the
// nearest such ancestor; without one it pushes onto its own navigation controller.
class QVMenuDetailPresenter {
public:
    virtual ~QVMenuDetailPresenter() = default;
    // `sender` is the row that asked for the screen; none when the menu opens its default row.
    virtual void showMenuDetailViewController(const std::shared_ptr<pf::ViewController>& controller,
                                              const QVMenuCell* sender) = 0;
};
