#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/Result.h"

namespace pf {
class Image;
class Object;
class Window;
}  // namespace pf
class QVAppDelegate;
class QVMainViewController;

// Running the launched application without a person at it: opening a photo given by path,
// waiting for the main screen to settle on it, and writing what the window shows. The screenshot
// mode of the program and the launch tests use it. Main thread only.
class QVHeadlessRun {
public:
    // The main screen of a launched application, or none before the launch.
    static std::shared_ptr<QVMainViewController> mainScreen(const QVAppDelegate& delegate);

    // Loads the image file at the path on the main screen (no alert: a failure is reported by
    // waitUntilSettled). Returns the asset being loaded; a path that names no file is an error.
    static pf::Result<std::shared_ptr<pf::Object>> openPhoto(const QVAppDelegate& delegate,
                                                             const std::filesystem::path& path);

    // Runs the main run loop until the main screen shows an open session, no load is running and
    // nothing on screen moves any more, then draws one more frame. With an expected asset, a main
    // screen that moved on to another asset (its load failed) is an error. Also an error: the
    // empty main screen (no photo could be opened) and the time running out.
    static pf::Status waitUntilSettled(const QVAppDelegate& delegate, double timeoutSeconds,
                                       const std::shared_ptr<pf::Object>& expectedAsset = nullptr);

    // Opens the feature of that short name ("Clarity", "TiltShift"; letter case ignored) over the
    // settled main screen, as a press in the features pane does, and runs the main run loop until
    // its screen is up and nothing on screen moves any more. An unknown name, a feature whose
    // screen is not in the program and a presentation that does not come up are errors.
    static pf::Status openFeature(const QVAppDelegate& delegate, const std::string& name, double timeoutSeconds);

    // Opens the help drawer of the feature screen that openFeature brought up, as the top bar's
    // help button does (unless it opened by itself on the feature's first entrance), and runs the
    // main run loop until its boxes have loaded their media and nothing on screen moves any more.
    // No feature screen, or a drawer that does not settle in time, is an error.
    static pf::Status openHelpDrawer(const QVAppDelegate& delegate, double timeoutSeconds);

    // Opens the settings-menu screen of the menu file of that name ("QVMenuUnsavedSessionsCapacity")
    // over the settled main screen, in a navigation controller presented without animation, and
    // runs the main run loop until nothing on screen moves any more. A file that is missing or
    // cannot be read as a menu screen is an error.
    // "QVMenuTop" is the whole settings menu, opened as a press on the top bar's product button
    // opens it (openProductMenu); "Tutorials" is that menu with its tutorials row pressed, once the
    // catalog and its thumbnails have loaded.
    static pf::Status openMenu(const QVAppDelegate& delegate, const std::string& name, double timeoutSeconds);
    // Presses the main screen's product button and runs the main run loop until the settings menu
    // is up and nothing on screen moves any more.
    static pf::Status openProductMenu(const QVAppDelegate& delegate, double timeoutSeconds);
    static pf::Status openTutorialsCatalog(const QVAppDelegate& delegate, double timeoutSeconds);

    // Hands a link to the application as the platform's open-URL request does, and runs the main
    // run loop until whatever it opens has settled (a tutorial with its pictures, or an alert). A
    // link that the application does not route is an error.
    static pf::Status openURL(const QVAppDelegate& delegate, const std::string& url, double timeoutSeconds);

    // Opens the share screen over the settled main screen, as a press on the top bar's share
    // button does, and runs the main run loop until its strip has come in and nothing on screen
    // moves any more. No open photo, or a screen that does not come up in time, is an error.
    static pf::Status openShare(const QVAppDelegate& delegate, double timeoutSeconds);

    // Runs the main run loop until the first-start intro is the root's child and nothing on screen
    // moves any more. An error when the intro is not shown (it was shown before, or is off).
    static pf::Status waitForIntro(const QVAppDelegate& delegate, double timeoutSeconds);

    // The window as it shows now, written as a PNG (RGBA).
    static pf::Status writeScreenshot(pf::Window& window, const std::filesystem::path& path);
};
