/*
 * Makes the settings menu's types available for lookup by name, in one step that runs once per
 * process. Menu enums are touched first, then the transformers are registered, then the classes
 * are entered in the registry in two batches. It has to run before the first menu file is read,
 * because the classes such a file names are looked up in that registry.
 */
#include "app/menu/QVMenuClasses.h"

#include <mutex>

#include "MVKit/MVTransformers.h"
#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/cells/QVMenuDescriptionCell.h"
#include "app/menu/cells/QVMenuFeedbackCell.h"
#include "app/menu/cells/QVMenuFlexibleCell.h"
#include "app/menu/cells/QVMenuImageCell.h"
#include "app/menu/cells/QVMenuLabelCell.h"
#include "app/menu/cells/QVMenuNavigationCell.h"
#include "app/menu/cells/QVMenuSelectionCell.h"
#include "app/menu/cells/QVMenuSectionHeaderCell.h"
#include "app/menu/cells/QVMenuSliderCell.h"
#include "app/menu/cells/QVMenuSwitchCell.h"
#include "app/menu/model/QVMenuAboutItem.h"
#include "app/menu/model/QVMenuActionItem.h"
#include "app/menu/model/QVMenuAnimatedSessionBackgroundModel.h"
#include "app/menu/model/QVMenuDescriptionItem.h"
#include "app/menu/model/QVMenuExportSliderItems.h"
#include "app/menu/model/QVMenuFeedbackItem.h"
#include "app/menu/model/QVMenuFlexibleItem.h"
#include "app/menu/model/QVMenuImageItem.h"
#include "app/menu/model/QVMenuLabelItem.h"
#include "app/menu/model/QVMenuModel.h"
#include "app/menu/model/QVMenuNavigationItem.h"
#include "app/menu/model/QVMenuSelectionItem.h"
#include "app/menu/model/QVMenuSettingsModel.h"
#include "app/menu/model/QVMenuUnsavedSessionsCapacityModel.h"
#include "app/menu/screen/QVMenuBackButton.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/menu/social/QVMenuRateCell.h"
#include "app/menu/social/QVMenuRateItem.h"
#include "app/menu/social/QVMenuSocialIconsCell.h"
#include "app/menu/social/QVMenuSocialIconsItem.h"
#include "app/menu/top/QVMenuMainLogoItem.h"
#include "app/menu/top/QVMenuTopModel.h"
#include "app/menu/top/QVMenuTopViewController.h"
#include "app/menu/model/QVMenuSectionHeaderItem.h"
#include "app/menu/model/QVMenuSeparatorItem.h"
#include "app/menu/model/QVMenuSliderItem.h"
#include "app/menu/model/QVMenuSwitchItem.h"
#include "platform/runtime/ClassRegistry.h"

void QVMenuRegisterClasses() {
    static std::once_flag once;
    // Callers on other threads wait until the first run is over, so whoever returns from this
    // function finds the registration complete. Should the lambda throw, the flag stays unset and
    // the next call runs it again.
    std::call_once(once, [] {
        // The three enum values are built and dropped at once, so only the effect of constructing
        // them can matter here; the casts to void mark the discard as intended.
        static_cast<void>(QVQuarvelMenuFont(0));
        static_cast<void>(QVMenuNavigationArrowMode(0));
        static_cast<void>(QVMenuActionItemStyle(0));
        MVTransformers::registerTransformers();
        // A new menu class that files refer to by name must be added to one of these two lists.
        // Leaving it out still compiles and shows up only when a menu file asks for the class; a
        // misspelled name, by contrast, stops the build.
        pf::registerClasses<QVMenuModel, QVMenuSection, QVMenuItem, QVMenuSeparatorItem, QVMenuFlexibleItem,
                            QVMenuSectionHeaderItem, QVMenuSwitchItem, QVMenuLabelItem,
                            QVMenuSliderItem, QVMenuDescriptionItem, QVMenuActionItem, QVMenuCell,
                            QVMenuLabelCell, QVMenuDescriptionCell, QVMenuSectionHeaderCell,
                            QVMenuSwitchCell, QVMenuFlexibleCell, QVMenuSliderCell, QVMenuImageItem,
                            QVMenuImageCell, QVMenuNavigationItem, QVMenuCategoryItem, QVMenuSelectionItem,
                            QVMenuSelectionOptionItem, QVMenuCapacitySelectionOptionItem,
                            QVMenuUnsavedSessionsCapacityModel, QVMenuNavigationCell, QVMenuCategoryCell,
                            QVMenuSelectionCell, QVMenuSelectionOptionCell, QVMenuActionCell, QVMenuBackButton,
                            QVMenuViewController, QVMenuTopModel, QVMenuMainLogoItem, QVMenuTopViewController,
                            QVMenuSocialIconsItem, QVMenuSocialIconsCell, QVMenuRateItem, QVMenuRateCell>();
        // Adds to the same registry as the call above, so which of the two lists holds a class
        // makes no difference to its lookup.
        pf::registerClasses<QVMenuExportQualitySliderItem, QVMenuExportMaxSizeSliderItem,
                            QVMenuAnimatedSessionStepDurationSliderItem, QVMenuAnimatedSessionBackgroundModel,
                            QVMenuAnimatedSessionBackgroundSelectionOptionItem, QVMenuAboutItem, QVMenuSettingsModel,
                            QVMenuFeedbackItem, QVMenuFeedbackCell, QVMFMailComposeFactory>();
    });
}
