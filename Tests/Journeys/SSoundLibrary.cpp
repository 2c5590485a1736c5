/*
 * Builds a small library of synthesised sounds with command-line audio tools and tells tests which
 * files it holds. One fixed list of sounds drives both: the name queries read it without touching
 * the disk, while the first request for the folder walks it and makes each file. A sound starts as
 * a plain WAVE file of its rate, channels and depth, which is then moved into place or encoded by
 * the tool its extension or folder calls for. List and folder are each built once per process, and
 * tests that want their own files take a copy.
 */
#include "SSoundLibrary.h"

#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// What a file holds: its rate, channels and depth, and a tone of its own.
struct SSound {
    // Relative to the library's folder; the extension picks the encoder and a Broadcast folder
    // adds the description.
    std::string mPath;
    int mRate = 44100;
    int mChannels = 2;
    int mBits = 16;
};

// The order matters: a sound's index sets its tone and length. The list has 18 WAV layouts, 7
// doors and 38 numbered files, 63 in all.
std::vector<SSound> sMakeSounds()
{
    std::vector<SSound> sounds;
    const char* layouts[] = {"mono", "stereo", "5.1"};
    const int channelCounts[] = {1, 2, 6};
    for (int rate : {44100, 48000, 96000})
        for (int bits : {16, 24})
            for (int layout = 0; layout < 3; layout++)
                // Named for their rate too: a conversion into one folder gives each its own output.
                sounds.push_back({"WAV/" + std::to_string(rate) + " Hz/Tone " + std::to_string(rate / 1000) + "k " +
                                          std::to_string(bits) + "-bit " + layouts[layout] + ".wav",
                                  rate, channelCounts[layout], bits});
    // These seven are the only file names containing "Door", so they are exactly what
    // getDoorFileNames returns.
    for (const char* door : {"Doors/Door Slam 01.wav", "Doors/Door Slam 02.wav", "Doors/Wood Door Creak.flac",
                             "Doors/Car Door Close.mp3", "Doors/Metal Door.ogg", "Foley/Interior/Door Knock.aiff",
                             "Foley/Interior/Barn Door.m4a"})
        sounds.push_back({door, 48000, 2, 16});
    // Numbered series: the name before the number, its extension, how many, and what each holds.
    struct SSeries {
        const char* mName;
        const char* mExtension;
        int mCount;
        int mRate;
        int mChannels;
        int mBits;
    };
    const SSeries series[] = {{"Field/Broadcast/Take ", ".wav", 6, 48000, 2, 24},
            {"AIFF/Pad ", ".aiff", 6, 44100, 2, 16}, {"Lossless/Ambience ", ".flac", 7, 96000, 2, 24},
            {"MP3/Music Cue ", ".mp3", 7, 44100, 2, 16}, {"AAC/Voice ", ".m4a", 6, 48000, 1, 16},
            {"Ogg/Wind ", ".ogg", 6, 44100, 2, 16}};
    for (const SSeries& each : series)
        for (int index = 1; index <= each.mCount; index++)
            sounds.push_back({each.mName + std::to_string(index) + each.mExtension, each.mRate, each.mChannels,
                              each.mBits});
    return sounds;
}

const std::vector<SSound>& sSounds()
{
    static const std::vector<SSound> sounds = sMakeSounds();
    return sounds;
}

// The size test comes first because a longer end would make the unsigned subtraction wrap and
// compare throw.
bool sEndsWith(const std::string& text, const std::string& end)
{
    return (text.size() >= end.size()) && (text.compare(text.size() - end.size(), end.size(), end) == 0);
}

// The leading slash means the folder must lie below another one, as in "Field/Broadcast/Take
// 1.wav".
bool sIsBroadcast(const SSound& sound)
{
    return sound.mPath.find("/Broadcast/") != std::string::npos;
}

