/*
 * Decides what a feedback row presents: a mail composer filled with recipient, subject and a
 * diagnostic attachment, or an alert when mail cannot be used. composerViewController drives the
 * rest: it asks the factory whether mail can be sent, reads the recipient from a bundled
 * configuration file, and attaches the device facts followed by the memory log. The factory and
 * the logger are taken from the injector at construction and may be null, so they are tested
 * before use.
 */
#include "app/menu/model/QVMenuFeedbackItem.h"

#include <sys/utsname.h>

#include <charconv>
#include <fstream>

#include "MVKit/MVDeviceHardware.h"
#include "MVKit/MVFileManager.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRandom.h"
#include "app/analytics/QVMemoryLogger.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/utilities/QVApplicationVersion.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/services/ComposeViewControllers.h"

namespace {

// Without an injector, or when it has no tables, a fresh set answers the lookup.
std::string qvFeedbackDefaultString(std::string_view key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    return (*tables->defaultTable())[key];
}

// The shortest text that reads back as the same number ("851.2", "1234567.89").
std::string qvShortestNumber(double value) {
    char text[64];
    // Without a precision, to_chars writes the shortest form that round-trips. It adds no
    // terminating zero, so the string ends at result.ptr; 64 characters are more than a double
    // needs.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// A check of shape, not of the full mail grammar. It wants a single '@' with text on both sides
// and a dot somewhere after it, and refuses blanks, control and non-ASCII characters, and the
// marks that separate or quote addresses in a list.
bool qvLooksLikeMailAddress(const std::string& address) {
    const auto at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.find('@', at + 1) != std::string::npos)
        return false;
    for (unsigned char c : address)
        if (c <= ' ' || c >= 0x7f || c == '<' || c == '>' || c == ',' || c == '"') return false;
    return address.find('.', at) != std::string::npos;
}

}  // namespace

bool QVMFMailComposeFactory::canSendMail() const {
    return pf::MailComposeViewController::canSendMail();
}

std::shared_ptr<pf::MailComposeViewController> QVMFMailComposeFactory::createComposer() const {
    return std::make_shared<pf::MailComposeViewController>();
}

QVMenuFeedbackItem::QVMenuFeedbackItem() {
    if (auto injector = pf::Injector::defaultInjector()) {
        composerFactory = injector->get<QVMFMailComposeFactory>();
        memoryLogger = injector->get<QVMemoryLogger>();
    }
    // Assigned directly because setTitle would look the text up in the menu table, while this
    // default comes from the default table.
    title_ = qvFeedbackDefaultString("SEND FEEDBACK");
    setFontSize(qv_menuValueForScreen(14, 16, 16));
    setFont(QVQuarvelMenuFont(QVQuarvelMenuFontBold));
    setForegroundColor(qv_quarvelMenuFeedbackTextColor());
    setBackgroundColor(qv_quarvelMenuFeedbackBackgroundColor());
}

// Takes a key and stores the localized text; an absent key removes the title, including the
// default one.
void QVMenuFeedbackItem::setTitle(const std::optional<std::string>& key) {
    std::optional<std::string> localized;
    if (key) localized = qv_menuLocalizedString(*key);
    changeValue("title", [&] { title_ = std::move(localized); });
}

// The error code tells the failures apart: 1 for a file absent from the bundle, 2 for one that
// cannot be read as JSON, 3 for an address that is missing, not a string or of the wrong shape.
pf::Result<std::string> QVMenuFeedbackItem::supportAddress() {
    const std::string file = std::string(ConfigurationResource) + ".json";
    auto path = pf::Bundle::main().pathForResource(ConfigurationResource, "json");
    if (!path) return pf::Error("QVFeedback", 1, "The feedback configuration " + file + " is missing");
    auto json = pf::Json::readFile(*path);
    if (!json) return pf::Error("QVFeedback", 2, "The feedback configuration " + file + " cannot be read: " +
                                                     json.error().localizedDescription());
    const std::string* address = (*json)["supportAddress"].asString();
    if (!address || !qvLooksLikeMailAddress(*address))
        return pf::Error("QVFeedback", 3, "The feedback configuration " + file + " has no mail address under \"supportAddress\"");
    return *address;
}

