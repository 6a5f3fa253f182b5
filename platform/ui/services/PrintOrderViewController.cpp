/*
 * Keeps the print service's settings for the whole process and runs an order screen that works on
 * local files. The screen loads the product list once, when it is constructed, and builds its
 * labels and buttons from it in viewDidLoad. order gathers the photo copies and their record in a
 * new folder, removing that folder again if a copy or the record fails. What happens is passed to
 * a weakly held delegate, both the analytics through report and the end of the flow through close.
 */
#include "platform/ui/services/PrintOrderViewController.h"

#include <mutex>
#include <system_error>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/LogSink.h"
#include "platform/foundation/Uuid.h"
#include "platform/ui/views/View.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"

namespace fs = std::filesystem;

namespace pf {

namespace {

// Guards the key and the environment together, so each is read whole while setApiKey may be
// replacing them.
std::mutex keyMutex;
std::optional<std::string> configuredKey;
long configuredEnvironment = 0;

Error printOrderError(const std::string& message) {
    return Error("PrintOrderKit", 1, message);
}

}  // namespace

void PrintOrderKit::setApiKey(std::string key, long environment) {
    std::lock_guard lock(keyMutex);
    configuredKey = std::move(key);
    configuredEnvironment = environment;
}

// Answers a copy made under the lock, which stays valid when the key is replaced later; nothing
// until setApiKey has been called.
std::optional<std::string> PrintOrderKit::apiKey() {
    std::lock_guard lock(keyMutex);
    return configuredKey;
}

long PrintOrderKit::environment() {
    std::lock_guard lock(keyMutex);
    return configuredEnvironment;
}

fs::path PrintOrderKit::ordersDirectory() {
    return AppFolders::documentsDirectory() / "Print Orders";
}

// The product list ships with the application and is refused in the words of every shipped file:
// "“PrintProducts.json” is damaged: …" or "… is missing".
Result<std::vector<PrintProduct>> PrintOrderKit::products() {
    const std::string name = "\u201cPrintProducts.json\u201d";
    auto path = Bundle::main().pathForResource("PrintProducts", "json");
    if (!path) return printOrderError(name + " is missing from the application's files");
    auto root = Json::readFile(*path);
    if (!root) return printOrderError(name + " is damaged: " + root.error().localizedDescription());
    const Value& list = (*root)["products"];
    if (!list.asArray()) return printOrderError(name + " is damaged: it holds no \"products\" list");
    std::vector<PrintProduct> products;
    for (const Value& entry : *list.asArray()) {
        const std::string* productName = entry["name"].asString();
        const std::string* category = entry["category"].asString();
        // One incomplete entry refuses the whole list, so callers get all products or an error,
        // never a shortened list.
        if (!productName || !category)
            return printOrderError(name + " is damaged: a product lacks its name or category");
        products.push_back(PrintProduct{*productName, *category});
    }
    return products;
}

PrintOrderViewController::PrintOrderViewController(std::vector<fs::path> photoFiles)
    : photoFiles_(std::move(photoFiles)) {
    // Without its product list the screen opens offering no product, and says why.
    if (auto products = PrintOrderKit::products())
        products_ = std::move(products).value();
    else
        log(LogLevel::Error, products.error().localizedDescription() + "; the print screen offers no product");
}

// Stacks one 24-point label every 28 points from y = 40, photos first and then products. Two
// photos and one product leave y at 40 + 3 * 28 = 124, which puts both buttons at 136.
void PrintOrderViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(Color::white());
    double y = 40;
    auto addLabel = [&](const std::string& text) {
        auto label = Label::make(Rect{{20, y}, {root->bounds().size.width - 40, 24}});
        label->setText(text);
        root->addSubview(label);
        labels_.push_back(label);
        y += 28;
    };
    for (const auto& file : photoFiles_) addLabel(file.filename().string());
    for (const auto& product : products_) addLabel(product.name + " (" + product.category + ")");

