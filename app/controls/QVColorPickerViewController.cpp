/*
 * Runs a colour picking screen made of a swatch strip, a sliding drawer beside it and a box picker
 * inside the drawer. A touch in the picker is passed to the delegate, then shown as the custom
 * swatch and selected in the strip. A tap on a palette swatch goes the other way, into the picker,
 * with the same began, changed and ended calls to the delegate. A tap on the custom swatch saves
 * it as a user colour. The picker holds the current colour, and swatches are found by looking that
 * colour up in the data source. Strip and drawer switch edges with the vertical size class.
 */
#include "app/controls/QVColorPickerViewController.h"

#include <cmath>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVDeviceHardware.h"
#include "app/controls/QVBoxColorPickerWithHueSlider.h"
#include "app/controls/QVColorCollection.h"
#include "app/controls/QVColorPickerDataSource.h"
#include "app/foundation/appearance/QVColorUtilities.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/Touch.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {
// Below the box picker's own size constraints, so that they win.
constexpr pf::LayoutPriority kColorPickerFillPriority = 500;

// Does nothing for a success, so layout calls can be wrapped in it directly. A failure is logged
// and loading goes on.
void qv_logColorPickerLayoutFailure(const pf::Status& status) {
    if (!status) MVLogError("Colour picker layout: %s", status.error().description().c_str());
}
}  // namespace

void QVColorPickerViewController::describe(pf::ClassDescription<QVColorPickerViewController>& d) {
    // The key must stay the same text that setDrawerInteractionInProgress() passes to
    // changeValue(), or observers of the property hear nothing.
    d.property("drawerInteractionInProgress", &QVColorPickerViewController::isDrawerInteractionInProgress);
}

// The controller has to be owned by a shared pointer before its view loads, because viewDidLoad()
// calls self(), which rests on shared_from_this().
std::shared_ptr<QVColorPickerViewController> QVColorPickerViewController::make() {
    return std::make_shared<QVColorPickerViewController>();
}

std::shared_ptr<QVColorPickerViewController> QVColorPickerViewController::self() {
    return std::static_pointer_cast<QVColorPickerViewController>(shared_from_this());
}

// Building the screen.

void QVColorPickerViewController::loadView() {
    setView(QVTransparentView::make(pf::Rect::zero()));
}

