/*
 * Shows the tutorials as a vertically scrolling column of boxes, each with a thumbnail, a title
 * and a difficulty icon. The column asks its data source for the count and the tutorials, fills a
 * recycled cell for each and sizes the boxes from its own bounds. Each cell then fetches its
 * thumbnail through the tutorials provider and holds the receipt, so that reuse can cancel the
 * fetch. A failed fetch travels from the cell to the column, its delegate, and on to the column's
 * delegate. Data source and delegates are held weakly, so their owners must keep them alive.
 */
#include "app/tutorials/catalog/QVTutorialsCatalogView.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/icons/QVPaintCodeLoader.h"
#include "app/icons/QVTutorialsDifficultyIcons.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ActivityIndicatorView.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

namespace {

void qvCatalogActivate(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    // A failed activation is only logged; the set-up goes on with the views as they are.
    if (pf::Status s = pf::LayoutConstraint::activate(constraints); !s)
        MVLogError("Tutorials catalog layout: %s", s.error().description().c_str());
}

// Switches off the autoresizing constraints so that the explicit ones place the view, and returns
// the same view so creation and preparation fit in one expression.
template <class T>
std::shared_ptr<T> qvConstrained(std::shared_ptr<T> view) {
    static_cast<void>(view->setTranslatesAutoresizingMaskIntoConstraints(false));
    return view;
}

// The lookup goes by the main screen's height, with entries at 736 and 1024, and not by the size
// of the view, so resizing the column alone does not change these metrics.
double qvCatalogMetric(double phone, double tablet) {
    return qv_floatForHeight(*pf::Screen::mainScreen(), qv_heightTable({{736, pf::Value(phone)}, {1024, pf::Value(tablet)}}));
}

}  // namespace

// MARK: - The box

QVTutorialsCatalogItemCellView::QVTutorialsCatalogItemCellView(const pf::Rect& frame) : pf::CollectionViewCell(frame) {
    // A default that may stay null; the column replaces it in cellForItemAtIndexPath when it has a
    // provider of its own.
    if (auto injector = pf::Injector::defaultInjector()) tutorialsProvider_ = injector->get<QVTutorialsProvider>();
    // Can run inside the constructor because it does not use shared_from_this. setThumbnail does
    // when it has an address to fetch, so it must wait until the cell is owned by a shared_ptr.
    setup();
}

std::optional<std::string> QVTutorialsCatalogItemCellView::difficultyIconName(std::uint64_t level) {
    // Indexed by the level, so the order must follow QVTutorialDifficulty: 0 easy, 1 medium, 2
    // advanced.
    static const char* const names[] = {"TutorialDifficultyIconEasy", "TutorialDifficultyIconMedium",
                                        "TutorialDifficultyIconAdvanced"};
    // The level is a plain integer and can be outside the enumeration; 3, for instance, gives no
    // name instead of reading past the array.
    if (level > 2) return std::nullopt;
    return std::string(names[level]);
}

