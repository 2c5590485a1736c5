/*
 * Drives the plug-in outline in its three roles, an editable chain, a store of enabled plug-ins
 * and a manager with check boxes, through its Qt model instead of real mouse drags. SChain and
 * SStore build an outline around test plug-ins. A test then takes mime data from one model, drops
 * it on another, ends the drag with draggedImageEndedAt and compares names, instance counts and
 * recorded callbacks. The registry's enabled flags and the static settings handler are shared by
 * all tests in the process, so tests enable the plug-ins first and put back what they changed.
 */
#include "QFAudioPluginsOutlineView.h"

#include "CArrayX.h"
#include "CAudioPluginRegistry.h"
#include "CDictionaryX.h"
#include "CPreferences.h"
#include "CQFGainAudioPlugin.h"
#include "ChildProcess.h"
#include "OutlineViewItem.h"
#include "OutlineViewModel.h"
#include "XPreferences.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// The registration, the lookups and getFamilyID all use this one code, so plug-ins of other
// families in the same registry do not mix with the test's own.
constexpr OSType kTestFamily = 'TsPl';

// The count changes in the constructor and destructor of CNamedAudioPlugin. Other instances may be
// alive outside a test's own chain, so tests compare with a count taken beforehand and not with
// zero.
int& sLivePlugins()
{
    static int sCount = 0;
    return sCount;
}

// A gain plug-in under a name of its own, counted while it lives; it may stand for one that was not found, which
// has no editor whatever its family installed.
class CNamedAudioPlugin : public CQFGainAudioPlugin {
public:
    CNamedAudioPlugin(const CString& name, const CDictionaryX& settings, bool isAvailable = true) :
        CQFGainAudioPlugin(settings), mName(name), mIsAvailable(isAvailable)
    {
        sLivePlugins()++;
    }
    ~CNamedAudioPlugin() override { sLivePlugins()--; }
    CString getName() const override { return mName; }
    OSType getFamilyID() const override { return kTestFamily; }
    bool isAvailable() const override { return mIsAvailable; }
    // Availability is asked first, so an instance made with isAvailable false has no editor even
    // while SInstalledEditor has a procedure in place. An available one leaves the answer to the
    // gain class.
    bool hasEditor() const override { return mIsAvailable && CQFGainAudioPlugin::hasEditor(); }
    // Carries over the name but not the settings or the availability: the new instance starts with
    // an empty dictionary and is available, even when made from one that was not found.
    CPlugin* createNewInstance() const override { return new CNamedAudioPlugin(mName, CDictionaryX()); }

private:
    CString mName;
    bool mIsAvailable;
};

CAudioPlugin* sFactory(const CString& name, const CDictionaryX& settings)
{
    return new CNamedAudioPlugin(name, settings);
}

// Given to the registry with each test plug-in. It accepts whatever name it gets, so Alpha, Beta
// and Gamma all count as usable and differ only by their enabled flags.
bool sPass(const CString&)
{
    return true;
}

// The family's callback adds nothing, since sTestFamilyIndex registers the three plug-ins itself
// right after the family.
void sNoPlugins() {}

// The test family with its three plug-ins, registered once for the program.
UInt32 sTestFamilyIndex()
{
    // The initialiser of a function-local static runs on the first call alone, so tests can call
    // this as often as they like without registering the family twice.
    static bool sRegistered = [] {
        CAudioPluginRegistry::registerAudioPluginFamily(kTestFamily, CString("Test Plug-ins"), nullptr, sNoPlugins);
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            CAudioPluginRegistry::registerAudioPluginInfo(kTestFamily, CString(name), sPass, sFactory);
        return true;
    }();
    // The position is searched for on each call because it depends on which other families the
    // program has registered.
    for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginFamilyCount(); index++)
        if (CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(index) == kTestFamily)
            return index;
    // This failure does not stop the test, so an index still has to be returned.
    ADD_FAILURE() << "no test family" << sRegistered;
    return 0;
}

