/*
 * Shows an alert request as a message box and turns the click into an answer. Both entry points of
 * the Qt service first move to the main thread, then build the box with one shared helper and read
 * the answer from the same pair of box and button list. The modal run waits for that answer; the
 * sheet hands it to a completion when its box finishes. The message and the informative text pass
 * through a filter that strips log details, while button and check box titles are shown as given.
 */
#include "AlertService.h"

#include "CRunLoop.h"
#include "WindowSheets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace {

// The one slot that setCurrent writes and getCurrent reads. As a static inside a function it
// exists before its first use, whatever the start-up order of other statics.
AlertService*& sInstalled()
{
    static AlertService* sService = nullptr;
    return sService;
}

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

// A box of several buttons would ignore Escape and its close box; this one ends without a button then, which its
// caller takes as the alert's dismissal.
class DismissableMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel) && (buttons().size() > 1))
            reject();
        else
            QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (buttons().size() > 1) {
            event->accept();
            reject();
        } else {
            QMessageBox::closeEvent(event);
        }
    }
};

// The box, its buttons in the request's order and the check box, if any.
struct SAlertBox {
    // The box owns its buttons, so the list is good only while the box lives. Copies of the struct
    // share the same box and free nothing.
    QMessageBox* mBox;
    std::vector<QAbstractButton*> mButtons;

    SAlertAnswer getAnswer() const
    {
        // Stays -1 when no listed button was clicked. With buttons A, B and C, a click on B gives
        // 1.
        int index = -1;
        for (size_t i = 0; i < mButtons.size(); i++)
            index = (mBox->clickedButton() == mButtons[i]) ? (int) i : index;
        // A partly checked box counts as off.
        bool isOn = (mBox->checkBox() != nullptr) && (mBox->checkBox()->checkState() == Qt::Checked);

        return {index, isOn};
    }
};

SAlertBox sMakeBox(const SAlertRequest& request, QWidget* parent)
{
    // Indexed by the style's value, so the order here must follow EStyle.
    static const QMessageBox::Icon sIcons[] = {QMessageBox::Warning, QMessageBox::Information, QMessageBox::Critical};
    SAlertBox alert{new DismissableMessageBox(parent), {}};
    alert.mBox->setIcon(sIcons[request.mStyle]);
    alert.mBox->setText(sQString(AlertService::getUserText(request.mMessageText)));
    alert.mBox->setInformativeText(sQString(AlertService::getUserText(request.mInformativeText)));
    alert.mBox->setTextFormat(Qt::PlainText);
    // One role for every button keeps them in the request's order.
    for (const CString& title : request.mButtonTitles)
        alert.mButtons.push_back(alert.mBox->addButton(sQString(title), QMessageBox::AcceptRole));
    // An index out of range gives null and leaves the box's setting alone: with two buttons, 1
    // names the second, while -1 and 2 name none.
    auto button = [&alert](int index) {
        return ((index >= 0) && ((size_t) index < alert.mButtons.size())) ? alert.mButtons[(size_t) index] : nullptr;
    };
    // The cast holds because addButton with a title makes a QPushButton; the list only keeps it as
    // its base class.
    if (QAbstractButton* byDefault = button(request.mDefaultButtonIndex))
        alert.mBox->setDefaultButton(static_cast<QPushButton*>(byDefault));
    if (QAbstractButton* escape = button(request.mEscapeButtonIndex))
        alert.mBox->setEscapeButton(escape);
    if (request.mSuppressionButtonTitle.hasValue())
        alert.mBox->setCheckBox(new QCheckBox(sQString(*request.mSuppressionButtonTitle), alert.mBox));

    return alert;
}

} // namespace

AlertService& AlertService::getCurrent()
{
    static QtAlertService sQtService;
    return (sInstalled() != nullptr) ? *sInstalled() : sQtService;
}

void AlertService::setCurrent(AlertService* service)
{
    sInstalled() = service;
}

