// The sheet a conversion job shows when its output format cannot be written for an asset: the source's format
// beside the unsupported destination format, and the output-format chooser bound to the job's own destination
// description, so that the user edits the format in place. OK ends the sheet with 1 (go on with the edited
// format), Skip with 100; Escape and the close box end it as Skip. Main thread only.

#pragma once

#include "QFWindow.h"

class CFileMediaInfo;
class CMediaAssetProcessor;
class CMultiFileMediaInfo;
class MediaFileFormatUIHelper;
class PopUpButton;
class QLabel;
class QPushButton;
struct SMediaAssetProcessorUIInfo;

class MediaAssetProcessorFormatNotSupportedWindow : public QFWindow {
public:
    static constexpr int kOKReturnCode = 1;
    static constexpr int kSkipReturnCode = 100;

    explicit MediaAssetProcessorFormatNotSupportedWindow(QWidget* parent = nullptr);
    ~MediaAssetProcessorFormatNotSupportedWindow() override;

    // Not owned.
    CMediaAssetProcessor* mediaAssetProcessor() const { return mMediaAssetProcessor; }
    void setMediaAssetProcessor(CMediaAssetProcessor* processor) { mMediaAssetProcessor = processor; }
    const SMediaAssetProcessorUIInfo* uiInfo() const { return mUIInfo; }
    void setUiInfo(const SMediaAssetProcessorUIInfo* info) { mUIInfo = info; }

    // The ten texts, and the chooser set up on the destination itself (kept alive by the job while the sheet is
    // up), with unchanged bits, rate and channels not allowed and pulled rates allowed.
    void updateUIWithSourceAsset(const CMultiFileMediaInfo& sourceAsset, CFileMediaInfo& destFileMediaInfo);
    void ok() { done(kOKReturnCode); }
    void skip() { done(kSkipReturnCode); }

    QLabel* sourceFileTypeTextField() const { return mFields[0]; }
    QLabel* sourceCodecTypeTextField() const { return mFields[1]; }
    QLabel* sourceBitDepthTextField() const { return mFields[2]; }
    QLabel* sourceSampleRateTextField() const { return mFields[3]; }
    QLabel* sourceChannelsTextField() const { return mFields[4]; }
    QLabel* unsupportedFileTypeTextField() const { return mFields[5]; }
    QLabel* unsupportedCodecTypeTextField() const { return mFields[6]; }
    QLabel* unsupportedBitDepthTextField() const { return mFields[7]; }
    QLabel* unsupportedSampleRateTextField() const { return mFields[8]; }
    QLabel* unsupportedChannelsTextField() const { return mFields[9]; }
    MediaFileFormatUIHelper& mediaFileFormatUIHelper() const { return *mMediaFileFormatUIHelper; }
    QPushButton* okButton() const { return mOKButton; }
    QPushButton* skipButton() const { return mSkipButton; }

    void reject() override { skip(); }

private:
    CMediaAssetProcessor* mMediaAssetProcessor = nullptr;
    const SMediaAssetProcessorUIInfo* mUIInfo = nullptr;
    QLabel* mFields[10];
    MediaFileFormatUIHelper* mMediaFileFormatUIHelper;
    QPushButton* mOKButton;
    QPushButton* mSkipButton;
};
