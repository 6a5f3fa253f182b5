/*
 * Runs one level of the photo drawer: it fills the navigation bar and, when the first provider
 * wraps the unsaved or saved sessions, drives a mode for marking, saving and deleting them.
 * viewDidLoad builds the bar items, after which selectPressed and cancelPressed switch between two
 * states held in inProjectsSelectionMode_. That flag decides the title, the back button, the
 * toolbar and the edge swipe, and setInProjectsSelectionMode is where it changes. New content goes
 * through updateProjectSelectionAvailability, which ends the mode once nothing can be selected.
 * Saving and deleting both resolve assets through projectsOfAssets and finish in cancelPressed.
 */
#include "app/library/grid/QVPhotoDrawerPhotosViewController.h"

#include <algorithm>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVExportTitles.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVSplitScreen.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/collections/QVBasicAssetCollectionProvider.h"
#include "app/library/collections/QVLocalizedCount.h"
#include "app/library/drawer/QVPhotoDrawerFonts.h"
#include "app/library/grid/QVPhotosDataSource.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/input/ScreenEdgePanGestureRecognizer.h"
#include "platform/ui/widgets/BarButtonItem.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"

namespace {

// The key doubles as the fallback text, so a missing injector, missing tables or an untranslated
// key still gives a readable label rather than an empty one.
std::string qv_drawerLevelLocalizedString(const char* key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    auto table = tables ? tables->defaultTable() : nullptr;
    return table ? table->localizedString(key).value_or(key) : std::string(key);
}

// Worked out anew on each call, since the split-screen mode of the key window can change while the
// level is alive; updateNavigationBarLayout relies on that to refresh the fonts. Without a key
// window the full-screen font applies.
pf::Font qv_drawerLevelTopBarFont() {
    auto window = qv_keyWindow();
    return qv_photoDrawerTopBarFontForSplitScreenMode(window ? qv_splitScreenMode(*window)
                                                             : QVSplitScreenMode(QVSplitScreenModeFullScreen));
}

// A null image passes through as null, so a button whose icon cannot be loaded is still built,
// with its title alone.
std::shared_ptr<pf::Image> qv_drawerLevelTinted(const std::shared_ptr<pf::Image>& image, const pf::Color& color) {
    return image ? qv_colorizeWithColor(*image, color) : nullptr;
}

}  // namespace

// Each service is null when there is no injector. Going through make_shared matters: viewDidLoad
// and the button builders call shared_from_this(), which needs an owning shared_ptr.
std::shared_ptr<QVPhotoDrawerPhotosViewController> QVPhotoDrawerPhotosViewController::make(
    QVCategory category, std::vector<std::shared_ptr<pf::Object>> providers) {
    auto injector = pf::Injector::defaultInjector();
    return std::make_shared<QVPhotoDrawerPhotosViewController>(
        category, std::move(providers), injector ? injector->get<MVImageLoader>() : nullptr,
        injector ? injector->get<QVUnsavedProjects>() : nullptr, injector ? injector->get<QVSavedProjects>() : nullptr);
}

QVPhotoDrawerPhotosViewController::QVPhotoDrawerPhotosViewController(QVCategory category,
                                                                     std::vector<std::shared_ptr<pf::Object>> providers,
                                                                     std::shared_ptr<MVImageLoader> imageLoader,
                                                                     std::shared_ptr<QVUnsavedProjects> unsavedProjects,
                                                                     std::shared_ptr<QVSavedProjects> savedProjects)
    : QVPhotosViewController(category, std::move(providers)),
      imageLoader_(std::move(imageLoader)),
      unsavedProjects_(std::move(unsavedProjects)),
      savedProjects_(std::move(savedProjects)) {}

QVPhotoDrawerPhotosViewController::~QVPhotoDrawerPhotosViewController() = default;

// The order counts. The title comes first, so that originalTitle_ is recorded before a selection
// title can be shown. The Select and back items have to exist before the last two calls, which
// hand selectButton_ and backButton_ to the navigation item; run earlier, they would hand over
// null.
void QVPhotoDrawerPhotosViewController::viewDidLoad() {
    QVPhotosViewController::viewDidLoad();
    updateNavigationTitle();
    buildRightNavigationBarButtonItems();
    buildBackNavigationBarButton();
    showSelectButtonIfNeeded();
    updateBackNavigationButtonVisibility();
}

