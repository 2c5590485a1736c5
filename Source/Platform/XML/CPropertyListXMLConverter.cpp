/*
 * Builds dictionaries and arrays from a property list while its XML is being read, without a node
 * tree in between. Every open node has one frame on a stack, which decides what its children mean,
 * and every open dict or array also has a container on a second stack. Scalars are stored when
 * their node ends, under the key read before them, and a finished container moves into its parent
 * or, if outermost, becomes the result. Callers must pair beginNode and endNode, with a root node
 * around everything. readDictionary does this for a file.
 */
#include "CPropertyListXMLConverter.h"

#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CNumber.h"
#include "CString.h"
#include "CXMLNode.h"
#include "CXMLStreamReader.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// What an open node is to the converter. Everything below an ignored node is ignored too, but
// still gets frames, so that begin and end calls stay matched.
enum EFrame : UInt8 { kFrameDocument, kFramePlist, kFrameDictionary, kFrameArray, kFrameKey, kFrameString,
        kFrameInteger, kFrameDate, kFrameIgnored };

// A hostile file may hold millions of unknown values: the log keeps the first ones.
constexpr UInt32 kMaximumLoggedValues = 100;
// Keys repeat in every record; distinct keys beyond this many are made anew each time.
constexpr size_t kMaximumCachedKeys = 4096;
// A dictionary is made at most this large ahead: one huge record must not size every small one after it.
constexpr UInt32 kMaximumDictionarySizeHint = 64;

struct SFrame {
    explicit SFrame(EFrame kind) : mKind(kind) {}

    EFrame mKind;
    // Goes up when a child ends. In a dictionary an even count means that the next child is a key,
    // an odd one that it is a value.
    UInt32 mChildCount = 0;
    // Key, string, integer and date frames: the text gathered; whether the first child was seen.
    std::string mText;
    bool mHasFirstChild = false;
};

// A dictionary or an array being filled; only the one it is exists.
struct SContainer {
    SContainer(bool isDictionary, UInt32 capacityHint) : mIsDictionary(isDictionary)
    {
        if (isDictionary)
            mDictionary.emplace(capacityHint);
        else
            mArray.emplace();
    }

    bool mIsDictionary;
    std::optional<CDictionaryX> mDictionary;
    std::optional<CArrayX> mArray;
    // The key under which the next value is stored; set when a key node ends, and unused in an
    // array.
    CString mKey;
};

CString sString(std::string_view utf8)
{
    return CString(utf8.data(), (SInt32) utf8.size(), CString::kEncodingUTF8);
}

// As CXMLNode::findChild compares names.
bool sIsNamed(std::string_view name, const char* wanted)
{
    // An ASCII name is compared by its bytes, without making a CString. A name with other bytes
    // takes the slower comparison, whose options may match what differs in bytes.
    if (std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char) c < 0x80; }))
        return name == wanted;

    return sString(name).equals(CString(wanted), CString::kCompareNonliteral | CString::kCompareLocalized);
}

} // namespace

struct CPropertyListXMLConverterInternals {
    explicit CPropertyListXMLConverterInternals(CPropertyListXMLConverter::ERoot root) : root(root) {}

    CString makeKey(const std::string& text);
    void log(const CString& message, std::string_view name);
    void beginValue(bool inDictionary, std::string_view name);
    void beginChild(UInt32 type, std::string_view name);
    void beginContainer(bool isDictionary);
    void storeIn(SContainer& parent, UInt32 itemType, const void* value, std::string_view name);
    void storeInParent(UInt32 itemType, const void* value, std::string_view name)
            { storeIn(containers.back(), itemType, value, name); }
    void endContainer();
    void endFrame(SFrame& frame);

    CPropertyListXMLConverter::ERoot root;
    std::vector<SFrame> frames;
    std::vector<SContainer> containers;
    // Converted keys by their UTF-8 text, so that a key found in thousands of records is converted
    // once.
    std::unordered_map<std::string, CString> keys;
    // By depth, the size of the last dictionary that ended there: records of a list are alike, and a dictionary
    // made large enough at once is not rebuilt as it grows.
    std::vector<UInt32> dictionarySizes;
    // The outermost container, kept when it ends.
    std::unique_ptr<SContainer> result;
    bool hasFoundPlist = false;
    bool hasFoundDictionary = false;
    UInt32 loggedCount = 0;
};

