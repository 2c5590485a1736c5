// The split-file sets editor's bench: the registry's built-in sets (no stored preference), the editor's view in a
// window, and reading the registry's sets back as "channels:extensions" texts.

#pragma once

#include "CPreferences.h"
#include "CSplitAudioFileRegistry.h"
#include "QFTableView.h"
#include "QFWindow.h"
#include "SUIFixtures.h"
#include "Split Files/ExtensionListWindow.h"
#include "Split Files/SplitAudioFileExtensionSetsViewController.h"
#include "XPreferences.h"

#include <QVBoxLayout>

#include <string>
#include <vector>

// Brings the process-wide registry to a known state around each test: the constructor and the
// destructor both drop the stored preference and reload, so a set that one test adds, removes or
// commits does not reach the next. Set texts serve as keys: rowOf turns one into a row and cell
// reads that row, which relies on the table listing the sets in registry order.
struct SSplitFilesFixture {
    SSplitFilesFixture()
    {
        // The preference goes before the reload, which would otherwise read back what an earlier
        // test committed.
        CPreferences::remove(kSetsPref);
        CSplitAudioFileRegistry::loadExtensionSets();
        mWindow.resize(460, 300);
        auto* layout = new QVBoxLayout(&mWindow);
        layout->addWidget(mController.loadView());
        mWindow.show();
    }
    ~SSplitFilesFixture()
    {
        CPreferences::remove(kSetsPref);
        CSplitAudioFileRegistry::loadExtensionSets();
    }

    static std::string sSetText(const CSplitAudioFileExtensionSet& set)
    {
        // The map is printed in decimal: 0x0306 with six extensions gives "774:L,C,R,LS,RS,LF",
        // and a plain two-channel map gives "2:L,R".
        return std::to_string(CSplitAudioFileRegistry::getChannelMap(set)) + ":" +
               std::string(CSplitAudioFileRegistry::getExtensionsAsString(set).getCString().getBytes());
    }
    static std::vector<std::string> sRegistry()
    {
        std::vector<std::string> sets;
        for (UInt32 index = 0; index < CSplitAudioFileRegistry::getExtensionSetCount(0); index++)
            sets.push_back(sSetText(*CSplitAudioFileRegistry::getExtensionSetAtIndex(index, nullptr, 0)));
        return sets;
    }
    QVariant cell(int row, const std::string& column, int role = Qt::DisplayRole) const
    {
        QAbstractItemModel* model = mController.getTableView()->model();
        int index = mController.getTableView()->getTableColumns().getIndexOfColumn(column);
        return model->index(row, index).data(role);
    }
    int rowOf(const std::string& setText) const
    {
        std::vector<std::string> sets = sRegistry();
        auto found = std::find(sets.begin(), sets.end(), setText);
        // No match gives -1, and of two sets with the same text the first is found.
        return (found == sets.end()) ? -1 : (int) (found - sets.begin());
    }

    inline static const SPref kSetsPref{"splitAudioFileExtensionSets"};
    SInstalledColorRegistry mColors;
    // Declared before the controller, so the controller is destroyed while the window still
    // exists.
    QFWindow mWindow{nullptr, Qt::Window};
    SplitAudioFileExtensionSetsViewController mController;
};
