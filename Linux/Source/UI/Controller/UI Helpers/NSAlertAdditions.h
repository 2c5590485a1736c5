// Alerts from texts given directly or looked up by key in a strings table: placeholders replaced, buttons in the
// given order, an optional suppression check box, shown application-modal (the clicked button's index comes back)
// or as a sheet on a window (the completion gets the modal response, 1000 + the index, and the check box's state).
// A table holds all button titles of one alert under one key, separated by single commas (no blanks trimmed).
// Shown through AlertService::getCurrent(). Main thread.

#pragma once

#include "AlertService.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

struct SAlertTextReplacement {
    // Literal, case-sensitive, every occurrence.
    CString mToBeReplacedString;
    CString mReplacementString;
};

namespace NSAlertAdditions {

using Replacements = std::vector<SAlertTextReplacement>;
using CompletionProc = std::function<void(int modalResponse, bool isSuppressionOn)>;

constexpr int kFirstButtonResponse = 1000;

// The bundle is a folder of resources (StringsTable); empty for the application's own.
int showAppModalAlertStyleAndReturnButtonClickedIndex(SAlertRequest::EStyle style, const CString& messageText,
        const CString& informativeText, const std::vector<CString>& buttonTitles,
        const TOptional<CString>& suppressionButtonTitle, const Replacements& replacements,
        bool* outSuppressionButtonOn);
int showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(SAlertRequest::EStyle style,
        const CString& stringsTable, const std::string& bundle, const CString& messageTextKey,
        const CString& informativeTextKey, const CString& buttonTitlesArrayStringKey,
        const TOptional<CString>& suppressionButtonTitleKey, const Replacements& replacements,
        bool* outSuppressionButtonOn);

void showWindowModalAlertStyle(SAlertRequest::EStyle style, const CString& messageText,
        const CString& informativeText, const std::vector<CString>& buttonTitles,
        const TOptional<CString>& suppressionButtonTitle, const Replacements& replacements, QWidget* window,
        CompletionProc completionProc);
void showWindowModalAlertStyleWithStringsTable(SAlertRequest::EStyle style, const CString& stringsTable,
        const std::string& bundle, const CString& messageTextKey, const CString& informativeTextKey,
        const CString& buttonTitlesArrayStringKey, const TOptional<CString>& suppressionButtonTitleKey,
        const Replacements& replacements, QWidget* window, CompletionProc completionProc);

void setupWithAlertStyle(SAlertRequest& alert, SAlertRequest::EStyle style, const CString& messageText,
        const CString& informativeText, const std::vector<CString>& buttonTitles,
        const TOptional<CString>& suppressionButtonTitle, const Replacements& replacements);
void setupWithAlertStyleStringsTable(SAlertRequest& alert, SAlertRequest::EStyle style,
        const CString& stringsTable, const std::string& bundle, const CString& messageTextKey,
        const CString& informativeTextKey, const CString& buttonTitlesArrayStringKey,
        const TOptional<CString>& suppressionButtonTitleKey, const Replacements& replacements);

// The titles of a table's value: split at every comma.
std::vector<CString> splitButtonTitles(const CString& titles);

} // namespace NSAlertAdditions