CString CPropertyListXMLConverterInternals::makeKey(const std::string& text)
{
    auto found = keys.find(text);
    if (found != keys.end())
        return found->second;
    CString key = sString(text);
    // A full cache keeps the keys it has and takes no new ones; those are still returned
    // correctly, just converted again at each use.
    if (keys.size() < kMaximumCachedKeys)
        keys.emplace(text, key);

    return key;
}

void CPropertyListXMLConverterInternals::log(const CString& message, std::string_view name)
{
    // The name is converted after the limit test, so values beyond the limit do not pay for it.
    if (loggedCount++ < kMaximumLoggedValues)
        CLogServices::logMessage(message + sString(name));
}

// Every branch pushes exactly one frame, which the value's endNode will pop. A container is opened
// together with its frame, since endFrame closes the two together.
void CPropertyListXMLConverterInternals::beginValue(bool inDictionary, std::string_view name)
{
    if (name == "string")
        frames.emplace_back(kFrameString);
    else if (name == "integer")
        frames.emplace_back(kFrameInteger);
    else if (name == "date")
        frames.emplace_back(kFrameDate);
    else if (name == "array") {
        frames.emplace_back(kFrameArray);
        beginContainer(false);
    } else if (name == "dict") {
        frames.emplace_back(kFrameDictionary);
        beginContainer(true);
    } else {
        // A boolean has its value in the element's name, so it is stored at the start and its node
        // is then ignored. In an array it counts as an unknown type and is logged.
        if (inDictionary && ((name == "true") || (name == "false")))
            containers.back().mDictionary->setBool(containers.back().mKey, name == "true");
        else
            log(inDictionary ? CString("converting dict node to dict: unknown value type: ") :
                    CString("converting array node to array: nknown value type: "), name);
        frames.emplace_back(kFrameIgnored);
    }
}

void CPropertyListXMLConverterInternals::beginChild(UInt32 type, std::string_view name)
{
    // This reference is invalid once frames grows, so each case must finish with the parent before
    // it pushes. For the same reason isDocument is copied to a local.
    SFrame& parent = frames.back();
    switch (parent.mKind) {
        case kFrameDocument:
        case kFramePlist: {
            bool isDocument = parent.mKind == kFrameDocument;
            bool& hasFound = isDocument ? hasFoundPlist : hasFoundDictionary;
            // The first child of the wanted name settles the search, whatever its type: if it is
            // no element it is ignored, and later ones are not tried.
            if (!hasFound && sIsNamed(name, isDocument ? "plist" : "dict")) {
                hasFound = true;
                if (type == CXMLNode::kTypeElement) {
                    frames.emplace_back(isDocument ? kFramePlist : kFrameDictionary);
                    if (!isDocument)
                        beginContainer(true);
                    return;
                }
            }
            frames.emplace_back(kFrameIgnored);
            return;
        }
        case kFrameDictionary:
            // The position decides, not the element's name: children 0, 2 and 4 are read as keys,
            // and 1, 3 and 5 as values.
            if ((parent.mChildCount % 2) == 0)
                frames.emplace_back(kFrameKey);
            else
                beginValue(true, name);
            return;
        case kFrameArray:
            beginValue(false, name);
            return;
        case kFrameString:
            // For a text node the name is the text itself. A string joins all its text children,
            // which may come in several pieces; the kinds below take just their first child.
            if (type == CXMLNode::kTypeText)
                parent.mText += name;
            frames.emplace_back(kFrameIgnored);
            return;
        case kFrameKey:
        case kFrameInteger:
        case kFrameDate:
            if (!parent.mHasFirstChild) {
                parent.mHasFirstChild = true;
                parent.mText = name;
            }
            frames.emplace_back(kFrameIgnored);
            return;
        default:
            frames.emplace_back(kFrameIgnored);
            return;
    }
}

void CPropertyListXMLConverterInternals::beginContainer(bool isDictionary)
{
    // In a list of records the root dictionary has depth 0, the array 1 and each record 2. After a
    // record with 12 entries has ended, the next one at depth 2 is made for 12. Arrays ignore the
    // hint.
    size_t depth = containers.size();
    containers.emplace_back(isDictionary, (depth < dictionarySizes.size()) ? dictionarySizes[depth] : 0);
}

