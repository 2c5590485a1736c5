/*
 * Gives row kinds a common side-by-side layout, passes stored changes on to the listener and cuts
 * a row off from its controller.
 */
#include "QFAudioPluginUIChannelView.h"

#include "QFAudioPluginUIChannelViewListener.h"

#include <QHBoxLayout>

namespace {

constexpr int kRowMargin = 2;

} // namespace

QFAudioPluginUIChannelView::QFAudioPluginUIChannelView(QFAudioPluginUIChannelViewListener* listener) :
    mListener(listener)
{
}

QHBoxLayout& QFAudioPluginUIChannelView::layOutRow()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, kRowMargin, 0, kRowMargin);
    return *layout;
}

void QFAudioPluginUIChannelView::detachFromListener()
{
    mListener = nullptr;
    // Searches nested controls too, and cuts only the connections that have this row as receiver.
    for (QObject* control : findChildren<QObject*>())
        QObject::disconnect(control, nullptr, this, nullptr);
}

void QFAudioPluginUIChannelView::settingChanged()
{
    // A detached row has no listener to tell, but it is still redrawn.
    if (mListener != nullptr)
        mListener->qfAudioPluginUIChannelViewSettingChanged(*this);
    updateUI();
}
