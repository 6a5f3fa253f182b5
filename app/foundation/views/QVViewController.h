#pragma once

#include "platform/ui/controllers/ViewController.h"

// Interface orientations as a mask of the platform's values.
enum QVInterfaceOrientationMask : unsigned {
    QVInterfaceOrientationMaskPortrait = 1u << 1,
    QVInterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    QVInterfaceOrientationMaskLandscapeLeft = 1u << 4,
    QVInterfaceOrientationMaskLandscapeRight = 1u << 3,
    QVInterfaceOrientationMaskAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4),
};

// The base controller of the application's screens: its view is a QVView, and every orientation
// is allowed.
class QVViewController : public pf::ViewController {
public:
    void loadView() override;
    virtual unsigned supportedInterfaceOrientations() const { return QVInterfaceOrientationMaskAll; }
};
