#include "Cores.h"

#include "platform/Cores.h"
#include "platform/TemporaryFiles.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zeltcrypt_tool {
namespace {

// Beyond this many, threads add memory (two pieces each) and little speed.
constexpr size_t MostThreads = 32;

size_t Threads()
{
    return std::min<size_t>(MostThreads, platform::CoresToRunOn());
}

// The pieces between the calling thread and the threads that work on
// them; the threads end, and are joined, however the stream ends.
class Stream {
public:
    explicit Stream(const std::function<void(size_t)>& work) : m_work(work), m_done(PiecesInHand(), false) {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream()
    {
        {
            const std::lock_guard<std::mutex> lock(m_guard);
            m_stop = true;
        }
        m_toWork.notify_all();
        for (auto& thread : m_threads)
            thread.join();
    }

    void Start()
    {
        // The threads start with the signals that end the tool blocked, so
        // that those reach the calling thread alone, whose removal of
        // temporary files they would otherwise race.
        // With cores to spare the calling thread, which reads and writes,
        // keeps one of its own: the others wait for it.
        const size_t threads = Threads() >= 4 ? Threads() - 1 : Threads();
        const platform::TemporariesHeld noEnding;
        for (size_t i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { Work(); });
    }

    void Run(const std::function<bool(size_t)>& make, const std::function<void(size_t)>& hand)
    {
        const size_t slots = m_done.size();
        bool ended = false;
        size_t handed = 0;
        for (;;) {
            std::unique_lock<std::mutex> lock(m_guard);
            if (m_failure)
                std::rethrow_exception(m_failure);
            if (handed < m_made && m_done[handed % slots]) {
                m_done[handed % slots] = false;
                lock.unlock();
                hand(handed % slots);
                ++handed;
                continue;
            }
            if (!ended && m_made - handed < slots) {
                const size_t slot = m_made % slots;
                lock.unlock();
                if (make(slot)) {
                    lock.lock();
                    ++m_made;
                    m_toWork.notify_one();
                } else {
                    ended = true;
                }
                continue;
            }
            if (ended && handed == m_made)
                return;
            m_toHand.wait(lock);
        }
    }

private:
    void Work()
    {
        const size_t slots = m_done.size();
        for (;;) {
            std::unique_lock<std::mutex> lock(m_guard);
            m_toWork.wait(lock, [this] { return m_stop || m_next < m_made; });
            if (m_stop)
                return;
            const size_t slot = m_next++ % slots;
            lock.unlock();
            std::exception_ptr failure;
            try {
                m_work(slot);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure && !m_failure)
                m_failure = failure;
            m_done[slot] = true;
            m_toHand.notify_one();
        }
    }

    const std::function<void(size_t)>& m_work;
    std::mutex m_guard;
    std::condition_variable m_toWork, m_toHand;
    std::vector<bool> m_done;  // per slot: worked on, not yet handed back
    size_t m_made = 0, m_next = 0;
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_threads;
};

}  // namespace

size_t PiecesInHand()
{
    const size_t threads = Threads();
    return threads > 1 ? 2 * threads : 1;
}

void WorkInOrder(const std::function<bool(size_t)>& make, const std::function<void(size_t)>& work,
                 const std::function<void(size_t)>& hand)
{
    if (PiecesInHand() == 1) {
        while (make(0)) {
            work(0);
            hand(0);
        }
        return;
    }
    Stream stream(work);
    stream.Start();
    stream.Run(make, hand);
}

}  // namespace zeltcrypt_tool
