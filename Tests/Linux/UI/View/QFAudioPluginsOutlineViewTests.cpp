#include "QFAudioPluginsOutlineView.h"

#include "CAudioPluginRegistry.h"
#include "CDictionaryX.h"
#include "CQFGainAudioPlugin.h"
#include "OutlineViewItem.h"
#include "OutlineViewModel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr OSType kTestFamily = 'TsPl';

int& sLivePlugins()
{
    static int sCount = 0;
    return sCount;
}

// A gain plug-in under a name of its own, counted while it lives; it may stand for one that was not found.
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
    CPlugin* createNewInstance() const override { return new CNamedAudioPlugin(mName, CDictionaryX()); }

private:
    CString mName;
    bool mIsAvailable;
};

CAudioPlugin* sFactory(const CString& name, const CDictionaryX& settings)
{
    return new CNamedAudioPlugin(name, settings);
}

bool sPass(const CString&)
{
    return true;
}

void sNoPlugins() {}

// The test family with its three plug-ins, registered once for the program.
UInt32 sTestFamilyIndex()
{
    static bool sRegistered = [] {
        CAudioPluginRegistry::registerAudioPluginFamily(kTestFamily, CString("Test Plug-ins"), nullptr, sNoPlugins);
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            CAudioPluginRegistry::registerAudioPluginInfo(kTestFamily, CString(name), sPass, sFactory);
        return true;
    }();
    for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginFamilyCount(); index++)
        if (CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(index) == kTestFamily)
            return index;
    ADD_FAILURE() << "no test family" << sRegistered;
    return 0;
}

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

struct SListener : QFAudioPluginsOutlineViewListener {
    void QFAudioPluginsOutlineViewPiplelinePluginArrayUpdated(QFAudioPluginsOutlineView&) override
    {
        mChainCounts.push_back((mChain != nullptr) ? (int) mChain->getCount() : -1);
    }
    const TPtrArray<CAudioPlugin*>* mChain = nullptr;
    std::vector<int> mChainCounts;
};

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
        return std::unique_ptr<QMimeData>(mOutline.model()->mimeData({row(index)}));
    }
    bool drop(const QMimeData& data, int index, const QModelIndex& parent = QModelIndex())
    {
        return mOutline.model()->dropMimeData(&data, Qt::CopyAction, index, 0, parent);
    }

    TPtrArray<CAudioPlugin*> mChain{true};
    QFAudioPluginsOutlineView mOutline;
    SListener mListener;
};

// The store set up with the options, its test family's row expanded.
struct SStore {
    explicit SStore(UInt64 options = 3)
    {
        mFamilyIndex = sTestFamilyIndex();
        mOutline.setupAsPluginStoreWithOptions(options);
        mFamilyRow = mOutline.model()->index((int) mFamilyIndex, 0);
        // Its children are asked for, as expanding the row does.
        mOutline.model()->rowCount(mFamilyRow);
    }
    std::vector<CAudioPlugin*> plugins() const
    {
        std::vector<CAudioPlugin*> plugins;
        for (int row = 0; row < mOutline.model()->rowCount(mFamilyRow); row++)
            plugins.push_back(QFAudioPluginsOutlineView::getRowPlugin(
                    *mOutline.getRowRecord(mOutline.model()->index(row, 0, mFamilyRow))));
        return plugins;
    }
    std::unique_ptr<QMimeData> drag(int index) const
    {
        return std::unique_ptr<QMimeData>(mOutline.model()->mimeData({mOutline.model()->index(index, 0, mFamilyRow)}));
    }

    UInt32 mFamilyIndex = 0;
    QFAudioPluginsOutlineView mOutline;
    QModelIndex mFamilyRow;
};

using SNames = std::vector<std::string>;

} // namespace

TEST(QFAudioPluginsOutlineViewTests, TheStoreListsFamiliesThenEachEnabledPluginByItsOwnDefault)
{
    sEnableTestPlugins();
    SStore store;
    QAbstractItemModel& model = *store.mOutline.model();
    ASSERT_EQ(model.rowCount(), (int) CAudioPluginRegistry::getAudioPluginFamilyCount());
    EXPECT_EQ(model.index((int) store.mFamilyIndex, 0).data().toString(), "Test Plug-ins");
    EXPECT_TRUE(model.hasChildren(store.mFamilyRow));
    EXPECT_FALSE(store.mOutline.isExpanded(store.mFamilyRow));
    EXPECT_EQ(store.plugins().size(), 3U);
    // Set up again, the store serves the same rows.
    store.mOutline.setupAsPluginStoreWithOptions(3);
    EXPECT_EQ(store.mOutline.model()->rowCount(), (int) CAudioPluginRegistry::getAudioPluginFamilyCount());

    // Only the second usable plug-in enabled: it shows, with its own default instance.
    CAudioPluginRegistry::setAudioPluginInfoAtIndex(kTestFamily, 0, false);
    CAudioPluginRegistry::setAudioPluginInfoAtIndex(kTestFamily, 2, false);
    SStore second;
    std::vector<CAudioPlugin*> shown = second.plugins();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(sName(shown[0]), "Beta");
    EXPECT_EQ(shown[0], CAudioPluginRegistry::getDefaultAudioPluginAtIndex(kTestFamily, 0));
    EXPECT_EQ(second.mOutline.model()->index(0, 0, second.mFamilyRow).data().toString(), "Beta");
    sEnableTestPlugins();
}

