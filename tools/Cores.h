// Work shared out over the cores this process may run on, as a stream:
// pieces made one after another on the calling thread (read), worked on
// by a thread for each core, and handed back on the calling thread in the
// order they were made (written), so that reading, working and writing go
// on at once and only a few pieces are in hand at any time.
#pragma once

#include <cstddef>
#include <functional>

namespace zeltcrypt_tool {

// How many pieces may be in hand at once: the slots, 0 to count-1, that
// the caller keeps each piece's memory in, reused as pieces are handed back.
size_t PiecesInHand();

// make(slot) fills a slot with the next piece, false when there is none;
// work(slot) runs on any thread; hand(slot) gets them in their order. With
// one core all three run here, one piece at a time. Returns when every
// piece made is handed back, or at the first exception, which is thrown
// again here once no thread works any more.
void WorkInOrder(const std::function<bool(size_t)>& make, const std::function<void(size_t)>& work,
                 const std::function<void(size_t)>& hand);

}  // namespace zeltcrypt_tool
