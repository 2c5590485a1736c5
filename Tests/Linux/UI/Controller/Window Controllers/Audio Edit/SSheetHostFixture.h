// What the tests of the editor's request sheets share: a shown window standing in for the editor's, its sheet
// host, and the sheets set up for their requests on that host, whose answers the fixture hears.

#pragma once

#include "Audio Edit/AudioEditActionUIWindowController.h"
#include "SHeardAnswers.h"
#include "SUIFixtures.h"

#include "CAudioEditActionUI.h"
#include "CMediaStartUp.h"
#include "QFWindow.h"
#include "WindowSheets.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <memory>
#include <vector>

class SSheetHostTest : public testing::Test {
protected:
    SSheetHostTest()
    {
        CMediaStartUp::run();
        mWindow = std::make_unique<QFWindow>(nullptr, Qt::Window);
        mWindow->show();
        mHost = &AudioEditActionUIWindowController::setupWithAudioEditActionUIInfo(mInfo, *mWindow);
    }
    ~SSheetHostTest() override
    {
        AudioEditActionUIWindowController::releaseFromAudioEditActionUIInfo(mInfo);
        mWindow.reset();
        QTest::qWait(0);
    }

    // The sheet set up for its request (a record, or what it edits in place), on the host as the pending request
    // whose answer the fixture hears.
    template <typename TWindow, typename TRequest> TWindow& show(TRequest&& request)
    {
        auto* sheet = new TWindow(mWindow.get());
        sheet->setupWithAudioEditActionUIInfo(&mInfo, request);
        mHost->showRequestSheet(sheet, SHeard::sAnswer, &mHeard);
        QTest::qWait(0);
        return *sheet;
    }
    QDialog* sheet() const { return WindowSheets::getSheet(mWindow.get()); }
    void end(QAbstractButton* button)
    {
        button->click();
        QTest::qWait(0);
    }
    // The sheet went with that one answer.
    void expectEnded(UInt32 answer)
    {
        EXPECT_EQ(mHeard.mAnswers, std::vector<UInt32>{answer});
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_EQ(mHost->getRequestSheetWindow(), nullptr);
        mHeard.mAnswers.clear();
    }

    SInstalledColorRegistry mColors;
    std::unique_ptr<QFWindow> mWindow;
    SAudioEditActionUIInfo mInfo{};
    AudioEditActionUIWindowController* mHost = nullptr;
    SHeard mHeard;
};
