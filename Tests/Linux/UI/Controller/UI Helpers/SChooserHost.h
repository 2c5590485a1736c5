// The format chooser's test bench: three test file types beside the real ones and two fake codecs, and a host
// window with the five pop-ups, the note and the two settings buttons bound to one helper.
//
// 'TFMA' "Test Format A" writes 'TFK1' (default: every flag set, the settings procedure records its calls) and
// 'TFK2' (no flag set, its makeLegal moves 96000 Hz to 48000 Hz); 'TFMB' "Test Format B" writes the same two with
// 'TFK2' its default; 'TFMC' "Test Format C" writes nothing. Registered before the media engine starts.

#pragma once

#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CFileMediaInfo.h"
#include "CMediaFileRegistry.h"
#include "CMediaStartUp.h"
#include "MediaFileFormatUIHelper.h"
#include "MenuAdditions.h"
#include "PopUpButton.h"
#include "SMediaFormatSettingsUIInfo.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// The procedures that the fake types and codecs register, and the log they write. They are
// registered as plain functions with no object to go with them, so everything here is static and
// shared by every host in the program.
struct SChooserRecords {
    struct SCall {
        bool mIsCodec;
        SInt32 mMode;
        // Whether the settings were empty when the procedure was entered, before it filled in any
        // defaults.
        bool mWasEmpty;
    };

    // Grows with each call of a settings procedure; SChooserHost's constructor empties it, so a
    // test sees the calls made since its host was built.
    static inline std::vector<SCall> sCalls;
    // The bytes each procedure stores as its defaults.
    static CData sDefaultBytes(bool isCodec)
    {
        const char* text = isCodec ? "codec defaults" : "type defaults";
        // The length leaves out the terminating zero: "type defaults" is stored as 13 bytes and
        // "codec defaults" as 14.
        return CData(text, static_cast<UInt32>(std::strlen(text)));
    }

    // Reads the current settings of the track or the file, logs the call, and writes the settings
    // back. Empty settings are replaced by the default bytes; others are written back unchanged,
    // so bytes that a test has set survive a call.
    static void sRecord(SMediaFormatSettingsUIInfo* info, SInt32 mode, bool isCodec)
    {
        CData current = isCodec ? info->mAudioTrackMediaInfo->getCodecSettings() : info->mFileMediaInfo->getFileSettings();
        // Logged before the defaults go in, or mWasEmpty would be false every time.
        sCalls.push_back({isCodec, mode, current.isEmpty()});
        if (current.isEmpty())
            current = sDefaultBytes(isCodec);
        if (isCodec)
            info->mAudioTrackMediaInfo->setCodecSettings(current);
        else
            info->mFileMediaInfo->setFileSettings(current);
    }
    // The registered signature has no room for the isCodec flag, so each kind has its own small
    // procedure.
    static void sTypeProc(SMediaFormatSettingsUIInfo* info, SInt32 mode) { sRecord(info, mode, false); }
    static void sCodecProc(SMediaFormatSettingsUIInfo* info, SInt32 mode) { sRecord(info, mode, true); }

    // Offers 16 and 24 bits, against 8 and 16 in sInitializeNoFlags. Just 16 is common to both, so
    // a change of codec can leave a chosen depth that the new one does not offer.
    static void sInitializeAllFlags(CAudioCodecEncodingSettings* settings)
    {
        settings->mSettingsProc = sCodecProc;
        settings->mAllowsUnchangedSampleRate = true;
        settings->mAllowsOtherSampleRate = true;
        settings->mAllowsPullUpPullDownSampleRates = true;
        settings->mAllowsHighSampleRates = true;
        settings->mAllowsUnchangedBits = true;
        settings->mAllowsUnchangedChannels = true;
        CAudioCodec::addBits(*settings, 16);
        CAudioCodec::addBits(*settings, 24);
        CAudioCodec::addSampleRate(*settings, 44100.0F);
        CAudioCodec::addSampleRate(*settings, 48000.0F);
        CAudioCodec::addSampleRate(*settings, 96000.0F);
        CAudioCodec::addMonoStereoChannelMaps(*settings);
    }
    static void sMoveHighRateDown(const CAudioCodecEncodingSettings& /*settings*/, CAudioTrackMediaInfo& info)
    {
        // The comparison is exact, which works as 96000 has an exact Float32 value. Other rates
        // are left as they are: 44100 stays 44100.
        if (info.getSampleRate(false) == 96000.0F)
            info.setSampleRate(48000.0F);
    }
    // Leaves the flags and the settings procedure untouched. 96000 Hz is still on the list
    // although the makeLegal procedure turns it into 48000, so that a choice can be seen to be
    // corrected after it is made.
    static void sInitializeNoFlags(CAudioCodecEncodingSettings* settings)
    {
        settings->mMakeLegalProc = sMoveHighRateDown;
        CAudioCodec::addBits(*settings, 8);
        CAudioCodec::addBits(*settings, 16);
        CAudioCodec::addSampleRate(*settings, 44100.0F);
        CAudioCodec::addSampleRate(*settings, 48000.0F);
        CAudioCodec::addSampleRate(*settings, 96000.0F);
        CAudioCodec::addMonoStereoChannelMaps(*settings);
    }

