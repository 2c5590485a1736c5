// The editor as a user reaches it: a take of the library double-clicked in the search window, a file handed to the
// running program or to its launch with the Edit command, and the document of an editor opened again.

#include "SJourney.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sys/stat.h>

namespace {

using namespace Journey;

// A start of the program with arguments: runs are started without any, so a launcher stands in for the program and
// starts it with the words of SONARIUM_JOURNEY_ARGUMENTS (separated by \x1f).
const char* const kLauncher = "#!/usr/bin/env python3\n"
                              "import os\n"
                              "words = os.environ['SONARIUM_JOURNEY_ARGUMENTS'].split('\\x1f')\n"
                              "os.execv(words[0], words)\n";

// The take of the journeys: 10 s of stereo 24-bit pink noise at 48 kHz with one cue point at 2 s.
const char* const kCueWriter = "import struct, sys\n"
                               "path, sample = sys.argv[1], int(sys.argv[2])\n"
                               "data = bytearray(open(path, 'rb').read())\n"
                               "point = struct.pack('<II4sIII', 1, sample, b'data', 0, 0, sample)\n"
                               "data += b'cue ' + struct.pack('<II', 4 + len(point), 1) + point\n"
                               "label = struct.pack('<I', 1) + b'Marker 1\\0\\0'\n"
                               "data += b'LIST' + struct.pack('<I', 4 + 8 + len(label)) + b'adtl'\n"
                               "data += b'labl' + struct.pack('<I', len(label)) + label\n"
                               "data[4:8] = struct.pack('<I', len(data) - 8)\n"
                               "open(path, 'wb').write(bytes(data))\n";

// The times under the markers of a saved edit document, one a line: whatever numbers its marker records hold.
const char* const kMarkerTimesReader =
        "import plistlib, sys\n"
        "def walk(value, inside):\n"
        "    if isinstance(value, dict):\n"
        "        for key, item in value.items():\n"
        "            walk(item, inside or 'marker' in key.lower())\n"
        "    elif isinstance(value, list):\n"
        "        for item in value:\n"
        "            walk(item, inside)\n"
        "    elif inside and isinstance(value, (int, float)) and not isinstance(value, bool):\n"
        "        print(value)\n"
        "walk(plistlib.load(open(sys.argv[1], 'rb')), False)\n";

// The asset list's double-click setting that opens the editor, as the user chose it.
const char* const kDoubleClickOpensEditor =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><dict><key>mediaFileBrowserDoubleClickAction</key><integer>3</integer></dict>"
        "</plist>\n";

class EditorJourneys : public Journeys {
protected:
    // The folder of the library, holding the take.
    std::string makeTake(const std::string& name = "x.wav")
    {
        std::string folder = mHome.mPath + "/Sounds/" + kLibrary;
        fs::create_directories(folder);
        std::string path = folder + "/" + name;
        EXPECT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "48000", "-b", "24", "-c", "2", path, "synth", "10",
                               "pinknoise", "vol", "0.5"}), 0);
        EXPECT_EQ(sRunProgram({"python3", "-c", kCueWriter, path, "96000"}), 0);
        return path;
    }

    void setDoubleClickOpensEditor()
    {
        std::string folder = mHome.mPath + "/.config/Sonarium";
        fs::create_directories(folder);
        std::ofstream(folder + "/org.sonarium.Sonarium.plist") << kDoubleClickOpensEditor;
    }

    // A run of the program started with the arguments.
    int runWith(const std::vector<std::string>& arguments, const TSteps& steps, const TSteps& plan = {})
    {
        std::string launcher = mHome.mPath + "/launcher";
        std::ofstream(launcher) << kLauncher;
        chmod(launcher.c_str(), 0700);
        std::string words = SONARIUM_PROGRAM;
        for (const std::string& argument : arguments)
            words += "\x1f" + argument;
        SEnvironmentScope launched{{"SONARIUM_JOURNEY_ARGUMENTS", words.c_str()}};
        std::string script;
        for (const std::string& step : steps)
            script += step + "\n";
        mOutput.clear();
        int status = runScripted(launcher, script, plan, &mOutput, 90);
        mLog = readLog();
        return status;
    }

    // The plan's start of the program, while the run goes on, with the arguments.
    static std::string sAlsoRun(const std::vector<std::string>& arguments)
    {
        std::string words = std::string("run ") + SONARIUM_PROGRAM;
        for (const std::string& argument : arguments)
            words += "\x1f" + argument;
        return words;
    }
};

