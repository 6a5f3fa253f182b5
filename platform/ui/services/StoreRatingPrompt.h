#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/ui/controllers/ViewController.h"

namespace pf {

class Button;
class Image;
class ImageView;
class Label;
class Window;

// What the store shows of a product: its name, its icon and a short text.
struct StoreProductPage {
    std::string identifier;
    std::string name;
    std::string text;
    std::shared_ptr<Image> icon;
};

// The store's page of a product, kept local: a sheet that shows the page (icon, name, text) and a
// Close button, which dismisses the sheet. The closed handler runs once the sheet has gone.
class StoreProductViewController : public ViewController {
public:
    explicit StoreProductViewController(StoreProductPage page) : page_(std::move(page)) {}

    const StoreProductPage& page() const { return page_; }
    void setClosedHandler(std::function<void()> handler) { closed_ = std::move(handler); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // What the Close button does.
    void close();

    const std::shared_ptr<Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
    const std::shared_ptr<ImageView>& iconView() const { return iconView_; }

private:
    StoreProductPage page_;
    std::function<void()> closed_;
    std::shared_ptr<Button> closeButton_;
    std::shared_ptr<Label> nameLabel_, textLabel_;
    std::shared_ptr<ImageView> iconView_;
};

// The store's rating prompt, kept local: there is no store here, so the application's rating page
// is the product's store page (StoreProductViewController) presented over whatever the key window
// shows on top. One shared instance, configured with the product's page; main thread only.
class StoreRatingPrompt {
public:
    static std::shared_ptr<StoreRatingPrompt> shared();

    void configure(StoreProductPage page) { page_ = std::move(page); }
    const std::optional<StoreProductPage>& page() const { return page_; }

    // Presents the rating page over the topmost controller of the key window (or of the given
    // window). An error without a configured page, without a window with a root controller, or
    // while a rating page is already shown.
    Status openRatingPage(const std::shared_ptr<Window>& window = nullptr);
    // The rating page on screen now; none when it is closed.
    std::shared_ptr<StoreProductViewController> presentedPage() const;

private:
    std::optional<StoreProductPage> page_;
    std::weak_ptr<StoreProductViewController> presented_;
};

}  // namespace pf
