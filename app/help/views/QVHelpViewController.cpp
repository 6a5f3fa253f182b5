/*
 * Puts a feature's help document on screen and reports media that fail to load. The controller
 * loads the document once and gives it to the data source, which answers the help view's questions
 * about sections, items and cell classes. Because both work from the same document, a section's
 * index there is also its index in the view, which is how a requested topic becomes a scroll
 * position. Load failures come back from the view through the delegate call, are checked against
 * the stored time of the last alert, and end in one of two alerts.
 */
#include "app/help/views/QVHelpViewController.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <typeinfo>

#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/help/resources/QVHelpRemoteResourcesProvider.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/views/Window.h"

// --- Data source.

QVHelpDataSource::QVHelpDataSource(std::shared_ptr<QVHelpDocument> document, std::shared_ptr<QVFeature> feature,
                                   std::shared_ptr<QVResourcesProvider> resourcesProvider)
    : helpDocument_(std::move(document)), feature_(std::move(feature)), resourcesProvider_(std::move(resourcesProvider)) {
    // Checks the member, since the parameter has already been moved from.
    MVParameterAssert(feature_, "The help data source needs a feature");
    if (!resourcesProvider_)
        if (auto injector = pf::Injector::defaultInjector())
            resourcesProvider_ = injector->get<QVHelpRemoteResourcesProvider>();
}

// An index outside the document, or a missing document, gives null instead of failing: with three
// sections, 0 to 2 give a section, while -1 and 3 give null. The item lookup and the item count
// build on this.
std::shared_ptr<QVHelpSection> QVHelpDataSource::helpSectionAtIndex(long index) const {
    if (!helpDocument_ || index < 0 || static_cast<std::size_t>(index) >= helpDocument_->sections.size()) return nullptr;
    return helpDocument_->sections[static_cast<std::size_t>(index)];
}

std::shared_ptr<QVHelpItem> QVHelpDataSource::helpItemAtIndexPath(pf::IndexPath path) const {
    auto section = helpSectionAtIndex(path.section);
    if (!section || path.item < 0 || static_cast<std::size_t>(path.item) >= section->items.size()) return nullptr;
    return section->items[static_cast<std::size_t>(path.item)];
}

// Compares the exact dynamic type, so a class derived from, say, QVHelpImageItem would not match
// and would get the text cell, as does every other kind not named here.
const pf::Class& QVHelpDataSource::cellClassForHelpItem(const QVHelpItem& item) {
    const std::type_info& type = typeid(item);
    if (type == typeid(QVHelpImageItem)) return QVHelpImageCell::staticClass();
    if (type == typeid(QVHelpSlideshowItem)) return QVHelpSlideshowCell::staticClass();
    if (type == typeid(QVHelpVideoItem)) return QVHelpVideoCell::staticClass();
    return QVHelpTextCell::staticClass();
}

long QVHelpDataSource::numberOfSections() {
    return helpDocument_ ? static_cast<long>(helpDocument_->sections.size()) : 0;
}

long QVHelpDataSource::numberOfItemsInSection(long section) {
    auto helpSection = helpSectionAtIndex(section);
    return helpSection ? static_cast<long>(helpSection->items.size()) : 0;
}

// Must list every class that cellClassForHelpItem can return, because the view registers its cells
// from this list.
std::vector<const pf::Class*> QVHelpDataSource::cellClassesForHelpView() {
    return {&QVHelpTextCell::staticClass(), &QVHelpImageCell::staticClass(), &QVHelpVideoCell::staticClass(),
            &QVHelpSlideshowCell::staticClass()};
}

// Unlike the lookups that answer null, this one dereferences the item, so the path must lie within
// the document.
const pf::Class& QVHelpDataSource::cellClassForIndexPath(pf::IndexPath path) {
    auto item = helpItemAtIndexPath(path);
    MVParameterAssert(item, "No help item at the index path");
    return cellClassForHelpItem(*item);
}

// The cast gives null both for a path without an item and for an item of another kind. A text item
// that has no text still answers with a string, because none would make the view give it a square
// box.
std::optional<std::string> QVHelpDataSource::textForIndexPath(pf::IndexPath path) {
    auto text = std::dynamic_pointer_cast<QVHelpTextItem>(helpItemAtIndexPath(path));
    if (!text) return std::nullopt;
    return text->text.value_or("");
}