// Calls sTestFamilyIndex first because flags can be set only on registered plug-ins. Indexes 0, 1
// and 2 are Alpha, Beta and Gamma in the order of registration, whether enabled or not.
void sEnableTestPlugins()
{
    sTestFamilyIndex();
    for (UInt32 index = 0; index < 3; index++)
        CAudioPluginRegistry::setAudioPluginInfoAtIndex(kTestFamily, index, true);
}

std::string sName(const CAudioPlugin* plugin)
{
    return plugin->getName().getCString().getBytes();
}

// Notes the length of the chain at the moment of each call, which shows whether the call came
// before or after the change. A drop into three plug-ins records 4, while a drag out of three
// records 3. The value -1 stands for a listener that was given no chain.
struct SListener : QFAudioPluginsOutlineViewListener {
    void QFAudioPluginsOutlineViewPiplelinePluginArrayUpdated(QFAudioPluginsOutlineView&) override
    {
        mChainCounts.push_back((mChain != nullptr) ? (int) mChain->getCount() : -1);
    }
    const TPtrArray<CAudioPlugin*>* mChain = nullptr;
    std::vector<int> mChainCounts;
};

// Records the plug-ins it is asked about and answers with mAccepts. The outline tells its listener
// of a change only when the answer is true, so tests switch the flag to see both outcomes.
struct SHandler : QFAudioPluginsOutlineViewSettingsHandler {
    bool QFAudioPluginsOutlineViewPiplelinePluginArray(QFAudioPluginsOutlineView&, CAudioPlugin& plugin,
                                                       CMediaAssetArray* mediaAssets) override
    {
        mShown.push_back(&plugin);
        mAssets = mediaAssets;
        return mAccepts;
    }
    bool mAccepts = true;
    std::vector<CAudioPlugin*> mShown;
    CMediaAssetArray* mAssets = nullptr;
};

// A chain outline over [A, B, C] of its own plug-ins.
struct SChain {
    // The listener is attached last, after the chain is filled and the outline set up, so
    // mChainCounts starts empty and holds just what the test itself causes.
    explicit SChain(std::vector<const char*> names = {"A", "B", "C"})
    {
        for (const char* name : names)
            mChain.add(new CNamedAudioPlugin(CString(name), CDictionaryX()));
        mOutline.setupWithPipelinePluginArray(&mChain);
        mListener.mChain = &mChain;
        mOutline.setListener(&mListener);
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> names;
        for (CAudioPlugin* plugin : mChain)
            names.push_back(sName(plugin));
        return names;
    }
    QModelIndex row(int index) const { return mOutline.model()->index(index, 0); }
    // The data of a drag of that row, as the list starts it.
    std::unique_ptr<QMimeData> drag(int index) const
    {
        // QAbstractItemModel::mimeData hands a new object to its caller, hence the unique_ptr.
        return std::unique_ptr<QMimeData>(mOutline.model()->mimeData({row(index)}));
    }
    // With an invalid parent the index names a gap between rows, so 0 is before the first and 3
    // after the last of three, and -1 means no particular gap, which appends. With a valid parent
    // the drop is onto that row.
    bool drop(const QMimeData& data, int index, const QModelIndex& parent = QModelIndex())
    {
        return mOutline.model()->dropMimeData(&data, Qt::CopyAction, index, 0, parent);
    }

    // Owns its plug-ins, so the live count falls back when an SChain goes out of scope. It stands
    // before the outline, which has its address, because members are destroyed in reverse order
    // and the outline must go first.
    TPtrArray<CAudioPlugin*> mChain{true};
    QFAudioPluginsOutlineView mOutline;
    SListener mListener;
};

// The family's interface: the test plug-ins have an editor while it is installed.
// The gain class's open-editor procedure while the scope lasts: one that shows nothing, or none (as without the
// interface); the program's own after it.
struct SInstalledEditor {
    // The plus sign turns the lambda into a plain function pointer; without it the two arms of the
    // conditional, a lambda and nullptr, would have no common type.
    explicit SInstalledEditor(bool installed = true)
    {
        CQFGainAudioPlugin::sOpenEditorProc = installed ? +[](SPluginUIInfo&, CQFGainAudioPlugin&) {} : nullptr;
    }
    ~SInstalledEditor() { CQFGainAudioPlugin::sOpenEditorProc = mKept; }

