/*
 * Makes an interface's view with its black logo strip, sizes it for the container, and deletes it
 * at the end only if it still has no parent.
 */
#include "QFPluginUIViewController.h"

#include "ColorView.h"
#include "PluginContainerView.h"

#include <QWidget>

QFPluginUIViewController::QFPluginUIViewController() :
    mView(new QWidget), mLogoColorView(new ColorView(mView))
{
    mLogoColorView->setColor(SDrawColor{0.0, 0.0, 0.0, 1.0});
}

QFPluginUIViewController::~QFPluginUIViewController()
{
    if (mView && (mView->parent() == nullptr))
        delete mView;
}

void QFPluginUIViewController::placeViewInContainer(PluginContainerView& container)
{
    mView->resize(mView->sizeHint());
    container.setPluginView(mView, true);
}
