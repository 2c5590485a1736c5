// How every running job asks its window: an informational alert from the strings table of the job's interface
// unit (the row's key followed by "MessageText", "InfoText", "ButtonTitles" and "SuppressionButtonTitle"), its
// placeholders replaced once, as plain text; or the folder panel. One reply per prompt: a prompt that finds
// another sheet on its window waits until that one ends, a job without a window asks application-modally, and a
// prompt whose window went answers nothing (the window ends its job first). Escape, a closed alert and any
// response beyond the row's buttons count as the row's dismissal button, so the job is never left parked.
// Main thread only.

#pragma once

#include "CString.h"

#include <functional>

class CFolderX;
class QWidget;

// One row of a unit's prompt table: the reply operation and the value each listed button gives it.
struct SJobPromptRow {
    const char* mKey;
    const char* mPlaceholder;
    // Null for a single placeholder.
    const char* mOtherPlaceholder;
    bool mHasSuppressionBox;
    UInt32 mButtonCount;
    // The button that Escape, a close and an unlisted response stand for.
    UInt32 mDismissalButton;
    // The unit's own code of the job's reply function.
    UInt32 mOperation;
    UInt32 mValues[3];
};

// What a prompt's response means for the job.
struct SJobPromptAnswer {
    UInt32 mOperation;
    UInt32 mValue;
    // The box was on and the button is one of the first two (the third stops, whatever the box says).
    bool mIsForAll;
};

namespace JobPrompts {

using Reply = std::function<void(const SJobPromptAnswer& answer)>;
// Not OK with the default folder value.
using FolderReply = std::function<void(bool isOK, const CFolderX& folder)>;

// The row of the key, or null.
const SJobPromptRow* findRow(const SJobPromptRow* rows, size_t count, const CString& key);
SJobPromptAnswer getAnswer(const SJobPromptRow& row, int modalResponse, bool isSuppressionOn);

// The window is null for application-modal.
void ask(QWidget* window, const char* stringsTable, const SJobPromptRow& row, const CString& value,
         const CString& otherValue, Reply reply);
// "chooseFolderTitle", "chooseFolderMessage" and "chooseFolderPrompt" of the table; one folder, made or chosen.
// Without a window the answer is a cancel.
void chooseFolder(QWidget* window, const char* stringsTable, FolderReply reply);
// Runs the show at once when the window has no sheet, else as soon as its sheet ended; never once it went.
void whenWindowFree(QWidget* window, std::function<void()> show);

// The prompt of the key from a unit's rows, its answer given to the unit's reply for the job; a key the rows lack
// asks nothing.
template <typename TJob, size_t kCount>
void askRow(const SJobPromptRow (&rows)[kCount], const char* stringsTable, void* window, const CString& key,
            const CString& value, const CString& otherValue, TJob& job,
            void (*reply)(TJob& job, const SJobPromptAnswer& answer))
{
    const SJobPromptRow* row = findRow(rows, kCount, key);
    if (row != nullptr)
        ask(static_cast<QWidget*>(window), stringsTable, *row, value, otherValue,
            [&job, reply](const SJobPromptAnswer& answer) { reply(job, answer); });
}

} // namespace JobPrompts
