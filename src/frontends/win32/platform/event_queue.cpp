/*
 * Brings work onto the thread that made the queue by way of a message-only window. Post() stores
 * the work under a lock and wakes the window, whose procedure runs it and also passes WM_TIMER
 * ticks to the timer with that id. Only m_posted is locked; the timers belong to the event thread
 * alone. They refer back to the queue, so they must be gone before it is.
 */
#include "frontends/win32/platform/event_queue.h"

namespace pixcinch::win32 {

namespace {

constexpr UINT kRunPosted = WM_APP + 1;
constexpr wchar_t kClassName[] = L"PixcinchEventQueue";

}  // namespace

class EventQueue::Timer final : public OneShotTimer {
public:
    Timer(EventQueue& queue, UINT_PTR id) : m_queue(queue), m_id(id) {
        m_queue.m_timers[m_id] = this;
    }
    ~Timer() override {
        Disarm();
        m_queue.m_timers.erase(m_id);
    }
    void Arm(int intervalMs) override {
        // Setting a timer again with its id starts its interval anew.
        m_armed =
            SetTimer(m_queue.m_window, m_id, UINT(intervalMs > 0 ? intervalMs : 1), nullptr) != 0;
    }
    void Disarm() override {
        if (m_armed)
            KillTimer(m_queue.m_window, m_id);
        m_armed = false;
    }
    bool IsArmed() const override { return m_armed; }
    void Tick() {
        // SetTimer() repeats, so the timer is killed to make it fire once. Doing this after Fire()
        // would undo an Arm() made by the handler.
        Disarm();
        Fire();
    }

private:
    EventQueue& m_queue;
    UINT_PTR m_id;
    bool m_armed = false;
};

EventQueue::EventQueue() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &EventQueue::Proc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);  // fails harmlessly when already registered
    m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                               nullptr);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

EventQueue::~EventQueue() {
    // Cleared first, so that messages sent during DestroyWindow() get the default handling. Work
    // still queued is dropped without being run.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
}

void EventQueue::Post(std::function<void()> work) {
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        first = m_posted.empty();
        m_posted.push_back(std::move(work));
    }
    // One message wakes the loop for everything queued before it is handled.
    if (first)
        PostMessageW(m_window, kRunPosted, 0, 0);
}

std::unique_ptr<OneShotTimer> EventQueue::CreateTimer() {
    // Ids start at 1, as a window's timer needs a nonzero id, and count up, so a late tick does
    // not reach a newer timer.
    return std::make_unique<Timer>(*this, m_nextTimerId++);
}

void EventQueue::RunPosted() {
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(m_mutex);
        work.swap(m_posted);
    }
    // Runs outside the lock and from its own deque, so an item may call Post(): that finds
    // m_posted empty, sends a new message, and its work waits for the next round.
    for (std::function<void()>& item : work)
        item();
}

void EventQueue::TimerFired(UINT_PTR id) {
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        KillTimer(m_window, id);
        return;
    }
    found->second->Tick();
}

LRESULT CALLBACK EventQueue::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* queue = reinterpret_cast<EventQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (queue != nullptr) {
        if (message == kRunPosted) {
            queue->RunPosted();
            return 0;
        }
        if (message == WM_TIMER) {
            queue->TimerFired(wParam);
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace pixcinch::win32
