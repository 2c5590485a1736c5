// The editor's items on a long take with much markup: the input of every editor benchmark
// (AudioEditBenchmarkSupport.h) imported to its end, then 10,000 markers and 10,000 regions (100 of each in a smoke
// run) spread evenly over it, the regions after its first tenth, before a window over the session is shown,
// offscreen, on the plain main loop with Qt's events after every pass.
// Measured, each in rounds taken turn by turn with its bare Qt counterpart (medians as counters):
// - the Edit Marker and Select Between Markers submenus filled by the window on a fresh menu, against a bare menu
//   given the same titles at once;
// - the region properties sheet from its construction to both marker pop-ups filled (as they fill when opened),
//   against two combo boxes made and given the same titles at once;
// and, timed once each with the longest main-loop pass as a counter:
// - a marker dragged by its name tab across the waveform view's width in ten moves (five in a smoke run), one pass
//   after each pointer event;
// - the delete of the middle half of the file on all channels, the items after it moved, its progress sheet up.

#include "Audio Edit/AudioEditActionRegionPropertiesWindow.h"
#include "Audio Edit/AudioEditWindowController.h"
#include "AudioEditBenchmarkSupport.h"
#include "BenchmarkSupport.h"
#include "CArray.h"
#include "CAudioDisplaySettings.h"
#include "CAudioEditAction.h"
#include "CAudioEditActionUI.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CEditMediaFile.h"
#include "CMediaFileMetadata.h"
#include "PopUpButton.h"
#include "QFAudioWaveformView.h"
#include "QFAudioWaveformViewChannelUIView.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Support = CAudioEditBenchmarkSupport;
using C = AudioEditWindowController;
using SStrip = QFAudioWaveformViewChannelUIView;

UInt64 sItemCount()
{
    return (UInt64) CBenchmarkSupport::size(10000, 100);
}

// Ours and the bare counterpart this many times each, turn by turn, so that a change in the machine's load slows
// both alike.
int sRounds()
{
    return (int) CBenchmarkSupport::size(7, 1);
}

template <typename TWork> double sSecondsOf(const TWork& work)
{
    auto start = SClock::now();
    work();
    return Support::secondsSince(start);
}

double sMedianMilliseconds(std::vector<double> seconds)
{
    auto middle = seconds.begin() + (std::ptrdiff_t) (seconds.size() / 2);
    std::nth_element(seconds.begin(), middle, seconds.end());
    return *middle * 1000.0;
}

CEditMediaFile& sFile(CAudioEditSession& session)
{
    return *session.getAudioEditActionContext()->mEditMediaFile;
}

CString sNumbered(const char* kind, UInt64 index)
{
    return CString((std::string(kind) + " " + std::to_string(index + 1)).c_str());
}

// Marker i in the middle of the i-th of count equal spans of the file, region i over the middle half of the i-th of
// count equal spans of the file after its first tenth: a region's tab lies over the markers' in the same row, and
// the view's left end keeps tabs of markers alone to pick at whole-file zoom.
void sAddItems(CAudioEditSession& session, UInt64 count)
{
    CMediaFileMetadata& metadata = *session.getMediaFileMetadata();
    Float32 rate = sFile(session).getSampleRate();
    UInt64 frames = Support::frames(session);
    UInt64 markerSpan = frames / count;
    UInt64 regionsStart = frames / 10;
    UInt64 regionSpan = (frames - regionsStart) / count;
    for (UInt64 index = 0; index < count; index++) {
        auto* marker = new CMarker();
        marker->mName = sNumbered("Marker", index);
        marker->mTime = CTimeInfo::samples(index * markerSpan + markerSpan / 2, rate);
        metadata.addMarker(marker);
        auto* region = new CRegion();
        region->mName = sNumbered("Region", index);
        region->mStartTime = CTimeInfo::samples(regionsStart + index * regionSpan + regionSpan / 4, rate);
        region->mDuration = CTimeInfo::samples(regionSpan / 2, rate);
        metadata.addRegion(region);
    }
}

// A benchmark's editor: the input imported to its end in the session, its markup added, then the window shown over
// it. Closed at the benchmark's end.
struct SItemsEditor {
    explicit SItemsEditor(benchmark::State& state)
    {
        std::unique_ptr<CAudioEditSession> session = Support::importingSession();
        Support::runAction(mMain.mLoop, *session);
        if (Support::frames(*session) < sItemCount()) {
            state.SkipWithError("the import gave too little audio for the items");
            return;
        }
        sAddItems(*session, sItemCount());
        mController = Support::shownWindow(state, std::move(session));
        if (mController != nullptr)
            Support::runOnePass(mMain.mLoop);
    }
    ~SItemsEditor()
    {
        if (mController == nullptr)
            return;
        Support::closeWindow(mController);
        Support::endShownWindows();
    }

