/*
 * Builds the alert card from its model, lays it out and reports taps. The factory checks the
 * model's button set first; a separate set-up step then picks the message view and the button
 * arrangement and wires their actions back to the card. A tap travels from a button through a weak
 * reference to the matching tapped method, which ends in one shared reporting method. Layout and
 * the card's measurement both ask the message and button views for their heights, so set-up has to
 * run before either.
 */
#include "app/controls/alerts/QVAlertView.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"
#include "app/controls/alerts/QVAlertViewContentMessageWithDismissButtonView.h"
#include "app/controls/alerts/QVAlertViewSingleButtonView.h"
#include "app/controls/alerts/QVAlertViewThreeButtonsView.h"
#include "app/controls/alerts/QVAlertViewTwoButtonView.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "platform/graphics/Screen.h"

namespace {

enum class QVAlertButtonsLayout { Single, Three, Two, Unsupported };

// Matches the exact set of buttons, so an extra or a lacking one makes the model unsupported: Top
// with Bottom but no Middle fits nothing. The close button is left out of the test because it
// belongs to the message view, not to the button row.
QVAlertButtonsLayout qv_alertButtonsLayout(const QVAlertModel& model) {
    const bool top = model.hasButton(QVAlertButtonTop), middle = model.hasButton(QVAlertButtonMiddle),
               bottom = model.hasButton(QVAlertButtonBottom), left = model.hasButton(QVAlertButtonLeft),
               right = model.hasButton(QVAlertButtonRight);
    if (top && !middle && !bottom && !left && !right) return QVAlertButtonsLayout::Single;
    if (top && middle && bottom && !left && !right) return QVAlertButtonsLayout::Three;
    if (left && right && !top && !middle && !bottom) return QVAlertButtonsLayout::Two;
    return QVAlertButtonsLayout::Unsupported;
}

}  // namespace

std::shared_ptr<QVAlertView> QVAlertView::make(const std::shared_ptr<QVAlertModel>& model) {
    MVParameterAssert(model != nullptr, "An alert needs a model.");
    MVParameterAssert(qv_alertButtonsLayout(*model) != QVAlertButtonsLayout::Unsupported,
                      "Button configuration is unsupported.");
    // Set-up can't move into the constructor: it calls shared_from_this, which needs a shared_ptr
    // that already owns the object.
    auto view = std::make_shared<QVAlertView>(model);
    view->setUp();
    return view;
}

QVAlertView::QVAlertView(std::shared_ptr<QVAlertModel> model) : model_(std::move(model)) {}

void QVAlertView::setUp() {
    backgroundView_ = pf::VisualEffectView::make(pf::BlurEffectStyle::Dark);
    addSubview(backgroundView_);

    if (model_->hasButton(QVAlertButtonDismiss)) {
        auto content = QVAlertViewContentMessageWithDismissButtonView::make();
        // The card owns the content view, which keeps this action; a strong reference here would
        // form a cycle and the card would never be released.
        std::weak_ptr<QVAlertView> weak = std::static_pointer_cast<QVAlertView>(shared_from_this());
        content->addAction([weak] {
            if (auto self = weak.lock()) self->dismissTapped();
        });
        contentView_ = content;
    } else {
        contentView_ = QVAlertViewContentMessageView::make();
    }
    contentView_->setMessage(model_->message());
    addSubview(contentView_);

    const QVCategory category = model_->category();
    switch (qv_alertButtonsLayout(*model_)) {
        case QVAlertButtonsLayout::Single: {
            auto view = QVAlertViewSingleButtonView::make(category);
            // Both members point at one object: buttonsView_ owns it as a view, while buttons_ is
            // a plain pointer to its button interface and stays valid only while buttonsView_
            // holds it.
            buttons_ = view.get();
            buttonsView_ = view;
            break;
        }
        case QVAlertButtonsLayout::Three: {
            auto view = QVAlertViewThreeButtonsView::make(category);
            buttons_ = view.get();
            buttonsView_ = view;
            break;
        }
        case QVAlertButtonsLayout::Two:
        // The factory rejects unsupported models before set-up; sharing this branch still leaves
        // buttons_ set for the code below.
        case QVAlertButtonsLayout::Unsupported: {
            auto view = QVAlertViewTwoButtonView::make(category);
            buttons_ = view.get();
            buttonsView_ = view;
            break;
        }
    }
    // Relies on the identifiers from Top to Right being consecutive, 1 to 5. Dismiss is 0 and is
    // left out. Identifiers without an entry are passed as nullopt, and the arrangement ignores
    // those it does not have.
    for (std::uint64_t id = QVAlertButtonTop; id <= QVAlertButtonRight; ++id) {
        auto it = model_->buttonsText().find(id);
        buttons_->setTextForButton(it == model_->buttonsText().end() ? std::nullopt : std::optional(it->second), id);
    }
    std::weak_ptr<QVAlertView> weak = std::static_pointer_cast<QVAlertView>(shared_from_this());
    const std::pair<std::uint64_t, void (QVAlertView::*)()> handlers[] = {
        {QVAlertButtonTop, &QVAlertView::topTapped},       {QVAlertButtonMiddle, &QVAlertView::middleTapped},
        {QVAlertButtonBottom, &QVAlertView::bottomTapped}, {QVAlertButtonLeft, &QVAlertView::leftTapped},
        {QVAlertButtonRight, &QVAlertView::rightTapped},
    };
    for (const auto& handler : handlers) {
        auto method = handler.second;
        buttons_->addActionToButton(
            [weak, method] {
                if (auto self = weak.lock()) ((*self).*method)();
            },
            handler.first);
    }
    addSubview(buttonsView_);
    setNeedsLayout();
}

void QVAlertView::tapped(std::uint64_t button, const char* keyPath) {
    // The bus hears the tap first, since the delegate may close the alert in its call.
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(keyPath));
    if (auto delegate = delegate_.lock()) delegate->alertViewDidTapButton(*this, button);
}

// The width comes from the screen, not from the bounds. With bounds 320 wide and a card of 280, x
// is 20; with bounds of 200 the centred x would be -40 and is raised to 0, so the card runs over
// the right edge instead.
pf::Rect QVAlertView::cardFrame() const {
    const pf::Rect b = bounds();
    const double width = qv_alertViewWidth(*pf::Screen::mainScreen());
    const double height = contentView_->heightForWidth(width) + buttons_->preferredHeight();
    // Centred, but never beyond the view's top-left corner.
    const double x = std::max(b.minX(), b.minX() + std::round((b.width() - width) / 2));
    const double y = std::max(b.minY(), b.minY() + std::round((b.height() - height) / 2));
    return pf::Rect::make(x, y, width, height);
}

void QVAlertView::layoutSubviews() {
    const pf::Rect card = cardFrame();
    backgroundView_->setFrame(card);
    // Gives the message what the buttons leave, so the two frames fill the card without a gap or
    // an overlap.
    const double contentHeight = card.height() - buttons_->preferredHeight();
    contentView_->setFrame(pf::Rect::make(card.minX(), card.minY(), card.width(), contentHeight));
    buttonsView_->setFrame(
        pf::Rect::make(card.minX(), card.minY() + contentHeight, card.width(), buttons_->preferredHeight()));
}
