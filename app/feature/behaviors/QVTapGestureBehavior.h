#pragma once

#include <memory>
#include <vector>

#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "platform/graphics/Point.h"

namespace pf {
class GestureRecognizer;
class TapGestureRecognizer;
}  // namespace pf
class MVView;
class QVTapGestureBehavior;

class QVTapGestureDelegate {
public:
    virtual ~QVTapGestureDelegate() = default;
    // One location per touch, in content coordinates.
    virtual void tapBehavior(QVTapGestureBehavior& behavior, const std::vector<pf::Point>& locations) = 0;
};

// Reports taps of a fixed number of fingers on the canvas, in content coordinates. Its recognizer
// is added to the canvas once, disabled; the interaction switch enables it while the behaviour owns
// the canvas.
class QVTapGestureBehavior : public pf::Object, public QVFeatureInteractionProvider {
    PF_CLASS(QVTapGestureBehavior, pf::Object)
public:
    // Raises (invalid argument) for a number of touches outside 1 to 10.
    static std::shared_ptr<QVTapGestureBehavior> make(std::shared_ptr<MVView> mvView, unsigned numberOfTouches = 1);

    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    const std::shared_ptr<pf::TapGestureRecognizer>& tapRecognizer() const { return tapRecognizer_; }
    unsigned numberOfTouches() const;
    std::shared_ptr<QVTapGestureDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVTapGestureDelegate>& delegate) { delegate_ = delegate; }

    // Navigation mode 0 and the tap recognizer; a new value on every call.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;

    void didTap(pf::GestureRecognizer& recognizer);
    std::vector<pf::Point> tapLocationsInContentCoordinatesForRecognizer(const pf::GestureRecognizer& recognizer) const;
    pf::Point locationInContentCoordinatesOfTouch(std::size_t touch, const pf::GestureRecognizer& recognizer) const;

    static void describe(pf::ClassDescription<QVTapGestureBehavior>& d) { qv_describeInteraction(d); }

    // Made only by make(): a behaviour without a canvas is of no use.
    struct Passkey {
        explicit Passkey() = default;
    };
    explicit QVTapGestureBehavior(Passkey) {}

private:
    void setupWithNumberOfTouches(unsigned numberOfTouches);

    std::shared_ptr<MVView> mvView_;
    std::shared_ptr<pf::TapGestureRecognizer> tapRecognizer_;
    std::weak_ptr<QVTapGestureDelegate> delegate_;
};
