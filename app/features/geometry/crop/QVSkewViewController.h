#pragma once

#include <memory>

#include "app/features/geometry/crop/QVCropBaseViewController.h"
#include "platform/ui/input/GestureRecognizer.h"

class QVCropAndPerspectiveProcessor;
namespace pf {
class LongPressGestureRecognizer;
}

// The Skew feature's screen ("QVSkewFeatureModel"): horizontal and vertical perspective, lens
// distortion and straightening over a QVCropAndPerspectiveProcessor in fit mode, where the picture
// shrinks to fit and transparent corners appear over a checkerboard. While a slider is touched (or
// a finger rests on the canvas for 0.05 s) a grid covers the whole picture and the darkening goes;
// after each slider the crop rectangle is grown again from the picture's centre to its edges.
// Accepting crops to that rectangle and flattens what transparency remains onto black. The canvas
// cannot be navigated here.
class QVSkewViewController : public QVCropBaseViewController, public pf::GestureRecognizerDelegate {
    PF_CLASS(QVSkewViewController, QVCropBaseViewController)
public:
    static constexpr double kLongPressDuration = 0.05;

    explicit QVSkewViewController(std::shared_ptr<QVSession> session,
                                  std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);
    ~QVSkewViewController() override;

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVCropAndPerspectiveProcessor> cropProcessor() const;
    bool displaysTransparentContent() const override { return true; }

    void viewDidLoad() override;
    void setupOverlays();
    void setupLongPressGesture();
    const std::shared_ptr<pf::LongPressGestureRecognizer>& longPressRecognizer() const { return longPress_; }
    void longPress(pf::GestureRecognizer& recognizer);
    bool gestureRecognizerShouldRecognizeSimultaneously(pf::GestureRecognizer& recognizer,
                                                        pf::GestureRecognizer& other) override;

    // Item handlers.
    void valueChangeBegan();
    void valueChangeEnded();
    void showPerspectiveGrid();
    void hidePerspectiveGrid();
    void setupGridForPerspective();
    void cropSelected();
    void cropDeselected();
    void setupGridForCrop();

    void acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>& texture) override;

    static void describe(pf::ClassDescription<QVSkewViewController>& d);

private:
    std::shared_ptr<pf::LongPressGestureRecognizer> longPress_;
};
