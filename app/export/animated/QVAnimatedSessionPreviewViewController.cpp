/*
 * Builds the preview screen of an animated session and runs it from the wait for the video to the
 * reported close. viewDidLoad creates the views, loadAssetInPath starts the video and makes the
 * status Ready, and a tap in the action bar moves it to Sharing and starts a save or a hand-off.
 * Both actions write through saveToCameraRollWithCompletion and end in finishedSharing, while a
 * reject from the top bar takes its own way to reportClose. status_ decides whether the cells are
 * enabled, closeReported_ drops late results, and libraryWritesRunning_ holds back the blocks that
 * wait for the writes to end.
 */
#include "app/export/animated/QVAnimatedSessionPreviewViewController.h"

#include <cctype>
#include <cstdio>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "app/export/QVExportTitles.h"
#include "app/export/sharers/QVSharerCell.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVView.h"
#include "app/library/assets/QVAssetLibraryQueue.h"
#include "app/library/assets/QVFilePath.h"
#include "app/toolbars/bars/QVSavingProgressView.h"
#include "app/tutorials/QVVideoView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLOpener.h"
#include "platform/foundation/Url.h"
#include "platform/photos/PhotoLibraryWriter.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutPriority.h"
#include "platform/ui/layout/TraitCollection.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/widgets/ImageView.h"

namespace {

// A total, not a margin per side: the video is centred, so 60 leaves 30 points free at each of two
// opposite edges.
constexpr double kVideoViewInset = 60;
constexpr double kVideoViewMaximumSide = 400;
constexpr const char* kSaveTitle = "Save";
constexpr const char* kHandOffTitle = "Instagram";
constexpr const char* kSaveIcon = "ShareIconSave";
constexpr const char* kHandOffIcon = "ShareIconInstagram";
// Filled by text replacement in instagramURLForAssetURL, not by printf. The first %s takes the
// asset URL and the second the caption, so their order matters.
constexpr const char* kHandOffURLFormat = "instagram://library?AssetPath=%s&InstagramCaption=%s";

// Never returns null. Without an injector, or when it supplies no tables, a fresh
// QVLocalizationTables stands in, so callers dereference the result unchecked.
std::shared_ptr<QVLocalizationTables> previewTables() {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    return tables ? tables : std::make_shared<QVLocalizationTables>();
}

std::string previewDefaultText(const std::string& key) {
    // The key doubles as the fallback text: if the table has no entry for "Save", the cell reads
    // "Save".
    return previewTables()->defaultTable()->localizedString(key).value_or(key);
}

bool verticallyCompact(const pf::TraitCollection& traits) {
    return traits.verticalSizeClass == pf::UserInterfaceSizeClass::Compact;
}

// Hands the constraint back so that the priority can be set inside a make.add call, before the
// maker receives the constraint.
std::shared_ptr<pf::LayoutConstraint> withPriority(std::shared_ptr<pf::LayoutConstraint> constraint,
                                                   pf::LayoutPriority priority) {
    static_cast<void>(constraint->setPriority(priority));
    return constraint;
}

pf::Value boxedSize(double width, double height) {
    return pf::Value::fromStruct(pf::Size{width, height});
}

}  // namespace

std::shared_ptr<QVAnimatedSessionPreviewViewController> QVAnimatedSessionPreviewViewController::make() {
    // The object has to be owned by a shared_ptr, because weakSelf and the delegate set-up call
    // shared_from_this, which throws std::bad_weak_ptr without an owner. For the same reason the
    // delegates are set while the views are built and not in the constructor.
    return std::make_shared<QVAnimatedSessionPreviewViewController>();
}

QVAnimatedSessionPreviewViewController::QVAnimatedSessionPreviewViewController() = default;

QVAnimatedSessionPreviewViewController::~QVAnimatedSessionPreviewViewController() {
    // videoView_ exists only once setupVideoView has run, so it is null here if the view was never
    // loaded.
    if (videoView_) videoView_->setVideoURL(std::nullopt);
}

