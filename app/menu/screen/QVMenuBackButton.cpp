#include "app/menu/screen/QVMenuBackButton.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "platform/runtime/Injector.h"

std::shared_ptr<QVMenuBackButton> QVMenuBackButton::make(const pf::Rect& frame) {
    return std::make_shared<QVMenuBackButton>(frame);
}

QVMenuBackButton::QVMenuBackButton(const pf::Rect& frame) : pf::Button(pf::ButtonType::Custom, frame) {
    if (auto injector = pf::Injector::defaultInjector()) imageLoader_ = injector->get<MVImageLoader>();
    if (!imageLoader_) imageLoader_ = MVImageLoader::sharedInstance();
    setup();
}

void QVMenuBackButton::setup() {
    if (auto arrow = imageLoader_->imageNamed("QuarvelMenuBackArrow")) {
        setImage(qv_colorizeWithColor(*arrow, qv_quarvelMenuTitleColor()), pf::ControlStateNormal);
        setImage(qv_colorizeWithColor(*arrow, qv_activeColor()), pf::ControlStateHighlighted);
    }
    setImageEdgeInsets({0, 0, 0, ImageRightInset});
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    setTitle((*tables->defaultTable())["Back"], pf::ControlStateNormal);
    setTitleColor(qv_quarvelMenuTitleColor(), pf::ControlStateNormal);
    setTitleColor(qv_activeColor(), pf::ControlStateHighlighted);
    titleLabel()->setFont(qv_quarvelMenuLightFontWithSize(TitleFontSize));
    setTitleEdgeInsets({2, 3, 0, 0});
    const pf::Size size = intrinsicContentSize();
    setFrame(pf::Rect::make(0, 0, size.width + imageEdgeInsets().right, size.height));
}
