/*
 * Counts launches and events for the current application version, and asks for a rating once the
 * configured conditions hold. appLaunched and logEvent change the cached record, queue a write of
 * it and may call showPrompt, which presents the dialog on a later turn of the main queue. The
 * answer reaches choose, which records it, opens the store page for a "rate" and tells the
 * delegate. The record is cached in record_ and written on a serial queue, so reading the file
 * again first waits for writes still queued. setApplicationVersion drops the cache, and a stored
 * record of another version is replaced by an empty one.
 */
#include "platform/ui/services/StoreRatingPrompt.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/LogSink.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/ui/controllers/AlertController.h"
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

// Creates and fills the subviews without placing them; viewDidLayoutSubviews sets their frames.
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
    // The button belongs to this controller, so its action must not own the controller in turn.
    std::weak_ptr<StoreProductViewController> weak =
        std::static_pointer_cast<StoreProductViewController>(shared_from_this());
    closeButton_->addAction(
        [weak](Control&, Event*) {
            if (auto self = weak.lock()) self->close();
        },
        ControlEventTouchUpInside);
    root->addSubview(closeButton_);
}

// Everything below the icon moves with its size. A width of 390 gives an icon of 120 (390 / 3 =
// 130 is capped), the name at 220 and the text at 260; a width of 300 gives 100, 200 and 240.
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
    // A page that is not on screen has nothing to dismiss, so closed_ does not run for it.
    if (!presenter) return;
    // The callback is copied, so the completion does not depend on this controller still existing
    // when the dismissal ends.
    auto closed = closed_;
    presenter->dismissViewController(true, [closed] {
        if (closed) closed();
    });
}

// Made on first use and kept until the program ends. The dialog's deferred steps and its buttons
// come back to this instance.
std::shared_ptr<StoreRatingPrompt> StoreRatingPrompt::shared() {
    static const std::shared_ptr<StoreRatingPrompt> prompt = std::make_shared<StoreRatingPrompt>();
    return prompt;
}

std::shared_ptr<StoreProductViewController> StoreRatingPrompt::presentedPage() const {
    auto page = presented_.lock();
    // A page that was dismissed is closed even while someone still holds it.
    return page && page->presentingViewController() ? page : nullptr;
}

// Refuses when no page is configured, when one is already shown or when there is no window with a
// root controller. Otherwise the page goes over the topmost presented controller, in the given
// window or else the key window.
Status StoreRatingPrompt::openRatingPage(const std::shared_ptr<Window>& given) {
    if (!page_) return storeError("The store's rating page is not configured.");
    if (presentedPage()) return storeError("The store's rating page is already shown.");
    auto window = given ? given : Window::keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    if (!top) return storeError("There is no window to show the store's rating page in.");
    while (auto presented = top->presentedViewController()) top = presented;
    auto sheet = std::make_shared<StoreProductViewController>(*page_);
    // Held weakly, so remembering the page for presentedPage does not prolong its life.
    presented_ = sheet;
    top->presentViewController(sheet, true);
    return {};
}

// --- The rule and the dialog.