// --- What the level shows

std::shared_ptr<pf::Object> QVPhotoDrawerPhotosViewController::sessionsCollection() const {
    // The first provider alone settles what kind of level this is. A provider that is not a basic
    // one yields null, and both album tests then answer false, because a dynamic_cast of a null
    // pointer gives null.
    if (assetCollectionProviders().empty()) return nullptr;
    auto basic = std::dynamic_pointer_cast<QVBasicAssetCollectionProvider>(assetCollectionProviders().front());
    return basic ? basic->assetCollection() : nullptr;
}

bool QVPhotoDrawerPhotosViewController::isUnsavedProjectsAlbum() const {
    return dynamic_cast<const QVUnsavedProjects*>(sessionsCollection().get()) != nullptr;
}

bool QVPhotoDrawerPhotosViewController::isSavedProjectsAlbum() const {
    return dynamic_cast<const QVSavedProjects*>(sessionsCollection().get()) != nullptr;
}

// An empty session album has nothing to act on and so does not qualify; neither does an ordinary
// photo album, however many photos it holds.
bool QVPhotoDrawerPhotosViewController::shouldShowSelectButton() const {
    return (isUnsavedProjectsAlbum() || isSavedProjectsAlbum()) && !allAssets().empty();
}

// Assets that lead to no project are dropped, so the result can be shorter than the input: one
// project, one photo whose front is represented by a project and one plain photo give two entries.
// Duplicates are kept.
std::vector<std::shared_ptr<QVProject>> QVPhotoDrawerPhotosViewController::projectsOfAssets(
    const std::vector<std::shared_ptr<pf::Object>>& assets) {
    std::vector<std::shared_ptr<QVProject>> projects;
    for (const auto& asset : assets) {
        // A session is its own project even without edits, when its front stands for its photo.
        if (auto project = std::dynamic_pointer_cast<QVProject>(asset)) {
            projects.push_back(std::move(project));
            continue;
        }
        // Nulls and objects that are not assets, such as albums, are skipped here, so a front is
        // requested for real assets only.
        if (!asset || !dynamic_cast<const QVAsset*>(asset.get())) continue;
        auto front = QVAssetFront::frontWithSourceAsset(asset);
        if (auto project = std::dynamic_pointer_cast<QVProject>(front->representativeAsset()))
            projects.push_back(std::move(project));
    }
    return projects;
}

// Of five sessions with two marked, this gives those two; with none marked, all five. The vector
// is a fresh copy holding shared pointers, so callers can go on looping over it while the albums
// change.
std::vector<std::shared_ptr<QVProject>> QVPhotoDrawerPhotosViewController::selectedProjects() const {
    return projectsOfAssets(selectedAssets().empty() ? allAssets() : selectedAssets());
}

// --- Navigation bar

std::shared_ptr<pf::BarButtonItem> QVPhotoDrawerPhotosViewController::navigationButtonWithTitle(
    const std::string& title, void (QVPhotoDrawerPhotosViewController::*action)()) {
    auto button = pf::Button::make();
    button->setTitle(title, pf::ControlStateNormal);
    setupTitleAttributesForButton(*button);
    // The action must not own the controller. The controller keeps the bar item, the item its
    // button and the button its action, so a strong pointer here would close a cycle and none of
    // them would be freed.
    std::weak_ptr<QVPhotoDrawerPhotosViewController> weakSelf =
        std::static_pointer_cast<QVPhotoDrawerPhotosViewController>(shared_from_this());
    button->addAction(
        [weakSelf, action](pf::Control&, pf::Event*) {
            if (auto self = weakSelf.lock()) ((*self).*action)();
        },
        pf::ControlEventTouchUpInside);
    return pf::BarButtonItem::withCustomView(button);
}

// Bar items of the platform carry no text attributes: the title is a button of the drawer's font
// and colours, nudged 10 points left and 2 down.
void QVPhotoDrawerPhotosViewController::setupTitleAttributesForButton(pf::Button& button) const {
    // The font is fetched here because this also runs again after a size change. sizeToFit comes
    // last, as the fitted size depends on the title and the font.
    button.titleLabel()->setFont(qv_drawerLevelTopBarFont());
    button.setTitleColor(qv_inactiveSecondaryColor(), pf::ControlStateNormal);
    button.setTitleColor(qv_activeColor(), pf::ControlStateHighlighted);
    button.setTitleEdgeInsets({2, -10, -2, 10});
    button.sizeToFit();
}

