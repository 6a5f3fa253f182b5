#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/ui/controllers/ViewController.h"

namespace pf {

class Button;
class Label;
class PrintOrderViewController;

// A product the order flow offers, read from the bundle's "PrintProducts" JSON resource.
struct PrintProduct {
    std::string name;
    std::string category;
};

// The print-ordering service, kept local: its key and environment (set once at launch; any key is
// taken), its products and the folder its orders go to.
class PrintOrderKit {
public:
    static void setApiKey(std::string key, long environment);
    static std::optional<std::string> apiKey();
    static long environment();
    // Documents/"Print Orders".
    static std::filesystem::path ordersDirectory();
    // The products of the bundle's "PrintProducts.json" ({"products": [{"name", "category"}]}); an
    // error says what is missing or malformed.
    static Result<std::vector<PrintProduct>> products();
};

// What the order flow tells its owner: each analytics report (keys "Event Name", "Product Name",
// "Product Category", "Number of Photos") and that the user has left the flow.
class PrintOrderViewControllerDelegate {
public:
    virtual ~PrintOrderViewControllerDelegate() = default;
    virtual void printOrderViewControllerDidFinish(PrintOrderViewController& controller) = 0;
    virtual void printOrderViewControllerReportedAnalytics(PrintOrderViewController& controller,
                                                           const Dictionary& info) = 0;
};

// The local order flow: a screen listing the photo files and the products, with Order and Close.
// Showing it reports "Payment Screen Viewed"; an order writes "order.json" and copies of the photos
// into a new folder of the orders folder and reports "Payment Completed"; Close ends the flow. The
// photo files themselves are only read. Main thread only.
class PrintOrderViewController : public ViewController {
public:
    explicit PrintOrderViewController(std::vector<std::filesystem::path> photoFiles);

    const std::vector<std::filesystem::path>& photoFiles() const { return photoFiles_; }
    std::shared_ptr<PrintOrderViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PrintOrderViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<PrintProduct>& products() const { return products_; }
    const std::shared_ptr<Button>& orderButton() const { return orderButton_; }
    const std::shared_ptr<Button>& closeButton() const { return closeButton_; }

    // Orders the product at the index for every photo; the folder of the order, or an error (an
    // unknown product, a photo that cannot be copied) with nothing left behind.
    Result<std::filesystem::path> order(std::size_t productIndex);
    void close();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void report(const std::string& eventName, const std::optional<PrintProduct>& product);

    std::vector<std::filesystem::path> photoFiles_;
    std::vector<PrintProduct> products_;
    std::weak_ptr<PrintOrderViewControllerDelegate> delegate_;
    std::shared_ptr<Button> orderButton_;
    std::shared_ptr<Button> closeButton_;
    std::vector<std::shared_ptr<Label>> labels_;
    bool reportedScreen_ = false;
};

}  // namespace pf
