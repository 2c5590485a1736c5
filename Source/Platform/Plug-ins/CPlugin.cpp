/*
 * Keeps the stored settings and the running plug-in in step, calling the subclass for all work on
 * the plug-in itself. Settings wait in mSettings until open has loaded the instance and
 * installSettingsIfNeeded has put them in. From then on the running state leads, and getSettings
 * copies it back into mSettings. beginEditing and endEditing belong in pairs, because the second
 * relies on the state the first saved.
 */
#include "CPlugin.h"

#include "CArray.h"
#include "CPluginPreset.h"

struct CPluginInternals {
    explicit CPluginInternals(const CDictionaryX& settings) : mSettings(settings) {}

    bool mIsOpen = false;
    // Set once the running plug-in and mSettings agree, through a successful
    // installSettingsIfNeeded or an edit that was kept.
    bool mAreSettingsApplied = false;
    CDictionaryX mSettings;
    // The running state when the editor opened, installed again when the changes are dropped.
    CDictionaryX mSavedSettings;
};

CPlugin::CPlugin(const CDictionaryX& settings) :
        mInternals(new CPluginInternals(settings))
{
}

CPlugin::~CPlugin()
{
    delete mInternals;
}

UInt32 CPlugin::getKind() const
{
    return 0;
}

bool CPlugin::hasEditor() const
{
    return isAvailable();
}

// Copies the stored settings, not the running state: changes since the last getSettings or kept
// edit are not in the copy. createNewInstance must return an object, as it is used at once.
CPlugin* CPlugin::duplicate() const
{
    CPlugin* plugin = createNewInstance();
    plugin->mInternals->mSettings = mInternals->mSettings;

    return plugin;
}

TPtrArray<CPluginPreset*> CPlugin::getFactoryPresets()
{
    return TPtrArray<CPluginPreset*>();
}

TPtrArray<CPluginPreset*> CPlugin::loadPresetsFromFilesystem()
{
    return TPtrArray<CPluginPreset*>();
}

SError CPlugin::savePresetToFilesystem(const CPluginPreset&)
{
    return kParameterError;
}

// Also refreshes the stored settings, so a duplicate made afterwards carries the running state.
CDictionaryX CPlugin::getSettings()
{
    // Until the stored settings are installed, the running plug-in holds only its defaults: reading those back
    // would lose the stored settings.
    if (mInternals->mIsOpen && (mInternals->mAreSettingsApplied || (mInternals->mSettings.getCount() == 0)))
        mInternals->mSettings = retrieveSettings();

    return mInternals->mSettings;
}

SError CPlugin::setSettings(const CDictionaryX& settings)
{
    // Stored before installing, so the new settings are kept even when the plug-in refuses them.
    mInternals->mSettings = settings;

    return mInternals->mIsOpen ? installSettings(mInternals->mSettings) : kNoError;
}

SError CPlugin::open()
{
    if (mInternals->mIsOpen)
        return kNoError;
    SError error = loadInstance();
    // A failed load leaves the plug-in closed, and the next call tries again.
    mInternals->mIsOpen = error == kNoError;

    return error;
}

SError CPlugin::installSettingsIfNeeded()
{
    // Empty settings are never installed; the plug-in then keeps its defaults.
    if (mInternals->mAreSettingsApplied || !mInternals->mIsOpen || (mInternals->mSettings.getCount() == 0))
        return kNoError;
    SError error = installSettings(mInternals->mSettings);
    // After a failure the flag stays false, so the next call installs again.
    mInternals->mAreSettingsApplied = error == kNoError;

    return error;
}

SError CPlugin::openWithSettings()
{
    SError error = open();
    return (error == kNoError) ? installSettingsIfNeeded() : error;
}

SError CPlugin::beginEditing(SPluginUIInfo& info)
{
    if (SError error = openWithSettings(); error != kNoError)
        return error;
    // Taken after the stored settings are in and before the editor can change anything, so
    // dropping the changes leads back to exactly this state.
    mInternals->mSavedSettings = retrieveSettings();

    return openEditor(info);
}

SError CPlugin::endEditing(SPluginUIInfo& info, bool keepChanges)
{
    closeEditor(info, keepChanges);
    // mSettings is left alone here, as the edit never reached it.
    if (!keepChanges)
        return installSettings(mInternals->mSavedSettings);
    mInternals->mSettings = retrieveSettings();
    // Without this, a later openWithSettings could install settings that the plug-in already has.
    mInternals->mAreSettingsApplied = true;

    return kNoError;
}

const CString& CPlugin::getCurrentSettingsKey()
{
    static const CString sKey("currentSettings");

    return sKey;
}