    // A default member initialiser runs before the constructor's body, so this holds the procedure
    // from before the scope and the destructor can put it back.
    decltype(CQFGainAudioPlugin::sOpenEditorProc) mKept = CQFGainAudioPlugin::sOpenEditorProc;
};

// The store set up with the options, its test family's row expanded; the manager with its enabled column too.
struct SStore {
    // The default of 3 includes bit 2, with which a double click on a plug-in asks the settings
    // handler. A store made with 1 lacks that bit.
    explicit SStore(UInt64 options = 3)
    {
        mFamilyIndex = sTestFamilyIndex();
        // The name is in column 0, so this becomes column 1, where the manager tests read and set
        // the flags.
        if (options & QFAudioPluginsOutlineView::kStoreOptionManager)
            mOutline.getTableColumns().addTableColumn({QFAudioPluginsOutlineView::kEnabledColumn, "Enabled", 60.0});
        mOutline.setupAsPluginStoreWithOptions(options);
        mFamilyRow = mOutline.model()->index((int) mFamilyIndex, 0);
        // Its children are asked for, as expanding the row does.
        mOutline.model()->rowCount(mFamilyRow);
    }
    // Gives one entry for each child of the family row. In the manager the entries would be null,
    // since its rows stand for registry positions and not for instances; use names() there.
    std::vector<CAudioPlugin*> plugins() const
    {
        std::vector<CAudioPlugin*> plugins;
        for (int row = 0; row < mOutline.model()->rowCount(mFamilyRow); row++)
            plugins.push_back(mOutline.getRowPlugin(
                    *mOutline.getRowRecord(mOutline.model()->index(row, 0, mFamilyRow))));
        return plugins;
    }
    std::unique_ptr<QMimeData> drag(int index) const
    {
        return std::unique_ptr<QMimeData>(mOutline.model()->mimeData({row(index)}));
    }
    QModelIndex row(int index, int column = 0) const { return mOutline.model()->index(index, column, mFamilyRow); }
    // Reads the displayed text instead of asking the plug-ins, so it works for the store and the
    // manager alike.
    std::vector<std::string> names() const
    {
        std::vector<std::string> names;
        for (int index = 0; index < mOutline.model()->rowCount(mFamilyRow); index++)
            names.push_back(row(index).data().toString().toStdString());
        return names;
    }

    UInt32 mFamilyIndex = 0;
    QFAudioPluginsOutlineView mOutline;
    QModelIndex mFamilyRow;
};

using SNames = std::vector<std::string>;

// The preference under which the registry keeps its families; the child process of the saving test
// reads it back and then removes it.
const SPref kRegistryPref("audioPluginFactorySettings64");

// The test family's plug-ins as the registry saved them: "name=enabled," each.
std::string sSavedTestPlugins()
{
    CArrayX families = sGetArrayXPref(kRegistryPref, CString::mEmpty);
    std::string saved;
    for (UInt32 index = 0; index < families.getCount(); index++) {
        // A family stored without a type reads as 0, which differs from kTestFamily, and is passed
        // over like any other foreign family.
        CDictionaryX family = families.getDictionaryAtIndex(index);
        if (family.getUInt32(CString("familyType"), 0) != kTestFamily)
            continue;
        CArrayX plugins = family.getArray(CString("pluginArray"));
        for (UInt32 plugin = 0; plugin < plugins.getCount(); plugin++) {
            CDictionaryX stored = plugins.getDictionaryAtIndex(plugin);
            // An entry stored without a flag prints as 9, which cannot be taken for a saved 0 or
            // 1.
            saved += std::string(stored.getString(CString("name"), CString::mEmpty).getCString().getBytes()) + "=" +
                    std::to_string(stored.getUInt32(CString("isEnabled"), 9)) + ",";
        }
    }
    return saved;
}

} // namespace

