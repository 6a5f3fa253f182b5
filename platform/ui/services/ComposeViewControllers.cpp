/*
 * Implements the mail, message and social composer screens, where sending means writing files to a
 * folder. Mail becomes one .eml file in an outbox or drafts folder; messages and social posts
 * become a new folder holding message.json and the attached files. Each viewDidLoad shows the
 * content through a shared screen builder whose buttons call back into the controller's send,
 * post, draft or cancel method. The outcome then goes to a delegate or a completion handler, and
 * the writing methods also return it. Content has to be set before the view loads to appear in the
 * labels, while sending reads the current values.
 */
#include "platform/ui/services/ComposeViewControllers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <png.h>
#include <sstream>
#include <system_error>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/services/DocumentInteractionController.h"
#include "platform/graphics/Image.h"
#include "platform/ui/views/View.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"

namespace fs = std::filesystem;

namespace pf {

namespace {

// Guards the two overrides below; the setters and the availability checks all take it.
std::mutex composerMutex;
std::optional<bool> messageAvailableOverride;
// No value leaves the choice to the environment, whereas an empty set means that no service is
// available.
std::optional<std::set<std::string>> socialServicesOverride;

Error outboxError(const std::string& message) {
    return Error("Outbox", 1, message);
}

// PNG bytes of 8-bit RGBA or grey pixels; none when libpng fails.
std::optional<Data> pngOfPixels(const cv::Mat& pixels) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    Data out;
    // libpng reports an error by jumping back to this setjmp, so a failure in a later write call
    // ends in the same cleanup as a failed info allocation.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return std::nullopt;
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep bytes, png_size_t length) {
            auto* data = static_cast<Data*>(png_get_io_ptr(p));
            data->insert(data->end(), bytes, bytes + length);
        },
        nullptr);
    // Anything but four channels is declared grey, so the matrix must hold one or four channels of
    // 8 bits.
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.cols), static_cast<png_uint_32>(pixels.rows), 8,
                 pixels.channels() == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each row is fetched by its own start pointer, so a matrix with padding between its rows is
    // written correctly.
    for (int y = 0; y < pixels.rows; ++y) png_write_row(png, pixels.ptr<png_byte>(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Lays out a composer's lines and its two buttons; the buttons call back the controller weakly.
template <class C>
void buildComposerScreen(C& controller, const std::vector<std::string>& lines, const std::string& confirmTitle,
                         std::shared_ptr<Button>& confirm, std::shared_ptr<Button>& cancel,
                         std::vector<std::shared_ptr<Label>>& labels, void (*onConfirm)(C&),
                         std::shared_ptr<Button>* extra = nullptr, const std::string& extraTitle = {},
                         void (*onExtra)(C&) = nullptr) {
    auto root = controller.view();
    root->setBackgroundColor(Color::white());
    // Labels are stacked 28 points apart from y = 40. Three lines sit at 40, 68 and 96 and leave y
    // at 124, which puts the button row at 136.
    double y = 40;
    for (const std::string& text : lines) {
        auto label = Label::make(Rect{{20, y}, {root->bounds().size.width - 40, 24}});
        label->setText(text);
        root->addSubview(label);
        labels.push_back(label);
        y += 28;
    }
    // The controller holds the buttons and the buttons hold their actions, so a strong capture
    // would keep all of them alive for good. The controller must already be owned by a shared_ptr
    // here. Locking inside an action keeps it alive until the call returns, even if its delegate
    // lets go of it.
    std::weak_ptr<C> weak = std::static_pointer_cast<C>(controller.shared_from_this());
    // The buttons share one row across the screen's width: 120 points each where they fit, less on
    // a narrow screen, so that the last one is never cut off at the right edge.
    const double margin = 20, gap = 20;
    const int count = extra && onExtra ? 3 : 2;
    // On a screen 320 wide, three buttons get (320 - 40 - 40) / 3 = 80 points each and start at x
    // = 20, 120 and 220, ending at 300. Two buttons would get 130 and are held to 120. The lower
    // bound of 0 stops a very narrow view from giving a negative width.
    const double width =
        std::max(0.0, std::min(120.0, (root->bounds().size.width - 2 * margin - (count - 1) * gap) / count));
    confirm = Button::make(ButtonType::System, Rect{{margin, y + 12}, {width, 44}});
    confirm->setTitle(confirmTitle, ControlStateNormal);
    confirm->addAction(
        [weak, onConfirm](Control&, Event*) {
            if (auto self = weak.lock()) onConfirm(*self);
        },
        ControlEventTouchUpInside);
    double x = margin + width + gap;
    if (extra && onExtra) {
        *extra = Button::make(ButtonType::System, Rect{{x, y + 12}, {width, 44}});
        (*extra)->setTitle(extraTitle, ControlStateNormal);
        (*extra)->addAction(
            [weak, onExtra](Control&, Event*) {
                if (auto self = weak.lock()) onExtra(*self);
            },
            ControlEventTouchUpInside);
        root->addSubview(*extra);
        x += width + gap;
    }
    cancel = Button::make(ButtonType::System, Rect{{x, y + 12}, {width, 44}});
    cancel->setTitle(std::string("Cancel"), ControlStateNormal);
    cancel->addAction(
        [weak](Control&, Event*) {
            if (auto self = weak.lock()) self->cancel();
        },
        ControlEventTouchUpInside);
    root->addSubview(confirm);
    root->addSubview(cancel);
}

// Accepted names are appended to a message's folder, so a slash, "." or ".." is refused to keep
// the file directly inside that folder.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A new folder of the outbox with the record and the files; nothing is left of a failed write.
Result<fs::path> writeToOutbox(const Dictionary& record, const std::vector<std::pair<std::string, Data>>& files) {
    // A fresh identifier names the folder on each call, so files of different messages never share
    // one, even when their names are equal.
    const fs::path folder = Outbox::directory() / Uuid().string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return outboxError("Cannot make " + folder.string() + ": " + ec.message());
    // The attached files go first and the record last, so a folder that contains message.json from
    // this function already has its files.
    for (const auto& [name, data] : files) {
        if (auto written = FileIO::writeAtomically(folder / name, std::span<const std::uint8_t>(data)); !written) {
            // ec only absorbs a failure of the cleanup; the caller gets the error of the write
            // that failed.
            fs::remove_all(folder, ec);
            return written.error();
        }
    }
    if (auto written = Json::writeFile(Value(record), folder / "message.json"); !written) {
        fs::remove_all(folder, ec);
        return written.error();
    }
    return folder;
}

// Packs three bytes into a 24-bit number and cuts it into four 6-bit indexes, with missing bytes
// as zero and their characters as "=". The two bytes of "Hi" (0x48, 0x69) give n = 0x486900, the
// indexes 18, 6 and 36, and so "SGk=". Empty data gives an empty string without a line break.
std::string base64Lines(const Data& data) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t column = 0;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t(data[i]) << 16) | (i + 1 < data.size() ? std::uint32_t(data[i + 1]) << 8 : 0) |
                                (i + 2 < data.size() ? std::uint32_t(data[i + 2]) : 0);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < data.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? alphabet[n & 63] : '=';
        // 76 characters to a line at most.
        if ((column += 4) == 76) {
            out += "\r\n";
            column = 0;
        }
    }
    // Only a partly filled line still needs its end: 57 bytes make exactly 76 characters, whose
    // break the loop has already added.
    if (column) out += "\r\n";
    return out;
}

