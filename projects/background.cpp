/*
 * Runs jobs one at a time on a thread started by the first request; a newer job replaces one still
 * waiting.
 */
#include "projects/background.h"

namespace tekora::projects {

void LatestJob::Ask(Job job) {
  {
    const std::lock_guard lock(mutex_);
    next_ = std::move(job);
  }
  if (!thread_.joinable()) {
    thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
  }
  wake_.notify_one();
}

void LatestJob::Stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

void LatestJob::Run(const std::stop_token& stop) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // The wait also succeeds with a job pending, so the second test drops that job once a stop
      // is requested.
      if (!wake_.wait(lock, stop, [&] { return next_.has_value(); }) || stop.stop_requested()) {
        return;
      }
      job = std::move(*next_);
      next_.reset();
    }
    // Runs unlocked, so Ask need not wait for it.
    job();
  }
}

}  // namespace tekora::projects