TEST(QFAudioPluginsOutlineViewTests, TheStoreListsFamiliesThenEachEnabledPluginByItsOwnDefault)
{
    sEnableTestPlugins();
    SStore store;
    QAbstractItemModel& model = *store.mOutline.model();
    ASSERT_EQ(model.rowCount(), (int) CAudioPluginRegistry::getAudioPluginFamilyCount());
    EXPECT_EQ(model.index((int) store.mFamilyIndex, 0).data().toString(), "Test Plug-ins");
    EXPECT_TRUE(model.hasChildren(store.mFamilyRow));
    // The children are served although the row is still collapsed, because the fixture asked the
    // model for them and did not expand the view.
    EXPECT_FALSE(store.mOutline.isExpanded(store.mFamilyRow));
    EXPECT_EQ(store.plugins().size(), 3U);
    // Set up again, the store serves the same rows.
    store.mOutline.setupAsPluginStoreWithOptions(3);
    // Only the top level is compared here: mFamilyRow was taken before the second setup, and a
    // plain QModelIndex is not carried along when a model changes.
    EXPECT_EQ(store.mOutline.model()->rowCount(), (int) CAudioPluginRegistry::getAudioPluginFamilyCount());

    // Only the second usable plug-in enabled: it shows, with its own default instance.
    CAudioPluginRegistry::setAudioPluginInfoAtIndex(kTestFamily, 0, false);
    CAudioPluginRegistry::setAudioPluginInfoAtIndex(kTestFamily, 2, false);
    SStore second;
    std::vector<CAudioPlugin*> shown = second.plugins();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(sName(shown[0]), "Beta");
    // Default instances are numbered among the enabled plug-ins. Beta is 1 in the registry, but
    // with Alpha off it is 0 here.
    EXPECT_EQ(shown[0], CAudioPluginRegistry::getDefaultAudioPluginAtIndex(kTestFamily, 0));
    EXPECT_EQ(second.mOutline.model()->index(0, 0, second.mFamilyRow).data().toString(), "Beta");
    // The flags outlive the test, so they are switched on again for those that follow.
    sEnableTestPlugins();
}

TEST(QFAudioPluginsOutlineViewTests, AStoreDropInsertsADuplicateWhereItFalls)
{
    sEnableTestPlugins();
    struct SCase {
        int mIndex;
        SNames mNames;
    };
    // The dragged row is Gamma. Gap 2 lies between B and C, -1 appends and 0 puts it in front.
    for (const SCase& entry : {SCase{2, {"A", "B", "Gamma", "C"}}, SCase{-1, {"A", "B", "C", "Gamma"}},
                               SCase{0, {"Gamma", "A", "B", "C"}}}) {
        SStore store;
        SChain chain;
        std::unique_ptr<QMimeData> data = store.drag(2);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->hasFormat("storePlugin"));
        EXPECT_TRUE(chain.drop(*data, entry.mIndex));
        EXPECT_EQ(chain.names(), entry.mNames) << entry.mIndex;
        // After an append to three plug-ins the new one is at index 3; otherwise it is at the
        // index of the gap.
        CAudioPlugin* inserted = chain.mChain[(entry.mIndex < 0) ? 3U : (UInt32) entry.mIndex];
        // The chain gets an instance of its own. Were it the store's default instance, changing
        // one would change the other, and the chain would delete what the store still shows.
        EXPECT_NE(inserted, store.plugins()[2]);
        EXPECT_EQ(store.plugins().size(), 3U);
        EXPECT_EQ(chain.mListener.mChainCounts, (std::vector<int>{4}));
        EXPECT_EQ(chain.mOutline.model()->rowCount(), 4);
        store.mOutline.draggedImageEndedAt(Qt::CopyAction);
    }
}

