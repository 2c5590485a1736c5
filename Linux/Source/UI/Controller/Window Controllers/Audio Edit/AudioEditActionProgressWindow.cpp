/*
 * Shows how far a long action has come, as a line of text above a bar with a Stop button beside
 * it. The window stores no counts: each updateUIWithMessage call redraws text and bar from its
 * arguments alone. Nothing is connected to Stop here, so the code that holds the window has to do
 * that through getStopButton.
 */
#include "AudioEditActionProgressWindow.h"

#include "CString.h"
#include "SettingsControlGroups.h"
#include "StringsTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

constexpr int kMessageWidth = 360;
constexpr SInt64 kBarRange = std::numeric_limits<int>::max();

} // namespace

AudioEditActionProgressWindow::AudioEditActionProgressWindow(QWidget* parent) : QFWindow(parent)
{
    setObjectName(QStringLiteral("audioEditActionProgressWindow"));
    auto* layout = new QVBoxLayout(this);
    mMessageTextField = new QLabel(this);
    mMessageTextField->setObjectName(QStringLiteral("messageTextField"));
    // Plain text keeps QLabel from reading a message with tag-like characters as rich text.
    mMessageTextField->setTextFormat(Qt::PlainText);
    mMessageTextField->setMinimumWidth(kMessageWidth);
    layout->addWidget(mMessageTextField);

    auto* row = new QHBoxLayout();
    mProgressIndicator = new QProgressBar(this);
    mProgressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    mProgressIndicator->setTextVisible(false);
    mProgressIndicator->setRange(0, 1);
    row->addWidget(mProgressIndicator, 1);
    mStopButton = new QPushButton(SettingsControls::toQString(StringsTable::getLocalizedString(
                                          CString("AudioEditActionUI"), CString("progressStopButtonTitle"))),
                                  this);
    mStopButton->setObjectName(QStringLiteral("stopButton"));
    // In a dialog, an auto-default button can be pressed with Enter, which would make stopping too
    // easy.
    mStopButton->setAutoDefault(false);
    row->addWidget(mStopButton);
    layout->addLayout(row);

    setShouldCloseHandler([] { return false; });
    awakeFromNib();
}

void AudioEditActionProgressWindow::updateUIWithMessage(const QString& message, SInt64 totalCount,
                                                        SInt64 currentCount)
{
    mMessageTextField->setText(message);
    // A negative total becomes 0 first, since std::clamp needs its upper bound to be no lower than
    // its lower one.
    SInt64 total = std::max<SInt64>(totalCount, 0);
    SInt64 current = std::clamp<SInt64>(currentCount, 0, total);
    // The bar counts in int: long files' frame counts are divided down to fit, both by the same divisor.
    SInt64 divisor = (total / kBarRange) + 1;
    // An empty total keeps the bar determinate (a range of 0 would make it a busy bar).
    mProgressIndicator->setRange(0, (int) std::max<SInt64>(total / divisor, 1));
    // For a total of 5,000,000,000 the divisor is 2 + 1 = 3, so the bar runs to 1,666,666,666 and
    // a count of 2,500,000,000 stands at 833,333,333.
    mProgressIndicator->setValue((int) (current / divisor));
}
