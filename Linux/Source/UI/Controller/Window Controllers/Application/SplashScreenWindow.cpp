#include "SplashScreenWindow.h"

#include "Resources.h"
#include "StringsTable.h"

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

namespace {

const char* const kStringsTable = "SplashScreenWindow";

// The parent owns the label and deletes it.
QLabel* sLabel(QWidget* parent, const char* name, const QRect& frame, const QString& text)
{
    QLabel* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(frame);
    return label;
}

} // namespace

SplashScreenWindow::SplashScreenWindow() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashScreenWindow"));
    // The frames below rely on this size: with a margin of 24, the content spans x 24 to 456, as
    // in 24 + 432 or 336 + 120.
    setFixedSize(480, 280);
    setAutoFillBackground(true);
    // Borderless windows take no focus unless asked to.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_ShowWithoutActivating, false);

    const StringsTable& strings = StringsTable::get(kStringsTable);
    QLabel* icon = sLabel(this, "icon", QRect(24, 24, 64, 64), QString());
    // Fits the image inside the square without distortion: 128 by 64 would become 64 by 32.
    icon->setPixmap(QPixmap::fromImage(Resources::getImage("SRN", nullptr)).scaled(64, 64, Qt::KeepAspectRatio,
            Qt::SmoothTransformation));
    QLabel* name = sLabel(this, "productName", QRect(104, 32, 352, 40),
            QString::fromStdString(strings.getString(std::string("productName"))));
    QFont nameFont = name->font();
    nameFont.setPointSize(22);
    nameFont.setBold(true);
    name->setFont(nameFont);

    mProgressTitleTextField = sLabel(this, "progressTitle", QRect(24, 150, 432, 18),
            QString::fromStdString(strings.getString(std::string("progressTitle"))));
    mProgressIndicator = new QProgressBar(this);
    mProgressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    mProgressIndicator->setGeometry(24, 172, 432, 16);
    mProgressIndicator->setTextVisible(false);
    mProgressTextField = sLabel(this, "progressText", QRect(24, 192, 432, 18), QString());
    mCopyrightTextField = sLabel(this, "copyright", QRect(24, 244, 300, 18), QString());
    mVersionTextField = sLabel(this, "version", QRect(336, 244, 120, 18), QString());
    mVersionTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}
