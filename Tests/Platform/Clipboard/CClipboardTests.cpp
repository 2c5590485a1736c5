/*
 * Puts bytes on named clipboards, reads them back by type, and writes to the same names directly
 * through the host pasteboard to play another application. Each test that puts data uses a
 * clipboard name of its own, so what one leaves there does not reach another. The clear observer
 * is static, so the test that sets it also takes it away again.
 */
#include "CClipboard.h"

#include "CData.h"
#include "CPasteboard.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const CString sAudioType("com.example.sonarium.audio");

void sPutAsAnotherApplication(const std::string& name)
{
    // Unhook first: this writer's own clear must not call back into itself.
    Host::CPasteboard::setClearObserver(nullptr);
    // A second object of the same name reaches the same clipboard, so this clear takes it from the
    // put that is under way.
    Host::CPasteboard other(name);
    other.clear();
}

} // namespace

TEST(CClipboardTests, RoundTripsBytesUnderTheirType)
{
    CString name("test.round-trip");
    UInt8 bytes[] = {1, 2, 3};
    ASSERT_EQ(CClipboard::putDataOnClipboard(CData(bytes, 3), sAudioType, name), kNoError);

    // The errors tell a failure from an empty clipboard.
    SLogRecorder log;
    EXPECT_EQ(CClipboard::getClipboardDataForUTI(sAudioType, name), CData(bytes, 3));
    EXPECT_TRUE(CClipboard::getClipboardDataForUTI(CString("com.example.other"), name).isEmpty());
    EXPECT_TRUE(CClipboard::getClipboardDataForUTI(sAudioType, CString("test.never-used")).isEmpty());
    EXPECT_TRUE(SLogRecorder::getErrors().empty());
}

TEST(CClipboardTests, ReadsTheFirstItemWithAConformingFlavor)
{
    std::string name = "test.first-item";
    Host::CPasteboard other(name);
    other.clear();
    ASSERT_TRUE(other.putItemFlavor(1, Host::SPasteboardFlavor{"com.example.text", {9}, false}));
    ASSERT_TRUE(other.putItemFlavor(2, Host::SPasteboardFlavor{sAudioType.getCString().getBytes(), {5}, false}));
    ASSERT_TRUE(other.putItemFlavor(3, Host::SPasteboardFlavor{sAudioType.getCString().getBytes(), {6}, false}));

    // Item 1 has another type and items 2 and 3 both match, so 5 shows that the search passes over
    // item 1 and stops at the first match.
    UInt8 expected = 5;
    EXPECT_EQ(CClipboard::getClipboardDataForUTI(sAudioType, CString(name.c_str())), CData(&expected, 1));
}

TEST(CClipboardTests, APutOvertakenByAnotherWriterFails)
{
    CString name("test.overtaken");
    SLogRecorder log;
    Host::CPasteboard::setClearObserver(sPutAsAnotherApplication);
    UInt8 byte = 1;
    EXPECT_EQ(CClipboard::putDataOnClipboard(CData(&byte, 1), sAudioType, name), kClipboardChangedError);
    Host::CPasteboard::setClearObserver(nullptr);

    EXPECT_EQ(SLogRecorder::getErrors().size(), 1u);
    // The other writer only cleared, and the failed put must not leave its byte behind.
    EXPECT_TRUE(CClipboard::getClipboardDataForUTI(sAudioType, name).isEmpty());
}

TEST(CClipboardTests, NamesTheGeneralClipboard)
{
    EXPECT_EQ(CClipboard::mClipboardName, CString("com.apple.pasteboard.clipboard"));
}

TEST(CClipboardTests, SharesTheBytesYetKeepsThemAsPut)
{
    CString name("test.shared");
    UInt8 bytes[] = {1, 2, 3, 4};
    CData put(bytes, 4);
    ASSERT_EQ(CClipboard::putDataOnClipboard(put, sAudioType, name), kNoError);
    CData first = CClipboard::getClipboardDataForUTI(sAudioType, name);
    // Equal pointers, not just equal bytes: neither the put nor the read made a copy.
    EXPECT_EQ(first.getBytePtr(), put.getBytePtr());

    // Changing the put buffer, or a read one, copies it first: the clipboard keeps what was put.
    static_cast<UInt8*>(put.getMutableBytePtr())[0] = 9;
    static_cast<UInt8*>(first.getMutableBytePtr())[1] = 9;
    // With this reference gone and the read one already split off, the clipboard alone holds the
    // original bytes.
    put = CData();
    CData second = CClipboard::getClipboardDataForUTI(sAudioType, name);
    EXPECT_EQ(second, CData(bytes, 4));

    // What was read stays readable after the clipboard moved on.
    UInt8 other = 5;
    ASSERT_EQ(CClipboard::putDataOnClipboard(CData(&other, 1), sAudioType, name), kNoError);
    EXPECT_EQ(second, CData(bytes, 4));
}
