// The editor's actions that ask their settings through a sheet, on a long take: a 48 kHz stereo 24-bit WAVE of pink
// noise (two hours, ten seconds in a smoke run) imported to its end before timing, once into a headless session and
// once into a shown editor window over the session, offscreen, both on the same plain main loop with Qt's events
// handled after every pass. Timed to the action's end, each sheet answered OK as soon as it shows: Apply Gain to
// Entire Content at a gain of 0.5 ("50%" typed into the sheet's decibel field); Normalize Entire Content by peak to
// full scale, the levels not yet known (the opening's level analysis stopped unfinished), so that the action
// measures them before it asks; the export of the whole content as the 24-bit WAVE it was opened from, the save
// panel answering with a path no earlier export used and the format sheet confirmed as it comes. Headless, an
// interface answers every request in its call with the same values. The window's runs count the longest pass and
// the refreshes of the progress sheet.
//
// The input, the start-up and the loop are those of every editor benchmark (AudioEditBenchmarkSupport.h). The
// exports go to SONARIUM_EDIT_SHEETS_BENCH_OUTPUT, else to this run's temporary folder, each removed once checked.

#include "Audio Edit/AudioEditActionApplyGainWindow.h"
#include "Audio Edit/AudioEditActionFileFormatWindow.h"
#include "Audio Edit/AudioEditActionNormalizeWindow.h"
#include "Audio Edit/AudioEditActionUIWindowController.h"
#include "Audio Edit/AudioEditWindowController.h"
#include "Audio Edit/installAudioEditActionUI.h"
#include "AudioEditBenchmarkSupport.h"
#include "CAudioEditActionUI.h"
#include "FilePanels.h"
#include "MediaFileBenchmarkSupport.h"
#include "SConfirmingEditUI.h"
#include "ValueSlider.h"
#include "WindowSheets.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

namespace {

using Support = CAudioEditBenchmarkSupport;

constexpr Float32 kGain = 0.5F;
constexpr Float32 kTargetLevel = 1.0F;

const std::string& sOutputFolder()
{
    static const std::string sFolder = [] {
        const char* given = std::getenv("SONARIUM_EDIT_SHEETS_BENCH_OUTPUT");
        std::string folder = (given != nullptr) ? std::string(given) :
                                                  CMediaFileBenchmarkSupport::temporaryPath("AudioEditSheetsExports");
        std::filesystem::create_directories(folder);
        return folder;
    }();
    return sFolder;
}

// A path no export of this run wrote: no replace prompt comes.
std::string sFreshOutputPath()
{
    static int sCount = 0;
    return sOutputFolder() + "/export-" + std::to_string(++sCount) + ".wav";
}

// The headless user: every request answered OK in its call, the settings given the window's values, the save
// panel the output path. Installed in place of the window's interface while it lives.
class SAnsweringEditUI : public SConfirmingEditUI {
public:
    explicit SAnsweringEditUI(const std::string& output) : mOutput(output) { CAudioEditActionUI::setInterface(this); }
    ~SAnsweringEditUI() override { installAudioEditActionUI(); }

    void showRequestSheet(SAudioEditActionUIInfo*, const CString&, const SAudioEditActionSheetRequest& request,
                          FAudioEditActionCompletionProc completion, void* userData) override
    {
        if (auto* gain = std::get_if<const SAudioEditActionApplyGainSettingsUIInfo*>(&request))
            *(*gain)->mGain = kGain;
        if (auto* normalize = std::get_if<const SAudioEditActionNormalizeSettingsUIInfo*>(&request)) {
            *(*normalize)->mTargetLevel = kTargetLevel;
            *(*normalize)->mMethod = AudioEditActionNormalizeWindow::kMethodPeak;
        }
        completion(userData, 0);
    }
    void showSavePanel(SAudioEditActionUIInfo*, const CString&, CFileX* file, const CString&,
                       FAudioEditActionCompletionProc completion, void* userData) override
    {
        *file = CMediaFileBenchmarkSupport::fileAt(mOutput);
        completion(userData, 0);
    }

private:
    std::string mOutput;
};

// The shown window's save panel: answered at once with the output path.
class SAnsweringFilePanels : public FilePanels {
public:
    explicit SAnsweringFilePanels(const std::string& output) : mOutput(output) { FilePanels::setCurrent(this); }
    ~SAnsweringFilePanels() override { FilePanels::setCurrent(nullptr); }

