// The five editor sheets through their three messages, on real widgets.

#include "CDictionaryX.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFolderX.h"
#include "CID3TagAttachedPicture.h"
#include "CID3TagDescribedValue.h"
#include "CImageX.h"
#include "CMP4CoverArt.h"
#include "CMP4CoverArtMetadataItem.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMetadataObject.h"
#include "AlertService.h"
#include "ID3AttachedPictureWindow.h"
#include "ID3CommentsWindow.h"
#include "ID3UserDefinedTextWindow.h"
#include "ID3UserDefinedURLWindow.h"
#include "MPEG4CovertArtWindow.h"
#include "MetadataUIHelper.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Storages = TPtrArray<CMetadataValueStorage*>;

// Makes a one-colour picture in the given format. The image must be filled, since a new QImage has
// undefined pixels, and the buffer must be open for writing before save. Quality 100 keeps JPEG
// loss low; callers compare stored bytes with these bytes, not with the colour.
CData sEncoded(QColor color, const char* format, int side = 16)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 100);
    return CData(bytes.constData(), (UInt32) bytes.size());
}

// The CRC of a PNG chunk (type and data).
UInt32 sPNGChunkCRC(const UInt8* bytes, size_t count)
{
    // The register starts as all ones and is inverted at the end, as the PNG standard asks. Bits
    // are taken lowest first, which is why the polynomial appears in its reversed form and the
    // shift goes right.
    UInt32 crc = 0xFFFFFFFF;
    for (size_t i = 0; i < count; i++) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320 : 0);
    }
    return ~crc;
}

// The size is tested first so that memcmp cannot read past short data. The first four of the eight
// signature bytes are enough to tell PNG from JPEG here.
bool sIsPNG(const CData& data)
{
    return (data.getSize() > 8) && (std::memcmp(data.getBytePtr(), "\x89PNG", 4) == 0);
}

// Copies up to the first zero byte, so text with an embedded zero would be compared only up to
// there.
std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

// Stores through the same class the editor sheets are checked with, so a test begins from a frame
// in the form the program writes. Type 3 is the default and must show up as item 3 of the type
// pop-up.
void sSetPicture(CMetadataValueStorage& storage, const CData& jpeg, const char* description, UInt32 type = 3)
{
    CID3TagAttachedPicture('JPEG', jpeg, type, CString(description)).setInMetadataValueStorages(Storages(&storage));
}

// Counts the assets-updated events and keeps the assets of the last.
class SUpdateRecorder : public CEventHandler {
public:
    // Event class in the upper half, kind in the lower. The cast comes before the shift because a
    // character constant is an int.
    static constexpr UInt64 kClassAndKind = ((UInt64) 'Cust' << 32) | 'AsUp';

    // Counting begins at construction, so a test creates the recorder after the preparation whose
    // events it does not want to count.
    SUpdateRecorder() { CEvent::registerHandler(kClassAndKind, this); }
    ~SUpdateRecorder() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        mCount++;
        // The parameter is cast without a check, so the recorder relies on these events carrying a
        // CMediaAssetArray under 'MeAA'. A later event overwrites the number; mCount shows whether
        // there was more than one.
        mAssetCount = static_cast<const CMediaAssetArray*>(event.getObjectParameter('MeAA'))->getCount();
        return kNoError;
    }

    int mCount = 0;
    UInt32 mAssetCount = 0;
};

// Counts alerts and answers the first button.
class SCountingAlerts : public AlertService {
public:
    // The object is the current alert service for just its own lifetime, and the destructor sets
    // none rather than the previous one. Two of these must therefore not be nested.
    SCountingAlerts() { AlertService::setCurrent(this); }
    ~SCountingAlerts() override { AlertService::setCurrent(nullptr); }

    SAlertAnswer runAppModal(const SAlertRequest& request) override
    {
        mMessages.push_back(sText(request.mMessageText));
        return {0, false};
    }
    void beginSheet(const SAlertRequest& request, QWidget*, Completion completion) override
    {
        mMessages.push_back(sText(request.mMessageText));
        // The completion runs before beginSheet returns, so a test sees the outcome of the alert
        // without running an event loop.
        completion({0, false});
    }

    // Modal alerts and sheets go into one list in the order they came, so comparing it with a list
    // of one message also proves there was no second alert.
    std::vector<std::string> mMessages;
};

