/*
 * Codec entries go into one list in order of registration, and every look-up scans that list from
 * the front. A registration for one side fills the first entry of its ID that lacks that side
 * before it adds a new one, so the front entry answers for its ID and later ones stand behind it.
 * Names, factories and encoding settings are all answered from these entries. Loading this code
 * also hands the decoder-name look-up to CAudioCodecNames.
 */
#include "CAudioCodecRegistry.h"

#include "CArray.h"
#include "CAudioCodecNames.h"
#include "CLogServices.h"

namespace {

// A null factory marks a side the entry lacks, and that side's name is then empty. Entries are
// allocated singly and stay in place, so the name references that look-ups return remain valid
// while the table grows.
struct CAudioCodecInfo {
    UInt32 mCodecID;
    CString mDecoderName;
    CString mEncoderName;
    CAudioCodecRegistry::FactoryProc mDecoderFactory;
    CAudioCodecRegistry::FactoryProc mEncoderFactory;
    CAudioCodecEncodingSettings::InitializeProc mInitializeProc;
};

// Made by the first registration, during static initialisation, and kept to the end of the process.
TPtrArray<CAudioCodecInfo*>& sGetTable()
{
    // A function-local static exists as soon as the first caller needs it, whichever source file's
    // static initialiser runs first. The table is never deleted, so look-ups made during exit
    // still find it.
    static TPtrArray<CAudioCodecInfo*>* sTable = new TPtrArray<CAudioCodecInfo*>(true);
    return *sTable;
}

// The first entry of the ID that the predicate accepts, or null.
template <typename Predicate> CAudioCodecInfo* sFindInfo(UInt32 codecID, Predicate isMatch)
{
    for (CAudioCodecInfo* info : sGetTable())
        if ((info->mCodecID == codecID) && isMatch(*info))
            return info;

    return nullptr;
}

CAudioCodecInfo* sFindInfo(UInt32 codecID)
{
    return sFindInfo(codecID, [](const CAudioCodecInfo&) { return true; });
}

// Skipping entries without a decoder keeps the empty name of an encoder-only entry from being
// returned as a decoder's name.
CAudioCodecInfo* sFindDecoderInfo(UInt32 codecID)
{
    return sFindInfo(codecID, [](const CAudioCodecInfo& info) { return info.mDecoderFactory != nullptr; });
}

CAudioCodecInfo* sFindEncoderInfo(UInt32 codecID)
{
    return sFindInfo(codecID, [](const CAudioCodecInfo& info) { return info.mEncoderFactory != nullptr; });
}

void sCallReadyProc(CAudioCodecRegistry::ReadyProc readyProc)
{
    if (readyProc != nullptr)
        readyProc();
}

const CString& sGetUnknownName(UInt32 codecID)
{
    CLogServices::logMessage(CString("CAudioCodecRegistry - Unknown codecID: ") +
                             CString(codecID, CString::EOSTypeForm::kQuoted));

    return CAudioCodecNames::getUnknownName();
}

// The media-info items name codecs through the registry from start-up on.
const bool sIsDecoderNameProcInstalled =
        (CAudioCodecNames::setDecoderNameProc(CAudioCodecRegistry::getDecoderNameForID), true);

}

// MARK: Registration

void CAudioCodecRegistry::registerAudioCodec(UInt32 codecID, const CString& name, FactoryProc factory,
                                             ReadyProc readyProc,
                                             CAudioCodecEncodingSettings::InitializeProc initializeProc)
{
    // The search ignores sides, so an entry with only a decoder or only an encoder also keeps this
    // one out.
    if (sFindInfo(codecID) == nullptr)
        sGetTable().add(new CAudioCodecInfo{codecID, name, name, factory, factory, initializeProc});
    sCallReadyProc(readyProc);
}

void CAudioCodecRegistry::registerAudioDecoder(UInt32 codecID, const CString& name, FactoryProc factory,
                                               ReadyProc readyProc)
{
    // If an encoder came first under this ID, its entry gains the decoder here and one entry
    // serves both. A second decoder finds no gap and gets an entry of its own, behind the first.
    CAudioCodecInfo* info = sFindInfo(codecID, [](const CAudioCodecInfo& info) { return info.mDecoderFactory == nullptr; });
    if (info != nullptr) {
        info->mDecoderName = name;
        info->mDecoderFactory = factory;
    } else
        sGetTable().add(new CAudioCodecInfo{codecID, name, CString(), factory, nullptr, nullptr});
    sCallReadyProc(readyProc);
}

void CAudioCodecRegistry::registerAudioEncoder(UInt32 codecID, const CString& name, FactoryProc factory,
                                               ReadyProc readyProc,
                                               CAudioCodecEncodingSettings::InitializeProc initializeProc)
{
    CAudioCodecInfo* info = sFindInfo(codecID, [](const CAudioCodecInfo& info) { return info.mEncoderFactory == nullptr; });
    if (info != nullptr) {
        info->mEncoderName = name;
        info->mEncoderFactory = factory;
        // The initialiser arrives with the encoder, because a decoder-only entry is added with
        // none.
        info->mInitializeProc = initializeProc;
    } else
        sGetTable().add(new CAudioCodecInfo{codecID, CString(), name, nullptr, factory, initializeProc});
    sCallReadyProc(readyProc);
}

// MARK: Look-ups

const CString& CAudioCodecRegistry::getDecoderNameForID(UInt32 codecID)
{
    const CAudioCodecInfo* info = sFindDecoderInfo(codecID);

    return (info != nullptr) ? info->mDecoderName : sGetUnknownName(codecID);
}

const CString& CAudioCodecRegistry::getEncoderNameForID(UInt32 codecID)
{
    const CAudioCodecInfo* info = sFindEncoderInfo(codecID);

    return (info != nullptr) ? info->mEncoderName : sGetUnknownName(codecID);
}

CAudioCodec* CAudioCodecRegistry::createDecoder(UInt32 codecID)
{
    // The first entry of the ID is enough: with non-null factories, a later entry can have a
    // decoder only if the first already has one, since gaps are filled from the front.
    const CAudioCodecInfo* info = sFindInfo(codecID);

    return ((info != nullptr) && (info->mDecoderFactory != nullptr)) ? info->mDecoderFactory(codecID) : nullptr;
}

CAudioCodec* CAudioCodecRegistry::createEncoder(UInt32 codecID)
{
    const CAudioCodecInfo* info = sFindInfo(codecID);

    return ((info != nullptr) && (info->mEncoderFactory != nullptr)) ? info->mEncoderFactory(codecID) : nullptr;
}

CAudioCodecEncodingSettings* CAudioCodecRegistry::createAudioCodecEncodingSettings(UInt32 codecID)
{
    const CAudioCodecInfo* info = sFindInfo(codecID);
    // A codec that only decodes, or was registered without an initialiser, has no settings, so
    // callers must expect null.
    if ((info == nullptr) || (info->mInitializeProc == nullptr))
        return nullptr;

    auto* settings = new CAudioCodecEncodingSettings;
    // The ID has to be set before the initialiser runs, because initialisers go by the ID that the
    // settings carry.
    settings->mCodecID = codecID;
    settings->mName = info->mEncoderName;
    info->mInitializeProc(settings);

    return settings;
}