// Works line by line and keeps the line breaks. A line such as 12:00 Store.cpp - error "Disk full"
// when saving, in write(), line: 40 becomes: Disk full (saving). A line in another form stays,
// apart from the domain and code replacement.
CString AlertService::getUserText(const CString& text)
{
    // "[time ]file.cpp - error "words" when doing, in method(), line: N", as the log services write a report.
    static const QRegularExpression sReportLine(QLatin1String(
            R"re(^(?:.* )?[^ /]+\.(?:cpp|cc|c|h|hpp|mm|m) - (?:error|warning) "(.*?)"(?: when (.*))?, in [^"]*\(\))re"
            R"re((?:, line: \d+)?$)re"));
    static const QRegularExpression sDomainAndCode(
            QLatin1String(R"re(Domain: '[^']{1,8}', Error: (?:-?\d+|'[^']{0,8}'))re"));

    QStringList lines = sQString(text).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        QRegularExpressionMatch report = sReportLine.match(line);
        if (report.hasMatch())
            line = report.captured(1) +
                    (report.captured(2).isEmpty() ? QString() : QStringLiteral(" (%1)").arg(report.captured(2)));
        // Runs after the report form is taken off, so it also reaches the report's own words:
        // "Domain: 'abc', Error: -5" when loading ends as: An unexpected error (loading).
        line.replace(sDomainAndCode, QStringLiteral("An unexpected error"));
    }

    return CString(lines.join(QLatin1Char('\n')).toUtf8().constData());
}

SAlertAnswer QtAlertService::runAppModal(const SAlertRequest& request)
{
    // Widgets may be used only on the main thread. The record can live on this stack because the
    // caller waits until the function has filled in the answer. The inner call finds itself on the
    // main thread and skips this branch.
    if (!Host::CRunLoop::isMainThread()) {
        struct SCall {
            QtAlertService* mService;
            const SAlertRequest* mRequest;
            SAlertAnswer mAnswer;
        } call{this, &request, {-1, false}};
        Host::CRunLoop::getMain().runAndWait([](void* userData) -> void* {
            auto* call = static_cast<SCall*>(userData);
            call->mAnswer = call->mService->runAppModal(*call->mRequest);
            return nullptr;
        }, &call);
        return call.mAnswer;
    }

    SAlertBox alert = sMakeBox(request, nullptr);
    // The box has no parent that would delete it. The answer is read before this owner goes out of
    // scope.
    std::unique_ptr<QMessageBox> owner(alert.mBox);
    alert.mBox->exec();

    return alert.getAnswer();
}

void QtAlertService::beginSheet(const SAlertRequest& request, QWidget* window, Completion completion)
{
    if (!Host::CRunLoop::isMainThread()) {
        struct SCall {
            QtAlertService* mService;
            SAlertRequest mRequest;
            QPointer<QWidget> mWindow;
            Completion mCompletion;
        };
        // Nobody waits here, so the record lives on the heap with its own copy of the request, and
        // the posted function frees it. The QPointer turns null if the window is destroyed
        // meanwhile; the alert is then dropped and the completion is not called.
        auto* call = new SCall{this, request, window, std::move(completion)};
        Host::CRunLoop::getMain().post([](void* userData) {
            std::unique_ptr<SCall> call(static_cast<SCall*>(userData));
            if (call->mWindow != nullptr)
                call->mService->beginSheet(call->mRequest, call->mWindow, std::move(call->mCompletion));
        }, call);
        return;
    }

    SAlertBox alert = sMakeBox(request, window);
    // The box deletes itself once closed. It is also the context of the connection below, so the
    // completion cannot run with a pointer to a deleted box.
    alert.mBox->setAttribute(Qt::WA_DeleteOnClose);
    // Connected after the sheet's own handling, so that the completion may open the window's next sheet.
    if (WindowSheets::openSheet(window, alert.mBox))
        QObject::connect(alert.mBox, &QMessageBox::finished, alert.mBox,
                [alert, completion = std::move(completion)] { completion(alert.getAnswer()); });
}