    // The buttons belong to this controller, so their actions hold it weakly; a strong capture
    // would keep it alive for good.
    std::weak_ptr<PrintOrderViewController> weakSelf =
        std::static_pointer_cast<PrintOrderViewController>(shared_from_this());
    orderButton_ = Button::make(ButtonType::System, Rect{{20, y + 12}, {120, 44}});
    orderButton_->setTitle(std::string("Order"), ControlStateNormal);
    orderButton_->addAction(
        [weakSelf](Control&, Event*) {
            // The button orders the first product; other indexes are open to callers of order.
            if (auto self = weakSelf.lock()) (void)self->order(0);
        },
        ControlEventTouchUpInside);
    closeButton_ = Button::make(ButtonType::System, Rect{{160, y + 12}, {120, 44}});
    closeButton_->setTitle(std::string("Close"), ControlStateNormal);
    closeButton_->addAction(
        [weakSelf](Control&, Event*) {
            if (auto self = weakSelf.lock()) self->close();
        },
        ControlEventTouchUpInside);
    root->addSubview(orderButton_);
    root->addSubview(closeButton_);
}

void PrintOrderViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // A screen can appear more than once, for instance when one covering it goes away; the view is
    // reported for the first time only.
    if (reportedScreen_) return;
    reportedScreen_ = true;
    // With an empty list the report goes out without the product keys.
    report("Payment Screen Viewed", products_.empty() ? std::nullopt : std::optional<PrintProduct>(products_[0]));
}

// Checks the index before anything touches the disk, then makes the folder, copies the photos and
// writes the record, in that order.
Result<fs::path> PrintOrderViewController::order(std::size_t productIndex) {
    if (productIndex >= products_.size()) return printOrderError("No product " + std::to_string(productIndex));
    const PrintProduct& product = products_[productIndex];
    // A fresh identifier gives each order a folder of its own, so removing it after a failure
    // takes away nothing but this order's files.
    const fs::path folder = PrintOrderKit::ordersDirectory() / Uuid().string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return printOrderError("Cannot make the order folder " + folder.string() + ": " + ec.message());
    Array photos;
    for (std::size_t i = 0; i < photoFiles_.size(); ++i) {
        // The position keeps equal file names apart: two photos named "a.jpg" from different
        // folders become "1-a.jpg" and "2-a.jpg".
        const std::string name = std::to_string(i + 1) + "-" + photoFiles_[i].filename().string();
        fs::copy_file(photoFiles_[i], folder / name, ec);
        if (ec) {
            // The text is taken before the cleanup, because remove_all reuses ec and would replace
            // the cause of the failure.
            const std::string reason = ec.message();
            fs::remove_all(folder, ec);
            return printOrderError("Cannot copy " + photoFiles_[i].string() + " into the order: " + reason);
        }
        // The record lists the names inside the order folder, not the paths the photos came from.
        photos.push_back(Value(name));
    }
    Dictionary record{{"product", Value(product.name)},
                      {"category", Value(product.category)},
                      {"environment", Value(static_cast<std::int64_t>(PrintOrderKit::environment()))},
                      {"photos", Value(std::move(photos))}};
    // Written last, so an order.json is only ever begun in a folder that already has all its
    // photos.
    if (auto written = Json::writeFile(Value(std::move(record)), folder / "order.json"); !written) {
        fs::remove_all(folder, ec);
        return written.error();
    }
    // Reported only once everything is written; a failed order sends no analytics.
    report("Payment Completed", product);
    return folder;
}

void PrintOrderViewController::close() {
    // This only tells the delegate; taking the screen down is left to it. Without a delegate
    // nothing happens.
    if (auto delegate = delegate_.lock()) delegate->printOrderViewControllerDidFinish(*this);
}

void PrintOrderViewController::report(const std::string& eventName, const std::optional<PrintProduct>& product) {
    Dictionary info{{"Event Name", Value(eventName)},
                    {"Number of Photos", Value(static_cast<std::uint64_t>(photoFiles_.size()))}};
    // The two product keys are left out, not sent empty, when there is no product.
    if (product) {
        info.set("Product Name", Value(product->name));
        info.set("Product Category", Value(product->category));
    }
    if (auto delegate = delegate_.lock()) delegate->printOrderViewControllerReportedAnalytics(*this, info);
}

}  // namespace pf