void QVTutorialsCatalogItemCellView::setup() {
    const auto& content = contentView();
    titleBar_ = qvConstrained(pf::View::make());
    titleBar_->setBackgroundColor(qv_backgroundColor());
    content->addSubview(titleBar_);

    thumbnailContainer_ = qvConstrained(pf::View::make());
    thumbnailContainer_->setBackgroundColor(qv_tutorialPlaceholderBackgroundColor());
    // The thumbnail is scaled to fill and can overflow its frame; clipping keeps it off the title
    // bar.
    thumbnailContainer_->setClipsToBounds(true);
    content->addSubview(thumbnailContainer_);

    // The order of the subviews matters: placeholder, then activity indicator, then thumbnail on
    // top. An empty image view lets the lower two show, and a loaded picture covers them without
    // anything being hidden.
    placeholderView_ = qvConstrained(pf::ImageView::make(MVImageLoader::sharedInstance()->imageNamed("TutorialPlaceholder")));
    placeholderView_->setContentMode(pf::ContentMode::ScaleAspectFit);
    thumbnailContainer_->addSubview(placeholderView_);

    activityIndicatorView_ = qvConstrained(pf::ActivityIndicatorView::make(pf::ActivityIndicatorViewStyle::WhiteLarge));
    thumbnailContainer_->addSubview(activityIndicatorView_);

    thumbnailImageView_ = qvConstrained(pf::ImageView::make());
    thumbnailImageView_->setContentMode(pf::ContentMode::ScaleAspectFill);
    thumbnailContainer_->addSubview(thumbnailImageView_);

    // Must exist before setDifficultyLevel is called, which uses it without a check. It is given
    // the same side as the icon's constraints below.
    difficultyIconsLoader_ = QVPaintCodeLoader::withPaintCodeModule(
        &QVTutorialsDifficultyIcons::paintCodeModule(), {DifficultyIconSide, DifficultyIconSide}, std::nullopt, 0);
    difficultyImageView_ = qvConstrained(pf::ImageView::make());
    content->addSubview(difficultyImageView_);

    titleLabel_ = qvConstrained(pf::Label::make());
    titleLabel_->setFont(qv_lightFontWithSize(TitleFontSize));
    titleLabel_->setTextColor(qv_activeColor());
    titleBar_->addSubview(titleLabel_);

    const auto& container = thumbnailContainer_;
    // The title bar has a fixed height at the bottom and the thumbnail takes the rest. The
    // placeholder's height is tied to the container's width, not its height, which keeps it
    // square: a container 300 wide gives 72 by 72. The title ends where the icon begins, so a long
    // one cannot run under it.
    qvCatalogActivate({
        titleBar_->bottomAnchor().constraintEqualTo(content->bottomAnchor()),
        titleBar_->leftAnchor().constraintEqualTo(content->leftAnchor()),
        titleBar_->rightAnchor().constraintEqualTo(content->rightAnchor()),
        titleBar_->heightAnchor().constraintEqualToConstant(TitleHeight),
        container->topAnchor().constraintEqualTo(content->topAnchor()),
        container->leftAnchor().constraintEqualTo(content->leftAnchor()),
        container->rightAnchor().constraintEqualTo(content->rightAnchor()),
        container->bottomAnchor().constraintEqualTo(titleBar_->topAnchor()),
        placeholderView_->centerXAnchor().constraintEqualTo(container->centerXAnchor()),
        placeholderView_->centerYAnchor().constraintEqualTo(container->centerYAnchor()),
        placeholderView_->widthAnchor().constraintEqualTo(container->widthAnchor(), 0.24, 0),
        placeholderView_->heightAnchor().constraintEqualTo(container->widthAnchor(), 0.24, 0),
        activityIndicatorView_->centerXAnchor().constraintEqualTo(container->centerXAnchor()),
        activityIndicatorView_->centerYAnchor().constraintEqualTo(container->centerYAnchor()),
        thumbnailImageView_->topAnchor().constraintEqualTo(container->topAnchor()),
        thumbnailImageView_->leftAnchor().constraintEqualTo(container->leftAnchor()),
        thumbnailImageView_->rightAnchor().constraintEqualTo(container->rightAnchor()),
        thumbnailImageView_->bottomAnchor().constraintEqualTo(container->bottomAnchor()),
        difficultyImageView_->centerYAnchor().constraintEqualTo(titleBar_->centerYAnchor()),
        difficultyImageView_->rightAnchor().constraintEqualTo(titleBar_->rightAnchor(), -DifficultyIconRightMargin),
        difficultyImageView_->widthAnchor().constraintEqualToConstant(DifficultyIconSide),
        difficultyImageView_->heightAnchor().constraintEqualToConstant(DifficultyIconSide),
        titleLabel_->centerYAnchor().constraintEqualTo(titleBar_->centerYAnchor()),
        titleLabel_->leftAnchor().constraintEqualTo(titleBar_->leftAnchor(), TitleMargin),
        titleLabel_->rightAnchor().constraintEqualTo(difficultyImageView_->leftAnchor()),
    });
}

void QVTutorialsCatalogItemCellView::setTitle(std::optional<std::string> title) {
    title_ = title.value_or("");
    titleLabel_->setText(title_);
}

void QVTutorialsCatalogItemCellView::setDifficultyLevel(std::uint64_t level) {
    difficultyLevel_ = level;
    const auto name = difficultyIconName(level);
    // An unknown level clears the image, so a recycled cell does not keep the icon of its former
    // tutorial.
    difficultyImageView_->setImage(name ? difficultyIconsLoader_->iconNamed(*name) : nullptr);
}