// The value comes untyped, so itemType must name what it really points to: CString, CNumber or
// CArrayX, and CDictionaryX for any other code. The name serves the log alone.
void CPropertyListXMLConverterInternals::storeIn(SContainer& parent, UInt32 itemType, const void* value,
        std::string_view name)
{
    if (parent.mIsDictionary) {
        CDictionaryX& dictionary = *parent.mDictionary;
        switch (itemType) {
            case CArrayX::kItemTypeString:
                dictionary.setString(parent.mKey, *static_cast<const CString*>(value));
                break;
            case CArrayX::kItemTypeNumber:
                dictionary.setNumber(parent.mKey, *static_cast<const CNumber*>(value));
                break;
            case CArrayX::kItemTypeArray:
                dictionary.setArray(parent.mKey, *static_cast<const CArrayX*>(value));
                break;
            default:
                dictionary.setDictionary(parent.mKey, *static_cast<const CDictionaryX*>(value));
                break;
        }
        return;
    }
    CArrayX& array = *parent.mArray;
    // The first item fixes the type of an array. After a string, an integer is logged and left
    // out, and the later strings still go in.
    if ((array.getCount() > 0) && (array.getItemType() != (SInt32) itemType)) {
        log(CString("converting array node to array: value of another type: "), name);
        return;
    }
    switch (itemType) {
        case CArrayX::kItemTypeString: array += *static_cast<const CString*>(value); break;
        case CArrayX::kItemTypeNumber: array += *static_cast<const CNumber*>(value); break;
        case CArrayX::kItemTypeArray: array += *static_cast<const CArrayX*>(value); break;
        default: array += *static_cast<const CDictionaryX*>(value); break;
    }
}

// The parent takes the container itself, not a copy.
void CPropertyListXMLConverterInternals::endContainer()
{
    SContainer& container = containers.back();
    size_t depth = containers.size() - 1;
    if (container.mIsDictionary) {
        // Grows the list up to this depth and never shrinks it; levels that have held no
        // dictionary stay at 0, meaning no hint.
        dictionarySizes.resize(std::max(dictionarySizes.size(), depth + 1), 0);
        dictionarySizes[depth] = std::min(container.mDictionary->getCount(), kMaximumDictionarySizeHint);
    }
    // The references into containers hold because nothing is pushed here. The pop must come last:
    // until then the container being stored lives in the vector.
    if (depth == 0)
        result = std::make_unique<SContainer>(std::move(container));
    else if (container.mIsDictionary)
        storeIn(containers[depth - 1], CArrayX::kItemTypeDictionary, &*container.mDictionary, "dict");
    else
        storeIn(containers[depth - 1], CArrayX::kItemTypeArray, &*container.mArray, "array");
    containers.pop_back();
}

void CPropertyListXMLConverterInternals::endFrame(SFrame& frame)
{
    switch (frame.mKind) {
        case kFrameKey:
            // Set before the value node begins, so the value finds it in the container. A key
            // without a child gives an empty key and does not keep the previous one.
            containers.back().mKey = frame.mHasFirstChild ? makeKey(frame.mText) : CString();
            break;
        case kFrameString:
            // An empty string element leaves no entry in a dictionary and no item in an array. An
            // empty date, in contrast, is stored as an empty text.
            if (!frame.mText.empty()) {
                CString text = sString(frame.mText);
                storeInParent(CArrayX::kItemTypeString, &text, "string");
            }
            break;
        case kFrameDate: {
            CString text = sString(frame.mText);
            storeInParent(CArrayX::kItemTypeString, &text, "date");
            break;
        }
        case kFrameInteger: {
            // Reading as unsigned and then casting covers both signs: "-5" wraps to 2^64 - 5 and
            // becomes -5 again, and 18446744073709551615 becomes -1. Text without leading digits
            // gives 0.
            CNumber number((SInt64) std::strtoull(frame.mText.c_str(), nullptr, 10));
            storeInParent(CArrayX::kItemTypeNumber, &number, "integer");
            break;
        }
        case kFrameDictionary:
        case kFrameArray:
            endContainer();
            break;
        default:
            break;
    }
}