// The editor's parts, each read once the window is up and loaded.
TSteps sReadEditor(const std::string& moment)
{
    TSteps steps;
    for (const char* part : {"audioWaveformOverviewView", "audioWaveformView", "playPauseButton", "durationTextField",
                             "sampleRateTextField", "selectionStartTextField", "selectionDurationTextField"})
        steps.push_back(std::string("read AudioEditWindow/") + part);
    steps.push_back("snap " + moment);
    return steps;
}

// A drag across the first channel's strip from about 4.2 s to 5.5 s of the 10 s take: the fractions land between
// 4.1 and 4.4 s and span 1.2 to 1.3 s for any strip from 1000 to 2000 points wide (its waveform starts 63 points
// in, after the buttons and the level scale, and ends at its right edge), so whole seconds read 4 and 1 however
// they round.
TSteps sDragSelection()
{
    return {"drag AudioEditWindow/audioWaveformViewChannelUIView0 0.452,0.5 0.571,0.5",
            "read AudioEditWindow/selectionStartTextField", "read AudioEditWindow/selectionDurationTextField",
            "snap dragged"};
}

// A selection typed into the start and duration fields, in the window's units, then read back.
TSteps sTypeSelection(const std::string& start, const std::string& duration)
{
    TSteps steps;
    for (const auto& [field, text] :
         {std::pair{"selectionStartTextField", start}, {"selectionDurationTextField", duration}})
        steps = steps + TSteps{std::string("click AudioEditWindow/") + field, "key Home", "key Shift+End",
                               "type " + text, "key Return"};
    return steps + TSteps{"read AudioEditWindow/selectionStartTextField",
                          "read AudioEditWindow/selectionDurationTextField", "snap selected"};
}

// Double-clicking the take's row opens one editor with the overview, the channel strips and the transport; Play
// runs the transport. The Edit command of a later start opens the take in a new editor of the running program.
TEST_F(EditorJourneys, ATakeDoubleClickedInTheListOpensInTheEditor)
{
    std::string take = makeTake();
    setDoubleClickOpensEditor();
    std::string library = mHome.mPath + "/Sounds/" + kLibrary;
    TSteps steps = sFirstStartImporting(library, kLibrary, 1) + sShowLibrary(kLibrary, 1, "1 asset") +
            TSteps{"dclick SearchWindow/mediaAssetsOutlineView x.wav", "shown AudioEditWindow", "wait 48"} +
            sReadEditor("editor") + sDragSelection() + sTypeSelection("0:00:06", "0:00:02") +
            TSteps{"click AudioEditWindow/playPauseButton", "snap playing",
                   "click AudioEditWindow/playPauseButton", "close AudioEditWindow",
                   "gone AudioEditWindow", "shown AudioEditWindow", "wait 48"} +
            sReadEditor("commanded-editor") + TSteps{"close AudioEditWindow", "gone AudioEditWindow"} + sQuit();
    ASSERT_EQ(runWith({}, steps, {"wait Test script: gone AudioEditWindow", sAlsoRun({"--command", "Edit", take})}),
              0) << mOutput << mLog;
    EXPECT_EQ(logged("read sampleRateTextField = "), (std::vector<std::string>(2, "48.000 kHz")));
    EXPECT_EQ(logged("read durationTextField = "), (std::vector<std::string>(2, "0:00:10")));
    // The drag, then the typed times.
    EXPECT_EQ(logged("read selectionStartTextField = ").at(1), "0:00:04");
    EXPECT_EQ(logged("read selectionDurationTextField = ").at(1), "0:00:01");
    EXPECT_EQ(logged("read selectionStartTextField = ").at(2), "0:00:06");
    EXPECT_EQ(logged("read selectionDurationTextField = ").at(2), "0:00:02");
}

