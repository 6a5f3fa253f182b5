#pragma once

#include <memory>
#include <set>

#include "app/feature/behaviors/QVUserInteraction.h"
#include "app/feature/behaviors/QVUserInteractionListener.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/Rect.h"
#include "platform/runtime/ClassDescription.h"

namespace pf {
class View;
}
class QVStateBarView;
class QVStateBarHidingBehavior;

// Told as soon as a fade of the bar starts.
class QVStateBarHidingBehaviorDelegate {
public:
    virtual ~QVStateBarHidingBehaviorDelegate() = default;
    virtual void stateBarHidingBehaviorDidHideStateBar(QVStateBarHidingBehavior& behavior) = 0;
    virtual void stateBarHidingBehaviorDidShowStateBar(QVStateBarHidingBehavior& behavior) = 0;
};

// Fades the state bar out while the user paints close to it: an open canvas interaction that
// touches the bar's hit area hides the whole bar, and the end of the last such interaction shows
// it again. Only the bar's own alpha changes; which items it shows stays. Main thread only.
class QVStateBarHidingBehavior : public pf::Object, public QVUserInteractionListener {
    PF_CLASS(QVStateBarHidingBehavior, pf::Object)
public:
    static constexpr double kFadeDuration = 0.2;

    static std::shared_ptr<QVStateBarHidingBehavior> make(std::shared_ptr<QVStateBarView> stateBar);

    // Began and changed interactions may hide the bar, ended ones may show it; other states are
    // ignored. The provider is not used.
    void handleUserInteraction(const QVUserInteraction& interaction, QVUserInteractionProvider& provider) override;

    // The bar's bounds inset by hitAreaInsets (negative insets enlarge it), in the bar's coordinates.
    pf::Rect hitAreaRect() const;
    // Raises (invalid argument) without a view.
    pf::Rect hitAreaInCoordinatesOfView(const pf::View* view) const;

    // Each does nothing when the bar already is (or is going) where it would send it.
    void hideStateBar();
    void showStateBar();
    // Yes when the bar's alpha is exactly 0.
    bool isStateBarHidden() const;

    const std::shared_ptr<QVStateBarView>& stateBar() const { return stateBar_; }
    void setStateBar(std::shared_ptr<QVStateBarView> stateBar) { stateBar_ = std::move(stateBar); }
    const std::set<pf::Uuid>& interactionsIntersectingHitArea() const { return interactionsIntersectingHitArea_; }
    pf::EdgeInsets hitAreaInsets() const { return hitAreaInsets_; }
    void setHitAreaInsets(pf::EdgeInsets insets) { hitAreaInsets_ = insets; }
    std::shared_ptr<QVStateBarHidingBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVStateBarHidingBehaviorDelegate>& delegate) { delegate_ = delegate; }

private:
    void hideStateIfNeededForInteraction(const QVUserInteraction& interaction);
    bool hasElementsIntersectingHitAreaForInteraction(const QVUserInteraction& interaction) const;
    void showStateBarIfNeededForInteraction(const QVUserInteraction& interaction);

    std::shared_ptr<QVStateBarView> stateBar_;
    std::set<pf::Uuid> interactionsIntersectingHitArea_;
    pf::EdgeInsets hitAreaInsets_;
    std::weak_ptr<QVStateBarHidingBehaviorDelegate> delegate_;
};
