/*
 * Keeps a fixed, process-wide table of guarded address ranges that a SIGBUS handler searches.
 * Guarding installs the handler once, claims a free slot and publishes its end; releasing clears
 * the slot. The handler maps zeros over a faulting page inside a range and returns, which runs the
 * faulting read again.
 */
#include "CMappedReadGuard.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Host {

namespace {

// The handler may run at any moment, so slots are taken and given back without a lock, the start first and last.
struct SMappedRange {
    std::atomic<uintptr_t> mStart;
    std::atomic<uintptr_t> mEnd;
};

constinit SMappedRange sMappedRanges[CMappedReadGuard::kMaximumCount] = {};
// The page size less one (0xfff for 4096-byte pages), set before the handler that reads it is
// installed.
constinit uintptr_t sPageMask = 0;
struct sigaction sPreviousBusAction;

void sHandleBusError(int signal, siginfo_t* info, void* context)
{
    uintptr_t address = (uintptr_t) info->si_addr;
    for (SMappedRange& range : sMappedRanges) {
        uintptr_t start = range.mStart.load(std::memory_order_acquire);
        uintptr_t end = range.mEnd.load(std::memory_order_acquire);
        uintptr_t page = address & ~sPageMask;
        // Maps from the faulting page to the range's end, since a file cut short has lost the
        // later pages too: one fault then serves for the rest. A free slot has end 0 and matches
        // no address.
        if ((start <= address) && (address < end) && (::mmap((void*) page, end - page, PROT_READ,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED))
            return;
    }

    // Not ours: as before. A default action comes back with the fault.
    if ((sPreviousBusAction.sa_flags & SA_SIGINFO) != 0)
        sPreviousBusAction.sa_sigaction(signal, info, context);
    else if ((sPreviousBusAction.sa_handler != SIG_DFL) && (sPreviousBusAction.sa_handler != SIG_IGN))
        sPreviousBusAction.sa_handler(signal);
    else
        ::signal(SIGBUS, SIG_DFL);
}

void sInstallHandler()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        sPageMask = (uintptr_t) ::sysconf(_SC_PAGESIZE) - 1;
        struct sigaction action = {};
        action.sa_sigaction = sHandleBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &sPreviousBusAction);
    });
}

}  // namespace

bool CMappedReadGuard::guard(const void* bytes, size_t size)
{
    release();
    sInstallHandler();
    uintptr_t start = (uintptr_t) bytes;
    for (SMappedRange& range : sMappedRanges) {
        uintptr_t expected = 0;
        // A start of 0 marks a free slot, and the exchange lets one thread alone claim it. Until
        // the end is stored the range is empty.
        if (range.mStart.compare_exchange_strong(expected, start, std::memory_order_acq_rel)) {
            // With 4096-byte pages, 5000 bytes at 0x10000 end at 0x12000.
            range.mEnd.store((start + size + sPageMask) & ~sPageMask, std::memory_order_release);
            mSlot = &range;
            return true;
        }
    }

    return false;
}

void CMappedReadGuard::release()
{
    if (mSlot == nullptr)
        return;
    auto* range = static_cast<SMappedRange*>(mSlot);
    // The end goes first: were the start cleared before it, another guard could claim the slot and
    // have its new end wiped by this store.
    range->mEnd.store(0, std::memory_order_release);
    range->mStart.store(0, std::memory_order_release);
    mSlot = nullptr;
}

}