// A long take handed to the running program: the progress sheet shows while it loads and the window answers.
TEST_F(EditorJourneys, ALongTakeLoadsUnderTheProgressSheet)
{
    std::string take = mHome.mPath + "/long.wav";
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "48000", "-b", "24", "-c", "2", take, "synth", "1200", "sine",
                           "440", "vol", "0.5"}), 0);
    TSteps steps = sAcceptLicence() + TSteps{"shown EmptyDatabaseWindow",
                    "click skipImport", "shown AudioEditWindow", "shown audioEditActionProgressWindow",
                    "snap loading", "read AudioEditWindow/sampleRateTextField",
                    "gone audioEditActionProgressWindow", "wait 0:20:00", "snap loaded", "close AudioEditWindow"};
    ASSERT_EQ(runWith({"--command", "Edit", take}, steps), 0) << mOutput << mLog;
    EXPECT_EQ(logged("read sampleRateTextField = ").size(), 1U);
}

// A sound opened with the program, no keys held, is imported into a new convert window.
TEST_F(EditorJourneys, ASoundOpenedWithTheProgramGoesIntoAConvertWindow)
{
    std::string take = makeTake();
    TSteps steps = sAcceptLicence() + TSteps{"shown EmptyDatabaseWindow",
                    "click skipImport", "shown AudioConvertWindow",
                    "find AudioConvertWindow/mediaAssetsOutlineView x.wav", "snap converting"};
    ASSERT_EQ(runWith({take}, steps + sQuit()), 0) << mOutput << mLog;
    EXPECT_TRUE(logged("SearchWindow painted").empty()) << mLog;
}

// The Edit command opens an editor in place of the search window when it comes with the launch, and beside it when
// the program runs.
TEST_F(EditorJourneys, TheEditCommandOpensAnEditorDuringTheLaunchAndAfterIt)
{
    std::string take = makeTake();
    TSteps steps = sAcceptLicence() + TSteps{"shown EmptyDatabaseWindow",
                    "click skipImport", "shown AudioEditWindow", "wait 48"};
    steps = steps + sReadEditor("launched-editor") + TSteps{"snap launched", "close AudioEditWindow"};
    ASSERT_EQ(runWith({"--command", "Edit", take}, steps), 0) << mOutput << mLog;
    EXPECT_TRUE(logged("SearchWindow painted").empty()) << mLog;
    EXPECT_EQ(logged("AudioEditWindow painted").size(), 1U) << mLog;
}

// The take's marker dragged from 2 s by a second, then Close, Save and a name: the window goes once the save is
// done, and the document opens again with the marker where the drag left it.
TEST_F(EditorJourneys, AMarkerDraggedThenSavedOnCloseIsWhereItWasLeft)
{
    std::string take = makeTake();
    std::string document = mHome.mPath + "/x.snef";
    // The marker's tab starts at 2 s: 0.248 of the strip lies a few points into it, and 0.0953 of the strip is a
    // second, for strips from 1200 to 1500 points wide.
    TSteps steps = sAcceptLicence() + TSteps{"shown EmptyDatabaseWindow",
                    "click skipImport", "shown AudioEditWindow", "wait 48", "snap marked",
                    "drag AudioEditWindow/audioWaveformViewChannelUIView0 0.248,0.02 0.3433,0.02", "snap moved",
                    "close AudioEditWindow", "alert Save the changes", "answer Save", "choose " + document,
                    "gone AudioEditWindow"};
    ASSERT_EQ(runWith({"--command", "Edit", take}, steps + sQuit()), 0) << mOutput << mLog;
    ASSERT_TRUE(fs::exists(document)) << mLog;
    std::string times;
    ASSERT_EQ(sRunProgram({"python3", "-c", kMarkerTimesReader, document}, &times), 0);
    bool isMoved = false;
    for (const std::string& line : sSplit(times, "\n"))
        if (!line.empty()) {
            double value = std::stod(line);
            // 144000 samples within a point of the strip (under 400 samples), or as seconds.
            isMoved = isMoved || (std::abs(value - 144000.0) < 800.0) || (std::abs(value - 3.0) < 0.017);
        }
    EXPECT_TRUE(isMoved) << times;

    // Opened again, unchanged: closing asks nothing.
    TSteps again = {"shown EmptyDatabaseWindow", "click skipImport", "shown AudioEditWindow", "wait 48",
                    "snap reopened", "close AudioEditWindow", "gone AudioEditWindow"};
    ASSERT_EQ(runWith({document}, again + sQuit()), 0) << mOutput << mLog;
}