// Both items are built once and kept, so going from Select to Cancel and back merely swaps which
// one the navigation item shows.
void QVPhotoDrawerPhotosViewController::buildRightNavigationBarButtonItems() {
    selectButton_ = navigationButtonWithTitle(qv_drawerLevelLocalizedString("Select"),
                                              &QVPhotoDrawerPhotosViewController::selectPressed);
    cancelButton_ = navigationButtonWithTitle(qv_drawerLevelLocalizedString("Cancel"),
                                              &QVPhotoDrawerPhotosViewController::cancelPressed);
}

// Assumes that this level is on top of the stack, so that the entry at size() - 2 is the one below
// it. The length is counted in bytes: "Library" with 7 is shown as it is, "Sessions" with 8
// becomes "Back".
std::optional<std::string> QVPhotoDrawerPhotosViewController::backButtonTitle() const {
    auto navigation = navigationController();
    if (!navigation || navigation->viewControllers().size() < 2) return std::nullopt;
    const auto& stack = navigation->viewControllers();
    const std::string& previous = stack[stack.size() - 2]->title();
    if (previous.size() > 7) return qv_drawerLevelLocalizedString("Back");
    return previous;
}

// The frame is 7 wider and 3 higher than the content, the same numbers as the image's right inset
// and the title's top inset: content of 60 by 20 points gets a frame of 67 by 23.
void QVPhotoDrawerPhotosViewController::layOutBackButton(pf::Button& button) const {
    button.titleLabel()->setFont(qv_drawerLevelTopBarFont());
    button.sizeToFit();
    const pf::Size content = button.intrinsicContentSize();
    button.setFrame(pf::Rect::make(0, 0, content.width + 7, content.height + 3));
}

// Without a title, as on the root level, backButton_ stays null, and the code that uses it later
// has to allow for that. The title is fixed here; a later size change refits just the font and the
// frame.
void QVPhotoDrawerPhotosViewController::buildBackNavigationBarButton() {
    const auto title = backButtonTitle();
    if (!title) return;
    auto button = pf::Button::make();
    // One image serves both states: it is tinted once in the inactive colour and once in the
    // active one.
    auto arrow = imageLoader_ ? imageLoader_->imageNamed("QuarvelMenuBackArrow") : nullptr;
    button->setImage(qv_drawerLevelTinted(arrow, qv_inactiveSecondaryColor()), pf::ControlStateNormal);
    button->setImage(qv_drawerLevelTinted(arrow, qv_activeColor()), pf::ControlStateHighlighted);
    button->setTitleColor(qv_inactiveSecondaryColor(), pf::ControlStateNormal);
    button->setTitleColor(qv_activeColor(), pf::ControlStateHighlighted);
    button->setTitle(*title, pf::ControlStateNormal);
    button->setTitleEdgeInsets({3, 3, 0, 0});
    button->setImageEdgeInsets({2, 0, 0, 7});
    layOutBackButton(*button);
    std::weak_ptr<QVPhotoDrawerPhotosViewController> weakSelf =
        std::static_pointer_cast<QVPhotoDrawerPhotosViewController>(shared_from_this());
    button->addAction(
        [weakSelf](pf::Control&, pf::Event*) {
            if (auto self = weakSelf.lock()) self->backPressed();
        },
        pf::ControlEventTouchUpInside);
    backButton_ = pf::BarButtonItem::withCustomView(button);
}

// Popping may drop the stack's hold on this level. The button's action keeps a locked pointer
// during the call, so the object outlives it.
void QVPhotoDrawerPhotosViewController::backPressed() {
    if (auto navigation = navigationController()) (void)navigation->popViewController(true);
}

void QVPhotoDrawerPhotosViewController::showSelectButtonIfNeeded() {
    showSelectButton();
}

void QVPhotoDrawerPhotosViewController::showSelectButton() {
    navigationItem()->setRightBarButtonItem(selectButton_);
}

