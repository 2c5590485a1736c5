// The controller behind every output-format chooser: a file-type pop-up, a codec pop-up, bit-depth, sample-rate
// and channels pop-ups, a note beside the rates and the two settings buttons, bound to one output file description
// with a single audio track. It fills the pop-ups from the media-file registry and the chosen codec's lists, writes
// each choice straight into the description, lets the codec make the track legal after a single change and shows
// what the codec made of it, opens the type's and the codec's settings windows through their procedures, and tells
// its listener after every change. The description belongs to the caller; the helper keeps no settings of its own.
//
// Item tags: a bit depth, a truncated rate in Hz or a channel-map code; 0 unchanged, -1 to -4 the relative pulled
// rates, -50 another (typed) rate. File types and codecs are found by index in the registry's sorted lists.
//
// Any outlet may be absent. The item templates and the other-rate sheet are built on first need and kept; the
// sheet opens on the window of the first bound pop-up. Unbound, its actions must not run. Main thread only.

#pragma once

#include "BasicTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class CAudioTrackMediaInfo;
class CDictionaryX;
class CFileMediaInfo;
class MediaFileFormatUIHelper;
class PopUpButton;
class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
struct CAudioCodecEncodingSettings;
struct CMediaFileWriteInfo;

class MediaFileFormatUIHelperListener {
public:
    virtual ~MediaFileFormatUIHelperListener() = default;

    // After the user changed the type, codec, bit depth, rate or channels, and after a settings window closed
    // (OK or Cancel). The owner reads the new format from its description.
    virtual void mediaFileFormatUIHelperFileMediaInfoChanged(MediaFileFormatUIHelper& helper) = 0;
};

class MediaFileFormatUIHelper : public QObject {
public:
    // The tags of the template items.
    static constexpr int kUnchangedTag = 0;
    static constexpr int kOtherSampleRateTag = -50;

    MediaFileFormatUIHelper();
    ~MediaFileFormatUIHelper() override;

    // Binds the description (kept alive by the caller while bound) and fills every pop-up. A null description or
    // one with other than exactly one audio track is the fatal path.
    void setupWithFileMediaInfo(CFileMediaInfo* fileMediaInfo, bool allowUnchangedBits, bool allowUnchangedSampleRate,
                                bool allowPullUpPullDownSampleRates, bool allowUnchangedChannels);
    // The caller changed the description itself: re-reads its track and refills; no listener message.
    void informFileMediaInfoChanged();

    // The helper keeps nothing of its own: empty, and ignored.
    CDictionaryX getUISettings() const;
    void setUISettings(const CDictionaryX& settings);

    // Actions, wired by the helper itself.
    void fileTypeChanged();
    void fileTypeSettings();
    void codecChanged();
    void codecSettings();
    void bitDepthChanged();
    // The chosen item, which may sit in a submenu.
    void sampleRateChanged(QAction& item);
    void channelsChanged();
    void sampleRateOtherSheetOK();
    void sampleRateOtherSheetCancel();
    // Validates the other-rate sheet's text.
    void controlTextDidChange();

    // Run the type's or the codec's settings procedure: on empty settings unless useCurrent, with the window
    // when displayUI.
    void getFileSettingsUseCurrent(bool useCurrent, bool displayUI);
    void getAudioCodecSettingsUseCurrent(bool useCurrent, bool displayUI);

    void setupFileTypePopUpButton();
    void setupAudioCodecPopUpButton();
    void setupAudioBitsPopUpButton();
    void setupAudioSampleRatePopUpButton();
    void setupAudioChannelsPopUpButton();
    void updateSampleRateTextField();
    void loadResourcesIfNotLoaded();

    CFileMediaInfo* getFileMediaInfo() const { return mFileMediaInfo; }
    CAudioTrackMediaInfo* getAudioTrackMediaInfo() const { return mAudioTrackMediaInfo; }
    const CMediaFileWriteInfo* getCurrentFileInfo() const { return mCurrentFileInfo; }
    const CAudioCodecEncodingSettings* getCurrentAudioCodecEncodingSettings() const
    {
        return mCurrentAudioCodecEncodingSettings;
    }

    MediaFileFormatUIHelperListener* getListener() const { return mListener; }
    // Not owned.
    void setListener(MediaFileFormatUIHelperListener* listener) { mListener = listener; }

