/*
 * Lays out one album row and fills it from an asset collection provider. Setup builds the views
 * once; the title and count constraints wait for the first layout pass, because their offsets
 * depend on the screen and split-screen mode. Metadata arrives through a callback stamped with a
 * generation number, and setThumbnail and setAssetCount pass it on to the views. Layout and
 * thumbnail changes meet in updateImageView, which switches between the album picture and the
 * empty-album icon. Constraints that can change are kept in lists, so that the old set can be
 * deactivated before the new one is made.
 */
#include "app/library/drawer/QVAlbumCell.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVSplitScreen.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/collections/QVAssetCollectionMetadata.h"
#include "app/library/collections/QVAssetCollectionProvider.h"
#include "app/library/collections/QVLocalizedCount.h"
#include "app/library/drawer/QVPhotoDrawerFonts.h"
#include "app/library/drawer/QVPhotoDrawerMetrics.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"

namespace {

// Called for each subview that gets its own constraints, so that its autoresizing mask adds no
// competing ones. A failure is logged and the cell carries on with its layout.
void qvAlbumCellPrepareForConstraints(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Album cell layout: %s", s.error().description().c_str());
}

void qvAlbumCellActivate(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    if (pf::Status s = pf::LayoutConstraint::activate(constraints); !s)
        MVLogError("Album cell layout: %s", s.error().description().c_str());
}

}  // namespace

// The loader must be settled before setup(), whose last step already asks it for the empty-album
// icon. The shared loader steps in when there is no injector or the injector has none to give.
QVAlbumCell::QVAlbumCell(const pf::Rect& frame) : QVCell(frame) {
    if (auto injector = pf::Injector::defaultInjector()) imageLoader_ = injector->get<MVImageLoader>();
    if (!imageLoader_) imageLoader_ = MVImageLoader::sharedInstance();
    setup();
}

// The order matters: the image view goes into the container made by setupBackgroundViews, and
// updateImageView needs both of them. With no thumbnail yet, that last call puts the empty-album
// icon in place.
void QVAlbumCell::setup() {
    setupBackgroundViews();
    setupImageView();
    setupTitleLabel();
    setupAssetCountLabel();
    updateImageView();
}

void QVAlbumCell::setupBackgroundViews() {
    auto background = pf::View::make();
    background->setBackgroundColor(qv_rowBackgroundColor());
    // The cell keeps its background view on its own bounds.
    setBackgroundView(background);

    imageContainerView_ = QVView::make();
    imageContainerView_->setBackgroundColor(qv_inactiveDarkColor());
    imageContainerView_->setOpaque(true);
    pf::View& container = *containerView();
    container.addSubview(imageContainerView_);
    qvAlbumCellPrepareForConstraints(*imageContainerView_);
    // Both sides follow the row's height, which makes a square at the left edge: a row 80 high
    // gets an 80 by 80 box. These constraints hold for the cell's whole life, so they are not kept
    // for later removal.
    qvAlbumCellActivate({
        imageContainerView_->widthAnchor().constraintEqualTo(container.heightAnchor()),
        imageContainerView_->heightAnchor().constraintEqualTo(container.heightAnchor()),
        imageContainerView_->leftAnchor().constraintEqualTo(container.leftAnchor()),
        imageContainerView_->centerYAnchor().constraintEqualTo(container.centerYAnchor()),
    });
}

void QVAlbumCell::setupImageView() {
    imageView_ = pf::ImageView::make();
    // An aspect-fill picture that is not square overflows the image view on one axis; clipping
    // cuts off the excess.
    imageView_->setClipsToBounds(true);
    imageContainerView_->addSubview(imageView_);
    qvAlbumCellPrepareForConstraints(*imageView_);
}

void QVAlbumCell::setupTitleLabel() {
    titleLabel_ = std::make_shared<pf::Label>(pf::Rect::zero());
    titleLabel_->setTextColor(qv_inactiveSecondaryColor());
    containerView()->addSubview(titleLabel_);
    qvAlbumCellPrepareForConstraints(*titleLabel_);
}

void QVAlbumCell::setupAssetCountLabel() {
    assetCountLabel_ = std::make_shared<pf::Label>(pf::Rect::zero());
    assetCountLabel_->setTextColor(qv_inactiveSecondaryColor());
    containerView()->addSubview(assetCountLabel_);
    qvAlbumCellPrepareForConstraints(*assetCountLabel_);
}

