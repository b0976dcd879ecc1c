#pragma once

#include <cstdint>

namespace pf
{

/// Results of a platform store; no service of this platform reports any.
class CommerceListener
{
public:
    virtual ~CommerceListener() {}
    virtual void purchaseResult(int32_t result, int32_t item, int32_t count) = 0;
    virtual void restoreResult(int32_t result) = 0;
    virtual void purchaseHistoryResult(int32_t result) = 0;
};

} // namespace pf
