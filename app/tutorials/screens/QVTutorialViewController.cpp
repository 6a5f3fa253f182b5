/*
 * Runs the tutorial screen from the fetching of its pictures to its closing. Loading the view sets
 * up background, top bar and spinner and starts the fetch; when the pictures arrive, the slide
 * screens, the pager, the page dots and the action buttons are built in that order and the
 * tutorial is marked as seen. Scrolling in the pager comes back as progress for the slides, and
 * the buttons come back as close requests to the delegate. Blocks that may run later hold the
 * screen weakly. The code also reads the store redirection and the store pages from JSON
 * resources.
 */
#include "app/tutorials/screens/QVTutorialViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVColorUtilities.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/modules/QVAnalyticsModule.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/menu/screen/QVMenuBackButton.h"
#include "app/tutorials/screens/QVTutorialSlideViewController.h"
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/render/GradientLayer.h"
#include "platform/ui/widgets/ActivityIndicatorView.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/widgets/PageControl.h"
#include "platform/ui/widgets/VisualEffectView.h"

namespace {

// A layout that cannot be activated is logged; the screen goes on without it.
void qvTutorialActivate(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    if (pf::Status s = pf::LayoutConstraint::activate(constraints); !s)
        MVLogError("Tutorial layout: %s", s.error().description().c_str());
}

// Looks a key up in the default localization table. Tables are made on the spot when the injector
// has none, and without a default table the key itself is the text.
std::string qvDefaultText(const std::string& key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    auto table = tables->defaultTable();
    return table ? (*table)[key] : key;
}

// A missing entry and one that is not a string both give an empty string, so callers need to test
// only for emptiness.
std::string qvJsonText(const pf::Dictionary& dictionary, const char* key) {
    const pf::Value* value = dictionary.find(pf::Value(key));
    return value && value->isString() ? value->string() : std::string();
}

// Finds the store page of an item, first as the page the analytics module gives and then as
// "<item>.json" in the StorePages folder. Every way of failing returns an error and not a
// half-filled page.
pf::Result<pf::StoreProductPage> qvShippedStorePage(const std::string& item) {
    auto own = QVAnalyticsModule::loadStoreProductPage();
    if (own && own->identifier == item) return *own;
    // Item names are plain: no folders, no climbing out.
    if (item.empty() || item.find_first_of("/\\") != std::string::npos || item.front() == '.')
        return qv_errorWithCode(QVErrorCodeNotFound, "The store has no product '" + item + "'.");
    auto path = pf::Bundle::main().pathForResource(item, "json", "StorePages");
    if (!path) return qv_errorWithCode(QVErrorCodeNotFound, "The store has no product '" + item + "'.");
    // A damaged shipped page names its file and what the reader found wrong, and where.
    auto json = pf::Json::readFile(*path);
    if (!json)
        return qv_errorWithCode(QVErrorCodeInvalidData, "The store page of '" + item + "' cannot be read from " +
                                                            path->string() + ": " + qv_errorCauseDescription(json.error()));
    const pf::Dictionary* dictionary = json->asDictionary();
    if (!dictionary)
        return qv_errorWithCode(QVErrorCodeInvalidData,
                                "The store page of '" + item + "' in " + path->string() + " is not an object.");
    pf::StoreProductPage page;
    page.identifier = qvJsonText(*dictionary, "identifier");
    page.name = qvJsonText(*dictionary, "name");
    page.text = qvJsonText(*dictionary, "text");
    // The identifier inside the file must repeat the name it was asked by: a file "a.json" that
    // says "b" is refused. The text may be empty, the name may not.
    if (page.identifier != item || page.name.empty())
        return qv_errorWithCode(QVErrorCodeInvalidData, "The store page of '" + item + "' is incomplete.");
    // The icon is optional: without the entry the page keeps its default icon.
    if (const std::string icon = qvJsonText(*dictionary, "icon"); !icon.empty())
        page.icon = MVImageLoader::sharedInstance()->imageNamed(icon);
    return page;
}

// Runs the block at once, or when the transition under way around the controller ends: the
// platform neither presents from nor dismisses a controller in a transition.
void qvAfterTransition(const pf::ViewController& controller, std::function<void()> block) {
    // The empty first argument means that nothing is animated alongside; the block runs as the
    // completion. If the coordinator declines, control falls through to the direct call, which is
    // why the lambda takes a copy of the block.
    if (auto coordinator = controller.transitionCoordinator())
        if (coordinator->animateAlongsideTransition({}, [block](pf::TransitionContext&) { block(); })) return;
    block();
}

}  // namespace

