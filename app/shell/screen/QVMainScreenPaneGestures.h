#pragma once

#include <functional>
#include <memory>

namespace pf {
class PanGestureRecognizer;
class ScreenEdgePanGestureRecognizer;
class TapGestureRecognizer;
class View;
struct TraitCollection;
}  // namespace pf
class MVView;
class QVMainMenuView;

// The gestures that move the main screen's features pane. A single tap on the canvas toggles the
// pane, waiting for the canvas's double tap (which zooms) to fail; a drag from the right screen
// edge, or in a vertically compact layout a drag on the top bar instead, moves the pane, and the
// canvas's own pan waits for the edge drag to fail.
//
// Owned by the main screen (held by its editing roles' base); main thread only. The recognizers
// hold it weakly, since the canvas and the top bar may outlive it.
class QVMainScreenPaneGestures : public std::enable_shared_from_this<QVMainScreenPaneGestures> {
public:
    // The canvas, the features pane and the top bar, asked each time (none: not built yet).
    struct Views {
        std::function<std::shared_ptr<MVView>()> canvas;
        std::function<std::shared_ptr<QVMainMenuView>()> pane;
        std::function<std::shared_ptr<pf::View>()> topBar;
    };
    explicit QVMainScreenPaneGestures(Views views);

    void addSingleTapGestureRecognizer();
    void toggleOnSingleTap();
    void addMenuScreenEdgeMenuGestureRecognizer();
    void updateMenuGestureRecognizers(const pf::TraitCollection& traits);
    void addTopBarViewMenuGestureRecognizer();
    void removeTopBarViewMenuGestureRecognizer();
    // The canvas replaces its own recognizers when its content is set up: called afterwards so the
    // pane's gestures keep their precedence.
    void updateCanvasGestureDependencies();

    const std::shared_ptr<pf::TapGestureRecognizer>& singleTapRecognizer() const { return singleTapRecognizer_; }
    const std::shared_ptr<pf::ScreenEdgePanGestureRecognizer>& screenEdgePanRecognizer() const {
        return screenEdgePanRecognizer_;
    }
    const std::shared_ptr<pf::PanGestureRecognizer>& topBarPanRecognizer() const { return topBarPanRecognizer_; }

private:
    Views views_;
    std::shared_ptr<pf::TapGestureRecognizer> singleTapRecognizer_;
    std::shared_ptr<pf::ScreenEdgePanGestureRecognizer> screenEdgePanRecognizer_;
    std::shared_ptr<pf::PanGestureRecognizer> topBarPanRecognizer_;
};
