#pragma once

#include <memory>

#include "app/feature/screen/QVFeatureViewController.h"

class QVBWProcessor;

// The black-and-white feature's screen: a plain feature screen over the black-and-white processor,
// driven by the bundle's "QVBWFeatureModel", with two item handlers of its own:
//  - "filterItemSelected:" chooses a colour filter and starts it at full intensity; the filter in
//    use chosen again keeps its intensity;
//  - "borderItemSelected:" chooses a frame (none for no frame) and starts it at the default width;
//    the frame in use chosen again keeps its width.
// Everything else (sliders, presets, mask, undo, accept and reject) is the feature screen base's.
class QVBWViewController : public QVFeatureViewController {
    PF_CLASS(QVBWViewController, QVFeatureViewController)
public:
    explicit QVBWViewController(std::shared_ptr<QVSession> session,
                                std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    // Over the processor input texture, the mask texture and the feature (output) texture.
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVBWProcessor> featureProcessor() const;

    void filterItemSelected(const QVFeatureItemPtr& item);
    void borderItemSelected(const QVFeatureItemPtr& item);

    static void describe(pf::ClassDescription<QVBWViewController>& d);
};