class MetadataEditorWindowsTests : public testing::Test {
protected:
    void SetUp() override { mHelper.loadNibIfNeeded(); }
    // The encoder is static and outlives the fixture. Without this reset the failing encoder set
    // by one test would still be in place for the tests that run after it.
    void TearDown() override { MetadataUIHelperImageWindow::sSetEncoder({}); }

    ID3AttachedPictureWindow& pictures() const { return *mHelper.getID3AttachedPictureWindow(); }
    // Decodes the no-image picture with the view's own decoder, so the result can be compared with
    // the shown image pixel for pixel.
    static QImage sNoImage()
    {
        CData data = MetadataUIHelperImageWindow::sGetNoImagePicture().getData();
        return MetadataUIHelperImageView::sDecode(QByteArray((const char*) data.getBytePtr(), data.getSize()));
    }

    // Declared before the helper, so the colours are installed before the helper is built and are
    // taken away only after it is gone.
    SInstalledColorRegistry mColors;
    MetadataUIHelper mHelper;
    // Plain metadata objects, not assets. They can be written like assets, but an update event is
    // not expected to count them.
    CMetadataObject mFirst;
    CMetadataObject mSecond;
};

} // namespace

TEST_F(MetadataEditorWindowsTests, ObjectsWithoutAPictureShowTheNoImagePictureOtherAndPNG)
{
    Storages both(&mFirst);
    both.add(&mSecond);
    pictures().setupUIWithMetadataValueProviders(both);

    EXPECT_EQ(pictures().imageView()->getImage(), sNoImage());
    EXPECT_EQ(pictures().pictureTypePopUpButton()->currentIndex(), 0);
    EXPECT_EQ(pictures().pictureTypePopUpButton()->currentText().toStdString(), "Other");
    EXPECT_EQ(pictures().pictureTypePopUpButton()->count(), 21);
    EXPECT_TRUE(pictures().descriptionTextField()->text().isEmpty());
    // Item 1 of this pop-up is PNG and item 0 is JPEG; the tests below select and check by these
    // positions.
    EXPECT_EQ(pictures().imageStorageTypePopUpButton()->currentIndex(), 1);

    // Confirms without a change. The picture on show came from the program and not from the
    // objects, so the collect step has to tell the two apart and leave both objects without a
    // frame.
    pictures().collectUIToMetadataValueStorages(both);
    EXPECT_FALSE(mFirst.hasValue('APIC')) << "the stand-in is never stored";
    EXPECT_FALSE(mSecond.hasValue('APIC'));
}

// The fields are merged one by one: image, format and type agree and are shown, while the
// descriptions differ and give the multiple-values text.
TEST_F(MetadataEditorWindowsTests, TheSamePictureWithTwoDescriptionsShowsTheImageAndTheMultipleValuesText)
{
    CData jpeg = sEncoded(Qt::red, "JPEG");
    sSetPicture(mFirst, jpeg, "Front");
    sSetPicture(mSecond, jpeg, "Back");
    Storages both(&mFirst);
    both.add(&mSecond);
    pictures().setupUIWithMetadataValueProviders(both);

    EXPECT_EQ(pictures().imageView()->getImage().size(), QSize(16, 16));
    EXPECT_EQ(pictures().imageStorageTypePopUpButton()->currentIndex(), 0);
    EXPECT_EQ(pictures().pictureTypePopUpButton()->currentIndex(), 3);
    EXPECT_EQ(pictures().descriptionTextField()->text().toStdString(),
              sText(MetadataUIHelperEditorWindow::sGetMultipleValuesText()));

    // Changes the type alone, from 3 to 4. The description field still holds the multiple-values
    // text, which must not be stored: each object keeps its own "Front" or "Back", and the image
    // bytes stay as they were.
    pictures().pictureTypePopUpButton()->setCurrentIndex(4);
    pictures().collectUIToMetadataValueStorages(both);
    CID3TagAttachedPicture first = CID3TagAttachedPicture::sGetFromMetadataValueProvider(mFirst);
    EXPECT_EQ(first.getPictureType(), 4U);
    EXPECT_EQ(sText(first.getDescription()), "Front");
    EXPECT_TRUE(first.getImageData() == jpeg);
    EXPECT_EQ(sText(CID3TagAttachedPicture::sGetFromMetadataValueProvider(mSecond).getDescription()), "Back");
}

