// One interface kind of a plug-in class: the class's editor slots answered by the kind's view controllers, one per
// plug-in object being edited. The unit owns its open controllers from the editor's opening to its closing; a
// close or a settings update for a plug-in without an open controller changes nothing. Each interface binds its
// class once, as the program is loaded:
//
//     const bool sBound = TQFAudioPluginUIUnit<CQFGainAudioPlugin, QFGainAudioPluginUIViewController>::bind();
//
// A view controller is default-constructible and answers setupWithPlugin(TPlugin&, SPluginUIInfo&) with an
// SError, pluginSettingsDidUpdate() and plugin(); the open slot answers that SError when it has a result.
//
// bind() is for a class whose settings-updated calls come on the main thread. A class whose engine calls from any
// thread binds with bindRelayed(): its settings updates, and the reports given to sPostReport (answered by the
// controller's displayErrorMessage(const CString&), logged when no editor of the plug-in is open or the controller
// shows none), reach the controllers on the main loop through the unit's TPluginMainThreadRelay. Everything else:
// main thread only.

#pragma once

#include "CLogServices.h"
#include "SPluginUIInfo.h"
#include "TPluginMainThreadRelay.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

template <typename TPlugin, typename TViewController> class TQFAudioPluginUIUnit {
public:
    using TOpenResult = std::invoke_result_t<decltype(TPlugin::sOpenEditorProc), SPluginUIInfo&, TPlugin&>;

    static bool bind()
    {
        bindEditor();
        TPlugin::sSettingsChangedProc = &sPluginSettingsDidUpdate;
        return true;
    }
    static bool bindRelayed()
    {
        bindEditor();
        TPlugin::sSettingsChangedProc = &sPostPluginSettingsDidUpdate;
        return true;
    }

    static TViewController* sFindViewControllerForPlugin(const TPlugin& plugin)
    {
        return sFindViewControllerForPluginAt(&plugin);
    }
    // The address only compared, so it may be one of a plug-in that is gone.
    static TViewController* sFindViewControllerForPluginAt(const TPlugin* plugin)
    {
        auto found = findViewController(plugin);
        return (found != sViewControllers.end()) ? found->get() : nullptr;
    }

    static TOpenResult sOpenEditor(SPluginUIInfo& info, TPlugin& plugin)
    {
        TViewController& viewController = *sViewControllers.emplace_back(std::make_unique<TViewController>());
        if constexpr (std::is_void_v<TOpenResult>)
            viewController.setupWithPlugin(plugin, info);
        else
            return viewController.setupWithPlugin(plugin, info);
    }

    // The controller goes; its view stays in the container until the window removes it.
    static void sCloseEditor(SPluginUIInfo&, TPlugin& plugin, bool)
    {
        auto found = findViewController(&plugin);
        if (found != sViewControllers.end())
            sViewControllers.erase(found);
    }

    static void sPluginSettingsDidUpdate(TPlugin& plugin) { sDeliverSettingsDidUpdate(&plugin); }

    // Any thread.
    static void sPostPluginSettingsDidUpdate(TPlugin& plugin) { getRelay().postSettingsDidUpdate(plugin); }
    static void sPostReport(const TPlugin& plugin, const CString& message) { getRelay().postReport(plugin, message); }

private:
    using TViewControllers = std::vector<std::unique_ptr<TViewController>>;

    static void bindEditor()
    {
        TPlugin::sOpenEditorProc = &sOpenEditor;
        TPlugin::sCloseEditorProc = &sCloseEditor;
    }

    static typename TViewControllers::iterator findViewController(const TPlugin* plugin)
    {
        return std::find_if(sViewControllers.begin(), sViewControllers.end(),
                            [plugin](const auto& viewController) { return &viewController->plugin() == plugin; });
    }

    static void sDeliverSettingsDidUpdate(const TPlugin* plugin)
    {
        if (TViewController* viewController = sFindViewControllerForPluginAt(plugin))
            viewController->pluginSettingsDidUpdate();
    }
    static void sDeliverReport(const TPlugin* plugin, const CString& message)
    {
        TViewController* viewController = sFindViewControllerForPluginAt(plugin);
        if constexpr (requires { viewController->displayErrorMessage(message); }) {
            if (viewController != nullptr)
                return viewController->displayErrorMessage(message);
        }
        CLogServices::logMessage(CString("Plugin reported, with no settings shown: ") + message);
    }

    // Made at the first post, so that only relayed kinds make one.
    static TPluginMainThreadRelay<TPlugin>& getRelay()
    {
        static TPluginMainThreadRelay<TPlugin> sRelay(&sDeliverSettingsDidUpdate, &sDeliverReport);
        return sRelay;
    }

    static inline TViewControllers sViewControllers;
};
