#include "CMirroredMapping.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace Host {

namespace {

std::atomic<uint32_t> sFailingStep{CMirroredMapping::kStepNone};

// The messages name the steps of the virtual-memory calls this mapping stands in for, as the logs know them.
void sPrintFailure(const char* message)
{
    fprintf(stderr, "%s: %s\n", message, strerror(errno));
}

// True when the step is to fail as a test asked, with errno set as a real failure sets it.
bool sIsFailing(CMirroredMapping::EStep step)
{
    if (sFailingStep.load(std::memory_order_relaxed) != step)
        return false;
    errno = EINVAL;
    return true;
}

}

size_t CMirroredMapping::getPageSize()
{
    return (size_t) sysconf(_SC_PAGESIZE);
}

uint8_t* CMirroredMapping::map(size_t length, int* memoryFile)
{
    int file = sIsFailing(kStepCreateFile) ? -1 : memfd_create("Mirrored Ring Buffer", MFD_CLOEXEC);
    if (file < 0) {
        sPrintFailure("mach_make_memory_entry");
        return nullptr;
    }
    if (sIsFailing(kStepSizeFile) || (ftruncate(file, (off_t) length) != 0)) {
        char message[96];
        snprintf(message, sizeof(message), "mach_make_memory_entry: size changed (from %0lx to %0llx)", 0UL,
                 (unsigned long long) length);
        sPrintFailure(message);
        close(file);
        return nullptr;
    }

    // One reservation of both halves, so that nothing else can land between them; each half then replaces its
    // part of the reservation in place.
    void* reserved = sIsFailing(kStepReserve)
                             ? MAP_FAILED
                             : mmap(nullptr, 2 * length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) {
        sPrintFailure("vm_allocate initial chunk");
        close(file);
        return nullptr;
    }
    uint8_t* start = static_cast<uint8_t*>(reserved);
    const uint32_t steps[] = {kStepMapFirst, kStepMapSecond};
    const char* messages[] = {"vm_allocate real chunk", "vm_map"};
    for (uint32_t half = 0; half < 2; half++) {
        void* mapped = sIsFailing((EStep) steps[half])
                               ? MAP_FAILED
                               : mmap(start + (half * length), length, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_SHARED,
                                      file, 0);
        if (mapped == MAP_FAILED) {
            sPrintFailure(messages[half]);
            munmap(start, 2 * length);
            close(file);
            return nullptr;
        }
    }

    *memoryFile = file;
    return start;
}

void CMirroredMapping::unmap(uint8_t* start, size_t length, int memoryFile)
{
    // A failure a test asks for comes after the real release, so that the test leaves nothing behind.
    if ((munmap(start, 2 * length) != 0) || sIsFailing(kStepUnmap))
        sPrintFailure("vm_deallocate in dealloc");
    if ((close(memoryFile) != 0) || sIsFailing(kStepCloseFile))
        sPrintFailure("mach_port_deallocate in dealloc");
}

void CMirroredMapping::setFailingStep(EStep step)
{
    sFailingStep.store(step, std::memory_order_relaxed);
}

}