    // Ignores the settings: the three types share one extension, so a type cannot be told by it.
    static void sExtensions(const CData& /*settings*/, TPtrArray<CString*>& extensions)
    {
        extensions.add(new CString("tfm"));
    }
    static void sRegisterA()
    {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
                'TFMA', CString("Test Format A"), sExtensions, nullptr, sTypeProc);
        // The last argument marks the default codec: true for 'TFK1' here, and for 'TFK2' in
        // sRegisterB.
        CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'TFK1', true);
        CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'TFK2', false);
    }
    static void sRegisterB()
    {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
                'TFMB', CString("Test Format B"), sExtensions, nullptr, nullptr);
        CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'TFK1', false);
        CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'TFK2', true);
    }
    // No encoding settings are added, which leaves a type with a name but no codec to write.
    static void sRegisterC()
    {
        CMediaFileRegistry::registerWriteMediaFile('TFMC', CString("Test Format C"), sExtensions, nullptr, nullptr);
    }
};

// Registers as a side effect of its initialisation. The comma operators run the calls from left to
// right, encoders before the file types whose procedures name them, and the value is simply true.
// As an inline variable it exists once in the program, so several test files can include this
// header without registering twice.
inline const bool sAreChooserTestTypesAnnounced =
        (CAudioCodecRegistry::registerAudioEncoder('TFK1', CString("Fake Every Flag"), nullptr, nullptr,
                                                   SChooserRecords::sInitializeAllFlags),
         CAudioCodecRegistry::registerAudioEncoder('TFK2', CString("Fake No Flag"), nullptr, nullptr,
                                                   SChooserRecords::sInitializeNoFlags),
         CMediaFileRegistry::registerFileType('TFMA', SChooserRecords::sRegisterA, nullptr),
         CMediaFileRegistry::registerFileType('TFMB', SChooserRecords::sRegisterB, nullptr),
         CMediaFileRegistry::registerFileType('TFMC', SChooserRecords::sRegisterC, nullptr), true);

// Builds the window, binds its controls to the helper and is itself the helper's listener. A test
// calls setUp to hand over a description, makes choices with chooseTag or chooseTitle, and then
// reads track(), mChanges or the controls.
struct SChooserHost : MediaFileFormatUIHelperListener {
    static constexpr int kWidth = 470;
    static constexpr int kHeight = 180;
    // Rows are 34 apart and controls 26 high: the last, row 4, starts at 10 + 136 = 146 and ends
    // at 172, inside the height of 180.
    static int sRowY(int row) { return 10 + (34 * row); }

    SChooserHost()
    {
        CMediaStartUp::run();
        // The log is shared by all hosts, so calls from an earlier test are dropped here.
        SChooserRecords::sCalls.clear();
        mWindow.setObjectName("chooserHost");
        mWindow.resize(kWidth, kHeight);
        // Rows of labelled controls at fixed places, so that a picture test can name where each one sits.
        auto add = [this](auto* widget, const char* name, const QRect& geometry) {
            // The window becomes the parent and so deletes the control; the members below are
            // plain pointers that own nothing.
            widget->setParent(&mWindow);
            widget->setObjectName(QString::fromLatin1(name));
            widget->setGeometry(geometry);
            return widget;
        };
        const char* labels[] = {"File Type:", "Codec:", "Bit Depth:", "Sample Rate:", "Channels:"};
        for (int row = 0; row < 5; row++)
            add(new QLabel(QString::fromLatin1(labels[row])), "rowLabel", QRect(10, sRowY(row), 100, 26));
        mFileType = add(new PopUpButton, "fileTypePopUpButton", QRect(120, sRowY(0), 220, 26));
        mFileTypeSettings = add(new QPushButton("Settings..."), "fileTypeSettingsButton", QRect(350, sRowY(0), 110, 26));
        mCodec = add(new PopUpButton, "codecPopUpButton", QRect(120, sRowY(1), 220, 26));
        mCodecSettings = add(new QPushButton("Settings..."), "codecSettingsButton", QRect(350, sRowY(1), 110, 26));
        mBits = add(new PopUpButton, "bitDepthPopUpButton", QRect(120, sRowY(2), 220, 26));
        mRate = add(new PopUpButton, "sampleRatePopUpButton", QRect(120, sRowY(3), 220, 26));
        mNote = add(new QLabel, "sampleRateTextField", QRect(350, sRowY(3), 110, 26));
        mChannels = add(new PopUpButton, "channelsPopUpButton", QRect(120, sRowY(4), 220, 26));
        bindAll();
        // Set after the binding, so that nothing the binding sets off can count in mChanges.
        mHelper.setListener(this);
    }