// The type is put into a header unquoted, so both sides of the slash must be present and spaces,
// quotes, semicolons and line breaks are refused. "image/png" passes, while "text/plain;
// charset=utf-8" does not.
bool isMimeType(const std::string& type) {
    const auto slash = type.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == type.size()) return false;
    for (char c : type)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '+' || c == '-'))
            return false;
    return true;
}

// A header value without line breaks; non-ASCII text as an RFC 2047 encoded word.
std::string headerText(const std::string& text) {
    std::string clean;
    bool ascii = true;
    for (char c : text) {
        // Line breaks are dropped, not replaced, so a value can't begin a new header line:
        // "a\r\nb" becomes "ab".
        if (c == '\r' || c == '\n') continue;
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
        clean += c;
    }
    if (ascii) return clean;
    // base64Lines ends its lines with breaks, which would split the header, so they are taken out
    // again. The two UTF-8 bytes of "é" become "=?UTF-8?B?w6k=?=".
    std::string encoded = base64Lines(Data(clean.begin(), clean.end()));
    std::erase(encoded, '\r');
    std::erase(encoded, '\n');
    return "=?UTF-8?B?" + encoded + "?=";
}

std::string mailDate() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // The time is broken down as UTC, which is what makes the fixed +0000 offset in the format
    // true.
    gmtime_r(&now, &tm);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buffer;
}

