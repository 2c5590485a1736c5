/*
 * Checks the texts, column widths and confirmation alerts that the database interface gives its
 * callers. Expected wording is read from the interface's own strings table, so the tests pin the
 * choice of key and the filling in of names. The confirmations are driven from one table of
 * questions: each is asked for several item counts and answered with each button through the
 * scripted alerts, then its request and its answer are compared. The last test takes the scripted
 * alerts away and answers a real message box from a timer, because the question blocks until it is
 * closed.
 */
#include "../Search/SSearchWindowFixture.h"

#include "CMediaInfoMetadataItems.h"
#include "Database/CDatabaseUI.h"
#include "StringsTable.h"

#include <functional>

using namespace SearchWindowFixtures;

namespace {

using CDatabaseUITests = SSearchWindowFixture;

std::string sTable(const std::string& key)
{
    return StringsTable::get(CDatabaseUI::kStringsTable).getString(key);
}

// The search resumes behind the inserted name, so a name that contains the placeholder is not
// expanded again and the loop ends. With "<N>" replaced by "a<N>" in "<N>x", the text becomes
// "a<N>x" and the next search starts at 4, past the new "<N>".
std::string sReplaced(std::string text, const std::string& placeholder, const std::string& name)
{
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + name.size()))
        text.replace(at, placeholder.size(), name);
    return text;
}

} // namespace

TEST(CDatabaseUITextTests, TheInterfacesTextsAndWidths)
{
    CString name;
    // Both numbers are padded to two digits, so 3 and 1 give "_03_01". An empty disc name still
    // leaves the leading underscore.
    CDatabaseUI::getCDTrackAssetName(name, CString("Disc"), 3, 1);
    EXPECT_EQ(sUTF8(name), "Disc_03_01");
    CDatabaseUI::getCDTrackAssetName(name, CString(), 12, 0);
    EXPECT_EQ(sUTF8(name), "_12_00");
    CDatabaseUI::getMetadataFamilyName(name);
    EXPECT_EQ(sUTF8(name), "Database");

    // The last character counts 1 to 9 and then goes on with letters: 'A' is 10, so 'U', twenty
    // letters later, is 30. 'V' lies past the end and gets an empty title, just like an item of
    // another family.
    const std::pair<UInt32, const char*> titles[] = {{'DBu1', "Category"}, {'DBu2', "Description"},
            {'DBu3', "Comment"}, {'DBu4', "User 4"}, {'DBu9', "User 9"}, {'DBuA', "User 10"}, {'DBuU', "User 30"},
            {'DBuV', ""}, {'FlNm', ""}};
    for (auto [itemID, title] : titles) {
        CDatabaseUI::getDefaultUserFieldTitle(name, itemID);
        EXPECT_EQ(sUTF8(name), title);
    }
    // Only the user fields have the width of 200; a code past the last of them, a foreign item and
    // 0 fall back to the shared default, which is fetched rather than written out here.
    UInt16 shared = sGetSharedDefaultColumnWidth();
    for (auto [itemID, width] : {std::pair<UInt32, UInt16>{'DBu1', 200}, {'DBu9', 200}, {'DBuA', 200}, {'DBuU', 200},
                                 {'DBuV', shared}, {'FlNm', shared}, {0, shared}})
        EXPECT_EQ(CDatabaseUI::getDefaultColumnWidth(itemID), width) << itemID;
}

