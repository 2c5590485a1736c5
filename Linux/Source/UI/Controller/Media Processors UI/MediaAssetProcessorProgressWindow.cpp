/*
 * Turns a processor event into one SJobProgress record and hands it to the base window's
 * updateUIProgress. The values are read by key through the JobProgressEvents helpers; only the
 * message is composed here, from a localized format. The strings table and format key are set at
 * construction, so a subclass can reuse the same event mapping with its own texts.
 */
#include "MediaAssetProcessorProgressWindow.h"

#include "CEvent.h"
#include "CMediaAssetProcessor.h"
#include "CTimeInfo.h"
#include "JobProgressEvents.h"
#include "LocalizedFormat.h"
#include "StringsTable.h"

MediaAssetProcessorProgressWindow::MediaAssetProcessorProgressWindow(QWidget* parent) :
        MediaAssetProcessorProgressWindow(parent, "MediaAssetProcessorUI", "statusMessageTextFormat")
{
    setObjectName(QStringLiteral("MediaAssetProcessorProgressWindow"));
}

// Both names are kept as bare pointers and read again at each event, so they must outlive the
// window, as string literals do.
MediaAssetProcessorProgressWindow::MediaAssetProcessorProgressWindow(QWidget* parent, const char* stringsTable,
                                                                     const char* messageFormatKey) :
        JobProgressWindow(parent, stringsTable, true),
        mStringsTable(stringsTable),
        mMessageFormatKey(messageFormatKey)
{
}

void MediaAssetProcessorProgressWindow::updateUIFromEvent(const CEvent& event)
{
    using P = CMediaAssetProcessor;
    using namespace JobProgressEvents;
    UInt32 index = getUInt32(event, P::kParameterIndex);
    UInt32 count = getUInt32(event, P::kParameterCount);
    SJobProgress progress;
    // The event's index counts from zero but the text from one: index 0 with count 5 gives the
    // format 1 and 5.
    progress.mMessage = LocalizedFormat::format(
            StringsTable::getLocalizedString(CString(mStringsTable), CString(mMessageFormatKey)),
            {CString(index + 1), CString(count), getText(event, P::kParameterStatus)});
    progress.mSourceNames = getText(event, P::kParameterName);
    progress.mDestinationNames = getText(event, P::kParameterOutputNames);
    progress.mAssetMaximum = getSeconds(event, P::kParameterLength);
    progress.mAssetValue = getSeconds(event, P::kParameterPosition);
    progress.mOverallMaximum = getSeconds(event, P::kParameterWorkTotal);
    progress.mOverallValue = getSeconds(event, P::kParameterDoneTotal);
    progress.mAssetCount = count;
    updateUIProgress(progress);
}
