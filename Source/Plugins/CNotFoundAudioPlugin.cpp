/*
 * Stands in for a plug-in that cannot be supplied: it answers with the family, name and settings
 * it was made with, while opening an editor or processing audio reports kUnimplementedError. The
 * settings pass through unchanged, so they can be read back although the real plug-in is absent.
 */
#include "CNotFoundAudioPlugin.h"

#include "Assertions.h"
#include "CDictionaryX.h"
#include "CImageX.h"
#include "CString.h"

struct CNotFoundAudioPluginInternals {
    OSType mFamilyType;
    CString mName;
    CDictionaryX mSettings;
};

CNotFoundAudioPlugin::CNotFoundAudioPlugin(OSType familyType, const CString& name, const CDictionaryX& settings)
        : CAudioPlugin(settings), mInternals(new CNotFoundAudioPluginInternals{familyType, name, settings})
{
}

CNotFoundAudioPlugin::~CNotFoundAudioPlugin()
{
    // Each instance allocates its own internals in the constructor and owns them.
    delete mInternals;
}

OSType CNotFoundAudioPlugin::getFamilyID() const
{
    return mInternals->mFamilyType;
}

CString CNotFoundAudioPlugin::getName() const
{
    return mInternals->mName;
}

CImageX CNotFoundAudioPlugin::getFamilyIcon() const
{
    // The shell's shared images are not loaded here; an empty image stands in.
    return CImageX(static_cast<const Host::CRasterImage*>(nullptr));
}

CPlugin* CNotFoundAudioPlugin::createNewInstance() const
{
    // The copy starts from the same three values but has internals of its own, so either can be
    // deleted first.
    return new CNotFoundAudioPlugin(mInternals->mFamilyType, mInternals->mName, mInternals->mSettings);
}

CDictionaryX CNotFoundAudioPlugin::retrieveSettings()
{
    return mInternals->mSettings;
}

SError CNotFoundAudioPlugin::installSettings(const CDictionaryX&)
{
    AssertFailUnimplemented();
}

SError CNotFoundAudioPlugin::openEditor(SPluginUIInfo&)
{
    return kUnimplementedError;
}

SError CNotFoundAudioPlugin::readAndProcessAudioData(const CAudioTrackMediaInfo&, const CAudioTrackMediaInfo&,
                                                     CAudioDataArray&, const SMPUReadRequest&, SMPUReadInfo&,
                                                     ReadProc, void*)
{
    // Returns without calling the read procedure or touching the audio buffer, so callers must
    // check the error before using the buffer.
    return kUnimplementedError;
}