std::weak_ptr<QVAnimatedSessionPreviewViewController> QVAnimatedSessionPreviewViewController::weakSelf() {
    // Callbacks capture this weak pointer and lock it when they run, so a pending animation or
    // library write does not keep the screen alive. The cast is needed because shared_from_this
    // yields a pointer to a base type.
    return std::static_pointer_cast<QVAnimatedSessionPreviewViewController>(shared_from_this());
}

// ---- metrics ----

pf::Size QVAnimatedSessionPreviewViewController::portraitActionItemSize() {
    // The table is built once, on the first call, while the lookup by the main screen's height
    // runs on each call. The height found here is also the height of the whole action bar: with
    // the 667 row the cells are 69 by 85 and the bar is 85 high.
    static const pf::Dictionary table = qv_heightTable({{480, boxedSize(71, 85)},
                                                        {568, boxedSize(71, 85)},
                                                        {667, boxedSize(69, 85)},
                                                        {736, boxedSize(74, 100)},
                                                        {1024, boxedSize(90, 100)}});
    return qv_sizeForHeight(*pf::Screen::mainScreen(), table);
}

pf::Size QVAnimatedSessionPreviewViewController::landscapeActionItemSize() {
    // For the upright bar, where the width is the shared measure: with the 667 row the cells are
    // 87 by 70 and setupSelectorView makes the bar 87 wide.
    static const pf::Dictionary table = qv_heightTable(
        {{480, boxedSize(85, 71)}, {568, boxedSize(85, 72)}, {667, boxedSize(87, 70)}, {736, boxedSize(93, 76)}});
    return qv_sizeForHeight(*pf::Screen::mainScreen(), table);
}

pf::Size QVAnimatedSessionPreviewViewController::placeholderSize() {
    static const pf::Dictionary table = qv_heightTable({{480, boxedSize(91, 91)},
                                                        {568, boxedSize(91, 91)},
                                                        {667, boxedSize(110, 110)},
                                                        {736, boxedSize(123, 123)},
                                                        {1024, boxedSize(140, 140)}});
    return qv_sizeForHeight(*pf::Screen::mainScreen(), table);
}

std::string QVAnimatedSessionPreviewViewController::animatingText() {
    return previewDefaultText("Animating Session…");
}

// ---- building ----

void QVAnimatedSessionPreviewViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // Defaults fill in only what the setters have not supplied, so a queue or loader set before
    // the view loads is kept. Both must be in place before setup, since setupPlaceholderView uses
    // imageLoader_ without a null check.
    if (!assetLibraryQueue_) assetLibraryQueue_ = std::make_shared<QVAssetLibraryQueue>();
    if (!imageLoader_) imageLoader_ = MVImageLoader::sharedInstance();
    setup();
}

// The order of the calls is binding, since each step ties its constraints to views made earlier:
// the separator needs the selector, the video container needs the top bar and the separator, the
// placeholder needs the video view, and the progress view needs the selector, the container and
// the separator. Moving a step up would dereference a null view. The progress view is added last
// and so lies above the others.
void QVAnimatedSessionPreviewViewController::setup() {
    // Written directly and not through setStatus, as there is no action bar to refresh yet. It
    // also means that loading the view resets the status, so the view has to be loaded before the
    // status can become Ready.
    status_ = QVAnimatedSessionPreviewStatusProcessing;
    view()->setBackgroundColor(qv_mvViewBackgroundColor());
    view()->setOpaque(true);
    setupTopBarView();
    setupSelectorView();
    setupSeparatorView();
    setupVideoView();
    setupPlaceholderView();
    setupProgressView();
}

