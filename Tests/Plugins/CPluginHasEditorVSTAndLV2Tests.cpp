// Whether each family's plug-ins offer the interface an editor: never for a plug-in that was not found or a
// built-in without a settings interface, and otherwise exactly while the family's open-editor procedure is
// installed. The VST case runs a test effect (Tests/Plugins/VST), the LV2 case a test bundle of Turtle only.

#include "CAUAudioPlugin.h"
#include "CBundle.h"
#include "CDictionaryX.h"
#include "CNotFoundAudioPlugin.h"
#include "CQFGainAudioPlugin.h"
#include "CQFReverseAudioPlugin.h"
#include "CVSTAudioPlugin.h"
#include "LV2TestBundles.h"
#include "VSTTestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// The test effect's record, kept for the process: records outlive the plug-ins made from them.
CVSTInfoRecord& sGainEffectRecord()
{
    static CVSTInfoRecord sRecord{CString("Gain"),
                                  Host::CBundle::create(std::string(SONARIUM_VST_TEST_EFFECTS) + "/Gain.so")};
    return sRecord;
}

void sInstallBuiltInEditor(bool installed)
{
    CQFGainAudioPlugin::sOpenEditorProc = installed ? +[](SPluginUIInfo&, CQFGainAudioPlugin&) {} : nullptr;
}

void sInstallVSTEditor(bool installed)
{
    CVSTAudioPlugin::sOpenEditorProc = installed ? +[](SPluginUIInfo&, CVSTAudioPlugin&) {} : nullptr;
}

void sInstallLV2Editor(bool installed)
{
    CAUAudioPlugin::sOpenEditorProc = installed ? +[](SPluginUIInfo&, CAUAudioPlugin&) { return kNoError; }
                                                : nullptr;
}

// Every family's procedure at once: a plug-in answers only for its own.
void sInstallEveryEditor(bool installed)
{
    sInstallBuiltInEditor(installed);
    sInstallVSTEditor(installed);
    sInstallLV2Editor(installed);
}

struct SCase {
    const char* mName;
    std::function<std::unique_ptr<CPlugin>()> mMake;
    void (*mInstall)(bool installed);
    bool mWithoutProcedure;
    bool mWithProcedure;
};

} // namespace

TEST(CPluginHasEditorTests, APluginHasAnEditorOnlyWhenFoundAndItsFamilysProcedureIsInstalled)
{
    const SCase cases[] = {
            {"not found",
             [] { return std::make_unique<CNotFoundAudioPlugin>('VST ', CString("Gone"), CDictionaryX()); },
             sInstallEveryEditor, false, false},
            {"built-in", [] { return std::make_unique<CQFGainAudioPlugin>(CDictionaryX()); }, sInstallBuiltInEditor,
             false, true},
            {"built-in of another family's procedure",
             [] { return std::make_unique<CQFGainAudioPlugin>(CDictionaryX()); }, sInstallVSTEditor, false, false},
            {"built-in without an interface", [] { return std::make_unique<CQFReverseAudioPlugin>(); },
             sInstallEveryEditor, false, false},
            {"VST",
             [] {
                 CVSTInfoRecord& record = sGainEffectRecord();
                 return std::make_unique<CVSTAudioPlugin>(&record, record.mBundle, CDictionaryX());
             },
             sInstallVSTEditor, false, true},
            {"LV2",
             []() -> std::unique_ptr<CPlugin> {
                 sUseLV2TestBundles();
                 const Host::CAudioComponent* component = sFindLV2Component("Sonarium Tests: Events", true);
                 if (component == nullptr)
                     return nullptr;
                 return std::make_unique<CAUAudioPlugin>(*component, CString("Sonarium Tests: Events"), CDictionaryX());
             },
             sInstallLV2Editor, false, true},
    };
    for (const SCase& entry : cases) {
        std::unique_ptr<CPlugin> plugin = entry.mMake();
        ASSERT_NE(plugin, nullptr) << entry.mName;
        EXPECT_EQ(plugin->hasEditor(), entry.mWithoutProcedure) << entry.mName;
        entry.mInstall(true);
        EXPECT_EQ(plugin->hasEditor(), entry.mWithProcedure) << entry.mName;
        entry.mInstall(false);
        EXPECT_FALSE(plugin->hasEditor()) << entry.mName;
    }
}
