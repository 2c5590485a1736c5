// The drawing and geometry behind every waveform picture: one channel (or the mix of all) of the editor's working
// file, or the whole of one audio track of an asset, with a level scale on the left, a time ruler at the bottom,
// grid lines, the fades, loops, markers and regions of the file, the selection, the play head and, optionally,
// shading outside the view window. It also answers which item part lies under a point and which sample lies under
// an x coordinate (with snapping).
//
// Element coordinates: origin at the element's top-left corner, y downward, points. The left 44 points hold the
// level scale, the bottom 9 the ruler (its labels, taller, end at the element's bottom), the waveform rectangle the
// rest. Labels show fractions of a second where the ticks are less than a second apart. Colours come from group 'PAEW' of the
// class-wide colour registry, read at every drawing; the waveform colour is baked into the bitmap, which is rebuilt
// when it changes. Nothing shown is owned; the shown objects outlive the element. Main thread only.

#pragma once

#include "CGUIElement.h"
#include "CTimeInfo.h"
#include "DrawContext.h"
#include "NotificationObserver.h"

class CAudioDisplaySettings;
class CAudioTrackMediaInfo;
class CColorRegistry;
class CColorSet;
class CEditMediaFile;
class CFade;
class CLoop;
class CMarker;
class CMediaFileMetadata;
class CRegion;
struct CAudioWaveformChannelGUIElementInternals;

class CAudioWaveformChannelGUIElement : public CGUIElement, public NotificationObserver {
public:
    static constexpr UInt32 kColorGroupID = 'PAEW';
    // Flag bit 0: shade the picture outside the view window.
    static constexpr UInt32 kFlagShadeOutsideViewWindow = 1;
    static constexpr double kLevelScaleWidth = 44.0;
    static constexpr double kRulerHeight = 9.0;

    // Item parts under a point.
    enum : SInt32 { kPartNone = 0, kPartNameTab = 1, kPartStartEdge = 2, kPartEndEdge = 3 };

    // Track mode: all channels of the track's stored overview.
    CAudioWaveformChannelGUIElement(CAudioTrackMediaInfo* audioTrack, CAudioDisplaySettings* displaySettings,
                                    CMediaFileMetadata* metadata, UInt32 flags, double width, double height,
                                    double scale);
    // Working-file mode; channel −1 shows all channels.
    CAudioWaveformChannelGUIElement(CEditMediaFile* editMediaFile, CAudioDisplaySettings* displaySettings,
                                    CMediaFileMetadata* metadata, SInt16 channel, UInt32 flags, double width,
                                    double height, double scale);
    ~CAudioWaveformChannelGUIElement() override;

    // Handles nothing.
    SError handleEvent(const CEvent& event) override;
    void draw(DrawContext& context, const Host::SRect& bounds) override;
    SGUISize getSize() const override;
    void resizeBy(double widthChange, double heightChange) override;

    // Ranges must lie inside the file (the bitmap's precondition).
    void setDisplayRange(const CTimeInfo& start, const CTimeInfo& duration);
    void samplesAdded(const CTimeInfo& start, const CTimeInfo& duration, const CTimeInfo& newDisplayStart,
                      const CTimeInfo& newDisplayDuration);
    void samplesRemoved(const CTimeInfo& start, const CTimeInfo& duration, const CTimeInfo& newDisplayStart,
                        const CTimeInfo& newDisplayDuration);
    // Renders the whole picture again; where the change lay does not matter.
    void samplesChanged(const CTimeInfo& start, const CTimeInfo& duration);
    void refresh();
    void setVerticalZoomLevel(Float32 zoom);

    SInt16 getChannelIndex() const;
    Host::SRect getFrame() const;
    // In element coordinates.
    Float32 getXForSample(UInt64 sample) const;
    // The track's stored rate (no substitute for an unset one) or the working file's.
    Float32 getSampleRate() const;
    UInt64 getTotalSampleCount() const;
    // A time as a sample count at the element's rate (0 when the rate is not above 0 and the time is not in samples).
    UInt64 getSampleOf(const CTimeInfo& time) const;
    // Each out pointer may be null.
    SInt32 getItemAtPoint(CFade** fade, CLoop** loop, CMarker** marker, CRegion** region, double x,
                          double y) const;
    // The items passed are the dragged ones, which never attract.
    UInt64 getSampleAtPoint(bool snap, const CFade* skipFade, const CLoop* skipLoop, const CMarker* skipMarker,
                            const CRegion* skipRegion, Float32 x) const;

    // Adds group 'PAEW' with its 18 colours to the registry and the three factory presets, and makes the registry
    // the one every element draws with.
    static void registerColors(CColorRegistry* registry, UInt32 sortOrder, CColorSet& preset1, CColorSet& preset2,
                               CColorSet& preset3);
    static CColorRegistry* getColorRegistry();
    // The elements draw with no registry after the one they had goes; another one stays.
    static void forgetColorRegistry(const CColorRegistry* registry);
    // Transparent when the registry or its current set lacks it.
    static SDrawColor getColor(UInt32 colorID);

    void handleNotificationWithName(const CString& name, const void* senderRef, const CDictionary& info) override;

private:
    void initialize(double width, double height);
    void buildBitmap();
    void drawLevelScale(DrawContext& context, const Host::SRect& bounds, bool hasTimeAxis) const;
    void drawTimeRuler(DrawContext& context, const Host::SRect& bounds) const;
    void drawItems(DrawContext& context, const Host::SRect& bounds, const Host::SRect& waveform) const;
    void drawFadeCurve(DrawContext& context, const CFade& fade, const Host::SRect& waveform) const;
    void drawSelectionAndPlayHead(DrawContext& context, const Host::SRect& waveform) const;
    void drawViewWindowShading(DrawContext& context, const Host::SRect& waveform) const;
    bool hasTimeAxis() const;
    bool showsFade(const CFade& fade) const;
    double getPixelOf(UInt64 sample, bool centred) const;
    // Forgets the widths kept when the application's font changed (or too many are kept).
    void checkTextWidthsFont() const;
    // The item's name in the label font, kept until the item's name changes.
    double getTextWidth(const void* item, const CString& name) const;
    UInt64 getSampleOfPixel(double pixel) const;

    CAudioWaveformChannelGUIElementInternals* mInternals;
};