namespace {

constexpr double SecondsPerDay = 24 * 60 * 60;
// As a setting it switches the uses or events condition off; it is also the ceiling at which the
// counters stop.
constexpr std::uint64_t Off = std::numeric_limits<std::uint64_t>::max();

Value dateValue(const std::optional<Date>& date) {
    return date ? Value(date->secondsSince1970) : Value();
}

// A count or a date read back: nothing when the field is absent, an error when it is of the wrong kind.
Result<std::optional<double>> numberField(const Dictionary& fields, const char* key) {
    const Value* field = fields.find(Value(key));
    if (!field) return std::optional<double>();
    // A Bool is refused by its type, so true is not read as the count 1.
    if (!field->isNumber() || field->type() == Value::Type::Bool)
        return Error("StoreRating", 2, std::string("the field \"") + key + "\" is not a number");
    return std::optional<double>(field->doubleValue());
}

// A field of the wrong kind fails the whole record, while an absent count reads as 0 and an absent
// date stays unset. A version that is not a string is left at its default, which loadedRecord then
// compares with the current one.
Result<StoreRatingPrompt::Record> recordFromValue(const Value& value) {
    const Dictionary* fields = value.asDictionary();
    if (!fields) return Error("StoreRating", 2, "the record is not a dictionary");
    StoreRatingPrompt::Record record;
    if (const Value* version = fields->find(Value("version")); version && version->isString())
        record.version = version->string();
    for (const char* key : {"uses", "events"}) {
        auto number = numberField(*fields, key);
        if (!number) return number.error();
        // Counts must be whole and not negative: 2.5 converts to 2 and no longer matches, and -1
        // is caught first because converting a negative double to an unsigned type is undefined.
        if (*number && (**number < 0 || **number != static_cast<double>(static_cast<std::uint64_t>(**number))))
            return Error("StoreRating", 2, std::string("the field \"") + key + "\" is not a count");
        (std::string(key) == "uses" ? record.uses : record.events) = number->value_or(0);
    }
    for (const char* key : {"firstUse", "reminderRequested"}) {
        auto number = numberField(*fields, key);
        if (!number) return number.error();
        if (*number) (std::string(key) == "firstUse" ? record.firstUse : record.reminderRequested) = Date{**number};
    }
    record.rated = fields->get(Value("rated")).boolValue();
    record.declined = fields->get(Value("declined")).boolValue();
    return record;
}

}  // namespace

// Takes the wall-clock date once for each shared clock and then moves with that clock: anchored at
// date 1000 and clock 5, a clock reading of 12 gives 1007. Dates thus follow a replaced clock, and
// changes to the system time after anchoring do not shift them.
Date StoreRatingPrompt::currentDate() {
    static std::mutex mutex;
    static std::weak_ptr<Clock> anchoredClock;
    static double clockAnchor = 0, dateAnchor = 0;
    auto clock = Clock::shared();
    std::lock_guard lock(mutex);
    // The weak reference tells a new clock from a destroyed one even if both had the same address.
    if (anchoredClock.lock() != clock) {
        anchoredClock = clock;
        clockAnchor = clock->now();
        dateAnchor = Date::now().secondsSince1970;
    }
    return Date{dateAnchor + (clock->now() - clockAnchor)};
}

std::filesystem::path StoreRatingPrompt::recordPath() {
    return AppFolders::applicationSupportDirectory() / RecordFileName;
}

void StoreRatingPrompt::setApplicationVersion(std::string version) {
    version_ = std::move(version);
    record_.reset();  // read again for this version
}

// Answers the cached record itself, so callers change it in place and then call saveRecord. The
// reference ends when setApplicationVersion resets the cache, so it must not be kept across that
// call.
StoreRatingPrompt::Record& StoreRatingPrompt::loadedRecord() {
    if (record_) return *record_;
    // The cache may have been dropped while a write was still queued; without the wait an older
    // file could be read.
    waitUntilRecordKept();
    std::error_code ec;
    const auto path = recordPath();
    if (std::filesystem::exists(path, ec)) {
        auto json = Json::readFile(path);
        // A file that is not JSON and one with bad fields end in the same error, so both are
        // logged and counting restarts.
        auto read = json ? recordFromValue(*json) : Result<Record>(json.error());
        if (read) {
            record_ = std::move(read).value();
        } else {
            log(LogLevel::Error, "The rating prompt's record " + path.string() +
                                     " cannot be read and counting starts again: " + read.error().localizedDescription());
        }
    }
    // Covers an absent file, an unreadable one and another version alike. With "1.0" stored and
    // "1.1" running, the counts, dates, rating and refusal all start again; the file keeps the old
    // record until the next save.
    if (!record_ || record_->version != version_) {
        record_ = Record{};
        record_->version = version_;
    }
    return *record_;
}

StoreRatingPrompt::Record StoreRatingPrompt::record() {
    return loadedRecord();
}

