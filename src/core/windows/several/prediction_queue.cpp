/*
 * Hands waiting prediction requests to the editor program, one at a time per scratch folder. Want,
 * Forget and each answer end in StartWaiting, which moves requests from the front of m_waiting
 * into free slots. An answer returns through Finished, which frees its slot, passes the result on
 * and fills the slot again.
 */
#include "core/windows/several/prediction_queue.h"

#include <algorithm>

namespace pixcinch {

PredictionQueue::PredictionQueue(EditorLauncher& editors, std::vector<std::string> scratchFolders,
                                 Answer answer)
    : m_editors(editors),
      m_scratchFolders(std::move(scratchFolders)),
      m_answer(std::move(answer)),
      m_slots(m_scratchFolders.size()) {}

bool PredictionQueue::IsRunning(const Request& request) const {
    return std::any_of(m_slots.begin(), m_slots.end(), [&](const std::unique_ptr<Running>& slot) {
        return slot && slot->request.picture == request.picture &&
               slot->request.target == request.target;
    });
}

void PredictionQueue::Want(const std::vector<Request>& requests) {
    m_waiting.clear();
    // A running request is known by its picture and target together, so the same picture at
    // another percentage still joins the list.
    for (const Request& request : requests)
        if (!IsRunning(request))
            m_waiting.push_back(request);
    StartWaiting();
}

void PredictionQueue::Forget(int picture) {
    std::erase_if(m_waiting, [picture](const Request& r) { return r.picture == picture; });
    for (std::unique_ptr<Running>& slot : m_slots)
        if (slot && slot->request.picture == picture)
            slot.reset();
    StartWaiting();
}

void PredictionQueue::Clear() {
    m_waiting.clear();
    for (std::unique_ptr<Running>& slot : m_slots)
        slot.reset();
}

bool PredictionQueue::Busy() const {
    return !m_waiting.empty() ||
           std::any_of(m_slots.begin(), m_slots.end(), [](const auto& slot) { return bool(slot); });
}

void PredictionQueue::StartWaiting() {
    // With four folders and six requests, the first four start and two wait for answers.
    for (std::size_t slot = 0; slot < m_slots.size() && !m_waiting.empty(); ++slot) {
        if (m_slots[slot])
            continue;
        auto running = std::make_unique<Running>();
        running->request = m_waiting.front();
        m_waiting.erase(m_waiting.begin());
        Running& started = *running;
        // The slot is filled before the editor starts, so it already counts as taken during the
        // call.
        m_slots[slot] = std::move(running);
        started.job = m_editors.StartPrediction(
            started.request.path, started.request.target, m_scratchFolders[slot],
            [this, slot](const Result<PredictedRun>& result) { Finished(slot, result); });
    }
}

void PredictionQueue::Finished(std::size_t slot, const Result<PredictedRun>& result) {
    // The slot is free again before anyone hears of the answer, so that what
    // the answer makes wanted can start at once.
    // The job itself is answering, so it is kept until a later answer.
    m_spent.clear();
    m_spent.push_back(std::move(m_slots[slot]));
    // A copy, because m_answer may start more work, and a further answer would empty m_spent while
    // this one is still being handled.
    const Request request = m_spent.back()->request;
    m_answer(request, result);
    StartWaiting();
}

}  // namespace pixcinch