void QVAnimatedSessionPreviewViewController::setupTopBarView() {
    topBarView_ = QVFeatureTopBarView::make("Animated Session");
    topBarView_->setColor(qv_inactiveColor());
    // The accept and arrow parts are made transparent; the one top bar callback this class
    // implements is the reject.
    topBarView_->setAcceptAlpha(0);
    topBarView_->setArrowAlpha(0);
    topBarView_->setAlpha(1);
    topBarView_->setDelegate(std::dynamic_pointer_cast<QVFeatureTopBarViewDelegate>(shared_from_this()));
    static_cast<void>(topBarView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    pf::View* root = view().get();
    pf::View* bar = topBarView_.get();
    root->addSubview(topBarView_);
    const double height = qv_topBarHeight(*pf::Screen::mainScreen());
    // Two alternative layouts: the first lays the bar along the top edge, the second stands it
    // along the left edge. The same measure serves as the height in one and as the width in the
    // other. The other views follow this pattern of a stacked and a side-by-side set.
    static_cast<void>(qv_makeDefaultConstraints(
        *bar,
        [root, bar, height](QVConstraintMaker& make) {
            make.add(bar->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(bar->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(bar->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(bar->heightAnchor().constraintEqualToConstant(height));
        },
        [root, bar, height](QVConstraintMaker& make) {
            make.add(bar->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(bar->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(bar->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(bar->widthAnchor().constraintEqualToConstant(height));
        }));
}

void QVAnimatedSessionPreviewViewController::setupSelectorView() {
    selectorView_ = QVSelectorView::make(pf::Rect::zero());
    selectorView_->setDelegate(std::dynamic_pointer_cast<QVSelectorViewDelegate>(shared_from_this()));
    selectorView_->setDataSource(std::dynamic_pointer_cast<QVSelectorViewDataSource>(shared_from_this()));
    selectorView_->setDelaysContentTouches(false);
    selectorView_->setBackgroundColor(qv_backgroundColor());
    static_cast<void>(selectorView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    // Gives the new selector its scroll direction and item size from the current traits; later
    // changes arrive through traitCollectionDidChange.
    updateSelectorViewOrientation();
    pf::View* root = view().get();
    pf::View* bar = selectorView_.get();
    root->addSubview(selectorView_);
    const double portraitHeight = portraitActionItemSize().height;
    const double landscapeWidth = landscapeActionItemSize().width;
    // The bar's thickness comes from the item size of the matching orientation, so one row or one
    // column of cells fills it exactly.
    static_cast<void>(qv_makeDefaultConstraints(
        *bar,
        [root, bar, portraitHeight](QVConstraintMaker& make) {
            make.add(bar->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(bar->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(bar->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(bar->heightAnchor().constraintEqualToConstant(portraitHeight));
        },
        [root, bar, landscapeWidth](QVConstraintMaker& make) {
            make.add(bar->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(bar->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(bar->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(bar->widthAnchor().constraintEqualToConstant(landscapeWidth));
        }));
}

void QVAnimatedSessionPreviewViewController::setupSeparatorView() {
    separatorView_ = pf::View::make();
    separatorView_->setBackgroundColor(qv_colorForCategory(QVCategory(QVCategoryMain)));
    static_cast<void>(separatorView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    view()->addSubview(separatorView_);
    pf::View* line = separatorView_.get();
    pf::View* bar = selectorView_.get();
    // The line sits just outside the selector, above it or to its left, and takes no space from
    // the cells. The video container ends at this line and not at the bar.
    static_cast<void>(qv_makeDefaultConstraints(
        *line,
        [line, bar](QVConstraintMaker& make) {
            make.add(line->leftAnchor().constraintEqualTo(bar->leftAnchor()));
            make.add(line->rightAnchor().constraintEqualTo(bar->rightAnchor()));
            make.add(line->bottomAnchor().constraintEqualTo(bar->topAnchor()));
            make.add(line->heightAnchor().constraintEqualToConstant(separatorWidth()));
        },
        [line, bar](QVConstraintMaker& make) {
            make.add(line->topAnchor().constraintEqualTo(bar->topAnchor()));
            make.add(line->bottomAnchor().constraintEqualTo(bar->bottomAnchor()));
            make.add(line->rightAnchor().constraintEqualTo(bar->leftAnchor()));
            make.add(line->widthAnchor().constraintEqualToConstant(separatorWidth()));
        }));
}

void QVAnimatedSessionPreviewViewController::setupVideoView() {
    videoContainerView_ = QVView::make();
    static_cast<void>(videoContainerView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    view()->addSubview(videoContainerView_);
    pf::View* root = view().get();
    pf::View* container = videoContainerView_.get();
    pf::View* bar = topBarView_.get();
    pf::View* line = separatorView_.get();
    // The container fills what the top bar and the separator leave free, so a change to either
    // one's size moves the video with it.
    static_cast<void>(qv_makeDefaultConstraints(
        *container,
        [root, container, bar, line](QVConstraintMaker& make) {
            make.add(container->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(container->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(container->topAnchor().constraintEqualTo(bar->bottomAnchor()));
            make.add(container->bottomAnchor().constraintEqualTo(line->topAnchor()));
        },
        [root, container, bar, line](QVConstraintMaker& make) {
            make.add(container->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(container->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(container->leftAnchor().constraintEqualTo(bar->rightAnchor()));
            make.add(container->rightAnchor().constraintEqualTo(line->leftAnchor()));
        }));

    videoView_ = QVVideoView::make();
    videoView_->setBackgroundColor(qv_animatedSessionPreviewProcessingBackgroundColor());
    static_cast<void>(videoView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    videoContainerView_->addSubview(videoView_);
    pf::View* video = videoView_.get();
    // The video is a centred square in both sets. Its side follows the container's width in the
    // stacked layout and its height in the side-by-side one, less the inset.
    static_cast<void>(qv_makeDefaultConstraints(
        *video,
        [container, video](QVConstraintMaker& make) {
            make.add(video->centerXAnchor().constraintEqualTo(container->centerXAnchor()));
            make.add(video->centerYAnchor().constraintEqualTo(container->centerYAnchor()));
            make.add(video->heightAnchor().constraintEqualTo(video->widthAnchor()));
            // The low priority lets the cap on the next line win. A container 375 wide gives a
            // side of 375 - 60 = 315, but one 768 wide would ask for 708 and gets 400. Were both
            // required, the wide case could not be satisfied.
            make.add(withPriority(video->widthAnchor().constraintEqualTo(container->widthAnchor(), -kVideoViewInset),
                                  pf::LayoutPriorityDefaultLow));
            make.add(video->widthAnchor().constraintLessThanOrEqualToConstant(kVideoViewMaximumSide));
        },
        [container, video](QVConstraintMaker& make) {
            make.add(video->centerXAnchor().constraintEqualTo(container->centerXAnchor()));
            make.add(video->centerYAnchor().constraintEqualTo(container->centerYAnchor()));
            make.add(video->widthAnchor().constraintEqualTo(video->heightAnchor()));
            // The same rule with the height as the measure: a container 320 high gives a side of
            // 260.
            make.add(withPriority(video->heightAnchor().constraintEqualTo(container->heightAnchor(), -kVideoViewInset),
                                  pf::LayoutPriorityDefaultLow));
            make.add(video->heightAnchor().constraintLessThanOrEqualToConstant(kVideoViewMaximumSide));
        }));
}

void QVAnimatedSessionPreviewViewController::setupPlaceholderView() {
    placeholderView_ = pf::ImageView::make(imageLoader_->imageNamed("AnimatedSessionPreviewPlaceholder"));
    static_cast<void>(placeholderView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    videoContainerView_->addSubview(placeholderView_);
    pf::View* placeholder = placeholderView_.get();
    pf::View* video = videoView_.get();
    const pf::Size size = placeholderSize();
    // One set serves both orientations, because the placeholder has a fixed size and only follows
    // the centre of the video view.
    static_cast<void>(pf::LayoutConstraint::activate({
        placeholder->centerXAnchor().constraintEqualTo(video->centerXAnchor()),
        placeholder->centerYAnchor().constraintEqualTo(video->centerYAnchor()),
        placeholder->widthAnchor().constraintEqualToConstant(size.width),
        placeholder->heightAnchor().constraintEqualToConstant(size.height),
    }));
}

void QVAnimatedSessionPreviewViewController::setupProgressView() {
    progressView_ = QVSavingProgressView::make(pf::Rect::zero());
    progressView_->setSavingText(animatingText());
    // No finished text while the video is being made; saveToCameraRollAndClose puts the saved
    // title in when it reuses this view.
    progressView_->setSavedText(std::nullopt);
    static_cast<void>(progressView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    view()->addSubview(progressView_);
    pf::View* root = view().get();
    pf::View* progress = progressView_.get();
    pf::View* bar = selectorView_.get();
    pf::View* container = videoContainerView_.get();
    pf::View* line = separatorView_.get();
    // The bar is laid over the lower 44 points of the video container and does not shrink it, so
    // the video keeps its place when the bar shows or hides.
    static_cast<void>(qv_makeDefaultConstraints(
        *progress,
        [root, progress, bar](QVConstraintMaker& make) {
            make.add(progress->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(progress->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(progress->bottomAnchor().constraintEqualTo(bar->topAnchor()));
            make.add(progress->heightAnchor().constraintEqualToConstant(progressViewHeight()));
        },
        [progress, container, line](QVConstraintMaker& make) {
            make.add(progress->bottomAnchor().constraintEqualTo(container->bottomAnchor()));
            make.add(progress->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(progress->rightAnchor().constraintEqualTo(line->leftAnchor()));
            make.add(progress->heightAnchor().constraintEqualToConstant(progressViewHeight()));
        }));
}

void QVAnimatedSessionPreviewViewController::updateSelectorViewOrientation() {
    // A trait change can be delivered before setup has made the selector.
    if (!selectorView_) return;
    if (verticallyCompact(traitCollection())) {
        selectorView_->setScrollsVertically(true);
        selectorView_->setItemSize(landscapeActionItemSize());
    } else {
        selectorView_->setScrollsVertically(false);
        selectorView_->setItemSize(portraitActionItemSize());
    }
}

void QVAnimatedSessionPreviewViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    // Once the video has loaded, a later appearance must not bring the animating bar back.
    if (status_ == QVAnimatedSessionPreviewStatusProcessing) progressView_->showProgressViewAnimatedWithCompletion({});
}

void QVAnimatedSessionPreviewViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVViewController::traitCollectionDidChange(previous);
    updateSelectorViewOrientation();
}

// ---- the sharer's calls ----

void QVAnimatedSessionPreviewViewController::progress(double progress, std::function<void()> completion) {
    // Asks for the view first because progressView_ is created in setup; the sharer may report
    // before the screen has been shown.
    if (!isViewLoaded()) static_cast<void>(view());
    progressView_->progress(progress, std::move(completion));
}

// The status becomes Ready only in the completion of the hide, so the actions stay disabled while
// the bar is still leaving.
void QVAnimatedSessionPreviewViewController::loadAssetInPath(const std::shared_ptr<QVFilePath>& path) {
    if (!isViewLoaded()) static_cast<void>(view());
    videoPath_ = path;
    auto weak = weakSelf();
    progressView_->hideProgressViewAnimatedWithCompletion([weak] {
        auto self = weak.lock();
        // The user may have closed the screen during the hide; playback must not start after
        // reportClose has stopped it. With a null path the screen stays in Processing.
        if (!self || self->closeReported_ || !self->videoPath_) return;
        self->placeholderView_->setHidden(true);
        if (auto file = self->videoPath_->path())
            self->videoView_->setVideoURL(pf::Url::fromUnescapedString("file://" + *file));
        self->videoView_->play();
        self->setStatus(QVAnimatedSessionPreviewStatusReady);
    });
}

void QVAnimatedSessionPreviewViewController::setStatus(unsigned status) {
    status_ = status;
    // Runs after status_ is stored, because configureSharerCell reads the status when the cells
    // are configured again.
    if (auto d = QVSelectorViewDataSource::delegate()) d->selectorViewDataSourceContentReplaced(*this);
}

// ---- the action bar ----

std::vector<const pf::Class*> QVAnimatedSessionPreviewViewController::cellClassesForSelectorView() {
    return {&QVSharerCell::staticClass()};
}

const pf::Class& QVAnimatedSessionPreviewViewController::cellClassForIndexPath(pf::IndexPath) {
    return QVSharerCell::staticClass();
}

void QVAnimatedSessionPreviewViewController::prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) {
    if (auto* sharerCell = dynamic_cast<QVSharerCell*>(&cell)) configureSharerCell(*sharerCell, path);
}

void QVAnimatedSessionPreviewViewController::configureSharerCell(QVSharerCell& cell, pf::IndexPath path) {
    // Item 1 is the hand-off and item 0 the save, the same numbering that
    // selectorViewDidSelectItemAtIndexPath acts on. The two must change together.
    const bool handOff = path.item == 1;
    cell.setSharerName(handOff ? kHandOffTitle : previewDefaultText(kSaveTitle));
    cell.setSharerIcon(imageLoader_ ? imageLoader_->imageNamed(handOff ? kHandOffIcon : kSaveIcon) : nullptr);
    bool enabled = isSharingEnabled();
    // No asset exists at this point, so the question is put with an empty asset URL; the scheme is
    // enough to look for a handler. The && skips the question while sharing is disabled.
    if (handOff) enabled = enabled && pf::URLOpener::shared().canOpenURL(instagramURLForAssetURL(""));
    cell.setEnabled(enabled);
}

std::optional<bool> QVAnimatedSessionPreviewViewController::selectorViewShouldSelectItemAtIndexPath(QVSelectorView& view,
                                                                                                    pf::IndexPath path) {
    // The state of the cell decides, so what the user sees and what can be tapped agree. If there
    // is no cell for the path, or it is of another type, the tap is refused.
    auto* cell = dynamic_cast<QVSharerCell*>(view.cellForItemAtIndexPath(path).get());
    return cell && cell->isEnabled();
}

void QVAnimatedSessionPreviewViewController::selectorViewDidSelectItemAtIndexPath(QVSelectorView& view,
                                                                                 pf::IndexPath path) {
    view.deselectItemAtIndexPath(path, false);
    // Comes before the action starts: leaving Ready disables both cells, so a second tap cannot
    // start another write while this one runs.
    setStatus(QVAnimatedSessionPreviewStatusSharing);
    if (path.item == 0) {
        saveToCameraRollAndClose();
    } else if (path.item == 1) {
        shareToInstagramAndClose();
    } else {
        MVAssert(false, "Invalid action: %lu", static_cast<unsigned long>(path.item));
    }
}

// ---- actions ----

void QVAnimatedSessionPreviewViewController::saveToCameraRollAndClose() {
    // The steps run strictly one after another: the bar appears, the write runs, the bar fills to
    // 1.0, it hides, and only then is the close reported. The texts are replaced before the bar
    // shows, since it still carries those of the animating phase.
    progressView_->setSavingText(qv_exportTitleSaving());
    progressView_->setSavedText(qv_exportTitleSaved());
    auto weak = weakSelf();
    progressView_->showProgressViewAnimatedWithCompletion([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->saveToCameraRollWithCompletion(
            [weak](const std::optional<std::string>& assetURL, const std::optional<pf::Error>& error) {
                auto self = weak.lock();
                // If the user rejected the screen during the write, the close has already been
                // reported and the bar is left alone.
                if (!self || self->closeReported_) return;
                if (!assetURL) {
                    // A failed save never reads "Saved": the bar goes without finishing, and the
                    // failure with its cause goes to the dismiss delegate, which reports it.
                    self->progressView_->setSavedText(std::nullopt);
                    self->progressView_->hideProgressViewAnimatedWithCompletion([weak, error] {
                        // A close can still happen during this hide; finishedSharing checks
                        // closeReported_ again and then does nothing.
                        if (auto self = weak.lock()) self->finishedSharing(false, error);
                    });
                    return;
                }
                self->progressView_->progress(1.0, [weak, assetURL, error] {
                    auto self = weak.lock();
                    if (!self) return;
                    self->progressView_->hideProgressViewAnimatedWithCompletion([weak, assetURL, error] {
                        // The missing URL was handled above, so this reports success and error is
                        // empty.
                        if (auto self = weak.lock()) self->finishedSharing(assetURL.has_value(), error);
                    });
                });
            });
    });
}

void QVAnimatedSessionPreviewViewController::saveToCameraRollWithCompletion(
    std::function<void(const std::optional<std::string>&, const std::optional<pf::Error>&)> completion) {
    auto weak = weakSelf();
    // Counted before any early exit, because every path goes through finish, which counts it down
    // again. A path that skipped finish would leave the blocks of performWhenLibraryIdle waiting.
    ++libraryWritesRunning_;
    // Runs on the main queue whatever happens, and tells the screen that its write is over.
    auto finish = [weak, completion](std::optional<std::string> assetURL, std::optional<pf::Error> error) {
        pf::DispatchQueue::main()->async([weak, completion, assetURL, error] {
            auto self = weak.lock();
            if (self) self->libraryWriteEnded();
            if (completion) completion(assetURL, error);
        });
    };
    const std::optional<std::string> file = videoPath_ ? videoPath_->path() : std::nullopt;
    if (!assetLibraryQueue_ || !file) {
        // Even this immediate failure is delivered through the queue, so the completion never runs
        // inside the call that started the save.
        finish(std::nullopt, qv_errorWithCode(QVErrorCodeSavingFailed, "Failed to access assets library"));
        return;
    }
    // The path is copied into the block, which therefore does not depend on the screen or on
    // videoPath_ when the library becomes available.
    assetLibraryQueue_->accessLibrary([finish, path = *file](const std::shared_ptr<pf::PhotoLibraryWriter>& library) {
        if (!library) {
            finish(std::nullopt, qv_errorWithCode(QVErrorCodeSavingFailed, "Failed to access assets library"));
            return;
        }
        library->writeVideoAtURL(path, std::nullopt, [finish](pf::Result<std::string> identifier) {
            // Three outcomes: a non-empty identifier is a success, an error is passed on
            // unchanged, and an empty identifier without an error gets an error of its own, so the
            // completion always receives either a URL or an error.
            if (identifier && !identifier->empty()) {
                finish("assets-library://asset/asset.mp4?id=" + *identifier + "&ext=mp4", std::nullopt);
            } else if (!identifier) {
                finish(std::nullopt, identifier.error());
            } else {
                finish(std::nullopt, qv_errorWithCode(QVErrorCodeSavingFailed,
                                                      "No url nor error while writing video to saved photos album"));
            }
        });
    });
}

void QVAnimatedSessionPreviewViewController::shareToInstagramAndClose() {
    auto weak = weakSelf();
    // Unlike the plain save, this one does not show the progress view; the close is reported as
    // soon as the hand-off has been tried.
    saveToCameraRollWithCompletion([weak](const std::optional<std::string>& assetURL,
                                          const std::optional<pf::Error>& saveError) {
        auto self = weak.lock();
        if (!self || self->closeReported_) return;
        if (!assetURL) {
            // Without a saved asset there is nothing to hand over, so the cause of the failed save
            // is reported and the other application is not opened.
            self->finishedSharing(false, saveError);
            return;
        }
        const std::string url = instagramURLForAssetURL(*assetURL);
        std::optional<pf::Error> error;
        // Asked again although the cell was enabled, this time with the real URL, and it keeps
        // "not supported" apart from "failed to open". In both cases the video stays in the camera
        // roll.
        if (pf::URLOpener::shared().canOpenURL(url)) {
            if (!pf::URLOpener::shared().openURL(url))
                error = qv_errorWithCode(QVErrorCodeExternalApplicationFailed, "Failed to open instagram");
        } else {
            error = qv_errorWithCode(QVErrorCodeExternalApplicationFailed, "Sharing to instagram not supported");
        }
        self->finishedSharing(!error, error);
    });
}

void QVAnimatedSessionPreviewViewController::libraryWriteEnded() {
    if (libraryWritesRunning_ > 0) --libraryWritesRunning_;
    // Several writes may overlap; only the end of the last one releases the blocks.
    if (libraryWritesRunning_ > 0) return;
    // The list is taken out before the blocks run, so a block that starts a write and queues
    // another block does not change the vector being walked. Such a block waits for the next idle
    // moment.
    auto blocks = std::move(whenLibraryIdle_);
    whenLibraryIdle_.clear();
    for (auto& block : blocks)
        if (block) block();
}

void QVAnimatedSessionPreviewViewController::performWhenLibraryIdle(std::function<void()> block) {
    if (!block) return;
    if (libraryWritesRunning_ == 0) {
        // Runs inside this call, so a caller must be ready for the block to have finished by the
        // time the method returns.
        block();
        return;
    }
    whenLibraryIdle_.push_back(std::move(block));
}

std::string QVAnimatedSessionPreviewViewController::encodedString(const std::string& text) {
    // The characters a URL host may hold: unreserved ones and the sub-delimiters.
    static const std::string allowed = "!$&'()*+,;=-._~";
    std::string out;
    // Works on bytes, so a character of several UTF-8 bytes gives several escapes: "é" becomes
    // "%C3%A9". The unsigned type matters, because std::isalnum is undefined for negative values
    // and %02X would print a sign-extended number.
    for (unsigned char c : text) {
        if (std::isalnum(c) || allowed.find(static_cast<char>(c)) != std::string::npos) {
            out += static_cast<char>(c);
        } else {
            // Exactly enough for the percent sign, two hex digits and the terminating zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::string QVAnimatedSessionPreviewViewController::instagramURLForAssetURL(const std::string& assetURL) {
    const std::string path = encodedString(assetURL);
    const std::string caption = encodedString(instagramTitleText());
    std::string url(kHandOffURLFormat);
    url.replace(url.find("%s"), 2, path);
    // After the first replacement this finds the caption's placeholder and nothing inside the
    // path, because in encoded text a percent sign is always followed by a hex digit and never by
    // "s".
    url.replace(url.find("%s"), 2, caption);
    return url;
}

// ---- closing ----

void QVAnimatedSessionPreviewViewController::finishedSharing(bool success, const std::optional<pf::Error>& error) {
    // The first close wins: a result that arrives after a reject changes neither the error nor the
    // status that the delegate was told about.
    if (closeReported_) return;
    // The error and the status are both stored before reportClose, as the delegate reads them from
    // the controller during its callback.
    error_ = error;
    setStatus(success ? QVAnimatedSessionPreviewStatusShared : QVAnimatedSessionPreviewStatusFailed);
    reportClose();
}

// Can come in any status, also during a write. That write goes on and stays counted, so
// performWhenLibraryIdle still waits for it, while its result is dropped.
void QVAnimatedSessionPreviewViewController::featureTopBarDidRejectChanges(QVFeatureTopBarView&) {
    if (closeReported_) return;
    error_ = qv_errorWithCode(QVErrorCodeCancelled, std::nullopt);
    setStatus(QVAnimatedSessionPreviewStatusRejected);
    reportClose();
}

void QVAnimatedSessionPreviewViewController::reportClose() {
    // Set before the delegate is called, so a reject or a result that arrives from within the
    // callback is ignored. This method has no check of its own; both callers test the flag first.
    closeReported_ = true;
    if (videoView_) videoView_->stop();
    if (auto d = dismissDelegate()) d->previewViewControllerDidClose(*this);
}