// A second cut from 2 s by a drag and exact sample times, deleted, undone and done again; the whole take inverted
// and that undone; a start typed in seconds; then saved and committed over the take, which lost just that second;
// the document opens again with the same length.
TEST_F(EditorJourneys, ACutSecondIsUndoneRedoneSavedAndCommitted)
{
    std::string take = makeTake();
    std::string copy = mHome.mPath + "/copy.wav";
    fs::copy_file(take, copy);
    std::string document = mHome.mPath + "/x.snef";
    // A drag from about 2 s to about 3 s for strips from 1200 to 1500 points wide, the times then typed exactly.
    // Menu steps wait until their item is enabled, and the editor's items are off while an action runs: the
    // invert is undone from the menu after its end, and Select All waits for the save and the commit.
    TSteps steps = sAcceptLicence() + TSteps{"shown EmptyDatabaseWindow",
                    "click skipImport", "shown AudioEditWindow", "wait 48",
                    "pick AudioEditWindow/horizontalUnitsPopUpButton Samples", "wait 480000",
                    "drag AudioEditWindow/audioWaveformViewChannelUIView0 0.236,0.5 0.331,0.5",
                    "read AudioEditWindow/selectionStartTextField", "read AudioEditWindow/selectionDurationTextField"};
    steps = steps + sTypeSelection("96000", "48000") +
            TSteps{"key Backspace", "wait 432000", "read AudioEditWindow/durationTextField",
                   "key Ctrl+Z", "wait 480000", "read AudioEditWindow/durationTextField",
                   "key Shift+Ctrl+Z", "wait 432000", "read AudioEditWindow/durationTextField", "snap cut",
                   "menu AudioEditWindow Process/Invert Entire Content",
                   "menu AudioEditWindow Edit/Undo Invert Entire Content", "read AudioEditWindow/Edit",
                   "pick AudioEditWindow/horizontalUnitsPopUpButton Compact Seconds",
                   "click AudioEditWindow/selectionStartTextField", "key Home", "key Shift+End", "type 5",
                   "key Return", "pick AudioEditWindow/horizontalUnitsPopUpButton Samples",
                   "read AudioEditWindow/selectionStartTextField", "snap typed", "key Ctrl+S",
                   "choose " + document, "menu AudioEditWindow Edit/Select All",
                   "menu AudioEditWindow File/Commit Changes to Original File…",
                   "shown audioEditActionFileFormatWindow", "snap committing",
                   "click audioEditActionFileFormatWindow/okButton", "gone audioEditActionFileFormatWindow",
                   "menu AudioEditWindow Edit/Select All", "close AudioEditWindow", "alert Save the changes",
                   "answer Save", "gone AudioEditWindow"};
    ASSERT_EQ(runWith({"--command", "Edit", take}, steps + sQuit()), 0) << mOutput << mLog;
    std::vector<std::string> starts = logged("read selectionStartTextField = ");
    std::vector<std::string> durations = logged("read selectionDurationTextField = ");
    ASSERT_EQ(starts.size(), 3U) << mLog;
    // The drag lands within a few points of its seconds; the typed times are exact.
    EXPECT_NEAR(std::stod(starts[0]), 96000.0, 3000.0);
    EXPECT_NEAR(std::stod(durations[0]), 48000.0, 3000.0);
    EXPECT_EQ(starts[1], "96000");
    EXPECT_EQ(durations[1], "48000");
    EXPECT_EQ(starts[2], "240000");
    EXPECT_EQ(logged("read durationTextField = "), (std::vector<std::string>{"432000", "480000", "432000"}));
    ASSERT_TRUE(fs::exists(document)) << mLog;
    std::string committed = sFloatSamples({take, "-t", "f32", "-"});
    EXPECT_EQ(committed.size(), 432000U * 2 * 4);
    EXPECT_TRUE(committed == sFloatSamples({copy, "-t", "f32", "-", "trim", "0s", "=96000s", "=144000s"}));

    TSteps again = {"shown EmptyDatabaseWindow", "click skipImport", "shown AudioEditWindow", "wait 432000",
                    "read AudioEditWindow/durationTextField", "snap reopened", "close AudioEditWindow",
                    "gone AudioEditWindow"};
    ASSERT_EQ(runWith({document}, again + sQuit()), 0) << mOutput << mLog;
    EXPECT_EQ(logged("read durationTextField = "), (std::vector<std::string>{"432000"}));
}

