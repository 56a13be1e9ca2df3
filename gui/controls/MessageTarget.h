#pragma once

#include <cstdint>

// A window (or anything else) that receives application messages on the GUI thread. Send
// returns once the receiver has handled the message.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual intptr_t Send(int code, uintptr_t wParam, intptr_t lParam) = 0;
};
