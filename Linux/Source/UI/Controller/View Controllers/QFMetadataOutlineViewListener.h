// What the owner of a metadata outline hears: the rows were sorted again, and the edited source changed.

#pragma once

class QFMetadataOutlineView;

class QFMetadataOutlineViewListener {
public:
    virtual ~QFMetadataOutlineViewListener() = default;

    virtual void QFMetadataOutlineViewUIUpdated(QFMetadataOutlineView& outline) = 0;
    virtual void QFMetadataOutlineViewMetadataUpdated(QFMetadataOutlineView& outline) = 0;
};
