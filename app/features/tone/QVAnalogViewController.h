#pragma once

#include <memory>

#include "app/feature/screen/QVFeatureViewController.h"

class QVAnalogProcessor;

// The analog feature's screen: a plain feature screen over the analog processor, driven by the
// bundle's "QVAnalogFeatureModel", with the item handlers of its light leaks and frames:
//  - "lightLeakItemSelected:" chooses a light leak (none for no light leak) at full intensity,
//    keeping the rotation; the light leak in use chosen again changes nothing;
//  - "lightLeakItemToggled:" turns the current light leak a quarter (0, 90, 180, 270, 0 degrees),
//    whichever item was toggled and also with no light leak chosen;
//  - "lightLeakItemReset:" puts intensity and rotation back to their defaults, keeping the image;
//  - "borderItemSelected:" chooses a frame and starts it at the default width.
class QVAnalogViewController : public QVFeatureViewController {
    PF_CLASS(QVAnalogViewController, QVFeatureViewController)
public:
    explicit QVAnalogViewController(std::shared_ptr<QVSession> session,
                                    std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVAnalogProcessor> featureProcessor() const;

    void lightLeakItemSelected(const QVFeatureItemPtr& item);
    void lightLeakItemToggled(const QVFeatureItemPtr& item);
    void lightLeakItemReset(const QVFeatureItemPtr& item);
    void borderItemSelected(const QVFeatureItemPtr& item);

    static void describe(pf::ClassDescription<QVAnalogViewController>& d);
};
