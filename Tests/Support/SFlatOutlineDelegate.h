// An outline data source's delegate over a flat list whose items are the numbers 1, 2, ... as pointers: cells read
// "<column> take <number>.wav", nothing has children.

#pragma once

#include "OutlineViewDataSource.h"

#include <QString>

#include <cstdint>
#include <vector>

struct SFlatOutlineDelegate : OutlineViewDataSourceDelegate {
    // The items 1 to count.
    static std::vector<void*> items(size_t count, size_t first = 1)
    {
        std::vector<void*> items;
        items.reserve(count);
        for (size_t i = 0; i < count; i++)
            items.push_back(reinterpret_cast<void*>(static_cast<uintptr_t>(first + i)));
        return items;
    }

    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource&, const SOutlineViewDataSourceItem& item) override
    {
        return item.mItem == nullptr;
    }
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource&, const SOutlineViewDataSourceItem&) override
    {
        return false;
    }
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource&, SOutlineViewDataSourceItem*) override {}
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource&, const SOutlineViewDataSourceItem& item,
                                                     const std::string& tableColumn) override
    {
        return QString("%1 take %2.wav")
                .arg(QString::fromStdString(tableColumn))
                .arg(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(item.mItem)));
    }
};