    void bindAll()
    {
        mHelper.setFileTypePopUpButton(mFileType);
        mHelper.setFileTypeSettingsButton(mFileTypeSettings);
        mHelper.setCodecPopUpButton(mCodec);
        mHelper.setCodecSettingsButton(mCodecSettings);
        mHelper.setBitDepthPopUpButton(mBits);
        mHelper.setSampleRatePopUpButton(mRate);
        mHelper.setSampleRateTextField(mNote);
        mHelper.setChannelsPopUpButton(mChannels);
    }

    // A description of one track of the type and codec.
    static std::unique_ptr<CFileMediaInfo> sMakeInfo(UInt32 fileTypeID, UInt32 codecID, Float32 rate = 44100.0F,
                                                     UInt8 bits = 16, UInt16 channels = 2)
    {
        auto info = std::make_unique<CFileMediaInfo>(nullptr);
        info->setFileTypeID(fileTypeID);
        CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
        track->setCodecTypeID(codecID);
        track->setSampleRate(rate);
        track->setBitDepth(bits);
        track->setChannels(channels);
        return info;
    }

    // Replaces the description and starts the helper on it. The helper gets a bare pointer while
    // mInfo keeps ownership, so the description has to stay in place as long as the helper works
    // on it. allowAll sets the helper's four permissions together.
    void setUp(UInt32 fileTypeID, UInt32 codecID, Float32 rate = 44100.0F, UInt8 bits = 16, UInt16 channels = 2,
               bool allowAll = true)
    {
        mInfo = sMakeInfo(fileTypeID, codecID, rate, bits, channels);
        mHelper.setupWithFileMediaInfo(mInfo.get(), allowAll, allowAll, allowAll, allowAll);
    }

    // Needs a setUp first, as mInfo is null until then.
    CAudioTrackMediaInfo& track() const { return *mInfo->getAudioTrackMediaInfoAtIndex(0); }

    // As the user's choice arrives: the item's own signal, which its menu passes on; an item of a submenu reaches
    // the pop-up's menu as Qt delivers a click, through the menus that opened it. Then the loop's next pass.
    static void sChoose(PopUpButton& button, QAction& item)
    {
        item.trigger();
        // An item directly in the pop-up's menu has already made that menu emit triggered, and a
        // second signal would count the choice twice. An item of a submenu has not, so the signal
        // is sent by hand.
        if (!button.getPopUpMenu().actions().contains(&item))
            emit button.getPopUpMenu().triggered(&item);
        QApplication::processEvents();
    }
    // Searches depth first in menu order and returns the first match, or null.
    static QAction* sFindTag(const QMenu& menu, int tag)
    {
        for (QAction* item : menu.actions()) {
            // An item that opens a submenu is passed over even if its tag matches, since it is not
            // itself a choice.
            if ((item->menu() == nullptr) && (NSMenuItemAdditions::getTag(*item) == tag))
                return item;
            if (item->menu() != nullptr) {
                if (QAction* found = sFindTag(*item->menu(), tag))
                    return found;
            }
        }
        return nullptr;
    }
    // Looks at the top level alone and wants the exact title, unlike sFindTag, which goes into
    // submenus.
    static QAction* sFindTitle(const PopUpButton& button, const QString& title)
    {
        for (QAction* item : button.getPopUpMenu().actions()) {
            if (item->text() == title)
                return item;
        }
        return nullptr;
    }
    void chooseTag(PopUpButton& button, int tag)
    {
        QAction* item = sFindTag(button.getPopUpMenu(), tag);
        // A failed ASSERT leaves this function but not the calling test, which goes on without the
        // choice having been made.
        ASSERT_NE(item, nullptr) << tag;
        sChoose(button, *item);
    }
    void chooseTitle(PopUpButton& button, const char* title)
    {
        QAction* item = sFindTitle(button, QString::fromLatin1(title));
        ASSERT_NE(item, nullptr) << title;
        sChoose(button, *item);
    }
    static int sSelectedTag(const PopUpButton& button)
    {
        // -999 means that nothing is selected, which keeps that case apart from an item whose tag
        // is 0.
        return (button.getSelectedItem() != nullptr) ? NSMenuItemAdditions::getTag(*button.getSelectedItem()) : -999;
    }

    // Counts from the construction of the host; setUp does not reset it, so a test compares with
    // the count before its choice.
    void mediaFileFormatUIHelperFileMediaInfoChanged(MediaFileFormatUIHelper& /*helper*/) override { mChanges++; }

    // Declared before mHelper and so destroyed after it: the controls are still there when the
    // helper goes.
    QWidget mWindow;
    PopUpButton* mFileType;
    QPushButton* mFileTypeSettings;
    PopUpButton* mCodec;
    QPushButton* mCodecSettings;
    PopUpButton* mBits;
    PopUpButton* mRate;
    QLabel* mNote;
    PopUpButton* mChannels;
    MediaFileFormatUIHelper mHelper;
    std::unique_ptr<CFileMediaInfo> mInfo;
    int mChanges = 0;
};