    CAudioEditSession& getSession() const { return mController->getAudioEditSession(); }
    CMediaFileMetadata& getMetadata() const { return *getSession().getMediaFileMetadata(); }

    SPlainMainLoop mMain;
    std::shared_ptr<C> mController;
};

// The titles of a filled menu, a separator as an empty title (no item of these menus has one).
QStringList sTitles(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* item : menu.actions())
        titles.push_back(item->isSeparator() ? QString() : item->text());
    return titles;
}

void sFillBare(QMenu& menu, const QStringList& titles)
{
    QList<QAction*> items;
    items.reserve(titles.size());
    for (const QString& title : titles) {
        auto* item = new QAction(title, &menu);
        item->setSeparator(title.isEmpty());
        items.push_back(item);
    }
    menu.addActions(items);
}

struct SSubmenu {
    const char* mName;
    int mTag;
    // Items beyond one per marker: the first item and the separator over the pairs of neighbours.
    qsizetype mExtraItems;
};

const SSubmenu kSubmenus[] = {{"edit_marker", C::kEditMarkerMenuTag, 0},
                              {"between_markers", C::kSelectBetweenMarkersMenuTag, 1}};

void sItemsSubmenus(benchmark::State& state)
{
    if (!Support::start(state))
        return;
    SItemsEditor editor(state);
    if (editor.mController == nullptr)
        return;
    const auto count = (qsizetype) sItemCount();
    for (auto _ : state) {
        for (const SSubmenu& submenu : kSubmenus) {
            std::vector<double> ours;
            std::vector<double> bare;
            QStringList titles;
            for (int round = 0; round < sRounds(); round++) {
                QMenu filled;
                ours.push_back(sSecondsOf([&] { editor.mController->updateMenu(filled, submenu.mTag); }));
                if (filled.actions().size() != count + submenu.mExtraItems) {
                    state.SkipWithError("the submenu does not list the markers");
                    return;
                }
                titles = sTitles(filled);
                QMenu plain;
                bare.push_back(sSecondsOf([&] { sFillBare(plain, titles); }));
            }
            std::string name = submenu.mName;
            state.counters[name + "_ms"] = sMedianMilliseconds(ours);
            state.counters[name + "_bare_ms"] = sMedianMilliseconds(bare);
            state.counters[name + "_items"] = (double) titles.size();
        }
    }
}

void sNoAnswer(void*, UInt32) {}

void sItemsRegionSheet(benchmark::State& state)
{
    if (!Support::start(state))
        return;
    SItemsEditor editor(state);
    if (editor.mController == nullptr)
        return;
    CAudioEditSession& session = editor.getSession();
    CTimeInfo duration = sFile(session).getDuration();
    SAudioEditActionRegionPropertiesUIInfo request{session.getAudioDisplaySettings(), sNoAnswer,
                                                   editor.getMetadata().getRegions().getItemAt(0),
                                                   &editor.getMetadata(), &duration, nullptr};
    std::vector<double> ours;
    std::vector<double> bare;
    for (auto _ : state) {
        for (int round = 0; round < sRounds(); round++) {
            std::unique_ptr<AudioEditActionRegionPropertiesWindow> sheet;
            ours.push_back(sSecondsOf([&] {
                sheet = std::make_unique<AudioEditActionRegionPropertiesWindow>(&editor.mController->getWindow());
                sheet->setupWithAudioEditActionUIInfo(&editor.mController->getAudioEditActionUIInfo(), request);
                for (PopUpButton* popUp : {sheet->getStartMarkersPopUpButton(), sheet->getEndMarkersPopUpButton()})
                    emit popUp->getPopUpMenu().aboutToShow();
            }));
            QMenu& endMenu = sheet->getEndMarkersPopUpButton()->getPopUpMenu();
            if (endMenu.actions().size() != (qsizetype) sItemCount()) {
                state.SkipWithError("the pop-ups do not list the markers");
                return;
            }
            QStringList titles = sTitles(endMenu);
            sheet.reset();
            std::optional<QComboBox> start;
            std::optional<QComboBox> end;
            bare.push_back(sSecondsOf([&] {
                start.emplace().addItems(titles);
                end.emplace().addItems(titles);
            }));
        }
    }
    state.counters["sheet_ms"] = sMedianMilliseconds(ours);
    state.counters["sheet_bare_ms"] = sMedianMilliseconds(bare);
}

// A point of the strip on the name tab of a marker near the strip's left end, and that marker; none when no tab is
// found there.
struct SMarkerTab {
    QPointF mPoint;
    CMarker* mMarker = nullptr;
};