// Fonts and constraints are brought up to date first, so that the base class lays out with the
// current set and not with that of the previous screen mode.
void QVAlbumCell::layoutSubviews() {
    updateSubviews();
    QVCell::layoutSubviews();
}

void QVAlbumCell::updateSubviews() {
    updateLabels();
    updateImageView();
}

QVSplitScreenMode QVAlbumCell::currentSplitScreenMode() const {
    // Without a key window the mode's first value, full screen, stands in.
    auto window = qv_keyWindow();
    return window ? qv_splitScreenMode(*window) : QVSplitScreenMode(QVSplitScreenModeFullScreen);
}

void QVAlbumCell::updateLabels() {
    const QVSplitScreenMode mode = currentSplitScreenMode();
    const pf::Screen& screen = *pf::Screen::mainScreen();
    titleLabel_->setFont(qv_albumTitleFontForSplitScreenMode(mode));
    assetCountLabel_->setFont(qv_photoCountLabelFontForSplitScreenMode(mode));
    const TextLayout layout{qv_albumLabelHorizontalOffsetForSplitScreenMode(screen, mode),
                            qv_albumLabelVerticalOffsetForSplitScreenMode(screen, mode),
                            qv_albumItemCountVerticalOffsetForSplitScreenMode(screen, mode)};
    // Layout passes are frequent, so the constraints are remade just when an offset has changed.
    // On the first pass textLayout_ is empty and equals no layout, which gets the initial set
    // built.
    if (textLayout_ == layout) return;
    textLayout_ = layout;
    // The old set has to go first; otherwise two different offsets would be demanded of the same
    // label edges.
    pf::LayoutConstraint::deactivate(textConstraints_);
    pf::View& container = *containerView();
    // Title above and count below the row's centre line.
    textConstraints_ = {
        titleLabel_->leftAnchor().constraintEqualTo(imageContainerView_->rightAnchor(), layout.horizontalOffset),
        titleLabel_->bottomAnchor().constraintEqualTo(container.centerYAnchor(), -layout.verticalOffset),
        assetCountLabel_->leftAnchor().constraintEqualTo(imageContainerView_->rightAnchor(), layout.horizontalOffset),
        assetCountLabel_->bottomAnchor().constraintEqualTo(container.centerYAnchor(), layout.countOffset),
    };
    qvAlbumCellActivate(textConstraints_);
}

// The regular side stands unless the compact branch runs, so the result is 68 by 68 or 60 by 60.
pf::Size QVAlbumCell::emptyAlbumThumbnailSize() const {
    double side = kEmptyAlbumThumbnailSideRegular;
    qv_horizontalRegular(
        traitCollection(), [&] { side = kEmptyAlbumThumbnailSideRegular; },
        [&] { side = kEmptyAlbumThumbnailSideCompact; });
    return {side, side};
}

// Sets the picture on every call but remakes the constraints just when the layout key differs.
// With a thumbnail, emptySize stays at zero, so replacing one thumbnail by another compares equal
// and leaves the constraints alone. Without one, the key carries the icon's size, so a change
// between regular and compact width, 68 to 60, does rebuild them.
void QVAlbumCell::updateImageView() {
    ImageLayout layout;
    layout.thumbnail = thumbnail_ != nullptr;
    if (thumbnail_) {
        imageView_->setContentMode(pf::ContentMode::ScaleAspectFill);
        imageView_->setImage(thumbnail_);
    } else {
        // The icon is fetched on first need and kept for the cell's later uses. Without a loader
        // the image view is simply left empty.
        if (!emptyAlbumIcon_ && imageLoader_) emptyAlbumIcon_ = imageLoader_->imageNamed("PhotoDrawerIconEmptyAlbum");
        imageView_->setContentMode(pf::ContentMode::Center);
        imageView_->setImage(emptyAlbumIcon_);
        layout.emptySize = emptyAlbumThumbnailSize();
    }
    if (imageLayout_ == layout) return;
    imageLayout_ = layout;
    pf::LayoutConstraint::deactivate(imageConstraints_);
    pf::View& box = *imageContainerView_;
    if (layout.thumbnail) {
        imageConstraints_ = {
            imageView_->widthAnchor().constraintEqualTo(box.heightAnchor()),
            imageView_->heightAnchor().constraintEqualTo(box.heightAnchor()),
        };
    } else {
        imageConstraints_ = {
            imageView_->widthAnchor().constraintEqualToConstant(layout.emptySize.width),
            imageView_->heightAnchor().constraintEqualToConstant(layout.emptySize.height),
        };
    }
    // Centring is shared by both cases: a 68-point icon in an 80-point box keeps 6 points free on
    // each side.
    imageConstraints_.push_back(imageView_->centerXAnchor().constraintEqualTo(box.centerXAnchor()));
    imageConstraints_.push_back(imageView_->centerYAnchor().constraintEqualTo(box.centerYAnchor()));
    qvAlbumCellActivate(imageConstraints_);
}

