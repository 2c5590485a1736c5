/*
 * Shows the state of a database operation as a line of text and a bar. The controller that owns
 * the panel opens and closes it and hands it the progress events; the panel reads the status and
 * the fraction from each event separately, so an event may carry either one alone.
 */
#include "DatabaseProgressPanel.h"

#include "CEvent.h"
#include "CString.h"
#include "CThreadX.h"
#include "PaneTexts.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 20;
constexpr int kWidth = 400;

} // namespace

DatabaseProgressPanel::DatabaseProgressPanel(const char* objectName) :
        mInfoTextField(new QLabel(this)),
        mProgressIndicator(new QProgressBar(this))
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    mInfoTextField->setObjectName("infoTextField");
    // Status texts come from files and may be long: they never widen the panel.
    mInfoTextField->setTextFormat(Qt::PlainText);
    mInfoTextField->setMinimumWidth(1);
    mInfoTextField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(mInfoTextField);
    mProgressIndicator->setObjectName("progressIndicator");
    mProgressIndicator->setRange(0, kProgressSteps);
    mProgressIndicator->setTextVisible(false);
    layout->addWidget(mProgressIndicator);
    setFixedWidth(kWidth);
}

void DatabaseProgressPanel::updateUIFromEvent(const CEvent& event)
{
    if (event.hasParameter(CThreadX::kStatusParameter)) {
        // The event carries a pointer to the string, and the label gets a converted copy, so
        // nothing here refers to the event afterwards.
        const auto* status = static_cast<const CString*>(event.getObjectParameter(CThreadX::kStatusParameter));
        if (status != nullptr)
            mInfoTextField->setText(PaneTexts::toQString(*status));
    }
    if (event.hasParameter(CThreadX::kProgressParameter)) {
        Float32 fraction = 0.0F;
        // The fraction is read as the four-byte float that 'sing' names, into a variable preset to
        // 0.
        event.getParameter(CThreadX::kProgressParameter, 'sing', sizeof(fraction), &fraction);
        // A damaged value never moves the bar outside its range.
        Float64 value = std::isfinite(fraction) ? std::clamp((Float64) fraction, 0.0, 1.0) : 0.0;
        // Rounds to the nearest step: 0.4567 gives 457 of 1000. A fraction of 1.7 is clamped to
        // 1000, while NaN or infinity shows 0.
        mProgressIndicator->setValue((int) std::lround(value * kProgressSteps));
    }
}

// Deliberately empty, since the base class would end the modal loop here. The controller ends it
// through done(), which does not pass through reject().
void DatabaseProgressPanel::reject()
{
}
