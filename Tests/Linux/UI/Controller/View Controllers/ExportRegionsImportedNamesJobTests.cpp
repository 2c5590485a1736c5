// Region names imported from a text file reach the conversion's output names, and a name that would lead out of
// the destination folder leaves no file outside it.

#include "../../../../Media Processors/SProcessorJob.h"
#include "ARSUIHRegionNamingImportQueryWindow.h"
#include "ExportRegionsSettingsWindow.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <dirent.h>
#include <set>

using namespace ProcessorJob;

namespace {

std::set<std::string> sFolderNames(const std::string& path)
{
    std::set<std::string> names;
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr)
        return names;
    for (dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder))
        if ((std::string(entry->d_name) != ".") && (std::string(entry->d_name) != ".."))
            names.insert(entry->d_name);
    closedir(folder);
    return names;
}

// Once the query window shows, its second field is chosen and OK clicked.
void sChooseSecondFieldWhenShown()
{
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = dynamic_cast<ARSUIHRegionNamingImportQueryWindow*>(widget);
            if ((window == nullptr) || !window->isVisible())
                continue;
            timer->stop();
            timer->deleteLater();
            window->getMatrix()->button(1)->click();
            QTest::mouseClick(window->getOKButton(), Qt::LeftButton);
            return;
        }
    });
    timer->start();
}

} // namespace

TEST(ExportRegionsImportedNamesJobTests, ImportedNamesAreMadeSafeInsideTheDestination)
{
    SKIP_WITHOUT_SOX();
    SInstalledColorRegistry colors;
    SJob job;
    ASSERT_NE(job.addTwoRegionTake(), nullptr);
    job.mSettings.mExportPortionOption = 2;
    std::string namesPath = job.mLibrary.getPath("names.txt");
    job.writeFile(namesPath, "1\t../x\n2\ta/b\n");
    std::set<std::string> libraryBefore = sFolderNames(job.mLibrary.getPath(""));

    ExportRegionsSettingsWindow window;
    window.setupUIWithSettings(&job.mSettings);
    window.getExportOptionsMatrix()->button(3)->click();
    window.getRegionNamingMatrix()->button(2)->click();
    window.getIncludeOriginalFilenameCheckBox()->setChecked(false);
    window.getTextTextField()->clear();
    AutoRegionSettingsUIHelper& helper = window.getAutoRegionSettingsUIHelper();
    helper.getOutlets().mRegionNamingMatrix->button(0)->click();
    sChooseSecondFieldWhenShown();
    helper.importNamesFromFile(namesPath);
    ASSERT_EQ(helper.getRegionNamesArray().getCount(), 2U);
    window.collectUIToSettings(&job.mSettings);
    EXPECT_EQ(job.mSettings.mExportRegionsSettings.mOptions, 0x23U);
    ASSERT_EQ(job.mSettings.mExportRegionsSettings.mAutoRegionSettings.mRegionNamesArray.getCount(), 2U);
    EXPECT_EQ(job.mSettings.mExportRegionsSettings.mAutoRegionSettings.mRegionNamingMethod, 0);

    ASSERT_TRUE(job.run());
    // The engine's name check: "/" becomes "_", and a leading dot too, so no output is a hidden file.
    EXPECT_EQ(sFolderNames(job.outputPath("")), (std::set<std::string>{"_._x.wav", "a_b.wav"}));
    // Nothing was written beside the destination, nor above the library.
    std::set<std::string> libraryAfter = sFolderNames(job.mLibrary.getPath(""));
    EXPECT_EQ(libraryAfter, libraryBefore);
    EXPECT_FALSE(sExists(job.mLibrary.getPath("x.wav")));
}
