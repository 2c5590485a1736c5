// The interface of the VST effects (CVSTAudioPlugin). An effect whose editor can go into a window the host gives
// it (its answer to the "hasCockosViewAsConfig" query, or any effect with an editor of its own where the platform
// gives native X11 windows) opens that editor in the settings window's plug-in container, sized to the editor's
// rectangle and kept alive by an idle call every tenth of a second. Any other effect gets the generic interface:
// its name, a pop-up of its programs and one row per parameter, in a scroll view no taller than the screen leaves
// the window, the first parameter on top.
//
// Settings updates (after a preset, and the effect's automation from any thread) reach the rows on the main loop,
// one refresh per pass. Opening either interface writes nothing to the effect but its editor opcodes, so its
// settings stay as stored until a row is moved. Main thread only.

#pragma once

#include "CRunLoop.h"
#include "SError.h"
#include "VSTAudioPluginGenericUIParameterViewListener.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class CVSTAudioPlugin;
class PluginContainerView;
class PopUpButton;
class QLabel;
class QScrollArea;
class QWidget;
struct SPluginUIInfo;

class VSTAudioPluginGenericUIViewController : public QObject, public VSTAudioPluginGenericUIParameterViewListener {
public:
    static constexpr const char* kStringsTable = "VSTAudioPluginUI";
    // More rows than this would only stall the window; the rest are logged, not shown.
    static constexpr int kMaximumParameterRows = 10000;
    static constexpr int kMaximumPrograms = 10000;
    static constexpr double kIdleInterval = 0.1;

    VSTAudioPluginGenericUIViewController();
    // Closes the effect's own editor (the dispose of the close-editor call); the generic view stays in the
    // container, writing nothing, until the window removes it.
    ~VSTAudioPluginGenericUIViewController() override;

    // Whether the effect's own editor goes into the container here.
    static bool sUsesOwnView(CVSTAudioPlugin& plugin);

    SError setupWithPlugin(CVSTAudioPlugin& plugin, SPluginUIInfo& info);
    void pluginSettingsDidUpdate();
    CVSTAudioPlugin& plugin() const { return *mPlugin; }
    // An own editor asked for another size: the container takes it, so the window follows.
    bool resizeEditor(int width, int height);

    void currentProgramChanged();
    void vstAudioPluginGenericUIParameterViewSettingChanged(VSTAudioPluginGenericUIParameterView& view) override;

    bool isUsingPluginView() const { return mUsingPluginCocoaView; }
    bool isIdling() const { return mPluginViewTimer != nullptr; }
    // Null in own-view mode, and once the window removed them.
    QWidget* getView() const { return mView; }
    QLabel* getPluginNameTextField() const { return mPluginNameTextField; }
    PopUpButton* getCurrentProgramPopUpButton() const { return mCurrentProgramPopUpButton; }
    QScrollArea* getParametersScrollView() const { return mParametersScrollView; }
    const std::vector<VSTAudioPluginGenericUIParameterView*>& getParameterViews() const { return mParameterViewsArray; }

private:
    class CGenericView;

    CGenericView& getGenericView() const;
    bool setupOwnView(PluginContainerView& container);
    void fitContainerToEditorRect(PluginContainerView& container);
    void setupGenericView(PluginContainerView& container);
    void buildView();
    void fillPrograms();
    void addParameterRows();
    void fitViewToScreen(PluginContainerView& container);
    void dispose();
    static void pluginViewTimerProc(Host::CRunLoopTimer& timer, void* userData);

    CVSTAudioPlugin* mPlugin = nullptr;
    std::vector<VSTAudioPluginGenericUIParameterView*> mParameterViewsArray;
    bool mUsingPluginCocoaView = false;
    std::unique_ptr<Host::CRunLoopTimer> mPluginViewTimer;
    QPointer<PluginContainerView> mContainer;
    QPointer<QWidget> mView;
    QLabel* mPluginNameTextField = nullptr;
    PopUpButton* mCurrentProgramPopUpButton = nullptr;
    QScrollArea* mParametersScrollView = nullptr;
    QWidget* mParametersDocumentView = nullptr;
};
