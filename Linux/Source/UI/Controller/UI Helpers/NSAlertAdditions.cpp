/*
 * Turns alert texts into an SAlertRequest and hands it to AlertService. The application-modal and
 * the sheet functions alike fill a fresh request through setupWithAlertStyle; the strings-table
 * variants first look up their keys and then take the same route, so replacements and buttons are
 * treated the same either way. Showing ends in sRunAppModal, which returns the bare button index,
 * or in sBeginSheet, which reports the index offset by kFirstButtonResponse. No state is kept
 * between calls.
 */
#include "NSAlertAdditions.h"

#include "StringsTable.h"

namespace {

// Each result feeds the next replacement, so the order of the list counts: A to B followed by B to
// C turns "A" into "C", while the reverse order leaves "B".
CString sApplying(const NSAlertAdditions::Replacements& replacements, CString text)
{
    for (const SAlertTextReplacement& replacement : replacements)
        text = text.replacingSubStrings(replacement.mToBeReplacedString, replacement.mReplacementString);
    return text;
}

// The index goes back as the service gave it, without the 1000 that the sheet route adds. A caller
// with no interest in the check box passes null.
int sRunAppModal(const SAlertRequest& alert, bool* outSuppressionButtonOn)
{
    SAlertAnswer answer = AlertService::getCurrent().runAppModal(alert);
    if (outSuppressionButtonOn != nullptr)
        *outSuppressionButtonOn = answer.mIsSuppressionOn;

    return answer.mButtonIndex;
}

void sBeginSheet(const SAlertRequest& alert, QWidget* window, NSAlertAdditions::CompletionProc completionProc)
{
    // The lambda holds its own copy of completionProc, so the sheet can be answered after this
    // function has returned. Index 2 is reported as 1002.
    AlertService::getCurrent().beginSheet(alert, window, [completionProc](const SAlertAnswer& answer) {
        completionProc(NSAlertAdditions::kFirstButtonResponse + answer.mButtonIndex, answer.mIsSuppressionOn);
    });
}

} // namespace

// Empty pieces are kept: "OK,,Cancel" gives three titles, the middle one empty. The result has at
// least one entry, since an empty text gives one empty title.
std::vector<CString> NSAlertAdditions::splitButtonTitles(const CString& titles)
{
    std::string text = titles.getCString().getBytes();
    std::vector<CString> split;
    size_t start = 0;
    // For "OK,Cancel" the comma is found at 2, the piece is characters 0 to 1, and the search goes
    // on from 3.
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        split.emplace_back(text.substr(start, comma - start).c_str());
        start = comma + 1;
    }
    // The rest after the last comma, or the whole text if there was none. After a trailing comma,
    // start equals the length, which substr accepts and answers with an empty title.
    split.emplace_back(text.substr(start).c_str());

    return split;
}

// The replacements reach the message and the informative text, not the button titles or the check
// box's title.
void NSAlertAdditions::setupWithAlertStyle(SAlertRequest& alert, SAlertRequest::EStyle style,
        const CString& messageText, const CString& informativeText, const std::vector<CString>& buttonTitles,
        const TOptional<CString>& suppressionButtonTitle, const Replacements& replacements)
{
    alert.mStyle = style;
    // Appended, not assigned: buttons already in the request stay in front and shift the indexes
    // of these.
    alert.mButtonTitles.insert(alert.mButtonTitles.end(), buttonTitles.begin(), buttonTitles.end());
    // Later entries act on text that earlier ones put in, message and informative text alike.
    alert.mMessageText = sApplying(replacements, messageText);
    alert.mInformativeText = sApplying(replacements, informativeText);
    // Without a title, whatever the request already holds stays.
    if (suppressionButtonTitle.hasValue())
        alert.mSuppressionButtonTitle = suppressionButtonTitle;
}

// Replacements act on the looked-up texts, not on the keys.
void NSAlertAdditions::setupWithAlertStyleStringsTable(SAlertRequest& alert, SAlertRequest::EStyle style,
        const CString& stringsTable, const std::string& bundle, const CString& messageTextKey,
        const CString& informativeTextKey, const CString& buttonTitlesArrayStringKey,
        const TOptional<CString>& suppressionButtonTitleKey, const Replacements& replacements)
{
    const StringsTable& table = StringsTable::get(stringsTable.getCString().getBytes(), bundle);
    TOptional<CString> suppressionTitle;
    // Looked up only when a key was given, so that a missing key stays a missing title and not an
    // empty one.
    if (suppressionButtonTitleKey.hasValue())
        suppressionTitle = table.getString(*suppressionButtonTitleKey);
    setupWithAlertStyle(alert, style, table.getString(messageTextKey), table.getString(informativeTextKey),
            splitButtonTitles(table.getString(buttonTitlesArrayStringKey)), suppressionTitle, replacements);
}

// The request starts out fresh here, so the returned index counts in the order of buttonTitles.
int NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndex(SAlertRequest::EStyle style,
        const CString& messageText, const CString& informativeText, const std::vector<CString>& buttonTitles,
        const TOptional<CString>& suppressionButtonTitle, const Replacements& replacements,
        bool* outSuppressionButtonOn)
{
    SAlertRequest alert;
    setupWithAlertStyle(alert, style, messageText, informativeText, buttonTitles, suppressionButtonTitle,
            replacements);
    return sRunAppModal(alert, outSuppressionButtonOn);
}

// The returned index follows the order of the titles in the table's comma-separated value, so
// reordering that value changes what callers get.
int NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(
        SAlertRequest::EStyle style, const CString& stringsTable, const std::string& bundle,
        const CString& messageTextKey, const CString& informativeTextKey, const CString& buttonTitlesArrayStringKey,
        const TOptional<CString>& suppressionButtonTitleKey, const Replacements& replacements,
        bool* outSuppressionButtonOn)
{
    SAlertRequest alert;
    setupWithAlertStyleStringsTable(alert, style, stringsTable, bundle, messageTextKey, informativeTextKey,
            buttonTitlesArrayStringKey, suppressionButtonTitleKey, replacements);
    return sRunAppModal(alert, outSuppressionButtonOn);
}

// The outcome reaches the caller through completionProc alone; nothing is returned here.
void NSAlertAdditions::showWindowModalAlertStyle(SAlertRequest::EStyle style, const CString& messageText,
        const CString& informativeText, const std::vector<CString>& buttonTitles,
        const TOptional<CString>& suppressionButtonTitle, const Replacements& replacements, QWidget* window,
        CompletionProc completionProc)
{
    SAlertRequest alert;
    setupWithAlertStyle(alert, style, messageText, informativeText, buttonTitles, suppressionButtonTitle,
            replacements);
    sBeginSheet(alert, window, std::move(completionProc));
}

// With the table value "Yes,No", a click on No reaches completionProc as 1001.
void NSAlertAdditions::showWindowModalAlertStyleWithStringsTable(SAlertRequest::EStyle style,
        const CString& stringsTable, const std::string& bundle, const CString& messageTextKey,
        const CString& informativeTextKey, const CString& buttonTitlesArrayStringKey,
        const TOptional<CString>& suppressionButtonTitleKey, const Replacements& replacements, QWidget* window,
        CompletionProc completionProc)
{
    SAlertRequest alert;
    setupWithAlertStyleStringsTable(alert, style, stringsTable, bundle, messageTextKey, informativeTextKey,
            buttonTitlesArrayStringKey, suppressionButtonTitleKey, replacements);
    sBeginSheet(alert, window, std::move(completionProc));
}
