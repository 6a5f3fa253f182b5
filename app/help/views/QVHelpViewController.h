#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/feature/model/QVHelpTopic.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "app/foundation/views/QVViewController.h"
#include "app/help/documents/QVHelpDocument.h"
#include "app/help/views/QVHelpView.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"

class QVFeature;
class QVHelpRemoteResourcesProvider;
class QVStorageManager;

// Maps a help document onto the help view: its sections and items, each item shown by the cell
// class of its kind (text, picture, clip, slideshow), resource cells given the help media
// provider. A missing document shows nothing.
class QVHelpDataSource : public QVHelpViewDataSource {
public:
    // The provider comes from the default injector when none is given.
    QVHelpDataSource(std::shared_ptr<QVHelpDocument> document, std::shared_ptr<QVFeature> feature,
                     std::shared_ptr<QVResourcesProvider> resourcesProvider = nullptr);

    const std::shared_ptr<QVHelpDocument>& helpDocument() const { return helpDocument_; }
    const std::shared_ptr<QVFeature>& feature() const { return feature_; }
    const std::shared_ptr<QVResourcesProvider>& resourcesProvider() const { return resourcesProvider_; }

    std::shared_ptr<QVHelpSection> helpSectionAtIndex(long index) const;
    std::shared_ptr<QVHelpItem> helpItemAtIndexPath(pf::IndexPath path) const;
    static const pf::Class& cellClassForHelpItem(const QVHelpItem& item);

    long numberOfSections() override;
    long numberOfItemsInSection(long section) override;
    std::vector<const pf::Class*> cellClassesForHelpView() override;
    const pf::Class& cellClassForIndexPath(pf::IndexPath path) override;
    void prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) override;
    std::optional<std::string> textForIndexPath(pf::IndexPath path) override;

private:
    std::shared_ptr<QVHelpDocument> helpDocument_;
    std::shared_ptr<QVFeature> feature_;
    std::shared_ptr<QVResourcesProvider> resourcesProvider_;
};

// The content of the help drawer: a feature's help document in a help view, laid out for the
// container (horizontal only on large screens wider than high), scrolled to the requested topic's
// section. When media fail to download it shows the "remote resource downloading failed" alert;
// when a medium's own file is at fault (a clip that does not play, a picture that does not
// decode, a shipped file missing) an alert that names the file and says so instead. Either comes
// at most once in two hours across features and launches (the time of the last alert is kept
// under "HelpDrawer.TimeOfLastDisplayedAlert", measured on the shared clock), and only while its
// view is in a window. Returning to the foreground reloads the boxes. Main thread only.
class QVHelpViewController : public QVViewController, public QVHelpViewDelegate {
public:
    static constexpr double kAlertInterval = 7200;

    // The store and the media provider come from the default injector when none is given.
    static std::shared_ptr<QVHelpViewController> initWithFeature(
        std::shared_ptr<QVFeature> feature, std::shared_ptr<QVStorageManager> storage = nullptr,
        std::shared_ptr<QVResourcesProvider> resourcesProvider = nullptr);
    QVHelpViewController() = default;

    const std::shared_ptr<QVFeature>& feature() const { return feature_; }
    const std::optional<QVHelpTopic>& requestedTopic() const { return requestedTopic_; }
    // Shows the topic's section at once (when the view is loaded).
    void setRequestedTopic(std::optional<QVHelpTopic> topic);
    const std::shared_ptr<QVHelpView>& helpView() const { return helpView_; }
    // Loaded on first use; none when the feature names no document or it does not load.
    std::shared_ptr<QVHelpDocument> helpDocument();
    std::shared_ptr<QVHelpDataSource> helpDataSource();
    const std::shared_ptr<QVStorageManager>& storageManager() const { return storageManager_; }

    void showSectionForTopic(const std::optional<QVHelpTopic>& topic);
    void showSection(const std::shared_ptr<QVHelpSection>& section);
    QVHelpViewLayout helpViewLayoutForContainerSize(pf::Size size) const;
    static bool isHorizontalLayoutAllowed();

    bool shouldDisplayResourceLoadingFailureAlert();
    // The alert for the failure: the download alert, or the one naming the file at fault.
    void displayResourceLoadingFailureAlert(const std::optional<pf::Error>& error = std::nullopt);
    // The words for a medium whose own file is at fault rather than the network ("The help clip
    // “drag.mp4” is damaged and cannot be played."), found along the error's underlying errors;
    // none for a failed download or a failure that says nothing.
    static std::optional<std::string> unusableMediumMessageForError(const std::optional<pf::Error>& error);
    // The wall-clock date that the shared clock gives now.
    static pf::Date currentDate();

    void observeLifecycleEvents();
    void handleLifecycleEvent(const std::shared_ptr<QVAppLifecycleEvent>& event);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillTransitionToSize(pf::Size size, const std::shared_ptr<pf::TransitionCoordinator>& coordinator) override;

    void helpViewFailedToLoadContentWithError(QVHelpView& view, const std::optional<pf::Error>& error) override;

private:
    std::shared_ptr<QVFeature> feature_;
    std::optional<QVHelpTopic> requestedTopic_;
    std::shared_ptr<QVHelpView> helpView_;
    std::shared_ptr<QVHelpDocument> helpDocument_;
    bool helpDocumentLoaded_ = false;
    std::shared_ptr<QVHelpDataSource> helpDataSource_;
    std::shared_ptr<QVStorageManager> storageManager_;
    std::shared_ptr<QVResourcesProvider> resourcesProvider_;
};