// The tool's words that turn the plain WAVE source into the file.
std::vector<std::string> sEncoding(const SSound& sound, const std::string& source, const std::string& target)
{
    std::string title = SSoundLibrary::getFileName(target);
    if (sEndsWith(target, ".mp3"))
        return {"lame", "--quiet", "--tt", title, "--ta", "Quillfen Test Band", "--tl", "Test Cues", source, target};
    if (sEndsWith(target, ".ogg"))
        return {"oggenc", "--quiet", "-t", title, "-o", target, source};
    if (sEndsWith(target, ".m4a"))
        return {"ffmpeg", "-v", "error", "-y", "-i", source, "-c:a", "aac", "-b:a", "64k", target};
    // Tested after the other extensions, as these files are .wav too; write_bext makes ffmpeg
    // store description and originator in the broadcast chunk.
    if (sIsBroadcast(sound))
        return {"ffmpeg", "-v", "error", "-y", "-i", source, "-c:a", "pcm_s24le", "-write_bext", "1", "-metadata",
                "description=" + title + " recorded at the " + SSoundLibrary::kDescriptionWord + " quarry",
                "-metadata", std::string("originator=") + SSoundLibrary::kOriginator, target};
    // FLAC and AIFF end here, sox taking the format from the target's extension.
    return {"sox", source, target};
}

// Returns void because ASSERT_EQ can only be used in such a function; a failure ends this sound,
// not the caller's loop.
void sMake(const SSound& sound, int index, const std::string& folder)
{
    std::string target = folder + "/" + sound.mPath;
    fs::create_directories(fs::path(target).parent_path());
    std::string source = folder + "/.source-" + std::to_string(index) + ".wav";
    // Index 18 gives 0.3 + 0.05 * 3 = 0.45 s at 220 + 17 * 18 = 526 Hz.
    double seconds = 0.3 + 0.05 * (index % 5);
    ASSERT_EQ(sRunProgram({"sox", "-n", "-r", std::to_string(sound.mRate), "-c", std::to_string(sound.mChannels),
                      "-b", std::to_string(sound.mBits), source, "synth", std::to_string(seconds), "sine",
                      std::to_string(220 + 17 * index), "gain", "-6"}), 0) << sound.mPath;
    // The source already is the wanted WAVE file, and lies in the same folder tree so that a
    // rename suffices.
    if (sEndsWith(target, ".wav") && !sIsBroadcast(sound))
        fs::rename(source, target);
    else
        ASSERT_EQ(sRunProgram(sEncoding(sound, source, target)), 0) << sound.mPath;
    // After a rename nothing is left here, which remove accepts without an error.
    fs::remove(source);
}

} // namespace

const char* const SSoundLibrary::kDescriptionWord = "Zephyrine";
const char* const SSoundLibrary::kOriginator = "Quillfen";

const std::vector<std::string>& SSoundLibrary::getFiles()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> paths;
        for (const SSound& sound : sSounds())
            paths.push_back(sound.mPath);
        return paths;
    }();
    return files;
}

std::string SSoundLibrary::getFileName(const std::string& relativePath)
{
    return fs::path(relativePath).filename().string();
}

// Looks at the file name alone, so the folder "Doors" does not count; the match is case-sensitive.
std::vector<std::string> SSoundLibrary::getDoorFileNames()
{
    std::vector<std::string> names;
    for (const std::string& path : getFiles())
        if (getFileName(path).find("Door") != std::string::npos)
            names.push_back(getFileName(path));
    return names;
}

std::vector<std::string> SSoundLibrary::getDescribedFileNames()
{
    std::vector<std::string> names;
    for (const SSound& sound : sSounds())
        if (sIsBroadcast(sound))
            names.push_back(getFileName(sound.mPath));
    return names;
}

const std::string& SSoundLibrary::getFolder()
{
    static STemporaryFolder folder("SoundLibrary");
    // The static's initialiser runs the tools on the first call only; a sound that failed then is
    // not made again later.
    static const std::string library = [] {
        std::string path = folder.make("Library");
        for (size_t index = 0; index < sSounds().size(); index++)
            sMake(sSounds()[index], (int) index, path);
        return path;
    }();
    return library;
}

void SSoundLibrary::copyTo(const std::string& path)
{
    // The recursive copy creates the last folder of the path itself but not its parents. A file
    // already at the destination makes it throw.
    fs::create_directories(fs::path(path).parent_path());
    fs::copy(getFolder(), path, fs::copy_options::recursive);
}