// The order matters: the colour lists come before the strip that shows them, the strip before the
// drawer that is placed and constrained against it, and the drawer before the picker and the
// recognizers that drive it.
void QVColorPickerViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    const std::shared_ptr<pf::View> root = view();
    auto me = self();

    // The controller and the data source share these two collections, so an insertion into
    // userColors_ reaches the strip through the data source without further calls.
    systemColors_ = QVColorCollection::initWithColors(qv_colorPickerSystemColors());
    userColors_ = QVColorCollection::initWithColors(std::vector<pf::Color>{});
    dataSource_ = QVColorPickerDataSource::initWithSystemColors(systemColors_, userColors_);
    // Colours set before the view was loaded were just stored; they are applied here and to the
    // views below.
    dataSource_->setSelectionIndicatorColor(primaryColor_);

    colorsView_ = QVSelectorView::make(pf::Rect::zero());
    root->addSubview(colorsView_);
    qv_logColorPickerLayoutFailure(colorsView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    pf::View& strip = *colorsView_;
    pf::View* rootView = root.get();
    (void)qv_makeDefaultConstraints(
        strip,
        [&strip, rootView](QVConstraintMaker& make) {
            // The first set of constraints runs the strip along the bottom of the root view, the
            // second along its right edge, StripThickness deep in both cases.
            make.add(strip.leftAnchor().constraintEqualTo(rootView->leftAnchor()));
            make.add(strip.rightAnchor().constraintEqualTo(rootView->rightAnchor()));
            make.add(strip.bottomAnchor().constraintEqualTo(rootView->bottomAnchor()));
            make.add(strip.heightAnchor().constraintEqualToConstant(StripThickness));
        },
        [&strip, rootView](QVConstraintMaker& make) {
            make.add(strip.topAnchor().constraintEqualTo(rootView->topAnchor()));
            make.add(strip.bottomAnchor().constraintEqualTo(rootView->bottomAnchor()));
            make.add(strip.rightAnchor().constraintEqualTo(rootView->rightAnchor()));
            make.add(strip.widthAnchor().constraintEqualToConstant(StripThickness));
        });
    colorsView_->setItemSize({SwatchLength, StripThickness});
    colorsView_->setDelegate(me);
    colorsView_->setDataSource(dataSource_);

    drawerView_ = QVDrawerView::make(pf::Rect::zero());
    drawerView_->setDrawerColor(primaryColor_);
    drawerView_->setHandleColor(qv_backgroundColor());
    drawerView_->contentView()->setBackgroundColor(backgroundColor_);
    // From back to front the order becomes drawer, handle, strip. Each insertion goes directly
    // beneath the strip, so swapping the two would put the drawer over its handle.
    root->insertSubviewBelow(drawerView_, colorsView_.get());
    // The handle sits in the root view between the drawer and the strip, and the drawer keeps
    // laying it out at the edge of the sliding body. Above the body it is seen and touched: the
    // closed body starts where the handle is, so a handle beneath it would be covered.
    root->insertSubviewBelow(drawerView_->handleView(), colorsView_.get());
    qv_logColorPickerLayoutFailure(drawerView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    // Needs the drawer and the strip in the root view already, since their anchors are tied to
    // each other and to the root.
    setupDrawerConstraints();
    updateSubviewsOrientation();
    // Set after the first orientation update, so that update makes no calls back into this
    // controller.
    drawerView_->setDelegate(me);

    // The drawer has a fixed width and is centred, so on a wide screen its handle leaves a gap on
    // either side. The two decorators fill the gaps at handle height: with a root 1000 points wide
    // and a drawer of 400, each is 300 wide. Elsewhere both pointers stay null, which is why
    // setPrimaryColor() checks them.
    mv_iPad(*pf::Device::currentDevice(), [&] {
        leftHandleDecoratorView_ = pf::View::make(pf::Rect::zero());
        rightHandleDecoratorView_ = pf::View::make(pf::Rect::zero());
        const double handleHeight = qv_drawerHandleHeight(*pf::Screen::mainScreen());
        std::vector<std::shared_ptr<pf::LayoutConstraint>> constraints;
        for (const auto& decorator : {leftHandleDecoratorView_, rightHandleDecoratorView_}) {
            decorator->setBackgroundColor(primaryColor_);
            root->addSubview(decorator);
            qv_logColorPickerLayoutFailure(decorator->setTranslatesAutoresizingMaskIntoConstraints(false));
            constraints.push_back(decorator->bottomAnchor().constraintEqualTo(colorsView_->topAnchor()));
            constraints.push_back(decorator->heightAnchor().constraintEqualToConstant(handleHeight));
        }
        constraints.push_back(leftHandleDecoratorView_->leftAnchor().constraintEqualTo(root->leftAnchor()));
        constraints.push_back(leftHandleDecoratorView_->rightAnchor().constraintEqualTo(drawerView_->leftAnchor()));
        constraints.push_back(rightHandleDecoratorView_->leftAnchor().constraintEqualTo(drawerView_->rightAnchor()));
        constraints.push_back(rightHandleDecoratorView_->rightAnchor().constraintEqualTo(root->rightAnchor()));
        qv_logColorPickerLayoutFailure(pf::LayoutConstraint::activate(constraints));
    });

    // The picker is given whichever GL context is current at this moment, so that context must be
    // current whenever something makes the view load.
    colorPicker_ = QVBoxColorPickerWithHueSlider::make(pf::Rect::zero(), MVGLContext::currentContext());
    colorPicker_->setMarkerClampSpace(root);
    const std::shared_ptr<QVView>& content = drawerView_->contentView();
    content->addSubview(colorPicker_);
    qv_logColorPickerLayoutFailure(colorPicker_->setTranslatesAutoresizingMaskIntoConstraints(false));
    {
        auto width = colorPicker_->widthAnchor().constraintEqualTo(content->widthAnchor());
        auto height = colorPicker_->heightAnchor().constraintEqualTo(content->heightAnchor());
        // Lowered before activation, so the two fill constraints never act as required ones. When
        // the picker's own constraints make it smaller than the drawer, the centre constraints
        // still keep it in the middle.
        pf::Status s = width->setPriority(kColorPickerFillPriority);
        if (s) s = height->setPriority(kColorPickerFillPriority);
        if (s)
            s = pf::LayoutConstraint::activate({
                colorPicker_->centerXAnchor().constraintEqualTo(content->centerXAnchor()),
                colorPicker_->centerYAnchor().constraintEqualTo(content->centerYAnchor()),
                width,
                height,
            });
        qv_logColorPickerLayoutFailure(s);
    }
    // The picker keeps these handlers and the controller keeps the picker, so a strong pointer
    // here would form a cycle and neither would be freed.
    std::weak_ptr<QVColorPickerViewController> weak = me;
    // Turns a member function into a control handler. A call that comes after the controller is
    // gone, or from a sender that is no box picker, is ignored.
    auto forward = [weak](void (QVColorPickerViewController::*method)(QVBoxColorPicker&)) {
        return [weak, method](pf::Control& sender, pf::Event*) {
            auto controller = weak.lock();
            auto* picker = dynamic_cast<QVBoxColorPicker*>(&sender);
            if (controller && picker) ((*controller).*method)(*picker);
        };
    };
    colorPicker_->addTarget(me, forward(&QVColorPickerViewController::pickerColorChangeBegan),
                            QVColorPickerControlEventColorChangeBegan);
    colorPicker_->addTarget(me, forward(&QVColorPickerViewController::pickerColorChanged),
                            QVColorPickerControlEventColorChanged);
    colorPicker_->addTarget(me, forward(&QVColorPickerViewController::pickerColorChangeEnded),
                            QVColorPickerControlEventColorChangeEnded);

    std::weak_ptr<QVDrawerView> weakDrawer = drawerView_;
    // Both pan recognizers feed the drawer's own didPan(), so a drag that starts outside the
    // handle moves the drawer just as one on the handle's recognizer would.
    auto dragDrawer = [weakDrawer](pf::GestureRecognizer& recognizer) {
        if (auto drawer = weakDrawer.lock()) drawer->didPan(recognizer);
    };
    backgroundPanRecognizer_ = pf::PanGestureRecognizer::make();
    backgroundPanRecognizer_->addTarget(drawerView_, dragDrawer);
    backgroundPanRecognizer_->setMaximumNumberOfTouches(1);
    // Makes the two gestureRecognizer methods at the end decide which touches and which directions
    // may start this pan.
    backgroundPanRecognizer_->setDelegate(std::static_pointer_cast<pf::GestureRecognizerDelegate>(me));
    root->addGestureRecognizer(backgroundPanRecognizer_);

    // Joins no view here and gets no delegate from this method, so the touch and direction checks
    // do not apply to it. It is enabled while the drawer is open and interaction is allowed.
    additionalDrawerPanRecognizer_ = pf::PanGestureRecognizer::make();
    additionalDrawerPanRecognizer_->addTarget(drawerView_, dragDrawer);
    updateAdditionalDrawerPanRecognizer();

    // While the root view is tracking a touch, other views in the window receive none.
    root->setExclusiveTouch(true);
}

bool QVColorPickerViewController::isVerticallyCompact() const {
    bool compact = false;
    // The handler for the regular size class is empty and the one for the compact class sets the
    // flag. The result depends on the handler running before the call returns.
    qv_verticalRegular(traitCollection(), {}, [&] { compact = true; });
    return compact;
}

void QVColorPickerViewController::setupDrawerConstraints() {
    // The size describes the drawer above a bottom strip. For a strip on the right, width and
    // height trade places: 320 by 200 becomes 200 wide and 320 high, so the drawer keeps its shape
    // relative to the strip.
    const pf::Size size = qv_colorPickerDrawerSize(*pf::Screen::mainScreen());
    pf::View& drawer = *drawerView_;
    pf::View* strip = colorsView_.get();
    pf::View* root = view().get();
    (void)qv_makeDefaultConstraints(
        drawer,
        [&drawer, strip, root, size](QVConstraintMaker& make) {
            make.add(drawer.bottomAnchor().constraintEqualTo(strip->topAnchor()));
            make.add(drawer.centerXAnchor().constraintEqualTo(root->centerXAnchor()));
            make.add(drawer.widthAnchor().constraintEqualToConstant(size.width));
            make.add(drawer.heightAnchor().constraintEqualToConstant(size.height));
        },
        [&drawer, strip, root, size](QVConstraintMaker& make) {
            make.add(drawer.rightAnchor().constraintEqualTo(strip->leftAnchor()));
            make.add(drawer.centerYAnchor().constraintEqualTo(root->centerYAnchor()));
            make.add(drawer.widthAnchor().constraintEqualToConstant(size.height));
            make.add(drawer.heightAnchor().constraintEqualToConstant(size.width));
        });
}

void QVColorPickerViewController::updateSubviewsOrientation() {
    updateDrawerOrientation();
    updateColorsViewOrientation();
}

void QVColorPickerViewController::updateDrawerOrientation() {
    const bool compact = isVerticallyCompact();
    drawerView_->setLayout(compact ? QVDrawerViewLayoutRight : QVDrawerViewLayoutBottom);
    // Insets run top, left, bottom, right, and a negative one enlarges the touch area. The handle
    // gains reach on the side away from the strip: upwards for a bottom drawer, to the left for a
    // right one.
    drawerView_->handleView()->setTouchInsets(compact ? pf::EdgeInsets{0, -HandleTouchReach, 0, 0}
                                                      : pf::EdgeInsets{-HandleTouchReach, 0, 0, 0});
}

void QVColorPickerViewController::updateColorsViewOrientation() {
    const bool compact = isVerticallyCompact();
    colorsView_->setScrollsVertically(compact);
    // Swatches keep SwatchLength along the scrolling direction and fill the strip's thickness
    // across it, so the two numbers swap with the orientation.
    colorsView_->setItemSize(compact ? pf::Size{StripThickness, SwatchLength} : pf::Size{SwatchLength, StripThickness});
}

void QVColorPickerViewController::updateSubviewsSize() {
    // Installs a fresh set of drawer constraints, so the old ones must have been removed first, as
    // viewWillTransitionToSize() does.
    setupDrawerConstraints();
    colorPicker_->setNeedsUpdateConstraints();
    colorPicker_->setNeedsLayout();
    // Lays the picker out at once, so it has its new size when this method returns.
    colorPicker_->layoutIfNeeded();
}

void QVColorPickerViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    // The size class may have changed while the view was off screen, so the orientation is worked
    // out again on each appearance.
    updateSubviewsOrientation();
}