void QVHelpDataSource::prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) {
    auto item = helpItemAtIndexPath(path);
    if (auto* resource = dynamic_cast<QVHelpResourceCell*>(&cell)) {
        // The provider goes in before the item, so that the cell already has its source of media
        // when it learns what to show.
        resource->setResourcesProvider(resourcesProvider_);
        resource->setHelpItem(item);
        return;
    }
    if (auto* text = dynamic_cast<QVHelpTextCell*>(&cell)) {
        // An item that is not a text item reaches the cell as null.
        text->setItem(std::dynamic_pointer_cast<QVHelpTextItem>(item));
        return;
    }
    MVAssert(false, "Cell %s does not have item property", cell.objectClass().name().c_str());
}

// --- Controller.

std::shared_ptr<QVHelpViewController> QVHelpViewController::initWithFeature(
    std::shared_ptr<QVFeature> feature, std::shared_ptr<QVStorageManager> storage,
    std::shared_ptr<QVResourcesProvider> resourcesProvider) {
    auto controller = std::make_shared<QVHelpViewController>();
    controller->resourcesProvider_ = std::move(resourcesProvider);
    controller->feature_ = std::move(feature);
    controller->storageManager_ = std::move(storage);
    // Without a store here or in the injector the member stays null, and the failure alert is then
    // no longer limited in time. The media provider is not looked up here: the data source does
    // that when it is given none.
    if (!controller->storageManager_)
        if (auto injector = pf::Injector::defaultInjector())
            controller->storageManager_ = injector->get<QVStorageManager>();
    return controller;
}

std::shared_ptr<QVHelpDocument> QVHelpViewController::helpDocument() {
    if (!helpDocumentLoaded_ && feature_) {
        // Set before the load, so that a document that fails to load is tried and logged once, not
        // at each call. Without a feature the flag stays unset.
        helpDocumentLoaded_ = true;
        auto document = QVHelpDocument::helpDocumentForFeature(*feature_);
        if (document)
            helpDocument_ = document.value();
        else
            MVLogWarning("Could not load the help of '%s': %s", feature_->key().c_str(),
                         document.error().description().c_str());
    }
    return helpDocument_;
}

// Built on first use with whatever helpDocument() gives then; a null document is kept too and
// counts as zero sections.
std::shared_ptr<QVHelpDataSource> QVHelpViewController::helpDataSource() {
    if (!helpDataSource_) helpDataSource_ = std::make_shared<QVHelpDataSource>(helpDocument(), feature_, resourcesProvider_);
    return helpDataSource_;
}

void QVHelpViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    helpView_ = QVHelpView::make(pf::Rect::zero());
    // The view holds its data source weakly, so the controller's own member is what keeps it
    // alive.
    helpView_->setDataSource(helpDataSource());
    // shared_from_this() needs the controller to be owned by a shared_ptr already, as
    // initWithFeature arranges. The view keeps the delegate weakly too, so the two do not own each
    // other.
    helpView_->setDelegate(std::dynamic_pointer_cast<QVHelpViewController>(shared_from_this()));
    pf::View& root = *view();
    pf::View& help = *helpView_;
    root.addSubview(helpView_);
    (void)help.setTranslatesAutoresizingMaskIntoConstraints(false);
    (void)pf::LayoutConstraint::activate({
        help.topAnchor().constraintEqualTo(root.topAnchor()),
        help.leftAnchor().constraintEqualTo(root.leftAnchor()),
        help.bottomAnchor().constraintEqualTo(root.bottomAnchor()),
        help.rightAnchor().constraintEqualTo(root.rightAnchor()),
    });
    observeLifecycleEvents();
}

void QVHelpViewController::viewDidLayoutSubviews() {
    QVViewController::viewDidLayoutSubviews();
    // Chosen anew at each layout pass from the current bounds, so a rotation or a resized window
    // can switch the strip's direction.
    if (helpView_) helpView_->setLayout(helpViewLayoutForContainerSize(view()->bounds().size));
}

void QVHelpViewController::viewDidAppear(bool animated) {
    QVViewController::viewDidAppear(animated);
    if (!helpView_) return;
    // The layout is refreshed before the scroll, so that the section's position comes from current
    // sizes. A topic requested before the view was loaded has only been stored and is shown here.
    helpView_->invalidateLayout();
    showSectionForTopic(requestedTopic_);
}

void QVHelpViewController::viewWillTransitionToSize(pf::Size size,
                                                    const std::shared_ptr<pf::TransitionCoordinator>& coordinator) {
    QVViewController::viewWillTransitionToSize(size, coordinator);
    if (!coordinator) return;
    // Weak, so that a pending transition does not keep the help view alive.
    std::weak_ptr<QVHelpView> weak = helpView_;
    coordinator->animateAlongsideTransition([weak](pf::TransitionContext&) {
        if (auto view = weak.lock()) {
            view->invalidateLayout();
            // Lays out inside the block, so that the boxes take their new sizes along with the
            // transition.
            view->layoutIfNeeded();
        }
    });
}

