#pragma once

#include <cstdint>

namespace ads
{

/// Events of an interstitial advertisement; every operation does nothing by
/// default.
class InterstitialListener
{
public:
    /// `ad` is not examined.
    virtual void interstitialAdHidden(void* /*ad*/) {}
    virtual void reservedHookA(int32_t, int32_t) {}

protected:
    ~InterstitialListener() = default;
};

} // namespace ads
