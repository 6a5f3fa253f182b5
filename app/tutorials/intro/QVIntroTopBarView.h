#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/views/View.h"

namespace pf {
class Button;
class Label;
class ViewController;
}  // namespace pf

class QVIntroTopBarViewDelegate {
public:
    virtual ~QVIntroTopBarViewDelegate() = default;
    // Optional: the default ignores the press.
    virtual void introTopBarViewDiscardButtonPressed() {}
};

// The bar across the top of the intro and of a tutorial when they run on their own (not inside
// a navigation controller): 44 points high in the background colour, the title centred (one point
// below the middle) in the feature-name font, and a square discard button at the left edge whose
// presses go to the delegate. The bar itself neither hides nor posts anything.
class QVIntroTopBarView : public pf::View {
public:
    static constexpr double Height = 44;

    static std::shared_ptr<QVIntroTopBarView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVIntroTopBarView(const pf::Rect& frame = pf::Rect::zero());

    // The top of a screen that runs on its own or inside the menu's navigation stack, as the intro
    // and a tutorial do. On its own (no navigation controller): a new bar pinned across the top of
    // the screen's view, with the delegate and title, returned. In a stack below its root: the menu
    // back button, whose press calls `back`. At the root of a stack: nothing. Null unless a bar.
    static std::shared_ptr<QVIntroTopBarView> setupTopOfScreen(pf::ViewController& screen,
                                                               const std::shared_ptr<QVIntroTopBarViewDelegate>& delegate,
                                                               const std::optional<std::string>& title,
                                                               std::function<void()> back);

    std::shared_ptr<QVIntroTopBarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVIntroTopBarViewDelegate>& delegate) { delegate_ = delegate; }

    // The title label's text.
    std::string title() const;
    void setTitle(const std::optional<std::string>& title);
    bool discardButtonHidden() const;
    void setDiscardButtonHidden(bool hidden);

    const std::shared_ptr<pf::Button>& discardButton() const { return discardButton_; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }

    pf::Size intrinsicContentSize() const override;
    void discardPressed();

private:
    void setup();

    std::weak_ptr<QVIntroTopBarViewDelegate> delegate_;
    std::shared_ptr<pf::Button> discardButton_;
    std::shared_ptr<pf::Label> titleLabel_;
};