void QVColorPickerViewController::viewWillTransitionToSize(
    pf::Size size, const std::shared_ptr<pf::TransitionCoordinator>& coordinator) {
    QVViewController::viewWillTransitionToSize(size, coordinator);
    // Before loading there is no drawer to adjust; viewDidLoad() will build it for the size class
    // of that time.
    if (!isViewLoaded()) return;
    // The old drawer constraints are dropped before the size changes, so they cannot conflict with
    // the new bounds. They are put back in finish, or straight away when there is no coordinator.
    qv_uninstallAllConstraints(*drawerView_);
    std::weak_ptr<QVColorPickerViewController> weak = self();
    // Runs as the completion of the transition, when the trait collection describes the new
    // layout. The weak pointer lets the controller go away in the meantime.
    auto finish = [weak](pf::TransitionContext&) {
        if (auto controller = weak.lock()) {
            controller->updateSubviewsOrientation();
            controller->updateSubviewsSize();
        }
    };
    if (coordinator) {
        (void)coordinator->animateAlongsideTransition({}, finish);
    } else {
        updateSubviewsOrientation();
        updateSubviewsSize();
    }
}

// Colours.

pf::Color QVColorPickerViewController::color() const {
    // Being const, this cannot load the view the way setColor() does, so the caller has to make
    // sure it is loaded.
    MVAssert(colorPicker_, "The colour picker's view is not loaded");
    return colorPicker_->color();
}

