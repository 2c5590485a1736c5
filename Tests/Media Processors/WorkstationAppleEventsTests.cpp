/*
 * Checks the Apple events that carry a sound region to Logic or Pro Tools, the query for Logic's
 * sample rate and the test for an installed application. A recording transport takes the place of
 * the receiving application: a call under test builds its event, the transport copies it, and
 * helpers compare the copy with literal codes and bytes. The transport and the failure set through
 * Host::setAEFailure are process-wide, so each must be gone before the next test begins. The last
 * two tests use no transport and look at the answers without a receiver and at desktop entries on
 * disk.
 */
#include "WorkstationAppleEvents.h"

#include "CFileX.h"
#include "CString.h"
#include "CURLCFImplementation.h"
#include "SRecordingAETransport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// mBytes holds the value exactly as stored, low byte first for numbers, so both its length and its
// order are checked.
struct SExpectedParameter {
    uint32_t mKeyword;
    uint32_t mType;
    Bytes mBytes;
};

// Spells a four-character code from its high byte down, so that a failed comparison prints text
// such as Spt2 instead of a number.
std::string sCode(uint32_t code)
{
    return {(char) (code >> 24), (char) (code >> 16), (char) (code >> 8), (char) code};
}

// Compares by position without searching for keywords, so an added, missing or reordered parameter
// fails. Only the value's own bytes are compared; a nested record has to be passed in separately.
void sExpectParameters(const Host::SAEDescriptor& record, const std::vector<SExpectedParameter>& expected)
{
    // The loop indexes the record by the expected count, so a different size must end the helper
    // here. ASSERT_EQ leaves this function only, and the calling test goes on.
    ASSERT_EQ(record.mParameters.size(), expected.size());
    for (size_t index = 0; index < expected.size(); index++) {
        SCOPED_TRACE(sCode(expected[index].mKeyword));
        EXPECT_EQ(sCode(record.mParameters[index].mKeyword), sCode(expected[index].mKeyword));
        EXPECT_EQ(sCode(record.mParameters[index].mValue.mType), sCode(expected[index].mType));
        EXPECT_EQ(record.mParameters[index].mValue.mBytes, expected[index].mBytes);
    }
}

// The target type, return ID and transaction ID are the same for both applications, so only the
// class, ID and target bytes are passed in.
void sExpectAttributes(const Host::SAEDescriptor& event, uint32_t eventClass, uint32_t eventID, const Bytes& target)
{
    EXPECT_EQ(sCode(event.mEventClass), sCode(eventClass));
    EXPECT_EQ(sCode(event.mEventID), sCode(eventID));
    EXPECT_EQ(sCode(event.mTargetType), "sign");
    EXPECT_EQ(event.mTargetBytes, target);
    EXPECT_EQ(event.mReturnID, -1);
    EXPECT_EQ(event.mTransactionID, 0);
}

Bytes sString(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The space in the name is deliberate: the events must carry it as %20 in the file URL. No test
// here creates the file.
CFileX sSoundFile()
{
    return CFileX(CURLCFImplementation(CString("/sounds/a b.wav"), false, 0), 0);
}

const Bytes kLogicTarget = {0x47, 0x41, 0x4D, 0x45};
const Bytes kProToolsTarget = {0x6C, 0x75, 0x54, 0x50};
// "Café Ω" in UTF-8.
const std::string kName = "Caf\xC3\xA9 \xCE\xA9";
// Six characters but eight bytes, as é and Ω take two each. Logic's 'utf8' and Pro Tools' 'TEXT'
// parameter are both expected to hold exactly these.
const Bytes kNameBytes = {0x43, 0x61, 0x66, 0xC3, 0xA9, 0x20, 0xCE, 0xA9};

// mEnd is the expected content of 'sPsp' for the given start and length.
struct SLogicCase {
    UInt32 mStart, mLength;
    Bytes mEnd;
};

}  // namespace

TEST(WorkstationAppleEventsTests, ALogicRegionIsSentAsTheApplicationReadsIt)
{
    // The event carries an end position, not a length: 100 + 50 gives 150. A length of 0 gives an
    // end of 0, not 100.
    const SLogicCase cases[] = {{100, 50, {150, 0, 0, 0}}, {100, 0, {0, 0, 0, 0}}};
    for (const SLogicCase& test : cases) {
        SCOPED_TRACE(test.mLength);
        // A new transport for each case starts with an empty mSent, which the count of one sent
        // event relies on.
        SRecordingAETransport transport;
        ASSERT_EQ(sSpotRegionToLogic(sSoundFile(), test.mStart, test.mLength, CString(kName.c_str()), 3, 2, 0),
                  kNoError);
        ASSERT_EQ(transport.mSent.size(), 1u);
        const SSentAppleEvent& sent = transport.mSent[0];
        sExpectAttributes(sent.mEvent, 'aUeV', 'Spt2', kLogicTarget);
        // Whole byte vectors are compared, so the single byte of 'sPve' would no longer match if
        // it were widened to four like the other 'long' values.
        sExpectParameters(sent.mEvent, {{'sPmo', 'long', {2, 0, 0, 0}},
                                        {'sPfi', 'furl', sString("file:///sounds/a%20b.wav")},
                                        {'sPve', 'long', {1}},
                                        {'sPtn', 'long', {3, 0, 0, 0}},
                                        {'sPss', 'long', {0, 0, 0, 0}},
                                        {'sPst', 'long', {100, 0, 0, 0}},
                                        {'sPsp', 'long', test.mEnd},
                                        {'sPrg', 'utf8', kNameBytes}});
        EXPECT_EQ(sent.mSendMode, 1);
        EXPECT_EQ(sent.mTimeout, -1);
    }
}

