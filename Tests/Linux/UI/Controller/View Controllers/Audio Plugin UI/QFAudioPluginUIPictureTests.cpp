/*
 * Draws the gain, DC offset and invert interfaces, each inside its container, and checks how their
 * parts are laid out. For each one a plug-in is made from default settings and an editor opened on
 * it; sRender then draws the container and hands the controller to sExpectLayout. All three share
 * one SPictureTest, and each plug-in is declared before its editor so that it outlives it.
 */
#include "Audio Plugin UI/QFDCOffsetAudioPluginUIViewController.h"
#include "Audio Plugin UI/QFGainAudioPluginUIViewController.h"
#include "Audio Plugin UI/QFInvertAudioPluginUIViewController.h"
#include "SBuiltInPluginUIFixture.h"
#include "SPictureTest.h"

#include "ColorView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <vector>

namespace {

// The logo strip spans the top; the rows stack under the channel-independent button, each right below the one
// before, and the add button follows the last.
void sExpectLayout(const QFAudioPluginViewController& controller)
{
    const QWidget& view = controller.getView();
    EXPECT_EQ(controller.getLogoColorView().geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(controller.getLogoColorView().width(), view.width());
    // Starts from the button's top, not its bottom, so the first row need only begin no higher
    // than the button. mapTo gives positions in the view's coordinates, whatever widgets lie
    // between.
    int bottom = controller.getChannelIndependentRadioButton()->mapTo(&view, QPoint(0, 0)).y();
    for (const QFAudioPluginUIChannelView* row : controller.getChannelViews()) {
        int top = row->mapTo(&view, QPoint(0, 0)).y();
        EXPECT_GE(top, bottom);
        // A row squeezed or stretched by the layout would differ from its size hint.
        EXPECT_EQ(row->height(), row->sizeHint().height());
        bottom = top + row->height();
    }
    EXPECT_GE(controller.getChannelIndependentAddChannelButton()->mapTo(&view, QPoint(0, 0)).y(), bottom);
    EXPECT_LE(controller.getChannelIndependentAddChannelButton()->geometry().bottom(), view.height());
}

// Works for each editor type, since it needs only mContainer and a get() that gives a
// QFAudioPluginViewController.
template <typename TEditor> void sRender(SPictureTest& picture, TEditor& editor, const char* name,
                                         const std::vector<const char*>& names)
{
    picture.renderShown(*editor.mContainer, name, names);
    sExpectLayout(editor.get());
}

} // namespace

TEST(QFAudioPluginUIPictureTests, TheInterfacesInTheirContainers)
{
    SPictureTest picture("built-in plug-in interfaces");
    CQFGainAudioPlugin gain(CQFGainAudioPluginSettings{});
    TBuiltInPluginEditor<CQFGainAudioPlugin, QFGainAudioPluginUIViewController> gainEditor(gain);
    // Switches to independent channels by a direct call, with no click; the other two interfaces
    // are drawn in the mode their default settings give.
    gainEditor.get().channelIndependentSelected();
    sRender(picture, gainEditor, "gain",
            {"allChannelsRadioButton", "allChannelsSlider", "allChannelsSliderMinValueTitleTextField",
             "allChannelsSliderMaxValueTitleTextField", "allChannelsDBValueTextField",
             "allChannelsPercentValueTextField", "channelIndependentRadioButton", "channelTitleTextField",
             "channelNumberTextField", "slider", "dbValueTextField", "percentValueTextField",
             "channelIndependentAddChannelButton"});

    CQFDCOffsetAudioPlugin offset(CQFDCOffsetAudioPluginSettings{});
    TBuiltInPluginEditor<CQFDCOffsetAudioPlugin, QFDCOffsetAudioPluginUIViewController> offsetEditor(offset);
    sRender(picture, offsetEditor, "DC offset",
            {"allChannelsSlider", "allChannelsValueTitleTextField", "allChannelsValueTextField", "slider",
             "valueTextField", "channelIndependentAddChannelButton"});

    CQFInvertAudioPlugin invert(CQFInvertAudioPluginSettings{});
    TBuiltInPluginEditor<CQFInvertAudioPlugin, QFInvertAudioPluginUIViewController> invertEditor(invert);
    sRender(picture, invertEditor, "invert", {"checkBox1", "channelTextField", "channelIndependentAddChannelButton"});
}