TEST(QFAudioPluginsOutlineViewTests, ReorderingMovesAPluginToTheGapItWasDroppedIn)
{
    // The target gap is counted in the list as it was before the move. For 0 to 2, A goes to the
    // gap between B and C; taking A out shifts that gap to index 1, which gives B, A, C. The gaps
    // on both sides of the dragged row, such as 1 and 2 for B, leave the order alone.
    struct SCase {
        int mFrom;
        int mTo;
        SNames mNames;
    };
    const SCase cases[] = {{0, 0, {"A", "B", "C"}}, {0, 1, {"A", "B", "C"}},  {0, 3, {"B", "C", "A"}},
                           {0, -1, {"B", "C", "A"}}, {2, 0, {"C", "A", "B"}}, {1, 1, {"A", "B", "C"}},
                           {1, 2, {"A", "B", "C"}}, {0, 2, {"B", "A", "C"}}, {2, 1, {"A", "C", "B"}}};
    for (const SCase& entry : cases) {
        SChain chain;
        std::unique_ptr<QMimeData> data = chain.drag(entry.mFrom);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->hasFormat("piplinePlugin"));
        EXPECT_EQ(data->data("piplinePlugin").size(), 8);
        EXPECT_TRUE(chain.drop(*data, entry.mTo));
        // The end of the drag is reported after the drop, as Qt does it. With CopyAction it must
        // not remove the plug-in that has just been moved.
        chain.mOutline.draggedImageEndedAt(Qt::CopyAction);
        EXPECT_EQ(chain.names(), entry.mNames) << entry.mFrom << " to " << entry.mTo;
        EXPECT_EQ(chain.mChain.getCount(), 3U);
    }
}

