#include "app/shell/pane/QVMainMenuCellView.h"

#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/icons/QVMainMenuIconsLoader.h"
#include "app/shell/pane/QVMainMenuFeature.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

namespace {

std::shared_ptr<QVMainMenuIconsLoader> qvMainMenuFallbackIconLoader() {
    static const std::shared_ptr<QVMainMenuIconsLoader> loader = [] {
        const auto screen = pf::Screen::mainScreen();
        return QVMainMenuIconsLoader::withSize(qv_mainMenuIconSize(*screen), qv_mainMenuIconLineWidth(*screen));
    }();
    return loader;
}

double qvMainMenuCellViewMargin() {
    return qv_floatForHeight(*pf::Screen::mainScreen(),
                             qv_heightTable({{736, pf::Value(8.0)}, {1024, pf::Value(13.0)}}));
}

double qvMainMenuCellViewTitleShift() {
    return qv_floatForHeight(*pf::Screen::mainScreen(), qv_heightTable({{480, pf::Value(0.0)},
                                                                        {568, pf::Value(-1.0)},
                                                                        {667, pf::Value(0.0)},
                                                                        {736, pf::Value(-1.0)},
                                                                        {1024, pf::Value(-1.0)}}));
}

}  // namespace

std::shared_ptr<QVMainMenuCellView> QVMainMenuCellView::make(const pf::Rect& frame) {
    return std::make_shared<QVMainMenuCellView>(frame);
}

QVMainMenuCellView::QVMainMenuCellView(const pf::Rect& frame) : QVView(frame) {
    setup();
}

void QVMainMenuCellView::setup() {
    if (auto injector = pf::Injector::defaultInjector()) iconLoader_ = injector->get<QVMainMenuIconsLoader>();
    if (!iconView_) {
        iconView_ = pf::ImageView::make();
        addSubview(iconView_);
    }
    if (!titleLabel_) {
        titleLabel_ = pf::Label::make();
        titleLabel_->setFont(qv_mainMenuFont());
        titleLabel_->setTextColor(qv_inactiveColor());
        addSubview(titleLabel_);
    }
}

std::shared_ptr<QVMainMenuIconsLoader> QVMainMenuCellView::mainMenuIconLoader() const {
    return iconLoader_ ? iconLoader_ : qvMainMenuFallbackIconLoader();
}

void QVMainMenuCellView::setIconName(std::optional<std::string> name) {
    iconName_ = std::move(name);
    iconView_->setImage(iconName_ ? mainMenuIconLoader()->iconNamed(*iconName_, iconColor_) : nullptr);
    setNeedsLayout();
}

void QVMainMenuCellView::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    titleLabel_->setText(title_ ? qv_uppercaseStringWithLocale(qv_mainMenuLocalizedFeatureText(*title_)) : "");
    setNeedsLayout();
}

void QVMainMenuCellView::setDisabled(bool disabled) {
    disabled_ = disabled;
    const double alpha = disabled ? kDisabledAlpha : 1.0;
    titleLabel_->setAlpha(alpha);
    iconView_->setAlpha(alpha);
}

void QVMainMenuCellView::layoutSubviews() {
    QVView::layoutSubviews();
    const pf::Rect b = bounds();
    const bool compact = traitCollection().verticalSizeClass == pf::UserInterfaceSizeClass::Compact;
    const pf::Size iconSize = iconView_->image() ? iconView_->image()->size() : pf::Size{0, 0};
    const pf::Size titleSize = titleLabel_->sizeThatFits({b.size.width, b.size.height});
    const double midY = b.midY();
    if (compact) {
        iconView_->setFrame(
            pf::Rect::make(b.maxX() - 8 - iconSize.width, midY - iconSize.height / 2, iconSize.width, iconSize.height));
        titleLabel_->setFrame(
            pf::Rect::make(b.minX() + 15, midY - titleSize.height / 2, titleSize.width, titleSize.height));
    } else {
        const double margin = qvMainMenuCellViewMargin();
        iconView_->setFrame(
            pf::Rect::make(b.minX() + margin, midY - iconSize.height / 2, iconSize.width, iconSize.height));
        titleLabel_->setFrame(pf::Rect::make(iconView_->frame().maxX() + margin,
                                             midY + qvMainMenuCellViewTitleShift() - titleSize.height / 2,
                                             titleSize.width, titleSize.height));
    }
}
