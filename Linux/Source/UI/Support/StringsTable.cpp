/*
 * Loads strings tables from files, parses them and answers texts by key. get finds or builds a
 * table in a cache shared by the program; the constructor cuts the bytes at the first invalid
 * UTF-8 or at the size limit and lets CStringsReader walk them entry by entry. After that a
 * table's entries no longer change, and only the notes on missing keys are written, under locks of
 * their own.
 */
#include "StringsTable.h"

#include "CLogServices.h"
#include "CString.h"
#include "Resources.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace {

// The offset of the first byte that is not part of well-formed UTF-8, or the size.
size_t sValidUTF8Length(const std::string& bytes)
{
    size_t index = 0;
    while (index < bytes.size()) {
        auto byte = (unsigned char) bytes[index];
        // The lead byte's high bits give the sequence's length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        size_t length = (byte < 0x80) ? 1 : ((byte >> 5) == 0x6) ? 2 : ((byte >> 4) == 0xE) ? 3 :
                ((byte >> 3) == 0x1E) ? 4 : 0;
        if ((length == 0) || (index + length > bytes.size()))
            return index;
        // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        UInt32 codePoint = (length == 1) ? byte : (byte & (0x7F >> length));
        for (size_t i = 1; i < length; i++) {
            auto next = (unsigned char) bytes[index + i];
            if ((next >> 6) != 0x2)
                return index;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // The smallest code point each length may carry, indexed by length. It refuses overlong
        // forms: C0 80 decodes to 0, below 0x80.
        static const UInt32 sSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if ((codePoint < sSmallest[length]) || (codePoint > 0x10FFFF) || ((codePoint >= 0xD800) && (codePoint <= 0xDFFF)))
            return index;
        index += length;
    }

    return index;
}

void sAppendUTF8(std::string& text, UInt32 codePoint)
{
    // U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3 A9.
    if (codePoint < 0x80) {
        text += (char) codePoint;
    } else if (codePoint < 0x800) {
        text += (char) (0xC0 | (codePoint >> 6));
        text += (char) (0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += (char) (0xE0 | (codePoint >> 12));
        text += (char) (0x80 | ((codePoint >> 6) & 0x3F));
        text += (char) (0x80 | (codePoint & 0x3F));
    } else {
        text += (char) (0xF0 | (codePoint >> 18));
        text += (char) (0x80 | ((codePoint >> 12) & 0x3F));
        text += (char) (0x80 | ((codePoint >> 6) & 0x3F));
        text += (char) (0x80 | (codePoint & 0x3F));
    }
}

// Reads one table text at a time; every step answers false at a fault, with the reason.
class CStringsReader {
public:
    // Only a reference to the bytes is kept, so they must outlive the reader. The end may lie
    // before the end of the bytes, but not after it.
    CStringsReader(const std::string& bytes, size_t end) : mBytes(bytes), mEnd(end) {}

    // Moves past blanks as it looks. A fault is not the end: the caller goes on to its next read,
    // which fails and leaves the first fault in place.
    bool isAtEnd() { return !skipSpaceAndComments() && (mFault == nullptr); }
    UInt32 getLine() const { return mLine; }
    bool isPastEnd() const { return mIndex >= mEnd; }
    const char* getFault() const { return mFault; }

    // Past blanks and comments; false at the end or at a fault.
    bool skipSpaceAndComments()
    {
        while (mIndex < mEnd) {
            char c = mBytes[mIndex];
            if (c == '\n') {
                mLine++;
                mIndex++;
            } else if ((c == ' ') || (c == '\t') || (c == '\r')) {
                mIndex++;
            } else if (mBytes.compare(mIndex, 2, "//") == 0) {
                // Stops on the line break without taking it, so that the branch above counts the
                // line.
                while ((mIndex < mEnd) && (mBytes[mIndex] != '\n'))
                    mIndex++;
            } else if (mBytes.compare(mIndex, 2, "/*") == 0) {
                size_t close = mBytes.find("*/", mIndex + 2);
                // A comment that closes only after the end counts as unterminated. The line is not
                // advanced, so the fault names the one where the comment opens.
                if ((close == std::string::npos) || (close + 2 > mEnd))
                    return fail("unterminated comment");
                countLines(mIndex, close + 2);
                mIndex = close + 2;
            } else {
                return true;
            }
        }

        return false;
    }

    bool expect(char c)
    {
        if (!skipSpaceAndComments() || (mBytes[mIndex] != c))
            return fail((c == ';') ? "expected \";\"" : "expected \"=\"");
        mIndex++;
        return true;
    }

    // Skips blanks but leaves the character itself for expect to take.
    bool peek(char c) { return skipSpaceAndComments() && (mBytes[mIndex] == c); }

    bool readQuoted(std::string& text)
    {
        if (!skipSpaceAndComments() || (mBytes[mIndex] != '"'))
            return fail("expected a quoted text");
        text.clear();
        // Each round ends on the last character it used, and the loop's step moves on. Line breaks
        // inside a text are allowed and counted.
        for (mIndex++; mIndex < mEnd; mIndex++) {
            char c = mBytes[mIndex];
            if (c == '"') {
                mIndex++;
                return true;
            }
            if (c == '\n')
                mLine++;
            if (c != '\\') {
                text += c;
            } else if (!readEscape(text)) {
                return false;
            }
        }

        return fail("unterminated text");
    }

private:
    bool readEscape(std::string& text)
    {
        if (++mIndex >= mEnd)
            return fail("unterminated text");
        char c = mBytes[mIndex];
        switch (c) {
            case 'n': text += '\n'; return true;
            case 'r': text += '\r'; return true;
            case 't': text += '\t'; return true;
            case 'u':
            case 'U': {
                UInt32 codePoint = 0;
                for (int i = 0; i < 4; i++) {
                    // Looks one ahead, so the index ends on the fourth digit as readQuoted's loop
                    // needs. The end of the input gives 0, which is no digit and fails. "00e9"
                    // builds up 0, 0, 0xE, 0xE9.
                    char digit = ((mIndex + 1) < mEnd) ? mBytes[mIndex + 1] : 0;
                    int value = ((digit >= '0') && (digit <= '9')) ? (digit - '0') :
                            ((digit >= 'a') && (digit <= 'f')) ? (digit - 'a' + 10) :
                            ((digit >= 'A') && (digit <= 'F')) ? (digit - 'A' + 10) : -1;
                    if (value < 0)
                        return fail("bad \\u escape");
                    codePoint = (codePoint << 4) | (UInt32) value;
                    mIndex++;
                }
                // A lone surrogate is no character.
                if ((codePoint >= 0xD800) && (codePoint <= 0xDFFF))
                    return fail("bad \\u escape");
                sAppendUTF8(text, codePoint);
                return true;
            }
            default:
                // \" \\ and any other character stand for themselves.
                if (c == '\n')
                    mLine++;
                text += c;
                return true;
        }
    }

    void countLines(size_t from, size_t to)
    {
        for (size_t i = from; i < to; i++)
            mLine += (mBytes[i] == '\n') ? 1 : 0;
    }

    bool fail(const char* what)
    {
        // The first fault wins; the failures that follow from it do not hide the cause.
        if (mFault == nullptr)
            mFault = what;
        return false;
    }

    const std::string& mBytes;
    size_t mEnd;
    size_t mIndex = 0;
    UInt32 mLine = 1;
    const char* mFault = nullptr;
};

struct SLoadedTables {
    std::mutex mLock;
    // Held by pointer because a table has a mutex and cannot be moved. Tables are not removed, so
    // the references get hands out stay valid.
    std::map<std::string, std::unique_ptr<StringsTable>> mTables;
};

SLoadedTables& sLoadedTables()
{
    static SLoadedTables sTables;
    return sTables;
}

// One lock for the list that all shipped tables add to; each table's own lock guards only its own
// keys.
std::mutex& sMissingShippedLock()
{
    static std::mutex sLock;
    return sLock;
}

std::vector<std::string>& sMissingShippedKeys()
{
    static std::vector<std::string> sKeys;
    return sKeys;
}

} // namespace

StringsTable::StringsTable(const std::string& bytes, const std::string& name, bool isShipped) :
        mName(name), mIsShipped(isShipped)
{
    parse(bytes);
}

void StringsTable::parse(const std::string& bytes)
{
    // A byte order mark is no part of the first key.
    std::string text = bytes.substr((bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) ? 3 : 0);
    size_t end = std::min(sValidUTF8Length(text), kMaximumSize);
    CStringsReader reader(text, end);
    std::string key;
    std::string value;
    while (!reader.isAtEnd()) {
        if (!reader.readQuoted(key))
            break;
        // "key"; alone stands for itself.
        if (reader.peek(';'))
            value = key;
        else if (!reader.expect('=') || !reader.readQuoted(value))
            break;
        // An entry is stored only once its ";" is read, so a damaged one is dropped whole. Of two
        // entries with the same key the later one wins.
        if (!reader.expect(';'))
            break;
        mEntries[key] = value;
    }
    // Where reading stopped at the cut, the cut is the fault.
    bool isCut = (end < text.size()) && (reader.getFault() == nullptr || reader.isPastEnd());
    // A bad byte inside a value makes the reader run to the cut and report an unterminated text;
    // the cut's own reason is logged instead.
    if (isCut)
        fault(reader.getLine(), (end == kMaximumSize) ? "table too large" : "invalid UTF-8");
    else if (reader.getFault() != nullptr)
        fault(reader.getLine(), reader.getFault());
}

void StringsTable::fault(UInt32 line, const char* what)
{
    mFaultLine = line;
    CLogServices::logErrorText(CString(("strings table \"" + mName + "\" line " + std::to_string(line) + ": " + what +
            "; the entries after it are ignored").c_str()));
}

const StringsTable& StringsTable::get(const std::string& unit, const std::string& bundle)
{
    SLoadedTables& tables = sLoadedTables();
    // Held through reading and parsing, so a table is loaded once while other threads wait.
    // Nothing called from here may call get again, as the mutex is not recursive.
    std::lock_guard<std::mutex> guard(tables.mLock);
    // The line break keeps pairs apart that would otherwise join to the same text, such as "a"
    // with "bc" and "ab" with "c".
    std::string identity = bundle + "\n" + unit;
    auto found = tables.mTables.find(identity);
    if (found != tables.mTables.end())
        return *found->second;

    std::string relative = "Strings/" + unit + ".strings";
    std::string path;
    if (bundle.empty())
        path = Resources::getPath(relative, nullptr);
    else
        path = bundle + "/" + relative;
    std::ifstream stream(path, std::ios::binary);
    // The empty table is cached like any other, so a file that appears later is not picked up.
    if (!stream)
        CLogServices::logErrorText(CString(("missing strings table \"" + unit + "\"").c_str()));
    std::string bytes;
    if (stream) {
        // One byte past the limit is enough to know that it was passed.
        bytes.resize(kMaximumSize + 1);
        stream.read(bytes.data(), (std::streamsize) bytes.size());
        // Trims the buffer to what was read; a shorter file would otherwise end in zero bytes.
        bytes.resize((size_t) stream.gcount());
    }
    auto table = std::make_unique<StringsTable>(bytes, unit, bundle.empty());

    return *tables.mTables.emplace(identity, std::move(table)).first->second;
}

CString StringsTable::getLocalizedString(const CString& unit, const CString& key, const std::string& bundle)
{
    return get(unit.getCString().getBytes(), bundle).getString(key);
}

std::string StringsTable::getString(const std::string& key) const
{
    // Needs no lock, since the entries are written only during construction.
    auto found = mEntries.find(key);
    if (found != mEntries.end())
        return found->second;

    std::lock_guard<std::mutex> guard(mMissingLock);
    // insert reports true only for a key not noted before, which keeps the log and the shipped
    // list to one line per key and table.
    if (mMissingKeys.insert(key).second) {
        CLogServices::logErrorText(CString(("strings table \"" + mName + "\" has no key \"" + key + "\"").c_str()));
        if (mIsShipped) {
            // Taken while the table's own lock is held. Keep that order: getMissingShippedKeys
            // takes this lock alone, so the two cannot block each other.
            std::lock_guard<std::mutex> shippedGuard(sMissingShippedLock());
            sMissingShippedKeys().push_back(mName + ": " + key);
        }
    }

    return key;
}

CString StringsTable::getString(const CString& key) const
{
    return CString(getString(std::string(key.getCString().getBytes())).c_str());
}

std::vector<std::string> StringsTable::getMissingShippedKeys()
{
    std::lock_guard<std::mutex> guard(sMissingShippedLock());
    // The copy is made before the guard lets go.
    return sMissingShippedKeys();
}
