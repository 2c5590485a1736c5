// What every built-in plug-in interface shares: its view, built by the interface and handed to the plug-in
// container, which then owns it (the view outlives its controller there until the window removes it), and the
// black logo strip the interface places in its layout. A view no container took goes with its controller; the
// controls' connections, made with the controller as their context, go with it in both cases.

#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class ColorView;
class PluginContainerView;
class QWidget;

class QFPluginUIViewController : public QObject {
public:
    ~QFPluginUIViewController() override;

    QWidget& getView() const { return *mView; }
    ColorView& getLogoColorView() const { return *mLogoColorView; }

protected:
    QFPluginUIViewController();

    // Gives the view the size its layout asks for and hands it to the container, widened to the window's width;
    // after the controls show their values, whose texts the size depends on.
    void placeViewInContainer(PluginContainerView& container);

private:
    QPointer<QWidget> mView;
    ColorView* mLogoColorView;
};