void QVHelpViewController::setRequestedTopic(std::optional<QVHelpTopic> topic) {
    requestedTopic_ = std::move(topic);
    // Reads the member, as the parameter has been moved from. Before the view is loaded the topic
    // just waits for viewDidAppear.
    if (isViewLoaded()) showSectionForTopic(requestedTopic_);
}

void QVHelpViewController::showSectionForTopic(const std::optional<QVHelpTopic>& topic) {
    auto document = helpDocument();
    if (!document) return;
    showSection(document->sectionForTopic(topic));
}

// Finds the section by pointer, not by content, so it must come from this controller's own
// document; an equal copy, or null, leaves the scroll position alone.
void QVHelpViewController::showSection(const std::shared_ptr<QVHelpSection>& section) {
    auto document = helpDocument();
    if (!section || !document || !helpView_) return;
    for (std::size_t i = 0; i < document->sections.size(); ++i)
        if (document->sections[i] == section) {
            helpView_->showSection(static_cast<long>(i), false);
            return;
        }
}

bool QVHelpViewController::isHorizontalLayoutAllowed() {
    static const pf::Dictionary table = qv_heightTable({{736, false}, {1024, true}});
    return qv_boolForHeight(*pf::Screen::mainScreen(), table);
}

// The comparison is strict, so a square container stays vertical. A container 1024 wide and 768
// high is horizontal only if the screen allows it too.
QVHelpViewLayout QVHelpViewController::helpViewLayoutForContainerSize(pf::Size size) const {
    return size.width > size.height && isHorizontalLayoutAllowed() ? QVHelpViewLayoutHorizontal
                                                                    : QVHelpViewLayoutVertical;
}

// --- Failure alert.

pf::Date QVHelpViewController::currentDate() {
    // The wall clock read once, then moved on by the shared clock, so that tests that step a
    // manual clock step the alert's pause too. A new shared clock takes a new reading.
    static std::mutex mutex;
    // Weak, so that the anchor does not keep a replaced clock alive. It starts empty, which makes
    // the first call take a reading.
    static std::weak_ptr<pf::Clock> anchoredClock;
    static double clockAnchor = 0, dateAnchor = 0;
    auto clock = pf::Clock::shared();
    // Guards the three anchor values together, so that no caller combines the clock reading of one
    // anchor with the date of another.
    std::lock_guard lock(mutex);
    if (anchoredClock.lock() != clock) {
        anchoredClock = clock;
        clockAnchor = clock->now();
        dateAnchor = pf::Date::now().secondsSince1970;
    }
    // With an anchor taken at clock 100 and date 5000, a clock now at 160 gives the date 5060.
    // Later changes to the system time do not show until the shared clock is replaced.
    return pf::Date{dateAnchor + (clock->now() - clockAnchor)};
}

// Without a store, or with no date stored under the key, the alert may be shown. Otherwise more
// than the interval must have passed: after an alert at 10000, 17200 is still too early and 17201
// is not.
bool QVHelpViewController::shouldDisplayResourceLoadingFailureAlert() {
    if (!storageManager_) return true;
    const pf::Value stored = storageManager_->objectForKeyedSubscript(qv_keyForHelpDrawerTimeOfLastDisplayedAlert());
    const pf::Date* last = stored.asDate();
    if (!last) return true;
    return currentDate().secondsSince1970 - last->secondsSince1970 > kAlertInterval;
}

namespace {

// The English sentence itself is the key into the localization table. A fresh set of tables is
// made when the injector offers none.
std::string qvHelpAlertFormat(const std::string& key, const std::string& name) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    const std::string format = (*tables->defaultTable())[key];
    const auto at = format.find("%@");
    // Replaces the first placeholder only, and skips its two characters. The name is joined in as
    // plain text, so a percent sign within it has no effect. A format without a placeholder is
    // returned unchanged.
    return at == std::string::npos ? format : format.substr(0, at) + name + format.substr(at + 2);
}

// A clip or a picture, as its name says, that is damaged.
std::string qvHelpDamagedMediumMessage(const std::string& name) {
    std::string extension = std::filesystem::path(name).extension().string();
    // Lowercased so that "DRAG.MP4" counts as a clip too. The lambda takes unsigned char because
    // std::tolower is undefined for negative values, which bytes of a non-ASCII name can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Whatever has another extension, or none, is described as a picture.
    const bool clip = extension == ".mp4" || extension == ".mov" || extension == ".m4v";
    return qvHelpAlertFormat(clip ? "The help clip “%@” is damaged and cannot be played."
                                  : "The help picture “%@” is damaged and cannot be shown.",
                             name);
}