// Two marks made while the take plays back in the window, the span between them turned into a region named
// "take 1" from its contextual menu, cropped to and committed: the take keeps just that span. The crop undone,
// the document saved and opened again holds both markers and the named region.
TEST_F(EditorJourneys, TwoMarksBecomeANamedRegionThatIsCroppedAndCommitted)
{
    std::string take = mHome.mPath + "/x.wav";
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "48000", "-b", "24", "-c", "2", take, "synth", "10", "pinknoise",
                           "vol", "0.5"}), 0);
    std::string copy = mHome.mPath + "/copy.wav";
    fs::copy_file(take, copy);
    std::string document = mHome.mPath + "/x.snef";
    // A click at about 2 s, then the caret typed exactly; the same at 5 s. Each mark asks for its marker's
    // properties, taken as they come.
    TSteps steps = sAcceptLicence() + TSteps{"shown EmptyDatabaseWindow",
                    "click skipImport", "shown AudioEditWindow", "wait 48",
                    "pick AudioEditWindow/horizontalUnitsPopUpButton Samples", "wait 480000"};
    for (const auto& [point, sample] : {std::pair{"0.236,0.5", "96000"}, {"0.522,0.5", "240000"}})
        steps = steps + TSteps{std::string("drag AudioEditWindow/audioWaveformViewChannelUIView0 ") + point + " " +
                               point} +
                sTypeSelection(sample, "0") +
                TSteps{"key Num+Enter", "shown audioEditActionMarkerPropertiesWindow", "snap marking",
                       "click audioEditActionMarkerPropertiesWindow/okButton",
                       "gone audioEditActionMarkerPropertiesWindow"};
    steps = steps + TSteps{"read AudioEditWindow/Selection/Select Between Markers",
                           "menu AudioEditWindow Selection/Select Between Markers/unnamed (96000) – unnamed 2 (240000)",
                           "read AudioEditWindow/selectionStartTextField",
                           "read AudioEditWindow/selectionDurationTextField",
                           "menu AudioEditWindow Selection/Make Region…", "shown audioEditActionRegionPropertiesWindow",
                           "click audioEditActionRegionPropertiesWindow/okButton",
                           "gone audioEditActionRegionPropertiesWindow",
                           "context AudioEditWindow/audioWaveformViewChannelUIView0 0.35,0.97",
                           "popup Region Properties…", "shown audioEditActionRegionPropertiesWindow",
                           "click audioEditActionRegionPropertiesWindow/nameTextField", "key Ctrl+A", "type take 1",
                           "snap naming", "click audioEditActionRegionPropertiesWindow/okButton",
                           "gone audioEditActionRegionPropertiesWindow", "menu AudioEditWindow Selection/Crop",
                           "wait 144000", "read AudioEditWindow/durationTextField",
                           "menu AudioEditWindow File/Commit Changes to Original File…",
                           "shown audioEditActionFileFormatWindow",
                           "click audioEditActionFileFormatWindow/okButton", "gone audioEditActionFileFormatWindow",
                           "menu AudioEditWindow Edit/Undo Crop", "wait 480000", "key Ctrl+S", "choose " + document,
                           "menu AudioEditWindow Edit/Select All", "close AudioEditWindow", "gone AudioEditWindow"};
    ASSERT_EQ(runWith({"--command", "Edit", take}, steps + sQuit()), 0) << mOutput << mLog;
    EXPECT_EQ(logged("read selectionStartTextField = ").back(), "96000");
    EXPECT_EQ(logged("read selectionDurationTextField = ").back(), "144000");
    EXPECT_EQ(logged("read durationTextField = "), (std::vector<std::string>{"144000"}));
    std::string committed = sFloatSamples({take, "-t", "f32", "-"});
    EXPECT_EQ(committed.size(), 144000U * 2 * 4);
    EXPECT_TRUE(committed == sFloatSamples({copy, "-t", "f32", "-", "trim", "96000s", "=240000s"}));

    // Opened again: both markers and the region, whose item selects its 144000 samples.
    TSteps again = {"shown EmptyDatabaseWindow", "click skipImport", "shown AudioEditWindow", "wait 480000",
                    "read AudioEditWindow/Selection/Select Between Markers",
                    "read AudioEditWindow/Selection/Set Selection to Region",
                    "menu AudioEditWindow Selection/Set Selection to Region/take 1, (Start: 96000, Dur: 144000)",
                    "read AudioEditWindow/selectionStartTextField", "read AudioEditWindow/selectionDurationTextField",
                    "snap reopened", "close AudioEditWindow", "gone AudioEditWindow"};
    ASSERT_EQ(runWith({document}, again + sQuit()), 0) << mOutput << mLog;
    EXPECT_EQ(logged("read Selection/Select Between Markers item = "),
              (std::vector<std::string>{"Specified Markers… (enabled)", "unnamed (96000) – unnamed 2 (240000) (enabled)"}));
    EXPECT_EQ(logged("read selectionStartTextField = "), (std::vector<std::string>{"96000"}));
    EXPECT_EQ(logged("read selectionDurationTextField = "), (std::vector<std::string>{"144000"}));
}

