/*
 * Shows alerts as sheets on the window of the view it was given, and ties notification observers
 * to the controller's lifetime. Registering hands the center a raw pointer to an SObserver, which
 * sDeliver turns back into the caller's function; the destructor withdraws each pointer before the
 * objects are freed.
 */
#include "SheetPresentingViewController.h"

#include "CNotificationCenter.h"

#include <QWidget>

struct SheetPresentingViewController::SObserver {
    static void sDeliver(const CString& name, const void* senderRef, const CDictionary& info, void* userData)
    {
        static_cast<SObserver*>(userData)->mProc(name, senderRef, info);
    }

    CNotificationCenter* mCenter;
    NotificationProc mProc;
};

SheetPresentingViewController::SheetPresentingViewController() = default;

SheetPresentingViewController::~SheetPresentingViewController()
{
    // SObserver keeps a plain pointer to its center, so each center must still exist when the
    // controller goes.
    for (const std::unique_ptr<SObserver>& observer : mNotificationObservers)
        observer->mCenter->unregisterObserver(observer.get());
}

bool SheetPresentingViewController::isInWindow() const
{
    return (mView != nullptr) && (mView->parentWidget() != nullptr);
}

void SheetPresentingViewController::presentAlertSheet(SAlertRequest::EStyle style,
        const TOptional<CString>& messageText, const TOptional<CString>& informativeText,
        const std::vector<CString>& buttonTitles, ModalResponseProc completion)
{
    if (!isInWindow())
        return;
    SAlertRequest alert;
    alert.mStyle = style;
    alert.mMessageText = messageText.getValue(CString());
    alert.mInformativeText = informativeText.getValue(CString());
    alert.mButtonTitles = buttonTitles;
    // Button index 0 answers 1000, index 1 answers 1001. The completion is called without a test,
    // so it must hold a function.
    AlertService::getCurrent().beginSheet(alert, mView->window(), [completion](const SAlertAnswer& answer) {
        completion(1000 + answer.mButtonIndex);
    });
}

void SheetPresentingViewController::presentError(const CString& errorText, std::function<void()> completion)
{
    mPresentErrorCompletionProc = std::move(completion);
    if (!isInWindow())
        return;
    SAlertRequest alert;
    alert.mStyle = SAlertRequest::kStyleCritical;
    alert.mMessageText = errorText;
    alert.mButtonTitles = {CString("OK")};
    AlertService::getCurrent().beginSheet(alert, mView->window(), [this](const SAlertAnswer&) {
        // Unlike in presentAlertSheet, an empty completion is allowed here.
        if (mPresentErrorCompletionProc)
            mPresentErrorCompletionProc();
    });
}

void SheetPresentingViewController::addNotificationObserver(CNotificationCenter& center, const CString& name,
                                                            const void* senderRef, NotificationProc proc)
{
    auto observer = std::make_unique<SObserver>(SObserver{&center, std::move(proc)});
    // The SObserver's address is both the identity that unregisterObserver takes and the user data
    // for sDeliver. It stays valid when the vector grows, because the vector holds pointers and
    // not the objects.
    SNotificationObserverInfo info{observer.get(), SObserver::sDeliver, observer.get()};
    if (senderRef != nullptr)
        center.registerObserver(name, senderRef, info);
    else
        center.registerObserver(name, info);
    mNotificationObservers.push_back(std::move(observer));
}
