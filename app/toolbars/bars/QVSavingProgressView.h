#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/foundation/views/QVView.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/widgets/ProgressView.h"
#include "platform/ui/widgets/VisualEffectView.h"

// The veil export screens put over their content while saving: a translucent dark cover with a
// blurred band at the bottom holding a thin progress bar and "Saving…". Once the progress passes
// 0.99 the bar and the label fade out and the band becomes the "All saved!" banner. The owner
// shows it, feeds it progress and hides it; after hiding it is reset for the next use.
class QVSavingProgressView : public QVView {
public:
    static constexpr double kProgressViewHeight = 3;
    static constexpr double kAnimationDuration = 0.2;
    static constexpr double kAnimationDelay = 0.5;

    static std::shared_ptr<QVSavingProgressView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVSavingProgressView(const pf::Rect& frame = pf::Rect::zero());

    using Completion = std::function<void()>;
    void showProgressViewAnimatedWithCompletion(Completion completion);
    void hideProgressViewAnimatedWithCompletion(Completion completion);
    // The progress must lie in [0, 1] (parameter assertion otherwise). Above 0.99 the banner
    // swaps in and the completion runs once that is done; otherwise the completion is not called.
    void progress(double progress, Completion completion);
    // Progress bar, saving label and veil shown, saved label hidden, the whole view transparent,
    // progress 0.
    void reset();
    void updateBackgroundViewConstraint();

    // By screen height: 44 points on phones, 50 on tablets; labels 16 and 18 points.
    static double progressBackgroundViewHeight();
    static double labelFontSize();
    static pf::Color darkeningViewBackgroundColor();
    static pf::Color nonProgressBackgroundColor();

    std::optional<std::string> savingText() const;
    void setSavingText(const std::optional<std::string>& text);
    std::optional<std::string> savedText() const;
    // None also hides the saved label; a text shows it.
    void setSavedText(const std::optional<std::string>& text);

    const std::shared_ptr<pf::ProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<pf::Label>& savingLabel() const { return savingLabel_; }
    const std::shared_ptr<pf::Label>& savedLabel() const { return savedLabel_; }
    const std::shared_ptr<pf::VisualEffectView>& progressBackgroundView() const { return progressBackgroundView_; }
    const std::shared_ptr<pf::View>& nonProgressBackgroundView() const { return nonProgressBackgroundView_; }
    bool backgroundViewVisible() const { return backgroundViewVisible_; }
    void setBackgroundViewVisible(bool visible) { backgroundViewVisible_ = visible; }

private:
    std::weak_ptr<QVSavingProgressView> weakSelf();
    void setupProgressBackgroundView();
    void setupNonProgressBackgroundView();
    void setupProgressView();
    void setupSavingLabel();
    void setupSavedLabel();

    std::shared_ptr<pf::ProgressView> progressView_;
    std::shared_ptr<pf::Label> savingLabel_, savedLabel_;
    std::shared_ptr<pf::VisualEffectView> progressBackgroundView_;
    std::shared_ptr<pf::View> nonProgressBackgroundView_;
    bool backgroundViewVisible_ = false;
};
