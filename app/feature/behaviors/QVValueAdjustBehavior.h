#pragma once

#include <memory>

#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "app/feature/behaviors/QVFeatureItemObjectProvider.h"
#include "app/feature/model/QVHelpTopic.h"
#include "app/help/topics/QVHelpTopicProvider.h"
#include "platform/graphics/Point.h"
#include "platform/ui/input/GestureRecognizer.h"

class QVFeatureItem;
namespace pf {
class PanGestureRecognizer;
class View;
}  // namespace pf

class QVValueAdjustBehaviorDelegate : public QVFeatureItemObjectProvider {
public:
    // The item a drag starting now adjusts.
    virtual std::shared_ptr<QVFeatureItem> itemAffectedByValueAdjust() = 0;
    // The item's target value was just written.
    virtual void itemAdjustedToValue(const std::shared_ptr<QVFeatureItem>& item, double value) = 0;
    virtual void itemAdjustBegan(const std::shared_ptr<QVFeatureItem>& item) = 0;
    virtual void itemAdjustEnded(const std::shared_ptr<QVFeatureItem>& item) = 0;
};

// Adjusts the value of the selected adjustable item by a one-finger drag anywhere on the canvas.
// Every increment of the drag becomes a step of the item's target value: a horizontal drag across
// the whole canvas width moves it through its whole range, a vertical drag across the whole
// height through a tenth of it (upward raises), and oblique increments blend the two smoothly by
// their angle. As the active behaviour of a screen it names the tool help topic. Main thread only.
class QVValueAdjustBehavior : public pf::Object, public QVFeatureInteractionProvider, public QVHelpTopicProvider {
    PF_CLASS(QVValueAdjustBehavior, pf::Object)
public:
    // The pan recognizer is made disabled and added to the canvas; the interaction switch enables
    // it. Destroying the behaviour removes it from the canvas.
    static std::shared_ptr<QVValueAdjustBehavior> make(const std::shared_ptr<pf::View>& mvView);
    explicit QVValueAdjustBehavior(std::shared_ptr<pf::View> mvView);
    ~QVValueAdjustBehavior();
    QVValueAdjustBehavior(const QVValueAdjustBehavior&) = delete;
    QVValueAdjustBehavior& operator=(const QVValueAdjustBehavior&) = delete;

    void setDelegate(const std::shared_ptr<QVValueAdjustBehaviorDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<QVValueAdjustBehaviorDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<pf::View>& mvView() const { return mvView_; }
    const std::shared_ptr<pf::PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    const std::shared_ptr<QVFeatureItem>& affectedItem() const { return affectedItem_; }
    // While the behaviour owns the canvas, help explains the tools.
    std::optional<QVHelpTopic> helpTopic() const override;

    // Made on first use and the same afterwards: navigation mode 3 (the canvas keeps its
    // two-finger pan and pinch) with the behaviour's pan recognizer as its only recognizer.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;
    static void describe(pf::ClassDescription<QVValueAdjustBehavior>& d) { qv_describeInteraction(d); }

    // The drag state machine, given the recognizer's state and its translation in the canvas
    // since the last callback (the recognizer's action resets it after reading).
    void mvViewPanned(pf::GestureRecognizerState state, pf::Point translation);
    // The value step of one increment of the drag.
    double deltaToApplyForTranslation(pf::Point translation) const;
    // The horizontal (x) and vertical (y) weights of an increment.
    static pf::Point dynamicFactorForTranslation(pf::Point translation);
    // Applies one step to the affected item's target, reports it to the delegate and the bus.
    void updateImageProcessorWithDelta(double delta);

private:
    void setupGestureRecognizersForMVView();
    void applyStep(pf::Point translation);
    void endAdjust();

    std::shared_ptr<pf::View> mvView_;
    std::shared_ptr<pf::PanGestureRecognizer> pan_;
    std::weak_ptr<QVValueAdjustBehaviorDelegate> delegate_;
    std::shared_ptr<QVFeatureItem> affectedItem_;
    mutable std::shared_ptr<QVFeatureInteraction> interaction_;
};