// Leaves selection mode as well, since without a right item the user would have no Cancel button
// to get out with.
void QVPhotoDrawerPhotosViewController::hideSelectButton() {
    setInProjectsSelectionMode(false);
    navigationItem()->setRightBarButtonItem(nullptr);
}

void QVPhotoDrawerPhotosViewController::showCancelButton() {
    navigationItem()->setRightBarButtonItem(cancelButton_);
}

void QVPhotoDrawerPhotosViewController::updateNavigationBar() {
    updateBackNavigationButtonVisibility();
    updateNavigationTitle();
}

// While selecting, both the platform's back button and the drawer's own one are taken away, so
// neither can leave the level halfway through a selection. On the root level backButton_ is null
// and the left side has no item in either state.
void QVPhotoDrawerPhotosViewController::updateBackNavigationButtonVisibility() {
    navigationItem()->setHidesBackButton(inProjectsSelectionMode_);
    navigationItem()->setLeftBarButtonItem(inProjectsSelectionMode_ ? nullptr : backButton_);
}

void QVPhotoDrawerPhotosViewController::updateNavigationTitle() {
    // A level without a title takes the name of its first provider. The cast is to a reference, so
    // a first provider of another type throws std::bad_cast instead of giving null.
    if (title().empty() && !assetCollectionProviders().empty())
        setTitle(dynamic_cast<const QVAssetCollectionProvider&>(*assetCollectionProviders().front()).name());
    // Recorded on the first run and not again, because selection mode overwrites title(). Leaving
    // the mode restores the title from here, so a title set from elsewhere in the meantime is
    // replaced by the recorded one.
    if (!originalTitle_) originalTitle_ = title();
    if (!inProjectsSelectionMode_) {
        setTitle(*originalTitle_);
        return;
    }
    // With three sessions marked, 3 is filled into the localized pattern; with none marked, the
    // title turns into a prompt.
    const std::size_t count = selectedAssets().size();
    setTitle(count != 0 ? qv_localizedCountString("%lu Sessions Selected", count)
                        : qv_drawerLevelLocalizedString("Select Sessions"));
}

void QVPhotoDrawerPhotosViewController::viewWillTransitionToSize(
    pf::Size size, const std::shared_ptr<pf::TransitionCoordinator>& coordinator) {
    std::weak_ptr<QVPhotoDrawerPhotosViewController> weakSelf =
        std::static_pointer_cast<QVPhotoDrawerPhotosViewController>(shared_from_this());
    // The bar is refitted along with the size animation. If there is no coordinator, or it turns
    // the block down, the refit happens at once, so it is not lost in either case.
    if (!coordinator || !coordinator->animateAlongsideTransition([weakSelf](pf::TransitionContext&) {
            if (auto self = weakSelf.lock()) self->updateNavigationBarLayout();
        }))
        updateNavigationBarLayout();
    QVPhotosViewController::viewWillTransitionToSize(size, coordinator);
}

// The items are refreshed in place rather than rebuilt, so their actions and their position in the
// bar are kept. They may still be null if the size changes before viewDidLoad has built them,
// hence the checks.
void QVPhotoDrawerPhotosViewController::updateNavigationBarLayout() {
    for (const auto& item : {cancelButton_, selectButton_})
        if (auto button = item ? std::dynamic_pointer_cast<pf::Button>(item->customView()) : nullptr)
            setupTitleAttributesForButton(*button);
    updateNavigationBarBackButton();
}

void QVPhotoDrawerPhotosViewController::updateNavigationBarBackButton() {
    if (!backButton_) return;
    auto button = std::dynamic_pointer_cast<pf::Button>(backButton_->customView());
    // buildBackNavigationBarButton puts a pf::Button into the item; giving it another kind of view
    // would trip this assertion.
    MVAssert(button != nullptr, "Navigation bar back button is expected to contain a custom view of kind UIButton");
    layOutBackButton(*button);
}

// --- Selection mode

void QVPhotoDrawerPhotosViewController::selectPressed() {
    // The mode is switched on last, because that reveals the toolbar, which by then has its items
    // and titles. updateToolbarItems is needed even for a toolbar built earlier: cancelPressed
    // clears the selection without retitling the buttons, so they could still read as if a session
    // were marked.
    showCancelButton();
    setupToolbarIfNeeded();
    updateToolbarItems();
    setInProjectsSelectionMode(true);
}

