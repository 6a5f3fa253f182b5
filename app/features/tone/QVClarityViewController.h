#pragma once

#include <memory>

#include "app/feature/screen/QVFeatureViewController.h"

class QVClarityProcessor;

// The clarity feature's screen: a plain feature screen over the clarity processor, driven by the
// bundle's "QVClarityFeatureModel". Items, sliders, presets, undo, accept and reject come from the
// feature screen base.
//
// Painting the mask needs the brush tools, which the application does not have yet: until then the
// mask stays at full strength (the effect covers the whole photo) and the mask category with its
// items is shown disabled.
class QVClarityViewController : public QVFeatureViewController {
    PF_CLASS(QVClarityViewController, QVFeatureViewController)
public:
    explicit QVClarityViewController(std::shared_ptr<QVSession> session,
                                     std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    // Over the processor input texture, the mask texture and the feature (output) texture.
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVClarityProcessor> featureProcessor() const;

    static void describe(pf::ClassDescription<QVClarityViewController>& d);

protected:
    void createMaskBehaviorIfNeeded() override;
};
