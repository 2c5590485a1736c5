// The playback gain: a knob on a track, with the gain in decibels as text. The travel maps to decibels in four
// linear segments (-200 to -60, -60 to -40, -40 to -10, -10 to +10 dB), so 0 dB sits at 0.76 of it. A press on
// the knob drags it, elsewhere the knob jumps there; releasing with Alt held resets the gain to 0 dB.

#pragma once

#include "BasicTypes.h"
#include "GraphicsTypes.h"

#include <QImage>
#include <QWidget>

#include <string>

class DrawContext;
class QFPlaybackVolumeView;

class QFPlaybackVolumeViewListener {
public:
    virtual ~QFPlaybackVolumeViewListener() = default;

    virtual void playbackVolumeView(QFPlaybackVolumeView& view, Float32 gainChangedTo) = 0;
};

class QFPlaybackVolumeView : public QWidget {
public:
    explicit QFPlaybackVolumeView(QWidget* parent = nullptr);

    Float32 getGain() const { return mGain; }
    void setGain(Float32 gain);

    static Float32 gainFromPixelsRatio(double ratio);
    // Of the current gain.
    double pixelsRatioFromGain() const;

    // Not owned.
    QFPlaybackVolumeViewListener* getListener() const { return mListener; }
    void setListener(QFPlaybackVolumeViewListener* listener) { mListener = listener; }

    Host::SRect getKnobRect() const;
    // "-∞dB" at the bottom of the range, else the decibels with one decimal ("+" above 0 dB).
    std::string getLabel() const;
    void updateGainFromMousePoint(const QPointF& point);
    void draw(DrawContext& context) const;
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void changeGain(Float32 gain);

    bool mIsDraggingKnob = false;
    Float32 mGain = 1.0F;
    QFPlaybackVolumeViewListener* mListener = nullptr;
    QImage mBGImage;
    QImage mKnobImage;
    QImage mKnobMuteImage;
};
