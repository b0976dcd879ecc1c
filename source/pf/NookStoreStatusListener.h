#pragma once

#include <cstdint>

/// Status changes of a platform store; nothing of this platform reports any.
class NookStoreStatusListener
{
public:
    virtual void storeStatusChanged(int32_t status) = 0;

protected:
    ~NookStoreStatusListener() = default;
};
