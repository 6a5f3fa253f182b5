#pragma once

#include <memory>
#include <string>

#include "app/menu/cells/QVMenuCell.h"

namespace pf {
class Screen;
class URLOpener;
}  // namespace pf
class MVImageLoader;
class QVMenuSocialIconsItem;
class QVMenuTableViewButton;

// The row of the social buttons: Instagram, Facebook and Twitter side by side, Facebook in the
// middle of the row, the icons dimmed at rest and at full strength while pressed. A press tries
// the service's application address first and then its web address, through the URL opener, and
// posts the service's event for what opened ("QuarvelMenu.<Service>.App" / ".Web") or for the
// failure (".Fail"). Spacing and the room above and below the buttons follow the screen's height.
class QVMenuSocialIconsCell : public QVMenuCell {
    PF_CLASS(QVMenuSocialIconsCell, QVMenuCell)
public:
    explicit QVMenuSocialIconsCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVMenuTableViewButton>& instagramButton() const { return instagramButton_; }
    const std::shared_ptr<QVMenuTableViewButton>& facebookButton() const { return facebookButton_; }
    const std::shared_ptr<QVMenuTableViewButton>& twitterButton() const { return twitterButton_; }

    // Points between neighbouring buttons (fixed for the run) and above and below them.
    static double buttonSpacing();
    static double verticalInsets();
    // The spacing table's value for a screen (buttonSpacing keeps the main screen's first answer).
    static double buttonSpacingForScreen(const pf::Screen& screen);

    void facebookPressed();
    void instagramPressed();
    void twitterPressed();

    // True when the opener can open the address and opening it succeeds; false without trying
    // when it cannot.
    bool openAppURL(const std::string& url) const;
    bool openWebURL(const std::string& url) const;

protected:
    void setupCell() override;

private:
    std::shared_ptr<QVMenuSocialIconsItem> socialItem() const;
    std::shared_ptr<QVMenuTableViewButton> buttonWithImageNamed(const std::string& name, void (QVMenuSocialIconsCell::*action)());
    void pressed(const std::string& service, const std::string& appURL, const std::string& webURL);

    pf::URLOpener* application_ = nullptr;
    std::shared_ptr<MVImageLoader> imageLoader_;
    std::shared_ptr<QVMenuTableViewButton> instagramButton_, facebookButton_, twitterButton_;
};
