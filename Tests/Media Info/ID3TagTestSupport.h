// Tags for the ID3 tag tests: hand-built ID3v2 tags of every version, metadata holding every ID3 item, and the
// application object whose name the writers put into 'TENC'.

#pragma once

#include "CArray.h"
#include "CDictionaryX.h"
#include "CID3TagAttachedPicture.h"
#include "CID3TagDescribedValue.h"
#include "CMacOSApplication.h"
#include "CMetadataItem.h"
#include "CQFMetadataRegistry.h"
#include "ID3Tag.h"
#include "ID3TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>

// One frame without its header. The ID is written as it is, so it needs three characters for
// version 2 and four for versions 3 and 4.
struct SID3TestFrame {
    std::string mID;
    std::string mData;
};

// A tag of the major version (2, 3 or 4) with each frame's header in that version's form.
inline CData sMakeID3v2Tag(UInt8 majorVersion, const std::vector<SID3TestFrame>& frames, UInt32 padding = 0)
{
    std::string body;
    for (const SID3TestFrame& frame : frames) {
        UInt32 size = (UInt32) frame.mData.size();
        body += frame.mID;
        // Version 2 has a three-byte size, version 3 four full bytes, version 4 four bytes of
        // seven bits each; the two zeros after the longer sizes are the flags. A frame of 300
        // bytes gives 00 01 2C, 00 00 01 2C and 00 00 02 2C.
        if (majorVersion == 2)
            body += {(char) (size >> 16), (char) (size >> 8), (char) size};
        else if (majorVersion == 3)
            body += {(char) (size >> 24), (char) (size >> 16), (char) (size >> 8), (char) size, 0, 0};
        else
            body += {(char) ((size >> 21) & 0x7F), (char) ((size >> 14) & 0x7F), (char) ((size >> 7) & 0x7F),
                    (char) (size & 0x7F), 0, 0};
        body += frame.mData;
    }
    body += std::string(padding, '\0');
    // Taken after the padding is added, as the tag size counts it but not the ten header bytes.
    // The tag size has seven bits a byte in every version.
    UInt32 size = (UInt32) body.size();
    std::string header = {'I', 'D', '3', (char) majorVersion, 0, 0, (char) ((size >> 21) & 0x7F),
            (char) ((size >> 14) & 0x7F), (char) ((size >> 7) & 0x7F), (char) (size & 0x7F)};

    return sID3Bytes(header + body);
}

inline TPtrArray<const CMetadataItem*> sGetID3Items()
{
    return CQFMetadataRegistry::sGetShared()->getItemsOfFamily('ID3 ', 0, 0);
}

inline CID3TagAttachedPicture sMakeID3TestPicture()
{
    // The loop wraps round after 255, so the image holds every byte value, zeros included, and at
    // 304 bytes its size does not fit in one byte.
    std::string image = "\xFF\xD8\xFF\xE0";
    for (int i = 0; i < 300; i++)
        image += (char) i;
    return CID3TagAttachedPicture('JPEG', sID3Bytes(image), 3, sID3Text("Front"));
}

