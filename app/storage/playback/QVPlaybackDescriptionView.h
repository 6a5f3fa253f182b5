#pragma once

#include <memory>
#include <string>

#include "app/foundation/views/QVViewUtilities.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/ui/widgets/Label.h"

class QVTimer;

// A small translucent label over the canvas that shows an undo or redo description: it fades in
// over 0.25 s, stays for the given time and fades out over 0.25 s. Showing again while visible
// changes the text at once and restarts the hold; the view hugs its text with 16 points a side
// and is 33 points high.
class QVPlaybackDescriptionView : public QVTransparentView {
    PF_CLASS(QVPlaybackDescriptionView, QVTransparentView)
public:
    static constexpr double fadeDuration = 0.25;
    static constexpr double horizontalInset = 16;
    static constexpr double height = 33;

    static std::shared_ptr<QVPlaybackDescriptionView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVPlaybackDescriptionView(const pf::Rect& frame = pf::Rect::zero());
    ~QVPlaybackDescriptionView() override;
    void setup();

    void showWithDescription(const std::string& description, double duration);
    pf::Size intrinsicContentSize() const override;
    void timerCallback();

    const std::shared_ptr<pf::Label>& label() const { return label_; }
    const std::shared_ptr<QVTimer>& timer() const { return timer_; }

    static void describe(pf::ClassDescription<QVPlaybackDescriptionView>& d);

private:
    std::shared_ptr<pf::Label> label_;
    std::shared_ptr<QVTimer> timer_;
};
