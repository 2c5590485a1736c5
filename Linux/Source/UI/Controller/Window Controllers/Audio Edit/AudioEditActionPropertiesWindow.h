// What the properties sheets of fades, loops, markers and regions and the edit actions' settings sheets share: a
// form of labelled rows over Remove (or Reset), Cancel and OK, their texts from the sheet's strings table. OK writes
// the sheet's values into its object and ends with 1, Cancel (also Escape and the close box) with 0, Remove with
// 100; nothing is written but by OK, except what a settings sheet writes live as its controls change. The fade,
// loop and region sheets add the range rows: start, end and duration fields, the start and end marker pop-ups, and
// the rules of CAudioEditActionPropertiesRange behind them. Main thread only.

#pragma once

#include "AudioEditActionPropertiesRange.h"
#include "AudioEditActionUIWindowController.h"
#include "QFWindow.h"

#include <functional>
#include <memory>
#include <vector>

class CAudioDisplaySettings;
class CMarker;
class CMediaFileMetadata;
class PopUpButton;
class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
struct SAudioEditActionUIInfo;
template <typename T> class TPtrArray;

class AudioEditActionPropertiesWindow : public QFWindow {
public:
    // The horizontal format of the display settings, in which every time text of these sheets is written and read.
    static UInt32 sTimeFormat(const CAudioDisplaySettings& settings);
    // One enabled item per marker, in the given order, titled "name (time)", the marker as its represented object
    // and the action as its name; all added at once.
    static void sAddMarkerItems(PopUpButton& popUp, const std::vector<const CMarker*>& markers, UInt32 timeFormat,
                                const QString& action);
    // The item's marker; null for an item without one.
    static const CMarker* sGetMarker(const QAction* item);
    // Whether the marker is one of the list's (an object still new is not).
    template <typename T> static bool sContains(const TPtrArray<T*>& list, const T* item);

    // The editor's record that the setup was given; null before.
    SAudioEditActionUIInfo* getAudioEditActionUIInfo() const { return mAudioEditActionUIInfo; }
    QPushButton* getOKButton() const { return mOKButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }
    QPushButton* getRemoveButton() const { return mRemoveButton; }

    void ok();
    void cancel();
    void remove();

protected:
    AudioEditActionPropertiesWindow(const char* table, const char* windowName, QWidget* parent);

    virtual void writeValues() = 0;

    // A name as the field holds it; one the user never edited stays as stored (it may not be valid UTF-8).
    static void sWriteName(const QLineEdit& field, CString& name);
    static void sShowName(QLineEdit& field, const CString& name);
    // The number preceded by "+" when the value is above 0 and by a blank when it is exactly 0 (a number below 0
    // has its minus sign), as the settings sheets show signed values.
    static QString sSignedText(double value, const QString& number);

    void setAudioEditActionUIInfo(SAudioEditActionUIInfo* info) { mAudioEditActionUIInfo = info; }
    // Shown only for an object already in its list.
    void setRemoveButtonShown(bool shown);
    // A settings sheet's Reset (title "resetButtonTitle") in Remove's place; it runs reset and keeps the sheet up.
    QPushButton* addResetButton(std::function<void()> reset);

    QString getLocalizedString(const char* key) const;
    QLineEdit* makeTextField(const char* name);
    // The next row of the form: a label of the table's key, then the controls, one column each.
    QLabel* addRow(const char* labelKey, const std::vector<QWidget*>& controls);
    // Below the form, above the buttons.
    QVBoxLayout& getBody() const { return *mBody; }
    // The window's final size for its rows; call once every row is in.
    void finishLayout();

private:
    const char* mTable;
    SAudioEditActionUIInfo* mAudioEditActionUIInfo = nullptr;
    QVBoxLayout* mBody;
    QGridLayout* mForm;
    QHBoxLayout* mButtons;
    QPushButton* mRemoveButton;
    QPushButton* mCancelButton;
    QPushButton* mOKButton;
};

// The fade, loop and region sheets: the three range rows after the rows the sheet adds first.
class AudioEditActionPropertiesRangeWindow : public AudioEditActionPropertiesWindow {
public:
    PopUpButton* getStartMarkersPopUpButton() const { return mStartMarkersPopUpButton; }
    PopUpButton* getEndMarkersPopUpButton() const { return mEndMarkersPopUpButton; }
    QLineEdit* getStartTextField() const { return mStartTextField; }
    QLineEdit* getEndTextField() const { return mEndTextField; }
    QLineEdit* getDurationTextField() const { return mDurationTextField; }
    // Null before the setup.
    const CAudioEditActionPropertiesRange* getRange() const { return mRange.get(); }

    void startChanged();
    void endChanged();
    void durationChanged();
    void startMarkerSelected(QAction& item);
    void endMarkerSelected(QAction& item);
    void updateUI();

protected:
    AudioEditActionPropertiesRangeWindow(const char* table, const char* windowName, QWidget* parent);

    void addRangeRows();
    // The object's range and the metadata's markers for both pop-ups (disabled without markers), each filled as
    // it first opens; then updateUI.
    void setupRange(const CAudioDisplaySettings& settings, const CMediaFileMetadata& metadata,
                    const CTimeInfo& start, const CTimeInfo& duration, const CTimeInfo& maxDuration);
    // A loop's or region's request: the name field, the range and Remove for an object in the list.
    template <typename TItem, typename TRequest>
    void setupNamedItem(SAudioEditActionUIInfo* info, const TRequest& request, TItem& item, QLineEdit& nameField,
                        const TPtrArray<TItem*>& list);
    // Start and duration into a fade, loop or region.
    template <typename TItem> void writeRange(TItem& item) const;

private:
    CString getText(const QLineEdit& field) const;
    void fillMarkersWhenShown(PopUpButton& popUp, const QString& action);

    std::vector<const CMarker*> mMarkers;
    std::unique_ptr<CAudioEditActionPropertiesRange> mRange;
    UInt32 mTimeFormat = 0;
    QLineEdit* mStartTextField = nullptr;
    PopUpButton* mStartMarkersPopUpButton = nullptr;
    QLineEdit* mEndTextField = nullptr;
    PopUpButton* mEndMarkersPopUpButton = nullptr;
    QLineEdit* mDurationTextField = nullptr;
};

template <typename T> bool AudioEditActionPropertiesWindow::sContains(const TPtrArray<T*>& list, const T* item)
{
    return list.contains(const_cast<T*>(item));
}

template <typename TItem, typename TRequest>
void AudioEditActionPropertiesRangeWindow::setupNamedItem(SAudioEditActionUIInfo* info, const TRequest& request,
                                                          TItem& item, QLineEdit& nameField,
                                                          const TPtrArray<TItem*>& list)
{
    setAudioEditActionUIInfo(info);
    sShowName(nameField, item.mName);
    setupRange(*request.mAudioDisplaySettings, *request.mMediaFileMetadata, item.mStartTime, item.mDuration,
               *request.mDuration);
    setRemoveButtonShown(sContains(list, &item));
}

template <typename TItem> void AudioEditActionPropertiesRangeWindow::writeRange(TItem& item) const
{
    item.mStartTime = mRange->getStartTime();
    item.mDuration = mRange->getDuration();
}