// The file at fault in one error: a shipped file refused as damaged or missing (by its path), or
// a downloaded medium that is no clip or picture (by its address).
std::optional<std::string> qvHelpUnusableMediumMessage(const pf::Error& error, int depth) {
    // The error itself is judged before those beneath it. One that matches the domain but lacks a
    // path or has another code is not the end: the search goes on below.
    if (error.domain() == MVErrorDomain()) {
        const auto path = mv_path(error);
        if (path && error.code() == MVErrorCodeFileReadFailed)
            return qvHelpDamagedMediumMessage(std::filesystem::path(*path).filename().string());
        if (path && error.code() == MVErrorCodeFileNotFound)
            return qvHelpAlertFormat("The help file “%@” is missing from the application's files.",
                                     std::filesystem::path(*path).filename().string());
    }
    if (error.domain() == QVErrorDomain && error.code() == QVErrorCodeInvalidData)
        if (const auto text = mv_url(error))
            if (const auto url = pf::Url::fromString(*text); url && !url->lastPathComponent().empty())
                return qvHelpDamagedMediumMessage(url->lastPathComponent());
    // Bounds the recursion: the outermost error has depth 0, and one at depth 8 is still examined
    // itself, but not the errors beneath it.
    if (depth >= 8) return std::nullopt;
    // Goes depth first, the single underlying error before the list, and the first message found
    // wins, so only one file is named even if several are at fault.
    if (const auto below = mv_underlyingError(error))
        if (auto found = qvHelpUnusableMediumMessage(*below, depth + 1)) return found;
    if (const auto list = mv_underlyingErrors(error))
        for (const auto& below : *list)
            if (auto found = qvHelpUnusableMediumMessage(below, depth + 1)) return found;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> QVHelpViewController::unusableMediumMessageForError(const std::optional<pf::Error>& error) {
    return error ? qvHelpUnusableMediumMessage(*error, 0) : std::nullopt;
}

// Records the time before presenting, so that further failures arriving meanwhile find a fresh
// date and stay silent. If storing fails, that is only logged and the alert still appears.
void QVHelpViewController::displayResourceLoadingFailureAlert(const std::optional<pf::Error>& error) {
    if (storageManager_) {
        auto stored = storageManager_->setObject(pf::Value(currentDate()), qv_keyForHelpDrawerTimeOfLastDisplayedAlert());
        if (!stored) MVLogWarning("Could not store the time of the help alert: %s", stored.error().description().c_str());
    }
    // The alert needs a category, so a missing feature, or one without a category, falls back to
    // the one with value 0.
    const QVCategory category = feature_ && feature_->featureCategory() ? *feature_->featureCategory()
                                                                         : QVCategory::enumWithValue(0);
    // A file that arrived whole but is damaged is no matter of the connection: the alert says so.
    const auto unusable = unusableMediumMessageForError(error);
    presentViewController(unusable
                              ? QVAlertViewController::damagedResourceAlertWithFeatureCategory(category, *unusable)
                              : QVAlertViewController::remoteResourceLoadingFailedAlertWithFeatureCategory(category),
                          true, {});
}

void QVHelpViewController::helpViewFailedToLoadContentWithError(QVHelpView&, const std::optional<pf::Error>& error) {
    // Returns before any time is stored, so a failure while the view is off screen does not use up
    // the interval, and the next one on screen can still raise the alert.
    if (!isViewLoaded() || !view()->window()) return;
    if (shouldDisplayResourceLoadingFailureAlert()) displayResourceLoadingFailureAlert(error);
}

// --- Lifecycle.

void QVHelpViewController::observeLifecycleEvents() {
    auto self = std::dynamic_pointer_cast<QVHelpViewController>(shared_from_this());
    QVEventBus::instance()->observeClass(&QVAppLifecycleEvent::staticClass(), self, "handleLifecycleEvent:",
                                         &QVHelpViewController::handleLifecycleEvent);
}

void QVHelpViewController::handleLifecycleEvent(const std::shared_ptr<QVAppLifecycleEvent>& event) {
    // Other lifecycle events are ignored. The reload makes the view ask the data source again, but
    // the document is not read anew.
    if (event && event->type() == QVAppLifecycleEvent::WillEnterForeground && helpView_) helpView_->reloadData();
}
