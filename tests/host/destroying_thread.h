#pragma once

#include "raw_host.h"
#include "thread_probe.h"

namespace rawhost {

// The host's DestroyObject on a thread of its own, made while a call runs in the component on
// another thread.
class DestroyingThread {
public:
    DestroyingThread(const Library& library, void*& component)
        : probe_([this, &library, &component] { result_ = library.DestroyObject(&component); }) {}

    // True when DestroyObject has not returned but waits, as it must while the call runs.
    bool Waits() {
        probe_.AwaitFinishedOrBlocked();
        return !probe_.finished();
    }

    // What DestroyObject returned, once it has.
    HostLong Join() {
        probe_.Join();
        return result_;
    }

private:
    HostLong result_ = -2;
    ThreadProbe probe_;
};

}  // namespace rawhost