TEST_F(MetadataEditorWindowsTests, ChoosingPNGForAJPEGReencodes)
{
    sSetPicture(mFirst, sEncoded(Qt::blue, "JPEG"), "Cover");
    pictures().setupUIWithMetadataValueProviders(Storages(&mFirst));
    // Touches only the storage type. The format code and the bytes are both checked afterwards,
    // since changing the code alone would leave JPEG data marked as PNG.
    pictures().imageStorageTypePopUpButton()->setCurrentIndex(1);
    pictures().collectUIToMetadataValueStorages(Storages(&mFirst));

    CID3TagAttachedPicture stored = CID3TagAttachedPicture::sGetFromMetadataValueProvider(mFirst);
    EXPECT_EQ(stored.getImageFormat(), (UInt32) 'PNG ');
    EXPECT_TRUE(sIsPNG(stored.getImageData()));
    EXPECT_EQ(sText(stored.getDescription()), "Cover");
}

TEST_F(MetadataEditorWindowsTests, RemoveOnThreeAssetsPostsOneUpdateWithTheThree)
{
    CDictionaryX form;
    form.setString(CString("name"), CString("Foley"));
    form.setString(CString("locationPath"), CFolderX(*CFolderX::getTemporaryFolder(), CString("Offline")).getPath());
    CMediaAssetLibrary library(nullptr, form, 0);
    Storages assets;
    for (int i = 0; i < 3; i++) {
        auto* asset = new CMediaAsset(&library);
        sSetPicture(*asset, sEncoded(Qt::green, "JPEG"), "Take");
        assets.add(asset);
    }
    // This object is not an asset and has no picture. It goes through the same removal without
    // failing, and the event must still report 3 assets, not 4.
    assets.add(&mFirst);
    // Created after the pictures were stored, so the count of 1 covers the removal alone: one
    // event for the whole batch instead of one per asset.
    SUpdateRecorder updates;

    pictures().removeForMetadataValueStorages(assets);

    EXPECT_EQ(updates.mCount, 1);
    EXPECT_EQ(updates.mAssetCount, 3U);
    for (CMetadataValueStorage* asset : assets)
        EXPECT_FALSE(asset->hasValue('APIC') || asset->hasValue('API2') || asset->hasValue('APIs'));
}

TEST_F(MetadataEditorWindowsTests, AnUnchangedConfirmKeepsDifferingPicturesByteForByte)
{
    sSetPicture(mFirst, sEncoded(Qt::red, "JPEG"), "One");
    sSetPicture(mSecond, sEncoded(Qt::yellow, "PNG"), "Two");
    // The stored frames are taken before the sheet opens, so the comparison covers the whole
    // frame, description and type included, and would notice a picture that had been decoded and
    // encoded again.
    CData first = mFirst.getData('APIC');
    CData second = mSecond.getData('APIC');
    Storages both(&mFirst);
    both.add(&mSecond);

    pictures().setupUIWithMetadataValueProviders(both);
    pictures().collectUIToMetadataValueStorages(both);

    EXPECT_TRUE(mFirst.getData('APIC') == first);
    EXPECT_TRUE(mSecond.getData('APIC') == second);
}

TEST_F(MetadataEditorWindowsTests, AFailedEncodingWritesNothingAndSaysSo)
{
    sSetPicture(mFirst, sEncoded(Qt::red, "JPEG"), "One");
    CData before = mFirst.getData('APIC');
    SCountingAlerts alerts;
    SUpdateRecorder updates;
    // Gives an empty optional for any image, which is how an encoder reports failure. The test's
    // own JPEG does not go through it.
    MetadataUIHelperImageWindow::sSetEncoder([](const QImage&, const QString&) { return std::optional<CData>(); });

    pictures().setupUIWithMetadataValueProviders(Storages(&mFirst));
    // Asks for PNG so that the JPEG has to be encoded. A confirm without a change keeps the stored
    // bytes and would never reach the failing encoder.
    pictures().imageStorageTypePopUpButton()->setCurrentIndex(1);
    pictures().collectUIToMetadataValueStorages(Storages(&mFirst));

    // A failure must leave three traces and no more: the old frame untouched, one alert, and no
    // update event, since nothing was changed.
    EXPECT_TRUE(mFirst.getData('APIC') == before);
    EXPECT_EQ(alerts.mMessages, (std::vector<std::string>{"The picture could not be stored."}));
    EXPECT_EQ(updates.mCount, 0);
}

