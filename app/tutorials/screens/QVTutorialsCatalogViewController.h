#pragma once

#include <memory>

#include "app/foundation/views/QVViewController.h"
#include "app/tutorials/catalog/QVTutorialsCatalogView.h"
#include "app/tutorials/screens/QVTutorialHostController.h"
#include "app/tutorials/screens/QVTutorialPresenter.h"
#include "platform/runtime/ClassDescription.h"

namespace pf {
class ActivityIndicatorView;
}
class QVTutorialsCatalogViewController;
class QVUnseenTutorialsProvider;

class QVTutorialsCatalogViewControllerDelegate {
public:
    virtual ~QVTutorialsCatalogViewControllerDelegate() = default;
    virtual void tutorialsCatalogViewControllerDismiss(QVTutorialsCatalogViewController& controller) = 0;
};

// The screen of the settings menu that lists the tutorials: it fetches the catalog in the user's
// language (a spinner meanwhile), shows it in a QVTutorialsCatalogView and marks every tutorial of
// it as seen. A tapped tutorial is pushed onto the menu's navigation at its first slide, outside
// tutorial mode; when the presenter has dismissed it ("Practice Now"), the screen asks its delegate
// to close the catalog. A failed catalog shows the remote-resource alert, whose button pops the
// screen; a failed thumbnail shows it once per screen, and only while the screen is in a window.
// Below another screen of its stack it shows the menu's back button. Main thread only.
class QVTutorialsCatalogViewController : public QVViewController,
                                         public QVTutorialHostController,
                                         public QVTutorialPresenterDelegate,
                                         public QVTutorialsCatalogDataSource,
                                         public QVTutorialsCatalogViewDelegate {
    PF_CLASS(QVTutorialsCatalogViewController, pf::Object)
public:
    // Providers come from the default injector when not given.
    explicit QVTutorialsCatalogViewController(std::shared_ptr<QVTutorialsProvider> tutorialsProvider = nullptr,
                                              std::shared_ptr<QVUnseenTutorialsProvider> unseen = nullptr);
    ~QVTutorialsCatalogViewController() override;

    std::shared_ptr<QVTutorialsCatalogViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVTutorialsCatalogViewControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<QVTutorialsCatalog>& catalog() const { return catalog_; }
    void setCatalog(std::shared_ptr<QVTutorialsCatalog> catalog);
    const std::shared_ptr<QVTutorialPresenter>& tutorialPresenter() const { return tutorialPresenter_; }
    const std::shared_ptr<QVTutorialsCatalogView>& tutorialsCatalogView() const { return catalogView_; }
    const std::shared_ptr<pf::ActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
    bool displayedFailedToLoadResourcesAlert() const { return displayedFailedAlert_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void backPressed();

    // QVTutorialsCatalogDataSource.
    std::uint64_t numberOfTutorials() override;
    QVTutorialModelPtr tutorialForIndex(std::uint64_t index) override;
    // QVTutorialsCatalogViewDelegate.
    void tutorialsCatalogViewDidSelectTutorialAtIndex(QVTutorialsCatalogView& view, std::uint64_t index) override;
    void tutorialsCatalogViewFailedToLoadContent(QVTutorialsCatalogView& view, const std::optional<pf::Error>& error) override;
    // QVTutorialPresenterDelegate.
    void tutorialPresenterDidDismissTutorial(QVTutorialPresenter& presenter, QVTutorialViewController& tutorial) override;

private:
    std::shared_ptr<QVTutorialsCatalogViewController> self();
    void setupBackButton();
    void loadTutorials();
    void catalogArrived(std::shared_ptr<QVTutorialsCatalog> catalog, std::optional<pf::Error> error);
    void displayCatalogLoadingFailureAlert();

    std::weak_ptr<QVTutorialsCatalogViewControllerDelegate> delegate_;
    std::shared_ptr<QVTutorialsProvider> tutorialsProvider_;
    std::shared_ptr<QVUnseenTutorialsProvider> unseenTutorialsProvider_;
    std::shared_ptr<QVTutorialsCatalog> catalog_;
    std::shared_ptr<QVResourcesFetchReceipt> fetchReceipt_;
    std::shared_ptr<QVTutorialPresenter> tutorialPresenter_;
    std::shared_ptr<QVTutorialsCatalogView> catalogView_;
    std::shared_ptr<pf::ActivityIndicatorView> activityIndicatorView_;
    bool displayedFailedAlert_ = false;
};