// The largest difference between two streams of 32-bit float samples of the same length; infinity when their
// lengths differ.
double sLargestDifference(const std::string& first, const std::string& second)
{
    if ((first.size() != second.size()) || (first.size() % sizeof(float) != 0))
        return std::numeric_limits<double>::infinity();
    std::vector<float> a(first.size() / sizeof(float)), b(a.size());
    std::memcpy(a.data(), first.data(), first.size());
    std::memcpy(b.data(), second.data(), second.size());
    double largest = 0.0;
    for (size_t index = 0; index < a.size(); index++)
        largest = std::max(largest, std::fabs((double) a[index] - (double) b[index]));
    return largest;
}

// The take lowered by 6 dB through the gain sheet's decibel field, undone and done again, exported whole as 24-bit
// FLAC through the save panel and the format sheet, then a second of it marked with the mouse, made a region and
// exported on its own into a chosen folder: both files hold the lowered samples to within the 24-bit step.
TEST_F(EditorJourneys, ALoweredTakeIsExportedWholeAndAsItsRegion)
{
    std::string take = mHome.mPath + "/x.wav";
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "48000", "-b", "24", "-c", "2", take, "synth", "10", "pinknoise",
                           "vol", "0.5"}), 0);
    std::string exported = mHome.mPath + "/out.flac";
    std::string regions = mHome.mPath + "/regions";
    fs::create_directories(regions);
    // Menu steps wait until their item is enabled, and the editor's items are off while an action runs: Select All
    // waits for each action's end.
    TSteps steps = sAcceptLicence() + TSteps{"shown EmptyDatabaseWindow",
                    "click skipImport", "shown AudioEditWindow", "wait 48",
                    "pick AudioEditWindow/horizontalUnitsPopUpButton Samples", "wait 480000",
                    "menu AudioEditWindow Process/Apply Gain to Entire Content…",
                    "shown audioEditActionApplyGainWindow", "click audioEditActionApplyGainWindow/dbTextField",
                    "key Ctrl+A", "type -6", "snap gain", "key Return", "gone audioEditActionApplyGainWindow",
                    "menu AudioEditWindow Edit/Select All", "key Ctrl+Z", "menu AudioEditWindow Edit/Select All",
                    "key Shift+Ctrl+Z", "menu AudioEditWindow Edit/Select All", "read AudioEditWindow/Edit",
                    "menu AudioEditWindow File/Export…", "choose " + exported,
                    "shown audioEditActionFileFormatWindow",
                    "pick audioEditActionFileFormatWindow/fileTypePopUpButton FLAC",
                    "pick audioEditActionFileFormatWindow/bitDepthPopUpButton 24", "snap exporting",
                    "click audioEditActionFileFormatWindow/okButton", "gone audioEditActionFileFormatWindow",
                    "menu AudioEditWindow Edit/Select All",
                    "drag AudioEditWindow/audioWaveformViewChannelUIView0 0.236,0.5 0.331,0.5",
                    "read AudioEditWindow/selectionStartTextField", "read AudioEditWindow/selectionDurationTextField"};
    steps = steps + sTypeSelection("96000", "48000") +
            TSteps{"menu AudioEditWindow Selection/Make Region…", "shown audioEditActionRegionPropertiesWindow",
                   "click audioEditActionRegionPropertiesWindow/okButton", "gone audioEditActionRegionPropertiesWindow",
                   "menu AudioEditWindow File/Export Regions…", "shown audioEditActionExportRegionsWindow",
                   "snap regions", "click audioEditActionExportRegionsWindow/okButton",
                   "gone audioEditActionExportRegionsWindow", "choose " + regions,
                   "shown audioEditActionFileFormatWindow",
                   "pick audioEditActionFileFormatWindow/fileTypePopUpButton WAVE",
                   "pick audioEditActionFileFormatWindow/bitDepthPopUpButton 24",
                   "click audioEditActionFileFormatWindow/okButton", "gone audioEditActionFileFormatWindow",
                   "menu AudioEditWindow Edit/Select All", "close AudioEditWindow", "alert Save the changes",
                   "answer Don't Save", "gone AudioEditWindow"};
    ASSERT_EQ(runWith({"--command", "Edit", take}, steps + sQuit()), 0) << mOutput << mLog;
    // Done again after its undo: the gain is the step the Edit menu offers to undo.
    std::vector<std::string> editItems = logged("read Edit item = ");
    EXPECT_NE(std::find(editItems.begin(), editItems.end(), "Undo Apply Gain To Entire Content (enabled)"),
              editItems.end()) << mLog;

    ASSERT_TRUE(fs::exists(exported)) << mLog;
    EXPECT_EQ(sRunProgram({"flac", "-t", "--silent", exported}), 0);
    // Each output holds 24-bit samples: a lowered sample is within one step of the 24-bit scale.
    const double step = std::ldexp(1.0, -23);
    std::string lowered = sFloatSamples({take, "-t", "f32", "-", "vol", "-6dB"});
    EXPECT_LE(sLargestDifference(sFloatSamples({exported, "-t", "f32", "-"}), lowered), step);
    std::vector<std::string> made = sFilesIn(regions, ".wav");
    ASSERT_EQ(made.size(), 1U) << mLog;
    EXPECT_LE(sLargestDifference(sFloatSamples({made[0], "-t", "f32", "-"}),
                                 sFloatSamples({take, "-t", "f32", "-", "vol", "-6dB", "trim", "96000s", "=144000s"})),
              step);
}

