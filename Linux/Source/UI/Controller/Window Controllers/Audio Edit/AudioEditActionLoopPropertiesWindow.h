// The loop's properties sheet: its name, range, type (none, forward, backward, forward and backward) and play
// count. OK writes them all; the play count is the field's leading integer held to the UInt32 range (text that is
// no number gives 0), and a type pop-up without a selection leaves the type. Remove only for a loop already in the
// markup.

#pragma once

#include "AudioEditActionPropertiesWindow.h"

class CLoop;
struct SAudioEditActionLoopPropertiesUIInfo;

class AudioEditActionLoopPropertiesWindow : public AudioEditActionPropertiesRangeWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionLoopPropertiesUI";

    explicit AudioEditActionLoopPropertiesWindow(QWidget* parent = nullptr);

    // The request's objects outlive the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                        const SAudioEditActionLoopPropertiesUIInfo& request);
    // The field's leading integer ("12 times" gives 12), held to 0 ... 4294967295.
    static UInt32 sPlayCountForText(const QString& text);

    QLineEdit* getNameTextField() const { return mNameTextField; }
    PopUpButton* getTypePopUpButton() const { return mTypePopUpButton; }
    QLineEdit* getPlayCountTextField() const { return mPlayCountTextField; }

protected:
    void writeValues() override;

private:
    CLoop* mLoop = nullptr;
    QLineEdit* mNameTextField;
    PopUpButton* mTypePopUpButton;
    QLineEdit* mPlayCountTextField;
};
