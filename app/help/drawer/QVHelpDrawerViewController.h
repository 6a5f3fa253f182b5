#pragma once

#include <memory>
#include <optional>

#include "app/feature/model/QVHelpTopic.h"
#include "app/foundation/views/QVViewController.h"
#include "app/help/views/QVHelpViewController.h"
#include "app/library/drawer/QVDrawerView.h"
#include "platform/ui/input/GestureRecognizer.h"

class QVFeature;

// What the help drawer tells its owner (the help drawer behaviour). All optional.
class QVHelpDrawerViewControllerDelegate {
public:
    virtual ~QVHelpDrawerViewControllerDelegate() = default;
    virtual void helpDrawerHandleTapped() {}
    virtual void helpDrawerDidBeginPanning() {}
    virtual void helpDrawerDidEndPanning() {}
    virtual void helpDrawerDidEndPanningAnimation() {}
};

// The sliding drawer that holds a feature's help: a QVDrawerView attached at the top (at the left
// under a compact vertical size class), sliding open and closed in 0.5 s. The help content
// (QVHelpViewController) exists only while the drawer can be seen: it is made when an opening or
// a drag starts and dropped when a close finishes or a drag comes to rest closed, so a closed
// drawer holds no help view, cells, pictures or players. Pans attached elsewhere reach the drawer
// through helpDrawerDidPan. Main thread only.
class QVHelpDrawerViewController : public QVViewController, public QVDrawerViewDelegate {
public:
    static constexpr double kSlidingAnimationDuration = 0.5;

    static std::shared_ptr<QVHelpDrawerViewController> initWithModel(std::shared_ptr<QVFeature> model);
    QVHelpDrawerViewController() = default;

    const std::shared_ptr<QVFeature>& model() const { return model_; }
    const std::shared_ptr<QVDrawerView>& helpDrawerView() const { return helpDrawerView_; }
    const std::shared_ptr<QVHelpViewController>& helpViewController() const { return helpViewController_; }
    const std::optional<QVHelpTopic>& helpTopic() const { return helpTopic_; }
    // Handed to the content when there is some; otherwise kept for the next content.
    void setHelpTopic(std::optional<QVHelpTopic> topic);
    bool isHelpDrawerEnabled() const { return helpDrawerEnabled_; }
    // The drawer's own recognizers (its handle).
    void setHelpDrawerEnabled(bool enabled);
    std::shared_ptr<QVHelpDrawerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVHelpDrawerViewControllerDelegate>& delegate) { delegate_ = delegate; }
    double handleHeight() const;
    QVDrawerViewState drawerState() const;
    double helpDrawerSlidingAnimationDuration() const { return kSlidingAnimationDuration; }

    void prepareToOpenHelpDrawer();
    void openHelpDrawer();
    // The content goes when the slide has finished; an interrupted close keeps it.
    void closeHelpDrawer();
    void helpDrawerDidPan(pf::GestureRecognizer& recognizer);
    void createHelpViewControllerIfNeeded();
    void destroyHelpViewControllerIfNeeded();
    void updateHelpDrawerOrientation();

    void loadView() override;
    void viewDidLoad() override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;

    // QVDrawerViewDelegate.
    void drawerViewHandleTapped(QVDrawerView&) override;
    void drawerViewDidBeginPanning(QVDrawerView&) override;
    void drawerViewDidEndPanning(QVDrawerView&) override;
    void drawerViewDidEndPanningAnimation(QVDrawerView&) override;

private:
    void createHelpDrawer();

    std::shared_ptr<QVFeature> model_;
    std::shared_ptr<QVDrawerView> helpDrawerView_;
    std::shared_ptr<QVHelpViewController> helpViewController_;
    std::optional<QVHelpTopic> helpTopic_;
    bool helpDrawerEnabled_ = true;
    std::weak_ptr<QVHelpDrawerViewControllerDelegate> delegate_;
};
