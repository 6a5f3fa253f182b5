#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/foundation/views/QVView.h"

class QVBadgedTopBarButton;
class QVMainTopBarView;
class QVTopBarView;
namespace pf {
class Button;
}

// The buttons of the main top bar, by key.
using QVMainTopBarButton = std::uint64_t;
inline constexpr QVMainTopBarButton QVMainTopBarButtonProduct = 0;
inline constexpr QVMainTopBarButton QVMainTopBarButtonCamera = 1;
inline constexpr QVMainTopBarButton QVMainTopBarButtonShare = 2;
inline constexpr QVMainTopBarButton QVMainTopBarButtonMenu = 3;

class QVMainTopBarViewDelegate {
public:
    virtual ~QVMainTopBarViewDelegate() = default;
    virtual void mainTopBarView(QVMainTopBarView& view, QVMainTopBarButton buttonPressed) = 0;
};

// The main screen's top bar: the product button alone at the leading end (left in a row, bottom
// in a column) and a group of camera, share and menu buttons at the trailing end. It reports
// every press to its delegate by key; its owner highlights, enables and badges buttons by key. A
// key outside the table reaches no button. The bar is 44 points high as a row and 44 wide as a
// column (vertically compact traits).
class QVMainTopBarView : public QVView {
public:
    explicit QVMainTopBarView(const pf::Rect& frame = pf::Rect::zero()) : QVView(frame) {}
    // Built with its buttons (call once).
    static std::shared_ptr<QVMainTopBarView> make(const pf::Rect& frame = pf::Rect::zero());

    const std::map<QVMainTopBarButton, std::shared_ptr<QVBadgedTopBarButton>>& buttons() const { return buttons_; }
    const std::shared_ptr<QVTopBarView>& topBarView() const { return topBarView_; }
    std::shared_ptr<QVMainTopBarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVMainTopBarViewDelegate>& delegate) { delegate_ = delegate; }

    // The group's length along the bar, by screen height.
    static double subTopBarWidth();
    static pf::Rect buttonFrame();

    // Alpha 1 for the key's button and 0.3 for every other.
    void highlightButton(QVMainTopBarButton key);
    void disableButton(QVMainTopBarButton key);
    void enableButton(QVMainTopBarButton key);
    void badgeButton(QVMainTopBarButton key, std::uint64_t badgeCount);

    // The key under which the bar holds the button; a button of another bar fails an assertion.
    QVMainTopBarButton keyForButton(const pf::View& button) const;
    void buttonPressed(const pf::View& sender);

    // Normal state: the image tinted in the inactive colour; highlighted: in the main category's
    // colour (untinted and normal only without tinting). The image is centred unscaled.
    void configureButton(pf::Button& button, const std::string& imageName, bool tintImages);

private:
    void setup();
    void createButtons();
    void createTopBarView();
    std::shared_ptr<QVBadgedTopBarButton> buttonWithImageName(const std::string& imageName, bool tintImages);
    QVBadgedTopBarButton* buttonForKey(QVMainTopBarButton key) const;

    std::map<QVMainTopBarButton, std::shared_ptr<QVBadgedTopBarButton>> buttons_;
    std::shared_ptr<QVTopBarView> topBarView_;
    std::weak_ptr<QVMainTopBarViewDelegate> delegate_;
};
