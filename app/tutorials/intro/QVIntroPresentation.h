#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

class QVMTLLoader;

// One intro page: its title and body (keys of the "LocalizableMenus" table, stored as their
// texts; a key without an entry stays as it is) and the file name, with its extension, of its
// video in the main bundle.
class QVIntroScreenModel : public pf::Model {
    PF_CLASS(QVIntroScreenModel, pf::Model)
public:
    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& bodyText() const { return bodyText_; }
    PF_READONLY_PROPERTY(std::optional<std::string>, video, Video)

    void setTitle(const std::optional<std::string>& key);
    void setBodyText(const std::optional<std::string>& key);

    // The video's resource name and extension, split at the last dot ("a.b.mp4" gives "a.b" and
    // "mp4"); no extension without a dot.
    std::pair<std::string, std::string> videoNameAndExtension() const;

    static void describe(pf::ClassDescription<QVIntroScreenModel>& d);

private:
    std::optional<std::string> title_, bodyText_;
};

// The intro presentation ("IntroPresentation" in the bundle): its title and finish button's text
// (keys of the "LocalizableMenus" table, stored as their texts) and its pages in order. A
// presentation without pages cannot be shown and is refused when it loads.
class QVIntroPresentation : public pf::Model {
    PF_CLASS(QVIntroPresentation, pf::Model)
public:
    static constexpr const char* ResourceName = "IntroPresentation";

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& finishButtonText() const { return finishButtonText_; }
    PF_READONLY_PROPERTY(std::vector<std::shared_ptr<QVIntroScreenModel>>, screens, Screens)

    void setTitle(const std::optional<std::string>& key);
    void setFinishButtonText(const std::optional<std::string>& key);

    pf::Status didLoad() override;

    // The bundle's presentation through the loader; an error (logged) when the file is missing,
    // unreadable or has no pages.
    static pf::Result<std::shared_ptr<QVIntroPresentation>> load(const QVMTLLoader& loader);

    static void describe(pf::ClassDescription<QVIntroPresentation>& d);

private:
    std::optional<std::string> title_, finishButtonText_;
};
