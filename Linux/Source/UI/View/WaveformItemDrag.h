// The drag of a fade, loop, marker or region of a waveform element, shared by every view that shows one: which
// item and which of its parts a press picked, the cursor that goes with it, and the change each pointer move makes
// to the item's times in place. Times are brought inside the file before signed arithmetic, so that neither a
// leftward move nor a damaged document's huge times wrap around. The item is not owned and must outlive the drag;
// main thread only.

#pragma once

#include "BasicTypes.h"
#include "GraphicsTypes.h"

class CAudioDisplaySettings;
class CAudioWaveformChannelGUIElement;
class CFade;
class CLoop;
class CMarker;
class CMediaFileMetadata;
class CRegion;
class QWidget;

class CWaveformItemDrag {
public:
    // The owner's messages that a drag of each kind of item starts; null where there is none.
    template <typename TOwner, typename TView>
    struct SStartMessages {
        using Message = void (TOwner::*)(TView&);
        Message mFade = nullptr;
        Message mLoop = nullptr;
        Message mMarker = nullptr;
        Message mRegion = nullptr;
    };

    // One item of the markup; at most one pointer is set.
    struct SItem {
        CFade* mFade = nullptr;
        CLoop* mLoop = nullptr;
        CMarker* mMarker = nullptr;
        CRegion* mRegion = nullptr;
    };

    // The item a contextual press at the element point is for, among the kinds the settings show: the first fade,
    // loop or region whose span holds the press's snapped sample (its ends included), taken in that order with the
    // markers between loops and regions, a marker counting within a point of the press.
    static SItem findContextualItem(const CAudioWaveformChannelGUIElement& element,
                                    const CAudioDisplaySettings& settings, const CMediaFileMetadata& metadata,
                                    const Host::SPoint& point);
    // The hand over a name tab, the sizing arrows over an edge, the arrow elsewhere.
    static void showHoverCursor(const CAudioWaveformChannelGUIElement& element, const Host::SPoint& point,
                                QWidget& view);

    void reset();
    // The item and part at the element point, if any; sample is where a move starts.
    void pick(const CAudioWaveformChannelGUIElement& element, const Host::SPoint& point, UInt64 sample);
    bool isDraggingItem() const;
    // The dragged item never attracts its own edges.
    UInt64 getSampleAt(const CAudioWaveformChannelGUIElement& element, const Host::SPoint& point, bool snap) const;

    // The picked part's message (a move for a name tab, else a resize), after the closed hand for a move.
    template <typename TOwner, typename TView>
    void sendStarted(TOwner& owner, TView& view, const SStartMessages<TOwner, TView>& moves,
                     const SStartMessages<TOwner, TView>& resizes) const
    {
        const SStartMessages<TOwner, TView>& messages = isMoving() ? moves : resizes;
        auto message = (mFade != nullptr) ? messages.mFade : (mLoop != nullptr) ? messages.mLoop :
                (mMarker != nullptr) ? messages.mMarker : (mRegion != nullptr) ? messages.mRegion : nullptr;
        if (isMoving())
            showGrabCursor(view, true);
        if (message != nullptr)
            (owner.*message)(view);
    }
    // The open hand again after a move.
    void showReleaseCursor(QWidget& view) const;

    // Moves the item by the pointer's travel since the last sample, or takes the picked edge to the sample.
    void dragTo(const CAudioWaveformChannelGUIElement& element, UInt64 sample);

private:
    struct SItemTimes;

    bool isMoving() const;
    static void showGrabCursor(QWidget& view, bool closed);
    SItemTimes getItemTimes() const;
    void move(const CAudioWaveformChannelGUIElement& element, UInt64 sample);
    void resize(const CAudioWaveformChannelGUIElement& element, UInt64 sample) const;

    CFade* mFade = nullptr;
    CLoop* mLoop = nullptr;
    CMarker* mMarker = nullptr;
    CRegion* mRegion = nullptr;
    SInt32 mPart = 0;
    UInt64 mLastSample = 0;
};