// The preferences as a user sets them: time units chosen in the window reached from the search window's menu bar,
// then a take handed to the running program shows samples in its editor; the colour window's third preset
// recolours the editor's strips. A restart keeps both; every tab changed and then cancelled leaves the preferences
// file as it was.
TEST_F(EditorJourneys, PreferencesAndColoursReachTheEditorAndOutliveARestart)
{
    // Silence: the strip shows its background away from the centre line.
    std::string library = mHome.mPath + "/Sounds/" + kLibrary;
    fs::create_directories(library);
    std::string take = library + "/x.wav";
    ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "48000", "-b", "16", "-c", "2", take, "trim", "0", "10"}), 0);
    const std::string preferences = mHome.mPath + "/.config/Sonarium/org.sonarium.Sonarium.plist";
    const std::string background = "pixel audioWaveformViewChannelUIView0 = ";
    // A few points of the first strip: the faint grid lines cross some of them, the background shows at the others.
    TSteps readStrip;
    for (const char* point : {"0.31,0.17", "0.47,0.33", "0.63,0.61", "0.79,0.77"})
        readStrip.push_back(std::string("pixel AudioEditWindow/audioWaveformViewChannelUIView0 ") + point);
    const TSteps readEditor = TSteps{"shown AudioEditWindow", "wait 480000", "read AudioEditWindow/durationTextField"} +
            readStrip;
    auto shows = [this, &background](const std::string& colour, size_t from, size_t to) {
        std::vector<std::string> pixels = logged(background);
        return (pixels.size() >= to) && (std::count(pixels.begin() + (long) from, pixels.begin() + (long) to, colour) > 0);
    };

    TSteps setting = sFirstStartImporting(library, kLibrary, 1) + sShowLibrary(kLibrary, 1, "1 asset") +
            TSteps{"menu SearchWindow Sonarium/Preferences…", "shown SRNPreferencesWindow", "snap preferences",
                   "pick SRNPreferencesWindow/generalDisplayTimeReferencePopUpButton Samples",
                   "click SRNPreferencesWindow/okButton", "gone SRNPreferencesWindow"} +
            readEditor +
            TSteps{"menu AudioEditWindow Window/Show Colour Window", "shown ColorWindow", "snap colour-window",
                   "pick ColorWindow/presetPopUpButton Factory Bright", "snap recoloured"} + readStrip +
            TSteps{"close ColorWindow", "close AudioEditWindow", "gone AudioEditWindow"} + sQuit();
    ASSERT_EQ(runWith({}, setting, {"wait Test script: gone SRNPreferencesWindow", sAlsoRun({"--command", "Edit", take})}),
              0) << mOutput << mLog;
    EXPECT_EQ(logged("read durationTextField = "), TSteps{"480000"});
    // The first preset's background, then the third's.
    EXPECT_TRUE(shows("#dcdcdc", 0, 4)) << mLog;
    EXPECT_TRUE(shows("#ffffff", 4, 8)) << mLog;

    // Each tab changed, then Cancel: the file is copied as the window comes up and once it has gone.
    const std::string before = mHome.mPath + "/before.plist", after = mHome.mPath + "/after.plist";
    TSteps cancelling = readEditor + TSteps{"menu AudioEditWindow Sonarium/Preferences…", "shown SRNPreferencesWindow",
            "exists " + before,
            "click SRNPreferencesWindow/generalImportSpotlightCommentsCheckBox",
            "pick SRNPreferencesWindow/generalDisplayTimeReferencePopUpButton Hours:minutes:seconds",
            "pick SRNPreferencesWindow/tabView Database", "click SRNPreferencesWindow/databaseAnalyzeAssetsCheckBox",
            "click SRNPreferencesWindow/databaseMetadataColumnTitle1TextField", "type Changed",
            "pick SRNPreferencesWindow/tabView Search", "select SRNPreferencesWindow/searchOutlineView Filename @ Displayed",
            "key Space",
            "pick SRNPreferencesWindow/tabView Convert",
            "click SRNPreferencesWindow/convertDisplayAlertForUnsavedChangesCheckBox",
            "pick SRNPreferencesWindow/tabView Rapid Convert", "pick SRNPreferencesWindow/mainTabView Audio",
            "pick SRNPreferencesWindow/audioProFileTypePopUpButton FLAC", "snap cancelling",
            "click SRNPreferencesWindow/cancelButton", "gone SRNPreferencesWindow", "exists " + after,
            "read AudioEditWindow/durationTextField", "close AudioEditWindow", "gone AudioEditWindow"};
    auto copy = [](const std::string& from, const std::string& to) {
        return std::string("run /bin/cp\x1f") + from + "\x1f" + to;
    };
    // The editor is the run's only window: closing it ends the run.
    ASSERT_EQ(runWith({"--command", "Edit", take}, cancelling,
                      {"wait Test script: shown SRNPreferencesWindow", copy(preferences, before),
                       "wait Test script: gone SRNPreferencesWindow", copy(preferences, after)}),
              0) << mOutput << mLog;
    EXPECT_EQ(logged("read durationTextField = "), TSteps(2, "480000"));
    EXPECT_TRUE(shows("#ffffff", 0, 4)) << mLog;
    std::ifstream first(before, std::ios::binary), second(after, std::ios::binary);
    std::string beforeBytes((std::istreambuf_iterator<char>(first)), {});
    std::string afterBytes((std::istreambuf_iterator<char>(second)), {});
    EXPECT_FALSE(beforeBytes.empty());
    EXPECT_EQ(beforeBytes, afterBytes);
}

} // namespace
