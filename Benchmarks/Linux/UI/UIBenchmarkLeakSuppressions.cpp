// The interface benchmarks' application object lives to the end of the process (UIBenchmarkApplication.h), and with
// it the caches that Fontconfig and Qt free only when it ends: not ours to report, as in the interface's tests.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\n"
           "leak:libQt6DBus.so\nleak:libglib-2.0.so\nleak:libfreetype.so\n";
}
