// Any bytes as a stored copier settings dictionary: read into settings (wrong types, odd numbers, bookmark and
// alias data that lead nowhere) and written back, without harm.

#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFolderX.h"
#include "CMediaAssetCopierSettings.h"
#include "CString.h"
#include "FuzzHarness.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Input bytes become a dictionary, the dictionary becomes settings, and the settings are written
// to a new dictionary that is read once more. The second reading thus runs on the settings' own
// output, not on the raw input. The seeds are real dictionaries in binary form: one written by the
// settings themselves, one with values of the wrong kind and one with extreme values.
void sReadSettings(const uint8_t* data, size_t size)
{
    CDictionaryX dictionary(CData(data, (UInt32) size));
    CMediaAssetCopierSettings settings(dictionary);
    CDocumentContext context;
    CMediaAssetCopierSettings(settings.getAsDictionary(context));
}

std::string sBytes(const CDictionaryX& dictionary)
{
    // The binary form is what sReadSettings parses, so unedited seeds get past the parser to the
    // settings.
    CData data = dictionary.getBinaryPropertyListData();
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getSize());
}

std::vector<std::string> sSeeds()
{
    std::vector<std::string> seeds;
    CMediaAssetCopierSettings settings;
    // The destination comes from TMPDIR, so the environment has to provide it.
    settings.mDestFolder = CFolderX(CURLCFImplementation(CString(std::getenv("TMPDIR")), true, 0));
    settings.mRetainStructure = true;
    settings.mNamingOption = 7;
    CDocumentContext context;
    CDictionaryX written = settings.getAsDictionary(context);
    written.setString(CString("openWithApplication"), CString("editor.desktop"));
    // Puts the bookmark's bytes under the second destination key too, so both keys are filled.
    written.setData(CString("destination"), written.getData(CString("destinationBookmarkData")));
    seeds.push_back(sBytes(written));

    // Every key with a value of another kind.
    CDictionaryX wrong;
    wrong.setString(CString("destinationBookmarkData"), CString("/etc"));
    wrong.setString(CString("destination"), CString(".."));
    wrong.setData(CString("retainStructureEnabled"), CData("\x01", 1));
    wrong.setString(CString("limitFilenameLengthEnabled"), CString("yes"));
    wrong.setString(CString("namingOption"), CString("4"));
    // A number with all 32 bits set where the third seed stores a boolean.
    wrong.setUInt32(CString("openWithEnabled"), 0xFFFFFFFF);
    wrong.setBool(CString("openWithApplication"), true);
    seeds.push_back(sBytes(wrong));

    CDictionaryX numbers;
    // The largest 64-bit value, which no 32-bit option can hold: cut down, it becomes 0xFFFFFFFF.
    numbers.setUInt64(CString("namingOption"), 0xFFFFFFFFFFFFFFFFULL);
    // The size is given because of the zero byte inside: 4 + 1 + 4 = 9.
    numbers.setData(CString("destinationBookmarkData"), CData("book\x00mark", 9));
    numbers.setBool(CString("openWithEnabled"), true);
    numbers.setString(CString("openWithApplication"), CString());
    seeds.push_back(sBytes(numbers));
    return seeds;
}

} // namespace

TEST(Fuzz, CopierSettings)
{
    sRunFuzzFamily({"CopierSettings", sReadSettings, sSeeds()});
}