// Takes a snapshot of the record and writes it in the background, so the caller does not wait for
// the disk. The serial queue keeps writes in call order, which leaves the newest snapshot in the
// file.
void StoreRatingPrompt::saveRecord() {
    const Record& r = loadedRecord();
    Dictionary fields{{"version", Value(r.version)}, {"uses", Value(r.uses)}, {"events", Value(r.events)},
                      {"rated", Value(r.rated)},     {"declined", Value(r.declined)}};
    // Unset dates are left out, which numberField reads back as absent.
    if (r.firstUse) fields.set("firstUse", dateValue(r.firstUse));
    if (r.reminderRequested) fields.set("reminderRequested", dateValue(r.reminderRequested));
    if (!recordWrites_) recordWrites_ = DispatchQueue::makeSerial("store rating record");
    // The path and the log level are worked out here, on the calling thread, and the block owns
    // its copies, so it touches no member that may change meanwhile.
    recordWrites_->async([fields = std::move(fields), path = recordPath(), level = AppFolders::writeFailureLevel()] {
        std::error_code ec;
        // create_directories also answers false for a folder that already exists, so only false
        // together with an error code is a failure.
        if (!std::filesystem::create_directories(path.parent_path(), ec) && ec)
            log(level, "The rating prompt's record could not be kept: its folder " + path.parent_path().string() +
                           " cannot be made: " + ec.message());
        else if (Status written = Json::writeFile(Value(fields), path); !written)
            log(level, "The rating prompt's record could not be kept: " + written.error().localizedDescription());
    });
}

// The empty block runs after the writes queued before it, so returning from sync means they are
// done. Without a queue nothing has been written yet.
void StoreRatingPrompt::waitUntilRecordKept() {
    if (recordWrites_) recordWrites_->sync([] {});
}

// The launch is counted before the conditions are checked, so with usesUntilPrompt at 3 the third
// launch can already show the dialog.
void StoreRatingPrompt::appLaunched() {
    Record& r = loadedRecord();
    if (!r.firstUse) r.firstUse = currentDate();
    // Stops at the ceiling instead of wrapping round to 0.
    if (r.uses < Off) ++r.uses;
    saveRecord();
    if (settings_.promptAtLaunch && ratingConditionsHaveBeenMet()) showPrompt();
}

// Starts the day count too if no launch has done so. With deferPrompt the event is counted and
// saved but no dialog follows from this call.
void StoreRatingPrompt::logEvent(bool deferPrompt) {
    Record& r = loadedRecord();
    if (!r.firstUse) r.firstUse = currentDate();
    if (r.events < Off) ++r.events;
    saveRecord();
    if (!deferPrompt && ratingConditionsHaveBeenMet()) showPrompt();
}

// All conditions must hold together, and a rating or a refusal ends the asking for this version.
bool StoreRatingPrompt::ratingConditionsHaveBeenMet() {
    const Record& r = loadedRecord();
    if (r.rated || r.declined) return false;
    const double now = currentDate().secondsSince1970;
    // Without a first use no time has passed, so any positive number of days is still unmet.
    const double since = r.firstUse ? now - r.firstUse->secondsSince1970 : 0;
    // Time is compared in seconds, not calendar days: 3 days mean 259200 seconds since the first
    // use.
    if (since < settings_.daysUntilPrompt * SecondsPerDay) return false;
    if (settings_.usesUntilPrompt != Off && r.uses < settings_.usesUntilPrompt) return false;
    if (settings_.eventsUntilPrompt != Off && r.events < settings_.eventsUntilPrompt) return false;
    // Asking to be reminded adds a further wait counted from that choice; the other conditions
    // still apply.
    if (r.reminderRequested &&
        now - r.reminderRequested->secondsSince1970 < settings_.daysBeforeReminding * SecondsPerDay)
        return false;
    return true;
}

// An alert that has been dismissed but is still held somewhere does not count as shown.
std::shared_ptr<AlertController> StoreRatingPrompt::presentedAlert() const {
    auto alert = alert_.lock();
    return alert && alert->presentingViewController() ? alert : nullptr;
}