void QVPhotoDrawerPhotosViewController::cancelPressed() {
    // This is also the common ending of saving and deleting, and the way out when the content
    // vanishes. The selection is cleared first so that no marks outlive the mode.
    clearSelectedAssets();
    // Collections report their changes at once: after a save or delete that emptied the album,
    // Select must stay hidden.
    if (shouldShowSelectButton())
        showSelectButton();
    else
        navigationItem()->setRightBarButtonItem(nullptr);
    setInProjectsSelectionMode(false);
}

// The early return lets cancelPressed and hideSelectButton call this whatever the state, without
// touching the toolbar or the title again. The flag is set before the calls below because
// updateNavigationBar reads it.
void QVPhotoDrawerPhotosViewController::setInProjectsSelectionMode(bool inMode) {
    if (inMode == inProjectsSelectionMode_) return;
    inProjectsSelectionMode_ = inMode;
    setAllowsMultipleSelection(inMode);
    if (auto navigation = navigationController()) {
        // The toolbar and the swipe recognizer belong to the navigation controller, not to this
        // level. Both have to be put back on the way out, or the other levels of the stack would
        // inherit them as they were during selection.
        navigation->setToolbarHidden(!inMode, false);
        if (const auto& pop = navigation->interactivePopGestureRecognizer()) pop->setEnabled(!inMode);
    }
    updateNavigationBar();
}

// Cells on screen were styled for the former mode, so they are restyled here instead of waiting to
// be prepared again.
void QVPhotoDrawerPhotosViewController::setAllowsMultipleSelection(bool allows) {
    QVPhotosViewController::setAllowsMultipleSelection(allows);
    updateVisibleCellsStyle();
}

// Built on the first Select and reused as long as toolbarItems() is not empty. The flexible spaces
// spread the buttons evenly. saveButton_ stays null on the saved album, which updateToolbarItems
// allows for; a level that is no session album gets an empty list.
void QVPhotoDrawerPhotosViewController::setupToolbarIfNeeded() {
    if (!toolbarItems().empty()) return;
    std::vector<std::shared_ptr<pf::BarButtonItem>> items;
    if (isUnsavedProjectsAlbum()) {
        saveButton_ = buttonForTitles({qv_exportTitleSaveAll(), qv_exportTitleSave()}, "PhotoDrawerIconSave",
                                      &QVPhotoDrawerPhotosViewController::savePressed);
        deleteButton_ = buttonForTitles({qv_exportTitleDeleteAll(), qv_exportTitleDelete()}, "PhotoDrawerIconDelete",
                                        &QVPhotoDrawerPhotosViewController::deletePressed);
        items = {pf::BarButtonItem::flexibleSpace(), pf::BarButtonItem::withCustomView(saveButton_),
                 pf::BarButtonItem::flexibleSpace(), pf::BarButtonItem::withCustomView(deleteButton_),
                 pf::BarButtonItem::flexibleSpace()};
    } else if (isSavedProjectsAlbum()) {
        deleteButton_ = buttonForTitles({qv_exportTitleDeleteAll(), qv_exportTitleDelete()}, "PhotoDrawerIconDelete",
                                        &QVPhotoDrawerPhotosViewController::deletePressed);
        items = {pf::BarButtonItem::flexibleSpace(), pf::BarButtonItem::withCustomView(deleteButton_),
                 pf::BarButtonItem::flexibleSpace()};
    }
    setToolbarItems(std::move(items));
}

std::shared_ptr<pf::Button> QVPhotoDrawerPhotosViewController::buttonForTitles(
    const std::vector<std::string>& titles, const std::string& imageName,
    void (QVPhotoDrawerPhotosViewController::*action)()) {
    auto button = buttonWithImageName(imageName);
    std::weak_ptr<QVPhotoDrawerPhotosViewController> weakSelf =
        std::static_pointer_cast<QVPhotoDrawerPhotosViewController>(shared_from_this());
    button->addAction(
        [weakSelf, action](pf::Control&, pf::Event*) {
            if (auto self = weakSelf.lock()) ((*self).*action)();
        },
        pf::ControlEventTouchUpInside);
    // As large as its largest title, so that switching titles never resizes it.
    double width = 0, height = 0;
    // The largest width and height are tracked separately: 60 by 20 and 44 by 22 give 60 by 22.
    // The padding helper runs after a layout pass, and the second sizeToFit measures what it
    // changed. The last title tried stays set, so updateToolbarItems has to follow to pick the
    // right one.
    for (const std::string& title : titles) {
        button->setTitle(title, pf::ControlStateNormal);
        button->sizeToFit();
        button->layoutIfNeeded();
        qv_centerVerticallyWithPadding(*button, 3);
        button->sizeToFit();
        width = std::max(width, button->frame().size.width);
        height = std::max(height, button->frame().size.height);
    }
    button->setFrame(pf::Rect::make(0, 0, width, height));
    return button;
}

