/*
 * Checks a mapping that shows the same memory twice, back to back, and what is printed when a step
 * of making or releasing it fails. map returns the start and hands the file over through its
 * second argument; both go back to unmap with the length of one half. Failures are brought about
 * by a step set for the whole class, so it has to be reset before other mappings are made.
 */
#include "CMirroredMapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Host::CMirroredMapping;

namespace {

// Resets the step when the scope ends, also when an ASSERT leaves the test early.
struct SFailingStepScope {
    explicit SFailingStepScope(CMirroredMapping::EStep step) { CMirroredMapping::setFailingStep(step); }
    ~SFailingStepScope() { CMirroredMapping::setFailingStep(CMirroredMapping::kStepNone); }
};

}

TEST(CMirroredMappingTests, BothHalvesAreTheSameMemory)
{
    size_t length = 2 * CMirroredMapping::getPageSize();
    int file = -1;
    uint8_t* start = CMirroredMapping::map(length, &file);
    ASSERT_NE(start, nullptr);
    for (size_t k = 0; k < length; k++)
        start[k] = (uint8_t) (k * 7);
    EXPECT_EQ(memcmp(start, start + length, length), 0);
    // The other direction: a write through the second half is read in the first, as 2 * length - 1
    // less length is length - 1.
    start[2 * length - 1] = 0xA5;
    EXPECT_EQ(start[length - 1], 0xA5);
    CMirroredMapping::unmap(start, length, file);
}

TEST(CMirroredMappingTests, EachFailingStepPrintsItsMessageAndLeavesNothingMapped)
{
    struct SCase {
        CMirroredMapping::EStep mStep;
        const char* mMessage;
    };
    // The messages are compared whole, with their line end. The size is printed in hexadecimal:
    // the 0x1000 bytes asked for below appear as 1000.
    const SCase cases[] = {
        {CMirroredMapping::kStepCreateFile, "mach_make_memory_entry: Invalid argument\n"},
        {CMirroredMapping::kStepSizeFile, "mach_make_memory_entry: size changed (from 0 to 1000): Invalid argument\n"},
        {CMirroredMapping::kStepReserve, "vm_allocate initial chunk: Invalid argument\n"},
        {CMirroredMapping::kStepMapFirst, "vm_allocate real chunk: Invalid argument\n"},
        {CMirroredMapping::kStepMapSecond, "vm_map: Invalid argument\n"},
    };
    for (const SCase& testCase : cases) {
        SFailingStepScope scope(testCase.mStep);
        int file = -1;
        testing::internal::CaptureStderr();
        uint8_t* start = CMirroredMapping::map(0x1000, &file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), testCase.mMessage) << testCase.mStep;
        // With null and -1 the caller holds nothing that it would have to pass to unmap.
        EXPECT_EQ(start, nullptr);
        EXPECT_EQ(file, -1);
    }
}

TEST(CMirroredMappingTests, FailuresToReleaseAreReported)
{
    // std::pair turns both literals into const char*, so the two elements share one type despite
    // their different lengths.
    for (auto [step, message] : {std::pair{CMirroredMapping::kStepUnmap, "vm_deallocate in dealloc: Invalid argument\n"},
                                 std::pair{CMirroredMapping::kStepCloseFile,
                                           "mach_port_deallocate in dealloc: Invalid argument\n"}}) {
        int file = -1;
        uint8_t* start = CMirroredMapping::map(CMirroredMapping::getPageSize(), &file);
        ASSERT_NE(start, nullptr);
        // Set only after map has succeeded, so that the failure falls in unmap.
        SFailingStepScope scope(step);
        testing::internal::CaptureStderr();
        CMirroredMapping::unmap(start, CMirroredMapping::getPageSize(), file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
    }
}
