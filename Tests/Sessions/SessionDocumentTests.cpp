// What both session documents promise alike: saving in place or through a temporary file beside the document, and
// refusing, without harm, files that are missing or are no document.

#include "CArchive.h"
#include "CArrayX.h"
#include "CAudioConvertSession.h"
#include "CNumber.h"
#include "CDictionaryX.h"
#include "CSearchSession.h"
#include "SLogRecorder.h"
#include "SUniversalTime.h"
#include "SessionTestSupport.h"
#include "TestUniversalTime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace SessionTestSupport;

namespace {

// Only declared, so a session type that is added to the tests without its own specialisation does
// not compile.
template <typename T> struct SSessionKind;

template <> struct SSessionKind<CAudioConvertSession> {
    static constexpr const char* kFilename = "Convert.sncf";
    // The root keys of a document from save(), in alphabetical order and parted by spaces. The
    // window key is among them because save() sets it.
    static constexpr const char* kRootKeys = "DBMediaObjectConvertSettings libraries windowFrame";
    static constexpr const char* kProcessSettingsKey = "DBMediaObjectConvertSettings";
};

template <> struct SSessionKind<CSearchSession> {
    static constexpr const char* kFilename = "Search.snsf";
    // The key for recent searches is missing here because a session without any does not write it.
    static constexpr const char* kRootKeys =
            "DBMediaObjectCopySettings DBMediaObjectProcessSettings currentMediaAssetBinUniqueKey mediaAssetBins "
            "windowFrame";
    // Names the root key of the process settings, so that one test body can forge them for either
    // kind of session.
    static constexpr const char* kProcessSettingsKey = "DBMediaObjectProcessSettings";
};

template <typename T> class SessionDocumentTests : public SSessionTest {
protected:
    std::string document() const { return path(SSessionKind<T>::kFilename); }

    // A saved session with one window key.
    std::string save(const char* frame)
    {
        // A new session that has not read the file writes it, so whatever the document held before
        // is replaced. The bytes written are returned.
        T session(sFileAt(document()));
        CDictionaryX settings;
        settings.setString(CString("windowFrame"), CString(frame));
        session.setSettings(settings);
        session.setDirty(true);
        EXPECT_EQ(session.writeToFile(), kNoError);
        EXPECT_FALSE(session.isDirty());
        return sLoad(document());
    }
    std::string frameOf(const std::string& path)
    {
        // Reads with a session of its own, so the value can only have come from the file.
        T session(sFileAt(path));
        EXPECT_EQ(session.readFromFile(), kNoError);
        return sText(session.getSettings().getString(CString("windowFrame"), CString()));
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> names;
        // The listing includes names that start with a dot, so a temporary file left behind would
        // be seen. Directory order is unspecified, hence the sorting.
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.mPath))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

using SessionKinds = ::testing::Types<CAudioConvertSession, CSearchSession>;
TYPED_TEST_SUITE(SessionDocumentTests, SessionKinds);

} // namespace

TYPED_TEST(SessionDocumentTests, ANewDocumentIsWrittenInPlaceAndReadsBack)
{
    this->save("{{1, 2}, {3, 4}}");
    // The document is the only file in the folder, so saving left no temporary file beside it.
    EXPECT_EQ(this->names(), (std::vector<std::string>{SSessionKind<TypeParam>::kFilename}));
    EXPECT_EQ(sWitnessRootKeys(this->document()), SSessionKind<TypeParam>::kRootKeys);
    EXPECT_EQ(this->frameOf(this->document()), "{{1, 2}, {3, 4}}");
    EXPECT_EQ(sFirstRecentDocument(), SSessionKind<TypeParam>::kFilename);
}

