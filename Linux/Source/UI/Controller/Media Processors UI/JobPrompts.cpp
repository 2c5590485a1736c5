/*
 * Turns one row of a job's prompt table into an alert, or a folder request into an open panel, and
 * hands the user's response back through a callback. ask builds the texts from the row and the
 * strings table, and getAnswer maps the pressed button to the operation and value the job
 * understands. When there is a window, ask and chooseFolder both pass through whenWindowFree, so
 * the reply may come long after the call returned. Without a window the reply runs before the call
 * returns.
 */
#include "JobPrompts.h"

#include "CFolderX.h"
#include "CLogServices.h"
#include "FilePanels.h"
#include "NSAlertAdditions.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// How often a waiting prompt looks whether the window's sheet ended: short beside a user's reading.
constexpr int kWaitMilliseconds = 20;

// The row "cantFindFile" with the suffix "InfoText" gives the table key "cantFindFileInfoText".
std::string sKey(const SJobPromptRow& row, const char* suffix)
{
    return std::string(row.mKey) + suffix;
}

std::string sBytes(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// Each placeholder of the table's text is replaced where the text has it, in one pass: a file name that holds a
// placeholder shows as it is.
CString sReplacingOnce(const std::string& text, const std::vector<std::pair<std::string, std::string>>& replacements)
{
    // Each turn copies the text up to the nearest placeholder, adds its value and goes on behind
    // the placeholder, so inserted values are never searched. With "x<FILENAME>y" and a value that
    // is itself "<FILENAME>", the match is at 1, position moves to 11 and only "y" is left to
    // scan.
    std::string result;
    size_t position = 0;
    while (position < text.size()) {
        size_t found = std::string::npos;
        const std::pair<std::string, std::string>* first = nullptr;
        for (const auto& replacement : replacements) {
            // An empty placeholder would match at every position without moving on, so it counts
            // as not found. npos is the largest size_t, which makes an absent placeholder lose the
            // comparison below.
            size_t at = replacement.first.empty() ? std::string::npos : text.find(replacement.first, position);
            if (at < found) {
                found = at;
                first = &replacement;
            }
        }
        if (first == nullptr)
            break;
        result += text.substr(position, found - position) + first->second;
        position = found + first->first.size();
    }
    // Adds what follows the last match, or the whole text if nothing matched; a match at the very
    // end leaves an empty tail.
    result += text.substr(std::min(position, text.size()));
    return CString(result.c_str());
}

} // namespace

const SJobPromptRow* JobPrompts::findRow(const SJobPromptRow* rows, size_t count, const CString& key)
{
    // On duplicate keys the first row wins. The result points into the caller's array and is valid
    // only as long as that is.
    for (size_t index = 0; index < count; index++)
        if (CString(rows[index].mKey) == key)
            return &rows[index];
    return nullptr;
}

SJobPromptAnswer JobPrompts::getAnswer(const SJobPromptRow& row, int modalResponse, bool isSuppressionOn)
{
    // Responses count up from kFirstButtonResponse. For a row with three buttons and dismissal
    // button 2, the second button gives index 1 and mValues[1], while a response below the first
    // button gives a negative index and so mValues[2]. Both the button count and the dismissal
    // button must stay within the three entries of mValues.
    int index = modalResponse - NSAlertAdditions::kFirstButtonResponse;
    UInt32 button = ((index >= 0) && (index < (int) row.mButtonCount)) ? (UInt32) index : row.mDismissalButton;
    return {row.mOperation, row.mValues[button], row.mHasSuppressionBox && isSuppressionOn && (button < 2)};
}

void JobPrompts::ask(QWidget* window, const char* stringsTable, const SJobPromptRow& row, const CString& value,
                     const CString& otherValue, Reply reply)
{
    std::vector<std::pair<std::string, std::string>> replacements{{row.mPlaceholder, sBytes(value)}};
    if (row.mOtherPlaceholder != nullptr)
        replacements.push_back({row.mOtherPlaceholder, sBytes(otherValue)});
    const StringsTable& table = StringsTable::get(stringsTable);
    SAlertRequest request;
    request.mStyle = SAlertRequest::kStyleInformational;
    request.mMessageText = sReplacingOnce(table.getString(sKey(row, "MessageText")), replacements);
    request.mInformativeText = sReplacingOnce(table.getString(sKey(row, "InfoText")), replacements);
    request.mButtonTitles = NSAlertAdditions::splitButtonTitles(
            CString(table.getString(sKey(row, "ButtonTitles")).c_str()));
    if (row.mHasSuppressionBox)
        request.mSuppressionButtonTitle = CString(table.getString(sKey(row, "SuppressionButtonTitle")).c_str());

    if (window == nullptr) {
        // getAnswer expects a modal response, so the zero-based button index is shifted by
        // kFirstButtonResponse here and shifted back there.
        SAlertAnswer answer = AlertService::getCurrent().runAppModal(request);
        reply(getAnswer(row, NSAlertAdditions::kFirstButtonResponse + answer.mButtonIndex, answer.mIsSuppressionOn));
        return;
    }
    // The row and the request are captured as copies because the prompt may have to wait beyond
    // this call; the row's strings are still only pointers and must live on.
    whenWindowFree(window, [window, request, row, reply] {
        AlertService::getCurrent().beginSheet(request, window,
                [guarded = QPointer<QWidget>(window), row, reply](const SAlertAnswer& answer) {
                    // The reply may hold a reference to the job, so it must not run once the
                    // window is gone.
                    if (guarded != nullptr)
                        reply(getAnswer(row, NSAlertAdditions::kFirstButtonResponse + answer.mButtonIndex,
                                        answer.mIsSuppressionOn));
                });
    });
}

void JobPrompts::chooseFolder(QWidget* window, const char* stringsTable, FolderReply reply)
{
    auto text = [table = CString(stringsTable)](const char* key) {
        return std::string(StringsTable::getLocalizedString(table, CString(key)).getCString().getBytes());
    };
    SFilePanelRequest request;
    request.mTitle = text("chooseFolderTitle");
    request.mMessage = text("chooseFolderMessage");
    request.mPrompt = text("chooseFolderPrompt");
    request.mCanChooseFolders = true;
    request.mCanCreateFolders = true;
    request.mAllowsMultipleSelection = false;
    // The panels open only as sheets: a job without a window gets the cancelled answer, and the log says why.
    if (window == nullptr) {
        CLogServices::logWarning(CString("No window to choose a destination folder on"), CString("asking for a folder"),
                                 __FILE__, __func__, __LINE__);
        reply(false, CFolderX());
        return;
    }
    whenWindowFree(window, [window, request, reply] {
        FilePanels::getCurrent().beginOpenPanel(request, window,
                [guarded = QPointer<QWidget>(window), reply](bool isOK, const std::vector<std::string>& paths) {
                    if (guarded == nullptr)
                        return;
                    // An accepted panel without a path is treated as a cancel, since front() needs
                    // at least one element.
                    if (!isOK || paths.empty())
                        reply(false, CFolderX());
                    else
                        reply(true, CFolderX(CURLCFImplementation(CString(paths.front().c_str()), true, 0)));
                });
    });
}

void JobPrompts::whenWindowFree(QWidget* window, std::function<void()> show)
{
    if (!WindowSheets::hasSheet(window)) {
        show();
        return;
    }
    // The window is the timer's context object, so Qt drops the callback if the window is
    // destroyed first, and the captured raw pointer is not used after that. Each round looks once
    // more and starts a new timer while a sheet is still up.
    QTimer::singleShot(kWaitMilliseconds, window, [window, show = std::move(show)] { whenWindowFree(window, show); });
}
