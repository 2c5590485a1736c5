// The watermark interface's tests: its editors as every interface test opens them, the media engine started once
// as the application starts it (the built-in sounds come from the application's resources), a generated sound
// file, and imports answered by a scripted open panel.

#pragma once

#include "SBuiltInPluginUIFixture.h"
#include "Audio Plugin UI/QFWatermarkAudioPluginUIViewController.h"

#include "CMacOSApplication.h"
#include "CMediaStartUp.h"
#include "PopUpButton.h"
#include "SScriptedPanels.h"
#include "STemporaryFolder.h"

#include <QAction>
#include <QMenu>

#include <cstdint>
#include <fstream>
#include <string>

struct SWatermarkUIFixture :
    public TBuiltInPluginUIFixture<CQFWatermarkAudioPlugin, QFWatermarkAudioPluginUIViewController> {
    static void SetUpTestSuite() { CMediaStartUp::run(); }

    CMacOSApplication mApplication;
};

struct SWatermarkImportFixture : public SWatermarkUIFixture {
    // The panel answered as scripted, on the next pass of the loop.
    void importScripted(QFWatermarkAudioPluginUIViewController& viewController);

    SScriptedFilePanels mPanels;
    STemporaryFolder mFolder{"WatermarkUI"};
};

inline void sPutLittleEndian(std::string& bytes, uint32_t value, int size)
{
    for (int index = 0; index < size; index++)
        bytes += static_cast<char>((value >> (8 * index)) & 0xFF);
}

// A mono 16-bit PCM WAVE file of a short ramp at 22050 Hz.
inline std::string sWAVEBytes()
{
    std::string data;
    for (uint32_t frame = 0; frame < 2205; frame++)
        sPutLittleEndian(data, (frame * 13) & 0x7FFF, 2);
    std::string body = "WAVEfmt ";
    sPutLittleEndian(body, 16, 4);
    sPutLittleEndian(body, 1, 2);
    sPutLittleEndian(body, 1, 2);
    sPutLittleEndian(body, 22050, 4);
    sPutLittleEndian(body, 44100, 4);
    sPutLittleEndian(body, 2, 2);
    sPutLittleEndian(body, 16, 2);
    body += "data";
    sPutLittleEndian(body, static_cast<uint32_t>(data.size()), 4);
    body += data;
    std::string file = "RIFF";
    sPutLittleEndian(file, static_cast<uint32_t>(body.size()), 4);
    return file + body;
}

inline void sWriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline QString sSelectedTitle(const PopUpButton& button)
{
    return (button.getSelectedItem() != nullptr) ? button.getSelectedItem()->text() : QString();
}

// Chosen as a user chooses: the item's own trigger, which the pop-up's menu passes on.
inline void sChooseTitled(PopUpButton& button, const QString& title)
{
    for (QAction* item : button.getPopUpMenu().actions()) {
        if (item->text() == title) {
            item->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no item " << title.toStdString();
}

inline CQFWatermarkAudioPluginSettings sBuiltInWatermark(UInt32 index)
{
    CQFWatermarkAudioPluginSettings settings;
    CQFWatermarkAudioPlugin::loadBuiltInWatermarkSound(
            settings, CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundNameAtIndex(index));
    return settings;
}

inline void SWatermarkImportFixture::importScripted(QFWatermarkAudioPluginUIViewController& viewController)
{
    sChooseTitled(*viewController.getWatermarkPopUpButton(), QStringLiteral("Import…"));
    while (mPanels.mScript.mPending > 0)
        QCoreApplication::processEvents();
}