void qv_loadStoreProductPage(const std::string& itemIdentifier, const std::string& affiliateToken,
                             const std::string& campaignToken,
                             std::function<void(pf::Result<pf::StoreProductPage>)> completion) {
    MVLogInfo("Loading the store page of '%s' (affiliate %s, campaign %s)", itemIdentifier.c_str(),
              affiliateToken.c_str(), campaignToken.c_str());
    // The lookup and the completion run in a later turn of the main queue, so the caller's code
    // after this call has finished before the answer comes, even when the item is unknown.
    pf::DispatchQueue::main()->async(
        [itemIdentifier, completion = std::move(completion)] { completion(qvShippedStorePage(itemIdentifier)); });
}

// Reads at most one redirection, filed under its tutorial's key. Each early return leaves infos_
// empty, so every later lookup answers that there is none.
QVRedirectionInfoProvider::QVRedirectionInfoProvider() {
    auto path = pf::Bundle::main().pathForResource(ResourceName, "json");
    if (!path) {
        // No tutorial offers a redirection then; the missing file is said.
        mv_logRefusedResource(mv_missingResourceError(std::string(ResourceName) + ".json"));
        return;
    }
    auto json = pf::Json::readFile(*path);
    // The dictionary points into json, which therefore has to stay alive until the last text has
    // been read.
    const pf::Dictionary* dictionary = json ? json->asDictionary() : nullptr;
    if (!dictionary) {
        // No tutorial offers a redirection then; the file and what is wrong in it are said.
        MVLogError("The tutorial redirection %s cannot be read: %s", path->c_str(),
                   json ? "it is not an object" : qv_errorCauseDescription(json.error()).c_str());
        return;
    }
    const std::string key = qvJsonText(*dictionary, "tutorialKey");
    QVRedirectionInfo info;
    info.applicationName = qvJsonText(*dictionary, "applicationName");
    info.buttonTitleText = qvDefaultText(qvJsonText(*dictionary, "buttonTitle"));
    info.affiliateToken = qvJsonText(*dictionary, "affiliateToken");
    info.itunesItemIdentifier = qvJsonText(*dictionary, "storeItem");
    // The raw title key is tested and not the looked-up text, so the check does not depend on what
    // a table gives for an empty key. The affiliate token may be empty.
    if (key.empty() || info.applicationName.empty() || info.itunesItemIdentifier.empty() ||
        qvJsonText(*dictionary, "buttonTitle").empty()) {
        MVLogWarning("The tutorial redirection %s.json is incomplete and is ignored", ResourceName);
        return;
    }
    infos_[key] = std::move(info);
}

// Returns a copy, so the caller may keep the information without regard to the provider.
std::optional<QVRedirectionInfo> QVRedirectionInfoProvider::redirectionInfoForTutorialKey(const std::string& key) const {
    auto it = infos_.find(key);
    if (it == infos_.end()) return std::nullopt;
    return it->second;
}

QVTutorialViewController::QVTutorialViewController(QVTutorialModelPtr tutorial, bool tutorialMode,
                                                   std::shared_ptr<QVTutorialsProvider> tutorialsProvider,
                                                   std::shared_ptr<QVUnseenTutorialsProvider> unseenTutorialsProvider,
                                                   std::shared_ptr<QVRedirectionInfoProvider> redirectionInfoProvider)
    : tutorial_(std::move(tutorial)),
      tutorialMode_(tutorialMode),
      tutorialsProvider_(std::move(tutorialsProvider)),
      unseenTutorialsProvider_(std::move(unseenTutorialsProvider)),
      redirectionInfoProvider_(std::move(redirectionInfoProvider)) {
    // The assertion comes before the title below is read through the pointer.
    MVParameterAssert(tutorial_ != nullptr, "tutorial");
    if (auto injector = pf::Injector::defaultInjector()) {
        // Given providers win over the injector's. Both may still be null afterwards: a missing
        // tutorials provider ends as a failed load, and a missing unseen provider skips the
        // marking as seen.
        if (!tutorialsProvider_) tutorialsProvider_ = injector->get<QVTutorialsProvider>();
        if (!unseenTutorialsProvider_) unseenTutorialsProvider_ = injector->get<QVUnseenTutorialsProvider>();
    }
    if (!redirectionInfoProvider_) redirectionInfoProvider_ = std::make_shared<QVRedirectionInfoProvider>();
    // This style leaves the screen beneath in place, and the blurred background with its clear
    // root view lets it show through.
    setModalPresentationStyle(pf::ModalPresentationStyle::OverFullScreen);
    setTitle(tutorial_->title);
}

QVTutorialViewController::~QVTutorialViewController() {
    // A fetch that outlives the screen has nobody left to serve: its block holds the screen weakly
    // and would do nothing.
    if (fetchReceipt_) fetchReceipt_->cancel();
}

// The cast is right because the shared pointer refers to this very object. It needs an owning
// shared_ptr, so it must not be called from the constructor.
std::shared_ptr<QVTutorialViewController> QVTutorialViewController::self() {
    return std::static_pointer_cast<QVTutorialViewController>(shared_from_this());
}

