/*
 * Tests the context through which settings are built, over a new in-memory root, a deep copy of a
 * given dictionary, and the root of an archive being written or read. One helper writes a fixed
 * tree with containers the context creates and another checks it, so the pair serves memory,
 * archives and the platform's reader alike. An archive is opened before its context is made and
 * closed before its bytes are read. Containers bound for a write archive are filled first and set
 * afterwards, because setting fixes their content.
 */
#include "ArchiveTestSupport.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDocumentContext.h"
#include "CNumber.h"
#include "CPropertyListDictionary.h"

#include <gtest/gtest.h>

using namespace ArchiveTestSupport;

namespace {

// The four-character code tells apart handles that otherwise behave alike: 'CFDi' and 'CFAr' in
// memory, 'ArDi' and 'ArAr' for an archive being written.
OSType sKind(const CDictionaryX& dictionary)
{
    return dictionary.getImplementation().getImplementationKind();
}

OSType sKind(const CArrayX& array)
{
    return array.getImplementation()->getImplementationKind();
}

// A settings tree built through a context, the way settings objects write themselves.
void sWriteSettings(CDocumentContext& context)
{
    CDictionaryX& root = *context.getRootDictionary();
    CArrayX tracks = context.createArray();
    for (UInt32 i = 0; i < 3; i++) {
        CDictionaryX track = context.createDictionary();
        track.setString(CString("name"), CString("track ") + CString(i));
        // Multiples of 0.25 are exact in binary, so the last gain, 0.25 * 2, can be compared with
        // 0.5 without a tolerance.
        track.setFloat64(CString("gain"), 0.25 * i);
        CArrayX markers = context.createArray();
        markers += CNumber((SInt64) (i * 100));
        markers += CNumber((SInt64) (i * 100 + 1));
        // The markers are complete before they go into the track, and the track before it joins
        // the list. In memory a later change would still show, but a write archive keeps the
        // content as it was when set.
        track.setArray(CString("markers"), markers);
        tracks += track;
    }
    CArrayX matrix = context.createArray();
    for (UInt32 row = 0; row < 2; row++) {
        CArrayX cells = context.createArray();
        cells += CString("cell ") + CString(row);
        matrix += cells;
    }
    CDictionaryX options = context.createDictionary();
    options.setBool(CString("normalize"), true);
    options.setData(CString("state"), CData("\x01\x02\x03", 3));
    root.setArray(CString("tracks"), tracks);
    root.setArray(CString("matrix"), matrix);
    root.setDictionary(CString("options"), options);
    root.setUInt32(CString("version"), 2);
}

// ASSERT macros return from the enclosing function, so this one has to be void, and a failure ends
// the helper while the calling test goes on. Keys beyond the expected ones go unnoticed.
void sExpectSettings(const CDictionaryX& root)
{
    EXPECT_EQ(root.getUInt32(CString("version"), 0), 2u);
    CArrayX tracks = root.getArray(CString("tracks"));
    ASSERT_EQ(tracks.getCount(), 3u);
    ASSERT_EQ(tracks.getItemType(), CArrayX::kItemTypeDictionary);
    CDictionaryX last = tracks.getDictionaryAtIndex(2);
    EXPECT_TRUE(last.getString(CString("name"), CString::mEmpty) == CString("track 2"));
    EXPECT_EQ(last.getFloat64(CString("gain"), 0.0), 0.5);
    CArrayX markers = last.getArray(CString("markers"));
    ASSERT_EQ(markers.getCount(), 2u);
    EXPECT_EQ(markers.getNumberAtIndex(1).getSInt64(), 201);
    CArrayX matrix = root.getArray(CString("matrix"));
    ASSERT_EQ(matrix.getItemType(), CArrayX::kItemTypeArray);
    EXPECT_TRUE(matrix.getArrayAtIndex(1).getStringAtIndex(0) == CString("cell 1"));
    CDictionaryX options = root.getDictionary(CString("options"));
    EXPECT_TRUE(options.getBool(CString("normalize"), false));
    EXPECT_TRUE(options.getData(CString("state")) == CData("\x01\x02\x03", 3));
}

} // namespace

TEST(CDocumentContextTests, InMemoryContexts)
{
    CDocumentContext context;
    EXPECT_EQ(sKind(*context.getRootDictionary()), (OSType) 'CFDi');
    EXPECT_EQ(sKind(context.createArray()), (OSType) 'CFAr');
    EXPECT_EQ(sKind(context.createDictionary()), (OSType) 'CFDi');
    sWriteSettings(context);
    sExpectSettings(*context.getRootDictionary());
}

