#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/export/sharers/QVSharer.h"
#include "platform/ui/services/DocumentInteractionController.h"

namespace pf {
class FileManager;
}

// Hands one photo to another application: the photo, encoded in the chosen export format, is
// written to a file of the Documents folder (replacing the last one of that name) and the open-in
// menu is shown for it. The share succeeds when the platform has handed the file over, and fails
// with the cause when the file cannot be written, the menu cannot be shown or the hand-off
// fails, so that the share screen can say why. Closing the menu without choosing ends nothing.
// The subclasses pick the file name, type and annotation.
class QVDocumentInteractionSharer : public QVSharer, public pf::DocumentInteractionControllerDelegate {
    PF_CLASS(QVDocumentInteractionSharer, QVSharer)
public:
    using QVSharer::QVSharer;

    static std::string name() { return "Document interaction"; }
    static bool isAvailable() { return true; }
    static bool isEnabledForAssets(const QVSharerAssets& assets) { return assets.size() == 1; }

    const std::shared_ptr<pf::DocumentInteractionController>& interactionController() const {
        return interactionController_;
    }
    // Documents/<file name>.
    static std::string appendPathToFilename(const std::string& fileName);
    // The written file's path, or why encoding or writing failed.
    pf::Result<std::string> saveAndMakeUrlFromImageWithFilename(const std::string& fileName);
    void exportImageWithFilename(const std::string& fileName, const std::string& UTI, const pf::Value& annotation);

    void documentInteractionControllerDidEndSendingToApplication(pf::DocumentInteractionController& controller,
                                                                const std::string& application) override;
    void documentInteractionControllerDidFailSendingToApplication(pf::DocumentInteractionController& controller,
                                                                 const std::string& application,
                                                                 const pf::Error& error) override;

    static void describe(pf::ClassDescription<QVDocumentInteractionSharer>& d);

    // The working copy written for the hand-off goes once the hand-off ends, whatever its outcome:
    // sent to a folder (a copy of it was taken), failed, or not presented; a menu cancelled
    // reports nothing, so it goes with the sharer. A file opened in another application ("Open")
    // is read by that application after the report, so it stays until the next hand-off or the
    // sharer's end.
    ~QVDocumentInteractionSharer() override;

protected:
    void sharerDidInitialize() override;
    void handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata, std::size_t index,
                           std::function<void()> completion) override;

private:
    std::shared_ptr<pf::DocumentInteractionController> interactionController_;
    std::shared_ptr<pf::Image> imageToShare_;
    pf::Value metadata_;
    std::shared_ptr<pf::FileManager> fileManager_;
    std::string workingCopy_;
    bool workingCopyOpenedElsewhere_ = false;

    void removeWorkingCopy();
};

// "Quarvel.igo" with Instagram's own type and the caption; offered when Instagram's URL scheme opens.
class QVInstagramSharer : public QVDocumentInteractionSharer {
    PF_CLASS(QVInstagramSharer, QVDocumentInteractionSharer)
public:
    using QVDocumentInteractionSharer::QVDocumentInteractionSharer;
    static std::string name() { return "Instagram"; }
    static bool isAvailable();

protected:
    void share() override;
};

// "Quarvel.wai" with WhatsApp's own type; offered when WhatsApp's URL scheme opens.
class QVWhatsAppSharer : public QVDocumentInteractionSharer {
    PF_CLASS(QVWhatsAppSharer, QVDocumentInteractionSharer)
public:
    using QVDocumentInteractionSharer::QVDocumentInteractionSharer;
    static std::string name() { return "Whatsapp"; }
    static bool isAvailable();

protected:
    void share() override;
};

// "Quarvel.<extension>" with the chosen format's type.
class QVOtherAppsSharer : public QVDocumentInteractionSharer {
    PF_CLASS(QVOtherAppsSharer, QVDocumentInteractionSharer)
public:
    using QVDocumentInteractionSharer::QVDocumentInteractionSharer;
    static std::string name() { return "Other apps"; }

protected:
    void share() override;
};
