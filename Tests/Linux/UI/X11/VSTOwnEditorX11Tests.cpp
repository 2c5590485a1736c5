// VST editors of their own in native X11 windows, on the program's own X server: the test effect's editor is a
// child window of the container's, which takes the editor's size; the packaged 3-band equalizer (dpf-plugins-vst,
// when installed) draws its editor there, idles, and takes it away when closed; and the picture of that editor in a
// real settings window.

#include "../Controller/View Controllers/Audio Plugin UI/SVSTPluginUIFixture.h"
#include "../Controller/Window Controllers/Audio Plugins/SAudioPluginSettingsFixture.h"

#include "Audio Plugins/AudioPluginSettingsWindowController.h"

#include "CMediaAssetArray.h"
#include "SPictureTest.h"
#include "../Controller/View Controllers/Audio Plugin UI/SPluginRegistration.h"
#include "VSTPluginInterface.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <X11/Xlib.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <filesystem>
#include <set>

namespace {

constexpr const char* kEqualizerPath = "/usr/lib/vst/3BandEQ-vst.so";

// The child windows of a window, as the server has them now.
struct SXChildren {
    explicit SXChildren(WId window)
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XSync(display, False);
        if (XQueryTree(display, (Window) window, &root, &parent, &children, &count) != 0) {
            for (unsigned int index = 0; index < count; index++) {
                XWindowAttributes attributes{};
                XGetWindowAttributes(display, children[index], &attributes);
                mSizes.emplace_back(attributes.width, attributes.height);
            }
            XFree(children);
        }
        XCloseDisplay(display);
    }

    std::vector<QSize> mSizes;
};

size_t sCountColors(const QImage& image)
{
    std::set<QRgb> colors;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            colors.insert(image.pixel(x, y));
    return colors.size();
}

// The effects' editors draw through the machine's GL drivers, which keep some of what they allocate until the
// process ends, in libraries they unload: what these tests allocate on their thread is left out of the leak check
// (the same interface is checked without them offscreen).
struct VSTOwnEditorX11Test : public SVSTPluginUIFixture {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler mDriversLeaks;
#endif

    // Shown on the server, as the settings window is.
    SVSTPluginEditor& editShown(CVSTAudioPlugin& plugin)
    {
        auto& editor = edit(plugin, QSize(300, 200));
        editor.mWindow->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.mWindow.get()));
        return editor;
    }
};

} // namespace

TEST_F(VSTOwnEditorX11Test, TheEffectsEditorIsAChildOfTheContainersWindow)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CVSTAudioPlugin& plugin = makePlugin("X11Editor");
    SVSTPluginEditor& editor = editShown(plugin);
    ASSERT_TRUE(editor.find()->isUsingPluginView());
    EXPECT_GE(editor.mContainer->width(), 400);
    EXPECT_EQ(editor.mContainer->height(), 300);
    EXPECT_EQ(SXChildren(editor.mContainer->winId()).mSizes, std::vector<QSize>{QSize(400, 300)});
    editor.close();
    EXPECT_EQ(getDispatches(kVSTEffectEditClose).size(), 1U);
    EXPECT_TRUE(SXChildren(editor.mContainer->winId()).mSizes.empty());
}

// Three seconds of idle, a picture that shows something, and no window of the editor left after the close.
TEST_F(VSTOwnEditorX11Test, ThePackagedEqualizerDrawsItsOwnEditor)
{
    if (!std::filesystem::exists(kEqualizerPath))
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    CVSTAudioPlugin& plugin = makePluginAt(kEqualizerPath, "3BandEQ-vst");
    ASSERT_TRUE(plugin.hasOwnEditor());
    SVSTPluginEditor& editor = editShown(plugin);
    ASSERT_TRUE(editor.find()->isUsingPluginView());
    QTest::qWait(3000);
    EXPECT_FALSE(SXChildren(editor.mContainer->winId()).mSizes.empty());
    QImage picture = QGuiApplication::primaryScreen()->grabWindow(editor.mContainer->winId()).toImage();
    EXPECT_EQ(picture.size(), editor.mContainer->size());
    EXPECT_GT(sCountColors(picture), 1U);
    editor.close();
    EXPECT_FALSE(editor.find() != nullptr);
    QTest::qWait(100);
    EXPECT_TRUE(SXChildren(editor.mContainer->winId()).mSizes.empty());
}

TEST_F(VSTOwnEditorX11Test, TheEqualizerInItsSettingsWindow)
{
    if (!std::filesystem::exists(kEqualizerPath))
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    CVSTAudioPlugin& plugin = makePluginAt(kEqualizerPath, "3BandEQ-vst");
    sRegisterPluginName('VST ', "3BandEQ-vst");
    SInstalledColorRegistry colors;
    CMediaAssetArray assets;
    SPictureTest pictures("VST own editors");
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    EXPECT_TRUE(sLookAtSettingsWindow(*controller, plugin, assets, [&](QWidget& window) {
        QTest::qWait(1000);
        QWidget& container = *controller->getPluginContainerView();
        EXPECT_GE(container.height(), 100);
        EXPECT_TRUE(window.rect().contains(QRect(container.mapTo(&window, QPoint(0, 0)), container.size())));
        pictures.save(QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage(), "3-band equalizer");
    }));
}
