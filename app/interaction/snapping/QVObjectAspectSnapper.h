#pragma once

#include <memory>
#include <utility>

#include "app/interaction/snapping/QVObjectSnapperSupport.h"
#include "app/interaction/snapping/QVScalarSnapModule.h"
#include "platform/graphics/Rect.h"

// Pulls a scaled object to exactly the height or the width of a rectangle (the content): when an
// Active scaling step finds the object turned by quarter turns (within allowedAngleDeviation) and
// its centre nearer than allowedCenterLineDistance to the rectangle's horizontal centre line, its
// height is snapped to the rectangle's height; near the vertical centre line its width to the
// rectangle's width. A snapped object is answered as a copy moved onto the centre line, scaled
// about that point without changing its aspect ratio and turned exactly onto the quarter turn.
// While one dimension is snapped the other is left alone. Each dimension module snaps within
// snapRatioDeviationFactor of the dimension, releases beyond releaseRatioDeviationFactor and
// accepts any entering step. Every step that is not an Active scaling is answered with the object
// given and resets nothing; an Active scaling away from both lines or not upright resets both
// modules and answers the object given.
class QVObjectAspectSnapper : public QVObjectModuleSnapper {
    PF_CLASS(QVObjectAspectSnapper, QVObjectModuleSnapper)
public:
    // Both factors must lie in (0, 0.5] (parameter assertions). The modules are built once, here.
    static std::shared_ptr<QVObjectAspectSnapper> withRect(const pf::Rect& rect, double allowedAngleDeviation,
                                                           double allowedCenterLineDistance,
                                                           double snapRatioDeviationFactor,
                                                           double releaseRatioDeviationFactor);
    QVObjectAspectSnapper(const pf::Rect& rect, double allowedAngleDeviation, double allowedCenterLineDistance,
                          double snapRatioDeviationFactor, double releaseRatioDeviationFactor);

    std::shared_ptr<pf::Object> snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                       const pf::Value& inputData) override;
    // Height module, then width module.
    void resetState() override;

    const pf::Rect& rect() const { return rect_; }
    double allowedAngleDeviation() const { return allowedAngleDeviation_; }
    double allowedCenterLineDistance() const { return allowedCenterLineDistance_; }
    double snapRatioDeviationFactor() const { return snapRatioDeviationFactor_; }
    double releaseRatioDeviationFactor() const { return releaseRatioDeviationFactor_; }
    const std::shared_ptr<QVScalarSnapModule>& heightSnapModule() const { return heightSnapModule_; }
    const std::shared_ptr<QVScalarSnapModule>& widthSnapModule() const { return widthSnapModule_; }
    // The dimension module snapped now, none when none.
    std::shared_ptr<QVScalarSnapModule> snappedSnapModule() const { return snappedSnapModule_.lock(); }

    void snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                   const pf::Value& value) override;
    void snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                      const pf::Value& value) override;

    // The geometry the steps use (content coordinates; both pairs only define unbounded lines).
    std::pair<pf::Point, pf::Point> pointsOnHorizontalCenterLine() const;
    std::pair<pf::Point, pf::Point> pointsOnVerticalCenterLine() const;
    bool pointNearHorizontalCenterLine(pf::Point point) const;
    bool pointNearVerticalCenterLine(pf::Point point) const;
    bool objectVerticallyAligned(const QVSnappableObject& object) const;
    bool objectHorizontallyAligned(const QVSnappableObject& object) const;
    bool objectRotatedIn90DegreesSteps(const QVSnappableObject& object) const;
    // The signed deviation of the object's angle from the nearest quarter turn.
    double rotationAngleForObject(const QVSnappableObject& object) const;

private:
    void createSnapModules();
    std::shared_ptr<pf::Object> objectSnappedToDimension(const std::shared_ptr<pf::Object>& object,
                                                         const QVSnappableObject& snappable, bool height);
    std::shared_ptr<pf::Object> objectWithDimensionSnappedToValue(double value,
                                                                  const std::shared_ptr<pf::Object>& object,
                                                                  const QVSnappableObject& snappable,
                                                                  pf::Point projectedCenter, double angle,
                                                                  const std::shared_ptr<QVScalarSnapModule>& module);

    pf::Rect rect_;
    double allowedAngleDeviation_;
    double allowedCenterLineDistance_;
    double snapRatioDeviationFactor_;
    double releaseRatioDeviationFactor_;
    std::shared_ptr<QVScalarSnapModule> heightSnapModule_;
    std::shared_ptr<QVScalarSnapModule> widthSnapModule_;
    std::weak_ptr<QVScalarSnapModule> snappedSnapModule_;
};