TEST(QFAudioPluginsOutlineViewTests, DropsOntoRowsIntoStoresOrFromNoPluginListAreRefused)
{
    sEnableTestPlugins();
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    SStore store;
    SChain chain;
    SChain other({"X"});
    // Onto a row of the chain.
    std::unique_ptr<QMimeData> stored = store.drag(0);
    EXPECT_FALSE(chain.drop(*stored, -1, chain.row(1)));
    // Into the store.
    std::unique_ptr<QMimeData> moved = chain.drag(0);
    EXPECT_FALSE(store.mOutline.model()->dropMimeData(moved.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    // From another chain.
    std::unique_ptr<QMimeData> foreign = other.drag(0);
    EXPECT_FALSE(chain.drop(*foreign, 0));
    // Ends the other chain's drag, so that its data can serve below as that of a finished drag.
    other.mOutline.draggedImageEndedAt(Qt::CopyAction);
    // Data that no list of this program is dragging: random bytes of both types, and a finished drag's data.
    for (const char* type : {"storePlugin", "piplinePlugin"}) {
        QMimeData synthetic;
        // Eight bytes is the size of a real chain drag's data, so the refusal cannot be put down
        // to a wrong length.
        QByteArray bytes(8, 0);
        for (char& byte : bytes)
            byte = (char) random();
        synthetic.setData(type, bytes);
        EXPECT_FALSE(chain.drop(synthetic, 0)) << type;
    }
    EXPECT_FALSE(chain.drop(*foreign, 0));
    EXPECT_EQ(chain.names(), (SNames{"A", "B", "C"}));
    // A refused drop must not reach the listener either, or its owner would take the chain for
    // changed.
    EXPECT_TRUE(chain.mListener.mChainCounts.empty());

    // A drop event without a source (another program) is ignored before the model sees it.
    std::unique_ptr<QMimeData> live = store.drag(1);
    // The event is built by hand with no QDrag running, so its source is null although the data
    // comes from a live store drag. It goes to the viewport because that is where an item view
    // receives its drops.
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, live.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chain.mOutline.viewport(), &event);
    EXPECT_FALSE(event.isAccepted());
    EXPECT_EQ(chain.names(), (SNames{"A", "B", "C"}));
}

TEST(QFAudioPluginsOutlineViewTests, AChainPluginDraggedOutIsRemovedAfterTheListenerHearsOfIt)
{
    sEnableTestPlugins();
    int before = sLivePlugins();
    {
        SChain chain;
        std::unique_ptr<QMimeData> data = chain.drag(1);
        // CopyAction says that something took the drag, so the plug-in stays.
        chain.mOutline.draggedImageEndedAt(Qt::CopyAction);
        EXPECT_EQ(chain.names(), (SNames{"A", "B", "C"}));
        data = chain.drag(1);
        // IgnoreAction says that nothing took it, which for a chain means it was pulled out and is
        // to be removed.
        chain.mOutline.draggedImageEndedAt(Qt::IgnoreAction);
        // The recorded 3 shows that the listener is told while B is still in the chain; the checks
        // after it show B gone.
        EXPECT_EQ(chain.mListener.mChainCounts, (std::vector<int>{3}));
        EXPECT_EQ(chain.names(), (SNames{"A", "C"}));
        // A and C are left of the three, so B was deleted and not merely taken off the list.
        EXPECT_EQ(sLivePlugins(), before + 2);
        EXPECT_EQ(chain.mOutline.model()->rowCount(), 2);
        // A drag from the store that nothing took changes nothing.
        SStore store;
        data = store.drag(0);
        store.mOutline.draggedImageEndedAt(Qt::IgnoreAction);
        EXPECT_EQ(store.plugins().size(), 3U);
    }
    EXPECT_EQ(sLivePlugins(), before);
}

TEST(QFAudioPluginsOutlineViewTests, DoubleClicksAskTheSettingsHandler)
{
    sEnableTestPlugins();
    SInstalledEditor editor;
    auto handler = std::make_shared<SHandler>();
    SChain chain;
    chain.mChain.add(new CNamedAudioPlugin(CString("Missing"), CDictionaryX(), false));
    // The plug-in was added to the array directly, so the outline has to be told before it has a
    // row 3 for it.
    chain.mOutline.pipelineUpdated();
    // Without a handler nothing happens.
    chain.mOutline.setCurrentIndex(chain.row(0));
    chain.mOutline.doubleClick();
    EXPECT_TRUE(chain.mListener.mChainCounts.empty());

    // The handler is static and serves every outline in this test, the stores included. It is
    // cleared at the end so that later tests start without one.
    QFAudioPluginsOutlineView::setSettingsHandler(handler);
    chain.mOutline.doubleClick();
    ASSERT_EQ(handler->mShown.size(), 1U);
    EXPECT_EQ(handler->mShown[0], chain.mChain[0]);
    EXPECT_NE(handler->mAssets, nullptr);
    EXPECT_EQ(chain.mListener.mChainCounts.size(), 1U);
    handler->mAccepts = false;
    chain.mOutline.doubleClick();
    // The handler was asked but declined, so the listener's count stays at 1 while mShown grows to
    // 2.
    EXPECT_EQ(chain.mListener.mChainCounts.size(), 1U);
    // A plug-in that was not found has nothing to edit.
    chain.mOutline.setCurrentIndex(chain.row(3));
    chain.mOutline.doubleClick();
    EXPECT_EQ(handler->mShown.size(), 2U);

    // The store: family rows nothing, plug-ins their default instance, and only with option 2.
    SStore store;
    store.mOutline.setCurrentIndex(store.mFamilyRow);
    store.mOutline.doubleClick();
    EXPECT_EQ(handler->mShown.size(), 2U);
    store.mOutline.setCurrentIndex(store.mOutline.model()->index(1, 0, store.mFamilyRow));
    store.mOutline.doubleClick();
    ASSERT_EQ(handler->mShown.size(), 3U);
    EXPECT_EQ(handler->mShown[2], CAudioPluginRegistry::getDefaultAudioPluginAtIndex(kTestFamily, 1));
    SStore plain(1);
    plain.mOutline.setCurrentIndex(plain.mOutline.model()->index(1, 0, plain.mFamilyRow));
    plain.mOutline.doubleClick();
    EXPECT_EQ(handler->mShown.size(), 3U);
    QFAudioPluginsOutlineView::setSettingsHandler(nullptr);
}

TEST(QFAudioPluginsManagerTests, TheManagerListsEveryUsablePluginByFamilyTypeAndIndexWithItsFlag)
{
    sEnableTestPlugins();
    CAudioPluginRegistry::setAudioPluginInfoAtIndex(kTestFamily, 0, false);
    SStore manager(QFAudioPluginsOutlineView::kStoreOptionManager);
    SStore store;
    // Tells the two kinds of row apart: store rows carry a plug-in pointer, manager rows carry
    // numbers in the same fields.
    EXPECT_FALSE(manager.mOutline.hasAudioPluginPtr());
    EXPECT_TRUE(store.mOutline.hasAudioPluginPtr());

    // The store shows the second plug-in by its own default instance, the manager both with their flags.
    EXPECT_EQ(store.names(), (SNames{"Beta", "Gamma"}));
    EXPECT_EQ(store.plugins()[0], CAudioPluginRegistry::getDefaultAudioPluginAtIndex(kTestFamily, 0));
    EXPECT_EQ(manager.names(), (SNames{"Alpha", "Beta", "Gamma"}));
    const bool flags[] = {false, true, true};
    for (int index = 0; index < 3; index++) {
        SOutlineViewDataSourceItem& record = *manager.mOutline.getRowRecord(manager.row(index));
        // The item is the family code cast to a pointer and the user data is the registry index
        // cast likewise, so neither may be dereferenced. For row 0 the user data is a null pointer
        // and still means Alpha.
        EXPECT_EQ(record.mItem, reinterpret_cast<void*>((uintptr_t) kTestFamily)) << index;
        EXPECT_EQ(record.mItemUserData, reinterpret_cast<void*>((uintptr_t) index)) << index;
        EXPECT_EQ(manager.mOutline.getRowPlugin(record), nullptr) << index;
        EXPECT_EQ(manager.row(index, 1).data(), QVariant(flags[index])) << index;
        EXPECT_EQ(manager.mOutline.getRowToolTip(record), manager.row(index).data().toString()) << index;
    }
    // A family row has its name and no check box.
    QModelIndex familyFlag = manager.mOutline.model()->index((int) manager.mFamilyIndex, 1);
    EXPECT_EQ(manager.mFamilyRow.data().toString(), "Test Plug-ins");
    EXPECT_FALSE(familyFlag.data().isValid());
    sEnableTestPlugins();
}

TEST(QFAudioPluginsManagerTests, ATogglePassesToTheRegistryAndAStoreBuiltAfterLacksThePlugin)
{
    sEnableTestPlugins();
    SStore manager(QFAudioPluginsOutlineView::kStoreOptionManager);
    QAbstractItemModel& model = *manager.mOutline.model();
    EXPECT_TRUE(model.setData(manager.row(1, 1), false, Qt::EditRole));
    bool isEnabled = true;
    CAudioPluginRegistry::getAudioPluginInfoAtIndex(kTestFamily, 1, nullptr, &isEnabled);
    EXPECT_FALSE(isEnabled);
    // A fresh store is built for each check because it lists what is enabled at the time of its
    // setup.
    EXPECT_EQ(SStore().names(), (SNames{"Alpha", "Gamma"}));
    // The name column and family rows are not edited.
    model.setData(manager.row(2, 0), false, Qt::EditRole);
    model.setData(model.index((int) manager.mFamilyIndex, 1), false, Qt::EditRole);
    EXPECT_EQ(SStore().names(), (SNames{"Alpha", "Gamma"}));

    // A click on a box toggles it.
    manager.mOutline.resize(300, 400);
    // A row has a rectangle on screen only once the view is laid out and its parent expanded.
    // Without these steps visualRect would be empty and the click would miss.
    manager.mOutline.show();
    manager.mOutline.expand(manager.mFamilyRow);
    QRect box = manager.mOutline.visualRect(manager.row(0, 1));
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseClick(manager.mOutline.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    EXPECT_EQ(manager.row(0, 1).data(), QVariant(false));
    // Beta is still off from the setData above, so switching Alpha off leaves Gamma alone.
    EXPECT_EQ(SStore().names(), (SNames{"Gamma"}));
    QTest::mouseClick(manager.mOutline.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    EXPECT_EQ(SStore().names(), (SNames{"Alpha", "Gamma"}));
    sEnableTestPlugins();
}

// The registry is written only once the scan has started it: a child process of its own starts it.
TEST(QFAudioPluginsManagerTests, EveryToggleIsSavedAtOnce)
{
    sEnableTestPlugins();
    // Runs in a child so that neither the started state nor the saved preference reaches the other
    // tests of this process.
    SChildResult result = sRunInChild([] {
        CAudioPluginRegistry::setStarted();
        SStore manager(QFAudioPluginsOutlineView::kStoreOptionManager);
        manager.mOutline.model()->setData(manager.row(1, 1), false, Qt::EditRole);
        // Kept before the second toggle, which overwrites the preference. Reading both at the end
        // would not show that the first was saved at once.
        std::string first = sSavedTestPlugins();
        manager.mOutline.model()->setData(manager.row(1, 1), true, Qt::EditRole);
        std::printf("\nSAVED\n%s|%s", first.c_str(), sSavedTestPlugins().c_str());
        CPreferences::remove(kRegistryPref);
        // _Exit does not flush the standard streams, so without this the parent could miss the
        // output.
        std::fflush(stdout);
        std::_Exit(0);
    });
    ASSERT_TRUE(WIFEXITED(result.mStatus)) << result.mErrorOutput;
    // The marker separates the result from anything else the child printed. It is 7 characters
    // long, a newline on each side of five letters, hence the offset in the comparison.
    size_t marker = result.mOutput.rfind("\nSAVED\n");
    ASSERT_NE(marker, std::string::npos) << result.mOutput;
    EXPECT_EQ(result.mOutput.substr(marker + 7), "Alpha=1,Beta=0,Gamma=1,|Alpha=1,Beta=1,Gamma=1,");
}

TEST(QFAudioPluginsManagerTests, NothingIsDraggedFromOrDroppedIntoTheManager)
{
    sEnableTestPlugins();
    SStore manager(QFAudioPluginsOutlineView::kStoreOptionManager);
    SStore store;
    QAbstractItemModel& model = *manager.mOutline.model();
    for (QModelIndex index : {manager.mFamilyRow, manager.row(0), manager.row(0, 1)}) {
        EXPECT_FALSE(model.flags(index) & Qt::ItemIsDragEnabled);
        EXPECT_FALSE(model.flags(index) & Qt::ItemIsDropEnabled);
    }
    EXPECT_EQ(manager.drag(0), nullptr);
    std::unique_ptr<QMimeData> stored = store.drag(0);
    ASSERT_NE(stored, nullptr);
    for (int index : {-1, 0, 1})
        EXPECT_FALSE(model.dropMimeData(stored.get(), Qt::CopyAction, index, 0, QModelIndex())) << index;
    EXPECT_FALSE(model.dropMimeData(stored.get(), Qt::CopyAction, 0, 0, manager.mFamilyRow));
    store.mOutline.draggedImageEndedAt(Qt::IgnoreAction);
    EXPECT_FALSE(manager.mOutline.dragEnabled());
    EXPECT_FALSE(manager.mOutline.acceptDrops());
}

TEST(QFAudioPluginsManagerTests, ADoubleClickOnAPluginWithoutAnEditorAsksNothing)
{
    sEnableTestPlugins();
    auto handler = std::make_shared<SHandler>();
    QFAudioPluginsOutlineView::setSettingsHandler(handler);
    SChain chain({"A"});
    chain.mChain.add(new CNamedAudioPlugin(CString("Missing"), CDictionaryX(), false));
    chain.mOutline.pipelineUpdated();
    SStore store;
    // The double-click option is set too, so the silence comes from the rows having no editor and
    // not from clicks being switched off.
    SStore manager(QFAudioPluginsOutlineView::kStoreOptionManager |
                   QFAudioPluginsOutlineView::kStoreOptionDoubleClickSettings);
    auto doubleClick = [](QFAudioPluginsOutlineView& outline, const QModelIndex& row) {
        outline.setCurrentIndex(row);
        outline.doubleClick();
    };
    {
        // Without the family's interface no plug-in has an editor.
        SInstalledEditor none(false);
        // This plug-in is available, so the missing procedure is the one reason for it to have no
        // editor. The same row is clicked again in the next block and then does ask.
        doubleClick(chain.mOutline, chain.row(0));
        doubleClick(store.mOutline, store.row(0));
        EXPECT_TRUE(handler->mShown.empty());
    }
    {
        SInstalledEditor editor;
        // A plug-in that was not found, and the manager's rows, have none either.
        doubleClick(chain.mOutline, chain.row(1));
        doubleClick(manager.mOutline, manager.row(0));
        EXPECT_TRUE(handler->mShown.empty());
        doubleClick(chain.mOutline, chain.row(0));
        EXPECT_EQ(handler->mShown.size(), 1U);
    }
    EXPECT_EQ(chain.mListener.mChainCounts.size(), 1U);
    QFAudioPluginsOutlineView::setSettingsHandler(nullptr);
}
