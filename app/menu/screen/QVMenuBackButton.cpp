#include "app/menu/screen/QVMenuBackButton.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/widgets/BarButtonItem.h"

std::shared_ptr<QVMenuBackButton> QVMenuBackButton::make(const pf::Rect& frame) {
    return std::make_shared<QVMenuBackButton>(frame);
}

std::shared_ptr<QVMenuBackButton> QVMenuBackButton::installOn(pf::ViewController& screen, std::function<void()> pressed) {
    auto button = make();
    button->addAction([pressed = std::move(pressed)](pf::Control&, pf::Event*) { pressed(); },
                      pf::ControlEventTouchUpInside);
    screen.navigationItem()->setLeftBarButtonItem(pf::BarButtonItem::withCustomView(button));
    return button;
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