TEST(WorkstationAppleEventsTests, TheLogicQueryCarriesOnlyItsModeAndReadsTheRate)
{
    SRecordingAETransport transport;
    // The reply's bytes are low byte first: 0x80 + 0xBB * 256 = 128 + 47872 = 48000, the rate
    // expected below.
    transport.mReply = [](const Host::SAEDescriptor&, Host::SAEDesc* reply) {
        return SRecordingAETransport::sReplyWith(reply, 'sPsr', 'long', {0x80, 0xBB, 0, 0});
    };
    Float64 rate = 0.0;
    ASSERT_EQ(sQueryLogicSampleRate(rate), kNoError);
    EXPECT_EQ(rate, 48000.0);
    ASSERT_EQ(transport.mSent.size(), 1u);
    sExpectAttributes(transport.mSent[0].mEvent, 'aUeV', 'Spt2', kLogicTarget);
    sExpectParameters(transport.mSent[0].mEvent, {{'sPmo', 'long', {4, 0, 0, 0}}});
    EXPECT_EQ(transport.mSent[0].mSendMode, 3);
    EXPECT_EQ(transport.mSent[0].mTimeout, -2);
}

TEST(WorkstationAppleEventsTests, AReplyWithoutAFourByteLongRateFailsTheQuery)
{
    struct SReplyCase {
        uint32_t mKeyword, mType;
        Bytes mBytes;
    };
    // Each reply breaks one or more conditions: wrong type and size, too short, too long, wrong
    // keyword, or wrong type with no bytes. Several still begin with the bytes of 48000, so a
    // reader that skipped the checks could return a believable rate.
    const SReplyCase cases[] = {{'sPsr', 'shor', {0x80, 0xBB}}, {'sPsr', 'long', {0x80, 0xBB}},
                                {'sPsr', 'long', {0x80, 0xBB, 0, 0, 0, 0, 0, 0}}, {'xxxx', 'long', {0x80, 0xBB, 0, 0}},
                                {'sPsr', 'TEXT', {}}};
    for (const SReplyCase& test : cases) {
        SCOPED_TRACE(sCode(test.mType) + " " + std::to_string(test.mBytes.size()));
        SRecordingAETransport transport;
        transport.mReply = [&test](const Host::SAEDescriptor&, Host::SAEDesc* reply) {
            return SRecordingAETransport::sReplyWith(reply, test.mKeyword, test.mType, test.mBytes);
        };
        // Starts at a value other than 0, so the last check proves that a failed query overwrites
        // the caller's rate.
        Float64 rate = 1.0;
        EXPECT_EQ(sQueryLogicSampleRate(rate), makeOSStatusError(1));
        EXPECT_EQ(rate, 0.0);
    }
}

TEST(WorkstationAppleEventsTests, AProToolsRegionIsSentAsTheApplicationReadsIt)
{
    SRecordingAETransport transport;
    ASSERT_EQ(sSpotRegionToProTools(sSoundFile(), 100, 50, CString(kName.c_str()), 2, 44100, 3), kNoError);
    ASSERT_EQ(transport.mSent.size(), 1u);
    const SSentAppleEvent& sent = transport.mSent[0];
    sExpectAttributes(sent.mEvent, 'Sd2a', 'SRgn', kProToolsTarget);
    ASSERT_EQ(sent.mEvent.mParameters.size(), 7u);
    // The seventh parameter is itself a record holding the region, again with start and end (100 +
    // 50 = 150) rather than a length.
    sExpectParameters(sent.mEvent.mParameters[6].mValue, {{'Star', 'long', {100, 0, 0, 0}},
                                                          {'Stop', 'long', {150, 0, 0, 0}},
                                                          {'Name', 'TEXT', kNameBytes}});
    // The region's content lies in nested parameters, which a flat list of bytes can't describe.
    // Dropping it from a copy lets the other six be compared in one go, while sent.mEvent stays
    // whole for the checks that follow.
    Host::SAEDescriptor withoutRegion = sent.mEvent;
    withoutRegion.mParameters.pop_back();
    // 'SMSt' holds the 44100 passed in: 0x44 + 0xAC * 256 = 68 + 44032.
    sExpectParameters(withoutRegion, {{'FILE', 'furl', sString("file:///sounds/a%20b.wav")},
                                      {'Trak', 'shor', {2, 0}},
                                      {'FFrm', 'shor', {1, 0}},
                                      {'TkOf', 'shor', {2, 0}},
                                      {'SMSt', 'long', {0x44, 0xAC, 0, 0}},
                                      {'Strm', 'shor', {3, 0}}});
    EXPECT_EQ(sCode(sent.mEvent.mParameters[6].mKeyword), "Rgn ");
    EXPECT_EQ(sCode(sent.mEvent.mParameters[6].mValue.mType), "reco");
    EXPECT_EQ(sent.mSendMode, 0x23);
    EXPECT_EQ(sent.mTimeout, -1);
}

