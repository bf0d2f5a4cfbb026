#pragma once

// The window thread's own queue: work handed over from other threads, and
// one-shot timers, both run by the thread's message loop (a message-only
// window), so every handler runs on the event thread, one at a time.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "core/platform/clock.h"
#include "platform/win32/windows_api.h"

namespace pixcinch::win32 {

class EventQueue {
public:
    // Made on the thread whose message loop will run the work.
    EventQueue();
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Runs `work` on the event thread, soon. Safe from any thread.
    void Post(std::function<void()> work);

    // A one-shot timer of the event thread (SetTimer).
    std::unique_ptr<OneShotTimer> CreateTimer();

private:
    class Timer;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunPosted();
    void TimerFired(UINT_PTR id);

    HWND m_window = nullptr;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_posted;
    // Live timers by id; a tick for a timer dropped meanwhile finds nothing.
    std::map<UINT_PTR, Timer*> m_timers;
    UINT_PTR m_nextTimerId = 1;
};

class Win32Clock final : public Clock {
public:
    explicit Win32Clock(EventQueue& queue) : m_queue(queue) {}
    std::unique_ptr<OneShotTimer> CreateTimer() override { return m_queue.CreateTimer(); }

private:
    EventQueue& m_queue;
};

}  // namespace pixcinch::win32