TEST(CDocumentContextTests, ACopiedRootSharesNothing)
{
    CDictionaryX nested;
    nested.setSInt32(CString("value"), 1);
    CDictionaryX original;
    original.setDictionary(CString("nested"), nested);

    // A context built from a dictionary copies the nested levels too, whereas copying a
    // CDictionaryX shares them; hence equal entries at different addresses.
    CDocumentContext context(original);
    EXPECT_TRUE(*context.getRootDictionary() == original);
    Host::CPropertyListDictionary* root = CDictionaryX::getCFDictionaryRef(*context.getRootDictionary());
    const Host::CPropertyListObject* stored = root->getObject(*CString("nested").getOSString());
    EXPECT_NE(stored, CDictionaryX::getCFDictionaryRef(original)->getObject(*CString("nested").getOSString()));
    // The original holds this same nested dictionary and changes with it, while the context keeps
    // the 1.
    nested.setSInt32(CString("value"), 2);
    EXPECT_EQ(context.getRootDictionary()->getDictionary(CString("nested")).getSInt32(CString("value"), 0), 1);
}

TEST(CDocumentContextTests, NestedRoundTripThroughAWriteArchive)
{
    for (UInt32 widthCode : {2u, 3u}) {
        CData data;
        {
            CWriteArchive archive(data, 0, widthCode);
            ASSERT_EQ(archive.open(), kNoError);
            CDocumentContext context(archive);
            // The context hands out the archive's own root, so entries set through it need no
            // transfer before close.
            EXPECT_EQ(context.getRootDictionary(), archive.getRootDictionary());
            EXPECT_EQ(sKind(context.createArray()), (OSType) 'ArAr');
            EXPECT_EQ(sKind(context.createDictionary()), (OSType) 'ArDi');
            sWriteSettings(context);
            ASSERT_EQ(archive.close(), kNoError);
        }

        CReadArchive archive(data);
        ASSERT_EQ(archive.open(), kNoError);
        CDocumentContext context(archive);
        EXPECT_EQ(context.getRootDictionary(), archive.getRootDictionary());
        EXPECT_EQ(sKind(context.createArray()), (OSType) 'CFAr');
        EXPECT_EQ(sKind(context.createDictionary()), (OSType) 'CFDi');
        sExpectSettings(*context.getRootDictionary());

        // The same tree read through the platform's reader, and converted into memory.
        sExpectSettings(CDictionaryX(data));
        // The change must bring along the entries read from the archive; the added key is one
        // sExpectSettings does not look at.
        CDictionaryX converted = *archive.getRootDictionary();
        converted.setBool(CString("changed"), true);
        sExpectSettings(converted);
    }
}

TEST(CDocumentContextTests, ContainersOfOtherKindsAreCopiedValueByValue)
{
    CData data;
    {
        CWriteArchive archive(data, 0, 2);
        ASSERT_EQ(archive.open(), kNoError);
        CDocumentContext memory;
        sWriteSettings(memory);
        CDictionaryX& root = *archive.getRootDictionary();
        // These containers come from a memory context, so the archive has to write their nested
        // values itself, and the same tree is expected back.
        root.addFrom(*memory.getRootDictionary());
        ASSERT_EQ(archive.close(), kNoError);
    }
    CReadArchive archive(data);
    ASSERT_EQ(archive.open(), kNoError);
    sExpectSettings(*archive.getRootDictionary());
}

TEST(CDocumentContextTests, AContainerSetAgainIsWrittenAgain)
{
    CData data;
    {
        CWriteArchive archive(data, 0, 1);
        ASSERT_EQ(archive.open(), kNoError);
        CDocumentContext context(archive);
        CDictionaryX nested = context.createDictionary();
        nested.setSInt32(CString("a"), 1);
        // "first" is written with "a" alone. Between in-memory dictionaries the later "b" would
        // show in it too, as stored containers are shared there.
        archive.getRootDictionary()->setDictionary(CString("first"), nested);
        nested.setSInt32(CString("b"), 2);
        archive.getRootDictionary()->setDictionary(CString("second"), nested);
        // A copy takes the references collected so far.
        CDictionaryX copy(nested);
        // The copy starts with "a" and "b", so "c" makes its count 3, while "first" stays at 1 and
        // "second" at 2.
        copy.setSInt32(CString("c"), 3);
        archive.getRootDictionary()->setDictionary(CString("third"), copy);
        ASSERT_EQ(archive.close(), kNoError);
    }
    CReadArchive archive(data);
    ASSERT_EQ(archive.open(), kNoError);
    EXPECT_EQ(archive.getRootDictionary()->getDictionary(CString("first")).getCount(), 1u);
    EXPECT_EQ(archive.getRootDictionary()->getDictionary(CString("second")).getCount(), 2u);
    EXPECT_EQ(archive.getRootDictionary()->getDictionary(CString("third")).getCount(), 3u);
}