// The cell holds at most one fetch: storing a receipt cancels the one before, and passing null
// just cancels.
void QVTutorialsCatalogItemCellView::setFetchReceipt(std::shared_ptr<QVResourcesFetchReceipt> receipt) {
    if (fetchReceipt_) fetchReceipt_->cancel();
    fetchReceipt_ = std::move(receipt);
}

void QVTutorialsCatalogItemCellView::setThumbnail(std::optional<pf::Url> thumbnail) {
    // Stored before the fetch starts, because thumbnailArrived compares the answer's address with
    // it, and the answer may come at once.
    thumbnail_ = std::move(thumbnail);
    if (!thumbnail_) {
        thumbnailImageView_->setImage(nullptr);
        return;
    }
    // Leaves before the indicator starts, since without a fetch nothing would come to stop it.
    if (!tutorialsProvider_) return;
    activityIndicatorView_->startAnimating();
    // The callback keeps its own copy of the address, because thumbnail_ may hold another one by
    // the time the answer arrives.
    const pf::Url url = *thumbnail_;
    // A weak reference, so a running fetch does not keep a discarded cell alive.
    std::weak_ptr<QVTutorialsCatalogItemCellView> weakSelf =
        std::static_pointer_cast<QVTutorialsCatalogItemCellView>(shared_from_this());
    // The receipt is taken first: the old fetch is cancelled before the new one can complete.
    setFetchReceipt(nullptr);
    // The argument is evaluated before setFetchReceipt runs, so without the separate call above
    // the new fetch would start while the old one was still active. A completion that runs inside
    // this call does no harm, as thumbnailArrived does not touch the receipt.
    setFetchReceipt(tutorialsProvider_->fetchTutorialImages(
        {url}, [weakSelf, url](std::optional<QVTutorialImages> images, std::optional<pf::Error> error) {
            if (auto strong = weakSelf.lock()) strong->thumbnailArrived(url, std::move(images), std::move(error));
        }));
}

void QVTutorialsCatalogItemCellView::thumbnailArrived(const pf::Url& url, std::optional<QVTutorialImages> images,
                                                      std::optional<pf::Error> error) {
    // Drops late answers: when a cell has moved from picture A to picture B, the answer for A no
    // longer matches and must not replace B or stop its indicator.
    if (!thumbnail_ || !(*thumbnail_ == url)) return;
    // Tested before the indicator is stopped, because setting the same address twice cancels the
    // first fetch while the second, with an equal address, is still loading.
    if (qv_isCancelledFetchError(error)) return;
    activityIndicatorView_->stopAnimating();
    if (images) {
        std::shared_ptr<pf::Image> image;
        // The pictures are keyed by the absolute address string. If the answer lacks this one,
        // image stays null: the placeholder remains visible and no failure is reported.
        if (auto it = images->find(url.absoluteString()); it != images->end()) image = it->second;
        auto imageView = thumbnailImageView_;
        // The block captures the image view and the picture, not the cell.
        pf::View::animateWithDuration(ThumbnailFadeDuration, [imageView, image] { imageView->setImage(image); });
        return;
    }
    MVLogWarning("Could not load catalog image '%s': %s", url.absoluteString().c_str(),
                 error ? error->description().c_str() : "");
    // The address is still set and the placeholder still shows; no retry is made here. The error
    // is passed on as it came and can be empty.
    if (auto delegate = delegate_.lock()) delegate->tutorialsCatalogItemCellViewFailedLoadingResource(*this, error);
}

void QVTutorialsCatalogItemCellView::prepareForReuse() {
    pf::CollectionViewCell::prepareForReuse();
    // Cancelled first, while the old address is still set. A cancellation reported at once is
    // dropped by the cancelled test in thumbnailArrived, and one reported after the address is
    // cleared by the address test.
    setFetchReceipt(nullptr);
    setTitle(std::nullopt);
    setThumbnail(std::nullopt);
    // Needed here because the steps above do not stop it: clearing the thumbnail leaves the
    // indicator alone, and thumbnailArrived returns early for a cancelled fetch.
    activityIndicatorView_->stopAnimating();
}

// MARK: - The column

std::shared_ptr<QVTutorialsCatalogView> QVTutorialsCatalogView::make(const pf::Rect& frame) {
    // Two steps, because setup calls shared_from_this, which works only once a shared_ptr owns the
    // view. A column built through the constructor alone has no collection view, and most of its
    // methods would dereference null.
    auto view = std::make_shared<QVTutorialsCatalogView>(frame);
    view->setup();
    return view;
}