// True means the dialog has been scheduled, not that it is on screen; it can still be given up if
// the window goes away or stays in transition.
bool StoreRatingPrompt::showPrompt(const std::shared_ptr<Window>& given) {
    if (presentedAlert() || alertPending_) return false;
    auto window = given ? given : Window::keyWindow();
    if (!window || !window->rootViewController()) return false;
    // Covers the time until the dialog is presented, when presentedAlert cannot see it yet, so a
    // second call does not queue another.
    alertPending_ = true;
    // The dialog comes on the next turn of the main queue, never from inside the caller: what
    // brought it on (a screen's acceptance, say) may be about to dismiss the very screen it would
    // be presented over, and that dismissal is refused while a presentation is under way.
    std::weak_ptr<StoreRatingPrompt> weakSelf = shared();
    std::weak_ptr<Window> weakWindow = window;
    DispatchQueue::main()->async([weakSelf, weakWindow] {
        if (auto self = weakSelf.lock()) self->presentAlertWhenPossible(weakWindow, 100);
    });
    return true;
}

// A screen that is coming or going cannot present: the dialog waits for the transition to end
// (a tenth of a second at a time, ten seconds at most).
void StoreRatingPrompt::presentAlertWhenPossible(std::weak_ptr<Window> weakWindow, int attemptsLeft) {
    // Each attempt starts again from the root controller, since the screens on top may have
    // changed during the wait.
    auto window = weakWindow.lock();
    auto top = window ? window->rootViewController() : nullptr;
    if (!top) {
        // Each way out that ends the attempts clears the flag; left set, it would make showPrompt
        // refuse from then on. Only a retry keeps it.
        alertPending_ = false;
        return;
    }
    while (auto presented = top->presentedViewController()) top = presented;
    if (top->isBeingPresented() || top->isBeingDismissed()) {
        if (attemptsLeft <= 0) {
            alertPending_ = false;
            return;
        }
        std::weak_ptr<StoreRatingPrompt> weakSelf = shared();
        DispatchQueue::main()->after(0.1, [weakSelf, weakWindow, attemptsLeft] {
            if (auto self = weakSelf.lock()) self->presentAlertWhenPossible(weakWindow, attemptsLeft - 1);
        });
        return;
    }
    alertPending_ = false;
    auto alert = AlertController::make(texts_.title, texts_.message, AlertControllerStyle::Alert);
    // Each button passes a string literal, which outlives the dialog, so capturing the bare
    // pointer is enough.
    auto handler = [](const char* choice) {
        return [choice](AlertAction&) { StoreRatingPrompt::shared()->choose(choice); };
    };
    alert->addAction(AlertAction::make(texts_.rateButton, AlertActionStyle::Default, handler("rate")));
    alert->addAction(AlertAction::make(texts_.remindButton, AlertActionStyle::Default, handler("remind")));
    alert->addAction(AlertAction::make(texts_.cancelButton, AlertActionStyle::Cancel, handler("decline")));
    // The first action is the rate button, so the order of the addAction calls decides which one
    // is preferred.
    alert->setPreferredAction(alert->actions().front());
    alert_ = alert;
    top->presentViewController(alert, true);
    if (auto delegate = delegate_.lock()) delegate->ratingPromptDidDisplayAlert();
}

// Any string other than "rate" and "decline" counts as a request to be reminded. Each branch
// queues the save before telling the delegate.
void StoreRatingPrompt::choose(const std::string& choice) {
    Record& r = loadedRecord();
    auto delegate = delegate_.lock();
    if (choice == "rate") {
        r.rated = true;
        saveRecord();
        // A page that cannot be opened is only logged: the choice stays recorded and the delegate
        // is still told.
        if (Status opened = openRatingPage(); !opened)
            log(LogLevel::Error, "The rating page cannot be shown: " + opened.error().localizedDescription());
        if (delegate) delegate->ratingPromptDidOptToRate();
    } else if (choice == "decline") {
        r.declined = true;
        saveRecord();
        if (delegate) delegate->ratingPromptDidDecline();
    } else {
        // A later request replaces the earlier date, so the wait starts anew; the counts and the
        // first use stay as they are.
        r.reminderRequested = currentDate();
        saveRecord();
        if (delegate) delegate->ratingPromptDidOptToRemindLater();
    }
}

}  // namespace pf