// Runs 48 alerts: the five questions have 2, 2, 2, 3 and 2 buttons, which with Escape makes 16
// answers, each tried for 0, 1 and 2 items.
TEST_F(CDatabaseUITests, EachConfirmationAsksWithItsKeysAndAnswersByItsButton)
{
    // The second library and set are made only for the plural cases.
    CMediaAssetSet* otherSet = CDatabase::createMediaAssetSet(CString("Other"), nullptr, CMediaAssetArray());
    struct SQuestion {
        const char* mOnePrefix;
        const char* mSeveralPrefix;
        // Null where the singular text names no item; then no replacement is made.
        const char* mPlaceholder;
        std::string mOneName;
        int mButtonCount;
        int mDefaultButton;
        // The answer for a button index (-1: Escape or the close box), and the out flag it sets.
        std::function<std::pair<bool, bool>(UInt32 itemCount)> mAsk;
        // The same pair as mAsk returns: the yes or no first, then the out flag, which is a plain
        // false for questions without one.
        std::function<std::pair<bool, bool>(int button)> mExpected;
    };
    // Takes the first count libraries of the fixture, so count must not exceed what it holds; 0
    // gives an empty array.
    auto libraries = [this](UInt32 count) {
        TPtrArray<CMediaAssetLibrary*> array;
        for (UInt32 i = 0; i < count; i++)
            array.add(mLibraries[i]);
        return array;
    };
    auto sets = [this, otherSet](UInt32 count) {
        TPtrArray<CMediaAssetSet*> array;
        for (UInt32 i = 0; i < count; i++)
            array.add((i == 0) ? mSet : otherSet);
        return array;
    };
    auto assets = [this](UInt32 count) {
        CMediaAssetArray array;
        for (UInt32 i = 0; i < count; i++)
            array.add(mAssets[i]);
        return array;
    };
    // The lambdas capture the local helpers by reference, so the table is usable only inside this
    // test.
    const SQuestion questions[] = {
            {"removeMediaAssetLibrary", "removeMediaAssetLibraries", "<MEDIASSETLIBRARYNAME>", "Foley", 2, 1,
             [&](UInt32 count) { return std::pair{CDatabaseUI::confirmRemoveMediaAssetLibraries(libraries(count)), false}; },
             [](int button) { return std::pair{button == 0, false}; }},
            {"removeMediaAssetSet", "removeMediaAssetSets", "<MEDIAASSETSETNAME>", "Favourites", 2, 1,
             [&](UInt32 count) { return std::pair{CDatabaseUI::confirmRemoveMediaAssetSets(sets(count)), false}; },
             [](int button) { return std::pair{button == 0, false}; }},
            {"removeMediaAsset", "removeMediaAssets", nullptr, "", 2, 1,
             [&](UInt32 count) {
                 // Starts false while the box is ticked with each answer, so a true afterwards
                 // shows that the flag is written on a refusal too.
                 bool suppress = false;
                 bool answer = CDatabaseUI::confirmRemoveMediaAssets(assets(count), &suppress);
                 return std::pair{answer, suppress};
             },
             [](int button) { return std::pair{button == 0, true}; }},
            {"removeMediaAssetMoveFilesToTrash", "removeMediaAssetsMoveFilesToTrash", nullptr, "", 3, 2,
             [&](UInt32 count) {
                 // Starts true, so the false expected for button 0, button 2 and Escape has to be
                 // written by the call.
                 bool move = true;
                 bool answer = CDatabaseUI::askMoveFilesToTrash(assets(count), &move);
                 return std::pair{answer, move};
             },
             [](int button) { return std::pair{(button == 0) || (button == 1), button == 1}; }},
            {"removeMediaAssetRemoveFilesNow", "removeMediaAssetRemoveFilesNow", nullptr, "", 2, 0,
             [&](UInt32 count) { return std::pair{CDatabaseUI::askRemoveFilesNow(count), false}; },
             [](int button) { return std::pair{button == 1, false}; }},
    };
    for (const SQuestion& question : questions) {
        for (UInt32 count : {0U, 1U, 2U}) {
            for (int button = -1; button < question.mButtonCount; button++) {
                // Emptied for each round, so a size of 1 means that this call asked exactly once
                // and front() is its request.
                mAlerts.mRequests.clear();
                // The check box is ticked with every answer: only the asset question reports it.
                mAlerts.script(button, true);
                std::pair<bool, bool> answer = question.mAsk(count);
                SCOPED_TRACE(std::string(question.mOnePrefix) + " count " + std::to_string(count) + " button " +
                             std::to_string(button));
                ASSERT_EQ(mAlerts.mRequests.size(), 1U);
                const SAlertRequest& request = mAlerts.mRequests.front();
                // Zero items take the plural texts: only a count of exactly 1 selects the singular
                // key.
                std::string prefix = (count == 1) ? question.mOnePrefix : question.mSeveralPrefix;
                std::string message = sTable(prefix + "MessageText");
                if ((count == 1) && (question.mPlaceholder != nullptr))
                    message = sReplaced(message, question.mPlaceholder, question.mOneName);
                EXPECT_EQ(sUTF8(request.mMessageText), message);
                EXPECT_EQ(sUTF8(request.mInformativeText), sTable(prefix + "InfoText"));
                EXPECT_EQ(request.mStyle, SAlertRequest::kStyleCritical);
                EXPECT_EQ((int) request.mButtonTitles.size(), question.mButtonCount);
                EXPECT_EQ(request.mSuppressionButtonTitle.hasValue(), question.mPlaceholder == nullptr &&
                          std::string(question.mOnePrefix) == "removeMediaAsset");
                // Return and Escape share one button, the one that declines. That is index 2 for
                // the trash question, but 0 for removing files now, where button 1 agrees.
                EXPECT_EQ(request.mDefaultButtonIndex, question.mDefaultButton);
                EXPECT_EQ(request.mEscapeButtonIndex, question.mDefaultButton);
                std::pair<bool, bool> expected = question.mExpected(button);
                EXPECT_EQ(answer.first, expected.first);
                if (std::string(question.mOnePrefix) == "removeMediaAsset")
                    EXPECT_TRUE(answer.second);
                else if (std::string(question.mOnePrefix) == "removeMediaAssetMoveFilesToTrash")
                    EXPECT_EQ(answer.second, expected.second);
            }
        }
    }
    // The singular texts name the item; the plural ones have no placeholder left.
    EXPECT_NE(sTable("removeMediaAssetLibraryMessageText").find("<MEDIASSETLIBRARYNAME>"), std::string::npos);
    // Looks for any '<', so a placeholder of another name would be caught too.
    EXPECT_EQ(sTable("removeMediaAssetLibrariesMessageText").find('<'), std::string::npos);
}

TEST_F(CDatabaseUITests, EscapeOnARealConfirmationAnswersNo)
{
    // Without a scripted service the question opens a real message box; the fixture's alerts are
    // put back at the end of the test.
    AlertService::setCurrent(nullptr);
    CMediaAssetArray assets;
    assets.add(mAssets[0]);
    // askMoveFilesToTrash does not return until the box is closed, so the key press has to come
    // from a timer started beforehand. It looks every 5 ms until a box is shown, then stops before
    // pressing Escape so that it acts only once.
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        std::vector<QMessageBox*> alerts = sShownAlerts();
        if (alerts.empty())
            return;
        timer->stop();
        timer->deleteLater();
        // Return would not remove either: the default is the harmless button.
        EXPECT_EQ(alerts.front()->defaultButton()->text().toStdString(), "Cancel");
        QTest::keyClick(alerts.front(), Qt::Key_Escape);
    });
    timer->start();
    bool move = true;
    EXPECT_FALSE(CDatabaseUI::askMoveFilesToTrash(assets, &move));
    EXPECT_FALSE(move);
    AlertService::setCurrent(&mAlerts);
}
