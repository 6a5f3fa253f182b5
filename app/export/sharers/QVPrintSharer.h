#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/export/sharers/QVSharer.h"
#include "platform/ui/services/PrintOrderViewController.h"

namespace pf {
class FileManager;
}
class QVFilePath;

// Orders prints of the shared photos through the print-ordering service: each photo is written,
// encoded like every export, to a temporary file "Quarvel<n>.<extension>", and the service's order
// flow opens on those files. The flow's analytics reports become print events on the event bus
// (QVPrintEventAdapter). When the user leaves the flow the sharer dismisses it, removes its files
// and ends with success, whatever was ordered. A sharer released before the flow ends removes its
// files too. No photo written: the flow does not open and the share fails with the first error.
//
// The service's key comes from the environment variable QUARVEL_PRINT_API_KEY (configuration, never
// source); the local service takes any key.
class QVPrintSharer : public QVSharer, public pf::PrintOrderViewControllerDelegate {
    PF_CLASS(QVPrintSharer, QVSharer)
public:
    static constexpr const char* ApiKeyEnvironmentVariable = "QUARVEL_PRINT_API_KEY";

    using QVSharer::QVSharer;
    ~QVPrintSharer() override;

    static std::string name() { return "Print"; }
    static bool isAvailable() { return true; }
    // Hands the service the configured key, environment 0.
    static void setupPrintSharer();

    const std::vector<std::shared_ptr<QVFilePath>>& filePathsToPrint() const { return filePathsToPrint_; }
    const std::optional<pf::Error>& error() const { return error_; }
    const std::shared_ptr<pf::PrintOrderViewController>& orderViewController() const { return orderViewController_; }

    // The written file, or the error.
    pf::Result<std::shared_ptr<QVFilePath>> saveAndMakeFilePathFromImage(const std::shared_ptr<pf::Image>& image,
                                                                        const pf::Value& metadata);
    void removeImagesFromTemporaryDirectory();

    void printOrderViewControllerDidFinish(pf::PrintOrderViewController& controller) override;
    void printOrderViewControllerReportedAnalytics(pf::PrintOrderViewController& controller,
                                                   const pf::Dictionary& info) override;

    static void describe(pf::ClassDescription<QVPrintSharer>& d);

protected:
    void sharerDidInitialize() override;
    void handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata, std::size_t index,
                           std::function<void()> completion) override;
    void share() override;

private:
    std::vector<std::shared_ptr<QVFilePath>> filePathsToPrint_;
    std::shared_ptr<pf::FileManager> fileManager_;
    std::optional<pf::Error> error_;
    std::shared_ptr<pf::PrintOrderViewController> orderViewController_;
    bool finished_ = false;
};
