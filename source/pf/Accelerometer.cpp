/*
 * Reports a fixed downward vector along the y axis while started; start and stop only flip one
 * flag that getAcceleration reads.
 */
#include "pf/Accelerometer.h"

namespace pf
{

class Accelerometer::Impl : public lang::Object
{
public:
    // False until start, and false again after stop.
    bool started = false;
};

Accelerometer::Accelerometer() : impl(new Impl) {}

Accelerometer::~Accelerometer() {}

bool Accelerometer::start()
{
    impl->started = true;
    return true;
}

void Accelerometer::stop()
{
    impl->started = false;
}

float3 Accelerometer::getAcceleration() const
{
    return impl->started ? float3(0.0f, -1.0f, 0.0f) : float3(0.0f, 0.0f, 0.0f);
}

} // namespace pf
