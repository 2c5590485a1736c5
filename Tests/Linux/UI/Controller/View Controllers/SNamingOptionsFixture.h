// What the naming editor's and the panes' tests share: the registry's options set for the test, a displayable
// metadata item of a family that the type menus list, and a handler that counts the 'NORU' events.

#pragma once

#include "CDatabase.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CMetadataItem.h"
#include "CNamingOption.h"
#include "CNamingOptionsRegistry.h"
#include "CQFMetadataRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

inline CNamingOption sMakeNamingOption(const char* name, const std::vector<std::pair<UInt32, const char*>>& items,
                                       const char* separator = "_")
{
    CNamingOption option;
    option.setName(CString(name));
    option.setSeparator(CString(separator));
    TPtrArray<CNamingOptionItem*> made(true);
    for (const auto& [type, text] : items) {
        auto* item = new CNamingOptionItem();
        item->setTypeID(type);
        item->setText(CString(text));
        made.add(item);
    }
    option.setItems(made);
    return option;
}

inline void sSetRegistryNamingOptions(const std::vector<CNamingOption>& options)
{
    TPtrArray<CNamingOption*> list(true);
    for (const CNamingOption& option : options)
        list.add(new CNamingOption(option));
    CNamingOptionsRegistry::setNamingOptions(list);
}

inline std::vector<std::string> sRegistryNamingOptionNames()
{
    std::vector<std::string> names;
    for (UInt32 index = 0; index < CNamingOptionsRegistry::getNamingOptionCount(); index++)
        names.emplace_back(CNamingOptionsRegistry::getNamingOptionAtIndex(index).getName().getCString().getBytes());
    return names;
}

// The first displayable item, by name, of the first family of the type menus' mask that has one.
struct STypeMenuItem {
    STypeMenuItem()
    {
        const CMetadataRegistry* registry = CDatabase::getMetadataRegistry();
        for (const SMetadataFamily* family : registry->getFamilies(131, 0))
            for (const CMetadataItem* item : registry->getItemsOfFamily(family->mFamilyID, 8, 0))
                if ((mItem == nullptr) && item->isDisplayable()) {
                    mItem = item;
                    mFamily = family;
                }
    }

    const CMetadataItem* mItem = nullptr;
    const SMetadataFamily* mFamily = nullptr;
};

struct SNamingOptionsEventCounter : CEventHandler {
    SNamingOptionsEventCounter()
    {
        UInt64 classAndKind = ((UInt64) CEvent::kClassCustom << 32) | CNamingOptionsRegistry::kOptionsChangedEventKind;
        CEvent::registerHandler(classAndKind, this);
    }
    ~SNamingOptionsEventCounter() override { CEvent::unregisterHandlerFromAllEvents(this); }
    SError handleEvent(const CEvent& event) override
    {
        mCount++;
        return 0;
    }

    int mCount = 0;
};
