/*
 * Builds a job window's Pause, Resume and Stop buttons and passes their clicks to replaceable
 * actions. addControlButtons must run before didPause or didResume, which use the buttons without
 * a null check.
 */
#include "JobControlButtons.h"

#include "PaneTexts.h"
#include "StringsTable.h"

#include <QBoxLayout>
#include <QPushButton>

namespace {

QPushButton* sMakeButton(QWidget* owner, const char* table, const char* key, const char* name, QBoxLayout& row)
{
    auto* button = new QPushButton(PaneTexts::toQString(StringsTable::getLocalizedString(CString(table),
                                                                                          CString(key))), owner);
    button->setObjectName(QString::fromLatin1(name));
    // Otherwise Return in a dialog could press the button.
    button->setAutoDefault(false);
    row.addWidget(button);
    return button;
}

} // namespace

void JobControlButtons::addControlButtons(QWidget* owner, const char* stringsTable, QBoxLayout& row,
                                          const SKeys& keys)
{
    mPauseButton = sMakeButton(owner, stringsTable, keys.mPause, "pauseButton", row);
    mResumeButton = sMakeButton(owner, stringsTable, keys.mResume, "resumeButton", row);
    mStopButton = sMakeButton(owner, stringsTable, keys.mStop, "stopButton", row);
    // The action is looked up at click time, so one set after this call still takes effect. The
    // connections end with owner, but they capture this object, which must therefore live as long
    // as owner can deliver clicks.
    QObject::connect(mPauseButton, &QPushButton::clicked, owner, [this] { mPauseAction(); });
    QObject::connect(mResumeButton, &QPushButton::clicked, owner, [this] { mResumeAction(); });
    QObject::connect(mStopButton, &QPushButton::clicked, owner, [this] { mStopAction(); });
}

void JobControlButtons::didPause()
{
    mPauseButton->hide();
    mResumeButton->show();
}

void JobControlButtons::didResume()
{
    mResumeButton->hide();
    mPauseButton->show();
}
