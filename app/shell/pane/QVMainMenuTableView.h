#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/ui/containers/TableView.h"

namespace pf {
class GestureRecognizer;
}

// The list of the features pane: a table whose sections are categories, at most one of them open
// (its rows shown) at a time. Tapping a section header opens it, closing the one open before in
// the same animation, or closes it when it is the open one. The owner's data source and delegate
// stay the pane's own; the table stands between them and the platform table so that only the open
// section has rows and every header gets its tap recognizer. A blank band of the main menu padding
// stays above the first and below the last category. Main thread only.
class QVMainMenuTableView : public pf::TableView {
public:
    static constexpr long kNotFound = std::numeric_limits<long>::max();

    static std::shared_ptr<QVMainMenuTableView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVMainMenuTableView(const pf::Rect& frame = pf::Rect::zero());
    ~QVMainMenuTableView() override;

    // Both held weakly. A new data source closes every section.
    std::shared_ptr<pf::TableViewDataSource> externalDataSource() const { return externalDataSource_.lock(); }
    void setExternalDataSource(const std::shared_ptr<pf::TableViewDataSource>& dataSource);
    std::shared_ptr<pf::TableViewDelegate> externalDelegate() const { return externalDelegate_.lock(); }
    void setExternalDelegate(const std::shared_ptr<pf::TableViewDelegate>& delegate);

    long openedSection() const { return openedSection_; }
    long sectionBeingToggled() const { return sectionBeingToggled_; }

    // Starts opening or closing the section; refused (false) while another section's toggle is
    // still animating. A section out of range is a parameter assertion.
    bool toggleSection(long section, bool animated);
    void openSection(long section, bool animated, std::function<void(bool)> completion);
    void closeSection(long section, bool animated, std::function<void(bool)> completion);
    // Row 0 to the data source's count - 1 of the section; none for kNotFound.
    std::vector<pf::IndexPath> indexPathsForRowsInSection(long section) const;

    // The section's header was tapped (what the header's recognizer runs).
    void headerTapped(long section);
    void addTapGestureRecognizerToView(pf::View& view);

    double padding() const { return padding_; }
    void layoutSubviews() override;

private:
    class Forwarder;
    friend class Forwarder;

    std::shared_ptr<Forwarder> forwarder_;
    std::weak_ptr<pf::TableViewDataSource> externalDataSource_;
    std::weak_ptr<pf::TableViewDelegate> externalDelegate_;
    long openedSection_ = kNotFound;
    long sectionBeingToggled_ = kNotFound;
    double padding_ = -1;
    double paddedWidth_ = -1;
    double laidOutHeight_ = -1;
};
