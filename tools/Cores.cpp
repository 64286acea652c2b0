#include "Cores.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zeltcrypt_tool {

void ForEachOnAllCores(size_t count, const std::function<void(size_t)>& work)
{
    // A thread for fewer lines than this costs more than it gives.
    constexpr size_t LeastShare = 256;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min(cores, std::max<size_t>(1, count / LeastShare));
    std::exception_ptr failure;
    std::mutex guard;
    const auto share = [&](size_t thread) {
        try {
            for (size_t i = count * thread / threads; i < count * (thread + 1) / threads; ++i)
                work(i);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(guard);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> others;
    for (size_t thread = 1; thread < threads; ++thread)
        others.emplace_back(share, thread);
    share(0);
    for (auto& other : others)
        other.join();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace zeltcrypt_tool