    void beginSavePanel(const SFilePanelRequest&, QWidget*, Completion completion) override
    {
        completion(true, {mOutput});
    }
    void beginOpenPanel(const SFilePanelRequest&, QWidget*, Completion completion) override
    {
        completion(false, {});
    }

private:
    std::string mOutput;
};

// The window's settings sheet given the benchmark's values through its controls, then OK; the format sheet
// confirmed. False while the window shows none of them.
bool sAnswerSheet(AudioEditWindowController& controller)
{
    QDialog* sheet = WindowSheets::getSheet(&controller.getWindow());
    if (auto* gain = dynamic_cast<AudioEditActionApplyGainWindow*>(sheet)) {
        gain->getDBTextField()->setText(QStringLiteral("50%"));
        gain->dbChanged();
        gain->ok();
        return true;
    }
    if (auto* normalize = dynamic_cast<AudioEditActionNormalizeWindow*>(sheet)) {
        normalize->getMethodMatrix()->button(0)->click();
        normalize->getTargetLevelSlider()->setDoubleValue(kTargetLevel);
        normalize->targetLevelChanged();
        normalize->ok();
        return true;
    }
    if (dynamic_cast<AudioEditActionFileFormatWindow*>(sheet) == nullptr)
        return false;
    AudioEditActionUIWindowController::getFromAudioEditActionUIInfo(&controller.getAudioEditActionUIInfo())->sheetOK();
    return true;
}

// What its end leaves to look at, untimed: false (the state told) when it went wrong.
using FCheck = bool (*)(benchmark::State& state, CAudioEditSession& session, const std::string& output);

// A command as the window runs it and as a headless session does, and its check. Each shows one sheet in the window,
// the export's save panel aside.
struct SSheetCommand {
    void (AudioEditWindowController::*mShown)();
    void (*mHeadless)(CAudioEditSession& session);
    FCheck mCheck;
};

bool sCheckProcessed(benchmark::State& state, CAudioEditSession& session, const std::string&)
{
    if (session.getUndoName() != nullptr)
        return true;
    state.SkipWithError("the action did not run to its end");
    return false;
}

// The whole content as 24-bit stereo samples with the file's chunks: more than their 6 bytes a frame, less than the
// 8 of 32-bit ones.
bool sCheckExported(benchmark::State& state, CAudioEditSession& session, const std::string& output)
{
    std::error_code error;
    std::uintmax_t bytes = std::filesystem::file_size(output, error);
    UInt64 frames = Support::frames(session);
    if (!error && (bytes > frames * 6) && (bytes < frames * 8))
        return true;
    state.SkipWithError("the export did not write the whole content");
    return false;
}

const SSheetCommand kApplyGain{&AudioEditWindowController::actionApplyGainToEntireContent,
                               [](CAudioEditSession& session) { session.startApplyGain(false); }, sCheckProcessed};
const SSheetCommand kNormalize{&AudioEditWindowController::actionNormalizeEntireContent,
                               [](CAudioEditSession& session) { session.startNormalize(false); }, sCheckProcessed};
const SSheetCommand kExport{&AudioEditWindowController::exportContent,
                            [](CAudioEditSession& session) { session.startExport(); }, sCheckExported};

// The session a command runs on: headless, or behind a shown window; closed before timing resumes.
struct SEditor {
    ~SEditor() { close(); }