// The generation moves on before the cancellation, so an answer given from within cancel() already
// counts as outdated. Clearing the thumbnail also brings back the empty-album icon.
void QVAlbumCell::prepareForReuse() {
    QVCell::prepareForReuse();
    ++metadataGeneration_;
    setMetadataOperation(nullptr);
    setTitle(std::nullopt);
    setAssetCount(std::nullopt);
    setThumbnail(nullptr);
}

// The name is shown at once. The thumbnail and count stay as they are until metadata arrives;
// prepareForReuse is what blanks them.
void QVAlbumCell::setAssetCollectionProvider(std::shared_ptr<QVAssetCollectionProvider> provider) {
    provider_ = std::move(provider);
    setTitle(provider_ ? std::optional<std::string>(provider_->name()) : std::nullopt);
    loadAlbumMetadata();
}

void QVAlbumCell::loadAlbumMetadata() {
    // The number is raised before the provider is asked, so an answer given during the call itself
    // carries the current generation and is accepted. With no provider, raising it still
    // invalidates a request that is under way.
    const std::uint64_t generation = ++metadataGeneration_;
    if (!provider_) {
        setMetadataOperation(nullptr);
        return;
    }
    // The request holds the cell weakly, so a row released while loading is not kept alive by its
    // callback.
    std::weak_ptr<pf::Object> weakCell = weak_from_this();
    auto operation = provider_->metadataWithSuccess(
        [weakCell, generation](std::shared_ptr<const QVAssetCollectionMetadata> metadata) {
            auto cell = std::static_pointer_cast<QVAlbumCell>(weakCell.lock());
            if (!cell || cell->metadataGeneration_ != generation || !metadata) return;
            cell->setThumbnail(metadata->thumbnail());
            cell->setAssetCount(metadata->assetCount());
        },
        [](const pf::Error& error) {
            MVLogError("Failed fetching album metadata: %s", error.description().c_str());
        });
    // A provider that answered at once, or runs its own work, returns nothing; an earlier request
    // is cancelled either way.
    setMetadataOperation(operation);
    // The operation is recorded before it starts, and the local pointer keeps it alive until then,
    // since the cell's own reference is weak.
    if (operation) operation->start();
}

// An operation that has already been released locks to null and needs no cancelling. Being handed
// the current operation again leaves it running.
void QVAlbumCell::setMetadataOperation(const std::shared_ptr<pf::Operation>& operation) {
    if (auto previous = metadataOperation_.lock(); previous && previous != operation) previous->cancel();
    metadataOperation_ = operation;
}

void QVAlbumCell::setThumbnail(std::shared_ptr<pf::Image> thumbnail) {
    thumbnail_ = std::move(thumbnail);
    updateImageView();
}

void QVAlbumCell::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    titleLabel_->setText(title_.value_or(std::string()));
}

// The test is for presence, not for value: a count of 0 still goes through the count string, while
// no count clears the label.
void QVAlbumCell::setAssetCount(std::optional<std::uint64_t> count) {
    assetCount_ = count;
    assetCountLabel_->setText(count ? qv_localizedCountString("%lu photos", *count) : std::string());
}

// The base class goes first because updateSelectionViewDisplay reads the state back from it;
// setSelected keeps the same order.
void QVAlbumCell::setHighlighted(bool highlighted) {
    QVCell::setHighlighted(highlighted);
    updateSelectionViewDisplay();
}

void QVAlbumCell::setSelected(bool selected) {
    QVCell::setSelected(selected);
    updateSelectionViewDisplay();
}

// Either state is enough for the lighter colour, so ending a highlight on a selected row leaves it
// light.
void QVAlbumCell::updateSelectionViewDisplay() {
    if (const auto& background = backgroundView())
        background->setBackgroundColor(isSelected() || isHighlighted() ? qv_rowBackgroundHighlightedColor()
                                                                       : qv_rowBackgroundColor());
}