SMarkerTab sFindMarkerTab(const SStrip& strip)
{
    const CAudioWaveformChannelGUIElement& element = strip.getElement();
    Host::SRect frame = element.getFrame();
    for (double x = frame.mX + 1.0; x < frame.mX + std::min(frame.mWidth / 4.0, 40.0); x++) {
        for (double y = frame.mY; y < frame.mY + frame.mHeight; y++) {
            CMarker* marker = nullptr;
            SInt32 part = element.getItemAtPoint(nullptr, nullptr, &marker, nullptr, x, y);
            if ((part == CAudioWaveformChannelGUIElement::kPartNameTab) && (marker != nullptr))
                return {QPointF(x + SStrip::kElementLeft, y + 1.0), marker};
        }
    }
    return {};
}

void sSendMouse(SStrip& strip, QEvent::Type type, const QPointF& point, qint64 timestamp)
{
    Qt::MouseButton button = (type == QEvent::MouseMove) ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButtons buttons = (type == QEvent::MouseButtonRelease) ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, point, strip.mapToGlobal(point), button, buttons, Qt::NoModifier);
    event.setTimestamp((ulong) timestamp);
    QApplication::sendEvent(&strip, &event);
}

// The press on the tab, moves to the waveform's right end, the release: each event with one pass after it.
void sItemsMarkerDrag(benchmark::State& state)
{
    if (!Support::start(state))
        return;
    SItemsEditor editor(state);
    if (editor.mController == nullptr)
        return;
    // The level measurement the import started would share the passes: the drag alone is measured.
    editor.getSession().stopPeakAndRMSAnalysis();
    SStrip& strip = *editor.mController->getAudioWaveformView()->getAudioWaveformViewChannelUIViews().front();
    SMarkerTab tab = sFindMarkerTab(strip);
    if (tab.mMarker == nullptr) {
        state.SkipWithError("no marker tab at the view's left end");
        return;
    }
    // Every pass repaints the whole markup at this zoom: a few moves show the longest one, and keep the run short.
    const int moves = (int) CBenchmarkSupport::size(10, 5);
    Host::SRect frame = strip.getElement().getFrame();
    double right = SStrip::kElementLeft + frame.mX + frame.mWidth - 1.0;
    double longestPass = 0.0;
    double longestStep = 0.0;
    Host::CRunLoop& loop = editor.mMain.mLoop;
    auto step = [&](QEvent::Type type, double x, qint64 timestamp) {
        auto start = SClock::now();
        sSendMouse(strip, type, QPointF(x, tab.mPoint.y()), timestamp);
        longestPass = std::max(longestPass, Support::runOnePass(loop));
        longestStep = std::max(longestStep, Support::secondsSince(start));
    };
    UInt64 first = tab.mMarker->mTime.getSampleCount();
    for (auto _ : state) {
        // Far from any earlier press: a single click.
        qint64 timestamp = 1000000;
        step(QEvent::MouseButtonPress, tab.mPoint.x(), timestamp);
        for (int move = 1; move <= moves; move++)
            step(QEvent::MouseMove, tab.mPoint.x() + (right - tab.mPoint.x()) * move / moves, timestamp += 10);
        step(QEvent::MouseButtonRelease, right, timestamp + 10);
    }
    if (tab.mMarker->mTime.getSampleCount() <= first + (Support::frames(editor.getSession()) - first) / 2)
        state.SkipWithError("the marker did not follow the pointer");
    state.counters["moves"] = moves;
    state.counters["longest_pass_ms"] = longestPass * 1000.0;
    state.counters["longest_step_ms"] = longestStep * 1000.0;
}

void sItemsDelete(benchmark::State& state)
{
    if (!Support::start(state))
        return;
    SItemsEditor editor(state);
    if (editor.mController == nullptr)
        return;
    CAudioEditSession& session = editor.getSession();
    UInt64 frames = Support::frames(session);
    Float32 rate = sFile(session).getSampleRate();
    session.setSelection(CTimeInfo::samples(frames / 4, rate), CTimeInfo::samples(frames / 2, rate), 0xFFFF, 0);
    const TPtrArray<CMarker*>& markers = editor.getMetadata().getMarkers();
    CMarker* last = markers.getLast();
    UInt64 lastTime = last->mTime.getSampleCount();
    SProgressWatch watch(editor.mController->getAudioEditActionUIInfo());
    double longest = 0.0;
    for (auto _ : state) {
        editor.mController->deleteAudioSamples();
        longest = Support::runAction(editor.mMain.mLoop, session, &watch);
    }
    if ((Support::frames(session) != frames - frames / 2) || (markers.getCount() >= sItemCount()))
        state.SkipWithError("the delete did not take the middle half and its items out");
    else if (last->mTime.getSampleCount() != lastTime - frames / 2)
        state.SkipWithError("the items after the delete did not move");
    state.counters["longest_pass_ms"] = longest * 1000.0;
    state.counters["progress_refreshes"] = watch.getRefreshes();
}

} // namespace

BENCHMARK(sItemsSubmenus)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(sItemsRegionSheet)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(sItemsMarkerDrag)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(sItemsDelete)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
