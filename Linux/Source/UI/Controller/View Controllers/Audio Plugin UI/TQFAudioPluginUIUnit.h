// One interface kind of a built-in plug-in class: the class's three editor slots answered by the kind's view
// controllers, one per plug-in object being edited. The unit owns its open controllers from the editor's opening to
// its closing; a close or a settings update for a plug-in without an open controller changes nothing. Each
// interface binds its class once, as the program is loaded:
//
//     const bool sBound = TQFAudioPluginUIUnit<CQFGainAudioPlugin, QFGainAudioPluginUIViewController>::bind();
//
// A view controller is default-constructible and answers setupWithPlugin(TPlugin&, SPluginUIInfo&) with an
// SError, pluginSettingsDidUpdate() and plugin(). Main thread only.

#pragma once

#include "SPluginUIInfo.h"

#include <algorithm>
#include <memory>
#include <vector>

template <typename TPlugin, typename TViewController> class TQFAudioPluginUIUnit {
public:
    static bool bind()
    {
        TPlugin::sOpenEditorProc = &sOpenEditor;
        TPlugin::sCloseEditorProc = &sCloseEditor;
        TPlugin::sSettingsChangedProc = &sPluginSettingsDidUpdate;
        return true;
    }

    static TViewController* sFindViewControllerForPlugin(const TPlugin& plugin)
    {
        auto found = findViewController(plugin);
        return (found != sViewControllers.end()) ? found->get() : nullptr;
    }

    static void sOpenEditor(SPluginUIInfo& info, TPlugin& plugin)
    {
        TViewController& viewController = *sViewControllers.emplace_back(std::make_unique<TViewController>());
        viewController.setupWithPlugin(plugin, info);
    }

    // The controller goes; its view stays in the container until the window removes it.
    static void sCloseEditor(SPluginUIInfo&, TPlugin& plugin, bool)
    {
        auto found = findViewController(plugin);
        if (found != sViewControllers.end())
            sViewControllers.erase(found);
    }

    static void sPluginSettingsDidUpdate(TPlugin& plugin)
    {
        if (TViewController* viewController = sFindViewControllerForPlugin(plugin))
            viewController->pluginSettingsDidUpdate();
    }

private:
    using TViewControllers = std::vector<std::unique_ptr<TViewController>>;

    static typename TViewControllers::iterator findViewController(const TPlugin& plugin)
    {
        return std::find_if(sViewControllers.begin(), sViewControllers.end(),
                            [&plugin](const auto& viewController) { return &viewController->plugin() == &plugin; });
    }

    static inline TViewControllers sViewControllers;
};
