#pragma once

#include <memory>

#include "app/feature/behaviors/QVDrawerBehavior.h"
#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "platform/runtime/ClassDescription.h"

namespace pf {
class TextView;
class View;
class VisualEffectView;
}  // namespace pf

// Editing text in place over the canvas with one text view. The behaviour is two things the
// feature screen framework knows: a drawer behaviour, listed in the screen's drawer mutex, so that
// editing and the photo drawer, help drawer and colour picker exclude one another; and an
// interaction provider, made active by the screen's interaction behaviour to start editing and
// set back to none to end it.
//
// Activation (only while drawer interaction is enabled) marks the interaction in progress, shows
// the text view and makes it first responder, which raises the keyboard with its accessory
// toolbar; resignation takes the keyboard down, hides the view and ends the interaction. While
// editing, the canvas neither pans nor zooms (navigation mode 4, no recognizers). While drawer
// interaction is disabled the behaviour offers no interaction at all.
//
// Main thread only.
class QVTextEditBehavior : public pf::Object, public QVDrawerBehavior, public QVFeatureInteractionProvider {
    PF_CLASS(QVTextEditBehavior, pf::Object)
public:
    // The canvas navigation mode while editing: no pan, no pinch, no double-tap zoom.
    static constexpr unsigned kEditingNavigationMode = 4;

    // The text view is required (parameter assertion); it is left as it is (hidden or not). Drawer
    // interaction starts enabled.
    static std::shared_ptr<QVTextEditBehavior> make(std::shared_ptr<pf::TextView> textView);
    explicit QVTextEditBehavior(std::shared_ptr<pf::TextView> textView);

    const std::shared_ptr<pf::TextView>& textView() const { return textView_; }

    // QVFeatureInteractionProvider. The interaction is made on the first read, whatever the flag,
    // and the same object is answered from then on; none while drawer interaction is disabled.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;
    void activateInteraction() override;
    void resignInteraction() override;

    // QVDrawerBehavior. Both flags are observable.
    bool isDrawerInteractionEnabled() const override { return drawerInteractionEnabled_; }
    void setDrawerInteractionEnabled(bool enabled) override;
    bool isDrawerInteractionInProgress() const override { return drawerInteractionInProgress_; }
    void setDrawerInteractionInProgress(bool inProgress);

    static void describe(pf::ClassDescription<QVTextEditBehavior>& d);

private:
    std::shared_ptr<pf::TextView> textView_;
    mutable std::shared_ptr<QVFeatureInteraction> interaction_;
    bool drawerInteractionEnabled_ = true;
    bool drawerInteractionInProgress_ = false;
};

// The text edit behaviour of the vector-text screens: a dark blur covers a parent view (the layer
// under the editor) for as long as the text is edited. The overlay is the parent's topmost subview
// when made, pinned to its four edges, and leaves the parent with the behaviour.
class QVVGTextEditBehavior : public QVTextEditBehavior {
    PF_CLASS(QVVGTextEditBehavior, QVTextEditBehavior)
public:
    // Both are required (parameter assertions).
    static std::shared_ptr<QVVGTextEditBehavior> make(std::shared_ptr<pf::TextView> textView,
                                                      const std::shared_ptr<pf::View>& parentView);
    QVVGTextEditBehavior(std::shared_ptr<pf::TextView> textView, const std::shared_ptr<pf::View>& parentView);
    ~QVVGTextEditBehavior() override;

    const std::shared_ptr<pf::VisualEffectView>& overlayView() const { return overlayView_; }

    // Shows the overlay after the base's activation; nothing while drawer interaction is disabled.
    void activateInteraction() override;
    // Drawer interaction must be enabled (parameter assertion); hides the overlay after the base.
    void resignInteraction() override;

private:
    std::shared_ptr<pf::VisualEffectView> overlayView_;
};
