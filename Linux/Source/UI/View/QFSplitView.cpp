/*
 * Adapts the general split view: any widget can be added as a pane, panes can be made equal, and
 * dividers carry a centred image. Widgets that are not panes are wrapped in a QFSplitSubview,
 * whose overrides force a fresh layout of the contents and round expanded lengths down. The
 * divider images are loaded at first use and shared by all split views.
 */
#include "QFSplitView.h"

#include "Resources.h"

#include <QImage>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QImage& sImage(bool horizontal)
{
    static const QImage sHorizontal = Resources::getImage("SeparatorHorizontal", nullptr);
    static const QImage sVertical = Resources::getImage("SeparatorVertical", nullptr);
    return horizontal ? sHorizontal : sVertical;
}

} // namespace

void QFSplitSubview::setFrameWithFraction(const Host::SRect& frame, Float64 fraction, bool notify)
{
    // Larger first, so that the contents are laid out again even when the frame is the one they have.
    placeAt({frame.mX, frame.mY, frame.mWidth + 10.0, frame.mHeight + 10.0});
    SplitSubview::setFrameWithFraction(frame, fraction, notify);
}

Float64 QFSplitSubview::expandCollapsedPane(bool toMinimum, Float64* outLength)
{
    Float64 length = SplitSubview::expandCollapsedPane(toMinimum, outLength);
    // Only the returned length is rounded down; outLength keeps what the base class put there.
    return toMinimum ? length : std::floor(length);
}

QFSplitView::QFSplitView(QWidget* parent) : SplitView(parent)
{
    setCoupled(false);
}

void QFSplitView::addSubview(QWidget* view)
{
    auto* pane = dynamic_cast<SplitSubview*>(view);
    if (pane == nullptr) {
        pane = new QFSplitSubview();
        // The geometry is taken before the layout takes over the view, so that the pane starts
        // with the view's size and place.
        pane->setGeometry(view->geometry());
        auto* layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
        view->move(0, 0);
        layout->addWidget(view);
    }
    addPane(pane);
}

void QFSplitView::equalizeSubviews()
{
    int count = getSubviewCount();
    if (count == 0)
        return;
    // A length of 610 with three panes and dividers of 5 gives (610 - 10) / 3 = 200 for each.
    Float64 size = std::floor((getLength() - (count - 1) * getDividerThickness()) / count);
    if (count < 2) {
        getSubviewAtPosition(0)->setDimension(size);
        return;
    }
    std::vector<std::pair<Float64, Float64>> limits;
    for (int i = 0; i < count - 1; i++) {
        SplitSubview* pane = getSubviewAtPosition(i);
        limits.emplace_back(pane->getMinDimension(), pane->getMaxDimension());
        // Every pane but the last is held to exactly this size while the first is set, so that the
        // resize cannot give them another; their own limits are put back afterwards.
        pane->setMinDimension(size, size);
    }
    getSubviewAtPosition(0)->setDimension(size);
    for (int i = 0; i < count - 1; i++)
        getSubviewAtPosition(i)->setMinDimension(limits[(size_t) i].first, limits[(size_t) i].second);
}

Float64 QFSplitView::dividerThickness() const
{
    // The horizontal image's width serves for both orientations.
    return sImage(true).width();
}

void QFSplitView::drawDivider(DrawContext& context, const Host::SRect& dividerRect, QWidget* before,
                              QWidget* after) const
{
    const QImage& image = sImage(isHorizontal());
    SplitView::drawDivider(context, dividerRect, before, after);
    Host::SRect proposed{};
    // Without an image the proposed rectangle stays empty. Otherwise the image is centred on whole
    // coordinates: 8 wide in a divider 101 wide, it starts 46 in.
    if (!image.isNull())
        proposed = {std::floor(dividerRect.mX + (dividerRect.mWidth - image.width()) / 2.0),
                    std::floor(dividerRect.mY + (dividerRect.mHeight - image.height()) / 2.0),
                    (Float64) image.width(), (Float64) image.height()};
    if (getDelegate() != nullptr) {
        std::optional<Host::SRect> answer = getDelegate()->splitViewRectForDividerImage(
                *const_cast<QFSplitView*>(this), dividerRect, before, after, proposed);
        // A delegate that gives no answer keeps the centred place, and one that answers with an
        // empty rectangle leaves the image out.
        proposed = answer.value_or(proposed);
    }
    if ((proposed.mWidth > 0.0) && (proposed.mHeight > 0.0))
        context.drawImage(image, proposed);
}
