#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/feature/collections/QVCategory.h"
#include "app/foundation/views/QVView.h"

class QVPhotoDrawerTopBarView;
class QVTopBarView;
namespace pf {
class Button;
}

// The photo drawer's sections.
using QVPhotoDrawerSection = std::int64_t;
inline constexpr QVPhotoDrawerSection QVPhotoDrawerSectionCamera = 0;
inline constexpr QVPhotoDrawerSection QVPhotoDrawerSectionPhotos = 1;

class QVPhotoDrawerTopBarViewDelegate {
public:
    virtual ~QVPhotoDrawerTopBarViewDelegate() = default;
    virtual void photoDrawerTopBarView(QVPhotoDrawerTopBarView& view, QVPhotoDrawerSection sectionButtonPressed) = 0;
};

// The photo drawer's top bar: the Camera and Photos section buttons in the second and third of
// four equal slots of a top bar. A press on the button of the section that is not selected goes
// to the delegate; the owner decides and sets the selection, which marks the section's button in
// the category's colour. Camera (0) is the section after construction, with neither button marked.
class QVPhotoDrawerTopBarView : public QVView {
public:
    QVPhotoDrawerTopBarView(const pf::Rect& frame, QVCategory category);
    static std::shared_ptr<QVPhotoDrawerTopBarView> make(const pf::Rect& frame, QVCategory category);

    QVPhotoDrawerSection selectedSection() const { return selectedSection_; }
    void setSelectedSection(QVPhotoDrawerSection section);
    std::shared_ptr<QVPhotoDrawerTopBarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVPhotoDrawerTopBarViewDelegate>& delegate) { delegate_ = delegate; }
    const QVCategory& category() const { return category_; }
    void setCategory(QVCategory category) { category_ = category; }

    const std::shared_ptr<pf::Button>& cameraButton() const { return cameraButton_; }
    const std::shared_ptr<pf::Button>& photosButton() const { return photosButton_; }
    const std::shared_ptr<QVTopBarView>& topBarView() const { return topBarView_; }

    double photosButtonAlpha() const;
    void setPhotosButtonAlpha(double alpha);
    double cameraButtonAlpha() const;
    void setCameraButtonAlpha(double alpha);

    static pf::Rect buttonFrame();
    void buttonPressed(const pf::View& button);

private:
    void buildTopBarView();
    std::shared_ptr<pf::Button> buttonForSection(QVPhotoDrawerSection section, const std::string& imageName);
    void configureButton(pf::Button& button, QVPhotoDrawerSection section, const std::string& imageName);

    QVPhotoDrawerSection selectedSection_ = QVPhotoDrawerSectionCamera;
    std::weak_ptr<QVPhotoDrawerTopBarViewDelegate> delegate_;
    QVCategory category_;
    std::shared_ptr<pf::Button> cameraButton_;
    std::shared_ptr<pf::Button> photosButton_;
    std::shared_ptr<QVTopBarView> topBarView_;
};
