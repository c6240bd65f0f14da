/*
 * Runs submitted tasks on detached threads that take them from the front of one locked queue.
 */
#include "worker_pool.h"

#include <cstdio>
#include <exception>
#include <thread>

namespace zelvo::detail {

WorkerPool::WorkerPool(unsigned threads) : queue_(std::make_shared<Queue>()) {
  if (threads == 0) threads = 1;
  // Each thread holds its own shared pointer to the queue, which therefore outlives the pool while
  // a task still runs.
  for (unsigned i = 0; i < threads; ++i) std::thread(run, queue_).detach();
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
    // Tasks not yet started are discarded, not run.
    queue_->tasks.clear();
  }
  queue_->ready.notify_all();
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->stopping) return;
    queue_->tasks.push_back(std::move(task));
  }
  queue_->ready.notify_one();
}

void WorkerPool::run(std::shared_ptr<Queue> queue) {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue->mutex);
      queue->ready.wait(lock, [&] { return queue->stopping || !queue->tasks.empty(); });
      if (queue->stopping) return;
      // The task is taken under the lock but runs after its release, so a long one blocks neither
      // submit nor the other threads.
      task = std::move(queue->tasks.front());
      queue->tasks.pop_front();
    }
    // A task that throws must not take the process with it.
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "worker task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "worker task failed\n");
    }
  }
}

}  // namespace zelvo::detail
