#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/library/grid/QVPhotosViewController.h"

class MVImageLoader;
class QVProject;
class QVSavedProjects;
class QVUnsavedProjects;
namespace pf {
class AlertAction;
class BarButtonItem;
class Button;
class Font;
}  // namespace pf

// One level of the photo drawer's stack: the album list at the root, an album's photos above it,
// or one of the two session albums (the unsaved and the saved editing sessions). It adds the
// drawer's navigation bar (its own back button, the title, Select/Cancel) and, on a session album,
// a selection mode: the user marks sessions and saves them (unsaved sessions only) or deletes them
// from the toolbar, each acting on the selection or, with nothing selected, on every session of
// the album. Deleting asks first; the sessions it deletes are the ones covered when Delete was
// pressed. While selecting, the level cannot be left by the back button or the edge swipe.
class QVPhotoDrawerPhotosViewController : public QVPhotosViewController {
public:
    // The image loader and both session lists come from the default injector.
    static std::shared_ptr<QVPhotoDrawerPhotosViewController> make(QVCategory category,
                                                                   std::vector<std::shared_ptr<pf::Object>> providers);
    QVPhotoDrawerPhotosViewController(QVCategory category, std::vector<std::shared_ptr<pf::Object>> providers,
                                      std::shared_ptr<MVImageLoader> imageLoader,
                                      std::shared_ptr<QVUnsavedProjects> unsavedProjects,
                                      std::shared_ptr<QVSavedProjects> savedProjects);
    ~QVPhotoDrawerPhotosViewController() override;

    const std::optional<std::string>& originalTitle() const { return originalTitle_; }
    const std::shared_ptr<pf::Button>& saveButton() const { return saveButton_; }
    const std::shared_ptr<pf::Button>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<pf::BarButtonItem>& selectButton() const { return selectButton_; }
    const std::shared_ptr<pf::BarButtonItem>& cancelButton() const { return cancelButton_; }
    // Null on the root level.
    const std::shared_ptr<pf::BarButtonItem>& backButton() const { return backButton_; }
    bool inProjectsSelectionMode() const { return inProjectsSelectionMode_; }
    void setInProjectsSelectionMode(bool inMode);

    // A level over the unsaved or the saved sessions.
    bool isUnsavedProjectsAlbum() const;
    bool isSavedProjectsAlbum() const;
    bool shouldShowSelectButton() const;
    // The previous level's title, or "Back" when it is longer than 7 characters; none on the root.
    std::optional<std::string> backButtonTitle() const;
    // What Save and Delete act on: the selected sessions, else every session of the level.
    std::vector<std::shared_ptr<QVProject>> selectedProjects() const;
    // The sessions among the assets, in order: a session as itself, any other asset as the edited
    // project that stands for it.
    static std::vector<std::shared_ptr<QVProject>> projectsOfAssets(
        const std::vector<std::shared_ptr<pf::Object>>& assets);

    // Actions of the bar buttons.
    void selectPressed();
    void cancelPressed();
    void savePressed();
    void deletePressed();
    void backPressed();

    void viewDidLoad() override;
    void viewWillTransitionToSize(pf::Size size,
                                  const std::shared_ptr<pf::TransitionCoordinator>& coordinator) override;
    void setAllowsMultipleSelection(bool allows) override;

    void selectorViewDidSelectItemAtIndexPath(QVSelectorView& view, pf::IndexPath path) override;
    void selectorViewDidDeselectItemAtIndexPath(QVSelectorView& view, pf::IndexPath path) override;
    std::optional<bool> selectorViewShouldSelectItemAtIndexPath(QVSelectorView& view, pf::IndexPath path) override;
    std::optional<bool> selectorViewShouldHighlightItemAtIndexPath(QVSelectorView& view, pf::IndexPath path) override;
    void selectorViewContentDidChange(QVSelectorView& view) override;

protected:
    void setDataSource(std::shared_ptr<QVPhotosDataSource> dataSource) override;

private:
    std::shared_ptr<pf::Object> sessionsCollection() const;
    void buildRightNavigationBarButtonItems();
    void buildBackNavigationBarButton();
    void showSelectButtonIfNeeded();
    void showSelectButton();
    void hideSelectButton();
    void showCancelButton();
    std::shared_ptr<pf::BarButtonItem> navigationButtonWithTitle(const std::string& title,
                                                                 void (QVPhotoDrawerPhotosViewController::*action)());
    void setupTitleAttributesForButton(pf::Button& button) const;
    void updateNavigationBar();
    void updateBackNavigationButtonVisibility();
    void updateNavigationTitle();
    void setupToolbarIfNeeded();
    std::shared_ptr<pf::Button> buttonForTitles(const std::vector<std::string>& titles, const std::string& imageName,
                                                void (QVPhotoDrawerPhotosViewController::*action)());
    std::shared_ptr<pf::Button> buttonWithImageName(const std::string& imageName) const;
    void updateToolbarItems();
    void updateProjectSelectionAvailability();
    void updateNavigationBarLayout();
    void updateNavigationBarBackButton();
    void layOutBackButton(pf::Button& button) const;
    void deleteProjects(const std::vector<std::shared_ptr<QVProject>>& projects);
    void askUserConfirmationWithTitle(const std::string& title, const std::string& message,
                                      std::shared_ptr<pf::AlertAction> action);

    std::shared_ptr<MVImageLoader> imageLoader_;
    std::shared_ptr<QVUnsavedProjects> unsavedProjects_;
    std::shared_ptr<QVSavedProjects> savedProjects_;
    std::optional<std::string> originalTitle_;
    std::shared_ptr<pf::Button> saveButton_, deleteButton_;
    std::shared_ptr<pf::BarButtonItem> selectButton_, cancelButton_, backButton_;
    bool inProjectsSelectionMode_ = false;
};
