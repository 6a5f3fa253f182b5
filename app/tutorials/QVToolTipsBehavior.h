#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/foundation/appearance/QVPalette.h"
#include "app/tutorials/QVToolTipContext.h"
#include "app/tutorials/QVToolTipView.h"

class QVFeature;
class QVToolTipsSettings;

// The model of "QVToolTipsCommon": the hide signal that every screen's tips share.
class QVToolTipsCommon : public pf::Model {
    PF_CLASS(QVToolTipsCommon, pf::Model)
public:
    PF_READONLY_PROPERTY(std::shared_ptr<QVSignal>, hideSignal, HideSignal)

    static void describe(pf::ClassDescription<QVToolTipsCommon>& d);
};

// The tool tips of one screen (the main screen or a feature screen). It arms the common hide
// signal, keeps the contexts of "QVToolTips" that belong to the screen's feature (their
// `belongsInFeature` holds for the feature model) and are not disabled, and starts them; then it
// shows at most one tip at a time in the presentation view, coloured after the feature's category.
// While the settings say tool tips are off, no context starts and every show is refused; the
// common hide signal is armed all the same. The common hide signal hides the tip the screen showed
// before the event that strikes it, never one that event brought (a screen's appearance, which
// the signal hears too, shows the tip that waits for it).
//
// A `belongsInFeature` that reads a property the feature model lacks is a configuration error: it
// is logged with the tip's key and that tip is left out. Every "Tool Tip" hidden event on the bus,
// from whichever screen, makes the behaviour forget its tip view.
class QVToolTipsBehavior : public pf::Object, public QVSignalDelegate, public QVToolTipContextDelegate {
    PF_CLASS(QVToolTipsBehavior, pf::Object)
public:
    static constexpr const char* kToolTipsModelName = "QVToolTips";
    static constexpr const char* kToolTipsCommonModelName = "QVToolTipsCommon";

    static std::shared_ptr<QVToolTipsBehavior> initWithModel(const std::shared_ptr<QVFeature>& model,
                                                             const std::shared_ptr<pf::View>& presentationView);

    void setupCommons();
    void setupForFeature(const std::shared_ptr<QVFeature>& model);
    // The contexts of "QVToolTips" (those that read), fresh on every call; empty when the file
    // cannot be read (logged).
    static std::vector<std::shared_ptr<QVToolTipContext>> readToolTips();
    static std::shared_ptr<QVToolTipsCommon> readToolTipsCommon();

    // While work the user waits for runs (an accept rendering its result), the tips yield to its
    // progress: the tip on screen hides and no other shows until the wait ends.
    void setYieldingToProgress(bool yielding);
    bool isYieldingToProgress() const { return yielding_; }

    bool showTipForContext(QVToolTipContext& context) override;
    void tipShownForContext(QVToolTipContext& context) override;
    bool hideTipForContext(QVToolTipContext& context) override;
    void applyTheme(QVToolTipView& view) const;
    void signalStruck(QVSignal& signal) override;
    void visibilityChanged(const std::shared_ptr<pf::Object>& event);

    const std::vector<std::shared_ptr<QVToolTipContext>>& tips() const { return tips_; }
    void setTips(std::vector<std::shared_ptr<QVToolTipContext>> tips) { tips_ = std::move(tips); }
    const std::shared_ptr<QVToolTipsCommon>& commons() const { return commons_; }
    void setCommons(std::shared_ptr<QVToolTipsCommon> commons) { commons_ = std::move(commons); }
    const std::shared_ptr<pf::View>& presentationView() const { return presentationView_; }
    void setPresentationView(std::shared_ptr<pf::View> view) { presentationView_ = std::move(view); }
    const std::shared_ptr<QVToolTipView>& tipView() const { return tipView_; }
    void setTipView(std::shared_ptr<QVToolTipView> view) { tipView_ = std::move(view); }
    const std::shared_ptr<QVToolTipsSettings>& settings() const { return settings_; }
    const std::optional<QVCategory>& featureCategory() const { return featureCategory_; }
    void setFeatureCategory(std::optional<QVCategory> category) { featureCategory_ = category; }

    static void describe(pf::ClassDescription<QVToolTipsBehavior>& d);

private:
    bool disabled() const;

    std::vector<std::shared_ptr<QVToolTipContext>> tips_;
    std::shared_ptr<QVToolTipsCommon> commons_;
    std::shared_ptr<pf::View> presentationView_;
    std::shared_ptr<QVToolTipView> tipView_;
    // The bus event whose delivery showed the tip on screen, if one did.
    std::weak_ptr<pf::Object> tipEvent_;
    std::shared_ptr<QVToolTipsSettings> settings_;
    std::optional<QVCategory> featureCategory_;
    bool yielding_ = false;
};