TYPED_TEST(SessionDocumentTests, ALeftoverTemporaryFileGivesATimedNameAndTheDocumentIsStillReplaced)
{
    this->save("old");
    // Takes the usual temporary name before the session saves, so the save has to find another
    // one.
    sSave(this->path(".tempSave"), "left by a killed save");
    // The other name is built from the time, and a fixed clock makes it the same on every run.
    TestClock::setUniversalTime(812345678.9);
    {
        TypeParam session(sFileAt(this->document()));
        ASSERT_EQ(session.readFromFile(), kNoError);
        CDictionaryX settings;
        settings.setString(CString("windowFrame"), CString("new"));
        session.setSettings(settings);
        session.setDirty(true);
        ASSERT_EQ(session.writeToFile(), kNoError);
        EXPECT_FALSE(session.isDirty());
    }
    EXPECT_EQ(this->frameOf(this->document()), "new");
    EXPECT_EQ(sLoad(this->path(".tempSave")), "left by a killed save");
    // The timed file is gone after the save; only the leftover, still with its old contents, and
    // the document remain.
    EXPECT_EQ(this->names(), (std::vector<std::string>{".tempSave", SSessionKind<TypeParam>::kFilename}));
}

TYPED_TEST(SessionDocumentTests, FilesThatAreNoDocumentAreRefusedAndLeftAlone)
{
    std::string saved = this->save("kept");
    // The fixed seed makes the noise the same on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(saved.size(), '\0');
    for (char& byte : noise)
        byte = (char) random();
    // The first case is a true document cut off halfway, and the second is noise of the full
    // length.
    for (const std::string& bytes : {saved.substr(0, saved.size() / 2), noise}) {
        sSave(this->document(), bytes);
        // Saving put the document among the recent items. Clearing them lets the check below show
        // that a refused document is not entered.
        CRecentItemsRegistry::clearCategory(CSessionDocument::kRecentItemsCategory);
        SLogRecorder log;
        TypeParam session(sFileAt(this->document()));
        EXPECT_NE(session.readFromFile(), kNoError);
        // The recorder is new in each turn, so the count of one holds for each kind of damage
        // separately.
        EXPECT_EQ(SLogRecorder::countErrors("opening read archive"), 1u);
        EXPECT_EQ(sFirstRecentDocument(), "");
        EXPECT_EQ(sLoad(this->document()), bytes);
    }
}

TYPED_TEST(SessionDocumentTests, AMissingFileIsTheSessionError)
{
    SLogRecorder log;
    TypeParam session(sFileAt(this->document()));
    // A missing file gives an error of its own, unlike the damaged files above, and is logged
    // under a different step.
    EXPECT_EQ(session.readFromFile(), kSessionFileDoesNotExistError);
    EXPECT_EQ(kSessionFileDoesNotExistError, makeError('Sess', 1));
    EXPECT_EQ(SLogRecorder::countErrors("reading from file"), 1u);
    EXPECT_EQ(sFirstRecentDocument(), "");
}

// Settings that another writer stored with region names of numbers: the document is refused, not read without
// them, and nothing of it reaches the session.
TYPED_TEST(SessionDocumentTests, ProcessSettingsWithRegionNamesThatAreNoTextsRefuseTheDocument)
{
    auto store = [](CDictionaryX& root, const CDocumentContext&, void*) {
        CArrayX names;
        // The only flaw is a number where a region name should be a text, three dictionaries below
        // the root.
        names += CNumber((SInt32) 1);
        CDictionaryX autoRegions;
        autoRegions.setArray(CString("regionNames"), names);
        CDictionaryX exportRegions;
        exportRegions.setDictionary(CString("autoRegionSettings"), autoRegions);
        CDictionaryX settings;
        settings.setDictionary(CString("exportRegionsSettings"), exportRegions);
        root.setDictionary(CString(SSessionKind<TypeParam>::kProcessSettingsKey), settings);
        // This key is sound in itself, so its absence from the session at the end shows that even
        // the good parts of a refused document are held back.
        root.setString(CString("windowFrame"), CString("stored"));
    };
    CString failedStep;
    // Written with the sessions' own writer, so the archive opens properly and the refusal comes
    // from the contents, as the logged step confirms.
    ASSERT_EQ(CSessionDocument::writeDocument(sFileAt(this->document()), store, nullptr, failedStep), kNoError);
    CRecentItemsRegistry::clearCategory(CSessionDocument::kRecentItemsCategory);
    SLogRecorder log;
    TypeParam session(sFileAt(this->document()));
    EXPECT_EQ(session.readFromFile(), kArchiveUnknownFormatError);
    EXPECT_EQ(SLogRecorder::countErrors("reading document contents"), 1u);
    EXPECT_EQ(sFirstRecentDocument(), "");
    EXPECT_FALSE(session.getSettings().containsKey(CString("windowFrame")));
}