CPropertyListXMLConverter::CPropertyListXMLConverter(ERoot root) :
        mInternals(std::make_unique<CPropertyListXMLConverterInternals>(root))
{
}

CPropertyListXMLConverter::~CPropertyListXMLConverter() = default;

void CPropertyListXMLConverter::beginNode(UInt32 type, std::string_view name)
{
    CPropertyListXMLConverterInternals& internals = *mInternals;
    if (!internals.frames.empty()) {
        internals.beginChild(type, name);
        return;
    }
    // The first node becomes the root that the constructor asked for; its own type and name are
    // not looked at. With a dictionary or array root the caller starts at that node, with no plist
    // around it.
    switch (internals.root) {
        case kRootDocument: internals.frames.emplace_back(kFrameDocument); break;
        case kRootDictionary:
            internals.frames.emplace_back(kFrameDictionary);
            internals.beginContainer(true);
            break;
        default:
            internals.frames.emplace_back(kFrameArray);
            internals.beginContainer(false);
            break;
    }
}

void CPropertyListXMLConverter::endNode()
{
    CPropertyListXMLConverterInternals& internals = *mInternals;
    if (internals.frames.empty())
        return;
    // Taken off the stack before it is handled, so the parent is on top again when its child count
    // goes up. That happens after the value is stored, which keeps key and value positions right.
    SFrame frame = std::move(internals.frames.back());
    internals.frames.pop_back();
    internals.endFrame(frame);
    if (!internals.frames.empty())
        internals.frames.back().mChildCount++;
}

CDictionaryX CPropertyListXMLConverter::getDictionary() const
{
    // The result exists once the outermost container has ended. Before that, or when it is an
    // array, the caller gets an empty dictionary.
    const SContainer* result = mInternals->result.get();

    return ((result != nullptr) && result->mIsDictionary) ? *result->mDictionary : CDictionaryX();
}

CArrayX CPropertyListXMLConverter::getArray() const
{
    const SContainer* result = mInternals->result.get();

    return ((result != nullptr) && !result->mIsDictionary) ? *result->mArray : CArrayX();
}

CDictionaryX CPropertyListXMLConverter::readDictionary(CFileX& file, bool (*shouldStop)(void* userData),
        void* userData)
{
    UInt64 size = file.getSize();
    // Reading starts at the file's current position. A position at or beyond the end gives 0,
    // where the unsigned subtraction could wrap to a huge count.
    UInt64 remaining = (size > file.getPos()) ? size - file.getPos() : 0;
    CPropertyListXMLConverter converter(kRootDocument);
    // The document node is begun and ended by hand around the walk, so that the plist element has
    // a parent frame to be found in.
    converter.beginNode(CXMLNode::kTypeDocument, std::string_view());
    Host::CXMLStreamReader::EStep end = Host::CXMLStreamReader::walk([&](uint8_t* buffer, size_t count) -> long {
        // Asked before every read, so a long file can be given up between two buffers. A stop and
        // a failed read both return -1.
        if ((shouldStop != nullptr) && shouldStop(userData))
            return -1;
        // Cut to what is left of the file: with 100 bytes left, a request for 4096 reads 100, and
        // the next returns 0 without touching the file.
        count = (size_t) std::min<UInt64>(count, remaining);
        if ((count > 0) && (file.readData(buffer, count) != kNoError))
            return -1;
        remaining -= count;
        return (long) count;
    }, [&](Host::CXMLStreamReader::EStep step, Host::SXMLNode::EType type, std::string_view name,
            bool isEmptyElement) {
        if (step == Host::CXMLStreamReader::kNodeStart) {
            converter.beginNode(type, name);
            // Nodes that are not elements, and empty elements, are closed at once, because their
            // start is the one step that stands for them. Without this the frames would no longer
            // match the nesting.
            if ((type != Host::SXMLNode::kElement) || isEmptyElement)
                converter.endNode();
        } else
            converter.endNode();
    });
    // A walk that ended in any other way gives an empty dictionary and never a partly filled one.
    // The caller cannot tell this from a file that holds an empty dictionary.
    if (end != Host::CXMLStreamReader::kEnd)
        return CDictionaryX();
    converter.endNode();

    return converter.getDictionary();
}
