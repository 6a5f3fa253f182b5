#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/feature/collections/QVCategory.h"

// The buttons an alert can have: the keys of an alert model's button texts and the values an
// alert reports when one is tapped.
enum QVAlertButton : std::uint64_t {
    QVAlertButtonDismiss = 0,
    QVAlertButtonTop = 1,
    QVAlertButtonMiddle = 2,
    QVAlertButtonBottom = 3,
    QVAlertButtonLeft = 4,
    QVAlertButtonRight = 5,
};

// What an alert shows: its message, which buttons it has with their titles, and the feature
// category whose colours the buttons take. The key names the alert in bus events. A button is
// present when its identifier has an entry, whatever the text (the close button's is never shown).
class QVAlertModel {
public:
    using ButtonsText = std::map<std::uint64_t, std::string>;

    static std::shared_ptr<QVAlertModel> make() { return std::make_shared<QVAlertModel>(); }
    QVAlertModel() = default;
    QVAlertModel(const QVAlertModel&) = delete;
    QVAlertModel& operator=(const QVAlertModel&) = delete;

    const std::string& key() const { return key_; }
    void setKey(std::string key) { key_ = std::move(key); }
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    const ButtonsText& buttonsText() const { return buttonsText_; }
    void setButtonsText(ButtonsText buttonsText) { buttonsText_ = std::move(buttonsText); }
    QVCategory category() const { return category_; }
    void setCategory(QVCategory category) { category_ = category; }

    bool hasButton(std::uint64_t button) const { return buttonsText_.count(button) > 0; }

private:
    std::string key_;
    std::string message_;
    ButtonsText buttonsText_;
    QVCategory category_{QVCategoryMain};
};
