/*
 * Turns a stream's "NAME=value" comments into metadata strings and reports the names it could not
 * place. sReadComments asks the callback for one comment at a time, splits it at the first "=" and
 * looks the upper-cased name up in the table. A match is stored under the item ID of its field.
 * Other names gather in an SUnknownComments, which is logged once after the loop.
 */
#include "CVorbisCommentReader.h"

#include "CLogServices.h"
#include "CMetadataValueStorage.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Distinct unknown names shown on the log line.
constexpr size_t kLoggedNameCount = 8;

struct SUnknownComments {
    void add(const CString& name, const CString& value)
    {
        // Counted before the early returns, so the total also covers repeated names and those past
        // the eighth.
        mCount++;
        if (mShown.size() >= kLoggedNameCount)
            return;
        for (const auto& shown : mShown)
            if (shown.first == name)
                return;
        mShown.emplace_back(name, value);
    }

    void log(const char* codecName) const
    {
        if (mCount == 0)
            return;
        CString line = CString(codecName) + CString(" - Unknown metadata: ");
        for (size_t index = 0; index < mShown.size(); index++)
            line += ((index > 0) ? CString(", \"") : CString("\"")) +
                    CLogServices::getValueText(mShown[index].first) + CString("\": \"") +
                    CLogServices::getValueText(mShown[index].second) + CString("\"");
        if (mCount > 1)
            line += CString::make(" (%u unknown comments)", mCount);
        CLogServices::logMessage(line);
    }

    UInt32 mCount = 0;
    std::vector<std::pair<CString, CString>> mShown;
};

}

void CVorbisCommentReader::sReadComments(const char* codecName, std::span<const SVorbisCommentField> fields,
                                         UInt32 count, const std::function<std::string_view(UInt32 index)>& getComment,
                                         CMetadataValueStorage& metadata)
{
    // Built in the order of the fields, so a match's index here is also its index in fields. Table
    // names must be upper case, because the comment's name is upper-cased before the comparison.
    std::vector<CString> names;
    for (const SVorbisCommentField& field : fields)
        names.emplace_back(field.mName);
    SUnknownComments unknown;
    for (UInt32 index = 0; index < count; index++) {
        // An empty comment may come without any bytes at all.
        std::string_view comment = getComment(index);
        size_t separator = comment.empty() ? std::string_view::npos : comment.find('=');
        if ((separator == std::string_view::npos) || (separator + 1 == comment.size()))
            continue;
        // "TITLE=a=b" has its separator at 5 and 9 bytes in all, so the value is the last 3 bytes,
        // "a=b".
        CString value(comment.data() + separator + 1, (SInt32) (comment.size() - separator - 1));
        if (value.isEmpty())
            continue;

        CString name = CString(comment.data(), (SInt32) separator).uppercased();
        auto known = std::find(names.begin(), names.end(), name);
        if (known != names.end())
            metadata.setString(fields[(size_t) (known - names.begin())].mItemID, value);
        else
            unknown.add(name, value);
    }
    unknown.log(codecName);
}
