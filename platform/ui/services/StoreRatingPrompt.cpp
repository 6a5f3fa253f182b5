#include "platform/ui/services/StoreRatingPrompt.h"

#include <algorithm>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

namespace pf {

namespace {

Error storeError(const std::string& message) {
    return Error("StoreRating", 1, message);
}

}  // namespace

void StoreProductViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(Color::white());
    iconView_ = ImageView::make();
    iconView_->setImage(page_.icon);
    iconView_->setContentMode(ContentMode::ScaleAspectFit);
    root->addSubview(iconView_);
    nameLabel_ = Label::make();
    nameLabel_->setText(page_.name);
    nameLabel_->setFont(Font::defaultFont(22));
    nameLabel_->setTextAlignment(TextAlignment::Center);
    root->addSubview(nameLabel_);
    textLabel_ = Label::make();
    textLabel_->setText(page_.text);
    textLabel_->setFont(Font::defaultFont(15));
    textLabel_->setNumberOfLines(0);
    textLabel_->setTextAlignment(TextAlignment::Center);
    root->addSubview(textLabel_);
    closeButton_ = Button::make(ButtonType::System);
    closeButton_->setTitle(std::string("Close"), ControlStateNormal);
    std::weak_ptr<StoreProductViewController> weak =
        std::static_pointer_cast<StoreProductViewController>(shared_from_this());
    closeButton_->addAction(
        [weak](Control&, Event*) {
            if (auto self = weak.lock()) self->close();
        },
        ControlEventTouchUpInside);
    root->addSubview(closeButton_);
}

void StoreProductViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    const Rect b = view()->bounds();
    const double icon = std::min(120.0, b.width() / 3);
    const double margin = 20;
    closeButton_->setFrame(Rect::make(b.maxX() - 100, b.minY() + 20, 90, 44));
    iconView_->setFrame(Rect::make(b.midX() - icon / 2, b.minY() + 80, icon, icon));
    nameLabel_->setFrame(Rect::make(margin, b.minY() + 100 + icon, b.width() - 2 * margin, 30));
    textLabel_->setFrame(Rect::make(margin, b.minY() + 140 + icon, b.width() - 2 * margin, 120));
}

void StoreProductViewController::close() {
    auto presenter = presentingViewController();
    if (!presenter) return;
    auto closed = closed_;
    presenter->dismissViewController(true, [closed] {
        if (closed) closed();
    });
}

std::shared_ptr<StoreRatingPrompt> StoreRatingPrompt::shared() {
    static const std::shared_ptr<StoreRatingPrompt> prompt = std::make_shared<StoreRatingPrompt>();
    return prompt;
}

std::shared_ptr<StoreProductViewController> StoreRatingPrompt::presentedPage() const {
    auto page = presented_.lock();
    // A page that was dismissed is closed even while someone still holds it.
    return page && page->presentingViewController() ? page : nullptr;
}

Status StoreRatingPrompt::openRatingPage(const std::shared_ptr<Window>& given) {
    if (!page_) return storeError("The store's rating page is not configured.");
    if (presentedPage()) return storeError("The store's rating page is already shown.");
    auto window = given ? given : Window::keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    if (!top) return storeError("There is no window to show the store's rating page in.");
    while (auto presented = top->presentedViewController()) top = presented;
    auto sheet = std::make_shared<StoreProductViewController>(*page_);
    presented_ = sheet;
    top->presentViewController(sheet, true);
    return {};
}

}  // namespace pf
