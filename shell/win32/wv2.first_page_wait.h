// A view whose first page waits for another view's first page: the page
// the start waits for then loads without the other competing for the
// processor (each view gets a renderer process of its own) or, where the
// engine puts both in one, for that process's main thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "wv2.com.h"

namespace tovra::shell::wv2 {

// The end of a view's first page: it has loaded or failed, a process of the
// view's has failed, or the view is gone. Whichever comes first ends it.
class FirstPageEnd {
 public:
  void reached();
  // Runs `go` at a later turn of the message loop once the end is reached
  // (never inside the engine's handler that reached it).
  void then(std::function<void()> go);

 private:
  bool reached_ = false;
  std::vector<std::function<void()>> waiting_;
};

// Reaches `end` at any failure of a process of `view`'s, whose first page
// may then never complete.
void end_first_page_on_process_failure(ICoreWebView2* view, std::shared_ptr<FirstPageEnd> end);

inline constexpr std::chrono::milliseconds kFirstPagePatience{3000};

// Calls `start` once: at the end of the leader's first page, or once
// `patience` has passed whatever happens, so that the waiting page always
// comes.
void start_after(FirstPageEnd& leader, std::function<void()> start,
                 std::chrono::milliseconds patience = kFirstPagePatience);

}  // namespace tovra::shell::wv2