// Sets the colour from code and brings the swatches into line. A colour found among the user or
// system colours removes the custom swatch and selects the palette one; another colour becomes the
// custom swatch. The delegate is not told.
void QVColorPickerViewController::setColor(const pf::Color& color, bool animated) {
    loadViewIfNeeded();
    colorPicker_->setColor(color, animated);
    // The picker's own answer is used, not the argument. Picked colours are opaque, so an argument
    // with some transparency would have a different text and match no palette swatch.
    const pf::Color shown = colorPicker_->color();
    const auto path = dataSource_->indexPathForColor(shown);
    if (path && path->section != QVColorPickerDataSource::CustomColorSection)
        dataSource_->setCustomColor(std::nullopt);
    else
        dataSource_->setCustomColor(shown);
    updateSelectedColor();
}

void QVColorPickerViewController::updateSelectedColor() {
    // A colour found in no section leaves the strip's selection as it was.
    if (auto path = dataSource_->indexPathForColor(colorPicker_->color()))
        colorsView_->selectItemAtIndexPath(*path, true);
}

void QVColorPickerViewController::updateDelegateOnChangeBegan() {
    if (auto d = delegate()) d->colorPickerColorChangeBegan(*this);
}

void QVColorPickerViewController::updateDelegateOnColorChange() {
    if (auto d = delegate()) d->colorPickerColorChanged(*this, colorPicker_->color());
}