// The environment variable wins over the stored default, and the pictures folder is the last
// resort. An empty value counts as unset and falls through to the next source. Nothing is cached,
// so a changed setting applies to the next call.
fs::path configuredMailOutbox() {
    if (const char* named = std::getenv(MailComposeViewController::OutboxEnvironmentVariable); named && *named)
        return named;
    const Value stored = UserDefaults::standard()->object(MailComposeViewController::OutboxDefaultsKey);
    if (const std::string* path = stored.asString(); path && !path->empty()) return *path;
    return DocumentInteractionController::picturesDirectory() / "Quarvel Mail";
}

}  // namespace

fs::path MailComposeViewController::outboxDirectory() {
    return configuredMailOutbox();
}

fs::path MailComposeViewController::draftsDirectory() {
    fs::path outbox = outboxDirectory();
    // A path with a trailing slash has an empty file name, so the slash is removed first. Both
    // "/a/Mail" and "/a/Mail/" then give "/a/Mail Drafts", a sibling of the outbox and not a
    // folder within it.
    if (!outbox.has_filename()) outbox = outbox.parent_path();
    return outbox.parent_path() / (outbox.filename().string() + " Drafts");
}

// Asking has side effects: the outbox is created if needed and a small file is written into it,
// because an existing folder may still refuse writes.
bool MailComposeViewController::canSendMail() {
    const fs::path outbox = outboxDirectory();
    std::error_code ec;
    fs::create_directories(outbox, ec);
    if (ec || !fs::is_directory(outbox, ec)) return false;
    // The unique name keeps simultaneous checks from touching each other's probe. A probe that
    // can't be removed does not change the answer.
    const fs::path probe = outbox / (".probe-" + Uuid().string());
    if (!FileIO::writeAtomically(probe, std::string_view("probe"))) return false;
    fs::remove(probe, ec);
    return true;
}

bool MailComposeViewController::addAttachmentData(const Data& data, const std::string& mimeType,
                                                  const std::string& fileName) {
    if (data.empty() || !isPlainFileName(fileName) || !isMimeType(mimeType)) return false;
    // messageText places the name between double quotes in two headers, so a quote or a line break
    // would end the parameter or the header early. A refused attachment leaves the list as it was.
    if (fileName.find_first_of("\"\r\n") != std::string::npos) return false;
    attachments_.push_back({data, mimeType, fileName});
    return true;
}

// Builds the complete multipart text from the current fields. The boundary, date and Message-ID
// are made anew on each call, so two calls for the same content give different texts.
std::string MailComposeViewController::messageText() const {
    const std::string boundary = "Quarvel-" + Uuid().string();
    std::string to;
    // Each recipient is encoded separately, which leaves the commas between them as plain
    // separators. Without recipients the To header is left out.
    for (const auto& recipient : recipients_) to += (to.empty() ? "" : ", ") + headerText(recipient);
    std::string out;
    out += "From: Quarvel <quarvel@localhost>\r\n";
    if (!to.empty()) out += "To: " + to + "\r\n";
    out += "Subject: " + headerText(subject_) + "\r\n";
    out += "Date: " + mailDate() + "\r\n";
    out += "Message-ID: <" + Uuid().string() + "@localhost>\r\n";
    out += "MIME-Version: 1.0\r\n";
    // The second line break makes the empty line that ends the message headers; the part headers
    // below end in the same way.
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // In base64 the body can't contain a boundary line, since that alphabet has no "-", and its
    // lines stay within 76 characters whatever the user typed.
    out += base64Lines(Data(body_.begin(), body_.end()));
    for (const auto& attachment : attachments_) {
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + attachment.mimeType + "; name=\"" + attachment.fileName + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + attachment.fileName + "\"\r\n\r\n";
        out += base64Lines(attachment.data);
    }
    // The two dashes after the boundary mark the end of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
}