    CAudioEditSession& getSession() const
    {
        return (mController != nullptr) ? mController->getAudioEditSession() : *mHeadless;
    }
    // Its import run to its end; false (the state told) when the window was not made or the import gave no audio.
    bool open(benchmark::State& state, Host::CRunLoop& loop, bool isShown)
    {
        if (isShown)
            mController = Support::shownWindow(state);
        else
            mHeadless = Support::importingSession();
        if (isShown && (mController == nullptr))
            return false;
        Support::runAction(loop, getSession());
        if (Support::frames(getSession()) > 0)
            return true;
        state.SkipWithError("the import gave no audio");
        return false;
    }
    // The window's sheet answered as it shows, then the passes to the action's end; the longest pass.
    double run(const SSheetCommand& command, Host::CRunLoop& loop, SProgressWatch* watch)
    {
        if (mController == nullptr) {
            command.mHeadless(*mHeadless);
            return Support::runAction(loop, *mHeadless);
        }
        (mController.get()->*command.mShown)();
        CAudioEditSession& session = getSession();
        double longest = 0.0;
        for (bool isAnswered = false; !isAnswered && session.hasRunningAction();) {
            longest = std::max(longest, Support::runOnePass(loop));
            watch->look();
            isAnswered = sAnswerSheet(*mController);
        }
        return std::max(longest, Support::runAction(loop, session, watch));
    }
    void close()
    {
        if (mController != nullptr)
            Support::closeWindow(mController);
        mHeadless.reset();
    }

    std::unique_ptr<CAudioEditSession> mHeadless;
    std::shared_ptr<AudioEditWindowController> mController;
};

// The levels as they are while the opening's analysis runs: not known.
void sForgetLevels(CAudioEditSession& session)
{
    session.startPeakAndRMSAnalysis(true);
    session.stopPeakAndRMSAnalysis();
}

// Times the command to its action's end on an editor imported before timing, each iteration on an editor of its
// own, closed (and its export removed) before the timer resumes.
void sTimeSheetCommand(benchmark::State& state, bool isShown, const SSheetCommand& command)
{
    if (!Support::start(state))
        return;
    SPlainMainLoop main;
    double longest = 0.0;
    double refreshesPerSecond = 0.0;
    std::optional<SProgressWatch> watch;
    for (auto _ : state) {
        state.PauseTiming();
        SEditor editor;
        if (!editor.open(state, main.mLoop, isShown))
            return;
        sForgetLevels(editor.getSession());
        std::string output = sFreshOutputPath();
        std::optional<SAnsweringEditUI> headlessUser;
        std::optional<SAnsweringFilePanels> panels;
        watch.reset();
        if (isShown) {
            panels.emplace(output);
            watch.emplace(editor.mController->getAudioEditActionUIInfo());
        } else {
            headlessUser.emplace(output);
        }
        state.ResumeTiming();
        longest = std::max(longest, editor.run(command, main.mLoop, watch ? &*watch : nullptr));
        state.PauseTiming();
        // At the action's end: the check, the close and the export's removal are no part of it.
        refreshesPerSecond = watch ? watch->ratePerSecond() : 0.0;
        bool isDone = command.mCheck(state, editor.getSession(), output);
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
        editor.close();
        if (!isDone)
            return;
        state.ResumeTiming();
    }
    if (isShown)
        Support::endShownWindows();
    state.counters["longest_pass_ms"] = longest * 1000.0;
    if (!watch)
        return;
    state.counters["progress_refreshes"] = watch->getRefreshes();
    state.counters["progress_refreshes_per_s"] = refreshesPerSecond;
    state.counters["longest_refresh_gap_ms"] = watch->getLongestGap() * 1000.0;
}

void sApplyGainEntireContent(benchmark::State& state, bool isShown)
{
    sTimeSheetCommand(state, isShown, kApplyGain);
}

void sNormalizeEntireContent(benchmark::State& state, bool isShown)
{
    sTimeSheetCommand(state, isShown, kNormalize);
}

void sExportContent(benchmark::State& state, bool isShown)
{
    sTimeSheetCommand(state, isShown, kExport);
}

} // namespace

BENCHMARK_CAPTURE(sApplyGainEntireContent, Headless, false)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(sApplyGainEntireContent, ShownWindow, true)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(sNormalizeEntireContent, Headless, false)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(sNormalizeEntireContent, ShownWindow, true)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(sExportContent, Headless, false)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(sExportContent, ShownWindow, true)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