QVTutorialsCatalogView::QVTutorialsCatalogView(const pf::Rect& frame) : pf::View(frame) {}

// The least margin beside a box; sideMargin gives the real one, which is larger when the box is
// narrower than the space left.
double QVTutorialsCatalogView::minimalSideMargin() { return qvCatalogMetric(35, 40); }
double QVTutorialsCatalogView::spaceBetweenHelpItems() { return qvCatalogMetric(25, 30); }
double QVTutorialsCatalogView::leadingHelpItemMargin() { return qvCatalogMetric(35, 40); }
double QVTutorialsCatalogView::trailingHelpItemMargin() { return qvCatalogMetric(35, 40); }

void QVTutorialsCatalogView::setup() {
    backgroundView_ = pf::View::make();
    backgroundView_->setBackgroundColor(qv_mvViewBackgroundColor());
    layout_ = pf::CollectionViewFlowLayout::make();
    layout_->setMinimumInteritemSpacing(0);
    collectionView_ = pf::CollectionView::make(pf::Rect::zero(), layout_);
    auto self = std::static_pointer_cast<QVTutorialsCatalogView>(shared_from_this());
    collectionView_->setDelegate(self);
    collectionView_->setDataSource(self);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setShowsVerticalScrollIndicator(false);
    collectionView_->setBackgroundColor(pf::Color::clear());
    // The collection view has no background view of its own: the plain one lies behind it.
    static_cast<void>(backgroundView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    addSubview(backgroundView_);
    static_cast<void>(collectionView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    addSubview(collectionView_);
    qvCatalogActivate({backgroundView_->topAnchor().constraintEqualTo(topAnchor()),
                       backgroundView_->leftAnchor().constraintEqualTo(leftAnchor()),
                       backgroundView_->rightAnchor().constraintEqualTo(rightAnchor()),
                       backgroundView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
                       collectionView_->topAnchor().constraintEqualTo(topAnchor()),
                       collectionView_->leftAnchor().constraintEqualTo(leftAnchor()),
                       collectionView_->rightAnchor().constraintEqualTo(rightAnchor()),
                       collectionView_->bottomAnchor().constraintEqualTo(bottomAnchor())});
    // Must precede the first dequeue, since cellForItemAtIndexPath asks for cells by this class's
    // name.
    collectionView_->registerCell<QVTutorialsCatalogItemCellView>();
    // Gives the layout its spacing and insets before the first layout pass; layoutSubviews repeats
    // it later.
    updateCollectionViewLayoutParameters();
}

void QVTutorialsCatalogView::setTutorialsDataSource(const std::shared_ptr<QVTutorialsCatalogDataSource>& dataSource) {
    // Only a weak reference stays. Once the data source is gone the next reload shows an empty
    // column.
    dataSource_ = dataSource;
    reloadData();
}

void QVTutorialsCatalogView::reloadData() { collectionView_->reloadData(); }

pf::Size QVTutorialsCatalogView::boxSizeForBounds(pf::Size bounds, double margin) {
    // Uses the shorter side, so the box width is the same in portrait and landscape. For 375 by
    // 667 with a margin of 35 it is 375 - 70 = 305.
    const double side = std::floor(std::min(bounds.width, bounds.height)) - 2 * margin;
    // Bounds that are still zero, or narrower than both margins, would give a negative width (60 -
    // 70 = -10) and become 0 instead. The upper limit keeps boxes from growing without end on
    // large screens.
    const double width = std::clamp(side, 0.0, MaximalBoxWidth);
    return {width, BoxAspect * width};
}

pf::Size QVTutorialsCatalogView::boxSize() const {
    return boxSizeForBounds(collectionView_->bounds().size, minimalSideMargin());
}

double QVTutorialsCatalogView::sideMargin() const {
    // Centres the box by halving what is left over: 375 wide with a box of 305 gives 35 on each
    // side, and 667 wide with the same box gives 181.
    return (collectionView_->bounds().width() - boxSize().width) * 0.5;
}

pf::EdgeInsets QVTutorialsCatalogView::collectionViewContentInsets() const {
    // Top and bottom only; the sides are left to the section insets, which depend on the box
    // width.
    return {leadingHelpItemMargin(), 0, trailingHelpItemMargin(), 0};
}

pf::EdgeInsets QVTutorialsCatalogView::collectionViewSectionInsetsForLastSection(bool last) const {
    const double side = sideMargin();
    // The last section has no gap below it, because the content inset already adds the trailing
    // margin there.
    return {0, side, last ? 0 : spaceBetweenHelpItems(), side};
}

void QVTutorialsCatalogView::updateCollectionViewLayoutParameters() {
    layout_->setMinimumLineSpacing(spaceBetweenHelpItems());
    layout_->setScrollDirection(pf::CollectionViewScrollDirection::Vertical);
    collectionView_->setContentInset(collectionViewContentInsets());
}

void QVTutorialsCatalogView::layoutSubviews() {
    pf::View::layoutSubviews();
    // Only spacing and content insets are renewed here; box size and side margins are computed
    // afresh when the layout asks for them through the delegate methods below.
    updateCollectionViewLayoutParameters();
}

void QVTutorialsCatalogView::traitCollectionDidChange(const pf::TraitCollection& previous) {
    pf::View::traitCollectionDidChange(previous);
    // Makes the layout ask again for the box size and section insets, which may differ under the
    // new traits.
    layout_->invalidateLayout();
}

long QVTutorialsCatalogView::numberOfItemsInSection(pf::CollectionView&, long section) {
    MVParameterAssert(section == 0, "Only single section is supported");
    // Locked on each call, so a data source that has gone away counts as zero tutorials.
    auto dataSource = dataSource_.lock();
    return dataSource ? static_cast<long>(dataSource->numberOfTutorials()) : 0;
}

std::shared_ptr<pf::CollectionViewCell> QVTutorialsCatalogView::cellForItemAtIndexPath(pf::CollectionView& view,
                                                                                       pf::IndexPath path) {
    // The cast gives null if the dequeued cell is of another class, and the test below then
    // returns that null.
    auto cell = std::dynamic_pointer_cast<QVTutorialsCatalogItemCellView>(
        view.dequeueReusableCell(QVTutorialsCatalogItemCellView::staticClass().name(), path));
    auto dataSource = dataSource_.lock();
    auto tutorial = dataSource ? dataSource->tutorialForIndex(static_cast<std::uint64_t>(path.row())) : nullptr;
    // If the data source is gone or has no tutorial at this index, the cell is returned without
    // being filled.
    if (!cell || !tutorial) return cell;
    // Provider and delegate are set before the thumbnail, because setThumbnail starts the fetch at
    // once and a failure is reported to the delegate.
    if (tutorialsProvider_) cell->setTutorialsProvider(tutorialsProvider_);
    cell->setDelegate(std::static_pointer_cast<QVTutorialsCatalogView>(shared_from_this()));
    cell->setTitle(tutorial->title);
    cell->setDifficultyLevel(tutorial->difficulty);
    cell->setThumbnail(tutorial->thumbnail);
    return cell;
}

void QVTutorialsCatalogView::didSelectItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) {
    // The row is passed on as the tutorial index, the same mapping that cellForItemAtIndexPath
    // uses, so both must change together.
    if (auto delegate = delegate_.lock())
        delegate->tutorialsCatalogViewDidSelectTutorialAtIndex(*this, static_cast<std::uint64_t>(path.row()));
}

std::optional<pf::Size> QVTutorialsCatalogView::sizeForItemAtIndexPath(pf::CollectionView&, pf::IndexPath) {
    return boxSize();
}

std::optional<pf::EdgeInsets> QVTutorialsCatalogView::insetForSectionAtIndex(pf::CollectionView& view, long section) {
    // With the single section this column has, the test is 0 == 1 - 1, so it counts as the last
    // one and gets no bottom gap.
    return collectionViewSectionInsetsForLastSection(section == view.numberOfSections() - 1);
}

void QVTutorialsCatalogView::tutorialsCatalogItemCellViewFailedLoadingResource(QVTutorialsCatalogItemCellView&,
                                                                               const std::optional<pf::Error>& error) {
    // Passes the failure on without the cell, so the delegate learns that content is missing but
    // not which tutorial. Failures are not merged: three failed thumbnails make three calls.
    if (auto delegate = delegate_.lock()) delegate->tutorialsCatalogViewFailedToLoadContent(*this, error);
}
