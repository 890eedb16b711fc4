#include "common/GuardedMapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <mutex>

namespace tolvane {
namespace {

// The live mappings the handler answers for. A place is taken by setting `used`; `begin` is set
// last and cleared first, so the handler never sees a place half filled.
struct Guarded {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> cut{false};
};
constexpr std::size_t kPlaces = 64;
std::array<Guarded, kPlaces> places;

struct sigaction previousAction {};
std::uintptr_t pageSize = 0;
std::once_flag installed;

void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Guarded& g : places) {
        const std::uintptr_t begin = g.begin.load(std::memory_order_acquire);
        if (begin == 0 || at < begin) continue;
        const std::uintptr_t end = g.end.load(std::memory_order_acquire);
        if (at >= end || g.begin.load(std::memory_order_acquire) != begin) continue;
        // Zero pages from the faulting page to the end of the mapping: the access is made again
        // on return and reads zeros, and no later page of this mapping faults.
        const std::uintptr_t page = at & ~(pageSize - 1);
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) break;
        g.cut.store(true, std::memory_order_release);
        return;
    }
    // Not ours: what the handler before would do.
    if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    // The default action: put it back and raise the signal again, which ends the program once
    // this handler returns (the signal is blocked until then).
    ::sigaction(SIGBUS, &previousAction, nullptr);
    ::raise(signal);
}

void Install() {
    pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousAction);
}

}  // namespace

std::size_t GuardedMapping::PageSize() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

bool GuardedMapping::Cut() const {
    return cut_ || (slot_ >= 0 &&
                    places[static_cast<std::size_t>(slot_)].cut.load(std::memory_order_acquire));
}

bool GuardedMapping::Map(int fd, std::int64_t offset, std::size_t length) {
    std::call_once(installed, Install);
    Unmap();
    if (length == 0) return false;
    int slot = -1;
    for (std::size_t k = 0; k < kPlaces && slot < 0; ++k)
        if (!places[k].used.exchange(true, std::memory_order_acq_rel)) slot = static_cast<int>(k);
    if (slot < 0) return false;
    void* at = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
    Guarded& g = places[static_cast<std::size_t>(slot)];
    if (at == MAP_FAILED) {
        g.used.store(false, std::memory_order_release);
        return false;
    }
    g.cut.store(false, std::memory_order_relaxed);
    g.end.store(reinterpret_cast<std::uintptr_t>(at) + length, std::memory_order_release);
    g.begin.store(reinterpret_cast<std::uintptr_t>(at), std::memory_order_release);
    data_ = static_cast<const std::uint8_t*>(at);
    offset_ = offset;
    length_ = length;
    slot_ = slot;
    return true;
}

void GuardedMapping::Unmap() {
    if (slot_ < 0) return;
    Guarded& g = places[static_cast<std::size_t>(slot_)];
    cut_ = cut_ || g.cut.load(std::memory_order_acquire);
    g.begin.store(0, std::memory_order_release);
    g.end.store(0, std::memory_order_release);
    ::munmap(const_cast<std::uint8_t*>(data_), length_);
    g.used.store(false, std::memory_order_release);
    data_ = nullptr;
    length_ = 0;
    slot_ = -1;
}

}  // namespace tolvane
