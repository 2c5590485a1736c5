// The real program's runs in a home of their own: a fresh HOME with the XDG folders unset (so the program makes
// its defaults under it), its own runtime folder, no plug-ins, the null audio output and no display, each variable
// put back at the end. The program is started offscreen by a python driver that follows a plan while it runs.

#pragma once

#include "ProgramRunner.h"
#include "SEnvironmentScope.h"
#include "STemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The drivers' reading of the program's log in the folder `logs`: its text so far, empty before there is one.
#define SONARIUM_LOG_READER \
        "def log():\n" \
        "    try:\n" \
        "        for name in os.listdir(logs):\n" \
        "            if name.startswith('Sonarium ') and ' crash ' not in name:\n" \
        "                with open(os.path.join(logs, name), 'rb') as f:\n" \
        "                    return f.read().decode('utf-8', 'replace')\n" \
        "    except OSError:\n" \
        "        pass\n" \
        "    return ''\n"

// What a program that does not end is doing, printed before it is killed: every thread's stack, when gdb is there.
#define SONARIUM_HUNG_STACKS \
        "def stacks(p):\n" \
        "    try:\n" \
        "        r = subprocess.run(['gdb', '-batch', '-p', str(p.pid), '-ex', 'thread apply all bt 30'],\n" \
        "                           capture_output=True, timeout=60)\n" \
        "        print(r.stdout.decode('utf-8', 'replace')[-20000:])\n" \
        "    except (OSError, subprocess.TimeoutExpired):\n" \
        "        pass\n"

// Starts the program and follows a plan, one step a line: "wait TEXT" until its log holds the text, "run ARGV"
// (the words separated by \x1f; its status printed), "term" (SIGTERM), "signal NAME" (SIGNAME), "kill" (SIGKILL).
// Then passes on the program's status (-9 as 247 for a kill), its standard output and error kept in one file,
// "program output.txt" beside the logs folder, as a terminal shows them; 97 when a text never came and 98 when the
// program did not end within the run's time, each printed with the script's last lines of the log (and a program
// still running, with its threads' stacks).
inline const char* const kRunPlan = "import os, signal, subprocess, sys, time\n"
        "logs, plan, seconds = sys.argv[1], [s for s in sys.argv[2].split('\\n') if s], float(sys.argv[3])\n"
        "errors = os.path.join(os.path.dirname(logs), 'program output.txt')\n"
        "os.makedirs(os.path.dirname(logs), exist_ok=True)\n"
        "output = open(errors, 'wb')\n"
        "p = subprocess.Popen(sys.argv[4:], stdout=output, stderr=output)\n"
        "deadline = time.time() + seconds\n"
        SONARIUM_LOG_READER
        SONARIUM_HUNG_STACKS
        "def fail(status, why):\n"
        "    print(why)\n"
        "    print('\\n'.join([l for l in log().split('\\n') if 'Test script:' in l][-12:]))\n"
        "    if p.poll() is None:\n"
        "        stacks(p)\n"
        "        p.kill()\n"
        "    p.wait()\n"
        "    sys.exit(status)\n"
        "for step in plan:\n"
        "    verb, _, argument = step.partition(' ')\n"
        "    if verb == 'wait':\n"
        "        while argument not in log():\n"
        "            if p.poll() is not None or time.time() > deadline:\n"
        "                fail(97, 'never logged: ' + argument)\n"
        "            time.sleep(0.05)\n"
        "    elif verb == 'run':\n"
        "        print(subprocess.run(argument.split('\\x1f'), timeout=60).returncode)\n"
        "    elif verb == 'term':\n"
        "        p.send_signal(signal.SIGTERM)\n"
        "    elif verb == 'signal':\n"
        "        p.send_signal(getattr(signal, 'SIG' + argument))\n"
        "    elif verb == 'kill':\n"
        "        p.send_signal(signal.SIGKILL)\n"
        "try:\n"
        "    status = p.wait(timeout=max(deadline - time.time(), 1)) & 0xff\n"
        "except subprocess.TimeoutExpired:\n"
        "    fail(98, 'never ended')\n"
        "if status not in (0, 247):\n"
        "    print('ended with %d; its output ends:' % status)\n"
        "    print(open(errors, 'rb').read().decode('utf-8', 'replace')[-3000:])\n"
        "sys.exit(status)\n";

inline std::string sReadFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

struct SProgramHome {
    SProgramHome() :
            mEnvironment({{"HOME", mHome.mPath.c_str()}, {"XDG_CONFIG_HOME", nullptr}, {"XDG_DATA_HOME", nullptr},
                    {"XDG_STATE_HOME", nullptr}, {"XDG_CACHE_HOME", nullptr},
                    {"XDG_RUNTIME_DIR", mRuntime.c_str()}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr},
                    {"QT_QPA_PLATFORM", nullptr}, {"VST_PATH", mPlugins.c_str()}, {"LV2_PATH", mPlugins.c_str()},
                    {"SONARIUM_AUDIO_OUTPUT", "null"}, {"TZ", "UTC"}, {"LANG", "en_US.UTF-8"},
                    {"ASAN_OPTIONS", "detect_leaks=0"}})
    {
        std::filesystem::create_directories(mRuntime);
        std::filesystem::permissions(mRuntime, std::filesystem::perms::owner_all);
        std::filesystem::create_directories(mPlugins);
        std::ofstream(mScreens) << "{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": 1600, "
                                   "\"height\": 1000, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
    }

    std::string getLogsFolder() const { return mHome.mPath + "/.local/state/Logs"; }

    // The one log of this program's runs.
    std::string findLog() const
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(getLogsFolder(), error)) {
            std::string name = entry.path().filename().string();
            if ((name.rfind("Sonarium ", 0) == 0) && (name.find(" crash ") == std::string::npos))
                return entry.path().string();
        }
        return {};
    }

    std::string readLog() const { return sReadFile(findLog()); }

    std::string getDatabasePath() const { return mHome.mPath + "/.local/share/Quillfen/Asset Database.qfdb"; }

    // The program offscreen on one screen of 1600x1000, driven by the test script, through the plan, for at most
    // the seconds; its exit status.
    int runScripted(const std::string& program, const std::string& script, const std::vector<std::string>& plan,
                    std::string* output, int seconds = 120, const std::vector<std::string>& arguments = {})
    {
        std::string platform = "offscreen:configfile=" + mScreens;
        SEnvironmentScope scripted{{"QT_QPA_PLATFORM", platform.c_str()}, {"SONARIUM_TEST_SCRIPT", script.c_str()}};
        std::string steps;
        for (const std::string& step : plan)
            steps += (steps.empty() ? "" : "\n") + step;
        std::vector<std::string> words = {"python3", "-c", kRunPlan, getLogsFolder(), steps, std::to_string(seconds),
                                          program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return sRunProgram(words, output);
    }

    STemporaryFolder mHome{"SonariumHome"};
    std::string mRuntime = mHome.mPath + "/run";
    std::string mPlugins = mHome.mPath + "/no-plugins";
    std::string mScreens = mHome.mPath + "/screens.json";
    SEnvironmentScope mEnvironment;
};
