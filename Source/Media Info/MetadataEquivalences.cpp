/*
 * Tells the shared metadata registry which items of different families carry the same information,
 * for example that 'FLTi' and 'TIT2' belong together. Two tables list the pairs, and a template
 * walks them and picks the registry call by the kind of pair. Plain pairs are registered without a
 * converter; years and pictures come with functions that read one item's value from a provider and
 * return it in the other item's form. sRegisterMediaInfoMetadata ties this together and fixes the
 * order of registration.
 */
#include "MetadataEquivalences.h"

#include "CArray.h"
#include "CID3TagAttachedPicture.h"
#include "CMP4CoverArt.h"
#include "CMP4CoverArtMetadataItem.h"
#include "CMediaInfoMetadataItems.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"

namespace {

constexpr UInt32 kID3v23VersionIndex = 1;
// The index of "Cover (Front)" among the ID3 picture types.
constexpr UInt32 kFrontCoverPictureType = 3;

// Decides which registry call a pair gets: without a converter, with one per direction, or with
// one for both.
enum class EEquivalenceKind {
    kPlain,
    // Between 'TYER' (first) and a text item.
    kYear,
    kPicture,
};

// A year pair must name 'TYER' first, because sRegister ties each year converter to a position in
// the pair.
struct SEquivalence {
    UInt32 mItemID;
    UInt32 mOtherItemID;
    EEquivalenceKind mKind = EEquivalenceKind::kPlain;
};

constexpr EEquivalenceKind kYear = EEquivalenceKind::kYear;

// In registration order: the first equivalence with a value wins.
const SEquivalence sEquivalences[] = {
        // Broadcast extension, FLAC and ID3
        {'BEDe', 'FLDe'}, {'FLTi', 'TIT2'}, {'FLAl', 'TALB'}, {'FLTr', 'TRCK'}, {'FLAr', 'TPE1'}, {'FLPe', 'TPE1'},
        {'FLCp', 'TCOP'}, {'FLLi', 'TOWN'}, {'FLOr', 'TOWN'}, {'FLDe', 'TIT1'}, {'FLGe', 'TCON'}, {'FLIS', 'TSRC'},
        {'FLEn', 'TENC'}, {'TYER', 'FLYe', kYear}, {'FLCO', 'TCOM'}, {'FLCN', 'TPE3'},
        // FLAC and MP4
        {'FLAl', 'M4Al'}, {'FLAr', 'M4Ar'}, {'FLCo', 'M4Co'}, {'FLCp', 'M4Cy'}, {'FLDe', 'M4De'}, {'FLEn', 'M4En'},
        {'FLGe', 'M4Ge'}, {'FLTi', 'M4Ti'}, {'FLTr', 'M4Tr'}, {'FLYe', 'M4Yr'}, {'FLCO', 'M4Cs'},
        // FLAC and Vorbis comment
        {'FLAl', 'VoAl'}, {'FLAr', 'VoAr'}, {'FLCo', 'VoCo'}, {'FLCn', 'VoCn'}, {'FLCp', 'VoCp'}, {'FLDa', 'VoDa'},
        {'FLDe', 'VoDe'}, {'FLEn', 'VoEn'}, {'FLGe', 'VoGe'}, {'FLIS', 'VoIS'}, {'FLLi', 'VoLi'}, {'FLLo', 'VoLo'},
        {'FLOr', 'VoOr'}, {'FLPe', 'VoPe'}, {'FLTi', 'VoTi'}, {'FLTr', 'VoTr'}, {'FLVe', 'VoVe'},
        // FLAC and WAVE INFO
        {'FLAr', 'IART'}, {'FLCo', 'ICMT'}, {'FLCp', 'ICOP'}, {'FLDa', 'ICRD'}, {'FLGe', 'IGNR'}, {'FLTi', 'INAM'},
        {'FLEn', 'IPRD'},
        // ID3 and MP4
        {'TALB', 'M4Al'}, {'APIC', 'M4Cv', EEquivalenceKind::kPicture}, {'TPE1', 'M4Ar'}, {'TCOM', 'M4Cs'},
        {'TCOP', 'M4Cy'}, {'TIT1', 'M4De'}, {'TENC', 'M4En'}, {'TCON', 'M4Ge'}, {'TIT2', 'M4Ti'}, {'TRCK', 'M4Tr'},
        {'TEXT', 'M4Wr'}, {'TYER', 'M4Yr', kYear},
        // ID3 and Vorbis comment
        {'TIT2', 'VoTi'}, {'TALB', 'VoAl'}, {'TRCK', 'VoTr'}, {'TPE1', 'VoAr'}, {'TPE1', 'VoPe'}, {'TCOP', 'VoCp'},
        {'TOWN', 'VoLi'}, {'TOWN', 'VoOr'}, {'TIT1', 'VoDe'}, {'TCON', 'VoGe'}, {'TSRC', 'VoIS'}, {'TENC', 'VoEn'},
        // ID3 and WAVE INFO
        {'TPE1', 'IART'}, {'TCOP', 'ICOP'}, {'TSSE', 'ISFT'}, {'TYER', 'ICRD', kYear},
        // MP4 and Vorbis comment
        {'M4Al', 'VoAl'}, {'M4Ar', 'VoAr'}, {'M4Co', 'VoCo'}, {'M4Cy', 'VoCp'}, {'M4De', 'VoDe'}, {'M4En', 'VoEn'},
        {'M4Ge', 'VoGe'}, {'M4Ti', 'VoTi'}, {'M4Tr', 'VoTr'},
        // MP4 and WAVE INFO
        {'M4Ar', 'IART'}, {'M4Co', 'ICMT'}, {'M4Cy', 'ICOP'}, {'M4Ge', 'IGNR'}, {'M4Ky', 'IKEY'}, {'M4Ti', 'INAM'},
        {'M4Yr', 'ICRD'},
        // Vorbis comment and WAVE INFO
        {'VoAr', 'IART'}, {'VoCo', 'ICMT'}, {'VoCp', 'ICOP'}, {'VoDa', 'ICRD'}, {'VoEn', 'IPRD'}, {'VoGe', 'IGNR'},
        {'VoTi', 'INAM'}};

// After the Sonic Solutions pairing, which is made only when its item is registered.
const SEquivalence sLaterEquivalences[] = {
        // iTunes and FLAC
        {'iTAl', 'FLAl'}, {'iTAr', 'FLAr'}, {'iTCo', 'FLCo'}, {'iTCp', 'FLCO'}, {'iTDA', 'FLDa'}, {'iTGe', 'FLGe'},
        {'iTNa', 'FLTi'}, {'iTYr', 'FLYe'},
        // iTunes and ID3: the name is the title and the album the album, as in every other format, so that
        // titles never fill album fields.
        {'iTAr', 'TPE1'}, {'iTBP', 'TBPM'}, {'iTCp', 'TCOM'}, {'iTGe', 'TCON'}, {'iTNa', 'TIT2'}, {'iTAl', 'TALB'},
        {'iTYr', 'TYER'},
        // iTunes and MP4
        {'iTAl', 'M4Al'}, {'iTAA', 'M4AA'}, {'iTAr', 'M4Ar'}, {'iTCo', 'M4Co'}, {'iTCp', 'M4Cs'}, {'iTGe', 'M4Ge'},
        {'iTNa', 'M4Ti'}, {'iTGA', 'M4Ga'}, {'iTSh', 'M4T5'}, {'iTYr', 'M4Yr'},
        // iTunes and Vorbis comment
        {'iTAl', 'VoAl'}, {'iTAr', 'VoAr'}, {'iTCo', 'VoCo'}, {'iTDA', 'VoDa'}, {'iTGe', 'VoGe'}, {'iTNa', 'VoTi'},
        // iTunes and WAVE INFO
        {'iTAr', 'IART'}, {'iTCo', 'ICMT'}, {'iTDA', 'ICRD'}, {'iTGe', 'IGNR'}, {'iTNa', 'INAM'},
        // Soundminer and FLAC
        {'SMAl', 'FLAl'}, {'SMAu', 'FLAr'}, {'SMCo', 'FLCO'}, {'SMDe', 'FLDe'}, {'SMGe', 'FLGe'}, {'SMIn', 'FLCo'},
        {'SMSo', 'FLCn'}, {'SMTT', 'FLTi'},
        // Soundminer and ID3
        {'SMAl', 'TALB'}, {'SMAu', 'TPE1'}, {'SMBP', 'TBPM'}, {'SMCo', 'TCOM'}, {'SMDe', 'TIT1'}, {'SMGe', 'TCON'},
        {'SMIn', 'TIT3'}, {'SMPu', 'TPUB'}, {'SMSo', 'TOAL'}, {'SMTT', 'TIT2'},
        // Soundminer and MP4
        {'SMAl', 'M4Al'}, {'SMAu', 'M4Ar'}, {'SMCa', 'M4Ca'}, {'SMCo', 'M4Cs'}, {'SMDe', 'M4De'}, {'SMGe', 'M4Ge'},
        {'SMIn', 'M4Co'}, {'SMKe', 'M4Ky'}, {'SMTT', 'M4Ti'},
        // Soundminer and Vorbis comment
        {'SMAl', 'VoAl'}, {'SMAu', 'VoAr'}, {'SMDe', 'VoDe'}, {'SMGe', 'VoGe'}, {'SMIn', 'VoCo'}, {'SMSo', 'VoCn'},
        {'SMTT', 'VoTi'},
        // Soundminer and WAVE INFO
        {'SMAu', 'IART'}, {'SMGe', 'IGNR'}, {'SMKe', 'IKEY'}, {'SMPr', 'IPRD'}, {'SMTT', 'INAM'}};

// Taking the array by reference gives the template its length. Rows are registered from first to
// last, so a row's place in the table is its rank: 'TPE1' is paired with 'FLAr' before 'FLPe'.
template <size_t kCount> void sRegister(CMetadataRegistry& registry, const SEquivalence (&equivalences)[kCount])
{
    for (const SEquivalence& equivalence : equivalences) {
        switch (equivalence.mKind) {
            case EEquivalenceKind::kPlain:
                registry.registerEquivalentItems(equivalence.mItemID, equivalence.mOtherItemID);
                break;
            case EEquivalenceKind::kYear:
                // The two sides have different types, a number and a text, so each direction gets
                // its own converter and the IDs change places in the second call.
                registry.registerEquivalentItemWithStringConverter(equivalence.mItemID, equivalence.mOtherItemID,
                        sConvertYearToText);
                registry.registerEquivalentItemWithUInt32Converter(equivalence.mOtherItemID, equivalence.mItemID,
                        sConvertTextToYear);
                break;
            case EEquivalenceKind::kPicture:
                // One function serves both directions; it tells them apart by the item ID it is
                // given.
                registry.registerEquivalentItemsWithConverter(equivalence.mItemID, equivalence.mOtherItemID,
                        sConvertPicture);
                break;
        }
    }
}

} // namespace

