#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tutorials/intro/QVIntroScreenViewStyleModel.h"
#include "platform/ui/views/View.h"

namespace pf {
class Label;
class LayoutConstraint;
}  // namespace pf

// One intro page or tutorial slide: a media area at the top holding a square content view (the
// owner puts its video or slideshow there), and below it a one-line title and a centred body text.
// Every size comes from the style (QVIntroScreenViewStyleModel); a style equal to the current one
// changes nothing, so owners can set the preset of their size before every layout pass.
class QVIntroScreenView : public pf::View {
public:
    // A missing style is a programming error (parameter assertion on "style").
    static std::shared_ptr<QVIntroScreenView> make(const pf::Rect& frame,
                                                   std::shared_ptr<QVIntroScreenViewStyleModel> style);
    QVIntroScreenView(const pf::Rect& frame, std::shared_ptr<QVIntroScreenViewStyleModel> style);

    const std::shared_ptr<QVIntroScreenViewStyleModel>& style() const { return style_; }
    void setStyle(const std::shared_ptr<QVIntroScreenViewStyleModel>& style);

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::optional<std::string>& body() const { return body_; }
    void setBody(std::optional<std::string> body);

    const std::shared_ptr<pf::View>& contentContainerView() const { return contentContainerView_; }
    const std::shared_ptr<pf::View>& contentView() const { return contentView_; }
    const std::shared_ptr<pf::View>& textContainerView() const { return textContainerView_; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<pf::Label>& bodyLabel() const { return bodyLabel_; }
    // How many times the constraints were remade (a style change remakes them once).
    std::size_t constraintRebuildCount() const { return rebuilds_; }

    void layoutSubviews() override;

private:
    void setup();
    void updateBodyText();
    void remakeConstraints();

    std::shared_ptr<QVIntroScreenViewStyleModel> style_;
    std::string title_;
    std::optional<std::string> body_;
    std::shared_ptr<pf::View> contentContainerView_, contentView_, textContainerView_;
    std::shared_ptr<pf::Label> titleLabel_, bodyLabel_;
    std::vector<std::shared_ptr<pf::LayoutConstraint>> constraints_;
    std::size_t rebuilds_ = 0;
};
