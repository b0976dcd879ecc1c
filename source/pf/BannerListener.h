#pragma once

#include <cstdint>

namespace ads
{

/// Events of a banner advertisement; every operation does nothing by default.
class BannerListener
{
public:
    virtual void reservedHookA(int32_t) {}
    virtual void reservedHookB(int32_t, int32_t, int32_t) {}
    /// `ad` is not examined.
    virtual void bannerAdLoaded(void* /*ad*/, bool /*ready*/) {}

protected:
    ~BannerListener() = default;
};

} // namespace ads
