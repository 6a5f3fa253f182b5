#pragma once

#include <memory>
#include <optional>

#include "app/feature/behaviors/QVDrawerBehavior.h"
#include "app/foundation/views/QVViewController.h"
#include "app/library/drawer/QVDrawerView.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/graphics/Color.h"
#include "platform/ui/input/GestureRecognizer.h"

namespace pf {
class PanGestureRecognizer;
}
class QVBoxColorPicker;
class QVColorCollection;
class QVColorPickerDataSource;
class QVColorPickerViewController;

// Told about the picker's colour changes and its drawer. Every method is optional. A change that
// began always ends exactly once: a swatch tap sends began, changed, ended; a drag in the box
// picker ends when the finger lifts or, at the latest, when the picker is hidden.
class QVColorPickerViewControllerDelegate {
public:
    virtual ~QVColorPickerViewControllerDelegate() = default;
    virtual void colorPickerColorChangeBegan(QVColorPickerViewController& /*picker*/) {}
    virtual void colorPickerColorChangeEnded(QVColorPickerViewController& /*picker*/) {}
    virtual void colorPickerColorChanged(QVColorPickerViewController& /*picker*/, const pf::Color& /*color*/) {}
    virtual void colorPickerDrawerDidOpen(QVColorPickerViewController& /*picker*/) {}
    virtual void colorPickerDrawerDidClose(QVColorPickerViewController& /*picker*/) {}
};

// The colour picker a feature screen shows while the user edits a colour: a strip of swatches
// along the bottom (the right in vertically compact traits) and a drawer, dragged open from the
// strip over the canvas, holding the GPU box picker with its hue slider. The root view lets
// touches through everywhere but on its own views.
//
// A colour made in the box picker that no swatch has shows as an extra first swatch with a plus
// sign (the custom colour); tapping it saves the colour as the first user colour. User colours
// live as long as the controller. Each ended change posts the button event "Color"; the drawer
// opening and closing posts the visibility of "Color Drawer".
//
// The owner sets primaryColor and backgroundColor before it first asks for the view, and the box
// picker needs the application's GL context current on the main thread when the view loads.
// Main thread only.
class QVColorPickerViewController : public QVViewController,
                                    public QVDrawerViewDelegate,
                                    public QVSelectorViewDelegate,
                                    public pf::GestureRecognizerDelegate,
                                    public QVDrawerBehavior {
    PF_CLASS(QVColorPickerViewController, QVViewController)
public:
    static constexpr double StripThickness = 57;
    static constexpr double SwatchLength = 46;
    static constexpr double HandleTouchReach = 24;

    static std::shared_ptr<QVColorPickerViewController> make();

    std::shared_ptr<QVColorPickerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVColorPickerViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The box picker's colour.
    pf::Color color() const;
    // Shows the colour: selects its swatch, or makes it the custom colour when no user or system
    // swatch has it. Tells the delegate nothing and posts nothing.
    void setColor(const pf::Color& color, bool animated);

    bool hidden() const;
    // Hiding ends a running drag and closes an open drawer at once; showing again reopens it.
    void setHidden(bool hidden);
    bool isDrawerOpen() const;

    const std::optional<pf::Color>& primaryColor() const { return primaryColor_; }
    void setPrimaryColor(std::optional<pf::Color> color);
    const std::optional<pf::Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<pf::Color> color);

    bool isDrawerInteractionEnabled() const override { return drawerInteractionEnabled_; }
    void setDrawerInteractionEnabled(bool enabled) override;
    bool isDrawerInteractionInProgress() const override { return drawerInteractionInProgress_; }
    bool shouldOpenDrawerViewWhenShowing() const { return shouldOpenDrawerViewWhenShowing_; }

    // The owner attaches it to a view of its own (its top bar) so that pans there drag the drawer.
    const std::shared_ptr<pf::PanGestureRecognizer>& additionalDrawerPanRecognizer() const {
        return additionalDrawerPanRecognizer_;
    }
    const std::shared_ptr<pf::PanGestureRecognizer>& backgroundPanRecognizer() const {
        return backgroundPanRecognizer_;
    }

    // Made when the view loads.
    const std::shared_ptr<QVDrawerView>& drawerView() const { return drawerView_; }
    const std::shared_ptr<pf::View>& leftHandleDecoratorView() const { return leftHandleDecoratorView_; }
    const std::shared_ptr<pf::View>& rightHandleDecoratorView() const { return rightHandleDecoratorView_; }
    const std::shared_ptr<QVSelectorView>& colorsView() const { return colorsView_; }
    const std::shared_ptr<QVColorPickerDataSource>& dataSource() const { return dataSource_; }
    const std::shared_ptr<QVBoxColorPicker>& colorPicker() const { return colorPicker_; }
    const std::shared_ptr<QVColorCollection>& systemColors() const { return systemColors_; }
    const std::shared_ptr<QVColorCollection>& userColors() const { return userColors_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillTransitionToSize(pf::Size size,
                                  const std::shared_ptr<pf::TransitionCoordinator>& coordinator) override;

    void drawerViewStateChanged(QVDrawerView& drawer) override;
    void drawerViewOpenPercentageChanged(QVDrawerView& drawer, double percentage) override;
    void selectorViewDidSelectItemAtIndexPath(QVSelectorView& selector, pf::IndexPath path) override;
    // Only pans along the drawer's axis start the background recognizer, and none that starts on
    // a view refusing recognizers (the box picker).
    bool gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) override;
    bool gestureRecognizerShouldReceiveTouch(pf::GestureRecognizer& recognizer, pf::Touch& touch) override;

    // The box picker's control events.
    void pickerColorChangeBegan(QVBoxColorPicker& picker);
    void pickerColorChanged(QVBoxColorPicker& picker);
    void pickerColorChangeEnded(QVBoxColorPicker& picker);

    void setupDrawerConstraints();
    void updateSubviewsOrientation();
    void updateSubviewsSize();
    void updateDelegateOnChangeBegan();
    void updateDelegateOnColorChange();
    void updateDelegateOnChangeEnded();
    void updateSelectedColor();
    void saveUserColor();
    void selectPaletteColorAtIndexPath(pf::IndexPath path);

    static void describe(pf::ClassDescription<QVColorPickerViewController>& d);

private:
    bool isVerticallyCompact() const;
    void updateDrawerOrientation();
    void updateColorsViewOrientation();
    void updateAdditionalDrawerPanRecognizer();
    void setDrawerInteractionInProgress(bool inProgress);
    std::shared_ptr<QVColorPickerViewController> self();

    std::weak_ptr<QVColorPickerViewControllerDelegate> delegate_;
    std::optional<pf::Color> primaryColor_;
    std::optional<pf::Color> backgroundColor_;
    bool drawerInteractionEnabled_ = false;
    bool drawerInteractionInProgress_ = false;
    bool shouldOpenDrawerViewWhenShowing_ = false;
    std::shared_ptr<pf::PanGestureRecognizer> additionalDrawerPanRecognizer_;
    std::shared_ptr<pf::PanGestureRecognizer> backgroundPanRecognizer_;
    std::shared_ptr<QVDrawerView> drawerView_;
    std::shared_ptr<pf::View> leftHandleDecoratorView_;
    std::shared_ptr<pf::View> rightHandleDecoratorView_;
    std::shared_ptr<QVSelectorView> colorsView_;
    std::shared_ptr<QVColorPickerDataSource> dataSource_;
    std::shared_ptr<QVBoxColorPicker> colorPicker_;
    std::shared_ptr<QVColorCollection> systemColors_;
    std::shared_ptr<QVColorCollection> userColors_;
};
