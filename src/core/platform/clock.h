#pragma once

#include <functional>
#include <memory>

namespace pixcinch {

// A timer that fires once, on the event thread, `intervalMs` after it was
// armed. Arming an armed timer starts its interval again.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    virtual void Arm(int intervalMs) = 0;
    virtual void Disarm() = 0;
    virtual bool IsArmed() const = 0;
    void SetHandler(std::function<void()> handler) { m_handler = std::move(handler); }

protected:
    void Fire() {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::unique_ptr<OneShotTimer> CreateTimer() = 0;
};

}  // namespace pixcinch
