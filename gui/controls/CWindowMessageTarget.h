#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "gui/controls/MessageTarget.h"

// Base of every window that receives application messages. Send runs HandleMessage on the
// thread that owns the window: directly when the caller is on it, otherwise through a blocking
// queued call, so a worker waits exactly as for a sent window message. A window that is gone
// answers 0.
class CWindowMessageTarget : public MessageTarget {
public:
    explicit CWindowMessageTarget(QObject* owner) : m_owner(owner) {}

    intptr_t Send(int code, uintptr_t wParam, intptr_t lParam) final;

protected:
    virtual intptr_t HandleMessage(int code, uintptr_t wParam, intptr_t lParam) = 0;

private:
    QPointer<QObject> m_owner;
};

// Sends to a plain function on owner's thread with the same synchronous rule: for receivers
// that are not windows of their own (a callback standing in for a page, a test probe).
class CCallbackTarget final : public CWindowMessageTarget {
public:
    using Handler = std::function<intptr_t(int, uintptr_t, intptr_t)>;
    CCallbackTarget(QObject* owner, Handler handler)
        : CWindowMessageTarget(owner), m_handler(std::move(handler)) {}

protected:
    intptr_t HandleMessage(int code, uintptr_t wParam, intptr_t lParam) override {
        return m_handler ? m_handler(code, wParam, lParam) : 0;
    }

private:
    Handler m_handler;
};
