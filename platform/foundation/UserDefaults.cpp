#include "platform/foundation/UserDefaults.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FoundationError.h"
#include "platform/foundation/PropertyList.h"

namespace pf {

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    static std::mutex mutex;
    static std::shared_ptr<UserDefaults> current;
    auto file = AppFolders::applicationSupportDirectory() / "UserDefaults.plist";
    std::lock_guard lock(mutex);
    if (!current || current->filePath() != file) current = std::make_shared<UserDefaults>(file);
    return current;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    load();
}

UserDefaults::~UserDefaults() {
    auto status = synchronize();
    // At exit the log may be gone already: the failure goes to the standard error itself, unless
    // the launch's check has said that nothing can be written in the data folders.
    if (!status && !AppFolders::writesRefused())
        std::fprintf(stderr, "User defaults not saved: %s\n", status.error().localizedDescription().c_str());
}

void UserDefaults::load() {
    auto contents = PropertyList::readFile(file_);
    if (contents && contents->isDictionary()) {
        values_ = contents->dictionary();
        return;
    }
    if (!contents && contents.error().code() == static_cast<long>(FoundationErrorCode::FileNotFound)) return;

    loadError_ = contents ? foundationError(FoundationErrorCode::PropertyListCorrupt,
                                            "The user defaults file does not hold a dictionary", file_)
                          : contents.error();
    if (loadError_->code() != static_cast<long>(FoundationErrorCode::PropertyListCorrupt)) {
        // Unreadable rather than damaged (permissions, a folder in the way): leave it for the user.
        // A data folder that the launch's check found refusing writes is that cause, said already.
        log(AppFolders::writeFailureLevel(), "User defaults start empty: " + loadError_->localizedDescription());
        return;
    }
    auto aside = file_;
    aside += ".damaged";
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    log(LogLevel::Error, "User defaults start empty: " + loadError_->localizedDescription() +
                             (ec ? "; the file could not be moved aside: " + ec.message()
                                 : "; the damaged file is kept as " + aside.string()));
}

Value UserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.get(Value(key));
}

void UserDefaults::set(std::string_view key, Value value) {
    if (value.isNil()) return remove(key);
    // Checked by writing it as a one-entry list: the same rules as the file's.
    if (auto check = PropertyList::write(Value(Dictionary{{Value(key), value}}), PropertyList::Format::Binary); !check)
        throw std::invalid_argument("UserDefaults cannot store the value for \"" + std::string(key) +
                                    "\": " + check.error().localizedDescription());
    std::lock_guard lock(mutex_);
    values_.set(Value(key), std::move(value));
    dirty_ = true;
    scheduleSave();
}

void UserDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (values_.remove(Value(key))) {
        dirty_ = true;
        scheduleSave();
    }
}

void UserDefaults::scheduleSave() {
    if (saveScheduled_) return;
    auto weak = std::weak_ptr<Object>(weak_from_this());
    if (weak.expired()) return;  // not held by a shared pointer: saved when it goes
    saveScheduled_ = true;
    DispatchQueue::global()->after(SaveDelay, [weak] {
        auto self = std::static_pointer_cast<UserDefaults>(weak.lock());
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            self->saveScheduled_ = false;
        }
        if (auto status = self->synchronize(); !status)
            log(AppFolders::writeFailureLevel(), "User defaults not saved: " + status.error().localizedDescription());
    });
}

Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

Status UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    if (!dirty_) return {};
    auto status = PropertyList::writeFile(Value(values_), file_, PropertyList::Format::Binary);
    if (status) dirty_ = false;
    return status;
}

std::optional<Error> UserDefaults::loadError() const {
    std::lock_guard lock(mutex_);
    return loadError_;
}

}  // namespace pf
