// The application's panel (the database's progress panel): its own background is the colour registry's window
// background colour, followed at once when the user changes it. setColorRegistry must come before the first
// panel (fatal path otherwise). Main thread only.

#pragma once

#include "NotificationObserver.h"

#include <QDialog>

class CColor;
class CColorRegistry;
struct SDrawColor;

class QFPanel : public QDialog, public NotificationObserver {
public:
    static void setColorRegistry(CColorRegistry* registry);
    static CColorRegistry& getColorRegistry();

    explicit QFPanel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Tool);

    void updateBackgroundColorWithColor(const SDrawColor& color);

    void handleNotificationWithName(const CString& name, const void* senderRef, const CDictionary& info) override;
};