TEST_F(MetadataEditorWindowsTests, UndecodablePicturesShowTheNoImagePictureAndAreKept)
{
    CData jpeg = sEncoded(Qt::red, "JPEG", 64);
    // Keeps the first third of the file, so the header is there but most of the image data is not.
    CData truncated(jpeg.getBytePtr(), jpeg.getSize() / 3);
    // A PNG header claiming 100,000 x 100,000 pixels, past the decoder's limit.
    CData huge = sEncoded(Qt::red, "PNG");
    UInt8* bytes = static_cast<UInt8*>(huge.getMutableBytePtr());
    // Width and height follow the 8-byte signature, the 4-byte chunk length and the 4-byte chunk
    // type, so they start at 16 and 20. Both are written high byte first: 00 01 86 A0 is 65536 +
    // 34304 + 160 = 100,000.
    for (int offset : {16, 20}) {
        bytes[offset] = 0;
        bytes[offset + 1] = 0x01;
        bytes[offset + 2] = 0x86;
        bytes[offset + 3] = 0xA0;
    }
    // The checksum covers the type at offset 12 and the 13 data bytes after it, 17 in all, and is
    // stored right behind them at 29. It has to be renewed, or the decoder could refuse the file
    // for a bad checksum and not for its size.
    UInt32 crc = sPNGChunkCRC(bytes + 12, 17);
    for (int i = 0; i < 4; i++)
        bytes[29 + i] = (UInt8) (crc >> (24 - 8 * i));
    struct SCase {
        const char* mName;
        UInt32 mFormat;
        CData mData;
    };
    for (const SCase& test : {SCase{"truncated JPEG", 'JPEG', truncated}, SCase{"huge PNG", 'PNG ', huge}}) {
        SCOPED_TRACE(test.mName);
        // A new object for each case, while the window is shared, so the second setup must also
        // replace what the first one left.
        CMetadataObject object;
        CID3TagAttachedPicture(test.mFormat, test.mData, 3, CString("x")).setInMetadataValueStorages(Storages(&object));
        CData before = object.getData('APIC');
        pictures().setupUIWithMetadataValueProviders(Storages(&object));
        EXPECT_EQ(pictures().imageView()->getImage(), sNoImage());
        // The no-image picture is on show although the object does have a frame. Confirming must
        // neither store that picture nor drop the frame that could not be decoded.
        pictures().collectUIToMetadataValueStorages(Storages(&object));
        EXPECT_TRUE(object.getData('APIC') == before);
    }
}

TEST_F(MetadataEditorWindowsTests, ADroppedImageReplacesThePicture)
{
    pictures().setupUIWithMetadataValueProviders(Storages(&mFirst));
    CData png = sEncoded(Qt::cyan, "PNG", 20);
    // Refused data is reported by false, and the next drop must still work after it.
    EXPECT_FALSE(pictures().imageView()->takeImageData(QByteArray("not an image")));
    ASSERT_TRUE(pictures().imageView()->takeImageData(QByteArray((const char*) png.getBytePtr(), png.getSize())));
    pictures().descriptionTextField()->setText("Dropped");
    pictures().collectUIToMetadataValueStorages(Storages(&mFirst));

    CID3TagAttachedPicture stored = CID3TagAttachedPicture::sGetFromMetadataValueProvider(mFirst);
    // The type pop-up was not touched: for an object without a picture it stands at PNG, which
    // matches the dropped data.
    EXPECT_EQ(stored.getImageFormat(), (UInt32) 'PNG ');
    EXPECT_EQ(sText(stored.getDescription()), "Dropped");
}

TEST_F(MetadataEditorWindowsTests, PictureSetUpSurvivesRandomFrameBytes)
{
    // The seed is fixed and the sequence of mt19937 is set by the C++ standard, so a failing round
    // comes back on the next run.
    std::mt19937 random(63);
    for (int round = 0; round < 300; round++) {
        CMetadataObject object;
        // Lengths run from 0 to 199, so empty and very short frames occur as well as longer ones.
        std::vector<UInt8> bytes(random() % 200);
        for (UInt8& byte : bytes)
            byte = (UInt8) random();
        object.setData('APIC', CData(bytes.data(), (UInt32) bytes.size()));
        // Rounds 0, 3, 6 and so on store the same bytes under the second key too, so that objects
        // with both frames are covered. There are no expectations in the loop; reading and
        // confirming must simply get through.
        if (round % 3 == 0)
            object.setData('API2', CData(bytes.data(), (UInt32) bytes.size()));
        pictures().setupUIWithMetadataValueProviders(Storages(&object));
        pictures().collectUIToMetadataValueStorages(Storages(&object));
    }
}

