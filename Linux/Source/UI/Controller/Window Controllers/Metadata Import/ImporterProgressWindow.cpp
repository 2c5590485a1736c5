/*
 * Shows a running import: the titles and values of the current row, a count, and buttons to pause,
 * resume and stop. Job events reach updateUIFromEvent, which reads them under the parameter names
 * given at construction and writes the texts to labels found by tag. The buttons work the other
 * way, through the job methods a subclass supplies. resetUI clears what an earlier run left, so it
 * belongs before each start.
 */
#include "ImporterProgressWindow.h"

#include "CArrayX.h"
#include "CEvent.h"
#include "PaneTexts.h"
#include "StringsTable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kTagProperty = "tag";

} // namespace

ImporterProgressWindow::ImporterProgressWindow(const char* stringsTable, const SParameters& parameters,
                                               QWidget* parent) :
        QFWindow(parent), mParameters(parameters)
{
    auto localized = [stringsTable](const char* key) {
        return PaneTexts::toQString(StringsTable::getLocalizedString(CString(stringsTable), CString(key)));
    };
    setWindowTitle(localized("progressWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout();
    fields->setColumnStretch(1, 1);
    // Both labels are direct children of the window, which labelWithTag depends on. Twelve pairs
    // take tags 101 to 112 and 201 to 212, so the tag alone tells titles from values.
    for (int i = 0; i < kLabelPairCount; i++) {
        auto* title = new QLabel(this);
        title->setProperty(kTagProperty, kFirstTitleTag + i);
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* value = new QLabel(this);
        value->setProperty(kTagProperty, kFirstValueTag + i);
        value->setMinimumWidth(320);
        fields->addWidget(title, i, 0);
        fields->addWidget(value, i, 1);
    }
    layout->addLayout(fields);

    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(localized("totalAssetsProcessedTitle"), this));
    mTotalAssetsProcessedTextField = new QLabel(this);
    mTotalAssetsProcessedTextField->setObjectName("totalAssetsProcessedTextField");
    row->addWidget(mTotalAssetsProcessedTextField);
    row->addStretch();
    mPauseButton = new QPushButton(localized("pauseButtonTitle"), this);
    mPauseButton->setObjectName("pauseButton");
    mResumeButton = new QPushButton(localized("resumeButtonTitle"), this);
    mResumeButton->setObjectName("resumeButton");
    mStopButton = new QPushButton(localized("stopButtonTitle"), this);
    mStopButton->setObjectName("stopButton");
    for (QPushButton* button : {mPauseButton, mResumeButton, mStopButton}) {
        // A push button in a dialog is auto-default, so Enter could otherwise press Pause or Stop.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    layout->addLayout(row);
    connect(mPauseButton, &QPushButton::clicked, this, [this] { pause(); });
    connect(mResumeButton, &QPushButton::clicked, this, [this] { resume(); });
    connect(mStopButton, &QPushButton::clicked, this, [this] { stop(); });
    // Closing the window (Escape, the close box) stops the import, as Stop does.
    setShouldCloseHandler([this] {
        stop();
        return false;
    });
    resize(560, 420);
    awakeFromNib();
}

QLabel* ImporterProgressWindow::labelWithTag(int tag) const
{
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        QVariant value = label->property(kTagProperty);
        if (value.isValid() && (value.toInt() == tag))
            return label;
    }
    return nullptr;
}

void ImporterProgressWindow::resetUI()
{
    fillLabels(kFirstTitleTag, nullptr);
    fillLabels(kFirstValueTag, nullptr);
    mTotalAssetsProcessedTextField->setText(QStringLiteral("0"));
    mPauseButton->show();
    mResumeButton->hide();
}

// The cast is unchecked, so array must be null or a CArrayX. From 101 the loop ends at the missing
// tag 113. With five texts the first five labels show them and the other seven are blanked, so
// nothing stays from an earlier, longer row.
void ImporterProgressWindow::fillLabels(int firstTag, const void* array)
{
    const auto* texts = static_cast<const CArrayX*>(array);
    UInt32 count = (texts != nullptr) ? texts->getCount() : 0;
    for (int i = 0;; i++) {
        QLabel* label = labelWithTag(firstTag + i);
        if (label == nullptr)
            return;
        label->setText(((UInt32) i < count) ? PaneTexts::oneLine(texts->getStringAtIndex((UInt32) i)) : QString());
    }
}

void ImporterProgressWindow::updateUIFromEvent(const CEvent& event)
{
    // A parameter that is absent becomes null, which fillLabels shows as blank labels.
    auto array = [&event](OSType name) {
        return event.hasParameter(name) ? event.getObjectParameter(name) : nullptr;
    };
    fillLabels(kFirstTitleTag, array(mParameters.mTitles));
    fillLabels(kFirstValueTag, array(mParameters.mValues));
    UInt32 count = 0;
    if (event.hasParameter(mParameters.mCount))
        event.getParameter(mParameters.mCount, 'magn', sizeof(count), &count);
    mTotalAssetsProcessedTextField->setText(QString::number(count));
}

// After resetUI exactly one of Pause and Resume is shown, and this swap together with the one in
// resume keeps it so.
void ImporterProgressWindow::pause()
{
    pauseJob();
    mPauseButton->hide();
    mResumeButton->show();
}

void ImporterProgressWindow::resume()
{
    resumeJob();
    mPauseButton->show();
    mResumeButton->hide();
}

// Nothing is hidden here: taking the window down is left to what stopJob sets off.
void ImporterProgressWindow::stop()
{
    stopJob();
}
