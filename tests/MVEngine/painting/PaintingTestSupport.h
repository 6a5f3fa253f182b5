#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MVEngine/painting/MVPainterPoint.h"
#include "MVKit/MVException.h"

namespace painttest {

inline std::shared_ptr<MVPainterPoint> pointAt(double x, double y, double distance = 0) {
    auto point = MVPainterPoint::point();
    point->setContentPosition({x, y});
    point->setDistanceFromStart(distance);
    return point;
}

// The failed condition's text of the exception the call throws; a test failure when it throws
// another or none.
template <class Exception, class F>
std::string reasonOf(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.reason();
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

}  // namespace painttest

#define EXPECT_CONTAINS(text, part) EXPECT_NE(std::string(text).find(part), std::string::npos) << (text)
