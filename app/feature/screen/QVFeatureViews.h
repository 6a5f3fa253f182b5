#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace pf {
class Screen;
class View;
class ViewController;
}  // namespace pf
class MVView;
class QVFeatureTopBarView;
class QVFeatureViewController;
class QVPlaybackDescriptionView;
class QVSliderIndicatorView;
class QVStateBarView;
class QVToolbarsViewController;
class QVTransparentView;
class QVTutorialModeBehavior;
class QVViewContainerBehavior;

// The views of a feature screen: the stacked containers, the top bar, the toolbars, the canvas,
// the state and tutorial bars (with the tutorial mode that drives the latter), the playback text
// and the slider indicator, each placed by constraints in its container.
//
// The screen owns it and stays the delegate of the bars, the toolbars and the canvas; setting a
// view or a bar here makes the screen its delegate and replaces the previous one in its container.
// It reads the screen's model, navigation state and output texture. Main thread only.
class QVFeatureViews {
public:
    explicit QVFeatureViews(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureViews(const QVFeatureViews&) = delete;
    QVFeatureViews& operator=(const QVFeatureViews&) = delete;

    // The screen the sizes of the bars are read for: the view's window's, else the main screen.
    static const pf::Screen& metricsScreen(const pf::View& view);

    // The stacked containers over the screen's root view; first in the build.
    void createContainers(std::size_t count);
    const std::shared_ptr<QVViewContainerBehavior>& containerBehavior() const { return containerBehavior_; }
    void addChildViewController(const std::shared_ptr<pf::ViewController>& child, std::size_t toContainer);
    void addSubview(const std::shared_ptr<pf::View>& view, std::size_t toContainer);
    std::shared_ptr<QVTransparentView> containerView(std::size_t index) const;

    // The build's view steps, in order.
    void buildTopBar();
    void buildToolbarsViewController();
    void buildMVView();
    void buildStateBar();
    void buildTutorialBar();
    void buildPlaybackDescriptionView();
    void createSliderIndicatorView();
    void createTutorialModeBehavior();

    const std::shared_ptr<QVFeatureTopBarView>& topBar() const { return topBar_; }
    const std::shared_ptr<QVToolbarsViewController>& toolbarsViewController() const { return toolbarsViewController_; }
    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    // The canvas, handed over for its release as the screen goes.
    std::shared_ptr<MVView> takeMvView() { return std::move(mvView_); }
    const std::shared_ptr<QVStateBarView>& stateBar() const { return stateBar_; }
    const std::shared_ptr<QVStateBarView>& tutorialBar() const { return tutorialBar_; }
    const std::shared_ptr<QVTutorialModeBehavior>& tutorialModeBehavior() const { return tutorialModeBehavior_; }
    const std::shared_ptr<QVPlaybackDescriptionView>& playbackDescriptionView() const {
        return playbackDescriptionView_;
    }
    const std::shared_ptr<QVSliderIndicatorView>& sliderIndicatorView() const { return sliderIndicatorView_; }
    void setMvView(std::shared_ptr<MVView> view);
    void setStateBar(std::shared_ptr<QVStateBarView> bar);
    void setTutorialBar(std::shared_ptr<QVStateBarView> bar);
    void setTopBar(std::shared_ptr<QVFeatureTopBarView> bar);
    void setToolbarsViewController(std::shared_ptr<QVToolbarsViewController> controller);

private:
    void placeSliderIndicatorView();

    QVFeatureViewController& screen_;
    std::shared_ptr<QVViewContainerBehavior> containerBehavior_;
    std::shared_ptr<QVFeatureTopBarView> topBar_;
    std::shared_ptr<QVToolbarsViewController> toolbarsViewController_;
    std::shared_ptr<MVView> mvView_;
    std::shared_ptr<QVStateBarView> stateBar_;
    std::shared_ptr<QVStateBarView> tutorialBar_;
    std::shared_ptr<QVTutorialModeBehavior> tutorialModeBehavior_;
    std::shared_ptr<QVPlaybackDescriptionView> playbackDescriptionView_;
    std::shared_ptr<QVSliderIndicatorView> sliderIndicatorView_;
};
