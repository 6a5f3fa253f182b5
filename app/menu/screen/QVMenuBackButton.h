#pragma once

#include <functional>
#include <memory>

#include "platform/runtime/ClassDescription.h"
#include "platform/ui/widgets/Button.h"

class MVImageLoader;
namespace pf {
class ViewController;
}  // namespace pf

// The back button at the left of the navigation bar of every menu screen below the top of its
// stack: the arrow "QuarvelMenuBackArrow" and the "Back" text of the "Localizable" table, both in
// the menu title colour, white while held. Its frame is its intrinsic size, 7 points wider for the
// space right of the arrow. The owner adds its own action for touch-up-inside.
class QVMenuBackButton : public pf::Button {
    PF_CLASS(QVMenuBackButton, pf::Button)
public:
    static constexpr double ImageRightInset = 7;
    static constexpr double TitleFontSize = 15;

    static std::shared_ptr<QVMenuBackButton> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVMenuBackButton(const pf::Rect& frame = pf::Rect::zero());

    // A new back button as the left bar item of the screen's navigation item; a press calls
    // `pressed` (which holds the screen weakly).
    static std::shared_ptr<QVMenuBackButton> installOn(pf::ViewController& screen, std::function<void()> pressed);

private:
    void setup();

    std::shared_ptr<MVImageLoader> imageLoader_;
};
