#pragma once

#include <cstdint>

// A window (or anything else) that receives application messages. Send returns only after the
// receiver has handled the message, on the receiver's own thread: the worker waits meanwhile.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual intptr_t Send(int code, uintptr_t wParam, intptr_t lParam) = 0;
};
