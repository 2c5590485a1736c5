// The output names of an exported region over any region name (a name read from a file's markers): every output
// is one direct child of the chosen folder, of at most 255 bytes, whatever the name and its number.

#include "FuzzHarness.h"

#include "CAudioEditActionExport.h"
#include "CFileWriterFileInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaStartUp.h"

namespace {

void sMakeNames(const uint8_t* data, size_t size)
{
    CMediaStartUp::run();
    static const CFolderX sFolder = *CFolderX::getTemporaryFolder();
    static CMediaAssetProcessSettings sSettings;
    CString name(reinterpret_cast<const char*>(data), (SInt32) size);
    UInt32 number = (size > 0) ? data[0] % 4 : 1;
    sSettings.mFileMediaInfo.setFileTypeID('WAVE');
    sSettings.mSplitAudioFileOption = (size > 1) ? data[1] % 2 : 0;
    CFileWriterFileInfos outputs;
    (void) CAudioEditActionExportRegions::addRegionOutputs(outputs, sFolder, name, number, sSettings, 2);
    for (UInt32 index = 0; index < outputs.getFileWriterFileInfoCount(); index++) {
        CString fileName = outputs.getFileWriterFileInfoAtIndex(index)->getFileName();
        EXPECT_LE(fileName.getByteCount(), 255u);
        EXPECT_TRUE(CFileX(sFolder, fileName, 0).getParentFolder() == sFolder);
    }
}

} // namespace

TEST(Fuzz, RegionOutputNames)
{
    sRunFuzzFamily({"RegionOutputNames", sMakeNames,
                    {"Kick", "../x", "a/b", "..", ".", "/etc/passwd", "x\x01y", "Take 1 ", "\xC3\xA9\xC3\xA9\xC3\xA9",
                     std::string(300, 'a'), "\xE2\x80\xAE" "vaw.exe"},
                    2000, "./\\:\xC3\xA9\xE2\x80"});
}
