// The views of the media-info area, each showing what is selected in a window's asset list: the base (also the
// fixed views for no selection and a varied selection) and the value fields they and the asset panes are made of.
// A value field shows the common text of its metadata item over the shown objects: one object's value, a value all
// share, or the registry's multiple-values text. Shown objects are never owned. Main thread only.

#pragma once

#include "CArray.h"

#include <QWidget>

#include <utility>
#include <vector>

class CMediaInfo;
class CMetadataRegistry;
class CMetadataValueProvider;
class QFormLayout;
class QLabel;

class MediaInfoView : public QWidget {
public:
    explicit MediaInfoView(QWidget* parent = nullptr);

    // Both do nothing here.
    virtual void setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos);
    virtual void currentMediaInfosUpdated();
};

class MediaInfoFields {
public:
    struct SField {
        UInt32 mItemID;
        const char* mObjectName;
    };

    // A titled row in the form per field; the titles are the items' names, given with the registry.
    void addFields(QWidget* parent, QFormLayout* layout, const std::vector<SField>& fields);
    // Empty texts without a registry.
    void fill(const CMetadataRegistry* registry, const TPtrArray<const CMetadataValueProvider*>& providers);
    // Null for an item that has no field.
    QLabel* getField(UInt32 itemID) const;

    // The common text of the item over the providers; empty for an item the registry lacks.
    static QString getCommonValue(const CMetadataRegistry& registry, UInt32 itemID,
                                  const TPtrArray<const CMetadataValueProvider*>& providers);

private:
    struct SRow {
        UInt32 mItemID;
        QLabel* mTitle;
        QLabel* mValue;
    };

    std::vector<SRow> mRows;
};

// A view of tracks of one kind: a title for one track or several and the value fields of the kind.
class MediaInfoTracksView : public MediaInfoView {
public:
    // Not owned; set once.
    void setupWithQFMetadataRegistry(const CMetadataRegistry* registry) { mQFMetadataRegistry = registry; }
    void currentMediaInfosUpdated() override;

    QLabel* getTitleTextField() const { return mTitleTextField; }
    QLabel* getField(UInt32 itemID) const { return mFields.getField(itemID); }

protected:
    MediaInfoTracksView(QWidget* parent, const char* titleKey, const char* pluralTitleKey,
                        const std::vector<MediaInfoFields::SField>& fields);

    virtual TPtrArray<const CMetadataValueProvider*> getValueProviders() const = 0;

private:
    const char* mTitleKey;
    const char* mPluralTitleKey;
    const CMetadataRegistry* mQFMetadataRegistry = nullptr;
    QLabel* mTitleTextField;
    MediaInfoFields mFields;
};

// The providers of an array of media infos or their subclasses, in order.
template <typename T> TPtrArray<const CMetadataValueProvider*> sGetValueProviders(const TPtrArray<T*>& infos)
{
    TPtrArray<const CMetadataValueProvider*> providers;
    for (UInt32 i = 0; i < infos.getCount(); i++)
        providers.add(infos.getItemAt(i));
    return providers;
}