std::optional<double> QVMenuFeedbackItem::systemUptime() {
    // The first number in this Linux file is the seconds since boot; the second is not read. If
    // the file cannot be opened, the extraction fails and the uptime is unknown.
    std::ifstream in("/proc/uptime");
    double seconds = 0;
    if (!(in >> seconds) || seconds < 0) return std::nullopt;
    return seconds;
}

// The random number helps to tell mails apart, but nothing records earlier ones, so a repeat is
// possible.
std::string QVMenuFeedbackItem::uniqueSubject() const {
    MVRandom random;
    return "Quarvel Feedback #" + std::to_string(random.randomUnsignedIntegerBelow(4294967295u));
}

std::string QVMenuFeedbackItem::metadataLog() const {
    std::string system = "Linux", release;
    struct utsname names {};
    // If the call fails, the log says "Linux" with an empty release.
    if (::uname(&names) == 0) {
        system = names.sysname;
        release = names.release;
    }
    const auto& kind = MVLoadDeviceTables().name.at(UIDeviceKindUnknownDevice);
    // Both stay 0 without an injector or a file manager, and the log then reads "Free storage:
    // 0/0".
    std::uint64_t free = 0, total = 0;
    if (auto injector = pf::Injector::defaultInjector())
        if (auto files = injector->get<pf::FileManager>()) {
            free = mv_freeStorage(*files);
            total = mv_totalStorage(*files);
        }
    const auto uptime = systemUptime();
    return std::string("Quarvel ") + QVApplicationBuildVersion + " (" + QVApplicationShortVersion + ")\n" + kind +
           " running " + system + " " + release + "\nFree storage: " + std::to_string(free) + "/" + std::to_string(total) +
           "\nUptime " + (uptime ? qvShortestNumber(*uptime) : std::string("unknown")) + " seconds";
}

std::string QVMenuFeedbackItem::attachmentText() const {
    // Without a logger the text is just the metadata and a line break, so the attachment is never
    // empty.
    return metadataLog() + "\n" + (memoryLogger ? memoryLogger->log() : std::string());
}

std::shared_ptr<QVAlertViewController> QVMenuFeedbackItem::feedbackUnavailableAlertController() const {
    auto model = QVAlertModel::make();
    model->setKey("send feedback unavailable");
    model->setMessage(
        qvFeedbackDefaultString("Please make sure your email account is properly configured in order to send feedback."));
    // A single button, since there is nothing to choose.
    model->setButtonsText({{QVAlertButtonTop, qvFeedbackDefaultString("OK")}});
    model->setCategory(QVCategory(QVCategoryMain));
    return QVAlertViewController::make(model);
}

std::shared_ptr<pf::ViewController> QVMenuFeedbackItem::composerViewController() const {
    // Tested before the configuration is read, so a device that cannot send mail gets the alert
    // without an address error in the log.
    if (!composerFactory || !composerFactory->canSendMail()) return feedbackUnavailableAlertController();
    auto address = supportAddress();
    // The user sees the same alert as for missing mail; the actual cause goes to the log.
    if (!address) {
        MVLogError("%s", qv_errorCauseDescription(address.error()).c_str());
        return feedbackUnavailableAlertController();
    }
    auto composer = composerFactory->createComposer();
    if (!composer) return feedbackUnavailableAlertController();
    composer->setSubject(uniqueSubject());
    composer->setToRecipients({*address});
    const std::string text = attachmentText();
    // A refused attachment does not stop the mail: the composer is still returned with its subject
    // and recipient, without the log.
    if (!composer->addAttachmentData(pf::Data(text.begin(), text.end()), AttachmentMimeType, AttachmentFileName))
        MVLogError("The feedback log could not be attached");
    return composer;
}

void QVMenuFeedbackItem::describe(pf::ClassDescription<QVMenuFeedbackItem>& d) {
    // A title in the file passes through setTitle and is localized there; without one, the
    // constructor's default stays.
    d.field(
        "title", [](const QVMenuFeedbackItem& item) { return item.title(); },
        [](QVMenuFeedbackItem& item, std::optional<std::string> key) { item.setTitle(key); });
}