// A value for every ID3 item: non-Latin-1 texts, URLs, numbers, raw frame data and the structured frames.
inline void sFillWithEveryID3Item(CMetadataValueStorage& metadata)
{
    TPtrArray<const CMetadataItem*> items = sGetID3Items();
    for (UInt32 i = 0; i < items.getCount(); i++) {
        UInt32 itemID = items[i]->getItemID();
        CString code(itemID, CString::EOSTypeForm::kUnquoted);
        switch (items[i]->getValueTypeID()) {
            case 'Strn':
                // The first letter of the ID decides: a W item gets a URL, any other one of two
                // texts outside Latin-1. The item's code is part of the value, so a value that
                // ends up under the wrong item can be noticed.
                if ((itemID >> 24) == 'W')
                    metadata.setString(itemID, CString("https://example.org/") + code);
                else
                    metadata.setString(itemID, code + sID3Text((i % 2) ? " Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83" :
                            " \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"));
                break;
            case 'SI32': metadata.setSInt32(itemID, (SInt32) (1000 + i)); break;
            case 'UI32': metadata.setUInt32(itemID, 2004); break;
            // The length is given because the text starts with a zero byte, where a C string would
            // end.
            case 'ID3D': metadata.setData(itemID, sID3Bytes(std::string("\x00raw ", 5) + code.getCString().getBytes()));
                break;
            default: break;
        }
    }
    // These follow the loop so that they replace its general values for the same items.
    metadata.setString('TRCK', sID3Text("3/12"));
    metadata.setString('TCON', sID3Text("(17)"));
    metadata.setString('TMED', sID3Text("(CD/A)"));
    CID3TagComments(sID3Text("deu"), sID3Text("Mood"), sID3Text("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"))
            .setInMetadataValueStorages(&metadata);
    CID3TagUserDefinedText(sID3Text("key"), sID3Text("value")).setInMetadataValueStorages(&metadata);
    CID3TagUserDefinedURL(sID3Text("site"), sID3Text("https://example.org/")).setInMetadataValueStorages(&metadata);
    sMakeID3TestPicture().setInMetadataValueStorages(&metadata);
}

// The writers name the application in 'TENC'.
class CID3TagTestsBase : public testing::Test {
protected:
    // One application lives for a whole suite; getEncoderName() uses it without a check and so
    // works only between these two calls.
    static void SetUpTestSuite() { sApplication = new CMacOSApplication(); }
    static void TearDownTestSuite()
    {
        delete sApplication;
        sApplication = nullptr;
    }
    static CString getEncoderName() { return sApplication->getApplicationNameAndVersion(); }

    static inline CMacOSApplication* sApplication = nullptr;
};

// Every reader of tag and frame bytes over the same bytes; under AddressSanitizer nothing may read outside them.
inline void sParseEverything(const CData& bytes)
{
    // Results are thrown away, as the point is the reading itself. The two tag parsers run first
    // because the picture is then read from the metadata they were given, and the bytes are tried
    // in all three picture layouts whatever version they came from.
    CFileBackedMetadata metadata(bytes);
    sParseID3v2TagData(bytes, metadata, 0);
    sParseID3v1TagData(bytes, metadata);
    CID3TagAttachedPicture::sGetFromMetadataValueProvider(metadata);
    for (UInt32 versionIndex = 0; versionIndex < 3; versionIndex++)
        CID3TagAttachedPicture(bytes, versionIndex);
    CID3TagComments(bytes).getFrameData();
    CID3TagUserDefinedText(bytes).getFrameData();
    CID3TagUserDefinedURL(bytes).getFrameData();
}

// Bit flips, bytes set to 00, 7F, 80 or FF, overwritten size fields and truncation, from a fixed seed.
inline void sFuzzID3Parsers(const std::vector<std::string>& seeds, UInt32 rounds)
{
    // The fixed seed and the plain remainders, without a library distribution, give the same
    // changes on every run.
    std::mt19937 random(20261217);
    for (UInt32 round = 0; round < rounds; round++) {
        // seeds must not be empty, since the remainder by its size would divide by zero.
        std::string bytes = seeds[round % seeds.size()];
        UInt32 mutations = 1 + random() % 8;
        // A cut at position 0 leaves no bytes, and the next pass would then take a remainder by
        // zero; hence the check for empty.
        for (UInt32 i = 0; (i < mutations) && !bytes.empty(); i++) {
            size_t position = random() % bytes.size();
            switch (random() % 5) {
                case 0: bytes[position] ^= (char) (1 << (random() % 8)); break;
                case 1: {
                    static const char sValues[] = {0x00, 0x7F, (char) 0x80, (char) 0xFF};
                    bytes[position] = sValues[random() % 4];
                    break;
                }
                case 2:
                    for (size_t j = position; j < std::min(bytes.size(), position + 4); j++)
                        bytes[j] = (char) random();
                    break;
                case 3: bytes.resize(position); break;
                default: bytes[position] = (char) random(); break;
            }
        }
        sParseEverything(sID3Bytes(bytes));
    }
}
