#pragma once

#include <cstdint>

namespace ads
{

/// Events of an expandable advertisement; every operation does nothing by
/// default.
class ExpandableListener
{
public:
    virtual void reservedHookA(int32_t) {}
    /// `ad` is not examined.
    virtual void expandableAdHidden(void* /*ad*/) {}
    virtual void reservedHookB(int32_t, int32_t, int32_t) {}
    virtual void expandableAdLoaded(void* /*ad*/, bool /*ready*/) {}

protected:
    ~ExpandableListener() = default;
};

} // namespace ads
