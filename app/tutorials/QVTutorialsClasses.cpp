/*
 * Enters the classes of the intro, the tutorials, the signals and the tool tips in the class
 * registry, in two groups under one guard. Repeated calls return without registering again.
 */
#include "app/tutorials/QVTutorialsClasses.h"

#include <mutex>

#include "app/tutorials/QVToolTipContext.h"
#include "app/tutorials/QVToolTipModel.h"
#include "app/tutorials/QVToolTipsBehavior.h"
#include "app/tutorials/intro/QVIntroPresentation.h"
#include "app/tutorials/intro/QVIntroScreenViewStyleModel.h"
#include "app/tutorials/intro/QVIntroViewController.h"
#include "app/tutorials/intro/QVMainIntroOverlayViewController.h"
#include "app/tutorials/intro/QVMenuIntroItem.h"
#include "app/tutorials/signals/QVSignalAggregator.h"
#include "app/tutorials/signals/QVSignalEvent.h"
#include "app/tutorials/signals/QVSignalGate.h"
#include "app/tutorials/signals/QVSignalTimeout.h"
#include "app/tutorials/signals/QVSignalValueChange.h"
#include "app/tutorials/signals/QVSignalValueDistance.h"
#include "app/tutorials/signals/QVSignalValueTranslation.h"
#include "app/tutorials/catalog/QVTutorialsCatalogView.h"
#include "app/tutorials/menu/QVMenuTutorialsItem.h"
#include "app/tutorials/screens/QVTutorialViewController.h"
#include "app/tutorials/screens/QVTutorialsCatalogViewController.h"
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "platform/runtime/ClassRegistry.h"

void QVTutorialsRegisterClasses() {
    // The flag is shared by all callers. A thread that calls while the first registration is
    // running waits for it, so the classes are registered once any call returns. If the
    // registration threw, the flag would stay unset and the next call would try again.
    static std::once_flag once;
    std::call_once(once, [] {
        pf::registerClasses<QVIntroScreenModel, QVIntroPresentation, QVIntroScreenViewStyleModel, QVIntroViewController,
                            QVMainIntroOverlayViewController, QVMenuIntroItem, QVMenuIntroCell, QVMenuTutorialsItem,
                            QVMenuTutorialsCell, QVTutorialsCatalogItemCellView, QVTutorialsCatalogViewController,
                            QVTutorialViewController, QVUnseenTutorialsProvider>();
        // QVToolTipsCollection and QVToolTipsCommon are the types that QVToolTipsBehavior asks the
        // model loader for; the signals and contexts are what those models hold.
        pf::registerClasses<QVSignal, QVSignalEvent, QVSignalAbstractValueChange, QVSignalValueChange,
                            QVSignalValueDistance, QVSignalValueTranslation, QVSignalGate, QVSignalTimeout,
                            QVSignalAggregator, QVToolTipModel, QVToolTipContext, QVToolTipsCollection,
                            QVToolTipsCommon, QVToolTipsBehavior>();
    });
}
