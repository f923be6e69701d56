/*
 * A shared counter hands out job numbers, so a thread that finishes early takes the next one. The
 * caller works too, so the pool starts at 1.
 */
#include "allcores.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void RunOnAllCores(size_t count, const std::function<void(size_t)>& job) {
  const size_t threads = std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) job(i);
  };
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
}
