#pragma once

#include <memory>

#include "app/feature/screen/QVFeatureViewController.h"

class QVClarityProcessor;

// The clarity feature's screen: a plain feature screen over the clarity processor, driven by the
// bundle's "QVClarityFeatureModel". Items, sliders, presets, undo, accept and reject come from the
// feature screen base, and so does the mask the user paints (Apply and Wipe strokes, Fill, Clear
// and the brush sliders of the mask category), through which the processor mixes the effect.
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
};