void QVColorPickerViewController::updateDelegateOnChangeEnded() {
    if (auto d = delegate()) d->colorPickerColorChangeEnded(*this);
    // Posted with or without a delegate, once for each finished change, whether it came from a
    // drag or from a palette tap.
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Color"));
}

void QVColorPickerViewController::pickerColorChangeBegan(QVBoxColorPicker&) {
    updateDelegateOnChangeBegan();
}

void QVColorPickerViewController::pickerColorChanged(QVBoxColorPicker& picker) {
    updateDelegateOnColorChange();
    // The custom swatch must take the new colour before updateSelectedColor() looks it up;
    // otherwise the lookup could miss it and the selection would not follow the drag.
    dataSource_->setCustomColor(picker.color());
    updateSelectedColor();
}

// A cancelled change arrives here as well, for instance when setHidden() cancels a running one, so
// the delegate also hears the end of those.
void QVColorPickerViewController::pickerColorChangeEnded(QVBoxColorPicker&) {
    updateDelegateOnChangeEnded();
    updateSelectedColor();
}

void QVColorPickerViewController::selectorViewDidSelectItemAtIndexPath(QVSelectorView&, pf::IndexPath path) {
    if (path.section == QVColorPickerDataSource::CustomColorSection)
        saveUserColor();
    else
        selectPaletteColorAtIndexPath(path);
}

// A tap counts as a complete change. The picker sends no control events for a colour set by code,
// so the three delegate calls are made here by hand.
void QVColorPickerViewController::selectPaletteColorAtIndexPath(pf::IndexPath path) {
    const auto picked = dataSource_->colorAtIndexPath(path);
    if (!picked) return;
    updateDelegateOnChangeBegan();
    // Comes before updateDelegateOnColorChange(), which reads the colour back from the picker. The
    // move is animated just when the open drawer is visible.
    colorPicker_->setColor(*picked, isDrawerOpen());
    updateDelegateOnColorChange();
    updateDelegateOnChangeEnded();
    // The picker now shows a palette colour, so the custom swatch goes away; if there was none,
    // nothing is reported.
    dataSource_->setCustomColor(std::nullopt);
}

// Moves the custom colour to the front of the user colours and selects it there. Without a custom
// colour, or with one that is already in a collection, nothing changes.
void QVColorPickerViewController::saveUserColor() {
    const auto custom = dataSource_->customColor();
    if (!custom) return;
    auto contains = [&](const QVColorCollection& collection) {
        for (std::size_t i = 0; i < collection.count(); ++i)
            if (collection.colorAtIndex(i) == *custom) return true;
        return false;
    };
    if (contains(*systemColors_) || contains(*userColors_)) return;
    const pf::Color saved = *custom;
    userColors_->insertColor(saved, 0);
    // Cleared before the lookup, because section 0 is searched first and would otherwise return
    // the swatch that is about to disappear. With it gone, the lookup finds item 0 of the user
    // section.
    dataSource_->setCustomColor(std::nullopt);
    const auto path = dataSource_->indexPathForColor(saved);
    MVAssert(path, "newly added color not found in datasource: %s", qv_hexString(saved).c_str());
    colorsView_->selectItemAtIndexPath(*path, false);
}

// Showing and hiding.

bool QVColorPickerViewController::hidden() const {
    const auto& root = viewIfLoaded();
    // A view that is not loaded counts as not hidden, and asking does not load it.
    return root && root->isHidden();
}

void QVColorPickerViewController::setHidden(bool hide) {
    const std::shared_ptr<pf::View> root = view();
    // A repeated hide must stop here: the drawer is already closed by then, so going on would
    // overwrite the remembered open state with false and the next show would leave it closed.
    if (root->isHidden() == hide) return;
    // Hidden before the drawer is closed, so isDrawerOpen() already answers false during callbacks
    // from the closing.
    root->setHidden(hide);
    if (hide) {
        // Ends a drag still running in the picker, so no change is left open while the screen is
        // hidden.
        colorPicker_->cancelCurrentColorChange();
        shouldOpenDrawerViewWhenShowing_ = drawerView_->isOpen();
        if (shouldOpenDrawerViewWhenShowing_) drawerView_->closeViewAnimated(false);
    } else if (shouldOpenDrawerViewWhenShowing_) {
        // Reopens the drawer only if hiding closed it. A drawer that was closed at that time stays
        // closed.
        drawerView_->openViewAnimated(false);
    }
}

bool QVColorPickerViewController::isDrawerOpen() const {
    const auto& root = viewIfLoaded();
    // The drawer exists once the view has loaded, so the first check also guards the last one. An
    // open drawer in a hidden view does not count.
    return root && !root->isHidden() && drawerView_->isOpen();
}

