#include "CText.h"
#include "CTextStorage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Host;

// Blocks of every size, short and long, live at once: none overlaps another, and each keeps what was written into
// it until it is freed; sizes freed and asked for again come back whole.
TEST(CTextStorageTests, BlocksOfEverySizeKeepTheirBytes)
{
    for (int round = 0; round < 2; round++) {
        std::vector<std::pair<uint8_t*, size_t>> blocks;
        for (size_t size = 1; size <= 600; size++)
            for (int copy = 0; copy < 3; copy++) {
                auto* block = static_cast<uint8_t*>(CTextStorage::allocate(size));
                ASSERT_EQ((uintptr_t) block % alignof(CText), 0u) << size;
                std::memset(block, (int) (blocks.size() & 0xFF), size);
                blocks.emplace_back(block, size);
            }
        for (size_t i = 0; i < blocks.size(); i++) {
            for (size_t at = 0; at < blocks[i].second; at++)
                ASSERT_EQ(blocks[i].first[at], (uint8_t) (i & 0xFF)) << blocks[i].second;
            CTextStorage::deallocate(blocks[i].first, blocks[i].second);
        }
    }
}

// Texts are made on one thread and freed on another, as a database's are: every text reads back as made, whatever
// thread last held it.
TEST(CTextStorageTests, TextsMadeAndFreedOnDifferentThreads)
{
    constexpr int kThreads = 8, kTexts = 20000;
    std::vector<std::vector<const CText*>> made(kThreads);
    auto text = [](int thread, int i) { return "text " + std::to_string(thread) + " " + std::string(i % 90, 'x'); };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTexts; i++) {
                std::string utf8 = text(t, i);
                made[t].push_back(CText::createWithBytes(utf8.data(), utf8.size(), kTextEncodingUTF8));
                // Some go at once, so that freed blocks are taken again while others are being made.
                if (i % 3 == 0) {
                    made[t].back()->release();
                    made[t].back() = nullptr;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();

    std::mutex failuresLock;
    std::vector<std::string> failures;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            int owner = (t + 1) % kThreads;
            for (int i = 0; i < kTexts; i++) {
                const CText* text_ = made[owner][i];
                if (text_ == nullptr)
                    continue;
                std::string expected = text(owner, i);
                std::u16string units(text_->getUnits(), text_->getLength());
                if (std::string(units.begin(), units.end()) != expected) {
                    std::lock_guard<std::mutex> lock(failuresLock);
                    failures.push_back(expected);
                }
                text_->release();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(failures.empty()) << failures.front();
}
