#include "app/tutorials/QVTutorialsClasses.h"

#include <mutex>

#include "app/tutorials/intro/QVIntroPresentation.h"
#include "app/tutorials/intro/QVIntroScreenViewStyleModel.h"
#include "app/tutorials/intro/QVIntroViewController.h"
#include "app/tutorials/intro/QVMainIntroOverlayViewController.h"
#include "app/tutorials/intro/QVMenuIntroItem.h"
#include "platform/runtime/ClassRegistry.h"

void QVTutorialsRegisterClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        pf::registerClasses<QVIntroScreenModel, QVIntroPresentation, QVIntroScreenViewStyleModel, QVIntroViewController,
                            QVMainIntroOverlayViewController, QVMenuIntroItem, QVMenuIntroCell>();
    });
}
