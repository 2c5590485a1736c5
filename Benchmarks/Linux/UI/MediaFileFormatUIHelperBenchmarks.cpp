// The format chooser's refill when the user switches file types, through every writable type once, against
// appending the same items to four plain QMenus.

#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMediaFileRegistry.h"
#include "CMediaStartUp.h"
#include "MediaFileFormatUIHelper.h"
#include "PopUpButton.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <memory>
#include <vector>

namespace {

// Times a format chooser being taken through every file type it offers, then gives the same titles
// to bare menus as a yardstick. SChooser holds the window, its pop-ups, one media info and the
// helper that ties them together. Both benchmarks start from writableTypes() and pass each item to
// choose(), which refills the other pop-ups. The first does this inside the timed loop; the second
// does it beforehand, copies the titles, and times only clearing and appending.
struct SChooser {
    SChooser()
    {
        SUIBenchmarkApplication::start();
        CMediaStartUp::run();
        // The window is the parent of each button and deletes them with itself, so the raw
        // pointers are never deleted here.
        for (PopUpButton** button : {&mFileType, &mCodec, &mBits, &mRate, &mChannels})
            *button = new PopUpButton(&mWindow);
        mNote = new QLabel(&mWindow);
        mHelper.setFileTypePopUpButton(mFileType);
        mHelper.setFileTypeSettingsButton(new QPushButton(&mWindow));
        mHelper.setCodecPopUpButton(mCodec);
        mHelper.setCodecSettingsButton(new QPushButton(&mWindow));
        mHelper.setBitDepthPopUpButton(mBits);
        mHelper.setSampleRatePopUpButton(mRate);
        mHelper.setSampleRateTextField(mNote);
        mHelper.setChannelsPopUpButton(mChannels);
        mInfo.setFileTypeID('WAVE');
        CAudioTrackMediaInfo* track = mInfo.addAudioTrackMediaInfo();
        track->setCodecTypeID('NONE');
        track->setSampleRate(44100.0F);
        track->setBitDepth(16);
        track->setChannels(2);
        // Comes last, when the controls are set and the info holds its track. The helper keeps to
        // mInfo, which is declared before it and so is destroyed after it.
        mHelper.setupWithFileMediaInfo(&mInfo, true, true, true, true);
    }

    // Every writable type that writes something, in menu order.
    std::vector<QAction*> writableTypes() const
    {
        std::vector<QAction*> types;
        for (QAction* item : mFileType->getPopUpMenu().actions()) {
            // Disabled items are left out. The pointers belong to the file type menu and are used
            // again on each pass, so that menu must keep its actions while the others are
            // refilled.
            if (item->isEnabled())
                types.push_back(item);
        }
        return types;
    }

    void choose(QAction* type)
    {
        // The helper's call takes no argument, so the new type must be selected before it.
        mFileType->selectItem(type);
        mHelper.fileTypeChanged();
    }

    QWidget mWindow;
    PopUpButton* mFileType = nullptr;
    PopUpButton* mCodec = nullptr;
    PopUpButton* mBits = nullptr;
    PopUpButton* mRate = nullptr;
    PopUpButton* mChannels = nullptr;
    QLabel* mNote = nullptr;
    CFileMediaInfo mInfo{nullptr};
    MediaFileFormatUIHelper mHelper;
};

void sFileTypeChanged(benchmark::State& state)
{
    SChooser chooser;
    std::vector<QAction*> types = chooser.writableTypes();
    for (auto _ : state) {
        // One iteration is a whole round: 8 types in 4 ms would mean 0.5 ms a switch.
        for (QAction* type : types)
            chooser.choose(type);
    }
    state.counters["types"] = static_cast<double>(types.size());
}
BENCHMARK(sFileTypeChanged)->Unit(benchmark::kMillisecond);

// The titles the four refilled pop-ups showed for each type, appended again to plain menus, each emptied first.
void sPlainMenusAppend(benchmark::State& state)
{
    SChooser chooser;
    // Indexed by type, then pop-up, then item.
    std::vector<std::vector<std::vector<QString>>> titles;
    for (QAction* type : chooser.writableTypes()) {
        chooser.choose(type);
        std::vector<std::vector<QString>> menus;
        for (PopUpButton* button : {chooser.mCodec, chooser.mBits, chooser.mRate, chooser.mChannels}) {
            std::vector<QString> items;
            for (QAction* item : button->getPopUpMenu().actions()) {
                items.push_back(item->text());
                // Submenus are flattened one level deep: an item with three inner ones gives four
                // titles.
                if (item->menu() != nullptr) {
                    for (QAction* inner : item->menu()->actions())
                        items.push_back(inner->text());
                }
            }
            menus.push_back(items);
        }
        titles.push_back(menus);
    }
    QWidget window;
    std::vector<std::unique_ptr<QMenu>> menus;
    for (int index = 0; index < 4; index++)
        menus.push_back(std::make_unique<QMenu>(&window));
    for (auto _ : state) {
        for (const std::vector<std::vector<QString>>& type : titles) {
            for (size_t index = 0; index < menus.size(); index++) {
                // Clearing deletes the menu's own actions, so passes don't pile up; its cost is
                // timed too.
                menus[index]->clear();
                for (const QString& title : type[index])
                    menus[index]->addAction(title);
            }
        }
    }
}
BENCHMARK(sPlainMenusAppend)->Unit(benchmark::kMillisecond);

} // namespace
