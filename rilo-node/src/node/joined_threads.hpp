// run_joined: one job split over several threads that all end before the call does.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace rilo::node {

// Runs body(0) on the calling thread and body(1) .. body(count - 1) on threads of their own,
// and returns once every one has ended (count 0 is taken as 1). When a body throws, or a thread
// cannot be started, `give_up` is raised so that the others can end early (the bodies poll it),
// and the first such exception is rethrown here after all have been joined.
void run_joined(std::size_t count, const std::function<void(std::size_t)>& body,
                std::atomic<bool>& give_up);

}  // namespace rilo::node
