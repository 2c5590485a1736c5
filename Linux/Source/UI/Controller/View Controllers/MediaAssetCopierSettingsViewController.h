// The copy settings pane of the search window: where copied assets go, whether the library's folder tree is kept,
// how the copies are named (three fixed choices, then the user's naming options), whether names are shortened,
// and which application opens the copies. It edits the settings it is given in place (they stay the session's)
// and tells its listener after every change of a control; a newly chosen destination is remembered as bookmark
// data under the host's preference and tells nobody. It follows the naming options ('NORU') and the open-with
// applications ('OWAA') as they change. Main thread only.

#pragma once

#include "CEventHandlerBridge.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CEvent;
class MediaAssetCopierSettingsViewController;
class QCheckBox;
class QComboBox;
class QFPathControl;
class QPushButton;
class QWidget;
class CFolderX;
class CString;
struct CMediaAssetCopierSettings;
struct SPref;

class MediaAssetCopierSettingsViewControllerListener {
public:
    virtual ~MediaAssetCopierSettingsViewControllerListener() = default;

    virtual void mediaAssetCopierSettingsViewController(MediaAssetCopierSettingsViewController& controller) = 0;
};

class MediaAssetCopierSettingsViewController {
public:
    static constexpr const char* kStringsTable = "MediaAssetCopierSettingsView";

    // Builds the view (owned by the controller; its host places it) and listens for the two events.
    MediaAssetCopierSettingsViewController();
    ~MediaAssetCopierSettingsViewController();
    MediaAssetCopierSettingsViewController(const MediaAssetCopierSettingsViewController&) = delete;
    MediaAssetCopierSettingsViewController& operator=(const MediaAssetCopierSettingsViewController&) = delete;

    QWidget* getView() const { return mView; }

    // The settings must outlive the pane. The destination is restored from the bookmark record, else from the
    // older alias record (only read), else it stays as the settings have it.
    void setup(CMediaAssetCopierSettings* settings, const SPref& lastDestinationPref,
               const SPref& legacyLastDestinationPref);
    void settingChanged();
    // An open panel for the destination folder, as a sheet on the pane's window.
    void setDestination();
    void updateUI();
    void reloadOpenWithApplicationPopUpButton();
    void updateNamingOptionPopUpButton();
    SError handleEvent(const CEvent& event);

    MediaAssetCopierSettingsViewControllerListener* getListener() const { return mListener; }
    // Not retained.
    void setListener(MediaAssetCopierSettingsViewControllerListener* listener) { mListener = listener; }

    // The title of an open-with application: its file name without a trailing ".app" or ".desktop".
    static CString getOpenWithApplicationTitle(const CFolderX& application);

    QFPathControl* getDestinationPathControl() const { return mDestinationPathControl; }
    QPushButton* getSetDestinationButton() const { return mSetDestinationButton; }
    QCheckBox* getRetainOriginalFolderStructureCheckBox() const { return mRetainOriginalFolderStructureCheckBox; }
    QComboBox* getNamingOptionPopUpButton() const { return mNamingOptionPopUpButton; }
    QCheckBox* getLimitFilenameLengthCheckBox() const { return mLimitFilenameLengthCheckBox; }
    QCheckBox* getOpenWithCheckBox() const { return mOpenWithCheckBox; }
    QComboBox* getOpenWithPopUpButton() const { return mOpenWithPopUpButton; }

private:
    struct SBridgeTarget;

    void buildView();
    void setDestinationFolder(const CFolderX& folder, bool remember);

    CMediaAssetCopierSettings* mSettings = nullptr;
    std::unique_ptr<SPref> mLastDestinationPref;
    std::shared_ptr<SBridgeTarget> mBridgeTarget;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    MediaAssetCopierSettingsViewControllerListener* mListener = nullptr;
    QPointer<QWidget> mView;
    QFPathControl* mDestinationPathControl = nullptr;
    QPushButton* mSetDestinationButton = nullptr;
    QCheckBox* mRetainOriginalFolderStructureCheckBox = nullptr;
    QComboBox* mNamingOptionPopUpButton = nullptr;
    QCheckBox* mLimitFilenameLengthCheckBox = nullptr;
    QCheckBox* mOpenWithCheckBox = nullptr;
    QComboBox* mOpenWithPopUpButton = nullptr;
};
