#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"
#include "lang/float3.h"

namespace pf
{

/// The accelerometer of a device held upright: (0, -1, 0) while started.
class Accelerometer : public lang::Object
{
public:
    class Impl;

    Accelerometer();
    ~Accelerometer() override;

    /// Always true.
    bool start();
    void stop();
    /// (0, -1, 0) while started, else (0, 0, 0).
    float3 getAcceleration() const;

private:
    lang::Ptr<Impl> impl;
};

} // namespace pf