// Until the pager exists, the remembered opening slide stands in for the visible one, so a
// presenter that reads the index before the pictures arrive gets the slide that was asked for.
std::uint64_t QVTutorialViewController::visibleSlideIndex() const {
    return pageViewController_ ? pageViewController_->pageIndex() : openingSlideIndex_;
}

void QVTutorialViewController::setVisibleSlideIndex(std::uint64_t index) {
    // A tutorial always has slides once parsed; the clamp stays safe for an empty range all the same.
    const std::uint64_t count = tutorial_->slides.size();
    // With 5 slides an index of 9 becomes 4. The check for zero comes first because count - 1
    // would wrap round to a huge number.
    openingSlideIndex_ = count == 0 ? 0 : std::min(index, count - 1);
    // No completion is passed, so this call itself neither sets a slide's progress nor posts a
    // slide event.
    if (pageViewController_ && count > 0) pageViewController_->setPageIndex(openingSlideIndex_, false, nullptr);
}

bool QVTutorialViewController::isEmbeddedInNavigationController() const { return navigationController() != nullptr; }

// True when the tutorial is the only screen on its navigation stack, so that there is nothing
// beneath it to go back to.
bool QVTutorialViewController::isTopMenuInEmbeddedNavigationController() const {
    auto navigation = navigationController();
    return navigation && navigation->viewControllers().size() == 1;
}

// Both directions must be regular; a screen that is wide but vertically compact does not count as
// large. The background and the allowed orientations depend on this.
bool QVTutorialViewController::isLargeFormat() const {
    const auto traits = traitCollection();
    return traits.horizontalSizeClass == pf::UserInterfaceSizeClass::Regular &&
           traits.verticalSizeClass == pf::UserInterfaceSizeClass::Regular;
}

