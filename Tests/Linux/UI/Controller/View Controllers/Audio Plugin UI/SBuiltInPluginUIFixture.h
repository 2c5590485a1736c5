// The built-in plug-in interfaces' tests: real plug-ins whose editors are opened as the settings window opens them,
// through the plug-in's editor slot, each into a plug-in container of its own, shown offscreen. An editor ends the
// editing it began (keeping the changes) unless the test ends it first, so a failing test leaves no controller
// behind; the fixture owns its plug-ins and their editors.

#pragma once

#include "CTimeInfo.h"
#include "PluginContainerView.h"
#include "SPluginUIInfo.h"
#include "SUIFixtures.h"
#include "Audio Plugin UI/TQFAudioPluginUIUnit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <vector>

inline constexpr UInt32 kTestTimeInfoFlags = CTimeInfo::kFormatHoursMinutesSeconds;

template <typename TPlugin, typename TViewController> struct TBuiltInPluginEditor {
    using TUnit = TQFAudioPluginUIUnit<TPlugin, TViewController>;

    // The rate is the one of the audio being set up for.
    explicit TBuiltInPluginEditor(TPlugin& plugin, Float32 sampleRate = 44100.0f) :
        mPlugin(plugin), mInfo{sampleRate, kTestTimeInfoFlags, mContainer.get()}
    {
        EXPECT_EQ(mPlugin.beginEditing(mInfo), kNoError);
        mIsEditing = true;
        mContainer->show();
        EXPECT_NE(find(), nullptr);
    }
    ~TBuiltInPluginEditor()
    {
        if (mIsEditing)
            close(true);
    }
    TBuiltInPluginEditor(const TBuiltInPluginEditor&) = delete;
    TBuiltInPluginEditor& operator=(const TBuiltInPluginEditor&) = delete;

    void close(bool keepChanges)
    {
        EXPECT_EQ(mPlugin.endEditing(mInfo, keepChanges), kNoError);
        mIsEditing = false;
    }

    TViewController* find() const { return TUnit::sFindViewControllerForPlugin(mPlugin); }
    TViewController& get() const { return *find(); }

    TPlugin& mPlugin;
    SInstalledColorRegistry mColors;
    std::unique_ptr<PluginContainerView> mContainer = std::make_unique<PluginContainerView>();
    SPluginUIInfo mInfo;
    bool mIsEditing = false;
};

template <typename TPlugin, typename TViewController> struct TBuiltInPluginUIFixture : public ::testing::Test {
    using TEditor = TBuiltInPluginEditor<TPlugin, TViewController>;
    using TUnit = typename TEditor::TUnit;
    using TSettings = std::decay_t<decltype(std::declval<TPlugin>().getPluginSettings())>;

    TPlugin& makePlugin(const TSettings& settings = TSettings())
    {
        return *mPlugins.emplace_back(std::make_unique<TPlugin>(settings));
    }

    TViewController& openEditor(TPlugin& plugin, Float32 sampleRate = 44100.0f)
    {
        return mEditors.emplace_back(std::make_unique<TEditor>(plugin, sampleRate))->get();
    }
    TViewController& openEditor(const TSettings& settings = TSettings(), Float32 sampleRate = 44100.0f)
    {
        return openEditor(makePlugin(settings), sampleRate);
    }
    TEditor& getLastEditor() const { return *mEditors.back(); }

    static CString getTimeString(const CTimeInfo& time) { return time.getTimeString(kTestTimeInfoFlags); }
    static QString getTimeText(const CTimeInfo& time)
    {
        return QString::fromUtf8(getTimeString(time).getCString().getBytes());
    }

    // The editors go first: they end the editing of plug-ins that must still be there.
    std::vector<std::unique_ptr<TPlugin>> mPlugins;
    std::vector<std::unique_ptr<TEditor>> mEditors;
};

// Settings of the gain or DC-offset kind (see TQFChannelValueAudioPluginUI.h) with the master flag, the master value
// and the channel values given.
template <typename TTraits>
typename TTraits::TSettings sChannelValueSettings(bool useMaster, Float32 master, const std::vector<Float32>& channels)
{
    typename TTraits::TSettings settings;
    TTraits::useMaster(settings) = useMaster;
    TTraits::value(settings.mMasterInfo) = master;
    while (settings.mChannelInfos.getCount() > 0)
        settings.mChannelInfos.remove(settings.mChannelInfos[0]);
    for (Float32 channel : channels) {
        auto* channelInfo = new typename TTraits::TChannelInfo;
        TTraits::value(*channelInfo) = channel;
        settings.mChannelInfos.add(channelInfo);
    }
    return settings;
}

template <typename TTraits> std::vector<Float32> sChannelValues(const typename TTraits::TSettings& settings)
{
    std::vector<Float32> channels;
    for (UInt32 index = 0; index < settings.mChannelInfos.getCount(); index++)
        channels.push_back(TTraits::value(*settings.mChannelInfos[index]));
    return channels;
}

// The user's gestures. A radio button or check box answers clicks on its indicator and title only.
inline void sClick(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

enum class ECommit { kReturn, kFocusLoss };

// Typed over the field's text and confirmed as the user confirms it.
inline void sEnter(QLineEdit& field, const char* text, ECommit commit = ECommit::kReturn)
{
    field.selectAll();
    QTest::keyClicks(&field, QString::fromUtf8(text));
    if (commit == ECommit::kReturn) {
        QTest::keyClick(&field, Qt::Key_Return);
    } else {
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(&field, &focusOut);
    }
}