std::shared_ptr<pf::Button> QVPhotoDrawerPhotosViewController::buttonWithImageName(const std::string& imageName) const {
    auto button = pf::Button::make();
    button->titleLabel()->setFont(qv_photosToolbarButtonFont());
    // A category without a colour of its own falls back to the active colour for the pressed
    // state.
    const auto categoryColor = qv_colorForCategory(category()).value_or(qv_activeColor());
    button->setTitleColor(qv_inactiveColor(), pf::ControlStateNormal);
    button->setTitleColor(categoryColor, pf::ControlStateHighlighted);
    auto image = imageLoader_ ? imageLoader_->imageNamed(imageName) : nullptr;
    button->setImage(qv_drawerLevelTinted(image, qv_inactiveColor()), pf::ControlStateNormal);
    button->setImage(qv_drawerLevelTinted(image, categoryColor), pf::ControlStateHighlighted);
    return button;
}

// The frames are left alone, since buttonForTitles sized them for the larger title. A title of
// another width still shifts the content inside, so each button is laid out and centred again.
void QVPhotoDrawerPhotosViewController::updateToolbarItems() {
    const bool any = !selectedAssets().empty();
    if (saveButton_) {
        saveButton_->setTitle(any ? qv_exportTitleSave() : qv_exportTitleSaveAll(), pf::ControlStateNormal);
        saveButton_->layoutIfNeeded();
        qv_centerVerticallyWithPadding(*saveButton_, 3);
    }
    if (deleteButton_) {
        deleteButton_->setTitle(any ? qv_exportTitleDelete() : qv_exportTitleDeleteAll(), pf::ControlStateNormal);
        deleteButton_->layoutIfNeeded();
        qv_centerVerticallyWithPadding(*deleteButton_, 3);
    }
}

// If selecting is no longer possible, the marks, the mode and the right item all go. While the
// user is selecting in an album that still has sessions, the right item is left alone, so that
// Cancel is not replaced by Select.
void QVPhotoDrawerPhotosViewController::updateProjectSelectionAvailability() {
    if (!shouldShowSelectButton()) {
        cancelPressed();
        hideSelectButton();
        return;
    }
    if (!inProjectsSelectionMode_) showSelectButton();
}

void QVPhotoDrawerPhotosViewController::setDataSource(std::shared_ptr<QVPhotosDataSource> dataSource) {
    // The base class takes the new source first, so that the check afterwards looks at the new
    // content and not the former one.
    QVPhotosViewController::setDataSource(std::move(dataSource));
    updateProjectSelectionAvailability();
}

void QVPhotoDrawerPhotosViewController::selectorViewContentDidChange(QVSelectorView& view) {
    QVPhotosViewController::selectorViewContentDidChange(view);
    updateProjectSelectionAvailability();
}

void QVPhotoDrawerPhotosViewController::selectorViewDidSelectItemAtIndexPath(QVSelectorView& view, pf::IndexPath path) {
    // The base class handles the tap first; the two refreshes then read selectedAssets(), so
    // running them earlier could show the state before the tap.
    QVPhotosViewController::selectorViewDidSelectItemAtIndexPath(view, path);
    updateToolbarItems();
    updateNavigationTitle();
}

void QVPhotoDrawerPhotosViewController::selectorViewDidDeselectItemAtIndexPath(QVSelectorView& view,
                                                                               pf::IndexPath path) {
    QVPhotosViewController::selectorViewDidDeselectItemAtIndexPath(view, path);
    updateToolbarItems();
    updateNavigationTitle();
}