void sRegisterMediaInfoMetadata()
{
    // The families come first, since the test for 'SSDO' below depends on what is registered by
    // then.
    sRegisterMediaInfoFamilies();

    CQFMetadataRegistry& registry = *CQFMetadataRegistry::sGetShared();
    sRegister(registry, sEquivalences);
    if (registry.getItem('SSDO') != nullptr)
        registry.registerEquivalentItems('BETS', 'SSDO');
    // Has to come last: 'FLTi' is paired with 'TIT2', 'M4Ti', 'VoTi' and 'INAM' before 'iTNa', so
    // a title in one of those wins over the iTunes name.
    sRegister(registry, sLaterEquivalences);
}

// Serves the direction from 'TYER' to a text item, so the item ID must name a value that is held
// as a number.
void sConvertYearToText(CString& result, UInt32 itemID, const CMetadataValueProvider& provider)
{
    result = CString(provider.getUInt32(itemID));
}

// The way back: the item ID names a text item. The result is a single number, so a month and day
// in the text have no place of their own in it.
UInt32 sConvertTextToYear(UInt32 itemID, const CMetadataValueProvider& provider)
{
    return provider.getString(itemID).getUInt32(10);
}

// The item ID names the source. Passing through 'M4Cv' keeps only the image type and data: a back
// cover (type 4) with a description comes back as a front cover (type 3) without one.
void sConvertPicture(CData& result, UInt32 itemID, const CMetadataValueProvider& provider)
{
    if (itemID == 'M4Cv') {
        CMP4CoverArt coverArt = CMP4CoverArtMetadataItem::sGetCoverArt(provider);
        // The cover art contributes only its image type and data, so the picture type and
        // description are filled in with fixed values, and the frame data is laid out for ID3v2.3.
        result = CID3TagAttachedPicture(coverArt.getImageType(), coverArt.getImageData(), kFrontCoverPictureType,
                CString::mEmpty).getFrameData(kID3v23VersionIndex);
        return;
    }

    // Every other ID is treated as the ID3 picture, which is fetched from the provider without
    // using the ID.
    CID3TagAttachedPicture picture = CID3TagAttachedPicture::sGetFromMetadataValueProvider(provider);
    result = CMP4CoverArt(picture.getImageFormat(), picture.getImageData()).getStoredData();
}