// Common path of send and saveDraft, which differ only in the folder and in the result reported on
// success. The delegate hears of the outcome through finish before the caller receives the
// returned value.
Result<fs::path> MailComposeViewController::writeMessage(const fs::path& folder, MailComposeResult result) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // This starts as a success with an empty path only to have a value; both branches below
    // replace it.
    Result<fs::path> written = fs::path();
    if (ec) {
        written = Error("Mail", 1, "Cannot make " + folder.string() + ": " + ec.message());
    } else {
        const fs::path file = folder / ("Quarvel " + Uuid().string() + ".eml");
        if (auto status = FileIO::writeAtomically(file, std::string_view(messageText())); !status)
            written = Error("Mail", 2, "Cannot write " + file.string() + ": " + status.error().localizedDescription());
        else
            written = file;
    }
    if (written)
        finish(result, std::nullopt);
    else
        finish(MailComposeResult::Failed, written.error());
    // On success this is the path of the new .eml file, otherwise the same error that was passed
    // to finish.
    return written;
}

Result<fs::path> MailComposeViewController::send() {
    return writeMessage(outboxDirectory(), MailComposeResult::Sent);
}

Result<fs::path> MailComposeViewController::saveDraft() {
    return writeMessage(draftsDirectory(), MailComposeResult::Saved);
}

void MailComposeViewController::cancel() {
    finish(MailComposeResult::Cancelled, std::nullopt);
}

// Only the first outcome reaches the delegate. The flag is set before the call, so a delegate that
// calls cancel from its callback doesn't get a second report.
void MailComposeViewController::finish(MailComposeResult result, const std::optional<Error>& error) {
    if (finished_) return;
    finished_ = true;
    if (auto delegate = mailComposeDelegate()) delegate->mailComposeControllerDidFinishWithResult(*this, result, error);
}

// The labels are a snapshot taken at load. They show the raw recipients and subject, without the
// header encoding that messageText applies.
void MailComposeViewController::viewDidLoad() {
    std::string to;
    for (const auto& recipient : recipients_) to += (to.empty() ? "" : ", ") + recipient;
    std::vector<std::string> lines{"To: " + to, "Subject: " + subject_, body_};
    for (const auto& attachment : attachments_)
        lines.push_back(attachment.fileName + " (" + attachment.mimeType + ", " + std::to_string(attachment.data.size()) +
                        " bytes)");
    // The returned Result is dropped because the delegate has already been told the outcome,
    // including any error.
    buildComposerScreen<MailComposeViewController>(
        *this, lines, "Send", sendButton_, cancelButton_, labels_, [](MailComposeViewController& c) { (void)c.send(); },
        &saveDraftButton_, "Save Draft", [](MailComposeViewController& c) { (void)c.saveDraft(); });
}

fs::path Outbox::directory() {
    return AppFolders::documentsDirectory() / "Outbox";
}

// Passing no value removes the override and lets the environment decide again.
void MessageComposeViewController::setAvailableForTesting(std::optional<bool> available) {
    std::lock_guard lock(composerMutex);
    messageAvailableOverride = available;
}

bool MessageComposeViewController::canSendText() {
    std::lock_guard lock(composerMutex);
    if (messageAvailableOverride) return *messageAvailableOverride;
    // Only the exact value "1" turns the composer on; an unset variable or any other text leaves
    // it off.
    const char* configured = std::getenv("QUARVEL_MESSAGE_COMPOSER");
    return configured && std::string(configured) == "1";
}

bool MessageComposeViewController::canSendSubject() {
    return canSendText();
}

bool MessageComposeViewController::canSendAttachments() {
    return canSendText();
}

// Unlike for mail, the type is not checked, as it only goes into the JSON record as a value and
// never into a header.
bool MessageComposeViewController::addAttachmentData(const Data& data, const std::string& typeIdentifier,
                                                     const std::string& fileName) {
    if (data.empty() || !isPlainFileName(fileName)) return false;
    attachments_.push_back(Attachment{data, typeIdentifier, fileName});
    return true;
}

// The record lists names and types, while the bytes become separate files under the same names,
// which is how a reader of the folder matches them.
Result<fs::path> MessageComposeViewController::send() {
    Array attachments;
    std::vector<std::pair<std::string, Data>> files;
    for (const auto& attachment : attachments_) {
        attachments.push_back(Value(Dictionary{{"fileName", Value(attachment.fileName)},
                                               {"typeIdentifier", Value(attachment.typeIdentifier)}}));
        files.emplace_back(attachment.fileName, attachment.data);
    }
    auto written = writeToOutbox(Dictionary{{"kind", Value("message")},
                                            {"subject", Value(subject_)},
                                            {"text", Value(body_)},
                                            {"attachments", Value(std::move(attachments))}},
                                 files);
    // The delegate is held weakly and may be gone, in which case only the return value tells the
    // outcome. The delegate learns just Sent or Failed; the reason for a failure is in the
    // returned Result.
    if (auto delegate = delegate_.lock())
        delegate->messageComposeViewControllerDidFinishWithResult(
            *this, written ? MessageComposeResult::Sent : MessageComposeResult::Failed);
    return written;
}

void MessageComposeViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    std::vector<std::string> lines{subject_, body_};
    for (const auto& attachment : attachments_) lines.push_back(attachment.fileName);
    buildComposerScreen<MessageComposeViewController>(*this, lines, "Send", sendButton_, cancelButton_, labels_,
                                                      [](MessageComposeViewController& c) { (void)c.send(); });
}

// Writes nothing to the outbox and only reports to the delegate.
void MessageComposeViewController::cancel() {
    if (auto delegate = delegate_.lock())
        delegate->messageComposeViewControllerDidFinishWithResult(*this, MessageComposeResult::Cancelled);
}

void SocialComposeViewController::setAvailableServiceTypesForTesting(std::optional<std::set<std::string>> serviceTypes) {
    std::lock_guard lock(composerMutex);
    socialServicesOverride = std::move(serviceTypes);
}

bool SocialComposeViewController::isAvailableForServiceType(const std::string& serviceType) {
    std::lock_guard lock(composerMutex);
    // With an override in place the environment is not consulted, even for a service the set
    // lacks.
    if (socialServicesOverride) return socialServicesOverride->count(serviceType) > 0;
    const char* configured = std::getenv("QUARVEL_SOCIAL_SERVICES");
    if (!configured) return false;
    std::stringstream list(configured);
    // Items are compared exactly, spaces included: "a,b" offers "a" and "b", whereas "a, b" offers
    // "a" and " b".
    for (std::string item; std::getline(list, item, ',');)
        if (item == serviceType) return true;
    return false;
}

// Returns null for a service that is not available, so callers must check the pointer before using
// it.
std::shared_ptr<SocialComposeViewController> SocialComposeViewController::composeViewControllerForServiceType(
    std::string serviceType) {
    if (!isAvailableForServiceType(serviceType)) return nullptr;
    return std::make_shared<SocialComposeViewController>(std::move(serviceType));
}

bool SocialComposeViewController::setInitialText(std::string text) {
    text_ = std::move(text);
    return true;
}

bool SocialComposeViewController::addImage(const std::shared_ptr<Image>& image) {
    if (!image) return false;
    images_.push_back(image);
    return true;
}

Result<fs::path> SocialComposeViewController::post() {
    std::vector<std::pair<std::string, Data>> files;
    Array names;
    // Every image is encoded before the outbox is touched, so an image that fails to encode leaves
    // no folder behind.
    for (std::size_t i = 0; i < images_.size(); ++i) {
        auto png = pngOfPixels(images_[i]->uprightMat());
        if (!png) return outboxError("Cannot encode image " + std::to_string(i + 1));
        // Numbering starts at 1 and follows the order of adding, so the first file is image1.png;
        // viewDidLoad builds the same names for its labels.
        const std::string name = "image" + std::to_string(i + 1) + ".png";
        files.emplace_back(name, std::move(*png));
        names.push_back(Value(name));
    }
    auto written = writeToOutbox(Dictionary{{"kind", Value("social")},
                                            {"service", Value(serviceType_)},
                                            {"text", Value(text_)},
                                            {"images", Value(std::move(names))}},
                                 files);
    // A failed write reaches the completion handler as Cancelled, so the error itself is found
    // only in the returned Result.
    if (completion_) completion_(written ? SocialComposeResult::Done : SocialComposeResult::Cancelled);
    return written;
}

void SocialComposeViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    std::vector<std::string> lines{serviceType_, text_};
    for (std::size_t i = 0; i < images_.size(); ++i) lines.push_back("image" + std::to_string(i + 1) + ".png");
    buildComposerScreen<SocialComposeViewController>(*this, lines, "Post", postButton_, cancelButton_, labels_,
                                                     [](SocialComposeViewController& c) { (void)c.post(); });
}

void SocialComposeViewController::cancel() {
    if (completion_) completion_(SocialComposeResult::Cancelled);
}

}  // namespace pf