TEST(QFAudioPluginsOutlineViewTests, AStoreDropInsertsADuplicateWhereItFalls)
{
    sEnableTestPlugins();
    struct SCase {
        int mIndex;
        SNames mNames;
    };
    for (const SCase& entry : {SCase{2, {"A", "B", "Gamma", "C"}}, SCase{-1, {"A", "B", "C", "Gamma"}},
                               SCase{0, {"Gamma", "A", "B", "C"}}}) {
        SStore store;
        SChain chain;
        std::unique_ptr<QMimeData> data = store.drag(2);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->hasFormat("storePlugin"));
        EXPECT_TRUE(chain.drop(*data, entry.mIndex));
        EXPECT_EQ(chain.names(), entry.mNames) << entry.mIndex;
        CAudioPlugin* inserted = chain.mChain[(entry.mIndex < 0) ? 3U : (UInt32) entry.mIndex];
        EXPECT_NE(inserted, store.plugins()[2]);
        EXPECT_EQ(store.plugins().size(), 3U);
        EXPECT_EQ(chain.mListener.mChainCounts, (std::vector<int>{4}));
        EXPECT_EQ(chain.mOutline.model()->rowCount(), 4);
        store.mOutline.draggedImageEndedAt(Qt::CopyAction);
    }
}

TEST(QFAudioPluginsOutlineViewTests, ReorderingMovesAPluginToTheGapItWasDroppedIn)
{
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
        chain.mOutline.draggedImageEndedAt(Qt::CopyAction);
        EXPECT_EQ(chain.names(), entry.mNames) << entry.mFrom << " to " << entry.mTo;
        EXPECT_EQ(chain.mChain.getCount(), 3U);
    }
}

TEST(QFAudioPluginsOutlineViewTests, DropsOntoRowsIntoStoresOrFromNoPluginListAreRefused)
{
    sEnableTestPlugins();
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
    other.mOutline.draggedImageEndedAt(Qt::CopyAction);
    // Data that no list of this program is dragging: random bytes of both types, and a finished drag's data.
    for (const char* type : {"storePlugin", "piplinePlugin"}) {
        QMimeData synthetic;
        QByteArray bytes(8, 0);
        for (char& byte : bytes)
            byte = (char) random();
        synthetic.setData(type, bytes);
        EXPECT_FALSE(chain.drop(synthetic, 0)) << type;
    }
    EXPECT_FALSE(chain.drop(*foreign, 0));
    EXPECT_EQ(chain.names(), (SNames{"A", "B", "C"}));
    EXPECT_TRUE(chain.mListener.mChainCounts.empty());

    // A drop event without a source (another program) is ignored before the model sees it.
    std::unique_ptr<QMimeData> live = store.drag(1);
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
        chain.mOutline.draggedImageEndedAt(Qt::CopyAction);
        EXPECT_EQ(chain.names(), (SNames{"A", "B", "C"}));
        data = chain.drag(1);
        chain.mOutline.draggedImageEndedAt(Qt::IgnoreAction);
        EXPECT_EQ(chain.mListener.mChainCounts, (std::vector<int>{3}));
        EXPECT_EQ(chain.names(), (SNames{"A", "C"}));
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
    auto handler = std::make_shared<SHandler>();
    SChain chain;
    chain.mChain.add(new CNamedAudioPlugin(CString("Missing"), CDictionaryX(), false));
    chain.mOutline.pipelineUpdated();
    // Without a handler nothing happens.
    chain.mOutline.setCurrentIndex(chain.row(0));
    chain.mOutline.doubleClick();
    EXPECT_TRUE(chain.mListener.mChainCounts.empty());

    QFAudioPluginsOutlineView::setSettingsHandler(handler);
    chain.mOutline.doubleClick();
    ASSERT_EQ(handler->mShown.size(), 1U);
    EXPECT_EQ(handler->mShown[0], chain.mChain[0]);
    EXPECT_NE(handler->mAssets, nullptr);
    EXPECT_EQ(chain.mListener.mChainCounts.size(), 1U);
    handler->mAccepts = false;
    chain.mOutline.doubleClick();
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
