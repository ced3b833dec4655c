// The window's threads and how what they find reaches it: each event waits in an inbox, and the
// window is told by one posted message to take them, on its own thread. Once the inbox is
// closed, nothing more is posted: a thread that ends afterwards tells no window that is gone.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace tekora::projects {

template <typename Event>
class Inbox {
 public:
  // Events from now on go to `window`, told by `message`.
  void Open(HWND window, UINT message) {
    const std::lock_guard lock(mutex_);
    window_ = window;
    message_ = message;
  }
  // No event goes to the window any more; those waiting are dropped.
  void Close() {
    const std::lock_guard lock(mutex_);
    window_ = nullptr;
    events_.clear();
  }
  void Post(Event event) {
    const std::lock_guard lock(mutex_);
    if (window_ == nullptr) return;
    events_.push_back(std::move(event));
    ::PostMessageW(window_, message_, 0, 0);
  }
  std::vector<Event> Take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<Event> events_;
  HWND window_ = nullptr;
  UINT message_ = 0;
};

// One thread doing one job at a time: a job asked for while another runs waits, and replaces any
// job waiting before it, so that a preview follows the selection without reading every draft the
// selection passed on its way. Stop() (or the end of this) ends the thread once its job is done.
class LatestJob {
 public:
  using Job = std::function<void()>;

  void Ask(Job job);
  void Stop();
  ~LatestJob() { Stop(); }

 private:
  void Run(const std::stop_token& stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::optional<Job> next_;
  std::jthread thread_;  // started by the first job
};

}  // namespace tekora::projects
