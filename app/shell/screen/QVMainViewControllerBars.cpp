#include "app/shell/screen/QVMainViewController.h"

#include "MVKit/MVLogger.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "platform/foundation/DispatchQueue.h"

// What the main screen's bars ask of it: the top bar's buttons, and the toolbars' photos, feature
// tiles and categories.

namespace {

// The photos category the photo drawer is built for: the class itself, as the drawer finds it.
bool isMainScreenPhotosCategory(const QVFeatureItemCollectionPtr& category) {
    return category && &category->objectClass() == &QVFeaturePhotosCategory::staticClass();
}

QVFeatureItemCollectionPtr mainScreenPhotosCategory(const QVFeature& model) {
    for (const auto& category : model.categories())
        if (isMainScreenPhotosCategory(category)) return category;
    return nullptr;
}
}  // namespace

// --- The top bar.

void QVMainViewController::mainTopBarView(QVMainTopBarView&, QVMainTopBarButton buttonPressed) {
    switch (buttonPressed) {
        case QVMainTopBarButtonProduct:
            QVEventBus::post(QVButtonPressedEvent::buttonSelected("Quarvel"));
            // While the share screen is open the button only closes it.
            if (exportViewController_) {
                closeExportViewController();
                break;
            }
            openQuarvelMenu();
            break;
        case QVMainTopBarButtonCamera:
            closeExportViewController();
            QVEventBus::post(QVButtonPressedEvent::buttonSelected("Camera"));
            if (photoDrawerBehavior_) {
                // The camera is a section of the drawer, which shows with the photos category.
                if (photoDrawerBehavior_->isHidden())
                    if (auto photos = mainScreenPhotosCategory(*model_))
                        toolbarsViewController_->selectItem(photos, false, true);
                photoDrawerBehavior_->openCamera();
            }
            break;
        case QVMainTopBarButtonShare:
            QVEventBus::post(QVButtonPressedEvent::buttonSelected("Share"));
            toggleQuarvelExport();
            break;
        case QVMainTopBarButtonMenu:
            QVEventBus::post(QVButtonPressedEvent::buttonSelected("Menu"));
            if (exportViewController_)
                closeExportViewController();
            else
                mainMenu_->toggleStateWithCompletion();
            break;
        default:
            closeExportViewController();
            break;
    }
}

// --- The toolbars.

void QVMainViewController::toolbarViewControllerDidSelectItem(QVToolbarsViewController& toolbars,
                                                              const QVFeatureItemPtr& item) {
    if (!item) return;
    if (auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item)) {
        if (!photo->assetFront()) return;
        loadAsset(photo->assetFront(), true);
        showUnsavedSessionsMessageIfNeeded();
        return;
    }
    openFeatureOfTile(toolbars, *item);
}

void QVMainViewController::openFeatureOfTile(QVToolbarsViewController& toolbars, const QVFeatureItem& item) {
    // A feature tile is a shortcut to the features pane's row of the same feature: its key is the
    // feature's short name ("Crop", "Adjust"). It does not stay selected: the tile is a button,
    // and the main screen shows it unselected when the feature screen closes.
    const auto type = QVFeatureType::enumFromJSONValue(pf::Value("QVFeatureType" + item.key()));
    if (auto category = toolbars.categoryBar() ? toolbars.categoryBar()->selectedCategory() : nullptr) {
        std::weak_ptr<QVToolbarsViewController> weakToolbars = toolbarsViewController_;
        // The toolbar is still inside its selection when it tells of it: the tile is cleared once
        // that has ended.
        pf::DispatchQueue::main()->async([weakToolbars, category] {
            if (auto strong = weakToolbars.lock()) strong->deselectSelectedSubitemInItemCollection(category, false);
        });
    }
    if (!type) {
        MVLogError("The main screen's tile %s names no feature", item.key().c_str());
        return;
    }
    if (session()) presentFeature(*type);
}

void QVMainViewController::toolbarViewControllerWillDeselectCategory(QVToolbarsViewController&,
                                                                    const QVFeatureItemCollectionPtr& category) {
    if (photoDrawerBehavior_ && isMainScreenPhotosCategory(category)) photoDrawerBehavior_->hidePhotoDrawer();
}

void QVMainViewController::toolbarViewControllerDidSelectCategory(QVToolbarsViewController&,
                                                                 const QVFeatureItemCollectionPtr& category) {
    if (!photoDrawerBehavior_) return;
    if (isMainScreenPhotosCategory(category))
        photoDrawerBehavior_->showPhotoDrawer();
    else
        photoDrawerBehavior_->hidePhotoDrawer();
}

void QVMainViewController::toolbarViewControllerDidLongPressItem(QVToolbarsViewController&,
                                                                 const QVFeatureItemPtr& item) {
    if (auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item))
        showSessionActionSheetIfNeeded(photo->assetFront());
}

void QVMainViewController::toolbarViewControllerDidChangeItemCollectionContent(QVToolbarsViewController&,
                                                                               const QVFeatureItemCollectionPtr&) {
    selectAndScrollToCurrentPhoto(false);
}
