/*
 * Shows a status record as a phase label, its text and a progress bar, and keeps them current
 * through observers on the record. buildView creates the fields and must run before setStatus,
 * which otherwise keeps the record without binding it. setStatus drops the old record's observers,
 * shows phase and text at once, and registers for later changes. The same text goes into both the
 * full-width and the short label, so setShowProgressIndicator only has to switch visibility.
 */
#include "StatusView.h"

#include "Status.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace {

QString sText(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

StatusView::StatusView(QWidget* parent) : QWidget(parent)
{
}

StatusView::~StatusView()
{
    // The observers capture this view and the record is shared, so they must go before the view
    // does.
    setStatus(nullptr);
}

void StatusView::buildView()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    mPhaseTextField = new QLabel(this);
    mPhaseTextField->setObjectName("phaseTextField");
    mFullTextTextField = new QLabel(this);
    mFullTextTextField->setObjectName("fullTextTextField");
    mProgressTextTextField = new QLabel(this);
    mProgressTextTextField->setObjectName("progressTextTextField");
    mProgressIndicator = new QProgressBar(this);
    mProgressIndicator->setObjectName("progressIndicator");
    mProgressIndicator->setRange(0, kProgressSteps);
    mProgressIndicator->setTextVisible(false);
    mProgressIndicator->setFixedWidth(160);
    // Left to itself a QLabel guesses the format, and text that looks like markup would be drawn
    // as rich text.
    for (QLabel* field : {mPhaseTextField, mFullTextTextField, mProgressTextTextField})
        field->setTextFormat(Qt::PlainText);
    layout->addWidget(mPhaseTextField);
    layout->addWidget(mFullTextTextField, 1);
    layout->addWidget(mProgressTextTextField, 1);
    layout->addWidget(mProgressIndicator);
    awakeFromNib();
}

void StatusView::awakeFromNib()
{
    mFullTextTextField->clear();
    mProgressTextTextField->clear();
    mProgressTextTextField->hide();
    mProgressIndicator->hide();
}

void StatusView::unbind()
{
    if (mStatus != nullptr) {
        for (int token : mObserverTokens)
            mStatus->removeObserver(token);
    }
    mObserverTokens.clear();
}

void StatusView::setStatus(const std::shared_ptr<Status>& status)
{
    // The tokens belong to the old record, so they are handed back before mStatus is replaced.
    unbind();
    mStatus = status;
    if ((mStatus == nullptr) || (mPhaseTextField == nullptr))
        return;

    // Bound: the fields show the record's values now and on every change.
    auto showPhase = [this](const Status& record) { mPhaseTextField->setText(sText(record.getPhase().value_or(""))); };
    auto showText = [this](const Status& record) {
        mFullTextTextField->setText(sText(record.getText()));
        mProgressTextTextField->setText(sText(record.getText()));
    };
    showPhase(*mStatus);
    showText(*mStatus);
    mObserverTokens.push_back(mStatus->addObserver(Status::kKeyPhase, showPhase));
    mObserverTokens.push_back(mStatus->addObserver(Status::kKeyText, showText));
    mObserverTokens.push_back(mStatus->addObserver(Status::kKeyProgress, [this](const Status&) { showProgress(); }));
}

void StatusView::setShowProgressIndicator(bool show)
{
    mFullTextTextField->setVisible(!show);
    mProgressTextTextField->setVisible(show);
    mProgressIndicator->setVisible(show);
}

void StatusView::showProgress()
{
    float progress = mStatus->getProgress();
    if (progress == Status::kIndeterminateProgress) {
        // An empty range makes the bar show a busy state; the next measured progress restores the
        // steps, so 0.25 becomes 250.
        mProgressIndicator->setRange(0, 0);
        return;
    }
    mProgressIndicator->setRange(0, kProgressSteps);
    mProgressIndicator->setValue((int) (progress * kProgressSteps));
}