// The one source for the height of the button row: the pager's lower edge, the page dots and the
// buttons use it, so they stay aligned. The static table is built once, at the first call.
double QVTutorialViewController::actionButtonHeight() {
    static const pf::Dictionary table = qv_heightTable(
        {{480, pf::Value(44.0)}, {568, pf::Value(50.0)}, {667, pf::Value(55.0)}, {736, pf::Value(55.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

double QVTutorialViewController::actionButtonFontSize() {
    static const pf::Dictionary table = qv_heightTable(
        {{480, pf::Value(16.0)}, {568, pf::Value(16.0)}, {667, pf::Value(17.0)}, {736, pf::Value(17.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

// The distance is measured from the top of the button row. With 28 here and a button height of 55,
// the dots are centred 83 points above the bottom of the screen.
double QVTutorialViewController::pageControlCenterToActionButton() {
    static const pf::Dictionary table = qv_heightTable({{480, pf::Value(19.0)},
                                                        {568, pf::Value(26.0)},
                                                        {667, pf::Value(28.0)},
                                                        {736, pf::Value(28.0)},
                                                        {1024, pf::Value(28.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

void QVTutorialViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // The background goes in first so that it lies beneath the rest. The spinner must exist before
    // loadImages, which starts it and, without a provider, stops it again within the same call.
    setupBackground();
    setupTopBar();
    setupActivityIndicator();
    loadImages();
}

void QVTutorialViewController::setupBackground() {
    gradientLayer_ = pf::GradientLayer::make();
    gradientLayer_->setColors({qv_colorWithHex("#29292D"), qv_backgroundColor()});
    gradientLayer_->setStartPoint({0.5, 0});
    gradientLayer_->setEndPoint({0.5, 1});
    view()->layer()->addSublayer(gradientLayer_);
    // Both backgrounds are made up front because selectBackgroundEffect touches both. The blur
    // view is not in the view tree until it is chosen.
    blurView_ = pf::VisualEffectView::make(pf::BlurEffectStyle::Dark, pf::Rect::zero());
    selectBackgroundEffect();
}

void QVTutorialViewController::setupTopBar() {
    std::weak_ptr<QVTutorialViewController> weakSelf = self();
    // The back action comes as a block and the discard button through the delegate role, for which
    // self() is passed. The block is weak because the bar that keeps it belongs to this screen.
    topBarView_ = QVIntroTopBarView::setupTopOfScreen(*this, self(), tutorial_->title, [weakSelf] {
        if (auto strong = weakSelf.lock()) strong->backPressed();
    });
    // In tutorial mode the bar has no discard: the mode's own buttons close the tutorial.
    if (topBarView_) topBarView_->setDiscardButtonHidden(tutorialMode_);
}

void QVTutorialViewController::setupActivityIndicator() {
    activityIndicatorView_ = pf::ActivityIndicatorView::make(pf::ActivityIndicatorViewStyle::White);
    static_cast<void>(activityIndicatorView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    const auto& root = view();
    root->addSubview(activityIndicatorView_);
    qvTutorialActivate({activityIndicatorView_->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
                        activityIndicatorView_->centerYAnchor().constraintEqualTo(root->centerYAnchor())});
}

void QVTutorialViewController::loadImages() {
    if (!images_) activityIndicatorView_->startAnimating();
    if (!tutorialsProvider_) {
        // A missing provider takes the same road as a failed fetch, so the user gets the same
        // alert and the same way out.
        imagesArrived(std::nullopt, qv_errorWithCode(QVErrorCodeLoadingFailed, "No tutorials provider."));
        return;
    }
    std::weak_ptr<QVTutorialViewController> weakSelf = self();
    auto receipt = tutorialsProvider_->fetchTutorialImages(
        tutorial_->allImageURLs(), [weakSelf](std::optional<QVTutorialImages> images, std::optional<pf::Error> error) {
            if (auto strong = weakSelf.lock()) strong->imagesArrived(std::move(images), std::move(error));
        });
    if (fetchReceipt_) fetchReceipt_->cancel();
    // The receipt is kept so that the destructor can cancel the fetch. An earlier fetch is
    // cancelled only after the new one has been started.
    fetchReceipt_ = std::move(receipt);
}

void QVTutorialViewController::imagesArrived(std::optional<QVTutorialImages> images, std::optional<pf::Error> error) {
    activityIndicatorView_->stopAnimating();
    // A cancelled fetch is not a failure to tell the user about, so it ends without an alert.
    if (qv_isCancelledFetchError(error)) return;
    // Pictures win over an error: if both arrive, the tutorial is shown and the error is dropped.
    if (images) {
        images_ = std::move(images);
        updateTutorial();
        return;
    }
    // Each picture that failed is said once, in the words of its error (a shipped copy by its
    // file's name).
    MVLogWarning("The tutorial's pictures cannot be shown: %s",
                 error ? error->description().c_str() : "they did not arrive");
    auto alert = QVAlertViewController::remoteResourceLoadingFailedAlertWithFeatureCategory(QVCategory(QVCategoryMain));
    std::weak_ptr<QVTutorialViewController> weakSelf = self();
    // The handler ignores which button was pressed: without pictures the screen has nothing to
    // show, so every answer closes it.
    alert->setHandler([weakSelf](std::uint64_t) {
        auto strong = weakSelf.lock();
        if (!strong) return;
        // The alert is on its way out: the screen goes once it has gone.
        qvAfterTransition(*strong, [weakSelf] {
            auto strong = weakSelf.lock();
            if (!strong) return;
            // On a navigation stack the screen is popped without asking the delegate, so the
            // stored tutorial mode is left as it was.
            if (auto navigation = strong->navigationController()) {
                navigation->popViewController(true);
                return;
            }
            // Passing the present mode on keeps the state in step with it: true records this
            // tutorial as active again, false leaves none active.
            if (auto delegate = strong->delegate())
                delegate->tutorialViewControllerCloseAndContinueTutorialMode(*strong, strong->tutorialMode_);
        });
    });
    // Pictures from the local copies can fail while the screen is still coming in.
    presentAfterTransition(alert);
}

void QVTutorialViewController::presentAfterTransition(const std::shared_ptr<pf::ViewController>& controller) {
    std::weak_ptr<QVTutorialViewController> weakSelf = self();
    // The alert is held strongly by the block, since nothing else may own it until the transition
    // ends; the screen is held weakly and may be gone by then.
    qvAfterTransition(*this, [weakSelf, controller] {
        if (auto strong = weakSelf.lock()) strong->presentViewController(controller, true);
    });
}

// The steps build on each other: the pager takes the slide screens, the page control reads the
// pager's index, and the buttons are added last. The tutorial counts as seen only from here, so
// one whose pictures failed stays unseen.
void QVTutorialViewController::updateTutorial() {
    updateScreenControllers();
    updatePageViewController();
    updatePageControl();
    setupTutorialModeButtons();
    if (unseenTutorialsProvider_) unseenTutorialsProvider_->markTutorialAsSeen(tutorial_->key);
}

void QVTutorialViewController::updateScreenControllers() {
    screenControllers_.clear();
    // images_ must be filled by now, which imagesArrived sees to before it calls updateTutorial.
    // The screens follow the order of the slides, so a page index is also a slide index.
    for (const auto& slide : tutorial_->slides)
        screenControllers_.push_back(std::make_shared<QVTutorialSlideViewController>(slide, *images_));
}

void QVTutorialViewController::updatePageViewController() {
    // The old pager is taken out first, so a second arrival of pictures does not leave two pagers
    // on top of each other.
    if (pageViewController_) qv_removeChildViewController(pageViewController_);
    pageViewController_.reset();
    // The pager needs a page: a tutorial without slides shows only its buttons.
    if (screenControllers_.empty()) return;
    // The pager takes plain view controllers, hence the second vector; screenControllers_ keeps
    // the typed pointers that the progress calls need.
    std::vector<std::shared_ptr<pf::ViewController>> pages(screenControllers_.begin(), screenControllers_.end());
    pageViewController_ = QVPageViewController::make(std::move(pages), 0);
    pageViewController_->setDelegate(self());
    const auto& root = view();
    qv_addChildViewController(*this, pageViewController_, *root);
    const auto& pager = pageViewController_->view();
    static_cast<void>(pager->setTranslatesAutoresizingMaskIntoConstraints(false));
    // The pager begins under the top bar, or at the top edge when there is none, and ends above
    // the button row.
    qvTutorialActivate({topBarView_ ? pager->topAnchor().constraintEqualTo(topBarView_->bottomAnchor())
                                    : pager->topAnchor().constraintEqualTo(root->topAnchor()),
                        pager->leftAnchor().constraintEqualTo(root->leftAnchor()),
                        pager->rightAnchor().constraintEqualTo(root->rightAnchor()),
                        pager->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -actionButtonHeight())});
    // The subtraction cannot wrap because the empty case has returned above.
    const std::uint64_t opening = std::min<std::uint64_t>(openingSlideIndex_, screenControllers_.size() - 1);
    std::weak_ptr<QVTutorialViewController> weakSelf = self();
    pageViewController_->setPageIndex(opening, false, [weakSelf, opening](bool) {
        auto strong = weakSelf.lock();
        if (!strong) return;
        // New slides start at progress 0, so without this the opening page would stay transparent
        // until the first scroll.
        if (auto screen = strong->screenControllerForIndex(opening)) screen->setTransitionProgress(1);
        strong->postSlideShown(opening);
    });
    // A move without animation shows the page at once, but the pager records its number only when
    // the completion runs: the page control and the visible slide take it from here meanwhile.
    pageViewController_->setPageIndex(opening);
}

void QVTutorialViewController::updatePageControl() {
    if (pageControl_) pageControl_->removeFromSuperview();
    pageControl_ = pf::PageControl::make();
    pageControl_->setNumberOfPages(static_cast<long>(screenControllers_.size()));
    // The index comes from the pager just built, or from the opening slide when there is no pager.
    pageControl_->setCurrentPage(static_cast<long>(visibleSlideIndex()));
    // The dots only show the position; touches on them do not turn pages.
    pageControl_->setUserInteractionEnabled(false);
    static_cast<void>(pageControl_->setTranslatesAutoresizingMaskIntoConstraints(false));
    view()->addSubview(pageControl_);
    remakePageControlConstraints();
}

void QVTutorialViewController::remakePageControlConstraints() {
    if (!pageControl_) return;
    // The old pair must go first: an earlier vertical distance left active could contradict the
    // new one. On the first call the list is still empty.
    pf::LayoutConstraint::deactivate(pageControlConstraints_);
    const auto& root = view();
    // The negative constant moves the centre up from the bottom edge, by the button height and the
    // distance above it.
    pageControlConstraints_ = {pageControl_->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
                               pageControl_->centerYAnchor().constraintEqualTo(
                                   root->bottomAnchor(), -(pageControlCenterToActionButton() + actionButtonHeight()))};
    qvTutorialActivate(pageControlConstraints_);
}

// The highlighted look marks the action to prefer: active title colour on the main category's
// colour, or on the active colour when the category has none. The caller adds the button to the
// view and places it.
std::shared_ptr<pf::Button> QVTutorialViewController::createActionButton(const std::string& titleKey, bool highlighted) {
    auto button = pf::Button::make();
    button->setTitle(qvDefaultText(titleKey), pf::ControlStateNormal);
    button->titleLabel()->setFont(qv_lightItalicFontWithSize(actionButtonFontSize()));
    if (highlighted) {
        button->setTitleColor(qv_activeColor(), pf::ControlStateNormal);
        button->setBackgroundColor(qv_colorForCategory(QVCategory(QVCategoryMain)).value_or(qv_activeColor()));
    } else {
        button->setTitleColor(qv_inactiveColor(), pf::ControlStateNormal);
        button->setBackgroundColor(qv_mvViewBackgroundColor());
    }
    static_cast<void>(button->setTranslatesAutoresizingMaskIntoConstraints(false));
    return button;
}

// Builds two pairs of buttons over the same bottom strip, one for tutorial mode and one for
// browsing. updateActionButtons then shows one pair and hides the other, so the layout does not
// depend on the mode.
void QVTutorialViewController::setupTutorialModeButtons() {
    // Taking the old buttons out makes the method repeatable. The reset also matters for the
    // redirection button, which is made again only when there is a redirection.
    for (auto* old : {&dismissTutorialButton_, &continueEditingButton_, &practiceNowButton_, &redirectionButton_}) {
        if (*old) (*old)->removeFromSuperview();
        old->reset();
    }
    const auto& root = view();
    const double height = actionButtonHeight();
    const auto redirection = redirectionInfoProvider_->redirectionInfoForTutorialKey(tutorial_->key);
    std::weak_ptr<QVTutorialViewController> weakSelf = self();
    // The outer lambda may capture by reference because it is used only within this method. The
    // inner one outlives it, so it copies the weak pointer and the member function pointer.
    auto wire = [&](const std::shared_ptr<pf::Button>& button, void (QVTutorialViewController::*action)()) {
        button->addAction(
            [weakSelf, action](pf::Control&, pf::Event*) {
                if (auto strong = weakSelf.lock()) ((*strong).*action)();
            },
            pf::ControlEventTouchUpInside);
        root->addSubview(button);
    };
    dismissTutorialButton_ = createActionButton("Dismiss Tutorial", false);
    wire(dismissTutorialButton_, &QVTutorialViewController::dismissTutorialPressed);
    continueEditingButton_ = createActionButton("Continue Editing", true);
    wire(continueEditingButton_, &QVTutorialViewController::continueEditingPressed);
    // With a redirection the highlight moves to the redirection button, so that one browsing
    // button stands out.
    practiceNowButton_ = createActionButton("Practice Now", !redirection);
    wire(practiceNowButton_, &QVTutorialViewController::practiceNowPressed);
    if (redirection) {
        redirectionButton_ = createActionButton("Opaltone 2 (Free)", true);
        // The redirection's own text replaces the title set on creation.
        redirectionButton_->setTitle(redirection->buttonTitleText, pf::ControlStateNormal);
        wire(redirectionButton_, &QVTutorialViewController::redirectPressed);
    }
    std::vector<std::shared_ptr<pf::LayoutConstraint>> constraints{
        dismissTutorialButton_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        dismissTutorialButton_->leftAnchor().constraintEqualTo(root->leftAnchor()),
        dismissTutorialButton_->widthAnchor().constraintEqualTo(root->widthAnchor(), 0.5, 0),
        dismissTutorialButton_->heightAnchor().constraintEqualToConstant(height),
        continueEditingButton_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        continueEditingButton_->leftAnchor().constraintEqualTo(dismissTutorialButton_->rightAnchor()),
        continueEditingButton_->rightAnchor().constraintEqualTo(root->rightAnchor()),
        continueEditingButton_->heightAnchor().constraintEqualToConstant(height),
        practiceNowButton_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        practiceNowButton_->rightAnchor().constraintEqualTo(root->rightAnchor()),
        practiceNowButton_->heightAnchor().constraintEqualToConstant(height)};
    // On a view 320 points wide, redirection and practice take 160 each; without a redirection,
    // the practice button spans all 320.
    if (redirectionButton_) {
        constraints.push_back(redirectionButton_->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
        constraints.push_back(redirectionButton_->leftAnchor().constraintEqualTo(root->leftAnchor()));
        constraints.push_back(redirectionButton_->widthAnchor().constraintEqualTo(root->widthAnchor(), 0.5, 0));
        constraints.push_back(redirectionButton_->heightAnchor().constraintEqualToConstant(height));
        constraints.push_back(practiceNowButton_->leftAnchor().constraintEqualTo(redirectionButton_->rightAnchor()));
    } else {
        constraints.push_back(practiceNowButton_->leftAnchor().constraintEqualTo(root->leftAnchor()));
    }
    qvTutorialActivate(constraints);
    updateActionButtons();
}

void QVTutorialViewController::updateActionButtons() {
    // The two pairs get opposite values: in tutorial mode browsing is 0, so the first pair is
    // transparent and the second opaque.
    const double browsing = tutorialMode_ ? 0 : 1;
    if (practiceNowButton_) practiceNowButton_->setAlpha(browsing);
    if (redirectionButton_) redirectionButton_->setAlpha(browsing);
    if (dismissTutorialButton_) dismissTutorialButton_->setAlpha(1 - browsing);
    if (continueEditingButton_) continueEditingButton_->setAlpha(1 - browsing);
    // Invisible buttons take no touches.
    if (practiceNowButton_) practiceNowButton_->setUserInteractionEnabled(!tutorialMode_);
    if (redirectionButton_) redirectionButton_->setUserInteractionEnabled(!tutorialMode_);
    if (dismissTutorialButton_) dismissTutorialButton_->setUserInteractionEnabled(tutorialMode_);
    if (continueEditingButton_) continueEditingButton_->setUserInteractionEnabled(tutorialMode_);
}

std::shared_ptr<QVTutorialSlideViewController> QVTutorialViewController::screenControllerForIndex(std::uint64_t index) const {
    // An index past the end gives null, so callers may ask for the page after the last one or ask
    // before any pictures have arrived.
    return index < screenControllers_.size() ? screenControllers_[index] : nullptr;
}

void QVTutorialViewController::postSlideShown(std::uint64_t index) {
    // The number counts from 0, so the first slide is reported as ".Slide 0". The prefix of 7
    // characters, up to 20 digits and the final zero make 28, which fits.
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".Slide %lu", static_cast<unsigned long>(index));
    QVEventBus::post(QVScreenEvent::screenStarted(screenKeypath() + suffix));
}

void QVTutorialViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    // This event is for the screen as a whole, without a slide suffix, and is posted at each
    // appearance, whether the pictures have arrived or not.
    QVEventBus::post(QVScreenEvent::screenStarted(screenKeypath()));
}

void QVTutorialViewController::viewDidAppear(bool animated) {
    // Despite its name, this is the visible slide and not slide 0. Coming back from a covering
    // screen restarts its slideshow, which the slide stopped when it disappeared; before the
    // pictures arrive there is no slide and nothing happens.
    if (auto first = screenControllerForIndex(visibleSlideIndex())) first->setTransitionProgress(1);
    QVViewController::viewDidAppear(animated);
}

void QVTutorialViewController::viewDidLayoutSubviews() {
    QVViewController::viewDidLayoutSubviews();
    // The gradient is a bare layer, which constraints do not reach, so its width is set by hand
    // after each layout.
    if (gradientLayer_) gradientLayer_->setFrame(pf::Rect::make(0, 0, view()->bounds().width(), GradientHeight));
}

void QVTutorialViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVViewController::traitCollectionDidChange(previous);
    // Traits can change before the view is loaded, when the gradient and the blur view do not
    // exist yet. viewDidLoad makes the choice then.
    if (isViewLoaded()) selectBackgroundEffect();
}

bool QVTutorialViewController::isBlurEffectActive() const { return blurView_ && blurView_->superview() != nullptr; }

void QVTutorialViewController::selectBackgroundEffect() {
    // The blur is chosen only when the screen both covers the full screen and has the large
    // format; every other case gets the gradient.
    if (isFullScreen() && isLargeFormat())
        activateBlurEffectBackground();
    else
        activateGradientEffectBackground();
}

void QVTutorialViewController::activateBlurEffectBackground() {
    const auto& root = view();
    gradientLayer_->setHidden(true);
    // A repeated choice of the blur leaves the view where it is. Index 0 puts it behind the
    // content, also when the choice changes while the tutorial is showing.
    if (!blurView_->superview()) {
        blurView_->setFrame(root->bounds());
        blurView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
        root->insertSubview(blurView_, 0);
    }
    // An opaque root colour would leave the blur nothing of the screen beneath to work on.
    root->setBackgroundColor(pf::Color::clear());
}

void QVTutorialViewController::activateGradientEffectBackground() {
    view()->setBackgroundColor(qv_backgroundColor());
    blurView_->removeFromSuperview();
    gradientLayer_->setHidden(false);
}

void QVTutorialViewController::viewWillTransitionToSize(pf::Size size,
                                                        const std::shared_ptr<pf::TransitionCoordinator>& coordinator) {
    QVViewController::viewWillTransitionToSize(size, coordinator);
    std::weak_ptr<QVTutorialViewController> weakSelf = self();
    // The button height and the distance to the dots are looked up again for the screen's height.
    // This happens along the transition if there is one, otherwise at once.
    const auto remake = [weakSelf] {
        if (auto strong = weakSelf.lock()) strong->remakePageControlConstraints();
    };
    if (!coordinator || !coordinator->animateAlongsideTransition([remake](pf::TransitionContext&) { remake(); }))
        remake();
}

unsigned QVTutorialViewController::supportedInterfaceOrientations() const {
    // Outside the large format the tutorial stays upright, in either portrait direction.
    return isLargeFormat() ? unsigned(QVInterfaceOrientationMaskAll)
                           : unsigned(QVInterfaceOrientationMaskPortrait | QVInterfaceOrientationMaskPortraitUpsideDown);
}

void QVTutorialViewController::practiceNowPressed() {
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("PracticeNow"));
    // Leaves the tutorial to try it out: true makes the presenter store the tutorial and the
    // visible slide, from which the host's Tutorial button can reopen it.
    if (auto delegate = this->delegate()) delegate->tutorialViewControllerDismissAndActivateTutorialMode(*this, true);
}

void QVTutorialViewController::introTopBarViewDiscardButtonPressed() {
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Discard"));
    // Discarding sends false, which clears the active tutorial and with it the host's Tutorial
    // button.
    if (auto delegate = this->delegate()) delegate->tutorialViewControllerDismissAndActivateTutorialMode(*this, false);
}

void QVTutorialViewController::dismissTutorialPressed() {
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("DismissTutorial"));
    // Ends tutorial mode: the presenter clears the active tutorial before it dismisses the screen.
    if (auto delegate = this->delegate()) delegate->tutorialViewControllerCloseAndContinueTutorialMode(*this, false);
}

void QVTutorialViewController::continueEditingPressed() {
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("ContinueEditing"));
    // Closes the screen but stays in tutorial mode; the slide visible now is stored as the one to
    // reopen at.
    if (auto delegate = this->delegate()) delegate->tutorialViewControllerCloseAndContinueTutorialMode(*this, true);
}

void QVTutorialViewController::backPressed() {
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Back"));
    // Back goes round the delegate, so the active tutorial and its slide in the shared state stay
    // as they are.
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void QVTutorialViewController::redirectPressed() {
    const auto info = redirectionInfoProvider_->redirectionInfoForTutorialKey(tutorial_->key);
    // The button is built only when the provider has information for this key, so a missing entry
    // here is a programming error. The assertion stands before the two uses of the value below.
    MVAssert(info.has_value(), "Redirect button pressed, but redirection info for key %s is not available",
             tutorial_->key.c_str());
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("redirect" + info->applicationName));
    redirectToAppStore(*info);
}

void QVTutorialViewController::redirectToAppStore(const QVRedirectionInfo& info) {
    // The spinner was added before the pager and the buttons, so it has to be raised or they would
    // cover it.
    view()->bringSubviewToFront(activityIndicatorView_.get());
    activityIndicatorView_->startAnimating();
    std::string campaign = info.applicationName;
    // The campaign is the application's name in lower case, so "MyApp" gives "myapp". The lambda
    // takes unsigned char because tolower is undefined for negative values, which bytes outside
    // ASCII can have as plain char.
    std::transform(campaign.begin(), campaign.end(), campaign.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::weak_ptr<QVTutorialViewController> weakSelf = self();
    qv_loadStoreProductPage(info.itunesItemIdentifier, info.affiliateToken, campaign,
                            [weakSelf](pf::Result<pf::StoreProductPage> page) {
                                auto strong = weakSelf.lock();
                                if (!strong) return;
                                // The spinner stops before the outcome is looked at, so it ends on
                                // failure as well as on success.
                                strong->activityIndicatorView_->stopAnimating();
                                if (!page) {
                                    MVLogWarning("Store redirection failed: %s",
                                                 page.error().description().c_str());
                                    strong->presentViewController(appStoreRedirectAlert(), true);
                                    return;
                                }
                                auto sheet = std::make_shared<pf::StoreProductViewController>(*page);
                                strong->storeSheet_ = sheet;
                                strong->presentViewController(sheet, true);
                            });
}

// Builds the alert for a store page that could not be loaded. The same string serves as the
// alert's key and, looked up in the localization table, as its message.
std::shared_ptr<QVAlertViewController> QVTutorialViewController::appStoreRedirectAlert() {
    auto model = QVAlertModel::make();
    model->setKey("App Store Redirection Error");
    model->setMessage(qvDefaultText("App Store Redirection Error"));
    model->setButtonsText({{QVAlertButtonTop, qvDefaultText("OK")}});
    model->setCategory(QVCategory(QVCategoryMain));
    return QVAlertViewController::make(model);
}

// Shares the progress between the current page and its neighbours while the pager moves. At page 2
// with a fraction of 0.25, page 2 gets 0.75, page 3 gets 0.25 and page 1 gets 0; with -0.4, page 2
// gets 0.6, page 1 gets 0.4 and page 3 gets 0. A slideshow thus plays only when its page is at
// rest.
void QVTutorialViewController::pageViewControllerDidScrollWithFraction(QVPageViewController& pager, double fraction) {
    const std::uint64_t page = pager.pageIndex();
    if (auto current = screenControllerForIndex(page)) current->setTransitionProgress(1 - std::abs(fraction));
    // The index is unsigned, so page - 1 is formed only when there is a page before.
    if (page > 0)
        if (auto before = screenControllerForIndex(page - 1)) before->setTransitionProgress(std::max(-fraction, 0.0));
    if (auto after = screenControllerForIndex(page + 1)) after->setTransitionProgress(std::max(fraction, 0.0));
}

void QVTutorialViewController::pageViewControllerWillChangePage(QVPageViewController&, std::uint64_t newIndex) {
    // The dots and the slide event follow the announced page, without waiting for the pager's own
    // index to change.
    if (pageControl_) pageControl_->setCurrentPage(static_cast<long>(newIndex));
    postSlideShown(newIndex);
}
