#include "app/camera/QVCameraViewController.h"

#include "app/foundation/appearance/QVPalette.h"
#include "platform/graphics/Font.h"
#include "platform/ui/layout/TraitCollection.h"
#include "platform/ui/widgets/Label.h"

std::shared_ptr<QVCameraViewController> QVCameraViewController::make(QVCategory category) {
    return std::make_shared<QVCameraViewController>(category);
}

bool QVCameraViewController::shouldAutorotate() const {
    const pf::TraitCollection traits = traitCollection();
    return traits.horizontalSizeClass == pf::UserInterfaceSizeClass::Regular &&
           traits.verticalSizeClass == pf::UserInterfaceSizeClass::Regular;
}

void QVCameraViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(qv_mvViewBackgroundColor());
    unavailableLabel_ = pf::Label::make(root->bounds());
    unavailableLabel_->setText("No camera available");
    unavailableLabel_->setTextAlignment(pf::TextAlignment::Center);
    unavailableLabel_->setTextColor(qv_activeColor());
    unavailableLabel_->setFont(pf::Font::defaultFont(15));
    unavailableLabel_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    root->addSubview(unavailableLabel_);
}
