"""Importing a library file: 50,000 tracks (about 90 MB, written once by plistlib with the 30 or so keys a track
carries, in 2,500 album folders, 200 playlists of 250 items, a Master and one playlist of all) over 50,000 hard
links of one sox-made WAVE file. (1) The read and the importer's own work (its run steps and event handling; the
nested identification has its row in the import benchmark) against plistlib.load of the same file in one python3
process: goal 3x. (2) The peak memory of the read against plistlib's (ru_maxrss): at most 1.5x. (3) The whole
import to its end: tracks a second, and the longest main-loop pass, under 50 ms."""

import datetime
import os
import plistlib
import resource
import shutil
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
TRACKS = 500 if SMOKE else 50000
PER_ALBUM = 20
PLAYLISTS = 2 if SMOKE else 200
PLAYLIST_ITEMS = 250


def url(path, folder=False):
    return "file://" + urllib.parse.quote(path) + ("/" if folder else "")


def track(index, location):
    return {
        "Track ID": index, "Persistent ID": "%016X" % (0x8C2D4E6F00000000 + index), "Name": "Track %d" % index,
        "Artist": "Artist %d" % (index // 200), "Album Artist": "Artist %d" % (index // 200),
        "Album": "Album %d" % (index // PER_ALBUM), "Genre": "Field Recording", "Kind": "WAV audio file",
        "Size": 8864, "Total Time": 100, "Disc Number": 1, "Disc Count": 1, "Track Number": index % PER_ALBUM + 1,
        "Track Count": PER_ALBUM, "Year": 1990 + index % 30, "Date Modified": plistlib_date(index),
        "Date Added": plistlib_date(index + 1), "Bit Rate": 705, "Sample Rate": 44100, "Comments": "Take %d" % index,
        "Play Count": index % 7, "Rating": 60, "Album Rating": 60, "Persistent ID Album": "A%015X" % index,
        "Track Type": "File", "Location": location, "File Folder Count": 5, "Library Folder Count": 1,
        "Sort Name": "track %d" % index, "Sort Artist": "artist %d" % (index // 200), "BPM": 120,
        "Part Of Gapless Album": index % 2 == 0,
    }


def plistlib_date(index):
    return datetime.datetime(2020, 1, 1) + datetime.timedelta(minutes=index)


def make_library():
    root = os.path.join(benchlib.work_dir(), "itunes-%d" % TRACKS)
    library = os.path.join(root, "iTunes Library.xml")
    if os.path.exists(library):
        return root, library
    part = root + ".part"
    shutil.rmtree(part, ignore_errors=True)
    music = os.path.join(part, "Music")
    os.makedirs(music)
    sound = os.path.join(part, "sound.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", sound, "synth", "0.1", "sine", "440"],
                   check=True)
    tracks = {}
    final_music = os.path.join(root, "Music")
    for index in range(1, TRACKS + 1):
        album = os.path.join("Artist %d" % (index // 200), "Album %d" % (index // PER_ALBUM))
        os.makedirs(os.path.join(music, album), exist_ok=True)
        name = "%02d Track %d.wav" % (index % PER_ALBUM + 1, index)
        os.link(sound, os.path.join(music, album, name))
        tracks[str(index)] = track(index, url(os.path.join(final_music, album, name)))
    playlists = [{"Name": "Library", "Master": True, "Playlist Items": [{"Track ID": int(i)} for i in tracks]},
                 {"Name": "Everything", "Playlist Items": [{"Track ID": int(i)} for i in tracks]}]
    for number in range(PLAYLISTS):
        items = [{"Track ID": 1 + (number * 37 + k * 11) % TRACKS} for k in range(PLAYLIST_ITEMS)]
        playlists.append({"Name": "Playlist %d" % number, "Playlist Items": items})
    plist = {"Major Version": 1, "Minor Version": 1, "Application Version": "12.0", "Music Folder": url(
        final_music, True), "Library Persistent ID": "0123456789ABCDEF", "Tracks": tracks, "Playlists": playlists}
    with open(os.path.join(part, "iTunes Library.xml"), "wb") as out:
        plistlib.dump(plist, out, fmt=plistlib.FMT_XML)
    os.replace(part, root)
    return root, library


def our_peak_kib(library):
    """The peak resident size of a run of our read alone, as the first child of this script."""
    env = dict(os.environ, SONARIUM_ITUNES_BENCH_FILE=library)
    subprocess.run([benchlib.program("MediaProcessorsBenchmarks"), "--benchmark_filter=sReadLibraryFile",
                    "--benchmark_min_time=0"], check=True, stdout=subprocess.DEVNULL, env=env)
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss


def plistlib_peak_kib(library):
    script = ("import plistlib, resource, sys\nwith open(sys.argv[1], 'rb') as f:\n    plistlib.load(f)\n"
              "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\n")
    result = subprocess.run(["/usr/bin/python3", "-c", script, library], stdout=subprocess.PIPE, check=True)
    return int(result.stdout)


def main():
    _, library = make_library()
    ours_peak = our_peak_kib(library)
    reference_peak = plistlib_peak_kib(library)
    os.environ["SONARIUM_ITUNES_BENCH_FILE"] = library
    runs = {name.split("/")[0]: entry for name, entry in benchlib.runs(
        "MediaProcessorsBenchmarks", "sReadLibraryFile", repetitions=benchlib.LONG_ROUNDS).items()}
    runs.update({name.split("/")[0]: entry for name, entry in benchlib.runs(
        "MediaProcessorsBenchmarks", "sImportLibraryFile", repetitions=1).items()})
    read = runs.get("sReadLibraryFile", {})
    imported = runs.get("sImportLibraryFile", {})

    def load():
        with open(library, "rb") as f:
            plistlib.load(f)

    reference = benchlib.time_call(load, rounds=benchlib.LONG_ROUNDS)
    unit = benchlib._TIME_UNITS[read.get("time_unit", "ms")]
    read_seconds = read.get("real_time", 0) * unit or None
    own = imported.get("ownSeconds")
    ours = (read_seconds + own) if (read_seconds is not None and own is not None) else None
    benchlib.row("Reading a %d-track library file and the importer's own work" % TRACKS, ours, reference, goal=3.0,
                 reference_name="plistlib.load of the same file")
    benchlib.row("Peak memory of the read (KiB)", ours_peak, reference_peak, goal=1 / 1.5, unit="KiB",
                 reference_name="plistlib.load's ru_maxrss")
    whole = imported.get("real_time", 0) * benchlib._TIME_UNITS[imported.get("time_unit", "ms")] or None
    benchlib.row("Importing a %d-track library file to its end (tracks a second)" % TRACKS,
                 (imported.get("tracks", 0) / whole) if whole else None, unit="tracks/s")
    benchlib.row("Longest main-loop pass while importing the library file", imported.get("longestPassMs"),
                 ceiling=50.0, unit="ms")
    benchlib.row("Longest run step of the importer itself", imported.get("longestOwnStepMs"), ceiling=50.0,
                 unit="ms")


if __name__ == "__main__":
    main()