    // The outlets, not owned; set before the set-up.
    PopUpButton* getFileTypePopUpButton() const { return mFileTypePopUpButton; }
    void setFileTypePopUpButton(PopUpButton* button);
    QPushButton* getFileTypeSettingsButton() const { return mFileTypeSettingsButton; }
    void setFileTypeSettingsButton(QPushButton* button);
    PopUpButton* getCodecPopUpButton() const { return mCodecPopUpButton; }
    void setCodecPopUpButton(PopUpButton* button);
    QPushButton* getCodecSettingsButton() const { return mCodecSettingsButton; }
    void setCodecSettingsButton(QPushButton* button);
    PopUpButton* getBitDepthPopUpButton() const { return mBitDepthPopUpButton; }
    void setBitDepthPopUpButton(PopUpButton* button) { mBitDepthPopUpButton = button; }
    PopUpButton* getSampleRatePopUpButton() const { return mSampleRatePopUpButton; }
    void setSampleRatePopUpButton(PopUpButton* button) { mSampleRatePopUpButton = button; }
    QLabel* getSampleRateTextField() const { return mSampleRateTextField; }
    void setSampleRateTextField(QLabel* field) { mSampleRateTextField = field; }
    PopUpButton* getChannelsPopUpButton() const { return mChannelsPopUpButton; }
    void setChannelsPopUpButton(PopUpButton* button) { mChannelsPopUpButton = button; }

    // The templates and the other-rate sheet; null until loadResourcesIfNotLoaded.
    QMenu* getBitsUnchangedMenu() const { return mBitsUnchangedMenu.get(); }
    QMenu* getSampleRateUnchangedMenu() const { return mSampleRateUnchangedMenu.get(); }
    QMenu* getChannelsUnchangedMenu() const { return mChannelsUnchangedMenu.get(); }
    QMenu* getSampleRatePullUpDownStandardMenu() const { return mSampleRatePullUpDownStandardMenu.get(); }
    QMenu* getSampleRatePullUpDownExtendedMenu() const { return mSampleRatePullUpDownExtendedMenu.get(); }
    QMenu* getSampleRateOtherMenu() const { return mSampleRateOtherMenu.get(); }
    QDialog* getSampleRateOtherSheet() const { return mSampleRateOtherSheet; }
    QLineEdit* getSampleRateOtherSampleRateTextField() const { return mSampleRateOtherSampleRateTextField; }
    QLabel* getSampleRateOtherMessageTextField() const { return mSampleRateOtherMessageTextField; }
    QPushButton* getSampleRateOtherOKButton() const { return mSampleRateOtherOKButton; }

private:
    void sendChanged();
    void makeTrackLegalAndShow();
    void selectTrackValue(PopUpButton* button, int tag, void (MediaFileFormatUIHelper::*refill)());
    bool selectSampleRateItem(int tag);
    void buildSampleRateOtherSheet();
    void endSampleRateOtherSheet(int returnCode);
    bool isOtherSampleRateAcceptable(SInt64 value) const;

    bool mAllowUnchangedBits = false;
    bool mAllowUnchangedSampleRate = false;
    bool mAllowPullUpPullDownSampleRates = false;
    bool mAllowUnchangedChannels = false;
    CFileMediaInfo* mFileMediaInfo = nullptr;
    CAudioTrackMediaInfo* mAudioTrackMediaInfo = nullptr;
    const CMediaFileWriteInfo* mCurrentFileInfo = nullptr;
    const CAudioCodecEncodingSettings* mCurrentAudioCodecEncodingSettings = nullptr;
    MediaFileFormatUIHelperListener* mListener = nullptr;
    QString mAdjustSourceString;
    bool mHasAdjustSourceString = false;

    QPointer<PopUpButton> mFileTypePopUpButton;
    QPointer<QPushButton> mFileTypeSettingsButton;
    QPointer<PopUpButton> mCodecPopUpButton;
    QPointer<QPushButton> mCodecSettingsButton;
    QPointer<PopUpButton> mBitDepthPopUpButton;
    QPointer<PopUpButton> mSampleRatePopUpButton;
    QPointer<QLabel> mSampleRateTextField;
    QPointer<PopUpButton> mChannelsPopUpButton;

    std::unique_ptr<QMenu> mBitsUnchangedMenu;
    std::unique_ptr<QMenu> mSampleRateUnchangedMenu;
    std::unique_ptr<QMenu> mChannelsUnchangedMenu;
    std::unique_ptr<QMenu> mSampleRatePullUpDownStandardMenu;
    std::unique_ptr<QMenu> mSampleRatePullUpDownExtendedMenu;
    std::unique_ptr<QMenu> mSampleRateOtherMenu;
    // Owned by the window it opens on while open, else by the helper.
    QPointer<QDialog> mSampleRateOtherSheet;
    QPointer<QLineEdit> mSampleRateOtherSampleRateTextField;
    QPointer<QLabel> mSampleRateOtherMessageTextField;
    QPointer<QPushButton> mSampleRateOtherOKButton;
    bool mIsEndingSheet = false;
};
