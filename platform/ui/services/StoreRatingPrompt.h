#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/ui/controllers/ViewController.h"

namespace pf {

class DispatchQueue;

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

class AlertController;

// What the rating prompt tells whoever listens: the user's choice in its dialog, and the dialog's
// showing.
class StoreRatingPromptDelegate {
public:
    virtual ~StoreRatingPromptDelegate() = default;
    virtual void ratingPromptDidOptToRate() = 0;
    virtual void ratingPromptDidDecline() = 0;
    virtual void ratingPromptDidOptToRemindLater() = 0;
    virtual void ratingPromptDidDisplayAlert() = 0;
};

// The store's rating prompt, kept local: there is no store here, so the application's rating page
// is the product's store page (StoreProductViewController) presented over whatever the key window
// shows on top. One shared instance, configured with the product's page; main thread only.
//
// It decides by itself when to ask: it counts the application's uses and its significant events
// and the days since the first use of this version, on the shared clock (the wall clock read once
// and moved on by the shared clock, so a manual clock steps the days). It asks, with the toolkit's
// alert, once every threshold is reached; a threshold at its largest value is off. Rate opens the
// rating page, and Rate and Decline end the asking for this version; Remind Later waits
// `daysBeforeReminding` more. Counts, dates and choices are kept in Application Support,
// "StoreRatingPrompt.json"; a new version starts counting again. A record that cannot be read is
// logged and counting starts again.
class StoreRatingPrompt {
public:
    struct Settings {
        bool useAllAvailableLanguages = false;
        double daysUntilPrompt = 10;
        std::uint64_t usesUntilPrompt = 20;
        std::uint64_t eventsUntilPrompt = 20;
        double daysBeforeReminding = 1;
        bool promptAtLaunch = true;
    };
    struct Texts {
        std::string title, message, rateButton, cancelButton, remindButton;
    };
    // What is kept between runs.
    struct Record {
        std::string version;
        std::optional<Date> firstUse;
        std::uint64_t uses = 0;
        std::uint64_t events = 0;
        bool rated = false;
        bool declined = false;
        std::optional<Date> reminderRequested;
        bool operator==(const Record&) const = default;
    };
    static constexpr const char* RecordFileName = "StoreRatingPrompt.json";

    static std::shared_ptr<StoreRatingPrompt> shared();

    void configure(StoreProductPage page) { page_ = std::move(page); }
    const std::optional<StoreProductPage>& page() const { return page_; }

    void setTexts(Texts texts) { texts_ = std::move(texts); }
    const Texts& texts() const { return texts_; }
    void setStoreItemIdentifier(std::uint64_t identifier) { storeItemIdentifier_ = identifier; }
    std::uint64_t storeItemIdentifier() const { return storeItemIdentifier_; }
    // The version whose asking the user's choices end; a new one starts counting again.
    void setApplicationVersion(std::string version);
    void setSettings(Settings settings) { settings_ = settings; }
    const Settings& settings() const { return settings_; }
    void setDelegate(std::weak_ptr<StoreRatingPromptDelegate> delegate) { delegate_ = std::move(delegate); }

    // One use of the application (the first one sets the date of first use); with prompt at
    // launch on, asks when the rule says so.
    void appLaunched();
    // One significant event; unless deferred, asks when the rule says so.
    void logEvent(bool deferPrompt);
    // Whether every threshold is reached and the user has not ended the asking.
    bool ratingConditionsHaveBeenMet();
    // The dialog on screen now; none when it is not shown.
    std::shared_ptr<AlertController> presentedAlert() const;
    // Shows the dialog over the topmost controller of the key window (or of the given window), at
    // once or once the transition under way has ended. False when there is nowhere to show it or it
    // is already shown.
    bool showPrompt(const std::shared_ptr<Window>& window = nullptr);

    // The record as kept now (read on first use).
    Record record();
    // Returns once the record's last change is in its file. The file is written on a queue of its
    // own, in the order of the changes, so that a launch or an event does not wait for the disk.
    void waitUntilRecordKept();
    // Where the record is kept.
    static std::filesystem::path recordPath();
    // The date on the shared clock.
    static Date currentDate();

    // Presents the rating page over the topmost controller of the key window (or of the given
    // window). An error without a configured page, without a window with a root controller, or
    // while a rating page is already shown.
    Status openRatingPage(const std::shared_ptr<Window>& window = nullptr);
    // The rating page on screen now; none when it is closed.
    std::shared_ptr<StoreProductViewController> presentedPage() const;

private:
    Record& loadedRecord();
    void saveRecord();
    void presentAlertWhenPossible(std::weak_ptr<Window> window, int attemptsLeft);
    void choose(const std::string& choice);

    std::optional<StoreProductPage> page_;
    std::weak_ptr<StoreProductViewController> presented_;
    Texts texts_;
    std::uint64_t storeItemIdentifier_ = 0;
    std::string version_;
    Settings settings_;
    std::weak_ptr<StoreRatingPromptDelegate> delegate_;
    std::optional<Record> record_;
    std::shared_ptr<DispatchQueue> recordWrites_;
    std::weak_ptr<AlertController> alert_;
    bool alertPending_ = false;
};

}  // namespace pf
