// Answers the real alerts of a test: once an alert shows, clicks its button of that title (after setting its
// check box), from the Qt loop, as a user would.

#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

inline std::vector<QMessageBox*> sShownAlerts()
{
    std::vector<QMessageBox*> alerts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if ((box != nullptr) && box->isVisible())
            alerts.push_back(box);
    }
    return alerts;
}

// The check happens on the alert before the click.
inline void sClickAlertButtonWhenShown(const QString& title, Qt::CheckState checkState = Qt::Unchecked,
                                       std::function<void(QMessageBox&)> check = {})
{
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, title, checkState, check] {
        std::vector<QMessageBox*> alerts = sShownAlerts();
        if (alerts.empty())
            return;
        timer->stop();
        timer->deleteLater();
        QMessageBox& box = *alerts.front();
        if (check)
            check(box);
        if (box.checkBox() != nullptr) {
            box.checkBox()->setTristate(checkState == Qt::PartiallyChecked);
            box.checkBox()->setCheckState(checkState);
        }
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == title) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
        box.done(0);
    });
    timer->start();
}

// Runs the Qt loop until the condition holds (bounded: a test that waits for nothing fails, not hangs).
inline bool sRunLoopUntil(const std::function<bool()>& condition, int maximumMilliseconds = 20000)
{
    for (int waited = 0; !condition(); waited += 5) {
        if (waited > maximumMilliseconds)
            return false;
        QTest::qWait(5);
    }
    return true;
}