// Works before and after loading: the value is kept for viewDidLoad() and applied to those views
// that exist already.
void QVColorPickerViewController::setPrimaryColor(std::optional<pf::Color> color) {
    primaryColor_ = color;
    if (drawerView_) drawerView_->setDrawerColor(color);
    if (dataSource_) dataSource_->setSelectionIndicatorColor(color);
    if (leftHandleDecoratorView_) leftHandleDecoratorView_->setBackgroundColor(color);
    if (rightHandleDecoratorView_) rightHandleDecoratorView_->setBackgroundColor(color);
}

void QVColorPickerViewController::setBackgroundColor(std::optional<pf::Color> color) {
    backgroundColor_ = color;
    if (drawerView_) drawerView_->contentView()->setBackgroundColor(color);
}

// The drawer.

void QVColorPickerViewController::setDrawerInteractionEnabled(bool enabled) {
    drawerInteractionEnabled_ = enabled;
    if (!isViewLoaded()) return;
    drawerView_->setInternalRecognizersEnabled(enabled);
    updateAdditionalDrawerPanRecognizer();
    // Reaches every recognizer attached to the root view, so one added there for another purpose
    // is switched along with the background pan.
    for (const auto& recognizer : view()->gestureRecognizers()) recognizer->setEnabled(enabled);
}

void QVColorPickerViewController::updateAdditionalDrawerPanRecognizer() {
    // One null check is enough, because viewDidLoad() creates the drawer before this recognizer.
    if (additionalDrawerPanRecognizer_)
        additionalDrawerPanRecognizer_->setEnabled(drawerInteractionEnabled_ && drawerView_->isOpen());
}

void QVColorPickerViewController::setDrawerInteractionInProgress(bool inProgress) {
    // The drawer reports its percentage repeatedly during a drag; observers are told just when the
    // flag flips. Reports of 0.2, 0.3 and 0.4 make a single change.
    if (inProgress == drawerInteractionInProgress_) return;
    changeValue("drawerInteractionInProgress", [&] { drawerInteractionInProgress_ = inProgress; });
}

void QVColorPickerViewController::drawerViewStateChanged(QVDrawerView& drawer) {
    view()->setNeedsUpdateConstraints();
    // Done before the delegate and the event bus are told, so their handlers find the recognizer
    // already matching the new state.
    updateAdditionalDrawerPanRecognizer();
    auto d = delegate();
    if (drawer.isOpen()) {
        if (d) d->colorPickerDrawerDidOpen(*this);
        QVEventBus::post(QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::ColorDrawer));
    } else {
        if (d) d->colorPickerDrawerDidClose(*this);
        QVEventBus::post(QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::ColorDrawer));
    }
}

void QVColorPickerViewController::drawerViewOpenPercentageChanged(QVDrawerView&, double percentage) {
    // Any percentage above 0 counts, including a drawer resting fully open at 1; the flag falls
    // back to false on a report of 0.
    setDrawerInteractionInProgress(percentage > 0);
}

// Climbs from the touched view through its superviews and stops short of the root. One refusal
// anywhere on the way is enough, and a touch on the root itself is accepted.
bool QVColorPickerViewController::gestureRecognizerShouldReceiveTouch(pf::GestureRecognizer& recognizer,
                                                                      pf::Touch& touch) {
    // A view under the finger that refuses recognizers (the box picker refuses every one) keeps
    // the pan from starting on it, so that a drag in the picker never moves the drawer.
    for (auto v = touch.view(); v && v != viewIfLoaded(); v = v->superview())
        if (auto* refusing = dynamic_cast<pf::GestureRecognizerDelegate*>(v.get());
            refusing && !refusing->gestureRecognizerShouldBegin(recognizer))
            return false;
    return true;
}

// Lets a pan start only when it moves mainly along the drawer's sliding direction. A velocity of
// (30, -200) starts it with the strip at the bottom, but not with the strip on the right. Equal
// speeds, including a standstill, do not start it, and recognizers other than pans are not
// restricted.
bool QVColorPickerViewController::gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) {
    auto* pan = dynamic_cast<pf::PanGestureRecognizer*>(&recognizer);
    if (!pan) return true;
    const pf::Point velocity = pan->velocityInView(pan->view().get());
    if (isVerticallyCompact()) return std::abs(velocity.x) > std::abs(velocity.y);
    return std::abs(velocity.y) > std::abs(velocity.x);
}
