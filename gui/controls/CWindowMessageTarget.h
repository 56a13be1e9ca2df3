#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "gui/controls/MessageTarget.h"

// Base of every window that receives application messages. Send runs HandleMessage at once; it
// is called on the window's own (GUI) thread only. A window that is gone answers 0.
class CWindowMessageTarget : public MessageTarget {
public:
    explicit CWindowMessageTarget(QObject* owner) : m_owner(owner) {}

    intptr_t Send(int code, uintptr_t wParam, intptr_t lParam) final;

protected:
    virtual intptr_t HandleMessage(int code, uintptr_t wParam, intptr_t lParam) = 0;

private:
    QPointer<QObject> m_owner;
};

// Sends to a plain function with the same rule: for receivers that are not windows of their own (a
// callback standing in for a page, a test probe).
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