TEST(WorkstationAppleEventsTests, EachFailingCallAnswersItsStatus)
{
    struct SCall {
        const char* mName;
        std::function<SError()> mCall;
        // The query's send and reply reading answer 'OSSt' 1 whatever failed.
        UInt32 mFirstQueryFailure;
    };
    SRecordingAETransport transport;
    transport.mReply = [](const Host::SAEDescriptor&, Host::SAEDesc* reply) {
        return SRecordingAETransport::sReplyWith(reply, 'sPsr', 'long', {0x80, 0xBB, 0, 0});
    };
    Float64 rate = 0.0;
    // With 4, failures 1 to 3 of the query must return their own status and later ones 1. A 0
    // marks a call that must return its own status for each failure.
    const SCall calls[] = {
            {"query", [&rate] { return sQueryLogicSampleRate(rate); }, 4},
            {"Logic", [] { return sSpotRegionToLogic(sSoundFile(), 0, 10, CString("r"), 1, 1, 0); }, 0},
            {"Pro Tools", [] { return sSpotRegionToProTools(sSoundFile(), 0, 10, CString("r"), 0, 0, 1); }, 0},
    };
    for (const SCall& call : calls) {
        UInt32 number = 1;
        // Fails the first Host call, then the second and so on, until number exceeds the calls
        // made and the whole operation succeeds. Each step has its own status, -1001, -1002 and so
        // on, so a status from the wrong call shows up.
        for (;; number++) {
            SCOPED_TRACE(std::string(call.mName) + " " + std::to_string(number));
            Host::setAEFailure(number, -(SInt32) (1000 + number));
            SError result = call.mCall();
            // Cleared before the result is looked at, because leaving the loop with a failure
            // still set would let it reach later calls.
            Host::setAEFailure(0, 0);
            if (result == kNoError)
                break;
            bool queryReading = (call.mFirstQueryFailure != 0) && (number >= call.mFirstQueryFailure);
            EXPECT_EQ(result, queryReading ? makeOSStatusError(1) : makeOSStatusError(-(SInt32) (1000 + number)));
        }
        // Every call of the event was failed once before it went through.
        EXPECT_GT(number, 3u) << call.mName;
    }
}

TEST(WorkstationAppleEventsTests, WithoutTheApplicationsRunningNothingIsPlaced)
{
    // No transport is installed here. Spotting passes on the status -600, while the query answers
    // 1 as it does for its other send failures, and sets the rate to 0.
    Float64 rate = 1.0;
    EXPECT_EQ(sQueryLogicSampleRate(rate), makeOSStatusError(1));
    EXPECT_EQ(rate, 0.0);
    EXPECT_EQ(sSpotRegionToProTools(sSoundFile(), 0, 10, CString("r"), 0, 0, 1), makeOSStatusError(-600));
    EXPECT_EQ(sSpotRegionToLogic(sSoundFile(), 0, 10, CString("r"), 1, 1, 0), makeOSStatusError(-600));
}

TEST(WorkstationAppleEventsTests, AnApplicationIsInstalledWhenItsDesktopEntryExists)
{
    // XDG_DATA_HOME must be set before the test runs, since the result of getenv goes straight
    // into a path.
    std::filesystem::path folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "applications";
    std::filesystem::create_directories(folder);
    struct SInstallCase {
        const char* mEntry;
        bool mLogic, mProTools;
    };
    // Either of the two Logic identifiers is enough for Logic, and neither application's entry may
    // count for the other.
    const SInstallCase cases[] = {{nullptr, false, false}, {"com.avid.ProTools", false, true},
                                  {"com.apple.logic.pro", true, false}, {"com.apple.logic10", true, false}};
    for (const SInstallCase& test : cases) {
        SCOPED_TRACE((test.mEntry != nullptr) ? test.mEntry : "none");
        std::filesystem::path entry = folder / ((test.mEntry != nullptr) ? test.mEntry : "none");
        // Appends instead of replacing an extension: the identifiers contain dots, and
        // replace_extension would turn com.apple.logic10 into com.apple.desktop.
        entry += ".desktop";
        // The stream is a temporary, so the file is written and closed by the end of the
        // statement, before the checks look for it.
        if (test.mEntry != nullptr)
            std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=App\nExec=true\n";
        EXPECT_EQ(sIsLogicInstalled(), test.mLogic);
        EXPECT_EQ(sIsProToolsInstalled(), test.mProTools);
        // An entry left behind would make the next case find two applications. In the first case
        // there is no file, and remove simply returns false.
        std::filesystem::remove(entry);
    }
}