// In selection mode an asset that resolves to no project is refused, so the user cannot mark
// something that Save and Delete would ignore. Items that are not assets pass, and so does
// everything outside the mode or without a data source.
std::optional<bool> QVPhotoDrawerPhotosViewController::selectorViewShouldSelectItemAtIndexPath(QVSelectorView&,
                                                                                               pf::IndexPath path) {
    if (!inProjectsSelectionMode_ || !dataSource()) return true;
    auto item = dataSource()->itemForIndexPath(path);
    if (!dynamic_cast<const QVAsset*>(item.get())) return true;
    return !projectsOfAssets({item}).empty();
}

// Highlighting follows the rule for selecting, so an item that cannot be marked does not light up
// when touched.
std::optional<bool> QVPhotoDrawerPhotosViewController::selectorViewShouldHighlightItemAtIndexPath(QVSelectorView& view,
                                                                                                  pf::IndexPath path) {
    return selectorViewShouldSelectItemAtIndexPath(view, path);
}

// --- Save and delete

void QVPhotoDrawerPhotosViewController::savePressed() {
    // The list is taken before the loop, so albums shrinking as sessions move do not shorten it. A
    // session that cannot be added is logged and skipped, and the next one is still tried.
    for (const auto& project : selectedProjects()) {
        // A session leaves the unsaved ones only once the saved ones hold it.
        if (auto added = savedProjects_ ? savedProjects_->addProject(project) : pf::Status(); !added) {
            MVLogError("Saving session %s failed: %s", project->identifier().c_str(),
                       added.error().description().c_str());
            continue;
        }
        if (auto removed = unsavedProjects_ ? unsavedProjects_->removeProject(project) : pf::Status(); !removed)
            MVLogError("Removing saved session %s from the unsaved ones failed: %s", project->identifier().c_str(),
                       removed.error().description().c_str());
    }
    // The mode ends even if some sessions failed; the log is the one place where those failures
    // show.
    cancelPressed();
}

void QVPhotoDrawerPhotosViewController::deletePressed() {
    // What the user saw when pressing Delete is what gets deleted, whatever changes while the
    // alert is up.
    const std::vector<std::shared_ptr<QVProject>> projects = selectedProjects();
    // The handler owns the sessions but holds the level weakly. If the level is gone by the time
    // the user confirms, nothing is deleted.
    std::weak_ptr<QVPhotoDrawerPhotosViewController> weakSelf =
        std::static_pointer_cast<QVPhotoDrawerPhotosViewController>(shared_from_this());
    auto action = pf::AlertAction::make(qv_drawerLevelLocalizedString("Delete"), pf::AlertActionStyle::Destructive,
                                        [weakSelf, projects](pf::AlertAction&) {
                                            if (auto self = weakSelf.lock()) self->deleteProjects(projects);
                                        });
    askUserConfirmationWithTitle(qv_drawerLevelLocalizedString("Delete Sessions?"),
                                 qv_drawerLevelLocalizedString("This cannot be undone"), std::move(action));
}

void QVPhotoDrawerPhotosViewController::askUserConfirmationWithTitle(const std::string& title,
                                                                     const std::string& message,
                                                                     std::shared_ptr<pf::AlertAction> action) {
    auto alert = pf::AlertController::make(title, message, pf::AlertControllerStyle::Alert);
    // Cancel has no handler: it leaves the selection and the mode as they were, so the user can
    // carry on from there.
    alert->addAction(pf::AlertAction::make(qv_drawerLevelLocalizedString("Cancel"), pf::AlertActionStyle::Cancel));
    alert->addAction(action);
    presentViewController(alert, true);
}

// Each session is removed from both lists, whichever album the level shows, and a failure in one
// list does not keep the other from being tried.
void QVPhotoDrawerPhotosViewController::deleteProjects(const std::vector<std::shared_ptr<QVProject>>& projects) {
    for (const auto& project : projects) {
        if (unsavedProjects_)
            if (auto removed = unsavedProjects_->removeProject(project); !removed)
                MVLogError("Deleting unsaved session %s failed: %s", project->identifier().c_str(),
                           removed.error().description().c_str());
        if (savedProjects_)
            if (auto removed = savedProjects_->removeProject(project); !removed)
                MVLogError("Deleting saved session %s failed: %s", project->identifier().c_str(),
                           removed.error().description().c_str());
    }
    cancelPressed();
}
