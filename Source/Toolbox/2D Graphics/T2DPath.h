// A path written from points of type T: payloads are numbers of type T in the machine's byte order (points x then
// y; arcs rx, ry, rotation in radians, end point). Replaying with flag 0 hands each command to the consumer
// procedures; flag 1 maps the points through the transform and appends the mapped commands to this path.

#pragma once

#include "C2DPath.h"
#include "TAffineTransform.h"

#include <cstring>
#include <initializer_list>

// Packs typed points into the byte payloads kept by C2DPath and unpacks them when the base class
// calls the handle overrides. The public commands pack their numbers, add the command and then
// move the current point. On replay, handlePoints and handleArc decode a payload and either call a
// consumer procedure or feed the mapped points back into the public commands, so appended commands
// take the same route as hand-written ones. Procedures, context and transform are plain state of
// the path and must be set before the replay that uses them.
template <typename T> class T2DPath : public C2DPath {
public:
    // Every entry starts as null, and a null entry makes replay skip that kind of command, so a
    // consumer fills in only what it handles.
    struct SProcs {
        void (*mMoveToProc)(void* context, const TPoint<T>& point) = nullptr;
        void (*mLineToProc)(void* context, const TPoint<T>& point) = nullptr;
        void (*mQuadCurveToProc)(void* context, const TPoint<T>& control, const TPoint<T>& end) = nullptr;
        void (*mCurveToProc)(void* context, const TPoint<T>& control1, const TPoint<T>& control2,
                             const TPoint<T>& end) = nullptr;
        void (*mArcToProc)(void* context, bool largeArc, bool sweep, const TPoint<T>& end, T rx, T ry,
                           T rotation) = nullptr;
    };

    // Starting with a move means that no path is without a current point.
    explicit T2DPath(const TPoint<T>& start) : mTransform(nullptr), mProcContext(nullptr) { moveTo(start); }

    void moveTo(const TPoint<T>& point) { addMoveTo(sPack({point.mX, point.mY})); mCurrentPoint = point; }
    void lineTo(const TPoint<T>& point) { addLineTo(sPack({point.mX, point.mY})); mCurrentPoint = point; }
    void quadCurveTo(const TPoint<T>& control, const TPoint<T>& end)
    {
        addQuadCurveTo(sPack({control.mX, control.mY, end.mX, end.mY}));
        mCurrentPoint = end;
    }
    void curveTo(const TPoint<T>& control1, const TPoint<T>& control2, const TPoint<T>& end)
    {
        addCurveTo(sPack({control1.mX, control1.mY, control2.mX, control2.mY, end.mX, end.mY}));
        mCurrentPoint = end;
    }
    void arcTo(bool largeArc, bool sweep, const TPoint<T>& end, T rx, T ry, T rotation)
    {
        // The order of the numbers must match handleArc, which reads the radii and rotation from
        // values 0 to 2 and the end point from 3 and 4. The two flags are not in the payload; they
        // select the kind of arc command.
        addArc(largeArc, sweep, sPack({rx, ry, rotation, end.mX, end.mY}));
        mCurrentPoint = end;
    }

    const TPoint<T>& getCurrentPoint() const { return mCurrentPoint; }

    // Set by whoever replays the path, just before replaying.
    void setProcs(const SProcs& procs, void* context) { mProcs = procs; mProcContext = context; }
    // Only the pointer is kept, so the transform must outlive the replay. Null leaves points
    // unchanged.
    void setTransform(const TAffineTransform<T>* transform) { mTransform = transform; }

protected:
    UInt32 handleMoveTo(UInt8 flag, const CData& rest) override
    {
        // The first lambda serves flag 0 and the second flag 1; handlePoints picks one after
        // decoding. The template argument is the number of points in the payload.
        return handlePoints<1>(flag, rest, [this](const TPoint<T>* points) {
            if (mProcs.mMoveToProc != nullptr)
                mProcs.mMoveToProc(mProcContext, points[0]);
        }, [this](const TPoint<T>* points) { moveTo(points[0]); });
    }
    UInt32 handleLineTo(UInt8 flag, const CData& rest) override
    {
        return handlePoints<1>(flag, rest, [this](const TPoint<T>* points) {
            if (mProcs.mLineToProc != nullptr)
                mProcs.mLineToProc(mProcContext, points[0]);
        }, [this](const TPoint<T>* points) { lineTo(points[0]); });
    }
    UInt32 handleQuadCurveTo(UInt8 flag, const CData& rest) override
    {
        return handlePoints<2>(flag, rest, [this](const TPoint<T>* points) {
            if (mProcs.mQuadCurveToProc != nullptr)
                mProcs.mQuadCurveToProc(mProcContext, points[0], points[1]);
        }, [this](const TPoint<T>* points) { quadCurveTo(points[0], points[1]); });
    }
    UInt32 handleCurveTo(UInt8 flag, const CData& rest) override
    {
        return handlePoints<3>(flag, rest, [this](const TPoint<T>* points) {
            if (mProcs.mCurveToProc != nullptr)
                mProcs.mCurveToProc(mProcContext, points[0], points[1], points[2]);
        }, [this](const TPoint<T>* points) { curveTo(points[0], points[1], points[2]); });
    }
    // The command itself carries the arc's two flags, so these four overrides differ only in the
    // large-arc and sweep values they pass on.
    UInt32 handleSmallArc(UInt8 flag, const CData& rest) override { return handleArc(false, false, flag, rest); }
    UInt32 handleSmallSweepArc(UInt8 flag, const CData& rest) override { return handleArc(false, true, flag, rest); }
    UInt32 handleLargeArc(UInt8 flag, const CData& rest) override { return handleArc(true, false, flag, rest); }
    UInt32 handleLargeSweepArc(UInt8 flag, const CData& rest) override { return handleArc(true, true, flag, rest); }

private:
    static CData sPack(std::initializer_list<T> values)
    {
        return CData(values.begin(), (UInt32) (values.size() * sizeof(T)));
    }

    // False when rest is shorter than count numbers.
    static bool sUnpack(const CData& rest, T* values, UInt32 count)
    {
        // The check comes before the copy, so a truncated payload leaves values untouched and
        // callers must not use them.
        if (rest.getSize() < count * sizeof(T))
            return false;
        // Copying the bytes works even when the payload is not aligned for T.
        std::memcpy(values, rest.getBytePtr(), count * sizeof(T));
        return true;
    }

    TPoint<T> map(const TPoint<T>& point) const { return (mTransform != nullptr) ? mTransform->apply(point) : point; }

    // Decodes N points, stored as x and y pairs: with N = 2, values 0 and 1 form the control
    // point, and 2 and 3 the end point. A flag other than 0 or 1 has no effect beyond the returned
    // size.
    template <UInt32 N, typename FConsume, typename FAppend>
    UInt32 handlePoints(UInt8 flag, const CData& rest, FConsume consume, FAppend append)
    {
        T values[2 * N];
        if (sUnpack(rest, values, 2 * N)) {
            TPoint<T> points[N];
            for (UInt32 i = 0; i < N; i++)
                points[i] = (flag == 1) ? map(TPoint<T>(values[2 * i], values[2 * i + 1])) :
                        TPoint<T>(values[2 * i], values[2 * i + 1]);
            if (flag == 0)
                consume(points);
            else if (flag == 1)
                append(points);
        }
        // The full payload size is returned even when rest was too short or no procedure was set.
        // For two points of 4-byte numbers that is 2 × 2 × 4 = 16 bytes.
        return 2 * N * sizeof(T);
    }

    UInt32 handleArc(bool largeArc, bool sweep, UInt8 flag, const CData& rest)
    {
        T values[5];
        if (sUnpack(rest, values, 5)) {
            TPoint<T> end(values[3], values[4]);
            if ((flag == 0) && (mProcs.mArcToProc != nullptr))
                mProcs.mArcToProc(mProcContext, largeArc, sweep, end, values[0], values[1], values[2]);
            else if (flag == 1)
                arcTo(largeArc, sweep, map(end), values[0], values[1], values[2]);
        }
        // Five numbers, whatever was done with them: 20 bytes for a 4-byte T, 40 for an 8-byte T.
        return 5 * sizeof(T);
    }

    // End point of the last command added to this path; after a replay with flag 1 it is therefore
    // a mapped point.
    TPoint<T> mCurrentPoint;
    const TAffineTransform<T>* mTransform;
    SProcs mProcs;
    void* mProcContext;
};