TEST_F(MetadataEditorWindowsTests, CommentsAreWrittenInEnglish)
{
    // Starts with a French comment to show that the language is rewritten on confirm: "fra"
    // becomes "eng", while the description "Note", which is not edited, stays.
    CID3TagComments(CString("fra"), CString("Note"), CString("Bonjour")).setInMetadataValueStorages(Storages(&mFirst));
    ID3CommentsWindow& window = *mHelper.getID3CommentsWindow();
    window.setupUIWithMetadataValueProviders(Storages(&mFirst));
    EXPECT_EQ(window.commentTextField()->text().toStdString(), "Bonjour");
    window.commentTextField()->setText("Hello");
    window.collectUIToMetadataValueStorages(Storages(&mFirst));

    CID3TagComments comments = CID3TagComments::sGetFromMetadataValueProvider(mFirst);
    EXPECT_EQ(sText(comments.getLanguage()), "eng");
    EXPECT_EQ(sText(comments.getDescription()), "Note");
    EXPECT_EQ(sText(comments.getText()), "Hello");
}

// Both sheets write to the same object one after the other, so the later one must leave the
// earlier one's frame alone. Removing the URL then has to take 'WXXX' away and keep 'TXXX'.
TEST_F(MetadataEditorWindowsTests, UserDefinedTextAndURLRoundTrip)
{
    ID3UserDefinedTextWindow& text = *mHelper.getID3UserDefinedTextWindow();
    text.setupUIWithMetadataValueProviders(Storages(&mFirst));
    text.descriptionTextField()->setText("Mood");
    text.textTextField()->setText("Calm");
    text.collectUIToMetadataValueStorages(Storages(&mFirst));
    ID3UserDefinedURLWindow& url = *mHelper.getID3UserDefinedURLWindow();
    url.setupUIWithMetadataValueProviders(Storages(&mFirst));
    url.descriptionTextField()->setText("Home");
    url.URLTextField()->setText("https://example.org/");
    url.collectUIToMetadataValueStorages(Storages(&mFirst));

    EXPECT_EQ(sText(CID3TagUserDefinedText::sGetFromMetadataValueProvider(mFirst).getText()), "Calm");
    EXPECT_EQ(sText(CID3TagUserDefinedURL::sGetFromMetadataValueProvider(mFirst).getText()), "https://example.org/");
    url.removeForMetadataValueStorages(Storages(&mFirst));
    EXPECT_FALSE(mFirst.hasValue('WXXX'));
    EXPECT_TRUE(mFirst.hasValue('TXXX'));
}

TEST_F(MetadataEditorWindowsTests, CoverArtKeepsDifferingImagesAndStoresANewOne)
{
    CMP4CoverArtMetadataItem::sSetCoverArt(CMP4CoverArt('JPEG', sEncoded(Qt::red, "JPEG")), Storages(&mFirst));
    CMP4CoverArtMetadataItem::sSetCoverArt(CMP4CoverArt('PNG ', sEncoded(Qt::blue, "PNG")), Storages(&mSecond));
    CData first = mFirst.getData('M4Cv');
    Storages both(&mFirst);
    both.add(&mSecond);
    MPEG4CovertArtWindow& window = *mHelper.getMPEG4CovertArtWindow();

    window.setupUIWithMetadataValueProviders(both);
    // Confirms two different covers without a change: neither may be spread to the other object,
    // and the first one's stored bytes are compared to prove it.
    window.collectUIToMetadataValueStorages(both);
    EXPECT_TRUE(mFirst.getData('M4Cv') == first);

    CData png = sEncoded(Qt::magenta, "PNG", 12);
    ASSERT_TRUE(window.imageView()->takeImageData(QByteArray((const char*) png.getBytePtr(), png.getSize())));
    // Item 0 is JPEG, chosen after a PNG has been taken, so the new image has to be encoded again.
    // Being a real change, it replaces both covers, which must then be equal.
    window.imageStorageTypePopUpButton()->setCurrentIndex(0);
    window.collectUIToMetadataValueStorages(both);
    EXPECT_EQ(CMP4CoverArtMetadataItem::sGetCoverArt(mSecond).getImageType(), (UInt32) 'JPEG');
    EXPECT_TRUE(CMP4CoverArtMetadataItem::sGetCoverArt(mFirst) == CMP4CoverArtMetadataItem::sGetCoverArt(mSecond));

    window.removeForMetadataValueStorages(both);
    EXPECT_FALSE(mFirst.hasValue('M4Cv') || mSecond.hasValue('M4Cv'));
}
