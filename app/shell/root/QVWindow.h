#pragma once

#include <memory>

#include "app/foundation/appearance/QVSplitScreenMode.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/views/Window.h"

// The application's only window. It reports its own life on the event bus as
// QVWindowLifecycleEvents: created, destroyed, made key, and changes of its frame (seen in its
// layout pass), of its traits and of its split-screen mode. The platform has a single window and
// no other window takes the key status, so "resign key" is never posted.
class QVWindow : public pf::Window {
public:
    static std::shared_ptr<QVWindow> make(std::shared_ptr<pf::Screen> screen = nullptr);
    explicit QVWindow(std::shared_ptr<pf::Screen> screen = nullptr);
    ~QVWindow() override;

    const pf::Rect& lastPostedFrame() const { return lastPostedFrame_; }
    QVSplitScreenMode lastPostedSplitScreenMode() const { return lastPostedSplitScreenMode_; }

    // Shows the window as the platform's does, then reports that it became key.
    void makeKeyAndVisible();

    void layoutSubviews() override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    // Posts a frame change when the frame differs from the last one posted, and then a split-screen
    // mode change when the mode differs too; an unchanged frame posts nothing.
    void postPreLayoutEvents();

private:
    void setup();

    pf::Rect lastPostedFrame_ = pf::Rect::zero();
    QVSplitScreenMode lastPostedSplitScreenMode_;
};
