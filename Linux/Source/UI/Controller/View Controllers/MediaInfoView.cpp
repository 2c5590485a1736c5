/*
 * Builds and refills forms of labels that show metadata values. A row is made once from an item ID
 * and an object name, and its texts come later, when a fill looks the item up in a registry by
 * that ID. A tracks view puts a bold title above such rows. Each update asks the subclass for its
 * current providers and sets the title and the rows from them, so new infos must be stored before
 * the update is called.
 */
#include "MediaInfoView.h"

#include "CMetadataItem.h"
#include "CMetadataRegistry.h"
#include "CString.h"
#include "StringsTable.h"

#include <QFormLayout>
#include <QLabel>

namespace {

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

} // namespace

MediaInfoView::MediaInfoView(QWidget* parent) : QWidget(parent)
{
}

void MediaInfoView::setMediaInfos(const TPtrArray<CMediaInfo*>&)
{
}

void MediaInfoView::currentMediaInfosUpdated()
{
}

void MediaInfoFields::addFields(QWidget* parent, QFormLayout* layout, const std::vector<SField>& fields)
{
    for (const SField& field : fields) {
        auto* title = new QLabel(parent);
        auto* value = new QLabel(parent);
        value->setObjectName(QString::fromLatin1(field.mObjectName));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Values are arbitrary text; the plain format keeps QLabel from interpreting markup-like
        // characters in them.
        value->setTextFormat(Qt::PlainText);
        layout->addRow(title, value);
        // The parent widget owns the labels, so these plain pointers are valid only while it
        // lives.
        mRows.push_back({field.mItemID, title, value});
    }
}

QString MediaInfoFields::getCommonValue(const CMetadataRegistry& registry, UInt32 itemID,
                                        const TPtrArray<const CMetadataValueProvider*>& providers)
{
    const CMetadataItem* item = registry.getItem(itemID);
    return (item != nullptr) ? sQString(registry.getCommonValueAsString(*item, providers, false)) : QString();
}

void MediaInfoFields::fill(const CMetadataRegistry* registry,
                           const TPtrArray<const CMetadataValueProvider*>& providers)
{
    for (const SRow& row : mRows) {
        // Looked up on each fill, so a row whose item is not found has both texts cleared instead
        // of keeping old ones.
        const CMetadataItem* item = (registry != nullptr) ? registry->getItem(row.mItemID) : nullptr;
        row.mTitle->setText((item != nullptr) ? sQString(item->getName(0)) + QStringLiteral(":") : QString());
        row.mValue->setText((item != nullptr) ? getCommonValue(*registry, row.mItemID, providers) : QString());
    }
}

QLabel* MediaInfoFields::getField(UInt32 itemID) const
{
    for (const SRow& row : mRows)
        if (row.mItemID == itemID)
            return row.mValue;
    return nullptr;
}

MediaInfoTracksView::MediaInfoTracksView(QWidget* parent, const char* titleKey, const char* pluralTitleKey,
                                         const std::vector<MediaInfoFields::SField>& fields) :
        MediaInfoView(parent), mTitleKey(titleKey), mPluralTitleKey(pluralTitleKey)
{
    auto* layout = new QFormLayout(this);
    mTitleTextField = new QLabel(this);
    mTitleTextField->setObjectName(QStringLiteral("titleTextField"));
    QFont font = mTitleTextField->font();
    font.setBold(true);
    mTitleTextField->setFont(font);
    layout->addRow(mTitleTextField);
    mFields.addFields(this, layout, fields);
}

void MediaInfoTracksView::currentMediaInfosUpdated()
{
    TPtrArray<const CMetadataValueProvider*> providers = getValueProviders();
    // Exactly one provider gives the singular title; several, and also none, give the plural one.
    mTitleTextField->setText(sQString(StringsTable::getLocalizedString(CString("MediaInfosView"),
            CString((providers.getCount() == 1) ? mTitleKey : mPluralTitleKey))));
    mFields.fill(mQFMetadataRegistry, providers);
}
