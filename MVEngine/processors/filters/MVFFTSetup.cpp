/*
 * Serialises FFTW's planner calls through one process-wide mutex and manages the memory of its
 * plans and work buffers.
 */
#include "MVEngine/processors/filters/MVFFTSetup.h"

#include "MVKit/MVAssert.h"

MVFFTSetup& MVFFTSetup::shared() {
    // Never destroyed: transforms may still run while static objects are torn down.
    static MVFFTSetup* setup = new MVFFTSetup();
    return *setup;
}

int MVFFTSetup::maximalDimension() const {
    std::lock_guard lock(mutex_);
    return maximalDimension_;
}

void MVFFTSetup::prepareForDimension(int maximalDimension) {
    MVAssert(maximalDimension > 0, "Requested maximal dimension for setup must be larger than 0");
    std::lock_guard lock(mutex_);
    if (maximalDimension > maximalDimension_) maximalDimension_ = maximalDimension;
}

// The lock is not recursive, so the planner must not itself make or destroy another Plan.
MVFFTSetup::Plan MVFFTSetup::plan(const std::function<fftwf_plan()>& planner) {
    fftwf_plan made;
    {
        std::lock_guard lock(mutex_);
        made = planner();
    }
    MVAssert(made, "FFTW made no plan for the transform");
    return Plan(made);
}

void MVFFTSetup::PlanDeleter::operator()(fftwf_plan plan) const {
    std::lock_guard lock(shared().mutex_);
    fftwf_destroy_plan(plan);
}

// Growing discards the old values, as nothing is copied across. With a capacity of 40, a request
// for 24 keeps the buffer and one for 144 replaces it.
void MVFFTSetup::reserve(ComplexBuffer& buffer, std::size_t& capacity, std::size_t count) {
    if (buffer && capacity >= count) return;
    buffer.reset(fftwf_alloc_complex(count));
    MVAssert(buffer, "Cannot allocate %zu complex values for a transform", count);
    capacity = count;
}
